#pragma once
// A pool of blocks of one size that keeps up to a maximum number of freed
// blocks for reuse, so that small objects made and destroyed often (the
// host's MIDI events) mostly skip the heap. Safe from several threads: every
// operation runs under the pool's lock.

#include "framework/core/FThread.h"

#include <cstdint>

class FRecyclingBlockPool
{
public:
    // Blocks are at least 8 bytes: a free block holds the link to the next
    // one. A negative maximum keeps no block.
    FRecyclingBlockPool(int32_t maximumFree, int32_t blockSize);
    // Frees the blocks kept for reuse; blocks still out are the holders' own.
    ~FRecyclingBlockPool();
    FRecyclingBlockPool(const FRecyclingBlockPool&) = delete;
    FRecyclingBlockPool& operator=(const FRecyclingBlockPool&) = delete;

    // A kept block, else a new one from the heap; null when there is none.
    void* allocate();
    // Keeps the block while fewer than the maximum are kept, else gives it
    // back to the heap. Null is ignored.
    void free(void* block);

    int32_t getBlockSize() const { return blockSize; }
    int32_t getMaximumFree() const { return maximumFree; }
    int32_t getFreeCount();

private:
    int32_t maximumFree;
    int32_t blockSize;
    int32_t freeCount = 0;
    void* freeList = nullptr;
    FLock lock{"FLock"};
};
