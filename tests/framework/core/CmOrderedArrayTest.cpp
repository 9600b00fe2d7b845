#include "framework/core/CmOrderedArray.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class OrderedArrayTest : public CountedItemTest
{
protected:
    static void fill(CmOrderedArray& array, std::initializer_list<int> values)
    {
        array.setOwnership(CmContainer::kOwned);
        int tag = 0;
        for (int value : values)
            ASSERT_TRUE(array.add(new CountedItem(value, tag++)));
    }

    static std::vector<int> tags(const CmOrderedArray& array)
    {
        std::vector<int> result;
        for (int32_t i = 0; i < array.count(); ++i)
            result.push_back(static_cast<CountedItem*>(array.at(i))->tag);
        return result;
    }
};

// Orders by value but is equal only to itself.
class OrderOnlyItem : public CountedItem
{
public:
    using CountedItem::CountedItem;
    bool isEqual(const CmObject* other) const override { return other == this; }
};

TEST_F(OrderedArrayTest, ClassAndFactory)
{
    CmOrderedArray array;
    EXPECT_STREQ(array.getClassName(), "CmOrderedArray");
    for (const char* name : {"CmOrderedArray", "CmContainer", "CmObject"})
        EXPECT_TRUE(array.isTypeOf(name)) << name;
    EXPECT_STREQ(array.getClassRecord()->base->getName(), "CmContainer");

    CmObject* made = CmClassRegistry::getInstance()->createObject("CmOrderedArray");
    ASSERT_NE(made, nullptr);
    auto* fresh = static_cast<CmOrderedArray*>(made);
    EXPECT_EQ(fresh->getGrowthStep(), 10);
    EXPECT_EQ(fresh->getSize(), 0);
    made->removeReference();
}

TEST_F(OrderedArrayTest, GrowsByItsStepOrNotAtAll)
{
    CmOrderedArray fixed(0, 0);
    CountedItem item(1);
    EXPECT_FALSE(fixed.add(&item));
    EXPECT_EQ(fixed.count(), 0);

    CmOrderedArray array(0, 10);
    std::vector<int32_t> sizes;
    for (int i = 0; i < 21; ++i) {
        array.add(&item);
        sizes.push_back(array.getSize());
    }
    EXPECT_EQ(sizes[0], 10);
    EXPECT_EQ(sizes[9], 10);
    EXPECT_EQ(sizes[10], 20);
    EXPECT_EQ(sizes[20], 30);
    EXPECT_EQ(array.count(), 21);

    // A full table that may not grow refuses, and the insertion index says so.
    CmOrderedArray full(2, 0);
    CountedItem a(1), b(2), c(3);
    EXPECT_TRUE(full.add(&b));
    EXPECT_TRUE(full.add(&a));
    EXPECT_EQ(full.insertionIndex(&c), -1);
    EXPECT_FALSE(full.add(&c));
    EXPECT_EQ(forwardValues(full), (std::vector<int>{1, 2}));
}

TEST_F(OrderedArrayTest, EqualKeysKeepInsertionOrder)
{
    CmOrderedArray array;
    fill(array, {7, 5, 9, 7});
    EXPECT_EQ(forwardValues(array), (std::vector<int>{5, 7, 7, 9}));
    EXPECT_EQ(tags(array), (std::vector<int>{1, 0, 3, 2}));

    CountedItem seven(7), four(4), nine(9);
    EXPECT_EQ(static_cast<CountedItem*>(array.find(&seven))->tag, 0);
    EXPECT_EQ(array.findIndex(&seven), 1);
    EXPECT_EQ(array.insertionIndex(&seven), 3);
    EXPECT_EQ(array.insertionIndex(&four), 0);
    EXPECT_EQ(array.insertionIndex(&nine), 4);
    EXPECT_EQ(array.insertionIndex(nullptr), -1);
    EXPECT_EQ(array.countEqual(&seven), 2);
    EXPECT_TRUE(array.contains(&nine));
    EXPECT_FALSE(array.contains(&four));
}

TEST_F(OrderedArrayTest, MatchesAStableSortOfManyKeys)
{
    CmOrderedArray array;
    array.setOwnership(CmContainer::kOwned);
    std::vector<std::pair<int, int>> expected;
    uint32_t seed = 1;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 214013 + 2531011;
        int value = int((seed >> 16) & 0x7fff) % 40;
        ASSERT_TRUE(array.add(new CountedItem(value, i)));
        expected.emplace_back(value, i);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(array.count(), 500);
    for (int32_t i = 0; i < 500; ++i) {
        auto* item = static_cast<CountedItem*>(array.at(i));
        ASSERT_EQ(item->value, expected[size_t(i)].first) << i;
        ASSERT_EQ(item->tag, expected[size_t(i)].second) << i;
    }
    // findIndex answers the first of each run.
    for (int value = 0; value < 40; ++value) {
        CountedItem probe(value);
        auto first = std::find_if(expected.begin(), expected.end(), [&](auto& e) { return e.first == value; });
        int32_t index = first == expected.end() ? -1 : int32_t(first - expected.begin());
        EXPECT_EQ(array.findIndex(&probe), index) << value;
    }
}

TEST_F(OrderedArrayTest, BelowThreeElementsFindAsksIsEqual)
{
    OrderOnlyItem one(1), two(2), three(3);
    CountedItem probe(2);
    CmOrderedArray array;
    array.add(&one);
    array.add(&two);
    EXPECT_EQ(array.find(&probe), nullptr);
    EXPECT_EQ(array.find(&two), &two);
    // From three on the binary search goes by compare.
    array.add(&three);
    EXPECT_EQ(array.find(&probe), &two);
}

TEST_F(OrderedArrayTest, RemovalByKeyIdentityIndexAndIterator)
{
    CmOrderedArray array;
    fill(array, {1, 3, 3, 3, 5});
    CountedItem three(3);
    // remove takes the first equal one of the run.
    EXPECT_TRUE(array.remove(&three));
    EXPECT_EQ(tags(array), (std::vector<int>{0, 2, 3, 4}));
    // removeIdentical the very pointer among equal neighbours.
    CmObject* last3 = array.at(2);
    EXPECT_TRUE(array.removeIdentical(last3));
    EXPECT_EQ(tags(array), (std::vector<int>{0, 2, 4}));
    EXPECT_FALSE(array.removeIdentical(&three));
    CountedItem absent(4);
    EXPECT_FALSE(array.remove(&absent));
    EXPECT_FALSE(array.remove(nullptr));

    std::unique_ptr<CmIterator> iterator(array.newIterator());
    iterator->next();
    EXPECT_EQ(valueOf(iterator->current()), 3);
    EXPECT_TRUE(array.removeCurrent(iterator.get()));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 5}));

    EXPECT_FALSE(array.removeAt(2));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_TRUE(array.removeAt(1));
    EXPECT_EQ(array.elements()[1], nullptr) << "the freed slot is cleared";
    EXPECT_EQ(array.at(1), nullptr);
    EXPECT_EQ(array.at(-1), nullptr);
    EXPECT_EQ(CountedItem::live(), 3); // the remaining one and the two probes
}

TEST_F(OrderedArrayTest, CapacityChangesReleaseWhatIsCut)
{
    CmOrderedArray array;
    fill(array, {4, 1, 3, 2});
    EXPECT_TRUE(array.setCapacity(2));
    EXPECT_EQ(array.getSize(), 2);
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(CountedItem::live(), 2);
    array.removeAll();
    EXPECT_EQ(array.getSize(), 2) << "removeAll keeps the table";
    EXPECT_EQ(CountedItem::live(), 0);
    fill(array, {1});
    EXPECT_TRUE(array.setCapacity(0));
    EXPECT_EQ(array.getSize(), 0);
    EXPECT_EQ(CountedItem::live(), 0);
}

TEST_F(OrderedArrayTest, ModesOnRemovalAndDestruction)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kShared}) {
        SCOPED_TRACE(mode);
        Items items{2, 1};
        {
            CmOrderedArray array;
            array.setOwnership(mode);
            array.add(items[0]);
            array.add(items[1]);
            EXPECT_EQ(items[0]->getRefCount(), mode == CmContainer::kShared ? 2 : 1);
            array.removeAt(0);
            EXPECT_EQ(items[1]->getRefCount(), 1);
        }
        EXPECT_EQ(items[0]->getRefCount(), 1);
    }
}

TEST_F(OrderedArrayTest, CopiesAndAssignment)
{
    CmOrderedArray source(5, 3);
    fill(source, {3, 1, 2});
    CountedItem::copies() = 0;

    CmObject* clone = source.clone();
    auto* copy = static_cast<CmOrderedArray*>(clone);
    EXPECT_EQ(copy->getGrowthStep(), 3);
    EXPECT_EQ(copy->getSize(), 5);
    EXPECT_EQ(copy->getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(forwardValues(*copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(CountedItem::copies(), 3);
    clone->removeReference();

    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    list.add(new CountedItem(9));
    list.add(new CountedItem(8));
    CmOrderedArray fromList(list);
    EXPECT_EQ(fromList.getGrowthStep(), 0);
    EXPECT_EQ(fromList.getSize(), 2);
    EXPECT_EQ(forwardValues(fromList), (std::vector<int>{8, 9}));

    fromList.assign(source);
    EXPECT_EQ(fromList.getGrowthStep(), 3);
    EXPECT_EQ(fromList.getSize(), 5);
    EXPECT_EQ(forwardValues(fromList), (std::vector<int>{1, 2, 3}));
    fromList.assign(fromList);
    EXPECT_EQ(fromList.count(), 3);
}

TEST_F(OrderedArrayTest, IteratorProtocol)
{
    CmOrderedArray array;
    std::unique_ptr<CmIterator> empty(array.newIterator());
    EXPECT_TRUE(empty->done());
    empty->last();
    EXPECT_TRUE(empty->done());
    EXPECT_EQ(empty->next(), nullptr);

    fill(array, {2, 1, 3});
    EXPECT_EQ(backwardValues(array), (std::vector<int>{3, 2, 1}));
    std::unique_ptr<CmIterator> iterator(array.newIterator());
    EXPECT_EQ(valueOf(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->current(), nullptr);
    iterator->first();
    EXPECT_EQ(valueOf(iterator->current()), 1);
}

} // namespace
