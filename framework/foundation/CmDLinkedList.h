#pragma once
// A doubly linked list of objects: constant-time removal at both ends and
// stepping backwards without a search.

#include "framework/core/CmContainer.h"

class CmDLinkedList : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmDLinkedList, CmContainer)

public:
    CmDLinkedList() = default;
    // Takes the other's mode and its elements (clones in mode 1).
    CmDLinkedList(const CmDLinkedList& other);
    CmDLinkedList& operator=(const CmDLinkedList& other);
    ~CmDLinkedList() override;

    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    // Removes the first node holding that very pointer.
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // The searches ask the element: element.isEqual(object).
    CmObject* find(CmObject* object) const override;
    bool contains(CmObject* object) const override;
    int32_t countEqual(CmObject* object) const override;
    int32_t indexOf(CmObject* object) const override;
    CmIterator* newIterator() const override;

    bool append(CmObject* element);
    bool prepend(CmObject* element);
    // Beside the first element e with e.isEqual(reference).
    bool insertAfter(CmObject* reference, CmObject* element);
    bool insertBefore(CmObject* reference, CmObject* element);
    // Beside the node the iterator (one of this list's) stands on.
    bool insertAfter(CmIterator* iterator, CmObject* element);
    bool insertBefore(CmIterator* iterator, CmObject* element);
    // In front of the index-th node; 0 <= index < count (appending is add).
    bool insertAt(int32_t index, CmObject* element);
    bool replaceAt(int32_t index, CmObject* element);
    // Hand the element and the list's reference to the caller.
    CmObject* removeFirst();
    CmObject* removeLast();
    bool removeElement(CmObject* element);
    int32_t indexOf(CmIterator* iterator) const;

protected:
    struct Node
    {
        Node* next;
        CmObject* element;
        Node* previous;
    };

    // Links a new last node without taking a reference; false when no node
    // can be made.
    bool appendNode(CmObject* element);
    Node* nodeAt(int32_t index) const;
    Node* nodeHolding(const CmObject* element) const;
    // Unlinks and frees the node; releases nothing.
    void unlink(Node* node);
    // Moves an own iterator standing on `node` past it before it is freed.
    void stepPast(CmIterator* iterator, const Node* node) const;
    // The node an own iterator stands on; null for foreign iterators.
    Node* nodeOf(CmIterator* iterator) const;
    Node* getFirstNode() const { return firstNode; }
    // Empties the list and hands its chain of nodes to the caller.
    Node* detachNodes();

private:
    friend class CmDLinkedListIterator;

    bool linkBeside(Node* node, CmObject* element, bool after);

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;
};

class CmDLinkedListIterator : public CmIterator
{
public:
    explicit CmDLinkedListIterator(const CmDLinkedList* list);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    friend class CmDLinkedList;

    const CmDLinkedList* list() const { return static_cast<const CmDLinkedList*>(container); }

    CmDLinkedList::Node* node;
};
