#include "framework/core/FStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/FByteBuffer.h"
#include "framework/core/FMemoryStream.h"
#include "tests/framework/core/StreamTestSupport.h"

namespace fstreamtest {

using streamtest::contentOf;
using streamtest::StreamHolder;
using streamtest::streamOf;

namespace {

// A plain stream over a string that counts its reads and takes at most
// `writeLimit` bytes per write, so the base class's own algorithms run.
class StringStream : public FStream
{
public:
    explicit StringStream(std::string bytes = {}) : bytes(std::move(bytes)) {}

    int64_t read(void* buffer, int64_t count) override
    {
        ++reads;
        int64_t n = std::clamp<int64_t>(int64_t(bytes.size()) - position, 0, count);
        std::memcpy(buffer, bytes.data() + position, size_t(n));
        position += n;
        return n;
    }
    int64_t write(const void* buffer, int64_t count) override
    {
        int64_t n = std::min(count, writeLimit);
        if (n <= 0)
            return 0;
        if (size_t(position + n) > bytes.size())
            bytes.resize(size_t(position + n));
        std::memcpy(bytes.data() + position, buffer, size_t(n));
        position += n;
        return n;
    }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        int64_t base = mode == kSeekCurrent ? position : mode == kSeekEnd ? int64_t(bytes.size()) : 0;
        position = std::clamp<int64_t>(base + offset, 0, int64_t(bytes.size()));
        return position;
    }
    int64_t tell() override { return position; }
    void rewind() override
    {
        ++rewinds;
        position = 0;
    }
    CmObject* clone() const override { return nullptr; }

    std::string bytes;
    int64_t position = 0;
    int64_t writeLimit = INT64_MAX;
    int reads = 0;
    int rewinds = 0;
};

std::string bytesOf(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Typed values

TEST(FStreamer, ScalarsInBothByteOrders)
{
    struct Case
    {
        int16_t order;
        std::string expected;
    };
    const Case cases[] = {
        {0, bytesOf({0x04, 0x03, 0x02, 0x01, 0x34, 0x12, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x01,
                     0x00, 0xFF})},
        {1, bytesOf({0x01, 0x02, 0x03, 0x04, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x3F, 0x80, 0x00, 0x00, 0x00,
                     0x01, 0xFF})},
    };
    for (const Case& c : cases) {
        StreamHolder s(new FMemoryStream());
        s->setByteOrder(c.order);
        ASSERT_TRUE(s->writeInt32(0x01020304));
        ASSERT_TRUE(s->writeUInt16(0x1234));
        ASSERT_TRUE(s->writeInt64(1));
        ASSERT_TRUE(s->writeFloat(1.0f));
        ASSERT_TRUE(s->writeBool(true));
        ASSERT_TRUE(s->writeUChar8(0xFF));
        EXPECT_EQ(contentOf(*s), c.expected);

        s->rewind();
        int32_t i32 = 0;
        uint16_t u16 = 0;
        int64_t i64 = 0;
        float f = 0;
        bool b = false;
        uint8_t u8 = 0;
        EXPECT_TRUE(s->readInt32(&i32));
        EXPECT_TRUE(s->readUInt16(&u16));
        EXPECT_TRUE(s->readInt64(&i64));
        EXPECT_TRUE(s->readFloat(&f));
        EXPECT_TRUE(s->readBool(&b));
        EXPECT_TRUE(s->readUChar8(&u8));
        EXPECT_EQ(i32, 0x01020304);
        EXPECT_EQ(u16, 0x1234);
        EXPECT_EQ(i64, 1);
        EXPECT_EQ(f, 1.0f);
        EXPECT_TRUE(b);
        EXPECT_EQ(u8, 0xFF);
    }
}

TEST(FStreamer, ShortReadsStoreZero)
{
    StreamHolder s(streamOf("abc"));
    int32_t value = 77;
    EXPECT_FALSE(s->readInt32(&value));
    EXPECT_EQ(value, 0);
    EXPECT_EQ(s->tell(), 3); // the three bytes are consumed

    StreamHolder two(streamOf(bytesOf({0x00, 0x02})));
    bool flag = false;
    EXPECT_TRUE(two->readBool(&flag)); // any non-zero value is true
    EXPECT_TRUE(flag);
    EXPECT_FALSE(two->readBool(&flag));
    EXPECT_FALSE(flag);

    double d = 5;
    EXPECT_FALSE(two->readDouble(&d));
    EXPECT_EQ(d, 0.0);
    char c = 'x';
    EXPECT_FALSE(two->readChar8(&c));
    EXPECT_EQ(c, 'x'); // 8-bit reads leave the target alone
}

TEST(FStreamer, Arrays)
{
    StreamHolder s(streamOf(bytesOf({0x01, 0x00, 0x02, 0x00})));
    int16_t values[3] = {9, 9, 9};
    EXPECT_FALSE(s->readInt16Array(values, 3));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0);

    EXPECT_TRUE(s->readInt16Array(values, 0));
    EXPECT_TRUE(s->writeInt32Array(nullptr, -1));

    StreamHolder out(new FMemoryStream());
    out->setByteOrder(1);
    const uint32_t words[2] = {0x01020304, 0x05060708};
    ASSERT_TRUE(out->writeUInt32Array(words, 2));
    EXPECT_EQ(contentOf(*out), bytesOf({1, 2, 3, 4, 5, 6, 7, 8}));
    out->rewind();
    uint32_t back[2] = {};
    ASSERT_TRUE(out->readUInt32Array(back, 2));
    EXPECT_EQ(back[0], words[0]);
    EXPECT_EQ(back[1], words[1]);
}

TEST(FSizedSection, WritesAndSkipsItsSize)
{
    StreamHolder s(new FMemoryStream());
    s->write("12345678", 8);
    FSizedSection writer(*s);
    EXPECT_EQ(writer.endWrite(), 0u); // nothing begun yet
    EXPECT_EQ(s->getSize(), 8);
    EXPECT_EQ(writer.beginWrite(), 4);
    s->write("abcdefghijklmnopqrst", 20);
    EXPECT_EQ(writer.endWrite(), 20u);
    EXPECT_EQ(s->tell(), 32);
    EXPECT_EQ(contentOf(*s).substr(8, 4), bytesOf({20, 0, 0, 0}));

    s->seek(8, FStreamer::kSeekSet);
    FSizedSection reader(*s);
    EXPECT_EQ(reader.beginRead(), 20u);
    reader.endRead();
    EXPECT_EQ(s->tell(), 32);
}

// ---------------------------------------------------------------------------
// Text lines

TEST(FStream, ReadLine)
{
    struct Case
    {
        std::string bytes;
        int64_t size;
        std::string text;
        std::string rest;
    };
    const Case cases[] = {
        {"abc\r\n", 64, "abc", ""},
        {"abc\nx", 64, "abc\n", "x"},
        {"\n", 64, "\n", ""},
        {"abcdef", 4, "abc", "def"},
        {"ab\r\ncd\n", 64, "ab", "cd\n"},
        {std::string("ab\0cd", 5), 64, "ab", "cd"},
        {"", 64, "", ""},
    };
    for (const Case& c : cases) {
        StreamHolder s(streamOf(c.bytes));
        char buffer[64];
        std::memset(buffer, 'Z', sizeof buffer);
        int64_t n = s->readLine(buffer, c.size);
        EXPECT_EQ(n, int64_t(c.text.size())) << c.bytes;
        EXPECT_EQ(std::string(buffer), c.text) << c.bytes;
        std::string rest(size_t(s->getSize() - s->tell()), 0);
        s->read(rest.data(), int64_t(rest.size()));
        EXPECT_EQ(rest, c.rest) << c.bytes;
    }
    StreamHolder s(streamOf("abc"));
    char one = 'Z';
    EXPECT_EQ(s->readLine(&one, 0), 0);
    EXPECT_EQ(one, 'Z');
}

TEST(FStream, ReadTextLine)
{
    struct Case
    {
        std::string bytes;
        int32_t mode;
        std::string text;
        int64_t next;
    };
    const Case cases[] = {
        {"  ab c\t\r\n\nx", 1, "ab c", 10},
        {"  ab c\t\r\n\n", 1, "ab c", 10},
        {"  ab c\t\r\n\nx", 0, "  ab c\t", 10},
        {"tail", 0, "tail", 4},
        {" \t \nnext", 1, "", 4},
        {"\r\rz", 0, "", 2},
    };
    for (const Case& c : cases) {
        StreamHolder s(streamOf(c.bytes));
        FByteBuffer line;
        ASSERT_TRUE(s->readTextLine(line, c.mode)) << c.bytes;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(line.getData()), line.getLength()), c.text) << c.bytes;
        ASSERT_NE(line.getData(), nullptr);
        EXPECT_EQ(line.getData()[line.getLength()], 0); // terminated, not counted
        EXPECT_EQ(s->tell(), c.next) << c.bytes;
    }
    StreamHolder empty(streamOf(""));
    FByteBuffer line;
    EXPECT_FALSE(empty->readTextLine(line, 0));
}

TEST(FStream, ReadTextLineWalksAFile)
{
    StreamHolder s(streamOf("first\r\nsecond\n\nthird"));
    FByteBuffer line;
    std::string got;
    while (s->readTextLine(line, 0))
        got += std::string(reinterpret_cast<const char*>(line.getData()), line.getLength()) + "|";
    EXPECT_EQ(got, "first|second|third|");
}

// ---------------------------------------------------------------------------
// Length-prefixed strings

TEST(FStream, LengthStringRoundTripAndByteOrder)
{
    StreamHolder s(new FMemoryStream());
    ASSERT_TRUE(s->writeLengthString("hi"));
    ASSERT_TRUE(s->writeLengthString(nullptr));
    s->setByteOrder(1);
    ASSERT_TRUE(s->writeLengthString("x"));
    EXPECT_EQ(contentOf(*s), bytesOf({3, 0, 0, 0, 'h', 'i', 0, 0, 0, 0, 0, 0, 0, 0, 2, 'x', 0}));
    EXPECT_EQ(FStream::lengthStringSize("hi"), 7);

    s->rewind();
    s->setByteOrder(0);
    char* text = s->readLengthString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hi");
    std::free(text);
    EXPECT_EQ(s->readLengthString(), nullptr); // the null text
    s->setByteOrder(1);
    text = s->readLengthString();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "x");
    std::free(text);
}

TEST(FStream, LengthStringRefusesBadLengths)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string atCap = bytesOf({0x50, 0xC3, 0x00, 0x00}) + std::string(50000, 'a');
    const Case cases[] = {
        {"negative", bytesOf({0xFF, 0xFF, 0xFF, 0xFF})},
        {"above the cap", bytesOf({0x51, 0xC3, 0x00, 0x00}) + std::string(50001, 'a')},
        {"huge", bytesOf({0xFF, 0xFF, 0xFF, 0x7F})},
        {"short text", bytesOf({10, 0, 0, 0}) + "abc"},
        {"short length", bytesOf({10, 0})},
    };
    for (const Case& c : cases) {
        StreamHolder s(streamOf(c.bytes));
        EXPECT_EQ(s->readLengthString(), nullptr) << c.name;
    }
    // Exactly at the cap is accepted; a text without its 0 is still terminated.
    StreamHolder s(streamOf(atCap));
    char* text = s->readLengthString();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 49999u);
    std::free(text);
}

TEST(FStream, WriteString)
{
    StreamHolder s(new FMemoryStream());
    EXPECT_EQ(s->writeString("ab", false), 2);
    EXPECT_EQ(s->writeString("cd", true), 3);
    EXPECT_EQ(s->writeString(nullptr, true), 0);
    EXPECT_EQ(contentOf(*s), std::string("abcd\0", 5));
}

// ---------------------------------------------------------------------------
// Whole-content copies

TEST(FStream, CopyToRewindsAndEndsOnAShortBlock)
{
    std::string content(2048, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    StringStream source(content);
    source.position = 100;
    StringStream target;
    ASSERT_TRUE(source.copyTo(target));
    EXPECT_EQ(target.bytes, content);
    EXPECT_EQ(source.rewinds, 1);
    EXPECT_EQ(source.reads, 3); // two full blocks, then the empty one

    StringStream refusing;
    refusing.writeLimit = 10;
    source.position = 0;
    EXPECT_FALSE(source.copyTo(refusing));

    StringStream back;
    ASSERT_TRUE(back.copyContentFrom(source));
    EXPECT_EQ(back.bytes, content);
}

TEST(FStream, IsEqualContent)
{
    std::string longer(3000, 'q');
    struct Case
    {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {longer, longer, true},
        {longer, longer + "x", false},
        {std::string(1024, 'a'), std::string(1024, 'a'), true},
    };
    for (const Case& c : cases) {
        StringStream a(c.a), b(c.b);
        a.position = int64_t(c.a.size());
        EXPECT_EQ(a.isEqualContent(b), c.equal) << c.a.size() << " " << c.b.size();
    }
}

TEST(FStream, CopyBytesAndReadData)
{
    std::string content(2500, 0);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i);
    StringStream source(content);
    StreamHolder target(new FMemoryStream());
    ASSERT_TRUE(source.copyBytesTo(*target, 2100));
    EXPECT_EQ(contentOf(*target), content.substr(0, 2100));

    StreamHolder copy(new FMemoryStream());
    source.position = 2100;
    ASSERT_TRUE(copy->readData(source, 400));
    EXPECT_EQ(contentOf(*copy), content.substr(2100));
}

// ---------------------------------------------------------------------------
// IBStream face

TEST(IBStream, FaceOverTheByteFace)
{
    StreamHolder s(streamOf("hello"));
    IBStream* face = nullptr;
    ASSERT_EQ(s->queryInterface(IBStream::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_EQ(face, s->getIBStream());
    EXPECT_EQ(s->getRefCount(), 2);
    face->release();
    EXPECT_EQ(s->getRefCount(), 1);

    char buffer[8] = {};
    int32_t got = -5;
    EXPECT_EQ(face->read(buffer, 3, &got), kResultOk);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(face->read(buffer, 3, nullptr), kResultOk);
    got = -5;
    EXPECT_EQ(face->read(buffer, 3, &got), kResultFalse); // at the end
    EXPECT_EQ(got, -5);
    EXPECT_EQ(face->read(buffer, 0, &got), kResultFalse);

    int64_t position = -1;
    EXPECT_EQ(face->seek(1, 7, &position), kResultOk); // unknown modes seek from the start
    EXPECT_EQ(position, 1);
    EXPECT_EQ(face->seek(-2, 2, &position), kResultOk);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(face->seek(-10, 1, &position), kResultFalse);
    EXPECT_EQ(face->tell(nullptr), kInvalidArgument);
    face->seek(0, 0, nullptr);
    EXPECT_EQ(face->tell(&position), kResultOk);
    EXPECT_EQ(position, 0);

    int32_t written = 0;
    EXPECT_EQ(face->write("HE", 2, &written), kResultOk);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(contentOf(*s), "HEllo");
}

TEST(IBStream, ShortWriteIsAFailure)
{
    char memory[4];
    StreamHolder s(new FMemoryStream(memory, 4));
    IBStream* face = s->getIBStream();
    int32_t written = -1;
    EXPECT_EQ(face->write("abcdef", 6, &written), kResultFalse);
    EXPECT_EQ(written, -1);
}

TEST(FIBStreamAdapter, ByteFaceOverAForeignStream)
{
    StreamHolder s(streamOf("abcdef"));
    FIBStreamAdapter adapter(s->getIBStream());
    char buffer[4] = {};
    EXPECT_EQ(adapter.read(buffer, 4), 4);
    EXPECT_EQ(adapter.tell(), 4);
    EXPECT_EQ(adapter.read(buffer, 4), 2);
    EXPECT_EQ(adapter.read(buffer, 4), 0);
    EXPECT_EQ(adapter.seek(1, FStreamer::kSeekSet), 1);
    EXPECT_EQ(adapter.write("XY", 2), 2);
    EXPECT_EQ(contentOf(*s), "aXYdef");

    adapter.setByteOrder(1);
    adapter.seek(0, FStreamer::kSeekSet);
    ASSERT_TRUE(adapter.writeInt16(0x0102));
    EXPECT_EQ(contentOf(*s).substr(0, 2), bytesOf({1, 2}));

    FIBStreamAdapter none(nullptr);
    EXPECT_EQ(none.read(buffer, 4), 0);
    EXPECT_EQ(none.seek(0, 0), -1);
}

} // namespace fstreamtest
