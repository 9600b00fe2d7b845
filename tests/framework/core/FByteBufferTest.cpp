/*
 * Exercises a byte buffer that keeps a capacity, a used length and a growth step apart. The tests
 * follow how appending, prepending, copying and resizing change these values, and which calls
 * refuse their input. The last one tracks who owns the memory block as it is copied, taken over
 * and finally detached.
 */
#include "framework/core/FByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/FString.h"

namespace {

std::string usedBytes(const FByteBuffer& buffer)
{
    // Pointer and length are passed together so that zero bytes inside the data stay part of the
    // result.
    return std::string(reinterpret_cast<const char*>(buffer.getData()), buffer.getLength());
}

} // namespace

TEST(FByteBuffer, GrowsByTheStepOnAppend)
{
    FByteBuffer bytes;
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(bytes.appendByte(uint8_t(i)));
    // Single bytes grow a full buffer by one step of 4096, so 5000 bytes need two steps: 8192.
    EXPECT_EQ(bytes.getCapacity(), 8192u);
    EXPECT_EQ(bytes.getLength(), 5000u);
    EXPECT_EQ(*bytes.byteAt(4999), uint8_t(4999));

    FByteBuffer block;
    const char ten[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    ASSERT_TRUE(block.append(ten, 10));
    // A block append reserves the needed size plus a whole step: 10 + 4096 = 4106.
    EXPECT_EQ(block.getCapacity(), 4106u);
    EXPECT_EQ(usedBytes(block), "0123456789");
    EXPECT_FALSE(block.append(nullptr, 3));
}

TEST(FByteBuffer, FullBufferWithoutStepIgnoresAppendByte)
{
    FByteBuffer bytes(2);
    bytes.setGrowthStep(0);
    bytes.appendByte('a');
    bytes.appendByte('b');
    // The result is true although the byte is dropped, so it does not prove that anything was
    // stored.
    EXPECT_TRUE(bytes.appendByte('c'));
    EXPECT_EQ(bytes.getCapacity(), 2u);
    EXPECT_EQ(usedBytes(bytes), "ab");
}

TEST(FByteBuffer, LengthAndScratchByte)
{
    FByteBuffer bytes(8, 0x11);
    // The length may not pass the capacity; a refused call leaves the old length in place.
    EXPECT_FALSE(bytes.setLength(9));
    EXPECT_EQ(bytes.getLength(), 0u);
    EXPECT_TRUE(bytes.setLength(8));

    // Index 8 is one past the end. The caller gets a valid pointer to a zero byte outside the
    // block, not null.
    uint8_t* outside = bytes.byteAt(8);
    EXPECT_EQ(*outside, 0);
    *outside = 0x55;
    EXPECT_EQ(*bytes.byteAt(100), 0); // the write through the scratch byte is lost
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(*bytes.byteAt(i), 0x11);

    bytes.setCapacity(4);
    EXPECT_EQ(bytes.getLength(), 4u); // cut to the capacity
    // Growing from 4 to 6 keeps the old bytes and gives the fill value only to the new ones, at 4
    // and 5.
    bytes.setCapacity(6, 0x22, false);
    EXPECT_EQ(*bytes.byteAt(3), 0x11);
    EXPECT_EQ(*bytes.byteAt(5), 0x22);
    bytes.setLength(5);
    // Filling starts at the length, 5, so byte 4 keeps its earlier value.
    bytes.fillUnused(0x33);
    EXPECT_EQ(*bytes.byteAt(4), 0x22);
    EXPECT_EQ(*bytes.byteAt(5), 0x33);
    bytes.setCapacity(0);
    EXPECT_EQ(bytes.getData(), nullptr);
    EXPECT_EQ(bytes.getLength(), 0u);
}

TEST(FByteBuffer, EqualityIgnoresLength)
{
    FByteBuffer a("abcd", 4);
    FByteBuffer b("abcd", 4);
    a.setLength(1);
    b.setLength(3);
    // Equality looks at the capacity and the whole block: c differs in its last byte, d in its
    // capacity.
    EXPECT_TRUE(a == b);
    FByteBuffer c("abce", 4);
    EXPECT_FALSE(a == c);
    FByteBuffer d("abc", 3);
    EXPECT_FALSE(a == d);
}

TEST(FByteBuffer, StringsAppendAndPrepend)
{
    FByteBuffer bytes;
    ASSERT_TRUE(bytes.appendString(FString("abc")));
    // An FString is stored with its terminating zero, 3 + 1 bytes, while appendCString adds only
    // the three characters. An empty FString therefore still adds one byte.
    EXPECT_EQ(bytes.getLength(), 4u);
    EXPECT_EQ(bytes.getData()[3], 0);
    ASSERT_TRUE(bytes.appendCString("abc"));
    EXPECT_EQ(bytes.getLength(), 7u);
    ASSERT_TRUE(bytes.appendString(FString()));
    EXPECT_EQ(bytes.getLength(), 8u);
    EXPECT_FALSE(bytes.appendCString(nullptr));

    FByteBuffer front("cd", 2);
    front.setLength(2);
    EXPECT_FALSE(front.prependString(""));
    ASSERT_TRUE(front.prependString("ab"));
    ASSERT_TRUE(front.prependByte('>'));
    EXPECT_EQ(usedBytes(front), ">abcd");
    // Prepending grows to exactly what is needed, 2 + 2 + 1, without the step.
    EXPECT_EQ(front.getCapacity(), 5u);
    front.insertSpace(2, true);
    EXPECT_EQ(usedBytes(front), std::string("\0\0>abcd", 7));
}

TEST(FByteBuffer, CopyWithinOverlapping)
{
    FByteBuffer bytes("abcdef", 6);
    bytes.setLength(6);
    EXPECT_FALSE(bytes.copyWithin(0, 1, 0));
    EXPECT_FALSE(bytes.copyWithin(4, 0, 3));
    // The arguments are source, destination and count. A plain forward copy would reread bytes it
    // had just overwritten and give "ababab".
    ASSERT_TRUE(bytes.copyWithin(0, 2, 4)); // destination inside the source
    EXPECT_EQ(usedBytes(bytes), "ababcd");
    ASSERT_TRUE(bytes.copyWithin(2, 0, 4));
    EXPECT_EQ(usedBytes(bytes), "abcdcd");
    ASSERT_TRUE(bytes.copyWithin(0, 6, 2)); // grows the block to 8
    EXPECT_EQ(bytes.getCapacity(), 8u);
    EXPECT_EQ(std::memcmp(bytes.getData() + 6, "ab", 2), 0);
}

TEST(FByteBuffer, CopyAssignTakeDetach)
{
    FByteBuffer source("xyz", 3);
    source.setLength(2);
    source.setGrowthStep(7);
    FByteBuffer copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.getLength(), 2u);
    EXPECT_EQ(copy.getGrowthStep(), 7);

    FByteBuffer assigned;
    assigned.assign(source);
    EXPECT_TRUE(assigned == source);
    EXPECT_NE(assigned.getData(), source.getData());

    FByteBuffer taker;
    uint8_t* block = source.getData();
    // The block changes hands without a copy, and the taker keeps its own growth step rather than
    // the 7 of the source.
    taker.take(source);
    EXPECT_EQ(taker.getData(), block);
    EXPECT_EQ(taker.getLength(), 2u);
    EXPECT_EQ(taker.getGrowthStep(), FByteBuffer::kDefaultGrowthStep);
    EXPECT_EQ(source.getData(), nullptr);
    EXPECT_EQ(source.getCapacity(), 0u);
    EXPECT_EQ(source.getLength(), 0u);

    uint8_t* detached = taker.detach();
    EXPECT_EQ(detached, block);
    EXPECT_EQ(taker.getData(), nullptr);
    // After detach the caller owns the block and must release it with free, not delete.
    std::free(detached);
}
