#include "framework/core/CmLinkedList.h"

#include "framework/core/CmClassRecord.h"
#include "tests/framework/core/ContainerTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LinkedListTest : public CountedItemTest
{
protected:
    // An owning list of the given values.
    static void fill(CmLinkedList& list, std::initializer_list<int> values)
    {
        list.setOwnership(CmContainer::kOwned);
        for (int value : values)
            list.add(new CountedItem(value));
    }

    // The list's invariants: both ends agree with the walk and the count.
    static void expectConsistent(const CmLinkedList& list)
    {
        std::vector<CmObject*> walked = forwardElements(list);
        ASSERT_EQ(int32_t(walked.size()), list.count());
        EXPECT_EQ(list.isEmpty(), walked.empty());
        if (walked.empty()) {
            EXPECT_EQ(list.at(0), nullptr);
            return;
        }
        EXPECT_EQ(list.at(0), walked.front());
        std::unique_ptr<CmIterator> iterator(list.newIterator());
        iterator->last();
        EXPECT_EQ(iterator->current(), walked.back());
        iterator->next();
        EXPECT_TRUE(iterator->done()) << "last node has a successor";
    }
};

TEST_F(LinkedListTest, ClassNamesAndClones)
{
    struct Case
    {
        std::unique_ptr<CmLinkedList> list;
        const char* name;
        const char* base;
    };
    Case cases[3];
    cases[0] = {std::make_unique<CmLinkedList>(), "CmLinkedList", "CmContainer"};
    cases[1] = {std::make_unique<CmStack>(), "CmStack", "CmLinkedList"};
    cases[2] = {std::make_unique<CmQueue>(), "CmQueue", "CmLinkedList"};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CmLinkedList& list = *c.list;
        EXPECT_STREQ(list.getClassName(), c.name);
        EXPECT_TRUE(list.isA(c.name));
        for (const char* name : {c.name, "CmLinkedList", "CmContainer", "CmObject"})
            EXPECT_TRUE(list.isTypeOf(name)) << name;
        EXPECT_FALSE(list.isTypeOf("cmlinkedlist"));
        const CmClassRecord* record = list.getClassRecord();
        EXPECT_STREQ(record->getName(), c.name);
        EXPECT_STREQ(record->base->getName(), c.base);
        ASSERT_NE(record->factory, nullptr);

        fill(list, {1, 2});
        CmObject* copy = list.clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->getClassName(), c.name);
        EXPECT_EQ(forwardValues(*static_cast<CmLinkedList*>(copy)), (std::vector<int>{1, 2}));
        copy->removeReference();
    }
}

TEST_F(LinkedListTest, IteratorWalksBothWays)
{
    CmLinkedList list;
    std::unique_ptr<CmIterator> empty(list.newIterator());
    EXPECT_TRUE(empty->done());
    EXPECT_EQ(empty->next(), nullptr);
    EXPECT_EQ(empty->previous(), nullptr);
    EXPECT_EQ(empty->current(), nullptr);
    empty->last();
    EXPECT_TRUE(empty->done());

    fill(list, {1, 2, 3});
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(backwardValues(list), (std::vector<int>{3, 2, 1}));

    std::unique_ptr<CmIterator> iterator(list.newIterator());
    EXPECT_EQ(iterator->getContainer(), &list);
    EXPECT_EQ(valueOf(iterator->current()), 1);
    EXPECT_EQ(valueOf(iterator->next()), 1);
    EXPECT_EQ(valueOf(iterator->next()), 2);
    EXPECT_EQ(valueOf(iterator->current()), 3);
    EXPECT_EQ(valueOf(iterator->previous()), 3);
    EXPECT_EQ(valueOf(iterator->current()), 2);
    iterator->first();
    // previous from the first element answers it and leaves the iterator done
    EXPECT_EQ(valueOf(iterator->previous()), 1);
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
    iterator->last();
    EXPECT_EQ(valueOf(iterator->next()), 3);
    EXPECT_TRUE(iterator->done());
}

TEST_F(LinkedListTest, RemovingTheEndsOfAOneElementListEmptiesIt)
{
    for (bool fromFront : {true, false}) {
        CmLinkedList list;
        fill(list, {4});
        CmObject* element = fromFront ? list.removeFirst() : list.removeLast();
        ASSERT_NE(element, nullptr);
        // The caller inherited the list's reference.
        EXPECT_EQ(element->getRefCount(), 1);
        element->removeReference();
        expectConsistent(list);
        EXPECT_EQ(list.removeFirst(), nullptr);
        EXPECT_EQ(list.removeLast(), nullptr);
        // Both ends were reset: the list works again.
        list.add(new CountedItem(5));
        list.prepend(new CountedItem(6));
        EXPECT_EQ(forwardValues(list), (std::vector<int>{6, 5}));
    }
}

TEST_F(LinkedListTest, RemoveLastFindsThePredecessor)
{
    CmLinkedList list;
    fill(list, {1, 2, 3});
    CmObject* element = list.removeLast();
    EXPECT_EQ(valueOf(element), 3);
    element->removeReference();
    expectConsistent(list);
    list.add(new CountedItem(4));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 2, 4}));
}

TEST_F(LinkedListTest, InsertAt)
{
    struct Case
    {
        int32_t index;
        bool added;
        std::vector<int> values;
    };
    const Case cases[] = {
        {0, true, {9, 1, 2, 3}},  {1, true, {1, 9, 2, 3}}, {2, true, {1, 2, 9, 3}},
        {3, true, {1, 2, 3, 9}},  {4, false, {1, 2, 3}},   {-1, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CmLinkedList list;
        fill(list, {1, 2, 3});
        auto* item = new CountedItem(9);
        EXPECT_EQ(list.insertAt(c.index, item), c.added);
        if (!c.added)
            item->removeReference();
        EXPECT_EQ(forwardValues(list), c.values);
        expectConsistent(list);
    }
    CmLinkedList list;
    EXPECT_FALSE(list.insertAt(0, nullptr));
}

TEST_F(LinkedListTest, InsertAtCountsPositionsWithRepeatedPointers)
{
    Items items{1, 2};
    CmLinkedList list;
    list.add(items[0]);
    list.add(items[1]);
    list.add(items[0]);
    CountedItem nine(9);
    ASSERT_TRUE(list.insertAt(2, &nine));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 2, 9, 1}));
    list.removeAll();
}

TEST_F(LinkedListTest, InsertBesideAReference)
{
    CmLinkedList list;
    fill(list, {1, 2, 3});
    CountedItem three(3), one(1), absent(7);
    EXPECT_TRUE(list.insertAfter(&three, new CountedItem(4)));   // after the last: new last
    EXPECT_TRUE(list.insertBefore(&one, new CountedItem(0)));    // before the first: new first
    EXPECT_TRUE(list.insertAfter(&one, new CountedItem(11)));
    auto* refused = new CountedItem(8);
    EXPECT_FALSE(list.insertAfter(&absent, refused));
    EXPECT_FALSE(list.insertBefore(&absent, refused));
    EXPECT_FALSE(list.insertAfter(static_cast<CmObject*>(nullptr), refused));
    EXPECT_FALSE(list.insertBefore(&one, nullptr));
    refused->removeReference();
    EXPECT_EQ(forwardValues(list), (std::vector<int>{0, 1, 11, 2, 3, 4}));
    expectConsistent(list);

    CmLinkedList empty;
    EXPECT_FALSE(empty.insertAfter(&one, &three));
}

TEST_F(LinkedListTest, InsertBesideAnIterator)
{
    CmLinkedList list;
    fill(list, {1, 2, 3});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    EXPECT_TRUE(list.insertAfter(iterator.get(), new CountedItem(4)));
    iterator->first();
    EXPECT_TRUE(list.insertBefore(iterator.get(), new CountedItem(0)));
    EXPECT_EQ(list.indexOf(iterator.get()), 1);
    EXPECT_EQ(forwardValues(list), (std::vector<int>{0, 1, 2, 3, 4}));
    expectConsistent(list);

    while (!iterator->done())
        iterator->next();
    CountedItem item(5);
    EXPECT_FALSE(list.insertAfter(iterator.get(), &item));
    EXPECT_FALSE(list.insertBefore(iterator.get(), &item));
    EXPECT_EQ(list.indexOf(iterator.get()), -1);
}

TEST_F(LinkedListTest, AddSortedKeepsOrderAndPlacesEquals)
{
    CmLinkedList list;
    list.setOwnership(CmContainer::kOwned);
    // value, tag: equal values are told apart by their tags
    const std::pair<int, int> inserts[] = {{5, 0}, {1, 0}, {3, 0}, {9, 0}, {1, 1}, {9, 1}, {3, 1}, {3, 2}, {4, 0}};
    for (auto [value, tag] : inserts)
        ASSERT_TRUE(list.addSorted(new CountedItem(value, tag)));
    EXPECT_FALSE(list.addSorted(nullptr));

    std::vector<std::pair<int, int>> order;
    for (CmObject* element : forwardElements(list)) {
        auto* item = static_cast<CountedItem*>(element);
        order.emplace_back(item->value, item->tag);
    }
    // equal to the first: in front of it; equal to the last: after it;
    // equal to a middle element: after all its equals
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 0}, {3, 0}, {3, 1}, {3, 2},
                                                       {4, 0}, {5, 0}, {9, 0}, {9, 1}};
    EXPECT_EQ(order, expected);
    expectConsistent(list);
}

TEST_F(LinkedListTest, ReplaceAtMovesOneReferenceInModeTwo)
{
    Items items{1, 2, 3};
    CmLinkedList list;
    list.setOwnership(CmContainer::kShared);
    list.add(items[0]);
    list.add(items[1]);
    EXPECT_TRUE(list.replaceAt(1, items[2]));
    EXPECT_EQ(items[1]->getRefCount(), 1);
    EXPECT_EQ(items[2]->getRefCount(), 2);
    EXPECT_EQ(list.at(1), items[2]);
    EXPECT_FALSE(list.replaceAt(2, items[1]));
    EXPECT_FALSE(list.replaceAt(-1, items[1]));
    EXPECT_FALSE(list.replaceAt(0, nullptr));
}

TEST_F(LinkedListTest, RemoveByIdentityAndIndex)
{
    CmLinkedList list;
    fill(list, {1, 2, 3, 4});
    CountedItem equalToTwo(2);
    EXPECT_FALSE(list.remove(&equalToTwo)) << "removal is by pointer, not equality";
    EXPECT_FALSE(list.remove(nullptr));
    EXPECT_TRUE(list.remove(list.at(1)));
    EXPECT_TRUE(list.removeAt(2)); // the last: through the predecessor walk
    EXPECT_FALSE(list.removeAt(2));
    EXPECT_FALSE(list.removeAt(-1));
    EXPECT_TRUE(list.removeAt(0));
    EXPECT_EQ(forwardValues(list), std::vector<int>{3});
    expectConsistent(list);
    EXPECT_EQ(CountedItem::live(), 2);
}

TEST_F(LinkedListTest, SearchesAskTheElements)
{
    Items items{1, 2, 2};
    CmLinkedList list;
    for (CountedItem* item : items.items)
        list.add(item);
    CountedItem two(2), absent(8);
    EXPECT_EQ(list.find(&two), items[1]);
    EXPECT_EQ(list.find(&absent), nullptr);
    EXPECT_EQ(list.find(nullptr), nullptr);
    EXPECT_TRUE(list.contains(&two));
    EXPECT_FALSE(list.contains(nullptr));
    EXPECT_FALSE(list.containsIdentical(&two));
    EXPECT_TRUE(list.containsIdentical(items[2]));
    EXPECT_EQ(list.countEqual(&two), 2);
    EXPECT_EQ(list.countEqual(nullptr), 0);
    EXPECT_EQ(list.indexOf(&two), 1);
    EXPECT_EQ(list.indexOf(&absent), -1);
    EXPECT_EQ(list.indexOf(static_cast<CmObject*>(nullptr)), -1);
    EXPECT_EQ(list.at(3), nullptr);
}

TEST_F(LinkedListTest, RemovingTheElementJustReturnedKeepsTheIteratorValid)
{
    CmLinkedList list;
    fill(list, {1, 2, 3, 4, 5});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    while (!iterator->done()) {
        CmObject* element = iterator->next();
        if (valueOf(element) % 2 == 1) {
            EXPECT_TRUE(list.remove(element));
        }
    }
    EXPECT_EQ(forwardValues(list), (std::vector<int>{2, 4}));
    expectConsistent(list);
}

TEST_F(LinkedListTest, RemoveCurrentMovesTheIteratorOn)
{
    CmLinkedList list;
    fill(list, {1, 2, 3, 4});
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    std::vector<int> kept;
    while (!iterator->done()) {
        if (valueOf(iterator->current()) <= 2 || valueOf(iterator->current()) == 4) {
            EXPECT_TRUE(list.removeCurrent(iterator.get()));
        } else {
            kept.push_back(valueOf(iterator->next()));
        }
    }
    EXPECT_EQ(kept, std::vector<int>{3});
    EXPECT_EQ(forwardValues(list), std::vector<int>{3});
    EXPECT_FALSE(list.removeCurrent(iterator.get()));
    expectConsistent(list);
}

TEST_F(LinkedListTest, RemoveAllReleasesOnlyOwnedElements)
{
    Items items{1, 2};
    {
        CmLinkedList notOwned;
        notOwned.add(items[0]);
        notOwned.add(items[1]);
        notOwned.removeAll();
        expectConsistent(notOwned);
    }
    EXPECT_EQ(items[0]->getRefCount(), 1);

    CmLinkedList owned;
    fill(owned, {3, 4, 5});
    owned.removeAll();
    expectConsistent(owned);
    EXPECT_EQ(CountedItem::live(), 2);
}

TEST_F(LinkedListTest, CopiesCloneOnlyInModeOne)
{
    CmLinkedList owned;
    fill(owned, {1, 2});
    CmLinkedList copy(owned);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwned);
    EXPECT_EQ(CountedItem::copies(), 2);
    EXPECT_NE(copy.at(0), owned.at(0));

    Items items{7};
    CmQueue shared;
    shared.setOwnership(CmContainer::kShared);
    shared.push(items[0]);
    CmLinkedList fromQueue(static_cast<const CmContainer&>(shared));
    EXPECT_EQ(fromQueue.at(0), items[0]);
    EXPECT_EQ(items[0]->getRefCount(), 3);

    // addAll never clones, whatever the mode.
    CmLinkedList target;
    target.setOwnership(CmContainer::kOwned);
    items[0]->addReference(); // the one the owning target will give back
    target.addAll(shared);
    EXPECT_EQ(target.at(0), items[0]);
    EXPECT_EQ(CountedItem::copies(), 2);

    target.addAll(target);
    EXPECT_EQ(target.count(), 2) << "adding a list to itself doubles it once";
    items[0]->addReference();
}

TEST_F(LinkedListTest, StackAndQueueOrder)
{
    CmStack stack;
    CmQueue queue;
    stack.setOwnership(CmContainer::kOwned);
    queue.setOwnership(CmContainer::kOwned);
    for (int value : {1, 2, 3}) {
        stack.push(new CountedItem(value));
        queue.push(new CountedItem(value));
    }
    EXPECT_EQ(valueOf(stack.top()), 3);
    EXPECT_EQ(valueOf(queue.front()), 1);
    std::vector<int> popped;
    while (CmObject* element = stack.pop()) {
        // The caller holds the only reference now.
        EXPECT_EQ(element->getRefCount(), 1);
        popped.push_back(valueOf(element));
        element->removeReference();
    }
    while (CmObject* element = queue.pop()) {
        popped.push_back(valueOf(element));
        element->removeReference();
    }
    EXPECT_EQ(popped, (std::vector<int>{3, 2, 1, 1, 2, 3}));
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(queue.front(), nullptr);
    EXPECT_FALSE(stack.push(nullptr));
    EXPECT_FALSE(queue.push(nullptr));
}

} // namespace
