/*
 * Carves 64-byte aligned blocks out of malloc and keeps running totals of what is alive. Byte and
 * sample buffers are built on allocAlignedBlock, which counts blocks and bytes and raises the
 * out-of-memory flag when the heap refuses; each kind adds a counter of its own. A buffer has to
 * go back through the free call of its kind, or the totals drift.
 */
#include "sampler/files/SampleMemory.h"

#include <cstdlib>
#include <cstring>

#include "sampler/files/MemoryStatus.h"

void* placeAlignedBlock(uint64_t size) noexcept
{
    // Without this check a huge size would wrap round to a small malloc. A size of 0 passes and
    // still gets a block of its own.
    if (size > UINT64_MAX - kAlignedBlockExtra)
        return nullptr;
    void* raw = std::malloc(size_t(size + kAlignedBlockExtra));
    if (!raw)
        return nullptr;
    // 65 to 128 bytes into the raw block: room for the header below, and the
    // block's end stays inside the raw block.
    const uintptr_t address = (uintptr_t(raw) + kAlignedBlockExtra) & ~uintptr_t(kAlignedBlockAlignment - 1);
    // A raw address of 0x1010 gives 0x1090, rounded down to 0x1080: 112 bytes in, with the header
    // in the 24 bytes just below.
    auto* header = reinterpret_cast<uint64_t*>(address);
    header[-1] = uint64_t(uintptr_t(raw));
    header[-2] = 0;
    header[-3] = size;
    return reinterpret_cast<void*>(address);
}

void releaseAlignedBlock(void* block) noexcept
{
    if (!block)
        return;
    const auto* header = static_cast<const uint64_t*>(block);
    std::free(reinterpret_cast<void*>(uintptr_t(header[-1])));
}

uint64_t alignedBlockSize(const void* block) noexcept
{
    return block ? static_cast<const uint64_t*>(block)[-3] : 0;
}

SampleMemory& SampleMemory::instance()
{
    static SampleMemory memory;
    return memory;
}

void* SampleMemory::allocAlignedBlock(uint64_t size)
{
    void* block = placeAlignedBlock(size);
    if (!block) {
        outOfMemory.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    allocatedBytes.fetch_add(int64_t(size + kAlignedBlockExtra), std::memory_order_relaxed);
    return block;
}

void SampleMemory::freeAlignedBlock(void* block)
{
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    // The size is read from the block's header, so this has to come before the release.
    allocatedBytes.fetch_sub(int64_t(alignedBlockSize(block) + kAlignedBlockExtra), std::memory_order_relaxed);
    releaseAlignedBlock(block);
}

void SampleMemory::touchPages(void* buffer, uint64_t size)
{
    // Volatile keeps the compiler from dropping writes that nobody reads. A buffer of 5000 bytes
    // gets two, at offsets 0 and 4096.
    auto* bytes = static_cast<volatile uint8_t*>(buffer);
    for (uint64_t offset = 0; offset < size; offset += kTouchStride)
        bytes[offset] = kTouchByte;
}

void* SampleMemory::allocByteBuffer(uint64_t size)
{
    // Counted only when made, so a failed request leaves no count behind.
    void* buffer = allocAlignedBlock(size);
    if (!buffer)
        return nullptr;
    byteBuffers.fetch_add(1, std::memory_order_relaxed);
    if (size > 0)
        touchPages(buffer, size);
    return buffer;
}

void* SampleMemory::allocUntouchedByteBuffer(uint64_t size)
{
    void* buffer = allocAlignedBlock(size);
    if (buffer)
        byteBuffers.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

void SampleMemory::freeByteBuffer(void* buffer)
{
    byteBuffers.fetch_sub(1, std::memory_order_relaxed);
    freeAlignedBlock(buffer);
}

float* SampleMemory::allocSampleBuffer(uint64_t count)
{
    if (count == 0)
        return nullptr;
    // Bounds the count so that neither the multiplication nor the header space added later can
    // overflow. allocAlignedBlock is not reached, so the flag is raised here.
    if (count > (UINT64_MAX - kAlignedBlockExtra) / sizeof(float)) {
        outOfMemory.store(true, std::memory_order_relaxed);
        return nullptr;
    }
    void* buffer = allocAlignedBlock(count * sizeof(float));
    if (!buffer)
        return nullptr;
    sampleBuffers.fetch_add(1, std::memory_order_relaxed);
    touchPages(buffer, count * sizeof(float));
    return static_cast<float*>(buffer);
}

void SampleMemory::freeSampleBuffer(void* buffer)
{
    sampleBuffers.fetch_sub(1, std::memory_order_relaxed);
    freeAlignedBlock(buffer);
}

bool SampleMemory::takeOutOfMemoryFlag()
{
    // Reads and clears in one step, so a failure raised by another thread in between is not lost.
    return outOfMemory.exchange(false, std::memory_order_relaxed);
}

uint64_t SampleMemory::getAvailablePhysicalMemory()
{
    MemoryStatus status;
    status.update();
    return status.availablePhysical;
}

bool SampleMemory::checkLowMemory()
{
    if (getAvailablePhysicalMemory() < kLowMemoryBytes)
        lowMemory.store(true, std::memory_order_relaxed);
    return false;
}
