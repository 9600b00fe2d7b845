/*
 * Keeps elements in a chain of heap nodes linked both ways, with pointers to both ends so that
 * either end is reached without a walk. Public methods find a node by index, equality or iterator,
 * then go through appendNode, linkBeside or unlink, which keep the links, the end pointers and the
 * size in step. Elements are counted separately from nodes: adding retains after the node is
 * linked, and unlink leaves the reference to its caller. Iterators hold a bare node pointer, so a
 * node must not be freed while one still stands on it.
 */
#include "framework/foundation/CmDLinkedList.h"

#include "framework/core/CmNodeChain.h"

#include "framework/core/CmClassRecord.h"

CM_REGISTER_CLASS(CmDLinkedList);

CmDLinkedList::CmDLinkedList(const CmDLinkedList& other) : CmContainer(other)
{
    copyFrom(other);
}

CmDLinkedList& CmDLinkedList::operator=(const CmDLinkedList& other)
{
    assign(other);
    return *this;
}

CmDLinkedList::~CmDLinkedList()
{
    // Inside a destructor this call resolves to this class's removeAll, even when a derived list
    // is being destroyed.
    removeAll();
}

CmDLinkedList::Node* CmDLinkedList::nodeAt(int32_t index) const
{
    // An index equal to size is refused too, so a caller gets null there rather than a place
    // behind the last node.
    if (index < 0 || index >= size)
        return nullptr;
    Node* node = firstNode;
    while (index-- > 0)
        node = node->next;
    return node;
}

CmDLinkedList::Node* CmDLinkedList::nodeHolding(const CmObject* element) const
{
    for (Node* node = firstNode; node; node = node->next)
        if (node->element == element)
            return node;
    return nullptr;
}

CmDLinkedList::Node* CmDLinkedList::nodeOf(CmIterator* iterator) const
{
    // The cast yields null for a null iterator or one of another kind; the container test then
    // refuses an iterator of another list, whose node must not be relinked here.
    auto* own = dynamic_cast<CmDLinkedListIterator*>(iterator);
    return own && own->getContainer() == this ? own->node : nullptr;
}

void CmDLinkedList::stepPast(CmIterator* iterator, const Node* node) const
{
    auto* own = dynamic_cast<CmDLinkedListIterator*>(iterator);
    if (own && own->getContainer() == this && own->node == node)
        own->node = node->next;
}

bool CmDLinkedList::appendNode(CmObject* element)
{
    // The new node's previous is the old last node, so lastNode must not move until both links are
    // set.
    auto* added = new (std::nothrow) Node{nullptr, element, lastNode};
    if (!added)
        return false;
    if (lastNode)
        lastNode->next = added;
    else
        firstNode = added;
    lastNode = added;
    ++size;
    return true;
}

// Both insert directions come down to one pair of neighbours. In a list A, B with node = B and
// after false, before is A and behind is B; with after true, before is B and behind is null, so
// the new node also becomes lastNode. The node must belong to this list and not be null.
bool CmDLinkedList::linkBeside(Node* node, CmObject* element, bool after)
{
    Node* before = after ? node : node->previous;
    Node* behind = after ? node->next : node;
    auto* added = new (std::nothrow) Node{behind, element, before};
    if (!added)
        return false;
    if (before)
        before->next = added;
    else
        firstNode = added;
    if (behind)
        behind->previous = added;
    else
        lastNode = added;
    // Retaining comes last, so a failed allocation leaves both the list and the element's count
    // untouched.
    retainElement(element);
    ++size;
    return true;
}

void CmDLinkedList::unlink(Node* node)
{
    // A missing neighbour means the node is an end of the chain, so the end pointer moves instead.
    // Removing the sole node takes both else branches and leaves both ends null.
    if (node->previous)
        node->previous->next = node->next;
    else
        firstNode = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        lastNode = node->previous;
    --size;
    delete node;
}

bool CmDLinkedList::add(CmObject* element)
{
    // No reference is taken when the node cannot be made, so after false the caller still has
    // nothing to undo.
    if (!element || !appendNode(element))
        return false;
    retainElement(element);
    return true;
}

bool CmDLinkedList::append(CmObject* element)
{
    return add(element);
}

bool CmDLinkedList::prepend(CmObject* element)
{
    if (!element)
        return false;
    // linkBeside needs a node to stand beside, which an empty list cannot offer.
    if (!firstNode)
        return add(element);
    return linkBeside(firstNode, element, false);
}

bool CmDLinkedList::insertAfter(CmObject* reference, CmObject* element)
{
    if (!reference || !element || !firstNode)
        return false;
    // The first match ends the search, so with several equal elements the new one lands beside the
    // earliest.
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(reference))
            return linkBeside(node, element, true);
    return false;
}

bool CmDLinkedList::insertBefore(CmObject* reference, CmObject* element)
{
    if (!reference || !element || !firstNode)
        return false;
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(reference))
            return linkBeside(node, element, false);
    return false;
}

bool CmDLinkedList::insertAfter(CmIterator* iterator, CmObject* element)
{
    // Only an iterator of this list stands on one of its nodes.
    Node* node = nodeOf(iterator);
    if (!node || !element || !firstNode)
        return false;
    // The iterator keeps its node, so walking forward it meets the new element right after the
    // current one.
    return linkBeside(node, element, true);
}

bool CmDLinkedList::insertBefore(CmIterator* iterator, CmObject* element)
{
    Node* node = nodeOf(iterator);
    if (!node || !element || !firstNode)
        return false;
    // The iterator stays behind the new node, so walking forward it does not meet the new element.
    return linkBeside(node, element, false);
}

bool CmDLinkedList::insertAt(int32_t index, CmObject* element)
{
    Node* node = nodeAt(index);
    if (!node || !element)
        return false;
    return linkBeside(node, element, false);
}

bool CmDLinkedList::replaceAt(int32_t index, CmObject* element)
{
    Node* node = nodeAt(index);
    if (!node || !element)
        return false;
    // Releasing the old element first could destroy the very object that is
    // to take its place.
    if (node->element == element)
        return true;
    releaseElement(node->element);
    node->element = element;
    retainElement(element);
    return true;
}

CmObject* CmDLinkedList::removeFirst()
{
    Node* node = firstNode;
    if (!node)
        return nullptr;
    // The element is read before unlink, which frees the node that holds it.
    CmObject* element = node->element;
    unlink(node);
    return element;
}

CmObject* CmDLinkedList::removeLast()
{
    Node* node = lastNode;
    if (!node)
        return nullptr;
    CmObject* element = node->element;
    unlink(node);
    return element;
}

bool CmDLinkedList::removeElement(CmObject* element)
{
    if (!element || !firstNode)
        return false;
    // The match is by pointer, not by isEqual, so an equal but different object stays in the list.
    Node* node = nodeHolding(element);
    if (!node)
        return false;
    // Unlinking precedes the release, so code run by the release finds a list that no longer holds
    // this node.
    unlink(node);
    releaseElement(element);
    return true;
}

bool CmDLinkedList::removeCurrent(CmIterator* iterator)
{
    // A null or finished iterator gives no element and nothing is removed.
    CmObject* element = iterator ? iterator->current() : nullptr;
    if (!element)
        return false;
    // Nodes holding the same pointer are alike, so an own iterator's node can
    // go in place of the first one holding it; the iterator moves on first so
    // that it never stands on a freed node.
    Node* node = nodeOf(iterator);
    if (!node)
        return removeElement(element);
    stepPast(iterator, node);
    unlink(node);
    releaseElement(element);
    return true;
}

bool CmDLinkedList::remove(CmObject* element)
{
    return removeElement(element);
}

bool CmDLinkedList::removeAt(int32_t index)
{
    Node* node = nodeAt(index);
    return node && removeElement(node->element);
}

CmDLinkedList::Node* CmDLinkedList::detachNodes()
{
    Node* node = firstNode;
    // With both ends null and size 0 the list can be used again at once; the returned nodes, and
    // the references their elements carry, are now the caller's to free.
    firstNode = lastNode = nullptr;
    size = 0;
    return node;
}

void CmDLinkedList::removeAll()
{
    // Detach first: releasing an element may run code that looks at the list.
    Node* node = detachNodes();
    while (node) {
        // The successor is read first, because the node is gone after the delete.
        Node* next = node->next;
        releaseElement(node->element);
        delete node;
        node = next;
    }
}

CmObject* CmDLinkedList::at(int32_t index) const
{
    Node* node = nodeAt(index);
    return node ? node->element : nullptr;
}

CmObject* CmDLinkedList::find(CmObject* object) const
{
    if (!object)
        return nullptr;
    for (Node* node = firstNode; node; node = node->next)
        if (node->element->isEqual(object))
            return node->element;
    return nullptr;
}

bool CmDLinkedList::contains(CmObject* object) const
{
    return find(object) != nullptr;
}

int32_t CmDLinkedList::countEqual(CmObject* object) const
{
    return cmChainCountEqual(firstNode, object);
}

int32_t CmDLinkedList::indexOf(CmObject* object) const
{
    return cmChainIndexOfEqual(firstNode, object);
}

int32_t CmDLinkedList::indexOf(CmIterator* iterator) const
{
    return cmChainIndexOf(firstNode, iterator ? iterator->current() : nullptr);
}

CmIterator* CmDLinkedList::newIterator() const
{
    // Null when there is no memory for the iterator.
    return new (std::nothrow) CmDLinkedListIterator(this);
}

// The base class takes a non-const container, hence the cast; list() hands it back as const. A new
// iterator starts on the first node, or is done at once on an empty list.
CmDLinkedListIterator::CmDLinkedListIterator(const CmDLinkedList* list)
    : CmIterator(const_cast<CmDLinkedList*>(list)), node(list->firstNode)
{
}

bool CmDLinkedListIterator::done() const
{
    return node == nullptr;
}

CmObject* CmDLinkedListIterator::next()
{
    if (!node)
        return nullptr;
    // Returns the element stood on and only then steps: on A, B the calls give A, B, then null.
    CmObject* element = node->element;
    node = node->next;
    return element;
}

CmObject* CmDLinkedListIterator::previous()
{
    // Stepping off either end leaves the node null, and from there neither next nor previous
    // moves; first() or last() must set the iterator again.
    if (!node)
        return nullptr;
    CmObject* element = node->element;
    node = node->previous;
    return element;
}

CmObject* CmDLinkedListIterator::current() const
{
    return node ? node->element : nullptr;
}

void CmDLinkedListIterator::first()
{
    node = list()->firstNode;
}

void CmDLinkedListIterator::last()
{
    node = list()->lastNode;
}
