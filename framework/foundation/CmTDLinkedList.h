#pragma once
// A typed doubly linked list of plain values (the job records of a job
// queue, for one): constant-time work at both ends, no references taken,
// values compared by the traits (identity for pointers). Lookups that miss
// answer the container's default cell.

#include "framework/core/CmTContainer.h"

template <class T, class Traits>
class CmTDLinkedListIterator;

template <class T, class Traits = CmTElementTraits<T>>
class CmTDLinkedList : public CmTContainer<T, Traits>
{
    using Base = CmTContainer<T, Traits>;
    friend class CmTDLinkedListIterator<T, Traits>;

public:
    using typename Base::Iterator;

    CmTDLinkedList() = default;
    CmTDLinkedList(const CmTDLinkedList& other) : Base(other) { this->addAllOf(other); }
    ~CmTDLinkedList() override { removeAll(); }

    CmTDLinkedList* newEmpty() const override { return new (std::nothrow) CmTDLinkedList; }

    bool add(const T& value) override { return append(value); }

    // The first node holding the value goes.
    bool remove(const T& value) override
    {
        int32_t index = indexOf(value);
        return index >= 0 && removeAt(index);
    }

    bool removeAt(int32_t index) override
    {
        Node* node = nodeAt(index);
        if (!node)
            return false;
        unlink(node);
        delete node;
        return true;
    }

    void removeAll() override
    {
        Node* node = head;
        head = tail = nullptr;
        this->size = 0;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
    }

    T* at(int32_t index) const override
    {
        Node* node = nodeAt(index);
        return node ? &node->value : this->defaultElement();
    }

    T* find(const T& value) const override
    {
        for (Node* node = head; node; node = node->next)
            if (Traits::equal(node->value, value))
                return &node->value;
        return this->defaultElement();
    }

    bool contains(const T& value) const override { return indexOf(value) >= 0; }

    int32_t countOf(const T& value) const override
    {
        int32_t found = 0;
        for (Node* node = head; node; node = node->next)
            if (Traits::equal(node->value, value))
                ++found;
        return found;
    }

    Iterator* newIterator() const override;

    bool append(const T& value)
    {
        Node* node = new (std::nothrow) Node{nullptr, value, tail};
        if (!node)
            return false;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        ++this->size;
        return true;
    }

    bool prepend(const T& value)
    {
        Node* node = new (std::nothrow) Node{head, value, nullptr};
        if (!node)
            return false;
        if (head)
            head->previous = node;
        else
            tail = node;
        head = node;
        ++this->size;
        return true;
    }

    // The first value taken out; the default cell's (zero) value when empty.
    T popFront() { return head ? take(head) : *this->defaultElement(); }
    T popBack() { return tail ? take(tail) : *this->defaultElement(); }

    T* firstValue() const { return head ? &head->value : this->defaultElement(); }

    int32_t indexOf(const T& value) const
    {
        int32_t index = 0;
        for (Node* node = head; node; node = node->next, ++index)
            if (Traits::equal(node->value, value))
                return index;
        return -1;
    }

private:
    struct Node
    {
        Node* next;
        T value;
        Node* previous;
    };

    Node* nodeAt(int32_t index) const
    {
        if (index < 0 || index >= this->size)
            return nullptr;
        // Walk from the nearer end.
        if (index < this->size / 2) {
            Node* node = head;
            while (index-- > 0)
                node = node->next;
            return node;
        }
        Node* node = tail;
        for (int32_t i = this->size - 1; i > index; --i)
            node = node->previous;
        return node;
    }

    void unlink(Node* node)
    {
        if (node->previous)
            node->previous->next = node->next;
        else
            head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            tail = node->previous;
        --this->size;
    }

    T take(Node* node)
    {
        unlink(node);
        T value = std::move(node->value);
        delete node;
        return value;
    }

    Node* head = nullptr;
    Node* tail = nullptr;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTDLinkedListIterator : public CmTIterator<T>
{
    using List = CmTDLinkedList<T, Traits>;
    using Node = typename List::Node;

public:
    explicit CmTDLinkedListIterator(const List& list) : list(&list), node(list.head) {}

    bool atEnd() const override { return node == nullptr; }

    T* next() override
    {
        if (!node)
            return list->defaultElement();
        T* value = &node->value;
        node = node->next;
        return value;
    }

    T* previous() override
    {
        if (!node)
            return list->defaultElement();
        T* value = &node->value;
        node = node->previous;
        return value;
    }

    T* current() const override { return node ? &node->value : list->defaultElement(); }
    void first() override { node = list->head; }
    void last() override { node = list->tail; }

private:
    const List* list;
    Node* node;
};

template <class T, class Traits>
typename CmTDLinkedList<T, Traits>::Iterator* CmTDLinkedList<T, Traits>::newIterator() const
{
    return new (std::nothrow) CmTDLinkedListIterator<T, Traits>(*this);
}
