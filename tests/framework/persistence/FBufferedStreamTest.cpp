#include "framework/persistence/FBufferedStream.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/persistence/UProgressHook.h"
#include "tests/framework/persistence/CountingStream.h"

using testsupport::CountingStream;

namespace {

struct InnerRef
{
    CountingStream* stream;
    explicit InnerRef(const std::string& content) : stream(new CountingStream(content)) {}
    ~InnerRef() { stream->release(); }
};

TEST(FBufferedStreamTest, SmallReadsCostOneInnerReadPerBlock)
{
    InnerRef inner("0123456789");
    FBufferedStream stream(inner.stream, 4, false);
    std::string got;
    char c = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(stream.read(&c, 1), 1) << i;
        got += c;
    }
    EXPECT_EQ(stream.read(&c, 1), 0);
    EXPECT_EQ(got, "0123456789");
    EXPECT_EQ(inner.stream->reads, 3);
}

TEST(FBufferedStreamTest, LargeReadBypassesTheBlock)
{
    InnerRef inner("0123456789");
    FBufferedStream stream(inner.stream, 4, false);
    stream.seek(2, FStreamer::kSeekSet);
    char buffer[16] = {};
    EXPECT_EQ(stream.read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "234567");
    EXPECT_EQ(stream.tell(), 8);
    EXPECT_EQ(inner.stream->reads, 1);
}

TEST(FBufferedStreamTest, SeekFromTheEndChangesNothing)
{
    InnerRef inner("0123456789");
    FBufferedStream stream(inner.stream, 4, false);
    stream.seek(3, FStreamer::kSeekSet);
    EXPECT_EQ(stream.seek(5, FStreamer::kSeekEnd), 3);
    EXPECT_EQ(stream.tell(), 3);
}

TEST(FBufferedStreamTest, WriteBackWritesOnlyTheChangedBytes)
{
    InnerRef inner(std::string(20, '.'));
    FBufferedStream stream(inner.stream, 8, true);
    stream.seek(2, FStreamer::kSeekSet);
    EXPECT_EQ(stream.write("abc", 3), 3);
    EXPECT_TRUE(inner.stream->writes.empty());
    stream.seek(16, FStreamer::kSeekSet);
    ASSERT_EQ(inner.stream->writes.size(), 1u);
    EXPECT_EQ(inner.stream->writes[0].offset, 2);
    EXPECT_EQ(inner.stream->writes[0].count, 3);
    EXPECT_EQ(inner.stream->content(), ".." "abc" + std::string(15, '.'));
}

TEST(FBufferedStreamTest, WritesSpanningBlocksAndLargeWritesLandInOrder)
{
    InnerRef inner("");
    FBufferedStream stream(inner.stream, 4, true);
    EXPECT_EQ(stream.write("abcdef", 3), 3);
    EXPECT_EQ(stream.write("defghij", 7), 7); // larger than a block: direct
    EXPECT_EQ(stream.write("kl", 2), 2);
    stream.flush();
    EXPECT_EQ(inner.stream->content(), "abcdefghijkl");
    EXPECT_EQ(stream.tell(), 12);
}

// The block memory is reused from block to block: bytes the writes did not
// touch must come from the inner stream (or be zeros past its end), never
// from an earlier block.
TEST(FBufferedStreamTest, GapsNeverReceiveBytesOfAnEarlierBlock)
{
    struct Case
    {
        const char* name;
        std::string initial;
        std::string expected;
    };
    const Case cases[] = {
        {"empty inner", "", std::string("ABCDEFGH") + '\0' + "z" + std::string(3, '\0') + "xy"},
        {"short inner", "0123456789", std::string("ABCDEFGH") + "8z" + std::string(3, '\0') + "xy"},
        {"long inner", "0123456789abcdefghij", std::string("ABCDEFGH") + "8zabc" + "xy" + "fghij"},
    };
    for (const auto& c : cases) {
        InnerRef inner(c.initial);
        FBufferedStream stream(inner.stream, 8, true);
        EXPECT_EQ(stream.write("ABCDEFGH", 8), 8) << c.name;
        stream.seek(13, FStreamer::kSeekSet);
        EXPECT_EQ(stream.write("xy", 2), 2) << c.name;
        // An earlier write in the same block widens the range written back.
        stream.seek(9, FStreamer::kSeekSet);
        EXPECT_EQ(stream.write("z", 1), 1) << c.name;
        stream.flush();
        EXPECT_EQ(inner.stream->content(), c.expected) << c.name;
    }
}

TEST(FBufferedStreamTest, GapBetweenWritesInOneBlockKeepsTheInnerBytes)
{
    InnerRef inner("0123456789");
    FBufferedStream stream(inner.stream, 8, true);
    stream.seek(1, FStreamer::kSeekSet);
    stream.write("ab", 2);
    stream.seek(5, FStreamer::kSeekSet);
    stream.write("cd", 2);
    stream.flush();
    EXPECT_EQ(inner.stream->content(), "0ab34cd789");
}

TEST(FBufferedStreamTest, CancelledMonitorStopsTransfers)
{
    InnerRef inner("0123456789");
    FBufferedStream stream(inner.stream, 4, true);
    UProgressHook monitor;
    bool cancelled = true;
    monitor.setCancelFlag(&cancelled);
    stream.setMonitor(&monitor);
    char c = 0;
    EXPECT_EQ(stream.read(&c, 1), -1);
    EXPECT_EQ(stream.write("x", 1), -1);
    EXPECT_EQ(stream.tell(), 0);
    cancelled = false;
    stream.seek(6, FStreamer::kSeekSet);
    EXPECT_EQ(monitor.getProgress(), 6);
}

TEST(FBufferedStreamTest, CreatedByNameAndGivenAnInnerLater)
{
    CmObject* object = CmClassRegistry::getInstance()->createObject("FBufferedStream");
    ASSERT_NE(object, nullptr);
    auto* stream = static_cast<FBufferedStream*>(object);
    char c = 0;
    EXPECT_EQ(stream->read(&c, 1), 0);
    InnerRef inner("xyz");
    stream->setInner(inner.stream);
    EXPECT_EQ(stream->read(&c, 1), 1);
    EXPECT_EQ(c, 'x');
    stream->release();
}

} // namespace
