#include "framework/foundation/FSegmentedBlockPool.h"

#include "tests/framework/foundation/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FSegmentedBlockPool, BlocksFollowEachOtherAndReturnForReuse)
{
    FSegmentedBlockPool pool(12);
    EXPECT_EQ(pool.getSegmentCount(), 1);
    auto* a = static_cast<uint8_t*>(pool.allocate());
    auto* b = static_cast<uint8_t*>(pool.allocate());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 12);
    EXPECT_TRUE(pool.free(a));
    EXPECT_EQ(pool.allocate(), a);
}

TEST(FSegmentedBlockPool, ForeignAndRepeatedFreesAreRefused)
{
    FSegmentedBlockPool pool(16);
    auto* a = static_cast<uint8_t*>(pool.allocate());
    int outside = 0;
    EXPECT_FALSE(pool.free(nullptr));
    EXPECT_FALSE(pool.free(&outside));
    EXPECT_FALSE(pool.free(a + 3)) << "inside a block";
    EXPECT_FALSE(pool.free(a + 16)) << "a block never handed out";
    EXPECT_TRUE(pool.free(a));
    EXPECT_FALSE(pool.free(a)) << "every handed-out block is free already";
}

TEST(FSegmentedBlockPool, AFullSegmentIsFollowedByANewOne)
{
    FSegmentedBlockPool pool(1);
    std::vector<void*> blocks;
    for (int32_t i = 0; i < FSegmentedBlockPool::kBlocksPerSegment; ++i)
        blocks.push_back(pool.allocate());
    EXPECT_EQ(pool.getSegmentCount(), 1);
    void* more = pool.allocate();
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(pool.getSegmentCount(), 2);
    // A block given back to the first segment is found before the second's.
    EXPECT_TRUE(pool.free(blocks[7]));
    EXPECT_EQ(pool.allocate(), blocks[7]);
    EXPECT_TRUE(pool.free(more));
}

TEST(FSegmentedBlockPool, SeveralThreads)
{
    FSegmentedBlockPool pool(20);
    pooltest::hammer(20, [&] { return pool.allocate(); }, [&](void* block) { pool.free(block); });
    EXPECT_EQ(pool.getSegmentCount(), 1);
}

} // namespace
