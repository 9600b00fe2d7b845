/*
 * Runs four threads against one pool, mixing both ways of taking and of returning a buffer with an
 * occasional trim. Each thread writes its own number into its buffer and reads it back, so a block
 * given to two users at once can show up as a foreign value.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/core/FBufferPool.h"
#include "framework/core/FMemoryStream.h"

namespace fbufferpoolthreadtest {

// Several threads take, fill and return buffers of one pool; each buffer
// handed out is its user's alone.
TEST(FBufferPoolThreads, BuffersPassBetweenThreads)
{
    FBufferPool pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&pool, t] {
            for (int i = 0; i < 500; ++i) {
                // Sizes run from 16 to 215, so small returned buffers often cannot serve the next
                // request.
                const uint32_t size = uint32_t(16 + (i * 7 + t) % 200);
                CmBuffer* buffer = pool.getBuffer(size);
                ASSERT_GE(buffer->getCapacity(), size);
                for (uint32_t b = 0; b < size; ++b)
                    buffer->getData()[b] = uint8_t(t);
                for (uint32_t b = 0; b < size; ++b)
                    ASSERT_EQ(buffer->getData()[b], uint8_t(t));
                if (i % 2) {
                    pool.putBuffer(buffer);
                } else {
                    FByteBuffer target;
                    pool.acquire(target, size);
                    pool.release(*buffer);
                    // release takes only the memory; the emptied CmBuffer object still holds the
                    // reference dropped here.
                    buffer->removeReference();
                }
                if (i % 97 == 0)
                    pool.trim(3);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // With every thread joined, nothing can refill the pool after this trim.
    pool.trim(0);
    EXPECT_EQ(pool.count(), 0);
}

} // namespace fbufferpoolthreadtest
