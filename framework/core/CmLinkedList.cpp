#include "framework/core/CmLinkedList.h"

#include "framework/core/CmNodeChain.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmLinkedList);
CM_REGISTER_CLASS(CmStack);
CM_REGISTER_CLASS(CmQueue);

CmLinkedList::CmLinkedList(const CmLinkedList& other) : CmContainer(other)
{
    copyFrom(other);
}

CmLinkedList::CmLinkedList(const CmContainer& other) : CmContainer(other)
{
    copyFrom(other);
}

CmLinkedList::~CmLinkedList()
{
    removeAll();
}

CmLinkedList::Node* CmLinkedList::nodeAt(int32_t index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    Node* node = firstNode;
    while (index-- > 0)
        node = node->next;
    return node;
}

CmLinkedList::Node* CmLinkedList::nodeHolding(const CmObject* element, Node** predecessor) const
{
    Node* before = nullptr;
    for (Node* node = firstNode; node; before = node, node = node->next) {
        if (node->element == element) {
            if (predecessor)
                *predecessor = before;
            return node;
        }
    }
    return nullptr;
}

bool CmLinkedList::linkAfter(Node* node, CmObject* element)
{
    auto* added = new (std::nothrow) Node{node->next, element};
    if (!added)
        return false;
    node->next = added;
    if (node == lastNode)
        lastNode = added;
    retainElement(element);
    ++size;
    return true;
}

bool CmLinkedList::linkBefore(Node* node, CmObject* element)
{
    if (node == firstNode)
        return prepend(element);
    Node* before = firstNode;
    while (before->next != node)
        before = before->next;
    return linkAfter(before, element);
}

void CmLinkedList::unlink(Node* node, Node* predecessor)
{
    if (predecessor)
        predecessor->next = node->next;
    else
        firstNode = node->next;
    if (node == lastNode)
        lastNode = predecessor;
    --size;
    delete node;
}

bool CmLinkedList::add(CmObject* element)
{
    if (!element)
        return false;
    auto* added = new (std::nothrow) Node{nullptr, element};
    if (!added)
        return false;
    if (lastNode)
        lastNode->next = added;
    else
        firstNode = added;
    lastNode = added;
    retainElement(element);
    ++size;
    return true;
}

bool CmLinkedList::append(CmObject* element)
{
    return add(element);
}

bool CmLinkedList::prepend(CmObject* element)
{
    if (!element)
        return false;
    auto* added = new (std::nothrow) Node{firstNode, element};
    if (!added)
        return false;
    firstNode = added;
    if (!lastNode)
        lastNode = added;
    retainElement(element);
    ++size;
    return true;
}

bool CmLinkedList::insertAt(int32_t index, CmObject* element)
{
    if (index < 0 || index > size || !element)
        return false;
    if (index == size)
        return add(element);
    if (index == 0)
        return prepend(element);
    return linkAfter(nodeAt(index - 1), element);
}

bool CmLinkedList::insertAfter(CmObject* reference, CmObject* element)
{
    if (!reference || !element || !firstNode)
        return false;
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(reference))
            return linkAfter(node, element);
    return false;
}

bool CmLinkedList::insertBefore(CmObject* reference, CmObject* element)
{
    if (!reference || !element || !firstNode)
        return false;
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(reference))
            return linkBefore(node, element);
    return false;
}

bool CmLinkedList::insertAfter(CmIterator* iterator, CmObject* element)
{
    CmObject* reference = iterator ? iterator->current() : nullptr;
    if (!reference || !element || !firstNode)
        return false;
    Node* node = nodeHolding(reference);
    return node && linkAfter(node, element);
}

bool CmLinkedList::insertBefore(CmIterator* iterator, CmObject* element)
{
    CmObject* reference = iterator ? iterator->current() : nullptr;
    if (!reference || !element || !firstNode)
        return false;
    Node* node = nodeHolding(reference);
    return node && linkBefore(node, element);
}

bool CmLinkedList::addSorted(CmObject* element)
{
    if (!element)
        return false;
    if (!firstNode)
        return add(element);
    if (element->compare(lastNode->element) >= 0)
        return add(element);
    if (element->compare(firstNode->element) <= 0)
        return prepend(element);
    for (Node* node = firstNode; node->next; node = node->next)
        if (element->compare(node->next->element) < 0)
            return linkAfter(node, element);
    return false;
}

bool CmLinkedList::replaceAt(int32_t index, CmObject* element)
{
    Node* node = nodeAt(index);
    if (!node || !element)
        return false;
    releaseElement(node->element);
    node->element = element;
    retainElement(element);
    return true;
}

CmObject* CmLinkedList::removeFirst()
{
    Node* node = firstNode;
    if (!node)
        return nullptr;
    CmObject* element = node->element;
    unlink(node, nullptr);
    return element;
}

CmObject* CmLinkedList::removeLast()
{
    Node* node = lastNode;
    if (!node)
        return nullptr;
    Node* before = nullptr;
    if (node != firstNode) {
        before = firstNode;
        while (before->next != node)
            before = before->next;
    }
    CmObject* element = node->element;
    unlink(node, before);
    return element;
}

bool CmLinkedList::removeElement(CmObject* element)
{
    if (!element || !firstNode)
        return false;
    Node* before = nullptr;
    Node* node = nodeHolding(element, &before);
    if (!node)
        return false;
    unlink(node, before);
    releaseElement(element);
    return true;
}

bool CmLinkedList::removeCurrent(CmIterator* iterator)
{
    CmObject* element = iterator ? iterator->current() : nullptr;
    if (!element)
        return false;
    // When the node to be freed is the one the iterator stands on, the
    // iterator moves to the successor instead of keeping a freed node.
    auto* own = dynamic_cast<CmLinkedListIterator*>(iterator);
    if (own && own->getContainer() == this && own->node == nodeHolding(element))
        own->node = own->node->next;
    return removeElement(element);
}

bool CmLinkedList::remove(CmObject* element)
{
    return removeElement(element);
}

bool CmLinkedList::removeAt(int32_t index)
{
    CmObject* element = at(index);
    return element && removeElement(element);
}

void CmLinkedList::removeAll()
{
    // Detach first: releasing an element may run code that looks at the list.
    Node* node = firstNode;
    firstNode = lastNode = nullptr;
    size = 0;
    while (node) {
        Node* next = node->next;
        releaseElement(node->element);
        delete node;
        node = next;
    }
}

CmObject* CmLinkedList::at(int32_t index) const
{
    Node* node = nodeAt(index);
    return node ? node->element : nullptr;
}

CmObject* CmLinkedList::find(CmObject* object) const
{
    if (!object)
        return nullptr;
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(object))
            return node->element;
    return nullptr;
}

bool CmLinkedList::contains(CmObject* object) const
{
    return find(object) != nullptr;
}

bool CmLinkedList::containsIdentical(CmObject* object) const
{
    return object && nodeHolding(object);
}

int32_t CmLinkedList::countEqual(CmObject* object) const
{
    return cmChainCountEqual(firstNode, object);
}

int32_t CmLinkedList::indexOf(CmObject* object) const
{
    return cmChainIndexOfEqual(firstNode, object);
}

int32_t CmLinkedList::indexOf(CmIterator* iterator) const
{
    return cmChainIndexOf(firstNode, iterator ? iterator->current() : nullptr);
}

bool CmLinkedList::addAll(const CmContainer& other)
{
    if (&other == this) {
        // Only the elements present before the first append.
        Node* node = firstNode;
        for (int32_t remaining = size; remaining > 0; --remaining, node = node->next)
            add(node->element);
        return true;
    }
    CmIterator* iterator = other.newIterator();
    if (!iterator)
        return true;
    while (!iterator->done())
        add(iterator->next());
    delete iterator;
    return true;
}

CmIterator* CmLinkedList::newIterator() const
{
    return new (std::nothrow) CmLinkedListIterator(this);
}

CmLinkedListIterator::CmLinkedListIterator(const CmLinkedList* list)
    : CmIterator(const_cast<CmLinkedList*>(list)), node(list->firstNode)
{
}

bool CmLinkedListIterator::done() const
{
    return node == nullptr;
}

CmObject* CmLinkedListIterator::next()
{
    if (!node)
        return nullptr;
    CmObject* element = node->element;
    node = node->next;
    return element;
}

CmObject* CmLinkedListIterator::previous()
{
    if (!node)
        return nullptr;
    CmObject* element = node->element;
    CmLinkedList::Node* before = nullptr;
    for (CmLinkedList::Node* walk = list()->firstNode; walk != node; walk = walk->next)
        before = walk;
    node = before;
    return element;
}

CmObject* CmLinkedListIterator::current() const
{
    return node ? node->element : nullptr;
}

void CmLinkedListIterator::first()
{
    node = list()->firstNode;
}

void CmLinkedListIterator::last()
{
    node = list()->lastNode;
}
