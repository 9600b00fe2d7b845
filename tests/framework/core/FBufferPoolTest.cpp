/*
 * Checks, on a single thread, which pooled buffer a request receives, when a new block is made
 * instead, and what each call leaves in the pool. The helper fill stocks the pool in a known
 * order, and capacities reads that order back. Each expectation can therefore cover both the
 * result and the buffers left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/FBufferPool.h"
#include "framework/core/FMemoryStream.h"

namespace fbufferpooltest {

std::vector<uint32_t> capacities(FBufferPool& pool)
{
    std::vector<uint32_t> all;
    for (int32_t i = 0; i < pool.count(); ++i)
        all.push_back(static_cast<CmBuffer*>(pool.at(i))->getCapacity());
    return all;
}

void fill(FBufferPool& pool, std::vector<uint32_t> sizes)
{
    for (uint32_t size : sizes)
        pool.putBuffer(new CmBuffer(size));
}

TEST(FBufferPool, AcquireTable)
{
    // With 50, 200 and 150 pooled, a request for 100 takes the 200, the first that fits, although
    // 150 would be the closer match. The other two keep their order.
    struct Case
    {
        const char* what;
        uint32_t targetCapacity;
        uint32_t size;
        uint32_t expectedCapacity;
        std::vector<uint32_t> left;
    } cases[] = {
        {"the first large enough, in pool order", 0, 100, 200, {50, 150}},
        {"exactly as large", 0, 150, 200, {50, 150}},
        {"none large enough: the target grows", 0, 300, 300, {50, 200, 150}},
        {"a target with memory never takes from the pool", 10, 100, 100, {50, 200, 150}},
        {"size 0 does nothing", 0, 0, 0, {50, 200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FBufferPool pool;
        fill(pool, {50, 200, 150});
        FByteBuffer target(c.targetCapacity);
        pool.acquire(target, c.size);
        EXPECT_EQ(target.getCapacity(), c.expectedCapacity);
        EXPECT_EQ(capacities(pool), c.left);
    }
}

TEST(FBufferPool, ReleaseAndTrim)
{
    FBufferPool pool;
    CmBuffer empty;
    pool.release(empty);
    EXPECT_EQ(pool.count(), 0);
    CmBuffer used(64);
    uint8_t* memory = used.getData();
    pool.release(used);
    EXPECT_EQ(used.getCapacity(), 0u) << "the caller's buffer is left empty";
    ASSERT_EQ(pool.count(), 1);
    EXPECT_EQ(static_cast<CmBuffer*>(pool.at(0))->getData(), memory);

    // The only pooled buffer holds 64 bytes, enough for 32, so the same memory comes back.
    CmBuffer* taken = pool.getBuffer(32);
    EXPECT_EQ(taken->getData(), memory);
    EXPECT_EQ(pool.count(), 0);
    pool.putBuffer(taken);
    pool.putBuffer(new CmBuffer());
    EXPECT_EQ(pool.count(), 1) << "a buffer without memory is dropped";
    CmBuffer* fresh = pool.getBuffer(128);
    EXPECT_EQ(fresh->getCapacity(), 128u);
    // The pooled 64 is too small for 128, so this buffer is new and the test must drop its
    // reference.
    fresh->removeReference();

    fill(pool, {1, 2, 3});
    // A negative limit removes nothing: the 64 and the three new buffers remain.
    pool.trim(-1);
    EXPECT_EQ(pool.count(), 4);
    // Trimming cuts from the end, so the two oldest entries survive.
    pool.trim(2);
    EXPECT_EQ(capacities(pool), (std::vector<uint32_t>{64, 1}));
    pool.trim(0);
    EXPECT_EQ(pool.count(), 0);
}

} // namespace fbufferpooltest
