/*
 * Tests a chained hash table of string keys and pointer values, together with its string hash.
 * makeTable gives a table ten buckets and the hash function that adding and finding depend on. The
 * expected orders follow from the hash: a one-letter key lands in the bucket of its character code
 * modulo 10, and a walk goes through the buckets in ascending order and through each chain in
 * insertion order.
 */
#include "framework/core/CmEntryPairTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

CmEntryPairTable makeTable()
{
    CmEntryPairTable table(10);
    table.setHashFunction(&cmEntryPairHash);
    return table;
}

// Only the addresses of these elements are used, as distinct values that show which entry was
// found.
int tag[8];

std::vector<std::string> keysInOrder(const CmEntryPairTable& table)
{
    std::vector<std::string> keys;
    // The iterator belongs to the caller, so a unique_ptr deletes it.
    std::unique_ptr<CmTIterator<CmEntryPair>> it(table.newIterator());
    while (!it->atEnd())
        keys.emplace_back(it->next()->key.text());
    return keys;
}

} // namespace

TEST(CmEntryPairTableTest, StringHashTakesBytesUnsignedModuloTheBucketCount)
{
    // The two bytes above 127 show the unsigned reading: 195 mod 7 is 6, then 6*64+169 is 553, a
    // multiple of 7, so the bucket is 0. As signed characters they would be negative and give
    // another result.
    struct Case
    {
        const char* text;
        int32_t buckets;
        int32_t expected;
    } cases[] = {
        {"AB", 10, 6}, // (65 mod 10 = 5), (5*64+66) mod 10 = 6
        {"", 10, 0},
        {nullptr, 10, 0},
        {"\xC3\xA9", 7, int32_t(((0xC3u % 7u) * 64u + 0xA9u) % 7u)},
        {"LIB", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cmStringHash(c.text, c.buckets), c.expected) << (c.text ? c.text : "(null)");
}

TEST(CmEntryPairTableTest, EqualKeysAreStoredTwiceAndFoundInOrder)
{
    CmEntryPairTable table = makeTable();
    // add() accepts a key that is already there, unlike insert() further down.
    ASSERT_TRUE(table.add({FString("LIB"), &tag[0]}));
    ASSERT_TRUE(table.add({FString("LIB"), &tag[1]}));
    EXPECT_EQ(table.count(), 2);
    EXPECT_EQ(table.countOf({FString("LIB"), nullptr}), 2);
    // The argument's value is null and the entry is still found, so only keys are compared; the
    // oldest equal entry wins.
    EXPECT_EQ(table.find({FString("LIB"), nullptr})->value, &tag[0]);
    EXPECT_TRUE(table.remove({FString("LIB"), nullptr}));
    EXPECT_EQ(table.count(), 1);
    // The removal took the first of the two, which leaves the second value to be found.
    EXPECT_EQ(*table.lookup("LIB"), &tag[1]);

    // The typed insert keeps keys unique.
    EXPECT_FALSE(table.insert("LIB", &tag[2]));
    EXPECT_TRUE(table.insert("DRUMS", &tag[2]));
    EXPECT_TRUE(table.containsKey("DRUMS"));
    EXPECT_FALSE(table.containsKey("drums"));
    // A missing key yields a pointer to a null value, not a null pointer, so the result can be
    // dereferenced without a check.
    EXPECT_EQ(*table.lookup("none"), nullptr);
    EXPECT_TRUE(table.removeKey("DRUMS"));
    EXPECT_FALSE(table.removeKey("DRUMS"));
}

TEST(CmEntryPairTableTest, TableWithoutHashFunctionIsInert)
{
    CmEntryPairTable original = makeTable();
    // newEmpty() carries over the bucket count but not the hash function, so the new table refuses
    // entries and finds nothing.
    std::unique_ptr<CmEntryPairTable> empty(original.newEmpty());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getSize(), 10);
    EXPECT_FALSE(empty->add({FString("A"), &tag[0]}));
    EXPECT_FALSE(empty->insert("A", &tag[0]));
    EXPECT_EQ(empty->count(), 0);
    EXPECT_FALSE(empty->containsKey("A"));
    EXPECT_EQ(*empty->lookup("A"), nullptr);
}

TEST(CmEntryPairTableTest, PositionsFollowBucketsThenChains)
{
    CmEntryPairTable table = makeTable();
    // With 10 buckets "A" (65) lands in 5, "K" (75) too, "U" (85) too, "B" in 6.
    for (const char* key : {"B", "A", "K", "U"})
        ASSERT_TRUE(table.insert(key, &tag[0]));
    EXPECT_EQ(keysInOrder(table), (std::vector<std::string>{"A", "K", "U", "B"}));
    // Positions out of range also give a real entry, one whose value is null.
    EXPECT_EQ(table.at(table.count())->value, nullptr);
    EXPECT_EQ(table.at(-1)->value, nullptr);
    EXPECT_STREQ(table.at(3)->key.text(), "B");

    // The last of a three-node chain goes; the middle one becomes the last.
    ASSERT_TRUE(table.removeAt(2));
    EXPECT_EQ(table.count(), 3);
    ASSERT_TRUE(table.insert("e", &tag[1])); // 101 -> bucket 1, before all
    ASSERT_TRUE(table.insert("_", &tag[2])); // 95 -> bucket 5, after "K"
    // Had the removal of "U" not made "K" the end of its chain, "_" would have been linked behind
    // a removed node and would be missing here.
    EXPECT_EQ(keysInOrder(table), (std::vector<std::string>{"e", "A", "K", "_", "B"}));

    std::unique_ptr<CmTIterator<CmEntryPair>> it(table.newIterator());
    it->last();
    EXPECT_STREQ(it->previous()->key.text(), "B");
    // The step back from "B" crosses from bucket 6 to the end of the chain in bucket 5.
    EXPECT_STREQ(it->previous()->key.text(), "_");
}

TEST(CmEntryPairTableTest, CopyKeepsHashOrderAndKeysButNotTheNodes)
{
    CmEntryPairTable table = makeTable();
    table.insert("A", &tag[0]);
    table.insert("K", &tag[1]);
    CmEntryPairTable copy(table);
    // Emptying the original afterwards shows that the copy has nodes of its own, and the lookup
    // shows that it took the hash function too.
    table.removeAll();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(*copy.lookup("K"), &tag[1]);

    CmEntryPairTable empty = makeTable();
    std::unique_ptr<CmTIterator<CmEntryPair>> it(empty.newIterator());
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(it->next()->value, nullptr);
}
