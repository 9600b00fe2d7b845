/*
 * Tests the typed, line, block and buffered access of the streams, first on memory and then on
 * real files in temporary folders. Both kinds share one interface, so the tests pin down where
 * they differ, such as seeks out of range and writes at the end. Byte patterns and traced
 * positions reveal data that arrives from the wrong place. A replacement file system supplies a
 * native stream that delivers short reads, which regular files rarely do. In seeks, mode 0 counts
 * from the start, 1 from the current position and 2 from the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "tests/support/TempHome.h"

namespace vststreamtest {

namespace {

// Copies the whole content whatever the current position is, so a test can look at it without a
// rewind.
std::vector<uint8_t> contentOf(VstMemoryStream& stream)
{
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getSize());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path)
{
    // Binary mode and the raw buffer iterator keep zero bytes and line ends as they are.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VstStreamTest, TypedValuesInBothByteOrders)
{
    struct Case
    {
        const char* name;
        std::function<bool(VstFileStream&)> write;
        // Holds the bytes expected without swapping, lowest byte first. For example, 1.0f is
        // 0x3F800000 and gives 0, 0, 0x80, 0x3F. The swapped order is derived by reversing them.
        std::vector<uint8_t> little;
        std::function<bool(VstFileStream&)> readBack;
    };
    const std::vector<Case> cases = {
        {"int32", [](VstFileStream& s) { return s.writeInt32(0x01020304); }, {4, 3, 2, 1},
         [](VstFileStream& s) { int32_t v = 0; return s.readInt32(&v) && v == 0x01020304; }},
        {"uint16", [](VstFileStream& s) { return s.writeUInt16(0xA1B2); }, {0xB2, 0xA1},
         [](VstFileStream& s) { uint16_t v = 0; return s.readUInt16(&v) && v == 0xA1B2; }},
        {"float", [](VstFileStream& s) { return s.writeFloat(1.0f); }, {0, 0, 0x80, 0x3F},
         [](VstFileStream& s) { float v = 0; return s.readFloat(&v) && v == 1.0f; }},
        {"double", [](VstFileStream& s) { return s.writeDouble(-2.0); }, {0, 0, 0, 0, 0, 0, 0, 0xC0},
         [](VstFileStream& s) { double v = 0; return s.readInt64(&v) && v == -2.0; }},
        {"int8", [](VstFileStream& s) { return s.writeInt8(-2); }, {0xFE},
         [](VstFileStream& s) { int8_t v = 0; return s.readInt8(&v) && v == -2; }},
    };
    for (const Case& c : cases) {
        for (bool swapped : {false, true}) {
            VstMemoryStream stream;
            stream.setByteSwapped(swapped);
            ASSERT_TRUE(c.write(stream)) << c.name;
            std::vector<uint8_t> expected = c.little;
            if (swapped)
                std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(expected, contentOf(stream)) << c.name << " swapped " << swapped;
            stream.rewind();
            EXPECT_TRUE(c.readBack(stream)) << c.name << " swapped " << swapped;
            // The stream holds just this one value, so a second read starts at the end and must
            // fail.
            EXPECT_FALSE(c.readBack(stream)) << c.name << ": a read past the end fails";
        }
    }
}

TEST(VstStreamTest, MemoryStreamGrowsInBlockSteps)
{
    VstMemoryStream stream;
    std::vector<uint8_t> data(20000, 7);
    EXPECT_EQ(20000, stream.write(data.data(), int64_t(data.size())));
    // Capacity grows in steps of 16384 bytes: 20000 bytes need two of them, 32768.
    EXPECT_EQ(32768, stream.getCapacity());
    EXPECT_EQ(20000, stream.getSize());
    // A seek beyond the end of a memory stream stops at the end; a file stream would go to the
    // position asked for.
    EXPECT_EQ(20000, stream.seek(10, 2));
    EXPECT_EQ(19990, stream.seek(-10, 2));

    uint8_t out[100];
    // 100 bytes are asked for at 19990, and the 10 that remain are delivered.
    EXPECT_EQ(10, stream.read(out, sizeof out));
    EXPECT_EQ(20000, stream.tell());
}

TEST(VstStreamTest, DoublingMemoryStreamGrowsByItsWholeBlock)
{
    VstMemoryStream stream;
    stream.setDoubling(true);
    std::vector<uint8_t> data(1000, 7);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(1000, stream.write(data.data(), int64_t(data.size())));
    // 100000 bytes do not fit into 65536, so one more doubling follows. Fixed steps of 16384 would
    // have stopped at 114688.
    EXPECT_EQ(131072, stream.getCapacity()) << "16, 32, 64, then 128 kB";
    EXPECT_EQ(100000, stream.getSize());
}

// Room reserved for content of a guessed size: content past it still grows
// the block and reads back whole; a stream with content reserves nothing.
TEST(VstStreamTest, ReservedMemoryStreamKeepsItsContentAcrossGrowth)
{
    VstMemoryStream stream;
    ASSERT_TRUE(stream.reserveUntouched(3000));
    // The reserved size is taken exactly and not rounded up to a block step.
    EXPECT_EQ(3000, stream.getCapacity());
    stream.setDoubling(true);
    std::vector<uint8_t> data(70000);
    // The i / 251 term matters: i * 7 alone repeats every 256 bytes, and content shifted by such a
    // distance would look right.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + i / 251);
    for (size_t at = 0; at < data.size(); at += 1000)
        ASSERT_EQ(1000, stream.write(data.data() + at, 1000)) << at;
    EXPECT_GE(stream.getCapacity(), 70000);
    EXPECT_FALSE(stream.reserveUntouched(1 << 20));
    // Ten bytes more than were written, so that a stream which delivers too much would be noticed.
    std::vector<uint8_t> back(data.size() + 10);
    stream.rewind();
    ASSERT_EQ(int64_t(data.size()), stream.read(back.data(), int64_t(back.size())));
    back.resize(data.size());
    EXPECT_EQ(data, back);
}

TEST(VstStreamTest, AValueCutByTheEndMovesToTheEndAndIsNoticed)
{
    // One whole little endian value followed by half of another: after the first read two bytes
    // are left where four are needed.
    const uint8_t bytes[6] = {1, 0, 0, 0, 2, 0};
    // The cast drops const for the constructor; this test does nothing but read.
    VstMemoryStream stream(const_cast<uint8_t*>(bytes), sizeof bytes);
    int32_t value = -1;
    ASSERT_TRUE(stream.readInt32(&value));
    EXPECT_EQ(1, value);
    EXPECT_FALSE(stream.valueRanPastEnd());
    EXPECT_FALSE(stream.readInt32(&value));
    EXPECT_EQ(1, value) << "a cut value leaves its target as it was";
    EXPECT_TRUE(stream.valueRanPastEnd());
    // The failed read does not stay at 4, it uses up the two leftover bytes and stands at the end.
    EXPECT_EQ(6, stream.tell());
}

TEST(VstStreamTest, CallerMemoryIsNeverWrittenPastItsEnd)
{
    uint8_t memory[16];
    std::memset(memory, 0xEE, sizeof memory);
    // The stream gets the middle 8 of 16 bytes. The four on each side keep 0xEE and show any
    // access outside the range.
    VstMemoryStream stream(memory + 4, 8);
    EXPECT_EQ(4, stream.seek(4, 0));
    // From position 4 there is room for 4 of the 12 bytes. Caller memory cannot grow, so the write
    // is cut short and reports what it stored.
    EXPECT_EQ(4, stream.write("ABCDEFGHIJKL", 12));
    EXPECT_EQ(8, stream.getSize());
    // A typed value is not written in part: with no room left the call fails.
    EXPECT_FALSE(stream.writeInt32(1));
    EXPECT_EQ(0, stream.seek(0, 0));
    EXPECT_TRUE(stream.writeInt16(0x3231));
    // The literal is split because a hex escape takes in every hex digit that follows, and A to D
    // would become part of it. The two 0xEE bytes are positions that no write touched.
    EXPECT_EQ(0, std::memcmp(memory + 4, "12\xEE\xEE" "ABCD", 8));
    for (int i : {0, 1, 2, 3, 12, 13, 14, 15})
        EXPECT_EQ(0xEE, memory[i]) << i;
}

TEST(VstStreamTest, MemoryStreamsDoNotCopyThroughANativeStream)
{
    // Opening a memory stream succeeds although there is no file, but the copy calls refuse
    // because no native stream stands behind it.
    VstMemoryStream memory;
    VstMemoryStream other;
    EXPECT_TRUE(memory.open(kVstStreamWrite));
    EXPECT_FALSE(memory.copyFromStream(other, nullptr));
    EXPECT_FALSE(memory.copyToStream(other, nullptr));
}

TEST(VstStreamTest, NegativePositionsMoveNothing)
{
    VstMemoryStream stream;
    ASSERT_EQ(4, stream.write("abcd", 4));
    // 4 - 7 = -3 is really taken as the position here. Reads and writes then move no bytes and
    // answer 0 until a rewind; a file stream refuses such a seek with -1.
    EXPECT_EQ(-3, stream.seek(-7, 1));
    char out[4] = {};
    EXPECT_EQ(0, stream.read(out, 4));
    EXPECT_EQ(0, stream.write("xy", 2));
    stream.rewind();
    EXPECT_EQ(4, stream.read(out, 4));
    EXPECT_EQ(0, std::memcmp(out, "abcd", 4));
}

TEST(VstStreamTest, ReadLineCases)
{
    struct Case
    {
        std::string bytes;
        // The size handed to readLine counts the terminator, so 4 leaves room for three
        // characters, as in abc.
        int32_t size;
        std::vector<std::string> lines;
    };
    // Carriage return, line feed and a zero byte each end a line, so the pair in the first case
    // produces an empty line between ab and cd. A last line without an end mark is still returned.
    // The explicit length of 4 keeps the zero byte, where a plain literal would stop at it.
    const std::vector<Case> cases = {
        {"ab\r\ncd", 64, {"ab", "", "cd"}},
        {std::string("x\0y\n", 4), 64, {"x", "y"}},
        {"abcdef\n", 4, {"abc", "ef"}},
    };
    for (const Case& c : cases) {
        VstMemoryStream stream(const_cast<char*>(c.bytes.data()), int64_t(c.bytes.size()));
        for (const std::string& expected : c.lines) {
            char line[64];
            EXPECT_EQ(int32_t(expected.size()), stream.readLine(line, c.size));
            EXPECT_EQ(expected, std::string(line));
        }
        char rest[8];
        // After the expected lines nothing may be left, which the checked variant reports as
        // false.
        EXPECT_FALSE(stream.readLineChecked(rest, sizeof rest));
    }
}

TEST(VstStreamTest, SizeFieldWritesTheLengthAndSkipsUnreadBytes)
{
    VstMemoryStream stream;
    stream.setByteSwapped(true);
    VstStreamSizeField field(stream);
    // Without a beginWrite there is no field to fill in, so the answer is 0.
    EXPECT_EQ(0, field.endWrite());
    ASSERT_TRUE(field.beginWrite());
    stream.write("0123456789", 10);
    // The length covers the bytes behind the four byte field, not the field itself.
    EXPECT_EQ(10, field.endWrite());
    // Lands behind the ten digits, which shows that endWrite returned to the end after filling in
    // the field at the start.
    stream.writeUInt8(0x55);
    const std::vector<uint8_t> head(stream.getData(), stream.getData() + 4);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 10}), head);

    stream.rewind();
    VstStreamSizeField reader(stream);
    EXPECT_EQ(10u, reader.beginRead());
    int32_t first = 0;
    EXPECT_TRUE(stream.readInt32(&first));
    // Four of the ten bytes have been read, so this passes over the other six and stops at the
    // 0x55 that follows.
    EXPECT_TRUE(reader.skipToEnd());
    uint8_t after = 0;
    EXPECT_TRUE(stream.readUInt8(&after));
    EXPECT_EQ(0x55, after);
}

TEST(VstStreamTest, FileStreamReadsWritesAndKeepsBytesBehindAWrite)
{
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/data.bin";
    writeFile(file, "0123456789");
    VstPath path(file.c_str());

    // The stream has a path but was not opened: typed reads fail, while write and tell answer -1.
    VstFileStream closed(&path);
    int32_t value = 0;
    EXPECT_FALSE(closed.readInt32(&value));
    EXPECT_EQ(-1, closed.write("x", 1));
    EXPECT_EQ(-1, closed.tell());

    {
        // The inner block ends the life of the stream, so the file is closed before it is read
        // back.
        VstFileStream out(&path);
        ASSERT_TRUE(out.open(kVstStreamWrite));
        EXPECT_TRUE(out.writeLine("ab"));
    }
    // Opening for writing does not truncate: three new bytes replace 012 and the rest of the old
    // content stays.
    EXPECT_EQ("ab\n3456789", readFile(file));

    // The parent folder does not exist, so opening must fail for writing as well as for reading.
    VstPath missing((dir.path() + "/none/x.bin").c_str());
    VstFileStream nowhere(&missing);
    EXPECT_FALSE(nowhere.open(kVstStreamWrite));
    EXPECT_FALSE(nowhere.open(kVstStreamRead));
    VstPath folder(dir.path().c_str());
    VstFileStream onFolder(&folder);
    EXPECT_FALSE(onFolder.open(kVstStreamRead));
}

// The file stream keeps its own position: writes and reads land where the
// seeks put them, a seek past the end leaves a hole a later write fills
// with zeros, one before the start fails and moves nothing, and a stream
// that only reads knows the size the file had.
TEST(VstStreamTest, FileStreamPositionsAsTheSystemWould)
{
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/data.bin";
    VstPath path(file.c_str());
    {
        VstFileStream out(&path);
        ASSERT_TRUE(out.open(kVstStreamWrite));
        EXPECT_EQ(4, out.write("abcd", 4));
        EXPECT_EQ(4, out.tell());
        EXPECT_EQ(8, out.seek(8, 0));
        // The file held four bytes, so positions 4 to 7 form the hole and the size becomes 9.
        EXPECT_EQ(1, out.write("z", 1));
        EXPECT_EQ(9, out.getSize());
        // 9 - 20 would be negative: the call answers -1 and the position stays at 9.
        EXPECT_EQ(-1, out.seek(-20, 1));
        EXPECT_EQ(9, out.tell());
        EXPECT_EQ(2, out.seek(-7, 1));
        EXPECT_EQ(1, out.write("C", 1));
        // Position 9 + 3 = 12 is accepted, but nothing is written there, so the file keeps its 9
        // bytes.
        EXPECT_EQ(12, out.seek(3, 2));
        out.rewind();
        EXPECT_EQ(0, out.tell());
        EXPECT_EQ(1, out.write("A", 1));
    }
    // The length is given because the literal contains zero bytes, at which the string would
    // otherwise end.
    EXPECT_EQ(std::string("AbCd\0\0\0\0z", 9), readFile(file));

    VstFileStream in(&path);
    ASSERT_TRUE(in.open(kVstStreamRead));
    EXPECT_EQ(9, in.getSize());
    char got[4] = {};
    EXPECT_EQ(8, in.seek(-1, 2));
    // One byte is left at position 8, so a read of four delivers one; the next read at the end
    // answers 0.
    EXPECT_EQ(1, in.read(got, 4));
    EXPECT_EQ('z', got[0]);
    EXPECT_EQ(9, in.tell());
    EXPECT_EQ(0, in.read(got, 4));
    EXPECT_EQ(1, in.seek(-8, 1));
    EXPECT_EQ(3, in.read(got, 3));
    EXPECT_EQ(0, std::memcmp(got, "bCd", 3));
    // The stream was opened for reading, so the write is refused and the position stays at 4.
    EXPECT_EQ(-1, in.write("x", 1));
    EXPECT_EQ(4, in.tell());
}

TEST(VstStreamTest, BufferedReadsReportWhatArrived)
{
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/data.bin";
    // Long enough for a read larger than the buffer with data left behind it. The i / 256 term in
    // the pattern tells blocks 256 bytes apart from each other.
    std::string bytes(200000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 256);
    writeFile(file, bytes);
    VstPath path(file.c_str());
    VstFileStream stream(&path);
    ASSERT_TRUE(stream.open(kVstStreamRead));
    stream.setBuffered(true);

    // Small reads, a seek inside the buffer, one read larger than the buffer.
    char small[10];
    ASSERT_EQ(10, stream.read(small, 10));
    EXPECT_EQ(0, std::memcmp(small, bytes.data(), 10));
    // Relative to where the reader stands after 10 bytes, 10 + 40 = 50, no matter how far the
    // buffer has already read ahead in the file.
    EXPECT_EQ(50, stream.seek(40, 1));
    ASSERT_EQ(10, stream.read(small, 10));
    EXPECT_EQ(0, std::memcmp(small, bytes.data() + 50, 10));
    std::vector<char> large(100000);
    ASSERT_EQ(100000, stream.read(large.data(), 100000));
    // The large read starts at 60, so the part already in the buffer and the part fetched from the
    // file must join without a gap.
    EXPECT_EQ(0, std::memcmp(large.data(), bytes.data() + 60, 100000));
    EXPECT_EQ(100060, stream.tell());

    // 40 bytes left: a read of 100 answers 40 and stands at the end.
    EXPECT_EQ(int64_t(bytes.size()) - 40, stream.seek(-40, 2));
    char tail[100];
    EXPECT_EQ(40, stream.read(tail, 100));
    EXPECT_EQ(0, std::memcmp(tail, bytes.data() + bytes.size() - 40, 40));
    EXPECT_EQ(int64_t(bytes.size()), stream.tell());
    EXPECT_EQ(0, stream.read(tail, 100));
}

// Buffers of every size read, seek and tell as the file holds it: a seek
// inside the block, one past it and back, reads across refills, the tail.
TEST(VstStreamTest, BuffersOfAnySizeReadWhatTheFileHolds)
{
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/data.bin";
    std::string bytes(5000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 251);
    writeFile(file, bytes);
    VstPath path(file.c_str());
    for (const int64_t size : {int64_t(16), int64_t(100), int64_t(1024), VstFileStream::kReadBufferSize}) {
        SCOPED_TRACE(size);
        VstFileStream stream(&path);
        ASSERT_TRUE(stream.open(kVstStreamRead));
        // Turns on buffering with the given size for the stream. It is declared after the stream
        // and so is destroyed before it.
        VstStreamHeadBuffer head(stream, size);
        EXPECT_TRUE(stream.isBuffered());
        std::vector<char> got(300);
        int64_t at = 0;
        // Pairs of target and count: a short step ahead, a jump far beyond small buffers, a jump
        // back, a read cut by the end, and a step back from the end.
        for (const auto& [seekTo, count] : std::vector<std::pair<int64_t, int64_t>>{
                 {0, 12}, {20, 8}, {1000, 300}, {30, 40}, {4990, 300}, {4800, 150}}) {
            // Seeks by the distance from the current position, so an error in the tracked position
            // carries over into the next step.
            EXPECT_EQ(seekTo, stream.seek(seekTo - at, 1));
            // At 4990 the file has 10 bytes left, so 10 are expected of the 300 asked for.
            const int64_t expected = std::min<int64_t>(count, int64_t(bytes.size()) - seekTo);
            ASSERT_EQ(expected, stream.read(got.data(), count)) << seekTo;
            EXPECT_EQ(0, std::memcmp(got.data(), bytes.data() + seekTo, size_t(expected))) << seekTo;
            at = seekTo + expected;
            EXPECT_EQ(at, stream.tell()) << seekTo;
        }
    }
}

TEST(VstStreamTest, WriteAfterABufferedReadLandsWhereTheReaderStands)
{
    testsupport::TempDir dir;
    const std::string file = dir.path() + "/data.bin";
    writeFile(file, "abcdefghij");
    VstPath path(file.c_str());
    VstFileStream stream(&path);
    ASSERT_TRUE(stream.open(kVstStreamRead | kVstStreamWrite));
    stream.setBuffered(true);
    char two[2];
    ASSERT_EQ(2, stream.read(two, 2));
    // The buffer may have taken in the whole file by now, but the write must land at 2, behind the
    // bytes the caller has read.
    EXPECT_EQ(2, stream.write("XY", 2));
    EXPECT_EQ(4, stream.tell());
    // Dropping the buffer must keep the position at 4, so the next byte comes from the file behind
    // the written pair.
    stream.setBuffered(false);
    char next;
    ASSERT_EQ(1, stream.read(&next, 1));
    EXPECT_EQ('e', next);
    stream.close();
    EXPECT_EQ("abXYefghij", readFile(file));
}

// A native stream that hands out at most a few bytes per read, as pipes and
// network file systems may.
class TricklingStream final : public IVstFileStream
{
public:
    // Inside the parentheses bytes means the parameter, which hides the member of the same name.
    explicit TricklingStream(std::string bytes) : bytes(std::move(bytes)) {}
    bool isNativeFile() const override { return true; }
    bool setSize(int64_t) override { return false; }
    int64_t getSize() override { return int64_t(bytes.size()); }
    int64_t tell() override { return position; }
    void rewind() override { position = 0; }
    int64_t seek(int64_t offset, int32_t mode) override
    {
        // Mirrors the seek modes of the tested stream. A target beyond the end is allowed, and
        // read then delivers nothing.
        const int64_t target = mode == 0 ? offset : mode == 1 ? position + offset : getSize() + offset;
        if (target < 0)
            return -1;
        return position = target;
    }
    void flush() override {}
    int64_t write(const void*, int64_t) override { return -1; }
    int64_t read(void* data, int64_t count) override
    {
        // Delivers the smallest of the request, 7 and what is left. The lower limit of 0 covers a
        // position beyond the end.
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>({count, 7, getSize() - position}));
        std::memcpy(data, bytes.data() + position, size_t(n));
        position += n;
        return n;
    }
    bool copyFrom(VstFileStream&, UProgressHook*) override { return false; }
    bool copyTo(VstFileStream&, UProgressHook*) override { return false; }

private:
    std::string bytes;
    int64_t position = 0;
};

class TricklingFileSystem final : public IVstFileSystem
{
public:
    IVstFileStream* openStream(VstFileStream&, int32_t) override
    {
        // Whatever path or mode is asked for, the result is a new heap object that nothing here
        // keeps, so ownership passes to the caller.
        return new TricklingStream("the quick brown fox jumps over the lazy dog");
    }
};

TEST(VstStreamTest, ShortRefillsDeliverTheRightBytes)
{
    // Declared before the stream so that it is destroyed after it.
    TricklingFileSystem trickling;
    setVstFileSystem(&trickling);
    VstPath path("/trickle");
    VstFileStream stream(&path);
    ASSERT_TRUE(stream.open(kVstStreamRead));
    stream.setBuffered(true);
    std::string got;
    char piece[16];
    // Pieces of 5 do not divide refills of 7 evenly, so requests run across refills. A shorter
    // piece is accepted, and 0 ends the loop.
    for (int64_t n; (n = stream.read(piece, 5)) > 0;) {
        EXPECT_LE(n, 5);
        got.append(piece, size_t(n));
    }
    // The global setting points to a local object, so it has to be reset before that object goes
    // away.
    setVstFileSystem(nullptr);
    EXPECT_EQ("the quick brown fox jumps over the lazy dog", got);
}

TEST(VstStreamTest, OnlyRegularFilesOpenAndAFifoNeverBlocks)
{
    testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/sample.wav";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    for (const int32_t mode : {kVstStreamRead, kVstStreamRead | kVstStreamUnbuffered, kVstStreamWrite}) {
        SCOPED_TRACE(mode);
        // Opening a FIFO normally waits for the other end. A thread of its own lets the test give
        // up after five seconds instead of hanging.
        auto opened = std::async(std::launch::async, [&] {
            VstPath path(fifo.c_str());
            VstFileStream stream(&path);
            return stream.open(mode);
        });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Free the blocked open by playing the peer, so the test can end.
            const int peer = ::open(fifo.c_str(), ((mode & kVstStreamWrite) ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            // The peer stays open until the thread has finished. The thread uses fifo and mode by
            // reference, so the test may not leave before that.
            opened.wait();
            if (peer >= 0)
                ::close(peer);
            FAIL() << "opening a FIFO waited for a peer";
        }
        EXPECT_FALSE(opened.get());
    }

    // A regular file still opens in blocking mode: reads deliver everything.
    const std::string file = dir.path() + "/data.bin";
    writeFile(file, "0123456789");
    VstPath path(file.c_str());
    VstFileStream stream(&path);
    ASSERT_TRUE(stream.open(kVstStreamRead));
    char bytes[10] = {};
    EXPECT_EQ(10, stream.read(bytes, 10));
    EXPECT_EQ(0, std::memcmp(bytes, "0123456789", 10));
}

} // namespace

} // namespace vststreamtest
