/*
 * Serves blocks from a singly linked free list whose links lie in the first bytes of the free
 * blocks themselves. allocate pops the head and free pushes onto it, so the block freed last is
 * reused first. When the list is empty, allocate links all blocks of a new chunk before popping.
 */
#include "framework/foundation/FChunkedBlockPool.h"

#include <cstdlib>
#include <cstring>

namespace {

void* nextOf(void* block)
{
    void* next = nullptr;
    // Copied bytewise because a block size such as 12 puts every second block off pointer
    // alignment.
    std::memcpy(&next, block, sizeof(void*));
    return next;
}

void setNext(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(void*));
}

} // namespace

FChunkedBlockPool::FChunkedBlockPool(int32_t blocksPerChunk, int32_t blockSize)
    : blocksPerChunk(blocksPerChunk > 1 ? blocksPerChunk : 1), blockSize(blockSize > 8 ? blockSize : 8)
{
}

FChunkedBlockPool::~FChunkedBlockPool()
{
    for (int32_t i = 0; i < chunks.count(); ++i)
        std::free(*chunks.at(i));
}

void* FChunkedBlockPool::allocate()
{
    FScopedLock hold(lock);
    if (!freeList) {
        size_t chunkSize = size_t(blocksPerChunk) * size_t(blockSize);
        auto* chunk = static_cast<char*>(std::malloc(chunkSize));
        if (!chunk)
            return nullptr;
        // Recorded before its blocks are linked: the destructor frees just the recorded chunks,
        // and a failure here leaves the free list empty.
        if (!chunks.add(chunk)) {
            std::free(chunk);
            return nullptr;
        }
        for (int32_t i = 0; i < blocksPerChunk; ++i) {
            char* block = chunk + size_t(i) * size_t(blockSize);
            setNext(block, i + 1 < blocksPerChunk ? block + blockSize : nullptr);
        }
        freeList = chunk;
    }
    void* block = freeList;
    freeList = nextOf(block);
    return block;
}

void FChunkedBlockPool::free(void* block)
{
    if (!block)
        return;
    FScopedLock hold(lock);
    setNext(block, freeList);
    freeList = block;
}

int32_t FChunkedBlockPool::getChunkCount()
{
    FScopedLock hold(lock);
    return chunks.count();
}
