#include "framework/core/CmTContainer.h"
#include "tests/framework/core/CmTBTreeTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A record compared by its leading field only, like the dependents tables.
struct Pair
{
    uintptr_t key = 0;
    int32_t tag = 0;

    bool operator==(const Pair& other) const { return key == other.key; }
    bool operator<(const Pair& other) const { return key < other.key; }
};

// Reproducible pseudo-random numbers for the larger runs.
struct Lcg
{
    uint32_t x = 1;
    int32_t next()
    {
        x = x * 214013u + 2531011u;
        return int32_t((x >> 16) & 0x7fff);
    }
};

template <class T, class Traits>
std::vector<T> contents(const CmTContainer<T, Traits>& container)
{
    std::vector<T> out;
    CmTIterator<T>* it = container.newIterator();
    while (!it->atEnd())
        out.push_back(*it->next());
    delete it;
    return out;
}

template <class T, class Traits>
std::vector<T> contentsBackwards(const CmTContainer<T, Traits>& container)
{
    std::vector<T> out;
    CmTIterator<T>* it = container.newIterator();
    it->last();
    while (!it->atEnd())
        out.push_back(*it->previous());
    delete it;
    return out;
}

std::vector<int32_t> tags(const std::vector<Pair>& pairs)
{
    std::vector<int32_t> out;
    for (const Pair& p : pairs)
        out.push_back(p.tag);
    return out;
}

using IntList = CmTLinkedList<int32_t>;
using IntArray = CmTArray<int32_t>;
using IntTree = CmTBTree<int32_t>;

IntList listOf(std::initializer_list<int32_t> values)
{
    IntList list;
    for (int32_t v : values)
        list.add(v);
    return list;
}

} // namespace

// --- linked list -------------------------------------------------------------

TEST(CmTLinkedListTest, AppendPrependAndEnds)
{
    IntList list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(*list.first(), 0);
    list.append(2);
    list.prepend(1);
    list.add(3);
    EXPECT_EQ(contents(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.getSize(), 3);
    EXPECT_EQ(*list.first(), 1);
}

TEST(CmTLinkedListTest, RemoveAtPositions)
{
    struct Case
    {
        int32_t index;
        bool removed;
        std::vector<int32_t> left;
    };
    const Case cases[] = {
        {0, true, {2, 3, 4}},  {2, true, {1, 2, 4}},     {3, true, {1, 2, 3}},
        {-1, false, {1, 2, 3, 4}}, {4, false, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        IntList list = listOf({1, 2, 3, 4});
        EXPECT_EQ(list.removeAt(c.index), c.removed) << c.index;
        EXPECT_EQ(contents(list), c.left) << c.index;
        EXPECT_EQ(list.count(), int32_t(c.left.size()));
        // Both ends stay usable after the removal.
        list.append(9);
        list.prepend(8);
        EXPECT_EQ(list.at(0) ? *list.at(0) : -1, 8);
        EXPECT_EQ(*list.at(list.count() - 1), 9) << c.index;
    }
}

TEST(CmTLinkedListTest, EmptiedByEitherEndLeavesNoNodes)
{
    enum How { kRemoveFirst, kRemoveLast, kRemoveAtLast, kRemoveValue };
    for (How how : {kRemoveFirst, kRemoveLast, kRemoveAtLast, kRemoveValue}) {
        IntList list = listOf({7});
        switch (how) {
        case kRemoveFirst: EXPECT_EQ(list.removeFirst(), 7); break;
        case kRemoveLast: EXPECT_EQ(list.removeLast(), 7); break;
        case kRemoveAtLast: EXPECT_TRUE(list.removeAt(list.count() - 1)); break;
        case kRemoveValue: EXPECT_TRUE(list.remove(7)); break;
        }
        EXPECT_TRUE(list.isEmpty()) << how;
        EXPECT_EQ(*list.first(), 0);
        IntList::Iterator* it = list.newIterator();
        EXPECT_TRUE(it->atEnd());
        it->last();
        EXPECT_TRUE(it->atEnd()) << "tail left behind, " << how;
        delete it;
        list.append(5);
        list.append(6);
        EXPECT_EQ(contents(list), (std::vector<int32_t>{5, 6})) << how;
    }
}

TEST(CmTLinkedListTest, RemovesFromEmptyListAnswerZero)
{
    IntList list;
    EXPECT_EQ(list.removeFirst(), 0);
    EXPECT_EQ(list.removeLast(), 0);
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.removeAt(0));
    EXPECT_EQ(list.count(), 0);
}

TEST(CmTLinkedListTest, QueueAndStackUse)
{
    IntList queue;
    IntList stack;
    for (int32_t v : {1, 2, 3}) {
        queue.append(v);
        stack.prepend(v);
    }
    std::vector<int32_t> fromQueue, fromStack;
    while (!queue.isEmpty())
        fromQueue.push_back(queue.removeFirst());
    while (!stack.isEmpty())
        fromStack.push_back(stack.removeFirst());
    EXPECT_EQ(fromQueue, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(fromStack, (std::vector<int32_t>{3, 2, 1}));
}

TEST(CmTLinkedListTest, RecordEqualityUsesOnlyTheKey)
{
    CmTLinkedList<Pair> list;
    list.add({10, 1});
    list.add({20, 2});
    list.add({10, 3});
    EXPECT_EQ(list.countOf({10, 99}), 2);
    EXPECT_EQ(list.indexOf({20, 99}), 1);
    ASSERT_NE(list.find({10, 99}), nullptr);
    EXPECT_EQ(list.find({10, 99})->tag, 1);
    EXPECT_TRUE(list.remove({10, 99}));
    EXPECT_EQ(tags(contents(list)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(list.find({30, 0}), nullptr);
    EXPECT_FALSE(list.contains({30, 0}));
    EXPECT_EQ(list.indexOf({30, 0}), -1);
}

TEST(CmTLinkedListTest, OutOfRangeAnswersTheZeroCell)
{
    IntList list = listOf({4, 5});
    for (int32_t index : {-1, 2, 100}) {
        int32_t* cell = list.at(index);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(*cell, 0) << index;
        // A caller that writes into the cell does not change later answers.
        *cell = 77;
    }
    EXPECT_EQ(*list.at(5), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(*list.at(1), 5);
}

TEST(CmTLinkedListTest, IteratorWalksBothWays)
{
    IntList list = listOf({1, 2, 3});
    EXPECT_EQ(contentsBackwards(list), (std::vector<int32_t>{3, 2, 1}));

    IntList::Iterator* it = list.newIterator();
    EXPECT_EQ(*it->current(), 1);
    EXPECT_EQ(*it->previous(), 1);
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(*it->next(), 0);
    EXPECT_EQ(*it->previous(), 0);
    it->last();
    EXPECT_EQ(*it->next(), 3);
    EXPECT_TRUE(it->atEnd());
    delete it;
}

TEST(CmTLinkedListTest, RemoveCurrentOnlyWhenStandingOnAnElement)
{
    IntList list = listOf({0, 1, 2});
    IntList::Iterator* it = list.newIterator();
    it->last();
    it->next();
    ASSERT_TRUE(it->atEnd());
    // At the end the iterator answers the zero cell; that must not remove the 0.
    EXPECT_FALSE(list.removeCurrent(*it));
    EXPECT_EQ(list.count(), 3);
    it->first();
    it->next();
    EXPECT_TRUE(list.removeCurrent(*it));
    EXPECT_EQ(contents(list), (std::vector<int32_t>{0, 2}));
    delete it;
}

TEST(CmTLinkedListTest, CopiesAreIndependent)
{
    IntList list = listOf({1, 2, 3});
    IntList copy(list);
    copy.removeAt(0);
    list.append(4);
    EXPECT_EQ(contents(copy), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(contents(list), (std::vector<int32_t>{1, 2, 3, 4}));

    IntArray array;
    array.add(8);
    array.add(9);
    IntList fromArray(array);
    EXPECT_EQ(contents(fromArray), (std::vector<int32_t>{8, 9}));

    CmTContainer<int32_t>* empty = list.newEmpty();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->add(1));
    delete empty;
}

// --- arrays ------------------------------------------------------------------

TEST(CmTArrayTest, GrowsByItsStepOrRefuses)
{
    IntArray growing(0, 10);
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < 21; ++i) {
        ASSERT_TRUE(growing.add(i));
        if (sizes.empty() || sizes.back() != growing.getSize())
            sizes.push_back(growing.getSize());
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(growing.count(), 21);

    CmTSortedArray<int32_t> fixed(2, 0);
    EXPECT_TRUE(fixed.add(3));
    EXPECT_TRUE(fixed.add(1));
    EXPECT_FALSE(fixed.add(2));
    EXPECT_EQ(contents(fixed), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(fixed.getSize(), 2);

    IntArray never(0, 0);
    EXPECT_FALSE(never.add(1));
    EXPECT_TRUE(never.isEmpty());
}

TEST(CmTArrayTest, RemovalsAndStorage)
{
    IntArray array(4, 10);
    for (int32_t v : {1, 2, 3, 2})
        array.add(v);
    EXPECT_TRUE(array.remove(2));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_FALSE(array.remove(5));
    EXPECT_TRUE(array.removeAt(0));
    EXPECT_FALSE(array.removeAt(2));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_EQ(contents(array), (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(*array.at(2), 0);
    EXPECT_EQ(*array.at(-1), 0);

    array.removeAll();
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.getSize(), 4);
}

TEST(CmTArrayTest, ResizeKeepsWhatFits)
{
    struct Case
    {
        int32_t to;
        std::vector<int32_t> kept;
        int32_t size;
    };
    const Case cases[] = {{6, {1, 2, 3}, 6}, {2, {1, 2}, 2}, {0, {}, 0}};
    for (const Case& c : cases) {
        IntArray array(3, 10);
        for (int32_t v : {1, 2, 3})
            array.add(v);
        EXPECT_TRUE(array.resize(c.to));
        EXPECT_EQ(contents(array), c.kept) << c.to;
        EXPECT_EQ(array.getSize(), c.size);
        array.add(7);
        EXPECT_EQ(*array.at(int32_t(c.kept.size())), 7) << c.to;
    }
    IntArray array(2, 10);
    EXPECT_FALSE(array.resize(-1));
}

TEST(CmTArrayTest, IteratorAndCopy)
{
    IntArray array(2, 3);
    for (int32_t v : {4, 5, 6})
        array.add(v);
    EXPECT_EQ(contentsBackwards(array), (std::vector<int32_t>{6, 5, 4}));
    IntArray::Iterator* it = array.newIterator();
    EXPECT_EQ(*it->previous(), 4);
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(*it->next(), 0);
    EXPECT_EQ(*it->current(), 0);
    delete it;

    IntArray copy(array);
    EXPECT_EQ(copy.getSize(), array.getSize());
    EXPECT_EQ(copy.getGrowthStep(), 3);
    EXPECT_EQ(contents(copy), contents(array));
    copy.removeAt(0);
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.find(9), nullptr);
    EXPECT_EQ(*array.find(5), 5);
}

TEST(CmTSortedArrayTest, InsertionIndexAndFind)
{
    CmTSortedArray<int32_t> sorted;
    for (int32_t v : {9, 7, 5, 7})
        sorted.add(v);
    ASSERT_EQ(contents(sorted), (std::vector<int32_t>{5, 7, 7, 9}));
    struct Case
    {
        int32_t key;
        int32_t index;
    };
    for (Case c : {Case{7, 3}, Case{4, 0}, Case{5, 1}, Case{6, 1}, Case{8, 3}, Case{9, 4}, Case{10, 4}})
        EXPECT_EQ(sorted.insertionIndex(c.key), c.index) << c.key;
    EXPECT_EQ(sorted.find(7), sorted.at(1));
    EXPECT_EQ(*sorted.find(8), 0);
    EXPECT_TRUE(sorted.contains(9));
    EXPECT_FALSE(sorted.contains(6));
    EXPECT_EQ(sorted.countOf(7), 2);

    CmTSortedArray<int32_t> empty;
    EXPECT_EQ(empty.insertionIndex(3), 0);
    EXPECT_EQ(*empty.find(3), 0);
}

TEST(CmTSortedArrayTest, EqualKeysKeepTheirOrderAgainstStableSort)
{
    CmTSortedArray<Pair> sorted;
    std::vector<Pair> reference;
    Lcg random;
    for (int32_t i = 0; i < 500; ++i) {
        Pair p{uintptr_t(random.next() % 40), i};
        ASSERT_TRUE(sorted.add(p));
        reference.push_back(p);
    }
    std::stable_sort(reference.begin(), reference.end());
    EXPECT_EQ(tags(contents(sorted)), tags(reference));
    EXPECT_EQ(sorted.getSize(), 500);

    // find answers the first of a run; remove takes the first equal element.
    for (uintptr_t key : {uintptr_t(0), uintptr_t(17), uintptr_t(39)}) {
        auto first = std::find(reference.begin(), reference.end(), Pair{key, 0});
        ASSERT_NE(first, reference.end());
        EXPECT_EQ(sorted.find({key, -1})->tag, first->tag) << key;
        EXPECT_TRUE(sorted.remove({key, -1}));
        reference.erase(first);
    }
    EXPECT_EQ(tags(contents(sorted)), tags(reference));
}

TEST(CmTSortedArrayTest, PointersOrderAsUnsignedAddresses)
{
    CmTSortedArray<void*> sorted(0, 10);
    auto* high = reinterpret_cast<void*>(uintptr_t(0x8000000000000000ull));
    auto* low = reinterpret_cast<void*>(uintptr_t(0x1000));
    sorted.add(high);
    sorted.add(low);
    EXPECT_EQ(*sorted.at(0), low);
    EXPECT_EQ(*sorted.at(1), high);

    CmTSortedArray<int32_t> source(3, 4);
    source.add(2);
    source.add(1);
    CmTSortedArray<int32_t> copy(source);
    EXPECT_EQ(copy.getGrowthStep(), 4);
    EXPECT_EQ(contents(copy), (std::vector<int32_t>{1, 2}));
    CmTContainer<int32_t>* made = source.newEmpty();
    EXPECT_EQ(made->getSize(), 0);
    delete made;
}

// --- B-tree ------------------------------------------------------------------

TEST(CmTBTreeTest, SmallOrdersBecomeThree)
{
    for (int32_t order : {-1, 0, 1, 2, 3})
        EXPECT_EQ(IntTree(order).getOrder(), 3) << order;
    EXPECT_EQ(IntTree(5).getOrder(), 5);
}

TEST(CmTBTreeTest, SplitsGrowTheTreeUpwards)
{
    IntTree tree(3);
    for (int32_t v : {1, 2, 3})
        tree.add(v);
    EXPECT_EQ(CmTBTreeTestAccess::levels(tree), "[2] / [1] [3]");
    tree.add(4);
    tree.add(5);
    EXPECT_EQ(CmTBTreeTestAccess::levels(tree), "[2,4] / [1] [3] [5]");
    EXPECT_EQ(tree.height(), 2);

    IntTree four(4);
    for (int32_t v : {1, 2, 3, 4})
        four.add(v);
    EXPECT_EQ(CmTBTreeTestAccess::levels(four), "[3] / [1,2] [4]");
}

TEST(CmTBTreeTest, EqualKeysKeepInsertionOrder)
{
    CmTBTree<Pair> tree(3);
    tree.add({7, 1});
    tree.add({7, 2});
    tree.add({7, 3});
    EXPECT_EQ(tags(contents(tree)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(CmTBTreeTestAccess::rootCount(tree), 1);
    // The search stops at the topmost equal key: the root's.
    EXPECT_EQ(tree.find({7, 0})->tag, 2);
    EXPECT_EQ(tree.countOf({7, 0}), 3);

    // Many equal keys among others keep their order and a valid tree.
    CmTBTree<Pair> mixed(3);
    std::vector<Pair> reference;
    Lcg random;
    for (int32_t i = 0; i < 300; ++i) {
        Pair p{uintptr_t(random.next() % 5), i};
        mixed.add(p);
        reference.push_back(p);
    }
    std::stable_sort(reference.begin(), reference.end());
    EXPECT_EQ(tags(contents(mixed)), tags(reference));
    EXPECT_TRUE(CmTBTreeTestAccess::valid(mixed));
}

TEST(CmTBTreeTest, RemovingTheOnlyKeyEmptiesTheTree)
{
    IntTree tree;
    tree.add(42);
    EXPECT_TRUE(tree.remove(42));
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.height(), 0);
    EXPECT_EQ(*tree.find(42), 0);
    EXPECT_FALSE(tree.contains(42));
    EXPECT_FALSE(tree.remove(42));
    EXPECT_TRUE(contents(tree).empty());
    EXPECT_TRUE(tree.add(1));
    EXPECT_EQ(contents(tree), (std::vector<int32_t>{1}));
}

TEST(CmTBTreeTest, RemovalBorrowsMergesAndShrinks)
{
    struct Case
    {
        std::vector<int32_t> build;
        int32_t remove;
        const char* after;
    };
    const Case cases[] = {
        // right sibling has a spare key: borrow through the separator
        {{1, 2, 3, 4}, 1, "[3] / [2] [4]"},
        // right sibling at the minimum: merge, the root empties, one level less
        {{1, 2, 3}, 1, "[2,3]"},
        // last child borrows from its left sibling
        {{2, 3, 4, 1}, 4, "[2] / [1] [3]"},
        // inner key: its successor takes its place
        {{1, 2, 3, 4, 5}, 2, "[3] / [1] [4,5]"},
    };
    for (const Case& c : cases) {
        IntTree tree(3);
        for (int32_t v : c.build)
            tree.add(v);
        EXPECT_TRUE(tree.remove(c.remove));
        EXPECT_EQ(CmTBTreeTestAccess::levels(tree), c.after) << c.remove;
        EXPECT_TRUE(CmTBTreeTestAccess::valid(tree));
    }
}

TEST(CmTBTreeTest, RandomChangesKeepTheInvariants)
{
    for (int32_t order : {3, 4, 5, 8}) {
        IntTree tree(order);
        std::vector<int32_t> reference;
        Lcg random;
        for (int32_t step = 0; step < 2000; ++step) {
            int32_t value = random.next() % 300;
            if (random.next() % 3 != 0 || reference.empty()) {
                ASSERT_TRUE(tree.add(value));
                reference.insert(std::upper_bound(reference.begin(), reference.end(), value), value);
            } else if (random.next() % 2) {
                int32_t index = random.next() % int32_t(reference.size());
                ASSERT_TRUE(tree.removeAt(index));
                reference.erase(reference.begin() + index);
            } else {
                bool present = std::binary_search(reference.begin(), reference.end(), value);
                ASSERT_EQ(tree.remove(value), present);
                if (present)
                    reference.erase(std::lower_bound(reference.begin(), reference.end(), value));
            }
            ASSERT_TRUE(CmTBTreeTestAccess::valid(tree)) << "order " << order << " step " << step;
        }
        EXPECT_EQ(contents(tree), reference) << order;
        std::vector<int32_t> backwards(reference.rbegin(), reference.rend());
        EXPECT_EQ(contentsBackwards(tree), backwards) << order;
        EXPECT_EQ(tree.count(), int32_t(reference.size()));
        for (int32_t probe : {0, 150, 299, 301})
            EXPECT_EQ(tree.contains(probe), std::binary_search(reference.begin(), reference.end(), probe));
        while (!reference.empty()) {
            ASSERT_TRUE(tree.removeAt(0));
            reference.erase(reference.begin());
            ASSERT_TRUE(CmTBTreeTestAccess::valid(tree));
        }
        EXPECT_EQ(tree.height(), 0);
    }
}

TEST(CmTBTreeTest, PositionsIteratorAndCopy)
{
    IntTree tree;
    for (int32_t v : {50, 10, 40, 20, 30})
        tree.add(v);
    EXPECT_EQ(*tree.at(0), 10);
    EXPECT_EQ(*tree.at(4), 50);
    EXPECT_EQ(*tree.at(5), 0);
    EXPECT_EQ(*tree.at(-1), 0);
    EXPECT_FALSE(tree.removeAt(5));
    EXPECT_FALSE(tree.removeAt(-1));
    EXPECT_TRUE(tree.removeAt(2));
    EXPECT_EQ(contents(tree), (std::vector<int32_t>{10, 20, 40, 50}));

    IntTree::Iterator* it = tree.newIterator();
    EXPECT_EQ(*it->current(), 10);
    it->next();
    EXPECT_TRUE(tree.removeCurrent(*it));
    EXPECT_EQ(contents(tree), (std::vector<int32_t>{10, 40, 50}));
    it->last();
    EXPECT_EQ(*it->previous(), 50);
    EXPECT_EQ(*it->previous(), 40);
    EXPECT_EQ(*it->previous(), 10);
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(*it->next(), 0);
    delete it;

    IntTree copy(tree);
    copy.removeAll();
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(tree.count(), 3);
    IntTree* empty = tree.newEmpty();
    EXPECT_EQ(empty->getOrder(), 3);
    delete empty;
}
