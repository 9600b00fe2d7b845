#pragma once
// The process-wide allocator of sample data: voice windows, zone and stream
// buffers and the blocks of the memory streams. Every block sits on a 64-byte
// boundary with a three-word header in front of it, is counted while it
// lives, and a failed allocation raises a flag that zone loading polls.
//
// The same aligned layout serves the sampler's objects (VstPlugObject), so it
// lives here as a pair of free functions the allocator and the object base share.

#include <atomic>
#include <cstdint>

// Header and alignment of an aligned block: the block of n bytes is carved
// from a raw block of n + kAlignedBlockExtra bytes; the word just below the
// block holds the raw address, the next 0, the third the requested size.
inline constexpr uint64_t kAlignedBlockExtra = 128;
inline constexpr uint64_t kAlignedBlockAlignment = 64;

// The aligned block, or null when the general heap refuses (or n is too large).
void* placeAlignedBlock(uint64_t size) noexcept;
// Gives the raw block back to the general heap; the pointer must come from placeAlignedBlock.
void releaseAlignedBlock(void* block) noexcept;
// The size requested for a block from placeAlignedBlock.
uint64_t alignedBlockSize(const void* block) noexcept;

class SampleMemory
{
public:
    static constexpr uint64_t kTouchStride = 4096;
    static constexpr uint8_t kTouchByte = 0xAA;
    static constexpr uint64_t kLowMemoryBytes = 1000000;

    // The one instance of the process.
    static SampleMemory& instance();

    // A 64-byte aligned block of `size` bytes; null (and the out-of-memory
    // flag raised) when the heap refuses.
    void* allocAlignedBlock(uint64_t size);
    void freeAlignedBlock(void* block);
    // Aligned blocks whose every 4096-byte step is written once, so the pages
    // are committed before the audio thread reads them.
    void* allocByteBuffer(uint64_t size);
    // A byte buffer of which only the pages later written are committed: for
    // content of a guessed size, which no audio thread reads. Freed as any.
    void* allocUntouchedByteBuffer(uint64_t size);
    void freeByteBuffer(void* buffer);
    // `count` floats; null for 0 (nothing counted).
    float* allocSampleBuffer(uint64_t count);
    void freeSampleBuffer(void* buffer);

    // The flag, cleared by the call.
    bool takeOutOfMemoryFlag();
    int64_t getAllocatedBytes() const { return allocatedBytes.load(std::memory_order_relaxed); }
    int32_t getLiveBlocks() const { return liveBlocks.load(std::memory_order_relaxed); }
    int32_t getByteBuffers() const { return byteBuffers.load(std::memory_order_relaxed); }
    int32_t getSampleBuffers() const { return sampleBuffers.load(std::memory_order_relaxed); }

    uint64_t getAvailablePhysicalMemory();
    // Raises the low-memory flag when less than 1000000 bytes of physical
    // memory are available; never clears it. Always false.
    bool checkLowMemory();
    bool isLowMemory() const { return lowMemory.load(std::memory_order_relaxed); }
    // Raises the flag as a low reading would (tests cannot empty the machine's memory).
    void raiseLowMemoryFlag() { lowMemory.store(true, std::memory_order_relaxed); }

private:
    SampleMemory() = default;
    static void touchPages(void* buffer, uint64_t size);

    // Buffers are made and freed on several threads (GUI, streaming), so the
    // counters are atomic even though nothing decides on them.
    std::atomic<int32_t> liveBlocks{0};
    std::atomic<int64_t> allocatedBytes{0};
    std::atomic<int32_t> byteBuffers{0};
    std::atomic<int32_t> sampleBuffers{0};
    std::atomic<bool> outOfMemory{false};
    std::atomic<bool> lowMemory{false};
};
