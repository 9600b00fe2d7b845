#include "framework/foundation/FRecyclingBlockPool.h"

#include "tests/framework/foundation/PoolTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FRecyclingBlockPool, KeepsAtMostTheMaximumForReuse)
{
    FRecyclingBlockPool pool(2, 32);
    void* blocks[3] = {pool.allocate(), pool.allocate(), pool.allocate()};
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        std::memset(block, 0, 32);
    }
    for (void* block : blocks)
        pool.free(block);
    // The third went back to the heap (the sanitizer would report a leak).
    EXPECT_EQ(pool.getFreeCount(), 2);

    // Kept blocks come back, the last freed first.
    EXPECT_EQ(pool.allocate(), blocks[1]);
    EXPECT_EQ(pool.allocate(), blocks[0]);
    EXPECT_EQ(pool.getFreeCount(), 0);
    pool.free(blocks[0]);
    pool.free(blocks[1]);
    pool.free(nullptr);
    EXPECT_EQ(pool.getFreeCount(), 2);
}

TEST(FRecyclingBlockPool, SmallBlocksStillHoldTheLink)
{
    FRecyclingBlockPool pool(4, 1);
    EXPECT_EQ(pool.getBlockSize(), 8);
    void* block = pool.allocate();
    ASSERT_NE(block, nullptr);
    pool.free(block);
    EXPECT_EQ(pool.allocate(), block);
    pool.free(block);
}

TEST(FRecyclingBlockPool, NoMaximumKeepsNothing)
{
    FRecyclingBlockPool pool(-3, 16);
    pool.free(pool.allocate());
    EXPECT_EQ(pool.getFreeCount(), 0);
}

TEST(FRecyclingBlockPool, SeveralThreads)
{
    FRecyclingBlockPool pool(16, 24);
    pooltest::hammer(24, [&] { return pool.allocate(); }, [&](void* block) { pool.free(block); });
    EXPECT_LE(pool.getFreeCount(), 16);
}

} // namespace
