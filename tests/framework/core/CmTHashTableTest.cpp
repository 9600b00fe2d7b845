#include "framework/core/CmTHashTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Table = CmTHashTable<int32_t>;
using Dictionary = CmTHashDictionary<int32_t, int32_t>;

int32_t modHash(const int32_t& value, int32_t buckets)
{
    return value % buckets;
}

int32_t keyModHash(const Dictionary::Pair& pair, int32_t buckets)
{
    return pair.key % buckets;
}

template <class T>
std::vector<T> forward(const CmTContainer<T, CmTElementTraits<T>>& table)
{
    std::vector<T> values;
    std::unique_ptr<CmTIterator<T>> iterator(table.newIterator());
    while (!iterator->atEnd())
        values.push_back(*iterator->next());
    return values;
}

std::vector<int32_t> backward(const Table& table)
{
    std::vector<int32_t> values;
    std::unique_ptr<CmTIterator<int32_t>> iterator(table.newIterator());
    iterator->last();
    while (!iterator->atEnd())
        values.push_back(*iterator->previous());
    return values;
}

std::vector<int32_t> pairValues(const Dictionary& dictionary)
{
    std::vector<int32_t> values;
    std::unique_ptr<CmTIterator<Dictionary::Pair>> iterator(dictionary.newIterator());
    while (!iterator->atEnd())
        values.push_back(iterator->next()->value);
    return values;
}

} // namespace

TEST(CmTHashTableTest, BucketCountIsAtLeastOne)
{
    EXPECT_EQ(Table(0).getSize(), 1);
    EXPECT_EQ(Table(-5).getSize(), 1);
    EXPECT_EQ(Table(7).getSize(), 7);

    Table table(7);
    std::unique_ptr<CmTContainer<int32_t>> empty(table.newEmpty());
    EXPECT_EQ(empty->getSize(), 10);
    EXPECT_FALSE(empty->add(1)) << "a new empty table has no hash function";
}

TEST(CmTHashTableTest, WithoutHashFunctionRefusesAddAndFindsNothing)
{
    Table table(4);
    EXPECT_FALSE(table.add(1));
    table.setHashFunction(modHash);
    ASSERT_TRUE(table.add(1));
    ASSERT_TRUE(table.add(5));
    table.setHashFunction(nullptr);

    EXPECT_FALSE(table.add(2));
    EXPECT_FALSE(table.contains(1));
    EXPECT_FALSE(table.remove(1));
    EXPECT_EQ(table.find(1), table.defaultElement());
    EXPECT_EQ(*table.find(1), 0);
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.countOf(5), 1);
    EXPECT_EQ(forward(table), (std::vector<int32_t>{1, 5}));
    EXPECT_FALSE(table.rehash(8));
}

TEST(CmTHashTableTest, IterationSkipsEmptyBucketsBothWays)
{
    Table table(10);
    table.setHashFunction(modHash);
    for (int32_t value : {7, 3, 17, 13, 9, 27})
        ASSERT_TRUE(table.add(value));

    // Buckets 3, 7 and 9, each in the order of adding; 0..2 are empty.
    EXPECT_EQ(forward(table), (std::vector<int32_t>{3, 13, 7, 17, 27, 9}));
    EXPECT_EQ(backward(table), (std::vector<int32_t>{9, 27, 17, 7, 13, 3}));
    EXPECT_EQ(*table.at(2), 7);
    EXPECT_EQ(table.at(6), table.defaultElement());

    std::unique_ptr<CmTIterator<int32_t>> iterator(table.newIterator());
    iterator->last();
    EXPECT_EQ(*iterator->current(), 9);
    iterator->first();
    EXPECT_EQ(*iterator->current(), 3);
    while (!iterator->atEnd())
        iterator->next();
    EXPECT_EQ(iterator->next(), table.defaultElement());
    EXPECT_EQ(iterator->previous(), table.defaultElement());
}

TEST(CmTHashTableTest, DuplicatesAreKeptAndFoundFirst)
{
    Dictionary dictionary(1000);
    dictionary.setHashFunction(keyModHash);
    ASSERT_TRUE(dictionary.add({42, 1}));
    ASSERT_TRUE(dictionary.add({42, 2}));
    ASSERT_TRUE(dictionary.add({1042, 3}));

    EXPECT_EQ(dictionary.count(), 3);
    EXPECT_EQ(dictionary.find({42, 0})->value, 1);
    EXPECT_EQ(dictionary.countOf({42, 99}), 2);
    EXPECT_EQ(pairValues(dictionary), (std::vector<int32_t>{1, 2, 3}));

    EXPECT_TRUE(dictionary.remove({42, 0}));
    EXPECT_EQ(dictionary.find({42, 0})->value, 2);
    EXPECT_TRUE(dictionary.remove({42, 0}));
    EXPECT_FALSE(dictionary.contains({42, 0}));
    EXPECT_TRUE(dictionary.contains({1042, 0}));
    EXPECT_FALSE(dictionary.remove({42, 0}));
}

TEST(CmTHashTableTest, RemovalsKeepChainsIntact)
{
    Table table(2);
    table.setHashFunction(modHash);
    for (int32_t value : {0, 2, 4, 6, 1, 3})
        table.add(value);

    EXPECT_FALSE(table.removeAt(6)) << "index at count";
    EXPECT_FALSE(table.removeAt(-1));
    EXPECT_EQ(table.count(), 6);

    EXPECT_TRUE(table.removeAt(3)); // 6, the last of its chain
    EXPECT_TRUE(table.remove(2));   // one in the middle
    EXPECT_TRUE(table.add(8));      // appended after the new last node
    EXPECT_EQ(forward(table), (std::vector<int32_t>{0, 4, 8, 1, 3}));
    EXPECT_EQ(backward(table), (std::vector<int32_t>{3, 1, 8, 4, 0}));

    table.removeAll();
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(table.getSize(), 2);
    EXPECT_TRUE(table.add(5));
    EXPECT_EQ(forward(table), (std::vector<int32_t>{5}));
}

TEST(CmTHashTableTest, RemoveCurrentMovesItsIteratorOn)
{
    Table table(3);
    table.setHashFunction(modHash);
    for (int32_t value = 0; value < 12; ++value)
        table.add(value);

    std::unique_ptr<CmTIterator<int32_t>> iterator(table.newIterator());
    while (!iterator->atEnd()) {
        if (*iterator->current() % 2 == 0)
            EXPECT_TRUE(table.removeCurrent(*iterator));
        else
            iterator->next();
    }
    EXPECT_EQ(forward(table), (std::vector<int32_t>{3, 9, 1, 7, 5, 11}));
    EXPECT_FALSE(table.removeCurrent(*iterator));
}

TEST(CmTHashTableTest, AddressHash)
{
    char block[16 * 1000 + 32];
    // An address that is a multiple of 16, so the cases are exact.
    auto base = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15);
    const void* a = reinterpret_cast<const void*>(base);
    const void* next = reinterpret_cast<const void*>(base + 16);
    const void* far = reinterpret_cast<const void*>(base + 16000);

    int32_t bucket = cmAddressHash(a, 1000);
    EXPECT_EQ(cmAddressHash(next, 1000), (bucket + 1) % 1000);
    EXPECT_EQ(cmAddressHash(far, 1000), bucket);
    EXPECT_EQ(cmAddressHash(a, 0), 0);
    EXPECT_EQ(cmAddressHash(reinterpret_cast<const void*>(uintptr_t(0xFFFFFFFFFFFFFFF0u)), 1000),
              int32_t((uint64_t(0xFFFFFFFFFFFFFFF0u) / 16) % 1000));

    CmTHashDictionary<const void*, int32_t> written(1000);
    written.setHashFunction(cmAddressKeyHash<CmTHashPair<const void*, int32_t>>);
    written.add({a, 10});
    written.add({far, 20});
    EXPECT_EQ(written.find({far, 0})->value, 20);
    EXPECT_EQ(written.find({next, 0}), written.defaultElement());
}

TEST(CmTHashTableTest, HashOutsideTheBucketsIsReduced)
{
    Table table(4);
    table.setHashFunction([](const int32_t& value, int32_t) -> int32_t { return value; });
    for (int32_t value : {-7, 4, 1000, 2})
        EXPECT_TRUE(table.add(value));
    for (int32_t value : {-7, 4, 1000, 2})
        EXPECT_TRUE(table.contains(value)) << value;
    EXPECT_EQ(table.count(), 4);
}

TEST(CmTHashTableTest, FixedTableKeepsItsBucketsGrowingTableDoubles)
{
    Table fixed(10);
    fixed.setHashFunction(modHash);
    Table growing(10, CmHashGrowth::grow);
    growing.setHashFunction(modHash);
    for (int32_t value = 0; value < 100000; ++value) {
        fixed.add(value % 1000);
        growing.add(value);
    }
    EXPECT_EQ(fixed.getSize(), 10);
    EXPECT_EQ(fixed.count(), 100000);
    EXPECT_EQ(fixed.countOf(999), 100);
    EXPECT_EQ(growing.count(), 100000);
    EXPECT_GE(growing.getSize(), 100000 / 2);
    for (int32_t value = 0; value < 100000; value += 997)
        ASSERT_TRUE(growing.contains(value)) << value;
    EXPECT_FALSE(growing.contains(100000));
}

TEST(CmTHashTableTest, RehashKeepsOrderOfEqualElements)
{
    Dictionary dictionary(2);
    dictionary.setHashFunction(keyModHash);
    for (int32_t i = 0; i < 5; ++i) {
        dictionary.add({7, i});
        dictionary.add({i, 100 + i});
    }
    ASSERT_TRUE(dictionary.rehash(13));
    EXPECT_EQ(dictionary.getSize(), 13);
    EXPECT_EQ(dictionary.count(), 10);
    EXPECT_EQ(dictionary.find({7, 0})->value, 0);
    std::vector<int32_t> sevens;
    for (const auto& value : pairValues(dictionary))
        if (value < 100)
            sevens.push_back(value);
    EXPECT_EQ(sevens, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST(CmTHashTableTest, CopyTakesBucketsHashAndElements)
{
    Table table(5);
    table.setHashFunction(modHash);
    for (int32_t value : {9, 4, 14, 0})
        table.add(value);
    Table copy(table);
    EXPECT_EQ(copy.getSize(), 5);
    EXPECT_EQ(copy.getHashFunction(), table.getHashFunction());
    EXPECT_EQ(forward(copy), forward(table));
    copy.remove(4);
    EXPECT_TRUE(table.contains(4));
}
