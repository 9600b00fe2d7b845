#pragma once
// A first-fit heap of variable-size blocks inside chunks that it takes from
// the runtime heap and keeps until it is destroyed. Each block has an 8-byte
// header {uint32 data size, uint32 whose lowest byte is the in-use flag};
// a header of data size 0 marks the untouched rest of a chunk. Freed blocks
// are joined with a free neighbour only when a later allocation needs the
// room. Safe from several threads: every operation runs under the heap's lock.

#include "framework/core/CmTContainer.h"
#include "framework/core/FThread.h"

#include <cstdint>

class FChunkHeap
{
public:
    struct Chunk
    {
        uint32_t size = 0;
        void* memory = nullptr;

        friend bool operator==(const Chunk& a, const Chunk& b) { return a.size == b.size && a.memory == b.memory; }
        friend bool operator<(const Chunk& a, const Chunk& b)
        {
            return a.size != b.size ? a.size < b.size : CmTElementTraits<void*>::compare(a.memory, b.memory) < 0;
        }
    };

    static constexpr int32_t kHeaderSize = 8;

    // The size of the first chunk; later chunks double it as large blocks
    // need. Chunks are at least 16 bytes.
    explicit FChunkHeap(int32_t initialChunkSize);
    ~FChunkHeap();
    FChunkHeap(const FChunkHeap&) = delete;
    FChunkHeap& operator=(const FChunkHeap&) = delete;

    // The data of a block of at least `size` bytes (a request of 0 is served
    // as 1 byte); null for a negative size or when no chunk can be made.
    void* allocate(int32_t size);
    // Marks the block free. Null is ignored.
    void free(void* block);

    int32_t getChunkSize();
    int32_t getChunkCount();

private:
    CmTArray<Chunk> chunks{0, 10};
    int32_t chunkSize;
    FLock lock{"FLock"};
};
