/*
 * Exercises CmBitSet, a bit array that grows on demand and keeps its bits in 32-bit words, through
 * growth, queries, copying and its three stored forms. The helpers at the top build a set from a
 * list of indices and push it through a memory stream and an archive, so the stream tests can
 * compare exact bytes. Later tests do the same for raw bytes and for FAttributes. Two rules recur:
 * bits past the size may be set inside the last word without being counted, and a failed load or
 * restore leaves the target as it was.
 */
#include "framework/core/CmBitSet.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/AttributeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The result has the given size only if the listed indices lie below it, since setBit grows the
// set to index + 1.
CmBitSet bitsOf(int32_t size, std::initializer_list<int32_t> set)
{
    CmBitSet bits(size);
    for (int32_t i : set)
        bits.setBit(i);
    return bits;
}

std::vector<uint8_t> saved(CmBitSet& bits, int16_t byteOrder = 0)
{
    FMemoryStream stream;
    stream.setByteOrder(byteOrder);
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(bits.save(archive));
    EXPECT_EQ(stream.getByteOrder(), byteOrder) << "the byte order is restored";
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

// Loads from the bytes; the archive status comes back through `status`.
bool loadFrom(CmBitSet& bits, std::vector<uint8_t> bytes, int32_t* status = nullptr, int16_t byteOrder = 0)
{
    // Taking the bytes by value gives this function its own modifiable buffer, which outlives the
    // stream and archive built on it, and lets callers pass a braced list.
    FMemoryStream stream(bytes.data(), int32_t(bytes.size()));
    stream.setByteOrder(byteOrder);
    FObjectArchive archive(&stream, false);
    bool loaded = bits.load(archive);
    if (status)
        *status = archive.status;
    // Checked after failed loads too, so an early exit from load must also put the byte order
    // back.
    EXPECT_EQ(stream.getByteOrder(), byteOrder);
    return loaded;
}

} // namespace

TEST(CmBitSetTest, GrowsToTheBitsItIsGiven)
{
    CmBitSet bits;
    bits.setBit(100);
    EXPECT_EQ(bits.getSize(), 101);
    // 101 bits round up to four words, as three hold only 96.
    EXPECT_EQ(bits.getWordCount(), 4);
    EXPECT_TRUE(bits.getBit(100));
    EXPECT_FALSE(bits.getBit(99));

    CmBitSet ten(10);
    // Clearing a bit past the end still grows the set to 41, although no bit becomes set.
    ten.clearBit(40);
    EXPECT_EQ(ten.getSize(), 41);
    EXPECT_TRUE(ten.isEmpty());

    ten.toggleBit(50);
    EXPECT_EQ(ten.getSize(), 51);
    EXPECT_TRUE(ten.getBit(50));
    ten.toggleBit(50);
    EXPECT_FALSE(ten.getBit(50));

    // Indices that cannot be used are ignored: reading a negative index or the size itself gives
    // false, and writing leaves the size alone. INT32_MAX is refused as well, because the size it
    // needs, index + 1, does not fit in int32_t.
    for (CmBitSet* set : {&bits, &ten}) {
        int32_t size = set->getSize();
        EXPECT_FALSE(set->getBit(-1));
        EXPECT_FALSE(set->getBit(size));
        set->setBit(-1);
        set->clearBit(-3);
        set->toggleBit(-2);
        set->setBit(INT32_MAX);
        EXPECT_EQ(set->getSize(), size);
    }
}

TEST(CmBitSetTest, EmptySet)
{
    CmBitSet bits;
    EXPECT_EQ(bits.getSize(), 0);
    EXPECT_EQ(bits.getWordCount(), 0);
    // The searches return -2 on an empty set. findFirstClear tells this apart from a set with no
    // clear bit, where it returns -1.
    EXPECT_EQ(bits.findFirstSet(), -2);
    EXPECT_EQ(bits.findLastSet(), -2);
    EXPECT_EQ(bits.findFirstClear(), -2);
    EXPECT_TRUE(bits.isEmpty());
    EXPECT_EQ(bits.countSet(-1), 0);
    bits.setAll();
    bits.setSize(-4);
    EXPECT_EQ(bits.getSize(), 0);

    CmBitSet clear(5);
    EXPECT_EQ(clear.findFirstClear(), 0);
}

TEST(CmBitSetTest, BitsBeyondTheSize)
{
    CmBitSet bits(33);
    // setAll fills whole words, so a size of 33 sets 64 bits in storage while countSet masks the
    // result to 33. Growing to 40 needs no new word and therefore exposes seven more set bits.
    bits.setAll();
    EXPECT_EQ(bits.countSet(-1), 33);
    EXPECT_EQ(bits.findFirstClear(), -1);
    EXPECT_EQ(bits.findLastSet(), 32);
    bits.setSize(40);
    EXPECT_EQ(bits.countSet(), 40) << "growing within the last word shows its bits";

    // Shrinking within a word clears what falls off.
    CmBitSet word(32);
    word.setAll();
    word.setSize(10);
    word.setSize(32);
    EXPECT_EQ(word.countSet(), 10);
    EXPECT_EQ(word.findFirstClear(), 10);

    // Growing to more words keeps the old ones and adds clear ones.
    CmBitSet grow(40);
    grow.setAll();
    grow.setSize(100);
    // 64 rather than 40: setAll filled both words of the 40-bit set, and the words added for 100
    // bits start clear.
    EXPECT_EQ(grow.countSet(), 64);
    EXPECT_EQ(grow.findFirstClear(), 64);
}

TEST(CmBitSetTest, Queries)
{
    CmBitSet bits = bitsOf(200, {3, 64, 65, 130, 199});
    EXPECT_EQ(bits.findFirstSet(), 3);
    EXPECT_EQ(bits.findLastSet(), 199);
    EXPECT_EQ(bits.findFirstClear(), 0);
    EXPECT_FALSE(bits.isEmpty());

    struct Case
    {
        int32_t n;
        int32_t count;
    };
    // countSet(n) counts the set bits below n, so bit 3 is missed by n = 3 and found by n = 4, and
    // n = 66 finds 3, 64 and 65. An n past the size counts the whole set, as does -1, but another
    // negative such as -5 gives 0.
    for (Case c : {Case{-1, 5}, Case{0, 0}, Case{-5, 0}, Case{4, 1}, Case{3, 0}, Case{66, 3}, Case{199, 4},
                   Case{5000, 5}})
        EXPECT_EQ(bits.countSet(c.n), c.count) << c.n;

    bits.clearAll();
    EXPECT_EQ(bits.getSize(), 200);
    EXPECT_EQ(bits.findFirstSet(), -2);
    EXPECT_EQ(bits.findLastSet(), -2);

    CmBitSet full(64);
    full.setAll();
    // Bit 45 sits in the second word, so the search has to pass a full first word and add its 32
    // bits to the result.
    full.clearBit(45);
    EXPECT_EQ(full.findFirstClear(), 45);
}

TEST(CmBitSetTest, EqualityComparesWholeWords)
{
    CmBitSet a = bitsOf(33, {0});
    CmBitSet b = bitsOf(33, {0});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);

    // Both sets now report 33 set bits, but the second word of a is all ones while that of b is
    // just 1.
    a.setAll();
    for (int32_t i = 0; i <= 32; ++i)
        b.setBit(i);
    EXPECT_EQ(a.countSet(), b.countSet());
    EXPECT_FALSE(a == b) << "the tail bits of setAll differ";

    // The size takes part in the comparison: both sets hold a single zero word.
    EXPECT_TRUE(bitsOf(10, {}) != bitsOf(11, {}));
}

TEST(CmBitSetTest, CopiesAndClones)
{
    CmBitSet source = bitsOf(70, {1, 69});
    CmBitSet copy(source);
    EXPECT_TRUE(copy == source);

    CmBitSet small = bitsOf(5, {4});
    small = source;
    EXPECT_TRUE(small == source);
    CmBitSet large = bitsOf(500, {400});
    large = bitsOf(3, {1});
    EXPECT_EQ(large.getSize(), 3);
    EXPECT_EQ(large.getWordCount(), 1);
    EXPECT_EQ(large.getWord(0), 2u);
    // Assigning a set to itself must keep its words, which would be lost if the old storage were
    // released before the copy.
    const CmBitSet& same = large;
    large = same;
    EXPECT_EQ(large.getWord(0), 2u);

    // The caller owns the clone, here through the unique_ptr; cmCast only gives a typed view of
    // it.
    std::unique_ptr<CmObject> clone(source.clone());
    auto* cloned = cmCast<CmBitSet>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(*cloned == source);
    EXPECT_FALSE(cloned->isEqual(&source)) << "isEqual is identity";

    std::unique_ptr<CmObject> made(CmClassRegistry::getInstance()->createObject("CmBitSet"));
    ASSERT_NE(cmCast<CmBitSet>(made.get()), nullptr);
    EXPECT_EQ(cmCast<CmBitSet>(made.get())->getSize(), 0);
    EXPECT_EQ(CmBitSet::classRecord.base, &CmObject::classRecord);
}

TEST(CmBitSetTest, SavedForm)
{
    CmBitSet bits = bitsOf(40, {0, 33, 39});
    // The form is a four-byte size, 40 = 0x28, then the words, low byte first. Bits 33 and 39 are
    // bits 1 and 7 of the second word, giving 0x02 + 0x80 = 0x82.
    EXPECT_EQ(saved(bits), (std::vector<uint8_t>{0x28, 0, 0, 0, 0x01, 0, 0, 0, 0x82, 0, 0, 0}));
    EXPECT_EQ(saved(bits, 1), (std::vector<uint8_t>{0, 0, 0, 0x28, 0x01, 0, 0, 0, 0x82, 0, 0, 0}))
        << "the size follows the byte order, the words never";

    CmBitSet none;
    EXPECT_EQ(saved(none), (std::vector<uint8_t>{0, 0, 0, 0}));

    CmBitSet loaded(3);
    EXPECT_TRUE(loadFrom(loaded, saved(bits)));
    EXPECT_TRUE(loaded == bits);
    CmBitSet big;
    EXPECT_TRUE(loadFrom(big, {0, 0, 0, 0x28, 0x01, 0, 0, 0, 0x82, 0, 0, 0}, nullptr, 1));
    EXPECT_TRUE(big == bits);
    EXPECT_TRUE(loadFrom(big, {0, 0, 0, 0}));
    EXPECT_EQ(big.getSize(), 0);

    // Sizes that are not a whole number of words, and many words.
    CmBitSet many(100000);
    // A step of 7 gives neighbouring words different patterns, so a lost or swapped word would
    // break the comparison.
    for (int32_t i = 0; i < 100000; i += 7)
        many.setBit(i);
    CmBitSet back;
    EXPECT_TRUE(loadFrom(back, saved(many)));
    EXPECT_TRUE(back == many);
}

TEST(CmBitSetTest, BadInputFailsAndLeavesTheSet)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // A size of 0x28 promises two words, so the third and fourth bad word cases stop inside the
    // data. The last case claims 0x7FFFFFFF bits, or 67108864 words, with eight bytes behind it.
    std::vector<Case> cases = {
        {"empty", {}},
        {"short size", {0x28, 0}},
        {"negative size", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"missing word", {0x28, 0, 0, 0, 0x01, 0, 0, 0}},
        {"short word", {0x28, 0, 0, 0, 0x01, 0, 0, 0, 0x82, 0}},
        {"size far beyond the data", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        CmBitSet bits = bitsOf(5, {2});
        int32_t status = 0;
        EXPECT_FALSE(loadFrom(bits, c.bytes, &status)) << c.name;
        EXPECT_EQ(status, FArchive::kReadError) << c.name;
        // The old size and bit survive, so load may replace the contents only once the whole input
        // has been read.
        EXPECT_EQ(bits.getSize(), 5) << c.name;
        EXPECT_TRUE(bits.getBit(2)) << c.name;
    }
}

TEST(CmBitSetTest, ByteForm)
{
    CmBitSet bits = bitsOf(40, {0, 9, 33});
    // getBytes is given no length, so the buffer must have room for four bytes per word.
    std::vector<uint8_t> bytes(size_t(bits.getWordCount()) * 4);
    bits.getBytes(bytes.data());
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x02, 0, 0, 0x02, 0, 0, 0}));

    // Four bytes for a set of two words fill the first and leave the second.
    CmBitSet restored(64);
    restored.setBit(40);
    const uint8_t four[] = {0x78, 0x56, 0x34, 0x12};
    restored.setBytes(four, 4);
    EXPECT_EQ(restored.getWord(0), 0x12345678u);
    EXPECT_TRUE(restored.getBit(40));

    // More bytes than words: only the words the set holds; a partial word is dropped.
    CmBitSet one(8);
    const uint8_t nine[] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    one.setBytes(nine, 9);
    EXPECT_EQ(one.getWord(0), 1u);
    EXPECT_EQ(one.getWordCount(), 1);
}

TEST(CmBitSetTest, AttributeForm)
{
    CmBitSet source(40);
    // These bits sit at the edges of the words: 0, 9 and 31 give 01 02 00 80, and 32 and 39 give
    // 81 in the fifth byte.
    for (int32_t bit : {0, 9, 31, 32, 39})
        source.setBit(bit);
    FAttributes set;
    ASSERT_TRUE(source.storeAttributes(set));
    EXPECT_EQ(set.getInt64Value("Bitsize"), 40);
    const uint8_t bits[] = {0x01, 0x02, 0x00, 0x80, 0x81, 0x00, 0x00, 0x00};
    ASSERT_EQ(set.getBinarySize("Bits"), 8);
    uint8_t stored[8] = {};
    ASSERT_TRUE(set.getBinary("Bits", stored, 8));
    EXPECT_EQ(0, std::memcmp(stored, bits, 8));

    CmBitSet direct(3);
    ASSERT_TRUE(attributetest::roundTrip(source, direct));
    EXPECT_TRUE(direct == source);
    CmBitSet viaBinary;
    ASSERT_TRUE(attributetest::roundTripBinary(source, viaBinary));
    EXPECT_TRUE(viaBinary == source);
    CmBitSet* remade = attributetest::remadeThroughBinary<CmBitSet>(source);
    ASSERT_NE(remade, nullptr);
    EXPECT_TRUE(*remade == source);
    // The remade object comes back with a reference that the test has to release.
    remade->removeReference();

    // An empty set stores nothing and restores as empty.
    CmBitSet empty;
    FAttributes none;
    ASSERT_TRUE(empty.storeAttributes(none));
    EXPECT_EQ(none.countValues(), 0);
    // Starting from a filled copy shows that absent attributes reset the target to empty and count
    // as success.
    CmBitSet cleared(source);
    ASSERT_TRUE(cleared.restoreAttributes(none));
    EXPECT_EQ(cleared.getSize(), 0);
}

TEST(CmBitSetTest, AttributeFormRefusesASizeItsBitsCannotHold)
{
    FAttributes set;
    // This size would need 67108864 words, but the binary value supplies one. Restoring must
    // compare the two before it touches the set.
    set.setInt("Bitsize", 0x7FFFFFFF);
    const uint8_t bits[] = {0xFF, 0, 0, 0};
    set.setBinary("Bits", bits, 4, true);
    CmBitSet kept(5);
    kept.setBit(1);
    EXPECT_FALSE(kept.restoreAttributes(set));
    EXPECT_EQ(kept.getSize(), 5);
    EXPECT_TRUE(kept.getBit(1));

    FAttributes noBits;
    noBits.setInt("Bitsize", 64);
    // A nonzero size without any bits is refused, unlike the case where both values are absent.
    EXPECT_FALSE(kept.restoreAttributes(noBits));
}
