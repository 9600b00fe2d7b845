#pragma once
// A pool of blocks of one size cut from chunks of several blocks. Freed
// blocks return to the pool's free list; chunks go back to the heap only when
// the pool is destroyed. Safe from several threads: every operation runs
// under the pool's lock.

#include "framework/core/CmTContainer.h"
#include "framework/core/FThread.h"

#include <cstdint>

class FChunkedBlockPool
{
public:
    // Blocks are at least 8 bytes (a free block holds the link to the next
    // one); a chunk holds at least one block.
    FChunkedBlockPool(int32_t blocksPerChunk, int32_t blockSize);
    ~FChunkedBlockPool();
    FChunkedBlockPool(const FChunkedBlockPool&) = delete;
    FChunkedBlockPool& operator=(const FChunkedBlockPool&) = delete;

    // A free block, cutting a new chunk when there is none; null when the
    // heap has no memory for a chunk.
    void* allocate();
    // Back on the free list. Null is ignored.
    void free(void* block);

    int32_t getBlockSize() const { return blockSize; }
    int32_t getBlocksPerChunk() const { return blocksPerChunk; }
    int32_t getChunkCount();

private:
    int32_t blocksPerChunk;
    int32_t blockSize;
    void* freeList = nullptr;
    CmTArray<void*> chunks{0, 10};
    FLock lock{"FLock"};
};
