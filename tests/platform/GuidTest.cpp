/*
 * Checks that Guid matches the COM layout in memory, orders by its fields and is generated as
 * distinct random ids.
 */
#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>

using platform::Guid;

TEST(GuidTest, HasTheComMemoryLayout)
{
    static_assert(offsetof(Guid, data2) == 4 && offsetof(Guid, data3) == 6 && offsetof(Guid, data4) == 8);
    const Guid unknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const Guid sample{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
    const unsigned char unknownBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // The first three fields are stored little-endian, so 0x01020304 lies as 4, 3, 2, 1, while
    // data4 keeps its written order.
    const unsigned char sampleBytes[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(&unknown, unknownBytes, 16), 0);
    EXPECT_EQ(std::memcmp(&sample, sampleBytes, 16), 0);
}

TEST(GuidTest, ComparesFieldByField)
{
    const Guid a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    Guid b = a;
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a < b);
    b.data4[7] = 12;
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    b.data1 = 0; // data1 decides before data4
    EXPECT_GT(a, b);
    EXPECT_TRUE(Guid{}.isNull());
    EXPECT_FALSE(a.isNull());
}

TEST(GuidTest, GeneratesDistinctVersion4Ids)
{
    std::set<Guid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Guid id = platform::generateGuid();
        ASSERT_FALSE(id.isNull());
        // The top four bits of data3 hold the version, 4, and the top two bits of data4[0] hold
        // the variant, binary 10.
        EXPECT_EQ(id.data3 >> 12, 4);
        EXPECT_EQ(id.data4[0] & 0xC0, 0x80);
        EXPECT_TRUE(seen.insert(id).second);
    }
}
