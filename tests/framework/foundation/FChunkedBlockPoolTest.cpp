#include "framework/foundation/FChunkedBlockPool.h"

#include "tests/framework/foundation/PoolTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(FChunkedBlockPool, OneChunkServesItsBlocksThenAnotherIsCut)
{
    FChunkedBlockPool pool(4, 16);
    EXPECT_EQ(pool.getChunkCount(), 0);
    std::set<uintptr_t> addresses;
    void* blocks[5];
    for (int i = 0; i < 4; ++i) {
        blocks[i] = pool.allocate();
        ASSERT_NE(blocks[i], nullptr);
        std::memset(blocks[i], i, 16);
        addresses.insert(reinterpret_cast<uintptr_t>(blocks[i]));
    }
    EXPECT_EQ(pool.getChunkCount(), 1);
    // Four neighbouring blocks of one chunk.
    EXPECT_EQ(addresses.size(), 4u);
    EXPECT_EQ(*addresses.rbegin() - *addresses.begin(), 3u * 16u);

    blocks[4] = pool.allocate();
    ASSERT_NE(blocks[4], nullptr);
    EXPECT_EQ(pool.getChunkCount(), 2);

    // Freed blocks are reused before any new chunk.
    pool.free(blocks[2]);
    pool.free(nullptr);
    EXPECT_EQ(pool.allocate(), blocks[2]);
    for (void* block : blocks)
        pool.free(block);
    for (int i = 0; i < 8; ++i)
        pool.allocate();
    EXPECT_EQ(pool.getChunkCount(), 2) << "chunks stay until the pool is destroyed";
}

TEST(FChunkedBlockPool, DegenerateSizesStillWork)
{
    FChunkedBlockPool pool(0, 2);
    EXPECT_EQ(pool.getBlocksPerChunk(), 1);
    EXPECT_EQ(pool.getBlockSize(), 8);
    void* a = pool.allocate();
    void* b = pool.allocate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.getChunkCount(), 2);
}

TEST(FChunkedBlockPool, SeveralThreads)
{
    FChunkedBlockPool pool(8, 40);
    pooltest::hammer(40, [&] { return pool.allocate(); }, [&](void* block) { pool.free(block); });
    // 8 threads hold 4 blocks each at most: never more than 32 blocks out.
    EXPECT_LE(pool.getChunkCount(), 4);
}

} // namespace
