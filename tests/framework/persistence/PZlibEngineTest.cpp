/*
 * Drives the compressors and decompressors that PZlibEngine makes and checks their output as zlib
 * streams. The fixture's pack sends bytes through a compressor into a memory stream, and unpack
 * reads them back in pieces until a read gives zero or less, so most tests are a round trip plus
 * one extra condition. Other tests go straight to the compressor with sinks that log or refuse
 * writes, build a stream with zlib itself, or exchange files with Python in a child process. A
 * compressor is used in the order init, write, finish; a decompressor in the order init, read,
 * end.
 */
#include "framework/persistence/PZlibEngine.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/FMemoryStream.h"
#include "tests/framework/persistence/CompressionTestSupport.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace pzlibenginetest {

using testsupport::contentOf;
using testsupport::noiseBytes;
using testsupport::streamOf;
using testsupport::textBytes;

namespace {

// A sink that keeps the size of every write it is handed.
class RecordingSink : public FMemoryStream
{
public:
    // Notes the size before passing the bytes on, so a write counts even if the base stream were
    // to take less.
    int64_t write(const void* buffer, int64_t count) override
    {
        writes.push_back(count);
        return FMemoryStream::write(buffer, count);
    }
    using FMemoryStream::write;
    std::vector<int64_t> writes;
};

class PZlibEngineTest : public ::testing::Test
{
protected:
    // Compresses through the engine's compressor; empty when init failed.
    std::string pack(const std::string& data, float level, bool* initialised = nullptr)
    {
        // The level is given twice, to createCompressor and to init, and the callers here rely on
        // init to report a level that cannot be used.
        std::unique_ptr<ICompressor> compressor(engine.createCompressor(level));
        FMemoryStream sink;
        const bool ready = compressor->init(&sink, level);
        if (initialised)
            *initialised = ready;
        if (!ready)
            return {};
        EXPECT_TRUE(compressor->write(data.data(), int32_t(data.size())));
        EXPECT_TRUE(compressor->finish());
        // Read only after finish, because the compressor holds back output until then and the
        // stream would lack its end.
        return contentOf(sink);
    }

    // Reads everything the decompressor gives in pieces; the last answer of read.
    int32_t unpack(const std::string& packed, std::string& out, int32_t piece = 4096)
    {
        // The answer tells the failures apart: -2 when init refuses the source, -1 when a read
        // fails, 0 when the data ended properly.
        releaseObjectPointer source(streamOf(packed));
        std::unique_ptr<IDecompressor> decompressor(engine.createDecompressor());
        if (!decompressor->init(static_cast<FStream*>(source.get())))
            return -2;
        std::string buffer(size_t(piece), '\0');
        int32_t got = 0;
        // Bounded: a decompressor that never ends its data must not hang the test.
        for (int calls = 0; calls < 100000; ++calls) {
            got = decompressor->read(buffer.data(), piece);
            if (got <= 0)
                break;
            // Appends just the bytes this read gave; the buffer behind them still holds older
            // data.
            out.append(buffer.data(), size_t(got));
        }
        decompressor->end();
        return got;
    }

    PZlibEngine engine;
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the child
    // process started later finds the complete file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Runs Python's zlib once: inflates one file into a second and deflates a
// third into a fourth. The exit status, 127 when there is no python3.
int runPythonZlib(const std::string& packed, const std::string& inflated, const std::string& plain,
                  const std::string& deflated)
{
    static const char* script = "import sys, zlib\n"
                                "a, b, c, d = sys.argv[1:5]\n"
                                "open(b, 'wb').write(zlib.decompress(open(a, 'rb').read()))\n"
                                "open(d, 'wb').write(zlib.compress(open(c, 'rb').read(), 6))\n";
    // With -c, Python puts "-c" itself in sys.argv[0], so the four paths are argv[1:5] in the
    // script. The null pointer ends the list, as posix_spawn requires.
    const char* argv[] = {"python3", "-c", script, packed.c_str(), inflated.c_str(), plain.c_str(),
                          deflated.c_str(), nullptr};
    pid_t pid = 0;
    // The system's interpreter first: it starts fastest and is the one the
    // install script provides.
    if (posix_spawn(&pid, "/usr/bin/python3", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0 &&
        posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return 127;
    int status = 0;
    // Waiting both reaps the child and guarantees that its output files are written before the
    // caller reads them.
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    // A child ended by a signal has no exit status and becomes -1, which no caller can take for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(PZlibEngineTest, LevelsMapOntoDeflateLevels)
{
    struct Case
    {
        float level;
        bool valid;
        int flevel; // the header's two-bit level class: 0 for 0-1, 1 for 2-5, 2 for 6, 3 for 7-9
    };
    // The two bad kinds of level are those out of range and NaN; NaN fails every comparison, so a
    // plain range check written as two rejections would let it through.
    const Case cases[] = {
        {0.0f, true, 0}, {0.5f, true, 1}, {0.7f, true, 2}, {1.0f, true, 3},
        {1.2f, false, 0}, {NAN, false, 0}, {1e30f, false, 0}, {-1e30f, false, 0},
    };
    const std::string data = textBytes(20000);
    for (const Case& c : cases) {
        bool initialised = false;
        const std::string packed = pack(data, c.level, &initialised);
        // Checked for refused levels too; they have no output, so the loop then moves on.
        EXPECT_EQ(initialised, c.valid) << c.level;
        if (!c.valid)
            continue;
        ASSERT_GE(packed.size(), 2u);
        // The level class is in the top two bits of the second header byte: 0x9C is binary
        // 10011100, and shifted right by six it gives 2, the class of level 6.
        EXPECT_EQ((uint8_t(packed[1]) >> 6) & 3, c.flevel) << c.level;
        std::string back;
        EXPECT_EQ(unpack(packed, back), 0);
        EXPECT_EQ(back, data);
    }
    // Level 0 stores: the data does not shrink.
    EXPECT_GT(pack(data, 0.0f).size(), data.size());
}

TEST_F(PZlibEngineTest, FullBuffersGoOutWholeAndNoEmptyRemainder)
{
    RecordingSink sink;
    std::unique_ptr<ICompressor> compressor(engine.createCompressor(0.0f));
    ASSERT_TRUE(compressor->init(&sink, 0.0f));
    const std::string data = noiseBytes(300000);
    ASSERT_TRUE(compressor->write(data.data(), int32_t(data.size())));
    const size_t duringWrite = sink.writes.size();
    // 300000 bytes stored without shrinking hold four whole buffers of 65536 (262144 bytes) with
    // 37856 left over, so at least four writes come before finish.
    EXPECT_GE(duringWrite, 4u);
    ASSERT_TRUE(compressor->finish());
    ASSERT_FALSE(sink.writes.empty());
    // Written as i + 1 < size so that the last write, which may be shorter, is left out.
    for (size_t i = 0; i + 1 < sink.writes.size(); ++i)
        EXPECT_EQ(sink.writes[i], 65536) << i;
    EXPECT_GT(sink.writes.back(), 0);

    // Deleted without finish: only the whole buffers written so far.
    RecordingSink partial;
    std::unique_ptr<ICompressor> abandoned(engine.createCompressor(0.0f));
    ASSERT_TRUE(abandoned->init(&partial, 0.0f));
    ASSERT_TRUE(abandoned->write(data.data(), int32_t(data.size())));
    abandoned.reset();
    EXPECT_EQ(partial.getSize() % 65536, 0);
    // The same input gave this many writes before finish, so an equal count shows that deleting
    // the compressor adds none.
    EXPECT_EQ(partial.writes.size(), duringWrite);
}

TEST_F(PZlibEngineTest, ASinkThatRefusesMakesWriteAndFinishFail)
{
    const std::string data = noiseBytes(100000);
    testsupport::LimitedSink duringWrite(1000);
    std::unique_ptr<ICompressor> compressor(engine.createCompressor(0.5f));
    ASSERT_TRUE(compressor->init(&duringWrite, 0.5f));
    EXPECT_FALSE(compressor->write(data.data(), int32_t(data.size())));
    // One more byte would fit in any buffer, so this failure shows that the compressor remembers
    // the earlier one.
    EXPECT_FALSE(compressor->write("x", 1));
    EXPECT_FALSE(compressor->finish());

    testsupport::LimitedSink atFinish(10);
    compressor.reset(engine.createCompressor(0.5f));
    ASSERT_TRUE(compressor->init(&atFinish, 0.5f));
    // Nine bytes stay in the compressor's buffer, so write succeeds and the sink is first asked,
    // and refuses, in finish.
    EXPECT_TRUE(compressor->write("some text", 9));
    EXPECT_FALSE(compressor->finish());
}

TEST_F(PZlibEngineTest, DecompressorRefusesWhatItCannotFinish)
{
    const std::string data = textBytes(100000) + noiseBytes(100000);
    const std::string packed = pack(data, 0.5f);
    std::string out;
    // 777 does not divide 200000, so the last piece is a short one and the pieces do not line up
    // with the data.
    EXPECT_EQ(unpack(packed, out, 777), 0);
    EXPECT_EQ(out, data);

    // An empty source cannot start.
    out.clear();
    EXPECT_EQ(unpack("", out), -2);

    // Cut short: what could be produced, then -1, and -1 again on later calls.
    releaseObjectPointer source(streamOf(packed.substr(0, packed.size() / 2)));
    std::unique_ptr<IDecompressor> decompressor(engine.createDecompressor());
    ASSERT_TRUE(decompressor->init(static_cast<FStream*>(source.get())));
    std::string buffer(data.size(), '\0');
    // The buffer has room for all the data, so this one read runs into the cut; the answer is -1
    // even though some bytes were produced.
    EXPECT_EQ(decompressor->read(buffer.data(), int32_t(buffer.size())), -1);
    EXPECT_EQ(decompressor->read(buffer.data(), 10), -1);
    decompressor->end();

    // A stream that wants a preset dictionary ends with an error, not a loop.
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 6), Z_OK);
    const Bytef dictionary[] = "sample zone velocity";
    // zlib accepts the dictionary between deflateInit and the first deflate, and marks the header
    // so that inflate asks for it. The size includes the closing zero, 21 bytes in all.
    ASSERT_EQ(deflateSetDictionary(&z, dictionary, sizeof dictionary), Z_OK);
    const std::string text = textBytes(1000);
    std::string withDictionary(2000, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef*>(withDictionary.data());
    z.avail_out = uInt(withDictionary.size());
    // Finishing in a single call works because 2000 bytes are more than 1000 bytes of input can
    // grow to.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Drops the unused zero bytes, so the source ends exactly where the stream does.
    withDictionary.resize(z.total_out);
    deflateEnd(&z);
    out.clear();
    // Not -2: init accepts the stream, and the missing dictionary shows only when reading.
    EXPECT_EQ(unpack(withDictionary, out), -1);
}

TEST_F(PZlibEngineTest, StreamsInterchangeWithPythonZlib)
{
    testsupport::TempDir dir;
    const std::string data = textBytes(150000) + noiseBytes(70000);
    const std::string ours = dir.path() + "/ours.z", inflated = dir.path() + "/inflated";
    const std::string plain = dir.path() + "/plain", theirs = dir.path() + "/theirs.z";

    writeFile(ours, pack(data, 1.0f));
    writeFile(plain, data);
    // One child run checks both directions, which saves a second interpreter start.
    const int status = runPythonZlib(ours, inflated, plain, theirs);
    ASSERT_NE(status, 127) << "python3 is not installed (scripts/install-deps installs it)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(inflated), data);

    std::string out;
    EXPECT_EQ(unpack(readFile(theirs), out, 65536), 0);
    EXPECT_EQ(out, data);
}

} // namespace pzlibenginetest
