/*
 * Exercises CmArray: growth by a fixed step, editing by index, searching, sorting, merging,
 * iterating and copying. Most tests put CountedItem objects into an array, then compare the values
 * or tags left in it and the number of items still alive or their reference counts, so a missing
 * or doubled release shows up as a wrong number. Tags tell equal values apart where placement
 * among equals matters. Items on the stack serve as probes or go into arrays that do not own their
 * elements, because an owning array would release them.
 */
#include "framework/core/CmArray.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmLinkedList.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class ArrayTest : public CountedItemTest
{
protected:
    // Makes the array own its elements before the first add, so the caller never releases them.
    // Tags count up from 0 in the order given: {5, 6, 5} gets 0, 1, 2. A failed ASSERT_TRUE leaves
    // only this helper, not the calling test.
    static void fill(CmArray& array, std::initializer_list<int> values)
    {
        array.setOwnership(CmContainer::kOwned);
        int tag = 0;
        for (int value : values)
            ASSERT_TRUE(array.add(new CountedItem(value, tag++)));
    }

    // The cast is unchecked, so the array may hold nothing but CountedItem objects.
    static std::vector<int> tags(const CmArray& array)
    {
        std::vector<int> result;
        for (int32_t i = 0; i < array.count(); ++i)
            result.push_back(static_cast<CountedItem*>(array.at(i))->tag);
        return result;
    }

    // An owning list of values, each tagged 100 + its position.
    static void fillList(CmLinkedList& list, std::initializer_list<int> values)
    {
        // Starting at 100 keeps these tags apart from those that fill hands out.
        list.setOwnership(CmContainer::kOwned);
        int tag = 100;
        for (int value : values)
            list.add(new CountedItem(value, tag++));
    }
};

TEST_F(ArrayTest, ClassAndFactory)
{
    CmArray array;
    EXPECT_STREQ(array.getClassName(), "CmArray");
    for (const char* name : {"CmArray", "CmContainer", "CmObject"})
        EXPECT_TRUE(array.isTypeOf(name)) << name;
    EXPECT_STREQ(array.getClassRecord()->base->getName(), "CmContainer");
    CmObject* made = CmClassRegistry::getInstance()->createObject("CmArray");
    ASSERT_NE(made, nullptr);
    // A factory-made array has the default step of 10 and no slots until something is added.
    EXPECT_EQ(static_cast<CmArray*>(made)->getGrowthStep(), 10);
    EXPECT_EQ(static_cast<CmArray*>(made)->getSize(), 0);
    made->removeReference();
}

TEST_F(ArrayTest, CapacityGrowsByTheStep)
{
    CountedItem item(1);
    CmArray fixed(0, 0);
    // With no capacity and a step of 0 there is no slot and no way to get one, so both ways of
    // adding refuse.
    EXPECT_FALSE(fixed.add(&item));
    EXPECT_FALSE(fixed.insertAt(0, &item));

    CmArray array(0, 10);
    array.add(&item);
    // The first add takes the capacity from 0 to 10. The eleventh finds all ten slots taken and
    // grows it to 20.
    EXPECT_EQ(array.getSize(), 10);
    for (int i = 1; i < 11; ++i)
        array.add(&item);
    EXPECT_EQ(array.getSize(), 20);
    EXPECT_EQ(array.count(), 11);

    CmArray four(4, 4);
    four.add(&item);
    // The initial capacity is used first; the step counts only once it is full.
    EXPECT_EQ(four.getSize(), 4);
    EXPECT_EQ(four.count(), 1);
    // The generic walk is not used: at answers by index.
    EXPECT_EQ(four.at(0), &item);
    EXPECT_EQ(four.at(1), nullptr);
    EXPECT_EQ(four.at(-1), nullptr);

    // A step that would pass the largest capacity refuses instead of wrapping.
    CmArray huge(1, 0x7FFFFFFF);
    // The first item fits the one slot. The second would need 1 + 0x7FFFFFFF slots, which
    // overflows int32_t, so add has to refuse and leave the count at 1.
    huge.add(&item);
    EXPECT_FALSE(huge.add(&item));
    EXPECT_EQ(huge.count(), 1);
}

TEST_F(ArrayTest, InsertReplaceAndRemove)
{
    CmArray array(2, 2);
    fill(array, {1, 2, 3});
    EXPECT_TRUE(array.insertAt(0, new CountedItem(0)));
    // Four elements are held by now, so index 4 equals the count and appends. With five held,
    // index 6 below lies past the end and is refused.
    EXPECT_TRUE(array.insertAt(4, new CountedItem(4)));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{0, 1, 2, 3, 4}));
    // A refused call must not take the item over: this one is on the stack, and an owning array
    // would release it later.
    CountedItem spare(9);
    EXPECT_FALSE(array.insertAt(6, &spare));
    EXPECT_FALSE(array.insertAt(-1, &spare));
    EXPECT_FALSE(array.insertAt(0, nullptr));

    // The replaced element, value 2, is released here; otherwise seven items would be alive below.
    EXPECT_TRUE(array.replaceAt(2, new CountedItem(7)));
    EXPECT_FALSE(array.replaceAt(5, &spare));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{0, 1, 7, 3, 4}));
    EXPECT_EQ(CountedItem::live(), 6); // five held and the spare

    EXPECT_TRUE(array.removeAt(4));
    EXPECT_EQ(array.elements()[4], nullptr) << "the vacated slot is cleared";
    // Four elements remain, so index 4 is now past the end although its slot exists.
    EXPECT_FALSE(array.removeAt(4));
    CmObject* seven = array.at(2);
    // This releases the owned item, so seven must not be used afterwards.
    EXPECT_TRUE(array.remove(seven));
    CountedItem equalToOne(1);
    EXPECT_FALSE(array.remove(&equalToOne)) << "remove goes by identity";
    EXPECT_EQ(forwardValues(array), (std::vector<int>{0, 1, 3}));

    int32_t capacity = array.getSize();
    array.removeAll();
    // removeAll releases the elements but keeps the table for reuse; resize is what gives slots
    // back.
    EXPECT_EQ(array.getSize(), capacity);
    EXPECT_TRUE(array.isEmpty());
    // The two left are spare and equalToOne, both on the stack.
    EXPECT_EQ(CountedItem::live(), 2);
}

TEST_F(ArrayTest, SearchesAndIndexes)
{
    CmArray array;
    fill(array, {5, 6, 5});
    CountedItem five(5), absent(8);
    // Searches go by equality and answer the first equal element held, not the probe passed in.
    // The identical variants below compare addresses, so the stack item five is contained but not
    // identically contained.
    EXPECT_EQ(array.find(&five), array.at(0));
    EXPECT_EQ(array.indexOf(&five), 0);
    EXPECT_EQ(array.indexOf(&absent), -1);
    // The cast picks the element overload, since indexOf also accepts an iterator, as used further
    // down.
    EXPECT_EQ(array.indexOf(static_cast<CmObject*>(nullptr)), -1);
    EXPECT_EQ(array.countEqual(&five), 2);
    EXPECT_TRUE(array.contains(&five));
    EXPECT_FALSE(array.containsIdentical(&five));
    EXPECT_EQ(array.indexOfIdentical(array.at(2)), 2);
    EXPECT_EQ(array.find(nullptr), nullptr);

    std::unique_ptr<CmIterator> iterator(array.newIterator());
    iterator->next();
    // A new iterator stands on index 0, and one next moves it to 1.
    EXPECT_EQ(array.indexOf(iterator.get()), 1);
    EXPECT_TRUE(array.swap(0, 1));
    // Swapping an index with itself succeeds, while index 3 equals the count and is refused.
    EXPECT_TRUE(array.swap(2, 2));
    EXPECT_FALSE(array.swap(0, 3));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{6, 5, 5}));
}

TEST_F(ArrayTest, ResizeReleasesTheCutElements)
{
    CmArray array;
    fill(array, {1, 2, 3, 4});
    // resize sets the capacity exactly. Cutting it to 2 drops values 3 and 4, and the owning array
    // must release both.
    EXPECT_TRUE(array.resize(2));
    EXPECT_EQ(array.getSize(), 2);
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(CountedItem::live(), 2);
    EXPECT_TRUE(array.resize(6));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 2}));
    EXPECT_TRUE(array.resize(0));
    EXPECT_EQ(array.getSize(), 0);
    // At capacity 0 the table itself is gone, not merely empty.
    EXPECT_EQ(array.elements(), nullptr);
    EXPECT_EQ(CountedItem::live(), 0);
}

TEST_F(ArrayTest, SortOrdersByCompare)
{
    CmArray array;
    array.setOwnership(CmContainer::kOwned);
    std::vector<int> expected;
    // A linear congruential generator with a fixed seed gives the same 300 values on every run.
    // They lie in 0 to 49, so many repeat. The unsigned arithmetic wraps by definition.
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 214013 + 2531011;
        int value = int((seed >> 16) & 0x7fff) % 50;
        array.add(new CountedItem(value));
        expected.push_back(value);
    }
    array.sort();
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(forwardValues(array), expected);

    // An inconsistent compare must not take the sort outside the table.
    class Erratic : public CmObject
    {
    public:
        // Every element claims to be less than whatever it meets, itself included, so a scan that
        // counts on some element to stop it would run past the table.
        int32_t compare(const CmObject*) const override { return -1; }
    };
    CmArray erratic;
    erratic.setOwnership(CmContainer::kOwned);
    for (int i = 0; i < 100; ++i)
        erratic.add(new Erratic);
    erratic.sort();
    // No order is right for such elements, so only the count is checked.
    EXPECT_EQ(erratic.count(), 100);
}

TEST_F(ArrayTest, AddSortedPlacesEqualsAfterExceptAtTheFront)
{
    struct Case
    {
        int value;
        std::vector<int> tagsAfter; // the new item has tag 9
    };
    const Case cases[] = {
        {1, {9, 0, 1, 2, 3}}, // equal to the first: in front of it
        {7, {0, 1, 2, 3, 9}}, // equal to the last: at the end
        {3, {0, 1, 2, 9, 3}}, // equal to middle elements: after all of them
        {0, {9, 0, 1, 2, 3}},
        {4, {0, 1, 2, 9, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CmArray array;
        // The values 1, 3, 3, 7 carry tags 0 to 3. A new 4 goes behind the second 3 (tag 2) and
        // before the 7 (tag 3), which gives 0, 1, 2, 9, 3.
        fill(array, {1, 3, 3, 7});
        EXPECT_TRUE(array.addSorted(new CountedItem(c.value, 9)));
        EXPECT_EQ(tags(array), c.tagsAfter);
    }
    CmArray empty;
    CountedItem item(1);
    EXPECT_TRUE(empty.addSorted(&item));
    EXPECT_FALSE(empty.addSorted(nullptr));
}

// Each new element goes where addSorted would put it among the old ones:
// after old elements that compare equal, but in front of an equal old first
// element; new elements keep their own order. Old tags are 100 + position,
// new ones 200 + position.
TEST_F(ArrayTest, MergeSortedPlacesNewElementsAmongTheOld)
{
    struct Case
    {
        std::initializer_list<int> old;
        std::initializer_list<int> incoming;
        std::vector<int> tags;
    };
    // In the fourth case the old 1, 3, 5, 7 have tags 100 to 103 and the new 0, 3, 3, 6, 9 have
    // 200 to 204. The new 0 goes first, both new 3s follow the old 3, 6 falls between 5 and 7, and
    // 9 ends the array. In the last case the new 1 equals both the first and the last old element
    // and goes to the end.
    const Case cases[] = {
        {{}, {1, 2}, {200, 201}},
        {{1, 2}, {2, 3}, {100, 101, 200, 201}},
        {{5, 6}, {1, 5}, {200, 201, 100, 101}},
        {{1, 3, 5, 7}, {0, 3, 3, 6, 9}, {200, 100, 101, 201, 202, 102, 203, 103, 204}},
        {{2, 4}, {1, 2, 3, 4, 5}, {200, 201, 100, 202, 101, 203, 204}},
        {{1, 1, 1}, {1}, {100, 101, 102, 200}},
    };
    for (const Case& c : cases) {
        // The lists own every item; the array only points at them.
        CmLinkedList oldItems;
        fillList(oldItems, c.old);
        CmLinkedList newItems;
        fillList(newItems, c.incoming);
        // fillList numbers both lists from 100, so the new items are shifted to 200 and up.
        for (CmObject* element : forwardElements(newItems))
            static_cast<CountedItem*>(element)->tag += 100;
        CmArray merged(0, 3);
        for (CmObject* element : forwardElements(oldItems))
            merged.add(element);
        ASSERT_TRUE(merged.mergeSorted(newItems));
        EXPECT_EQ(tags(merged), c.tags);
        EXPECT_EQ(merged.count(), int32_t(c.tags.size()));
    }
    CmArray array;
    CmLinkedList none;
    // Merging nothing into an empty array counts as success.
    EXPECT_TRUE(array.mergeSorted(none));
}

TEST_F(ArrayTest, MergeSortedTakesReferencesAsTheModeSays)
{
    Items items{1, 3, 2};
    CmArray array;
    array.setOwnership(CmContainer::kShared);
    array.add(items[0]);
    array.add(items[1]);
    CmLinkedList other;
    other.add(items[2]);
    EXPECT_TRUE(array.mergeSorted(other));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 2, 3}));
    // One reference belongs to items and one to the shared array, which must take it in a merge
    // just as in add. The list it came from holds none.
    EXPECT_EQ(items[2]->getRefCount(), 2);
    array.removeAll();
    EXPECT_EQ(items[2]->getRefCount(), 1);
}

TEST_F(ArrayTest, IteratorWalksByIndex)
{
    CmArray array;
    std::unique_ptr<CmIterator> empty(array.newIterator());
    // On an empty array last finds nothing to stand on, so the iterator is done at once.
    empty->last();
    EXPECT_TRUE(empty->done());
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->current(), nullptr);

    fill(array, {1, 2, 3});
    EXPECT_EQ(forwardValues(array), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(backwardValues(array), (std::vector<int>{3, 2, 1}));
    std::unique_ptr<CmIterator> iterator(array.newIterator());
    // previous answers the current element and then steps back. From the first element that leaves
    // the array, and next cannot resume until first or last is called.
    EXPECT_EQ(valueOf(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);

    // Removing what next has just answered moves the following element into
    // the slot behind the iterator, so the walk skips it.
    iterator->first();
    CmObject* one = iterator->next();
    array.remove(one);
    EXPECT_EQ(valueOf(iterator->next()), 3);

    iterator->first();
    // The iterator stands on 2, the first of the two elements left, so only 3 remains.
    EXPECT_TRUE(array.removeCurrent(iterator.get()));
    EXPECT_EQ(forwardValues(array), (std::vector<int>{3}));
    EXPECT_FALSE(array.removeCurrent(nullptr));
}

TEST_F(ArrayTest, CopiesAndAssignment)
{
    CmArray source(5, 3);
    fill(source, {1, 2});
    // Resetting the counter here means that only clones made by the copy below are counted.
    CountedItem::copies() = 0;
    {
        CmArray copy(source);
        EXPECT_EQ(copy.getGrowthStep(), 3);
        EXPECT_EQ(copy.getSize(), 5);
        EXPECT_EQ(copy.getOwnership(), CmContainer::kOwned);
        // An owning array cannot share its elements with its copy, or both would release them, so
        // each one is cloned.
        EXPECT_NE(copy.at(0), source.at(0));
        EXPECT_EQ(CountedItem::copies(), 2);
    }
    CmLinkedList list;
    fillList(list, {4, 5, 6});
    CmArray fromList(list);
    // An array built from another kind of container gets exactly as many slots as there are
    // elements, and a step of 0. Assigning from source then brings in its step and capacity as
    // well.
    EXPECT_EQ(fromList.getGrowthStep(), 0);
    EXPECT_EQ(fromList.getSize(), 3);
    EXPECT_EQ(forwardValues(fromList), (std::vector<int>{4, 5, 6}));

    fromList.assign(source);
    EXPECT_EQ(fromList.getGrowthStep(), 3);
    EXPECT_EQ(fromList.getSize(), 5);
    EXPECT_EQ(forwardValues(fromList), (std::vector<int>{1, 2}));
    // Assigning an array to itself must not release the elements before they are read.
    fromList.assign(fromList);
    EXPECT_EQ(fromList.count(), 2);

    CmObject* clone = source.clone();
    EXPECT_STREQ(clone->getClassName(), "CmArray");
    EXPECT_EQ(forwardValues(*static_cast<CmArray*>(clone)), (std::vector<int>{1, 2}));
    // The clone owns clones of the items, which go with it; source keeps its own.
    clone->removeReference();
}

TEST_F(ArrayTest, DestructionReleasesAsTheModeSays)
{
    for (int16_t mode : {CmContainer::kNotOwned, CmContainer::kShared}) {
        Items items{1, 2};
        {
            // The inner scope runs the destructor before the counts are read. A count of 1 means
            // that the shared array gave back what it took and the other took and released
            // nothing.
            CmArray array;
            array.setOwnership(mode);
            array.add(items[0]);
            array.add(items[1]);
        }
        EXPECT_EQ(items[0]->getRefCount(), 1);
        EXPECT_EQ(items[1]->getRefCount(), 1);
    }
    {
        CmArray owned;
        fill(owned, {1, 2});
    }
    EXPECT_EQ(CountedItem::live(), 0);
}

} // namespace
