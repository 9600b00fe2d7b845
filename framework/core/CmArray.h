#pragma once
// The indexed container of objects: a table of element pointers that grows
// by a fixed step, with constant-time access by index, sorting and sorted
// insertion.

#include "framework/core/CmContainer.h"

class CmArray : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmArray, CmContainer)

public:
    // A table of `capacity` slots (none when it is 0 or cannot be had).
    // A growth step of 0 (or below) makes a full array refuse insertions.
    explicit CmArray(int32_t capacity = 0, int32_t growthStep = 10);
    // The other's growth step and capacity, then its mode and elements (clones in mode 1).
    CmArray(const CmArray& other);
    // Growth step 0, a table of the other's count, then its mode and elements.
    explicit CmArray(const CmContainer& other);
    ~CmArray() override;

    using CmContainer::assign;
    void assign(const CmArray& other);

    int32_t getGrowthStep() const { return growthStep; }

    // getSize answers the capacity; count the elements.
    int32_t count() const override { return used; }
    bool isEmpty() const override { return used == 0; }
    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    // Removes that very pointer.
    bool remove(CmObject* element) override;
    bool removeAt(int32_t index) override;
    // Keeps the table and its capacity.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    // The searches ask the element: element.isEqual(object).
    CmObject* find(CmObject* object) const override;
    bool contains(CmObject* object) const override;
    bool containsIdentical(CmObject* object) const override;
    int32_t countEqual(CmObject* object) const override;
    // As the container walk: the first element the object calls equal.
    int32_t indexOf(CmObject* object) const override;
    CmIterator* newIterator() const override;

    // The growth step, then the container block.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

    // A new capacity; below the count the cut elements are released. 0 frees the table.
    bool resize(int32_t newCapacity);
    bool insertAt(int32_t index, CmObject* element);
    bool replaceAt(int32_t index, CmObject* element);
    int32_t indexOfIdentical(CmObject* object) const;
    // The index of the iterator's current element (identity).
    int32_t indexOf(CmIterator* iterator) const;
    bool swap(int32_t i, int32_t j);
    // Ascending by a.compare(b); equal elements may change places.
    void sort();
    // Ascending by element.compare(other): after its equals, except that one
    // equal to the first element goes in front of it.
    bool addSorted(CmObject* element);
    // Inserts every element of a container in ascending order into this
    // ascending array, each after the old elements that compare equal.
    bool mergeSorted(const CmContainer& other);

    // The slots in use, for quick walks.
    CmObject* const* elements() const { return table; }

private:
    friend class CmArrayIterator;

    // Makes room for one more element; false when the array may not grow.
    bool makeRoom();
    // The insertion position of addSorted.
    int32_t sortedPosition(const CmObject* element, int32_t low, int32_t high) const;
    void releaseFrom(int32_t index);

    int32_t growthStep;
    int32_t used = 0;
    CmObject** table = nullptr;
    // While loading, the table grows in proportion to what it holds, whatever
    // the stored step says, so that every stored element finds a slot.
    bool loading = false;
};

class CmArrayIterator : public CmIterator
{
public:
    explicit CmArrayIterator(const CmArray* array, int32_t index = 0);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

    int32_t getIndex() const { return index; }

private:
    const CmArray* array() const { return static_cast<const CmArray*>(container); }

    int32_t index;
};

// The growth used while a stored array is read back: the stored step while
// the table is small, then in proportion to the table, so a stored step of 0
// or a huge one neither refuses elements nor allocates beyond what is read.
int32_t cmLoadingCapacity(int32_t capacity, int32_t growthStep);
