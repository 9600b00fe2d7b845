/*
 * Implements a doubly linked list whose elements carry their own neighbour pointers, so linking
 * allocates nothing and a link can be in one list at a time. Single insertions meet in one routine
 * that sets the pointers, the ends and the size and retains the link as the ownership mode says;
 * removal undoes this and releases it. Whole chains move between lists without touching reference
 * counts. Iterators hold a bare pointer to a link, so a link must not be destroyed while one
 * stands on it. The container's generic searches by object are switched off in favour of
 * separately named ones.
 */
#include "framework/foundation/CmIDLinkedList.h"

#include "framework/core/CmClassRecord.h"

#include <utility>

CM_REGISTER_CLASS(CmIDLink);
CM_REGISTER_CLASS(CmIDLinkedList);

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& other) : CmContainer(other)
{
    copyFrom(other);
}

CmIDLinkedList& CmIDLinkedList::operator=(const CmIDLinkedList& other)
{
    assign(other);
    return *this;
}

CmIDLinkedList::~CmIDLinkedList()
{
    removeAll();
}

bool CmIDLinkedList::isFree(const CmIDLink* link) const
{
    // The only link of a list has no neighbours either, so the comparison with first is what tells
    // it from a free one.
    return link != first && !link->getNext() && !link->getPrevious();
}

bool CmIDLinkedList::isLinked(const CmIDLink* link) const
{
    // Only the ends may lack a neighbour; a link without one elsewhere is in
    // no list (or a popped one with its old pointers), and taking its word
    // would move the ends to a foreign link.
    return (link == first || link->getPrevious()) && (link == last || link->getNext());
}

void CmIDLinkedList::linkBetween(CmIDLink* before, CmIDLink* link, CmIDLink* after)
{
    link->setPrevious(before);
    link->setNext(after);
    // A missing neighbour means the new link becomes that end. In an empty list both are missing,
    // and it becomes first and last at once.
    if (before)
        before->setNext(link);
    else
        first = link;
    if (after)
        after->setPrevious(link);
    else
        last = link;
    retainElement(link);
    ++size;
}

void CmIDLinkedList::stepPast(CmIterator* iterator, const CmIDLink* link) const
{
    auto* own = dynamic_cast<CmIDLinkedListIterator*>(iterator);
    // Another list's iterator, or one standing elsewhere, is left alone. With A, B, C and the
    // iterator on B, it moves to C; on C it moves to null and is done.
    if (own && own->getContainer() == this && own->link == link)
        own->link = link->getNext();
}

// ---- Container ----

bool CmIDLinkedList::add(CmObject* element)
{
    CmIDLink* link = cmCast<CmIDLink>(element);
    if (!link)
        return false;
    // While a load or restore runs, a link that is already chained is refused, as linking it a
    // second time would overwrite its neighbours and break the chain. Outside loading the caller
    // must see to this.
    if (loading && !isFree(link))
        return false;
    return append(link);
}

bool CmIDLinkedList::removeCurrent(CmIterator* iterator)
{
    CmIDLink* link = iterator ? cmCast<CmIDLink>(iterator->current()) : nullptr;
    if (!link)
        return false;
    // The iterator must not keep standing on a link that may be destroyed.
    stepPast(iterator, link);
    // The iterator already stands on the successor, so a loop that removes must not call next as
    // well, or it skips a link.
    return remove(link);
}

bool CmIDLinkedList::remove(CmObject*)
{
    // Refuses every call made through a plain CmObject pointer; the overload for CmIDLink does the
    // work, and removeEqual removes by equality.
    return false;
}

bool CmIDLinkedList::removeAt(int32_t index)
{
    auto* link = static_cast<CmIDLink*>(at(index));
    return link && remove(link);
}

void CmIDLinkedList::removeAll()
{
    // Detach first: releasing a link may run code that looks at the list.
    CmIDLink* link = first;
    CmIDLink* end = last;
    first = last = nullptr;
    size = 0;
    // The walk ends at the remembered last link, whatever its next pointer says.
    while (link) {
        // Read the successor before the link may be destroyed.
        CmIDLink* next = link == end ? nullptr : link->getNext();
        releaseElement(link);
        link = next;
    }
}

CmObject* CmIDLinkedList::at(int32_t index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    CmIDLink* link = first;
    // A chain shared with a copy may have been shortened through the other
    // list; the walk stops at its end instead of running off it.
    while (link && index-- > 0)
        link = link->getNext();
    return link;
}

CmObject* CmIDLinkedList::find(CmObject*) const
{
    return nullptr;
}

bool CmIDLinkedList::contains(CmObject*) const
{
    return false;
}

int32_t CmIDLinkedList::countEqual(CmObject*) const
{
    return 0;
}

CmIterator* CmIDLinkedList::newIterator() const
{
    // Gives null when memory runs out, so callers have to test the result.
    return new (std::nothrow) CmIDLinkedListIterator(this);
}

bool CmIDLinkedList::load(FArchive& archive)
{
    loading = true;
    bool loaded = CmContainer::load(archive);
    loading = false;
    return loaded;
}

bool CmIDLinkedList::restoreAttributes(FAttributes& attributes)
{
    loading = true;
    bool restored = CmContainer::restoreAttributes(attributes);
    loading = false;
    return restored;
}

// ---- Insertion ----

bool CmIDLinkedList::append(CmIDLink* link)
{
    if (!link)
        return false;
    linkBetween(last, link, nullptr);
    return true;
}

bool CmIDLinkedList::prepend(CmIDLink* link)
{
    if (!link)
        return false;
    linkBetween(nullptr, link, first);
    return true;
}

bool CmIDLinkedList::insertAt(int32_t index, CmIDLink* link)
{
    if (!link || index < 0 || index > size)
        return false;
    if (index == 0)
        return prepend(link);
    // Valid positions run from 0 to size. With three links, 0 prepends, 3 appends, and 1 puts the
    // link before the present second one, so that it gets index 1 itself.
    if (index == size)
        return append(link);
    auto* at = static_cast<CmIDLink*>(this->at(index));
    if (!at)
        return false;
    linkBetween(at->getPrevious(), link, at);
    return true;
}

bool CmIDLinkedList::insertAfter(CmIDLink* reference, CmIDLink* link)
{
    if (!reference || !link || !first || !isLinked(reference))
        return false;
    // At the last link the end of the list counts, not the link's own next pointer, which might be
    // out of date.
    linkBetween(reference, link, reference == last ? nullptr : reference->getNext());
    return true;
}

bool CmIDLinkedList::insertAfter(CmIterator* iterator, CmIDLink* link)
{
    CmIDLink* reference = iterator ? cmCast<CmIDLink>(iterator->current()) : nullptr;
    return insertAfter(reference, link);
}

bool CmIDLinkedList::insertBefore(CmIDLink* reference, CmIDLink* link)
{
    if (!reference || !link || !first || !isLinked(reference))
        return false;
    linkBetween(reference == first ? nullptr : reference->getPrevious(), link, reference);
    return true;
}

bool CmIDLinkedList::insertBefore(CmIterator* iterator, CmIDLink* link)
{
    CmIDLink* reference = iterator ? cmCast<CmIDLink>(iterator->current()) : nullptr;
    return insertBefore(reference, link);
}

bool CmIDLinkedList::addSorted(CmIDLink* link)
{
    if (!link)
        return false;
    // Testing the end first makes input that arrives in ascending order cost one comparison per
    // link.
    if (!last || link->compare(last) >= 0)
        return append(link);
    if (link->compare(first) <= 0)
        return prepend(link);
    // Here the link lies strictly between the ends, so walk is not the first link and has a
    // predecessor. Adding 3 to 1, 3, 5 passes the stored 3, stops at 5 and goes in between, after
    // its equal.
    for (CmIDLink* walk = first; walk; walk = walk->getNext()) {
        if (link->compare(walk) < 0) {
            linkBetween(walk->getPrevious(), link, walk);
            return true;
        }
    }
    // Not reached with a consistent order: the last link compares above.
    return append(link);
}

// ---- Removal ----

bool CmIDLinkedList::remove(CmIDLink* link)
{
    if (!link || !first)
        return false;
    if (!isLinked(link))
        return false;
    CmIDLink* before = link == first ? nullptr : link->getPrevious();
    CmIDLink* after = link == last ? nullptr : link->getNext();
    if (before)
        before->setNext(after);
    else
        first = after;
    if (after)
        after->setPrevious(before);
    else
        last = before;
    // Clearing both pointers makes the link free again for another list. It has to happen before
    // the release, which may destroy the link.
    link->setNext(nullptr);
    link->setPrevious(nullptr);
    --size;
    releaseElement(link);
    return true;
}

CmIDLink* CmIDLinkedList::popFront()
{
    // No release follows: whatever reference the list held passes to the caller. The link keeps
    // its next pointer, but without a predecessor and no longer being first it fails isLinked, so
    // this list refuses it as a position.
    CmIDLink* link = first;
    if (!link)
        return nullptr;
    first = link->getNext();
    if (first)
        first->setPrevious(nullptr);
    else
        last = nullptr;
    --size;
    return link;
}

CmIDLink* CmIDLinkedList::popBack()
{
    // As in popFront the list's reference goes to the caller, and here the old previous pointer
    // stays in the link.
    CmIDLink* link = last;
    if (!link)
        return nullptr;
    last = link->getPrevious();
    if (last)
        last->setNext(nullptr);
    else
        first = nullptr;
    --size;
    return link;
}

// ---- Searches ----

CmIDLink* CmIDLinkedList::findEqual(CmObject* object) const
{
    if (!object)
        return nullptr;
    for (CmIDLink* link = first; link; link = link->getNext())
        if (link->isEqual(object))
            return link;
    return nullptr;
}

bool CmIDLinkedList::containsEqual(CmObject* object) const
{
    return findEqual(object) != nullptr;
}

int32_t CmIDLinkedList::countEqualLinks(CmObject* object) const
{
    if (!object)
        return 0;
    int32_t equal = 0;
    for (CmIDLink* link = first; link; link = link->getNext())
        if (link->isEqual(object))
            ++equal;
    return equal;
}

int32_t CmIDLinkedList::indexOfEqual(CmObject* object) const
{
    if (!object)
        return -1;
    int32_t index = 0;
    for (CmIDLink* link = first; link; link = link->getNext(), ++index)
        if (link->isEqual(object))
            return index;
    return -1;
}

int32_t CmIDLinkedList::indexOf(CmIterator* iterator) const
{
    CmObject* current = iterator ? iterator->current() : nullptr;
    if (!current)
        return -1;
    int32_t index = 0;
    // Compares identity, not equality, so among equal links the one the iterator stands on is
    // found.
    for (CmIDLink* link = first; link; link = link->getNext(), ++index)
        if (link == current)
            return index;
    return -1;
}

bool CmIDLinkedList::removeEqual(CmObject* object)
{
    if (!object || !first)
        return false;
    // A probe that only equals a link is not itself in the list: unlinking
    // it would do nothing, or break another list it belongs to.
    CmIDLink* equal = nullptr;
    // Identity wins over equality, so the walk goes on past the first equal link. If A and B are
    // equal and B is passed, B is removed although A comes first.
    for (CmIDLink* link = first; link; link = link->getNext()) {
        if (link == object)
            return remove(link);
        if (!equal && link->isEqual(object))
            equal = link;
    }
    return equal && remove(equal);
}

// ---- Whole lists ----

void CmIDLinkedList::takeChain(CmIDLinkedList& other)
{
    // The receiver must be empty, or its own links would be lost. The ownership mode comes along,
    // so the links are later released under the mode they were held in.
    first = other.first;
    last = other.last;
    size = other.size;
    setOwnership(other.getOwnership());
    other.first = other.last = nullptr;
    other.size = 0;
}

bool CmIDLinkedList::appendList(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    // An empty receiver adopts the other list's ownership mode as well, even if that list is empty
    // too. A receiver with links keeps its own mode, which then also governs the links it gains.
    if (!first) {
        takeChain(other);
        return true;
    }
    if (!other.first)
        return true;
    last->setNext(other.first);
    other.first->setPrevious(last);
    last = other.last;
    size += other.size;
    other.first = other.last = nullptr;
    other.size = 0;
    return true;
}

bool CmIDLinkedList::prependList(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    if (!first) {
        takeChain(other);
        return true;
    }
    if (!other.first)
        return true;
    // The two inner ends are joined before first moves, since the old first link is needed for
    // both pointers.
    other.last->setNext(first);
    first->setPrevious(other.last);
    first = other.first;
    size += other.size;
    other.first = other.last = nullptr;
    other.size = 0;
    return true;
}

bool CmIDLinkedList::takeOver(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    // Must come before takeChain: the old links are released under the old mode, which takeChain
    // then replaces.
    removeAll();
    takeChain(other);
    return true;
}

bool CmIDLinkedList::swap(CmIDLinkedList& other)
{
    if (&other == this)
        return false;
    std::swap(first, other.first);
    std::swap(last, other.last);
    std::swap(size, other.size);
    // The modes change sides with the chains, so each link is still released as it was held; no
    // reference count changes.
    int16_t mode = getOwnership();
    setOwnership(other.getOwnership());
    other.setOwnership(mode);
    return true;
}

// ---- Iterator ----

CmIDLinkedListIterator::CmIDLinkedListIterator(const CmIDLinkedList* list)
    : CmIterator(const_cast<CmIDLinkedList*>(list)), link(list->first)
{
}

bool CmIDLinkedListIterator::done() const
{
    return link == nullptr;
}

CmObject* CmIDLinkedListIterator::next()
{
    if (!link)
        return nullptr;
    // Returns the link it stands on and then moves, so after next the iterator is already one link
    // further than the result.
    CmIDLink* current = link;
    link = link->getNext();
    return current;
}

CmObject* CmIDLinkedListIterator::previous()
{
    if (!link)
        return nullptr;
    CmIDLink* current = link;
    // Stepping back from the first link gives null, the same state as running off the end: done is
    // true, and first or last must be called to start again.
    link = link->getPrevious();
    return current;
}

CmObject* CmIDLinkedListIterator::current() const
{
    return link;
}

void CmIDLinkedListIterator::first()
{
    link = list()->first;
}

void CmIDLinkedListIterator::last()
{
    link = list()->last;
}
