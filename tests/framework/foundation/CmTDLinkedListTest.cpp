#include "framework/foundation/CmTDLinkedList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using IntList = CmTDLinkedList<intptr_t>;

std::vector<intptr_t> forward(const IntList& list)
{
    std::vector<intptr_t> values;
    auto* iterator = list.newIterator();
    while (!iterator->atEnd())
        values.push_back(*iterator->next());
    delete iterator;
    return values;
}

std::vector<intptr_t> backward(const IntList& list)
{
    std::vector<intptr_t> values;
    auto* iterator = list.newIterator();
    iterator->last();
    while (!iterator->atEnd())
        values.push_back(*iterator->previous());
    delete iterator;
    return values;
}

IntList listOf(std::initializer_list<intptr_t> values)
{
    IntList list;
    for (intptr_t value : values)
        list.append(value);
    return list;
}

// Both directions must agree, so a broken back link shows.
void expectValues(const IntList& list, std::vector<intptr_t> values)
{
    EXPECT_EQ(forward(list), values);
    std::vector<intptr_t> reversed(values.rbegin(), values.rend());
    EXPECT_EQ(backward(list), reversed);
    EXPECT_EQ(list.count(), int32_t(values.size()));
}

TEST(CmTDLinkedListTest, AppendPrependAndBothEnds)
{
    IntList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.append(2));
    EXPECT_TRUE(list.prepend(1));
    EXPECT_TRUE(list.add(3));
    expectValues(list, {1, 2, 3});
    EXPECT_EQ(*list.firstValue(), 1);

    EXPECT_EQ(list.popFront(), 1);
    EXPECT_EQ(list.popBack(), 3);
    expectValues(list, {2});
    EXPECT_EQ(list.popBack(), 2);
    expectValues(list, {});
    // Refilling after emptying works from both ends.
    list.prepend(5);
    list.append(6);
    expectValues(list, {5, 6});
}

TEST(CmTDLinkedListTest, EmptyListAnswersDefaultCell)
{
    IntList list;
    EXPECT_EQ(list.popFront(), 0);
    EXPECT_EQ(list.popBack(), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(list.firstValue(), list.defaultElement());
    EXPECT_EQ(list.at(0), list.defaultElement());
    EXPECT_EQ(list.find(7), list.defaultElement());
    EXPECT_EQ(list.countOf(7), 0);
    EXPECT_FALSE(list.removeAt(0));
    EXPECT_FALSE(list.remove(7));
}

TEST(CmTDLinkedListTest, RemoveAtKeepsLinksWhole)
{
    struct Case
    {
        int32_t index;
        std::vector<intptr_t> left;
    };
    const Case cases[] = {
        {0, {2, 3, 4}}, {1, {1, 3, 4}}, {2, {1, 2, 4}}, {3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        IntList list = listOf({1, 2, 3, 4});
        EXPECT_TRUE(list.removeAt(c.index));
        expectValues(list, c.left);
        // The ends are right: new values join at the correct places.
        list.append(9);
        list.prepend(0);
        std::vector<intptr_t> grown = c.left;
        grown.insert(grown.begin(), 0);
        grown.push_back(9);
        expectValues(list, grown);
    }

    IntList one = listOf({1});
    EXPECT_TRUE(one.removeAt(0));
    expectValues(one, {});
    EXPECT_EQ(one.firstValue(), one.defaultElement());

    IntList list = listOf({1, 2});
    EXPECT_FALSE(list.removeAt(-1));
    EXPECT_FALSE(list.removeAt(2));
    EXPECT_EQ(list.at(2), list.defaultElement());
    EXPECT_EQ(*list.at(1), 2);
}

TEST(CmTDLinkedListTest, SearchesByIdentity)
{
    IntList list = listOf({4, 7, 4, 9});
    EXPECT_EQ(list.indexOf(4), 0);
    EXPECT_EQ(list.indexOf(9), 3);
    EXPECT_EQ(list.indexOf(5), -1);
    EXPECT_EQ(list.countOf(4), 2);
    EXPECT_TRUE(list.contains(7));
    EXPECT_FALSE(list.contains(5));
    EXPECT_EQ(list.find(4), list.at(0));
    EXPECT_TRUE(list.remove(4));
    expectValues(list, {7, 4, 9});
}

TEST(CmTDLinkedListTest, RemoveCurrentTakesFirstEqualValue)
{
    IntList list = listOf({5, 8, 5});
    auto* iterator = list.newIterator();
    iterator->last();
    EXPECT_EQ(*iterator->current(), 5);
    EXPECT_TRUE(list.removeCurrent(*iterator));
    delete iterator;
    expectValues(list, {8, 5});
}

TEST(CmTDLinkedListTest, PointerValuesAndCopies)
{
    int a = 0, b = 0;
    CmTDLinkedList<int*> list;
    list.append(&a);
    list.append(&b);
    EXPECT_EQ(list.popFront(), &a);
    EXPECT_EQ(list.popFront(), &b);
    EXPECT_EQ(list.popFront(), nullptr);

    IntList source = listOf({1, 2, 3});
    IntList copy(source);
    source.removeAll();
    expectValues(copy, {1, 2, 3});
    IntList* empty = copy.newEmpty();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isEmpty());
    delete empty;
}

} // namespace
