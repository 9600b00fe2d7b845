/*
 * Checks how plug objects and sample buffers are laid out on the heap and how they are counted.
 * The counters and the out of memory flags are shared by the whole process, so the tests take a
 * baseline first and compare differences, and clear a flag before provoking a failure. Sizes close
 * to the integer limit force allocations to fail without using up real memory. Figures read from
 * the running machine are compared with each other or with zero.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "sampler/files/MemoryStatus.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlugObject.h"

namespace {

// Gives access to the 64 bit words in front of an object: index -1 holds the address of the raw
// block, -2 is zero and -3 holds the requested size.
const uint64_t* headerOf(const void* object)
{
    return static_cast<const uint64_t*>(object);
}

TEST(VstPlugObjectTest, HeapObjectsSitOnA64ByteBoundaryWithTheirHeader)
{
    // The sizes lie on both sides of the 64 byte boundary, plus one larger than a page of 4096
    // bytes.
    for (size_t size : {size_t(1), size_t(63), size_t(64), size_t(4240)}) {
        void* object = VstPlugObject::operator new(size);
        ASSERT_NE(nullptr, object) << size;
        const uintptr_t address = uintptr_t(object);
        EXPECT_EQ(0u, address % 64) << size;
        const uintptr_t raw = uintptr_t(headerOf(object)[-1]);
        // This range is what rounding raw + 128 down to a multiple of 64 yields: raw 1000 would
        // give 1088, a gap of 88. Even the smallest gap leaves room for the 24 bytes of header
        // words.
        EXPECT_GE(address - raw, 65u) << size;
        EXPECT_LE(address - raw, 128u) << size;
        EXPECT_EQ(0u, headerOf(object)[-2]) << size;
        EXPECT_EQ(size, headerOf(object)[-3]) << size;
        VstPlugObject::operator delete(object);
    }
}

TEST(VstPlugObjectTest, LiveCountFollowsHeapObjectsOnly)
{
    const int32_t before = VstPlugObject::getLiveObjectCount();
    VstPath* path = new VstPath("/a/b.wav");
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(0u, uintptr_t(path) % 64);
    EXPECT_EQ(before + 1, VstPlugObject::getLiveObjectCount());
    {
        // An object on the stack does not pass through operator new, so the count must stay where
        // it is.
        VstPath onStack("/c.wav");
        EXPECT_EQ(before + 1, VstPlugObject::getLiveObjectCount());
    }
    CmObject* copy = path->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_TRUE(copy->isTypeOf("VstPlugObject"));
    EXPECT_EQ(before + 2, VstPlugObject::getLiveObjectCount());
    // Each object holds a single reference here, so removing it destroys the object and lowers the
    // count.
    copy->removeReference();
    path->removeReference();
    EXPECT_EQ(before, VstPlugObject::getLiveObjectCount());
}

TEST(VstPlugObjectTest, RefusedAllocationGivesNullAndRaisesTheFlagOnce)
{
    // Taking the flag also clears it, so a failure left over from an earlier test cannot satisfy
    // the check below.
    VstPlugObject::takeOutOfMemoryFlag();
    const int32_t before = VstPlugObject::getLiveObjectCount();
    // Room for header and alignment no longer fits into size_t: adding 128 to this size would wrap
    // around to 111. The answer must be null, not a tiny block and not an exception.
    EXPECT_EQ(nullptr, VstPlugObject::operator new(SIZE_MAX - 16));
    EXPECT_EQ(before, VstPlugObject::getLiveObjectCount());
    EXPECT_TRUE(VstPlugObject::takeOutOfMemoryFlag());
    EXPECT_FALSE(VstPlugObject::takeOutOfMemoryFlag());
}

TEST(VstPlugObjectTest, MemoryStatusLoadIsTheWholePercentage)
{
    MemoryStatus status;
    EXPECT_EQ(0u, status.totalPhysical);
    EXPECT_EQ(0.0f, status.memoryLoad);
    // The arguments are total and available, physical then virtual. Used shares are (1000 - 630) /
    // 1000 = 0.37 and (4000 - 1000) / 4000 = 0.75.
    status.fill(1000, 630, 4000, 1000);
    EXPECT_FLOAT_EQ(0.37f, status.memoryLoad);
    EXPECT_FLOAT_EQ(0.75f, status.virtualUsed);

    EXPECT_TRUE(status.update());
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
    EXPECT_GT(status.totalVirtual, 0u);
    EXPECT_LE(status.availableVirtual, status.totalVirtual);
    EXPECT_GT(status.virtualUsed, 0.0f);
    EXPECT_GE(status.memoryLoad, 0.0f);
    EXPECT_LE(status.memoryLoad, 1.0f);
}

TEST(SampleMemoryTest, SampleBufferLayoutCountersAndTouchedPages)
{
    SampleMemory& memory = SampleMemory::instance();
    const int64_t bytes = memory.getAllocatedBytes();
    const int32_t blocks = memory.getLiveBlocks();
    const int32_t samples = memory.getSampleBuffers();
    const int32_t byteBuffers = memory.getByteBuffers();

    // A request for no samples gives null and must leave the counters alone.
    EXPECT_EQ(nullptr, memory.allocSampleBuffer(0));
    EXPECT_EQ(bytes, memory.getAllocatedBytes());
    EXPECT_EQ(samples, memory.getSampleBuffers());

    float* window = memory.allocSampleBuffer(1048);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(0u, uintptr_t(window) % 64);
    EXPECT_EQ(4192u, alignedBlockSize(window));
    // 1048 floats take 4192 bytes, and the counter adds 128 bytes of overhead per block: 4192 +
    // 128 = 4320.
    EXPECT_EQ(bytes + 4320, memory.getAllocatedBytes());
    EXPECT_EQ(blocks + 1, memory.getLiveBlocks());
    const auto* raw = reinterpret_cast<const uint8_t*>(window);
    EXPECT_EQ(0xAA, raw[0]);
    // Offset 4096 lies in the next 4096 byte step, so the fill has to reach beyond the start of
    // the block.
    EXPECT_EQ(0xAA, raw[4096]);

    // 4097 is the smallest size that has a byte at offset 4096.
    auto* one = static_cast<uint8_t*>(memory.allocByteBuffer(4097));
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(0xAA, one[0]);
    EXPECT_EQ(0xAA, one[4096]);
    EXPECT_EQ(byteBuffers + 1, memory.getByteBuffers());

    memory.freeByteBuffer(one);
    memory.freeSampleBuffer(window);
    EXPECT_EQ(bytes, memory.getAllocatedBytes());
    EXPECT_EQ(blocks, memory.getLiveBlocks());
    EXPECT_EQ(samples, memory.getSampleBuffers());
    EXPECT_EQ(byteBuffers, memory.getByteBuffers());
}

TEST(SampleMemoryTest, FailedAllocationIsReportedOnceAndCountsNothing)
{
    SampleMemory& memory = SampleMemory::instance();
    memory.takeOutOfMemoryFlag();
    const int32_t blocks = memory.getLiveBlocks();
    const int32_t byteBuffers = memory.getByteBuffers();
    const int32_t samples = memory.getSampleBuffers();
    EXPECT_EQ(nullptr, memory.allocByteBuffer(UINT64_MAX - 8));
    // The count is in samples of four bytes, so the byte size overflows 64 bits; an unchecked
    // product would wrap to 2^64 - 4.
    EXPECT_EQ(nullptr, memory.allocSampleBuffer(UINT64_MAX / 2));
    EXPECT_EQ(blocks, memory.getLiveBlocks());
    EXPECT_EQ(byteBuffers, memory.getByteBuffers());
    EXPECT_EQ(samples, memory.getSampleBuffers());
    // Two failures came before, yet the flag reads true once: it records that something failed,
    // not how often.
    EXPECT_TRUE(memory.takeOutOfMemoryFlag());
    EXPECT_FALSE(memory.takeOutOfMemoryFlag());
}

TEST(SampleMemoryTest, LowMemoryCheckAnswersFalse)
{
    SampleMemory& memory = SampleMemory::instance();
    EXPECT_GT(memory.getAvailablePhysicalMemory(), 0u);
    EXPECT_FALSE(memory.checkLowMemory());
}

} // namespace
