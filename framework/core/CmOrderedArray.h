#pragma once
// A table of objects kept in ascending order of their compare, so that
// lookups are binary searches: the sorted keyed tables of the framework.

#include "framework/core/CmContainer.h"
#include "platform/IdlePath.h"

class CmOrderedArray : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(CmOrderedArray, CmContainer)

public:
    // A table of `capacity` slots (none when it is 0 or cannot be had).
    // A growth step of 0 makes a full array refuse insertions.
    explicit CmOrderedArray(int32_t capacity = 0, int32_t growthStep = 10);
    // The other's growth step and capacity, then its mode and elements (clones in mode 1).
    CmOrderedArray(const CmOrderedArray& other);
    // Growth step 0, a table of the other's count, then its mode and elements.
    explicit CmOrderedArray(const CmContainer& other);
    ~CmOrderedArray() override;

    using CmContainer::assign;
    void assign(const CmOrderedArray& other);

    int32_t getGrowthStep() const { return growthStep; }

    // getSize answers the capacity; count the elements.
    TESSEL_IDLE_PATH int32_t count() const override { return used; }
    bool isEmpty() const override { return used == 0; }
    // In order; after the elements that compare equal.
    bool add(CmObject* element) override;
    bool removeCurrent(CmIterator* iterator) override;
    // The first element of the run found by the search on that isEqual the key.
    bool remove(CmObject* key) override;
    bool removeAt(int32_t index) override;
    // Keeps the table and its capacity.
    void removeAll() override;
    CmObject* at(int32_t index) const override;
    CmObject* find(CmObject* key) const override;
    bool contains(CmObject* key) const override;
    int32_t countEqual(CmObject* key) const override;
    CmIterator* newIterator() const override;

    // The container block; the growth step is not stored.
    bool load(FArchive& archive) override;

    // A new capacity; below the count the cut elements are released. 0 frees the table.
    bool setCapacity(int32_t capacity);
    // The first index of the run of elements equal to the key; -1 when none.
    // Below three elements equality is isEqual, from three on compare() == 0.
    int32_t findIndex(const CmObject* key) const;
    // The index after the last element not greater than the key; -1 for a
    // null key or a full table.
    int32_t insertionIndex(const CmObject* key) const;
    // Removes that very pointer, even among equal neighbours.
    bool removeIdentical(CmObject* element);

    CmObject* const* elements() const { return table; }

private:
    friend class CmOrderedArrayIterator;

    int32_t growthStep;
    int32_t used = 0;
    CmObject** table = nullptr;
    bool loading = false;
};

class CmOrderedArrayIterator : public CmIterator
{
public:
    explicit CmOrderedArrayIterator(const CmOrderedArray* array);

    bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override;
    void last() override;

private:
    const CmOrderedArray* array() const { return static_cast<const CmOrderedArray*>(container); }

    int32_t index = 0;
};
