#include "framework/persistence/FBlockStreamReader.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/framework/persistence/CountingStream.h"

using testsupport::CountingStream;

namespace {

const std::string kTwenty = "ABCDEFGHIJKLMNOPQRST";

TEST(FBlockStreamReaderTest, SeeksInsideTheBlockAndSplitsLargeReads)
{
    auto* inner = new CountingStream(kTwenty);
    FBlockStreamReader reader(inner, 8);
    char buffer[32] = {};
    EXPECT_EQ(reader.read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "ABC");
    const int seeksBefore = inner->seeks;
    EXPECT_EQ(reader.seek(-2, FStreamer::kSeekCurrent), 1);
    EXPECT_EQ(inner->seeks, seeksBefore);

    inner->reads = 0;
    EXPECT_EQ(reader.read(buffer, 16), 16);
    EXPECT_EQ(std::string(buffer, 16), kTwenty.substr(1, 16));
    EXPECT_EQ(inner->reads, 2); // one direct block, one refill
    EXPECT_EQ(reader.tell(), 17);
    // The refilled block keeps the last three bytes.
    EXPECT_EQ(reader.read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "RST");
    EXPECT_EQ(inner->reads, 3);
    EXPECT_EQ(reader.read(buffer, 1), 0);
    inner->release();
}

TEST(FBlockStreamReaderTest, SeeksOutsideTheBlockMoveTheInnerStream)
{
    auto* inner = new CountingStream(kTwenty);
    FBlockStreamReader reader(inner, 8);
    char buffer[8] = {};
    reader.read(buffer, 2);
    EXPECT_EQ(reader.seek(12, FStreamer::kSeekSet), 12);
    EXPECT_EQ(reader.read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "MN");
    EXPECT_EQ(reader.seek(0, FStreamer::kSeekSet), 0);
    EXPECT_EQ(reader.read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(reader.seek(0, FStreamer::kSeekEnd), -1);
    EXPECT_EQ(reader.write("x", 1), 0);
    inner->release();
}

TEST(FBlockStreamReaderTest, FlushDropsTheBlockAndTakesTheInnerPosition)
{
    auto* inner = new CountingStream(kTwenty);
    FBlockStreamReader reader(inner, 8);
    char c = 0;
    reader.read(&c, 1);
    EXPECT_EQ(reader.tell(), 1);
    reader.flush();
    EXPECT_EQ(reader.tell(), 8);
    reader.read(&c, 1);
    EXPECT_EQ(c, 'I');
    inner->release();
}

} // namespace
