#include "framework/foundation/FSegmentedBlockPool.h"

#include <cstdlib>

FSegmentedBlockPool::FSegmentedBlockPool(int16_t blockSize) : blockSize(blockSize > 0 ? blockSize : int16_t(1))
{
    if (Segment* segment = makeSegment(); segment && !segments.add(segment))
        deleteSegment(segment);
}

FSegmentedBlockPool::~FSegmentedBlockPool()
{
    for (int32_t i = 0; i < segments.count(); ++i)
        deleteSegment(*segments.at(i));
}

FSegmentedBlockPool::Segment* FSegmentedBlockPool::makeSegment()
{
    auto* segment = static_cast<Segment*>(std::malloc(sizeof(Segment)));
    if (!segment)
        return nullptr;
    segment->indexTable = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * kBlocksPerSegment));
    segment->data = static_cast<uint8_t*>(std::malloc(size_t(blockSize) * kBlocksPerSegment));
    segment->handedOut = 0;
    segment->freeCount = 0;
    segment->blockSize = blockSize;
    if (!segment->indexTable || !segment->data) {
        deleteSegment(segment);
        return nullptr;
    }
    return segment;
}

void FSegmentedBlockPool::deleteSegment(Segment* segment)
{
    std::free(segment->indexTable);
    std::free(segment->data);
    std::free(segment);
}

void* FSegmentedBlockPool::allocate()
{
    FScopedLock hold(lock);
    for (int32_t i = 0; i < segments.count(); ++i) {
        Segment* segment = *segments.at(i);
        int32_t index = -1;
        if (segment->freeCount > 0)
            index = segment->indexTable[--segment->freeCount];
        else if (segment->handedOut < kBlocksPerSegment)
            index = segment->handedOut++;
        if (index >= 0)
            return segment->data + size_t(index) * size_t(blockSize);
    }
    Segment* segment = makeSegment();
    if (!segment)
        return nullptr;
    if (!segments.add(segment)) {
        deleteSegment(segment);
        return nullptr;
    }
    segment->handedOut = 1;
    return segment->data;
}

bool FSegmentedBlockPool::free(void* block)
{
    if (!block)
        return false;
    auto address = reinterpret_cast<uintptr_t>(block);
    FScopedLock hold(lock);
    for (int32_t i = 0; i < segments.count(); ++i) {
        Segment* segment = *segments.at(i);
        auto start = reinterpret_cast<uintptr_t>(segment->data);
        if (address < start || address >= start + size_t(blockSize) * kBlocksPerSegment)
            continue;
        uintptr_t offset = address - start;
        auto index = uint16_t(offset / uintptr_t(blockSize));
        if (offset % uintptr_t(blockSize) != 0 || index >= segment->handedOut)
            return false;
        // More blocks given back than handed out would overrun the table.
        if (segment->freeCount >= segment->handedOut)
            return false;
        segment->indexTable[segment->freeCount++] = index;
        return true;
    }
    return false;
}

int32_t FSegmentedBlockPool::getSegmentCount()
{
    FScopedLock hold(lock);
    return segments.count();
}
