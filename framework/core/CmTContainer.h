#pragma once
// Typed containers of plain values (pointers, small records): the private
// tables of the dependents managers, the class registry and similar places.
// They are not CmObjects and hold no references. Element access that misses
// answers the container's default element cell, which holds the zero value.
//
// Elements need a copy, a zero value (T{}) and the behaviour given by the
// Traits argument: `equal` for searches and `compare` (the key order) for the
// sorted kinds. The default traits use T's == and <; pointers compare their
// addresses as unsigned numbers. Records whose equality covers only some
// fields define their == (and < on the key) accordingly, or pass own traits.
//
// This header gives the whole family: CmTContainer, CmTIterator, CmTLinkedList,
// CmTArray, CmTSortedArray, CmTBTree and their iterators.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

template <class T>
struct CmTElementTraits
{
    static bool equal(const T& a, const T& b) { return a == b; }
    static int32_t compare(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }
};

template <class T>
struct CmTElementTraits<T*>
{
    static bool equal(T* a, T* b) { return a == b; }
    static int32_t compare(T* a, T* b)
    {
        auto x = reinterpret_cast<uintptr_t>(a);
        auto y = reinterpret_cast<uintptr_t>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
};

// Abstract iterator. It is made on the heap by newIterator and deleted by its
// caller; it must not outlive its container, nor be used after the container
// was changed other than through removing the element `next` just returned.
template <class T>
class CmTIterator
{
public:
    virtual ~CmTIterator() = default;

    virtual bool atEnd() const = 0;
    // The current element, then one step forward; the default cell at the end.
    virtual T* next() = 0;
    // The current element, then one step back; the default cell at the end.
    virtual T* previous() = 0;
    virtual T* current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;

protected:
    CmTIterator() = default;
    CmTIterator(const CmTIterator&) = default;
    CmTIterator& operator=(const CmTIterator&) = default;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTContainer
{
public:
    using Element = T;
    using Iterator = CmTIterator<T>;

    virtual ~CmTContainer() = default;

    virtual CmTContainer* newEmpty() const = 0;
    // Element count for lists and trees, storage size for arrays.
    virtual int32_t getSize() const { return size; }
    virtual int32_t count() const { return size; }
    virtual bool isEmpty() const { return count() == 0; }
    virtual bool add(const T& value) = 0;
    // Removes (the first element equal to) the value the iterator stands on;
    // false when it stands on nothing.
    virtual bool removeCurrent(Iterator& iterator)
    {
        if (iterator.atEnd())
            return false;
        T value = *iterator.current();
        return remove(value);
    }
    virtual bool remove(const T& value) = 0;
    virtual bool removeAt(int32_t index) = 0;
    virtual void removeAll() = 0;
    // The element at a position in iteration order; the default cell out of range.
    virtual T* at(int32_t index) const
    {
        if (index >= 0) {
            Walk walk(*this);
            for (int32_t i = 0; walk.iterator && !walk.iterator->atEnd(); ++i) {
                T* element = walk.iterator->next();
                if (i == index)
                    return element;
            }
        }
        return defaultElement();
    }
    // The first element equal to the value. Here (lists, plain arrays) a miss
    // answers null; the sorted array and the tree answer the default cell.
    virtual T* find(const T& value) const
    {
        Walk walk(*this);
        while (walk.iterator && !walk.iterator->atEnd()) {
            T* element = walk.iterator->next();
            if (Traits::equal(*element, value))
                return element;
        }
        return nullptr;
    }
    virtual bool contains(const T& value) const
    {
        Walk walk(*this);
        while (walk.iterator && !walk.iterator->atEnd())
            if (Traits::equal(*walk.iterator->next(), value))
                return true;
        return false;
    }
    virtual int32_t countOf(const T& value) const
    {
        int32_t found = 0;
        Walk walk(*this);
        while (walk.iterator && !walk.iterator->atEnd())
            if (Traits::equal(*walk.iterator->next(), value))
                ++found;
        return found;
    }
    // A new iterator on the first element, or null when memory runs out.
    virtual Iterator* newIterator() const = 0;

    // The cell answered for positions that do not exist. It is zeroed on
    // every hand-out, so a caller that wrote through it cannot leave garbage.
    T* defaultElement() const
    {
        defaultCell = T{};
        return &defaultCell;
    }

    CmTContainer& operator=(const CmTContainer&) = delete;

protected:
    CmTContainer() = default;
    CmTContainer(const CmTContainer&) : size(0) {}

    // Adds the elements of another container in its iteration order.
    void addAllOf(const CmTContainer& other)
    {
        Walk walk(other);
        while (walk.iterator && !walk.iterator->atEnd())
            add(*walk.iterator->next());
    }

    struct Walk
    {
        explicit Walk(const CmTContainer& container) : iterator(container.newIterator()) {}
        ~Walk() { delete iterator; }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        Iterator* iterator;
    };

    int32_t size = 0;

private:
    mutable T defaultCell{};
};

// ---------------------------------------------------------------------------
// Singly linked list, also used as FIFO queue (append / removeFirst) and as
// LIFO stack (prepend / removeFirst).

template <class T, class Traits>
class CmTLinkedListIterator;

template <class T, class Traits = CmTElementTraits<T>>
class CmTLinkedList : public CmTContainer<T, Traits>
{
    using Base = CmTContainer<T, Traits>;
    friend class CmTLinkedListIterator<T, Traits>;

public:
    using typename Base::Iterator;

    CmTLinkedList() = default;
    CmTLinkedList(const CmTLinkedList& other) : Base(other) { this->addAllOf(other); }
    explicit CmTLinkedList(const Base& other) { this->addAllOf(other); }
    ~CmTLinkedList() override { removeAll(); }

    CmTLinkedList* newEmpty() const override { return new (std::nothrow) CmTLinkedList; }

    bool add(const T& value) override { return append(value); }

    bool remove(const T& value) override
    {
        int32_t index = indexOf(value);
        return index >= 0 && removeAt(index);
    }

    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= this->size)
            return false;
        if (index == 0) {
            Node* node = head;
            head = node->next;
            if (!head)
                tail = nullptr;
            delete node;
            --this->size;
            return true;
        }
        if (index == this->size - 1) {
            removeLast();
            return true;
        }
        Node* before = head;
        for (int32_t i = 1; i < index; ++i)
            before = before->next;
        Node* node = before->next;
        before->next = node->next;
        delete node;
        --this->size;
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
        if (index < 0 || index >= this->size)
            return this->defaultElement();
        Node* node = head;
        while (index-- > 0)
            node = node->next;
        return &node->value;
    }

    Iterator* newIterator() const override;

    // New node at the head.
    bool prepend(const T& value)
    {
        Node* node = new (std::nothrow) Node{head, value};
        if (!node)
            return false;
        head = node;
        if (!tail)
            tail = node;
        ++this->size;
        return true;
    }

    // New node at the tail.
    bool append(const T& value)
    {
        Node* node = new (std::nothrow) Node{nullptr, value};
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

    // Takes the head's value out; the zero value when empty.
    T removeFirst()
    {
        if (!head)
            return T{};
        Node* node = head;
        T value = std::move(node->value);
        head = node->next;
        if (!head)
            tail = nullptr;
        delete node;
        --this->size;
        return value;
    }

    // Takes the tail's value out; the zero value when empty.
    T removeLast()
    {
        if (!tail)
            return T{};
        Node* node = tail;
        T value = std::move(node->value);
        if (head == tail) {
            head = tail = nullptr;
        } else {
            Node* before = head;
            while (before->next != tail)
                before = before->next;
            before->next = nullptr;
            tail = before;
        }
        delete node;
        --this->size;
        return value;
    }

    // The head's value, or the default cell when empty.
    T* first() const { return head ? &head->value : this->defaultElement(); }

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
    };

    Node* head = nullptr;
    Node* tail = nullptr;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTLinkedListIterator : public CmTIterator<T>
{
    using List = CmTLinkedList<T, Traits>;
    using Node = typename List::Node;

public:
    explicit CmTLinkedListIterator(const List& list) : list(&list), node(list.head) {}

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
        Node* before = nullptr;
        if (node != list->head) {
            before = list->head;
            while (before && before->next != node)
                before = before->next;
        }
        node = before;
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
typename CmTLinkedList<T, Traits>::Iterator* CmTLinkedList<T, Traits>::newIterator() const
{
    return new (std::nothrow) CmTLinkedListIterator<T, Traits>(*this);
}

// ---------------------------------------------------------------------------
// Growable array. The base's size is the storage size in elements; the count
// of elements in use is kept here.

template <class T, class Traits>
class CmTArrayIterator;

template <class T, class Traits = CmTElementTraits<T>>
class CmTArray : public CmTContainer<T, Traits>
{
    using Base = CmTContainer<T, Traits>;

public:
    using typename Base::Iterator;

    // A growth step of 0 makes an array that never grows.
    explicit CmTArray(int32_t storageSize = 0, int32_t growthStep = 10)
        : growth(growthStep > 0 ? growthStep : 0)
    {
        if (storageSize > 0)
            resize(storageSize);
    }
    CmTArray(const CmTArray& other) : Base(other), growth(other.growth)
    {
        if (other.size > 0)
            resize(other.size);
        this->addAllOf(other);
    }
    ~CmTArray() override { delete[] block; }

    CmTArray* newEmpty() const override { return new (std::nothrow) CmTArray(0, 10); }

    int32_t count() const override { return used; }

    bool add(const T& value) override
    {
        if (!makeRoom())
            return false;
        block[used++] = value;
        return true;
    }

    // Removes the first equal element, scanning from the start.
    bool remove(const T& value) override
    {
        for (int32_t i = 0; i < used; ++i)
            if (Traits::equal(block[i], value))
                return removeAt(i);
        return false;
    }

    bool removeAt(int32_t index) override
    {
        if (index < 0 || index >= used)
            return false;
        for (int32_t i = index + 1; i < used; ++i)
            block[i - 1] = std::move(block[i]);
        block[--used] = T{};
        return true;
    }

    // Empties the array but keeps its storage.
    void removeAll() override { used = 0; }

    T* at(int32_t index) const override
    {
        return index >= 0 && index < used ? &block[index] : this->defaultElement();
    }

    Iterator* newIterator() const override
    {
        return new (std::nothrow) CmTArrayIterator<T, Traits>(*this);
    }

    // New storage of n zero elements holding the first min(count, n) elements;
    // 0 frees the storage. False (nothing changed) when memory runs out.
    bool resize(int32_t n)
    {
        if (n < 0)
            return false;
        if (n == 0) {
            delete[] block;
            block = nullptr;
            used = 0;
            this->size = 0;
            return true;
        }
        T* grown = new (std::nothrow) T[std::size_t(n)]();
        if (!grown)
            return false;
        int32_t keep = used < n ? used : n;
        for (int32_t i = 0; i < keep; ++i)
            grown[i] = std::move(block[i]);
        delete[] block;
        block = grown;
        used = keep;
        this->size = n;
        return true;
    }

    int32_t getGrowthStep() const { return growth; }

protected:
    // Grows the storage by the growth step when it is full.
    bool makeRoom()
    {
        if (used < this->size)
            return true;
        if (growth == 0 || this->size > INT32_MAX - growth)
            return false;
        return resize(this->size + growth);
    }

    int32_t growth;
    int32_t used = 0;
    T* block = nullptr;
};

template <class T, class Traits = CmTElementTraits<T>>
class CmTArrayIterator : public CmTIterator<T>
{
public:
    explicit CmTArrayIterator(const CmTArray<T, Traits>& array) : array(&array) {}

    bool atEnd() const override { return index < 0 || index >= array->count(); }

    T* next() override
    {
        if (atEnd())
            return array->defaultElement();
        return array->at(index++);
    }

    T* previous() override
    {
        if (atEnd())
            return array->defaultElement();
        return array->at(index--);
    }

    T* current() const override { return array->at(index); }
    void first() override { index = 0; }
    void last() override { index = array->count() - 1; }

private:
    const CmTArray<T, Traits>* array;
    int32_t index = 0;
};

// ---------------------------------------------------------------------------
// Array kept in ascending key order (Traits::compare). Elements with equal
// keys stay in the order in which they were added.

template <class T, class Traits = CmTElementTraits<T>>
class CmTSortedArray : public CmTArray<T, Traits>
{
    using Array = CmTArray<T, Traits>;

public:
    explicit CmTSortedArray(int32_t storageSize = 0, int32_t growthStep = 10) : Array(storageSize, growthStep) {}
    CmTSortedArray(const CmTSortedArray& other) : Array(other.size, other.growth) { this->addAllOf(other); }

    CmTSortedArray* newEmpty() const override { return new (std::nothrow) CmTSortedArray(0, 10); }

    bool add(const T& value) override
    {
        if (!this->makeRoom())
            return false;
        int32_t index = insertionIndex(value);
        for (int32_t i = this->used; i > index; --i)
            this->block[i] = std::move(this->block[i - 1]);
        this->block[index] = value;
        ++this->used;
        return true;
    }

    // The first element of the run whose key equals the value's; the default
    // cell when there is none.
    T* find(const T& value) const override
    {
        int32_t index = findIndex(value);
        return index >= 0 ? &this->block[index] : this->defaultElement();
    }

    bool contains(const T& value) const override { return findIndex(value) >= 0; }

    // The index after the last element whose key is lower or equal.
    virtual int32_t insertionIndex(const T& value) const
    {
        const T* keys = this->block;
        int32_t n = this->used;
        if (n == 0 || Traits::compare(value, keys[0]) < 0)
            return 0;
        if (Traits::compare(value, keys[n - 1]) >= 0)
            return n;
        int32_t lo = 0;
        int32_t hi = n - 1;
        int32_t mid = hi / 2;
        while (lo <= hi) {
            int32_t order = Traits::compare(keys[mid], value);
            if (order == 0)
                break;
            if (order > 0)
                hi = mid - 1;
            else
                lo = mid + 1;
            mid = (lo + hi) / 2;
        }
        while (mid < n && Traits::compare(keys[mid], value) <= 0)
            ++mid;
        return mid;
    }

private:
    int32_t findIndex(const T& value) const
    {
        const T* keys = this->block;
        int32_t lo = 0;
        int32_t hi = this->used - 1;
        while (lo <= hi) {
            int32_t mid = lo + (hi - lo) / 2;
            int32_t order = Traits::compare(keys[mid], value);
            if (order == 0) {
                while (mid > 0 && Traits::compare(keys[mid - 1], value) == 0)
                    --mid;
                return mid;
            }
            if (order > 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return -1;
    }
};

#include "framework/core/CmTBTree.h"
