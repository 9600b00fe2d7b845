#include "framework/foundation/CmDLinkedList.h"

#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class DLinkedListTest : public CountedItemTest
{
protected:
    static void fill(CmDLinkedList& list, std::initializer_list<int> values)
    {
        list.setOwnership(CmContainer::kOwned);
        for (int value : values)
            ASSERT_TRUE(list.add(new CountedItem(value)));
    }

    // Both directions give the same sequence, and both ends stop the walk.
    static void expectConsistent(const CmDLinkedList& list)
    {
        std::vector<int> forward = forwardValues(list);
        ASSERT_EQ(int32_t(forward.size()), list.count());
        EXPECT_EQ(std::vector<int>(forward.rbegin(), forward.rend()), backwardValues(list));
    }
};

TEST_F(DLinkedListTest, ClassRecordAndClone)
{
    CmClassRecord* record = CmClassRegistry::getInstance()->findClass("CmDLinkedList");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->base->getName(), "CmContainer");
    CmObject* made = record->createInstance();
    ASSERT_NE(made, nullptr);
    for (const char* name : {"CmDLinkedList", "CmContainer", "CmObject"})
        EXPECT_TRUE(made->isTypeOf(name)) << name;
    made->removeReference();

    CmDLinkedList list;
    fill(list, {1, 2});
    CmObject* copy = list.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(forwardValues(*static_cast<CmDLinkedList*>(copy)), (std::vector<int>{1, 2}));
    EXPECT_EQ(CountedItem::copies(), 2) << "mode 1 copies clone";
    copy->removeReference();
}

TEST_F(DLinkedListTest, Insertions)
{
    CmDLinkedList list;
    fill(list, {2, 4});
    CountedItem reference(4);
    EXPECT_TRUE(list.prepend(new CountedItem(1)));
    EXPECT_TRUE(list.insertBefore(&reference, new CountedItem(3)));
    EXPECT_TRUE(list.insertAfter(&reference, new CountedItem(6)));
    EXPECT_TRUE(list.insertAt(0, new CountedItem(0)));
    EXPECT_TRUE(list.insertAt(5, new CountedItem(5)));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    expectConsistent(list);

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    EXPECT_TRUE(list.insertAfter(iterator.get(), new CountedItem(7)));
    iterator->first();
    EXPECT_TRUE(list.insertBefore(iterator.get(), new CountedItem(-1)));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7}));
    expectConsistent(list);
}

TEST_F(DLinkedListTest, RefusedInsertions)
{
    CmDLinkedList list;
    CountedItem item(9);
    CountedItem reference(1);
    EXPECT_FALSE(list.insertAfter(&reference, &item)) << "empty list";
    EXPECT_FALSE(list.insertAt(0, &item)) << "empty list: appending is add's job";
    EXPECT_FALSE(list.add(nullptr));
    EXPECT_FALSE(list.prepend(nullptr));

    fill(list, {1, 2});
    CountedItem absent(7);
    EXPECT_FALSE(list.insertAfter(&absent, &item));
    EXPECT_FALSE(list.insertBefore(&absent, &item));
    EXPECT_FALSE(list.insertAt(2, &item)) << "index count";
    EXPECT_FALSE(list.insertAt(-1, &item));
    EXPECT_FALSE(list.insertAt(0, nullptr));

    // An iterator that is done, or one of another list, gives no place.
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    iterator->next();
    EXPECT_FALSE(list.insertAfter(iterator.get(), &item));
    CmDLinkedList other;
    other.add(&reference);
    std::unique_ptr<CmIterator> foreign(other.newIterator());
    EXPECT_FALSE(list.insertBefore(foreign.get(), &item));
    EXPECT_EQ(list.count(), 2);
}

TEST_F(DLinkedListTest, PreviousStepsBackToTheFirstAndStops)
{
    CmDLinkedList list;
    fill(list, {1, 2, 3});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->next();
    EXPECT_EQ(valueOf(iterator->previous()), 2);
    EXPECT_EQ(valueOf(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->previous(), nullptr);
    EXPECT_EQ(iterator->current(), nullptr);
}

TEST_F(DLinkedListTest, RemovalsAtBothEndsAndBetween)
{
    CmDLinkedList list;
    fill(list, {1, 2, 3, 4, 5});
    CmObject* first = list.removeFirst();
    CmObject* last = list.removeLast();
    EXPECT_EQ(valueOf(first), 1);
    EXPECT_EQ(valueOf(last), 5);
    EXPECT_EQ(CountedItem::live(), 5) << "handed over, not released";
    first->removeReference();
    last->removeReference();

    EXPECT_TRUE(list.removeAt(1));
    EXPECT_FALSE(list.removeAt(2));
    EXPECT_TRUE(list.remove(list.at(1)));
    CountedItem stranger(2);
    EXPECT_FALSE(list.remove(&stranger)) << "removal is by identity";
    EXPECT_FALSE(list.remove(nullptr));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{2}));
    expectConsistent(list);

    CmObject* only = list.removeLast();
    expectConsistent(list);
    EXPECT_EQ(list.removeFirst(), nullptr);
    EXPECT_EQ(list.removeLast(), nullptr);
    only->removeReference();
}

TEST_F(DLinkedListTest, RemoveCurrentWhileWalking)
{
    CmDLinkedList list;
    fill(list, {1, 2, 3, 4, 5, 6});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    while (!iterator->done()) {
        // The destroyed element's node must not stay under the iterator: it
        // moves on to the successor.
        if (valueOf(iterator->current()) % 2 == 0)
            EXPECT_TRUE(list.removeCurrent(iterator.get()));
        else
            iterator->next();
    }
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(CountedItem::live(), 3);
    expectConsistent(list);

    // Walking backwards, the element previous() returned can go at once.
    iterator->last();
    while (!iterator->done()) {
        CmObject* element = iterator->previous();
        if (valueOf(element) != 3) {
            EXPECT_TRUE(list.remove(element));
        }
    }
    EXPECT_EQ(forwardValues(list), (std::vector<int>{3}));
    expectConsistent(list);
}

TEST_F(DLinkedListTest, ReplaceAtReleasesTheOldElement)
{
    CmDLinkedList list;
    fill(list, {1, 2});
    CountedItem outside(9);
    EXPECT_FALSE(list.replaceAt(2, &outside));
    EXPECT_FALSE(list.replaceAt(-1, &outside));
    EXPECT_FALSE(list.replaceAt(0, nullptr));

    auto* replacement = new CountedItem(7);
    EXPECT_TRUE(list.replaceAt(1, replacement));
    EXPECT_EQ(CountedItem::live(), 3) << "the old element was released in mode 1";
    EXPECT_TRUE(list.replaceAt(1, replacement)) << "by itself: nothing released";
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 7}));
}

TEST_F(DLinkedListTest, SharedModeReferencesAndSearches)
{
    Items items{1, 2, 2};
    CmDLinkedList list;
    list.setOwnership(CmContainer::kShared);
    for (CountedItem* item : items.items)
        list.add(item);
    EXPECT_EQ(items[0]->getRefCount(), 2);
    CountedItem probe(2);
    EXPECT_EQ(list.find(&probe), items[1]);
    EXPECT_TRUE(list.contains(&probe));
    EXPECT_EQ(list.countEqual(&probe), 2);
    EXPECT_EQ(list.indexOf(&probe), 1);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_EQ(list.countEqual(nullptr), 0);

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    EXPECT_EQ(list.indexOf(iterator.get()), 2);

    CmDLinkedList copy(list);
    EXPECT_EQ(items[0]->getRefCount(), 3) << "a shared copy references again";
    copy.removeAll();
    list.removeAll();
    EXPECT_EQ(items[0]->getRefCount(), 1);
}

} // namespace
