#pragma once
// A pool of small blocks of one size in segments of 65535 blocks each. A
// segment hands out its blocks in order, then the ones given back (kept on
// its index table); a new segment is made when all are out. Segments go back
// to the heap only when the pool is destroyed. Safe from several threads:
// every operation runs under the pool's lock.

#include "framework/core/CmTContainer.h"
#include "framework/core/FThread.h"

#include <cstdint>

class FSegmentedBlockPool
{
public:
    static constexpr int32_t kBlocksPerSegment = 65535;

    // Makes the first segment. A block size below 1 is taken as 1.
    explicit FSegmentedBlockPool(int16_t blockSize);
    ~FSegmentedBlockPool();
    FSegmentedBlockPool(const FSegmentedBlockPool&) = delete;
    FSegmentedBlockPool& operator=(const FSegmentedBlockPool&) = delete;

    // Null when no segment has a block and no new segment can be made.
    void* allocate();
    // False (nothing changed) for null, for an address that is not a block of
    // this pool, and when the segment holds every block it handed out as
    // free already (a block given back twice).
    bool free(void* block);

    int16_t getBlockSize() const { return blockSize; }
    int32_t getSegmentCount();

private:
    struct Segment
    {
        uint16_t* indexTable;  // indices of the blocks given back
        uint8_t* data;         // block size x 65535 bytes
        uint16_t handedOut;    // blocks taken from the untouched end so far
        uint16_t freeCount;    // entries on the index table
        int16_t blockSize;
    };

    Segment* makeSegment();
    static void deleteSegment(Segment* segment);

    FLock lock{"FLock"};
    int16_t blockSize;
    CmTArray<Segment*> segments{0, 10};
};
