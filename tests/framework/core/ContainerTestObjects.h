#pragma once
// Elements for container tests: a value object that counts the live
// instances and copies, so ownership faults show as leaks or early deaths.

#include "framework/core/CmContainer.h"

#include <gtest/gtest.h>

#include <vector>

class CountedItem : public CmObject
{
    CM_DECLARE_CLASS(CountedItem, CmObject)

public:
    // `tag` tells equal items apart; it takes no part in equality or order.
    explicit CountedItem(int value = 0, int tag = 0) : value(value), tag(tag) { ++live(); }
    CountedItem(const CountedItem& other) : CmObject(other), value(other.value), tag(other.tag)
    {
        ++live();
        ++copies();
    }
    ~CountedItem() override { --live(); }

    bool isEqual(const CmObject* other) const override
    {
        const CountedItem* item = cmCast<CountedItem>(other);
        return item ? item->value == value : CmObject::isEqual(other);
    }
    int32_t compare(const CmObject* other) const override
    {
        const CountedItem* item = cmCast<CountedItem>(other);
        if (!item)
            return CmObject::compare(other);
        return value < item->value ? -1 : value > item->value ? 1 : 0;
    }

    static int& live()
    {
        static int count = 0;
        return count;
    }
    static int& copies()
    {
        static int count = 0;
        return count;
    }

    int value;
    int tag;
};

// Resets the counters and checks at the end that no item leaked.
class CountedItemTest : public testing::Test
{
protected:
    void SetUp() override { CountedItem::live() = CountedItem::copies() = 0; }
    void TearDown() override { EXPECT_EQ(CountedItem::live(), 0) << "items leaked"; }
};

// Items owned by the test; handed to containers in mode 0 or 2.
struct Items
{
    explicit Items(std::initializer_list<int> values)
    {
        for (int value : values)
            items.push_back(new CountedItem(value));
    }
    ~Items()
    {
        for (CountedItem* item : items)
            item->removeReference();
    }
    CountedItem* operator[](size_t index) const { return items[index]; }
    std::vector<CountedItem*> items;
};

inline int valueOf(CmObject* object)
{
    const CountedItem* item = cmCast<CountedItem>(object);
    return item ? item->value : -1;
}

// The values in iteration order, walked forwards or backwards.
inline std::vector<int> forwardValues(const CmContainer& container)
{
    std::vector<int> values;
    CmIterator* iterator = container.newIterator();
    while (!iterator->done())
        values.push_back(valueOf(iterator->next()));
    delete iterator;
    return values;
}

inline std::vector<int> backwardValues(const CmContainer& container)
{
    std::vector<int> values;
    CmIterator* iterator = container.newIterator();
    iterator->last();
    while (!iterator->done())
        values.push_back(valueOf(iterator->previous()));
    delete iterator;
    return values;
}

inline std::vector<CmObject*> forwardElements(const CmContainer& container)
{
    std::vector<CmObject*> elements;
    CmIterator* iterator = container.newIterator();
    while (!iterator->done())
        elements.push_back(iterator->next());
    delete iterator;
    return elements;
}
