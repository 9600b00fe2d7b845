/*
 * Drives one counter through writes, seeks, a clone and a rewind, so the position and size
 * expected at a step depend on the steps before it.
 */
#include "framework/persistence/FStreamCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(FStreamCounterTest, CountsWritesAndTheLargestPosition)
{
    FStreamCounter counter;
    char bytes[10] = {};
    EXPECT_EQ(counter.write(bytes, 10), 10);
    EXPECT_EQ(counter.write(bytes, 5), 5);
    EXPECT_EQ(counter.seek(3, FStreamer::kSeekSet), 3);
    counter.write(bytes, 1);
    EXPECT_EQ(counter.tell(), 4);
    EXPECT_EQ(counter.getSize(), 15);
    // The size is 15 and end offsets count backwards: 15 - 20 is clamped to 0, and 15 - 2 gives
    // 13.
    EXPECT_EQ(counter.seek(20, FStreamer::kSeekEnd), 0);
    EXPECT_EQ(counter.seek(2, FStreamer::kSeekEnd), 13);
    EXPECT_EQ(counter.seek(-20, FStreamer::kSeekCurrent), 0);
    EXPECT_EQ(counter.seek(30, FStreamer::kSeekCurrent), 30);
    // Seeking to 30 raised the size from 15 although nothing was written there.
    EXPECT_EQ(counter.getSize(), 30);
    EXPECT_EQ(counter.seek(1, 7), -1);
    EXPECT_EQ(counter.tell(), 30);
    EXPECT_EQ(counter.read(bytes, 4), 0);

    FStreamCounter* copy = static_cast<FStreamCounter*>(counter.clone());
    EXPECT_EQ(copy->getSize(), 30);
    EXPECT_EQ(copy->tell(), 30);
    copy->release();

    counter.rewind();
    EXPECT_EQ(counter.tell(), 0);
    EXPECT_EQ(counter.getSize(), 0);
}

} // namespace
