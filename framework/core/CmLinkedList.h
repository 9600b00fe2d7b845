#pragma once
// The general-purpose container: a singly linked list of objects with both
// ends at hand, and the stack and queue built on it.

#include "framework/core/CmContainer.h"

class CmLinkedList : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmLinkedList, CmContainer)

public:
    CmLinkedList() = default;
    // Takes the other's mode and its elements (clones in mode 1).
    CmLinkedList(const CmLinkedList& other);
    explicit CmLinkedList(const CmContainer& other);
    ~CmLinkedList() override;

    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // The searches ask the element: element.isEqual(object).
    CmObject* find(CmObject* object) const override;
    bool contains(CmObject* object) const override;
    bool containsIdentical(CmObject* object) const override;
    int32_t countEqual(CmObject* object) const override;
    int32_t indexOf(CmObject* object) const override;
    CmIterator* newIterator() const override;

    bool append(CmObject* element);
    bool prepend(CmObject* element);
    // 0 prepends, count appends; false outside 0..count.
    bool insertAt(int32_t index, CmObject* element);
    // Beside the first element equal to the reference.
    bool insertAfter(CmObject* reference, CmObject* element);
    bool insertBefore(CmObject* reference, CmObject* element);
    // Beside the first node holding the iterator's current element.
    bool insertAfter(CmIterator* iterator, CmObject* element);
    bool insertBefore(CmIterator* iterator, CmObject* element);
    // Ascending by element.compare(other); a new element goes after its equals,
    // except that one equal to the first element goes in front of it.
    bool addSorted(CmObject* element);
    bool replaceAt(int32_t index, CmObject* element);
    // Hand the element and the list's reference to the caller.
    CmObject* removeFirst();
    CmObject* removeLast();
    // Removes the first node holding that very pointer and releases it.
    bool removeElement(CmObject* element);
    int32_t indexOf(CmIterator* iterator) const;
    // Adds every element of the other container, never cloning.
    bool addAll(const CmContainer& other);

private:
    friend class CmLinkedListIterator;

    struct Node
    {
        Node* next;
        CmObject* element;
    };

    Node* nodeAt(int32_t index) const;
    Node* nodeHolding(const CmObject* element, Node** predecessor = nullptr) const;
    bool linkAfter(Node* node, CmObject* element);
    bool linkBefore(Node* node, CmObject* element);
    void unlink(Node* node, Node* predecessor);

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;
};

class CmLinkedListIterator : public CmIterator
{
public:
    explicit CmLinkedListIterator(const CmLinkedList* list);

    bool done() const override;
    CmObject* next() override;
    // Walks from the head to find the predecessor.
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmLinkedList;

    const CmLinkedList* list() const { return static_cast<const CmLinkedList*>(container); }

    CmLinkedList::Node* node;
};

// Top is the first element.
class CmStack : public CmLinkedList
{
    CM_DECLARE_REGISTERED_CLASS(CmStack, CmLinkedList)

public:
    CmStack() = default;
    CmStack(const CmStack& other) = default;

    bool push(CmObject* element) { return prepend(element); }
    // The caller receives the stack's reference.
    CmObject* pop() { return removeFirst(); }
    CmObject* top() const { return at(0); }
};

// Front is the first element, back the last.
class CmQueue : public CmLinkedList
{
    CM_DECLARE_REGISTERED_CLASS(CmQueue, CmLinkedList)

public:
    CmQueue() = default;
    CmQueue(const CmQueue& other) = default;

    bool push(CmObject* element) { return append(element); }
    // The caller receives the queue's reference.
    CmObject* pop() { return removeFirst(); }
    CmObject* front() const { return at(0); }
};
