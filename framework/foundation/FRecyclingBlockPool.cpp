/*
 * Hands out fixed-size blocks, taking freed ones from a lock-guarded chain before asking malloc,
 * and puts returned ones back on it until the maximum is reached.
 */
#include "framework/foundation/FRecyclingBlockPool.h"

#include <cstdlib>
#include <cstring>

namespace {

// Free blocks are linked through their first 8 bytes.
void* recyclingNextOf(void* block)
{
    void* next = nullptr;
    std::memcpy(&next, block, sizeof(void*));
    return next;
}

void recyclingSetNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(void*));
}

} // namespace

// A block size of 5 becomes 8, room for the link on 64-bit platforms; a maximum of -1 becomes 0,
// so returned blocks go straight to the heap.
FRecyclingBlockPool::FRecyclingBlockPool(int32_t maximumFree, int32_t blockSize)
    : maximumFree(maximumFree > 0 ? maximumFree : 0), blockSize(blockSize > 8 ? blockSize : 8)
{
}

FRecyclingBlockPool::~FRecyclingBlockPool()
{
    while (freeList) {
        void* next = recyclingNextOf(freeList);
        std::free(freeList);
        freeList = next;
    }
}

void* FRecyclingBlockPool::allocate()
{
    {
        FScopedLock hold(lock);
        if (void* block = freeList) {
            freeList = recyclingNextOf(block);
            --freeCount;
            return block;
        }
    }
    return std::malloc(size_t(blockSize));
}

void FRecyclingBlockPool::free(void* block)
{
    if (!block)
        return;
    {
        FScopedLock hold(lock);
        if (freeCount < maximumFree) {
            // Last in, first out: the block freed latest is the next one handed out, its first
            // bytes overwritten by the link.
            recyclingSetNext(block, freeList);
            freeList = block;
            ++freeCount;
            return;
        }
    }
    std::free(block);
}

int32_t FRecyclingBlockPool::getFreeCount()
{
    FScopedLock hold(lock);
    return freeCount;
}
