#include "framework/foundation/FChunkHeap.h"

#include "tests/framework/foundation/PoolTestSupport.h"

#include <gtest/gtest.h>

namespace {

uint8_t* bytes(void* block)
{
    return static_cast<uint8_t*>(block);
}

TEST(FChunkHeap, ChunkDoublesForALargeRequest)
{
    FChunkHeap heap(1024);
    EXPECT_EQ(heap.getChunkCount(), 0);
    void* block = heap.allocate(1000);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 1000);
    EXPECT_EQ(heap.getChunkSize(), 2048);
    EXPECT_EQ(heap.getChunkCount(), 1);

    // The rest of the chunk serves the next requests; then a new chunk.
    void* next = heap.allocate(500);
    EXPECT_EQ(bytes(next), bytes(block) + 1000 + 8);
    EXPECT_EQ(heap.getChunkCount(), 1);
    void* beyond = heap.allocate(600);
    ASSERT_NE(beyond, nullptr);
    std::memset(beyond, 2, 600);
    EXPECT_EQ(heap.getChunkCount(), 2);
}

TEST(FChunkHeap, LargeFreeBlockIsSplit)
{
    FChunkHeap heap(4096);
    void* big = heap.allocate(300);
    void* fence = heap.allocate(16);
    heap.free(big);
    void* small = heap.allocate(100);
    EXPECT_EQ(small, big);
    // What is left behind the 100 bytes is one free block of 192 bytes.
    void* rest = heap.allocate(192);
    EXPECT_EQ(bytes(rest), bytes(big) + 100 + 8);
    EXPECT_GT(bytes(heap.allocate(1)), bytes(fence)) << "nothing free before the fence";
}

TEST(FChunkHeap, FreeBlockNotTwiceTheRequestIsTakenWhole)
{
    FChunkHeap heap(4096);
    void* a = heap.allocate(150);
    void* fence = heap.allocate(8);
    heap.free(a);
    EXPECT_EQ(heap.allocate(100), a);
    // Nothing was split off: the next request goes behind the fence.
    EXPECT_GT(bytes(heap.allocate(10)), bytes(fence));
}

TEST(FChunkHeap, NeighbouringFreeBlocksAreJoinedOnDemand)
{
    FChunkHeap heap(4096);
    void* a = heap.allocate(40);
    void* b = heap.allocate(40);
    void* fence = heap.allocate(8);
    heap.free(a);
    heap.free(b);
    // Neither alone holds 80 bytes; together with b's header they hold 88.
    void* joined = heap.allocate(80);
    EXPECT_EQ(joined, a);
    std::memset(joined, 3, 80);
    EXPECT_EQ(bytes(fence)[-8], 8) << "the fence's header is intact";
}

TEST(FChunkHeap, SplitNeverLeavesAnEmptyBlock)
{
    // 9 bytes hold 1 byte and a header with nothing behind it: a block of
    // data size 0 there would read as the untouched end of the chunk.
    FChunkHeap heap(4096);
    void* a = heap.allocate(9);
    void* fence = heap.allocate(8);
    heap.free(a);
    EXPECT_EQ(heap.allocate(1), a);
    void* next = heap.allocate(1);
    EXPECT_GT(bytes(next), bytes(fence));
    std::memset(next, 4, 1);
    EXPECT_EQ(bytes(fence)[-8], 8);
}

TEST(FChunkHeap, TinyRequestsGetBlocksOfTheirOwn)
{
    FChunkHeap heap(64);
    void* a = heap.allocate(0);
    void* b = heap.allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
}

TEST(FChunkHeap, TinyChunksStillHoldTheirBlock)
{
    for (int32_t initial : {-5, 0, 1, 4}) {
        SCOPED_TRACE(initial);
        FChunkHeap heap(initial);
        for (int32_t size : {1, 7, 8, 9, 40}) {
            void* block = heap.allocate(size);
            ASSERT_NE(block, nullptr);
            std::memset(block, 5, size_t(size)); // the sanitizer checks the bounds
        }
    }
}

TEST(FChunkHeap, ImpossibleRequestsChangeNothing)
{
    FChunkHeap heap(1024);
    EXPECT_EQ(heap.allocate(-1), nullptr);
    EXPECT_EQ(heap.allocate(INT32_MAX), nullptr);
    EXPECT_EQ(heap.getChunkSize(), 1024);
    EXPECT_EQ(heap.getChunkCount(), 0);
    heap.free(nullptr);
}

TEST(FChunkHeap, SeveralThreads)
{
    FChunkHeap heap(4096);
    pooltest::hammer(24, [&] { return heap.allocate(24); }, [&](void* block) { heap.free(block); });
}

} // namespace
