#include "framework/foundation/CmILinkedList.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmILink);
CM_REGISTER_CLASS(CmILinkedList);

namespace {

CmILink* asLink(CmObject* element)
{
    return dynamic_cast<CmILink*>(element);
}

} // namespace

CmILinkedList::CmILinkedList(const CmILinkedList& other) : CmContainer(other)
{
    copyFrom(other);
}

CmILinkedList& CmILinkedList::operator=(const CmILinkedList& other)
{
    assign(other);
    return *this;
}

CmILinkedList::~CmILinkedList()
{
    removeAll();
}

CmILink* CmILinkedList::predecessorOf(const CmILink* link, bool* found) const
{
    CmILink* before = nullptr;
    for (CmILink* walk = first; walk; before = walk, walk = walk->getNext()) {
        if (walk == link) {
            *found = true;
            return before;
        }
    }
    *found = false;
    return nullptr;
}

CmILink* CmILinkedList::linkAt(int32_t index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    CmILink* link = first;
    // A chain shared with a copy may have been shortened through the other
    // list; the walk stops at its end instead of running off it.
    while (link && index-- > 0)
        link = link->getNext();
    return link;
}

void CmILinkedList::linkBehind(CmILink* before, CmILink* link)
{
    if (before) {
        link->setNext(before->getNext());
        before->setNext(link);
        if (before == last)
            last = link;
    } else {
        link->setNext(first);
        first = link;
        if (!last)
            last = link;
    }
    retainElement(link);
    ++size;
}

void CmILinkedList::unlink(CmILink* before, CmILink* link)
{
    if (before)
        before->setNext(link->getNext());
    else
        first = link->getNext();
    if (link == last)
        last = before;
    link->setNext(nullptr);
    --size;
}

void CmILinkedList::stepPast(CmIterator* iterator, const CmILink* link) const
{
    auto* own = dynamic_cast<CmILinkedListIterator*>(iterator);
    if (own && own->getContainer() == this && own->link == link)
        own->link = link->getNext();
}

bool CmILinkedList::add(CmObject* element)
{
    CmILink* link = asLink(element);
    if (!link)
        return false;
    if (loading && (link->getNext() || link == last))
        return false;
    if (last)
        last->setNext(link);
    else
        first = link;
    last = link;
    retainElement(link);
    ++size;
    return true;
}

bool CmILinkedList::append(CmILink* link)
{
    return add(link);
}

bool CmILinkedList::prepend(CmILink* link)
{
    if (!link)
        return false;
    linkBehind(nullptr, link);
    return true;
}

bool CmILinkedList::insertAfter(CmObject* reference, CmILink* link)
{
    if (!reference || !link || !first)
        return false;
    CmILink* match = findEqual(reference);
    if (!match)
        return false;
    linkBehind(match, link);
    return true;
}

bool CmILinkedList::insertBefore(CmObject* reference, CmILink* link)
{
    if (!reference || !link || !first)
        return false;
    CmILink* before = nullptr;
    for (CmILink* walk = first; walk; before = walk, walk = walk->getNext()) {
        if (walk->isEqual(reference)) {
            linkBehind(before, link);
            return true;
        }
    }
    return false;
}

bool CmILinkedList::insertAfter(CmIterator* iterator, CmILink* link)
{
    CmILink* reference = iterator ? asLink(iterator->current()) : nullptr;
    if (!reference || !link || !first)
        return false;
    bool found = false;
    predecessorOf(reference, &found);
    if (!found)
        return false;
    linkBehind(reference, link);
    return true;
}

bool CmILinkedList::insertBefore(CmIterator* iterator, CmILink* link)
{
    CmILink* reference = iterator ? asLink(iterator->current()) : nullptr;
    if (!reference || !link || !first)
        return false;
    bool found = false;
    CmILink* before = predecessorOf(reference, &found);
    if (!found)
        return false;
    linkBehind(before, link);
    return true;
}

bool CmILinkedList::insertAt(int32_t index, CmILink* link)
{
    if (!link || index < 0 || index >= size)
        return false;
    if (index == 0) {
        linkBehind(nullptr, link);
        return true;
    }
    CmILink* before = linkAt(index - 1);
    if (!before)
        return false;
    linkBehind(before, link);
    return true;
}

bool CmILinkedList::replaceAt(int32_t index, CmILink* link)
{
    if (!link || index < 1 || index >= size)
        return false;
    CmILink* before = linkAt(index - 1);
    CmILink* old = before ? before->getNext() : nullptr;
    if (!old)
        return false;
    // Replacing a link by itself changes nothing; releasing it first could
    // destroy the link the list is about to hold.
    if (old == link)
        return true;
    link->setNext(old->getNext());
    before->setNext(link);
    if (old == last)
        last = link;
    old->setNext(nullptr);
    retainElement(link);
    releaseElement(old);
    return true;
}

bool CmILinkedList::removeLink(CmILink* link)
{
    if (!link || !first)
        return false;
    bool found = false;
    CmILink* before = predecessorOf(link, &found);
    if (!found)
        return false;
    if (link == last)
        removeLast();
    else
        unlink(before, link);
    releaseElement(link);
    return true;
}

bool CmILinkedList::removeEqual(CmObject* object)
{
    CmILink* link = findEqual(object);
    return link && removeLink(link);
}

CmILink* CmILinkedList::removeFirst()
{
    CmILink* link = first;
    if (!link)
        return nullptr;
    unlink(nullptr, link);
    return link;
}

CmILink* CmILinkedList::removeLast()
{
    CmILink* link = last;
    if (!link)
        return nullptr;
    bool found = false;
    CmILink* before = predecessorOf(link, &found);
    if (!found)
        return nullptr;
    unlink(before, link);
    return link;
}

bool CmILinkedList::removeCurrent(CmIterator* iterator)
{
    CmILink* link = iterator ? asLink(iterator->current()) : nullptr;
    if (!link)
        return false;
    bool found = false;
    predecessorOf(link, &found);
    if (!found)
        return false;
    // The iterator must not keep standing on a link that may be destroyed.
    stepPast(iterator, link);
    return removeLink(link);
}

bool CmILinkedList::remove(CmObject*)
{
    return false;
}

bool CmILinkedList::removeAt(int32_t index)
{
    CmILink* link = linkAt(index);
    return link && removeLink(link);
}

void CmILinkedList::removeAll()
{
    // Detach first: releasing a link may run code that looks at the list.
    CmILink* link = first;
    CmILink* end = last;
    first = last = nullptr;
    size = 0;
    while (link) {
        // Read the successor before the link may be destroyed.
        CmILink* next = link == end ? nullptr : link->getNext();
        releaseElement(link);
        link = next;
    }
}

CmObject* CmILinkedList::at(int32_t index) const
{
    return linkAt(index);
}

CmObject* CmILinkedList::find(CmObject*) const
{
    return nullptr;
}

bool CmILinkedList::contains(CmObject*) const
{
    return false;
}

int32_t CmILinkedList::countEqual(CmObject*) const
{
    return 0;
}

int32_t CmILinkedList::indexOf(CmObject* object) const
{
    if (!object)
        return -1;
    int32_t index = 0;
    for (CmILink* link = first; link; link = link->getNext(), ++index)
        if (link->isEqual(object))
            return index;
    return -1;
}

int32_t CmILinkedList::indexOf(CmIterator* iterator) const
{
    CmObject* current = iterator ? iterator->current() : nullptr;
    if (!current)
        return -1;
    int32_t index = 0;
    for (CmILink* link = first; link; link = link->getNext(), ++index)
        if (link == current)
            return index;
    return -1;
}

CmILink* CmILinkedList::findEqual(CmObject* object) const
{
    if (!object)
        return nullptr;
    for (CmILink* link = first; link; link = link->getNext())
        if (link->isEqual(object))
            return link;
    return nullptr;
}

bool CmILinkedList::containsEqual(CmObject* object) const
{
    return findEqual(object) != nullptr;
}

int32_t CmILinkedList::countEqualLinks(CmObject* object) const
{
    if (!object)
        return 0;
    int32_t equal = 0;
    for (CmILink* link = first; link; link = link->getNext())
        if (link->isEqual(object))
            ++equal;
    return equal;
}

bool CmILinkedList::load(FArchive& archive)
{
    loading = true;
    bool loaded = CmContainer::load(archive);
    loading = false;
    return loaded;
}

CmIterator* CmILinkedList::newIterator() const
{
    return new (std::nothrow) CmILinkedListIterator(this);
}

CmILinkedListIterator::CmILinkedListIterator(const CmILinkedList* list)
    : CmIterator(const_cast<CmILinkedList*>(list)), link(list->first)
{
}

bool CmILinkedListIterator::done() const
{
    return link == nullptr;
}

CmObject* CmILinkedListIterator::next()
{
    if (!link)
        return nullptr;
    CmILink* current = link;
    link = link->getNext();
    return current;
}

CmObject* CmILinkedListIterator::previous()
{
    if (!link)
        return nullptr;
    CmILink* current = link;
    bool found = false;
    link = list()->predecessorOf(current, &found);
    return current;
}

CmObject* CmILinkedListIterator::current() const
{
    return link;
}

void CmILinkedListIterator::first()
{
    link = list()->first;
}

void CmILinkedListIterator::last()
{
    link = list()->last;
}
