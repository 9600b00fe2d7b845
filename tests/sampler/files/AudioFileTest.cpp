/*
 * Checks the audio file object and its WAVE and AIFF handlers against bytes that the tests build
 * or inspect themselves. For reading, chunk helpers assemble a file in a temporary directory, a
 * FileRef opens it, and the test compares header fields, errors and samples. For writing, a test
 * sets the format and any key or slice data, calls create(), then writeSamples(), and ends with
 * close() or the release of the object; after that it looks at the raw bytes or opens the file
 * again. The order matters, because create() lays out the header from what was set before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "sampler/files/AIFFFileHandler.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/WaveFileHandler.h"
#include "tests/sampler/files/AudioFileTestSupport.h"
#include "tests/support/TempHome.h"

using namespace audiotest;

namespace {

// An audio file object that is released at the end of the scope.
struct FileRef
{
    // Mode 0, the default, detects the format and leaves the file closed; mode 1 leaves a
    // recognised file ready for reading. The new object's reference belongs to this FileRef.
    explicit FileRef(const std::string& path, int32_t mode = 0) : file(new AudioFile(VstPath(path.c_str()), mode)) {}
    // The release also finishes a file being written. Some tests rely on it: they write inside a
    // block without close() and open the file again after the block.
    ~FileRef()
    {
        if (file)
            file->release();
    }
    AudioFile* operator->() const { return file; }
    AudioFile* file;
};

// Little-endian 16-bit samples, the byte order of WAVE data.
Bytes samples16(std::initializer_list<int16_t> values)
{
    Bytes out;
    for (int16_t v : values)
        putLE(out, uint16_t(v), 2);
    return out;
}

// A complete 16-bit PCM file at 44100 Hz. The samples start at byte 44: 12 bytes of RIFF header,
// 24 of format chunk and 8 of data chunk header.
Bytes wave16(int16_t channels, const Bytes& data)
{
    Bytes chunks;
    putChunkLE(chunks, "fmt ", fmtBody(1, channels, 44100, 16));
    putChunkLE(chunks, "data", data);
    return riff(chunks);
}

class AudioFileTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.path() + "/" + name; }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(AudioFileTest, NewPathGetsWaveHandlerAndWritesHeaderWithFinalSizes)
{
    const std::string target = path("new.wav");
    FileRef file(target);
    EXPECT_EQ(file->getFormatValue(), AudioFile::kTypeWave);
    EXPECT_EQ(access(target.c_str(), F_OK), -1) << "detection must not touch the disk";

    file->setChannelCount(2);
    file->setBitsPerSample(16);
    file->setFrameSize(4);
    file->setSampleRate(44100.0f);
    ASSERT_TRUE(file->create());
    // Both channels together, so 1000 values are 500 frames. The buffer is written twice to check
    // that the frame count adds up over calls.
    std::vector<int16_t> frames(2 * 500, 0x1234);
    ASSERT_EQ(file->writeSamples(500, frames.data()), 500);
    ASSERT_EQ(file->writeSamples(500, frames.data()), 500);
    EXPECT_EQ(file->getFrameCount(), 1000);
    ASSERT_TRUE(file->close());

    const Bytes bytes = readFile(target);
    // 1000 frames of 4 bytes are 4000 bytes behind a 44-byte header. The size at byte 4 leaves out
    // the first 8 bytes of the file, 4044 - 8 = 4036, and the one at byte 40 counts the samples
    // alone.
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    EXPECT_EQ(getLE32(bytes, 4), 4036u);
    EXPECT_EQ(getLE32(bytes, 40), 4000u);

    FileRef back(target, 1);
    EXPECT_EQ(back->getFrameCount(), 1000);
    EXPECT_EQ(back->getDataOffset(), 44);
    EXPECT_EQ(back->getFormatValue3(), AudioFile::kKindSigned);
}

// A path with no file is a new WAVE file whatever the mode asks: reading
// learns it from the failed open, not from a look before it.
TEST_F(AudioFileTest, MissingPathIsANewWaveFileInEveryMode)
{
    const std::string target = path("absent.wav");
    for (int32_t mode : {0, 1, 2, 3, 193}) {
        SCOPED_TRACE(mode);
        FileRef file(target, mode);
        EXPECT_EQ(file->getFormatValue(), AudioFile::kTypeWave);
        EXPECT_EQ(file->getError(), AudioFile::kErrorNone);
        EXPECT_FALSE(file->isOpen());
        EXPECT_EQ(access(target.c_str(), F_OK), -1) << "detection must not touch the disk";
    }
    // A file that is there but no audio file is still refused as such.
    writeFile(path("text.wav"), Bytes{'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    FileRef text(path("text.wav"), 1);
    EXPECT_EQ(text->getError(), AudioFile::kErrorNotRecognised);
}

// A header names only a rate its reader takes back: others fail the write
// instead of overflowing the byte rate.
TEST_F(AudioFileTest, WaveHeaderWithARateOutsideTheRangeIsNotWritten)
{
    // 0.5 lies below the range and 1000001 just above it, and 4.3e9 does not even fit in 32
    // unsigned bits. NaN compares false with both limits, so it is caught only by a check that
    // asks whether the rate is inside them.
    for (const float rate : {0.5f, 1000001.0f, 4.0e8f, 4.3e9f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        const std::string target = path("rate.wav");
        FileRef file(target);
        file->setChannelCount(2);
        file->setBitsPerSample(32);
        file->setFrameSize(8);
        file->setSampleRate(rate);
        EXPECT_FALSE(file->create());
        EXPECT_EQ(file->getError(), AudioFile::kErrorUnsupported);
        // The path is used again in the next round, which must find no file there: otherwise the
        // constructor would look at the leftover instead of starting a new WAVE file.
        file->close();
        std::remove(target.c_str());
    }
}

TEST_F(AudioFileTest, DetectionFollowsContentNotJustTheExtension)
{
    const Bytes wave = wave16(1, samples16({1, 2, 3}));
    // The content decides between the types, so WAVE bytes under .aif are a WAVE file. The
    // extension still has a say: the same bytes under .fxp are refused, while .raw and upper-case
    // .WAV are let through.
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool found;
        int32_t type;
    } cases[] = {
        {"wave.aif", wave, true, AudioFile::kTypeWave},
        {"wave.WAV", wave, true, AudioFile::kTypeWave},
        {"wave.raw", wave, true, AudioFile::kTypeWave},
        {"wave.fxp", wave, false, AudioFile::kTypeUnknown},
        {"empty.wav", Bytes(), false, AudioFile::kTypeUnknown},
        {"text.wav", Bytes(100, 'x'), false, AudioFile::kTypeUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path(c.name), c.bytes));
        FileRef file(path(c.name));
        EXPECT_EQ(file->getHandler() != nullptr, c.found);
        EXPECT_EQ(file->getFormatValue(), c.type);
        EXPECT_FALSE(file->isOpen()) << "mode 0 leaves the file closed";
    }
}

TEST_F(AudioFileTest, GettersWithoutHandlerAnswerTheDefaults)
{
    // The extension is refused, which leaves an object without a handler. The getters must then
    // answer by themselves.
    ASSERT_TRUE(writeFile(path("x.fxp"), Bytes(64, 1)));
    FileRef file(path("x.fxp"));
    EXPECT_EQ(file->getChannelCount(), 0);
    EXPECT_EQ(file->getBitsPerSample(), 0);
    EXPECT_EQ(file->getSampleRate(), 0.0f);
    EXPECT_EQ(file->getFrameCount(), 0);
    EXPECT_EQ(file->getFrameSize(), 2);
    EXPECT_EQ(file->getFormatValue3(), AudioFile::kKindSigned);
    float buffer[4];
    // -1 tells a failed read from the end of the data, which gives 0.
    EXPECT_EQ(file->readFloat(1, buffer), -1);
    EXPECT_FALSE(file->open(1));
}

TEST_F(AudioFileTest, EightBitSamplesAreUnsignedInWaveAndSignedInAiff)
{
    Bytes chunks;
    putChunkLE(chunks, "fmt ", fmtBody(1, 1, 22050, 8));
    // The three bytes mean different things in the two formats. As unsigned WAVE samples 0x80 is
    // silence, 0x00 is -1 and 0xFF is (255 - 128) / 128. As signed AIFF samples below, 0x80 is -1
    // and 0x00 is silence.
    putChunkLE(chunks, "data", Bytes{0x80, 0x00, 0xFF});
    ASSERT_TRUE(writeFile(path("u8.wav"), riff(chunks)));
    Bytes aiff;
    putChunkBE(aiff, "COMM", commBody(1, 3, 8, 22050));
    putChunkBE(aiff, "SSND", ssndBody(Bytes{0x80, 0x00, 0x7F}));
    ASSERT_TRUE(writeFile(path("s8.aif"), form("AIFF", aiff)));

    float out[3] = {};
    FileRef wave(path("u8.wav"), 1);
    EXPECT_EQ(wave->getFormatValue3(), AudioFile::kKindUnsigned8);
    ASSERT_EQ(wave->readFloat(3, out), 3);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 127.0f / 128.0f);

    FileRef aif(path("s8.aif"), 1);
    ASSERT_EQ(aif->readFloat(3, out), 3);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 127.0f / 128.0f);
}

TEST_F(AudioFileTest, ReadFloatChannelPicksOneChannelOfBigEndianIntegers)
{
    // Two interleaved stereo frames, (0.5, -0.5) and (0.25, -1), so channel 1 gives -0.5 and -1.
    // As a signed integer 0xC0000000 is -2^30, and divided by 2^31 that is -0.5.
    Bytes data;
    putBE(data, 0x40000000, 4); // 0.5
    putBE(data, 0xC0000000, 4); // -0.5
    putBE(data, 0x20000000, 4); // 0.25
    putBE(data, 0x80000000, 4); // -1
    Bytes aiff;
    putChunkBE(aiff, "COMM", commBody(2, 2, 32, 44100));
    putChunkBE(aiff, "SSND", ssndBody(data));
    ASSERT_TRUE(writeFile(path("s32.aif"), form("AIFF", aiff)));
    FileRef file(path("s32.aif"), 1);
    float out[2] = {};
    ASSERT_EQ(file->readFloatChannel(2, out, 1), 2);
    EXPECT_EQ(out[0], -0.5f);
    EXPECT_EQ(out[1], -1.0f);
    // Channels count from 0, so 2 is out of range in a stereo file.
    EXPECT_EQ(file->readFloatChannel(2, out, 2), -1);
    // A frame size that is no whole number of samples is read by no converter.
    file->seekFrame(0);
    // Two 32-bit samples need 8 bytes. The position was set back first, since a read at the end of
    // the data could give 0 for another reason.
    file->setFrameSize(9);
    EXPECT_EQ(file->readFloat(2, out), -1);
    EXPECT_EQ(file->readFloatChannel(2, out, 0), -1);
}

TEST_F(AudioFileTest, TwentyFourBitWritesSaturateAndRound)
{
    const std::string target = path("s24.wav");
    FileRef file(target);
    file->setChannelCount(1);
    file->setBitsPerSample(24);
    file->setFrameSize(3);
    // The sample rate was not set, so create() has to succeed with the default one.
    ASSERT_TRUE(file->create());
    // 24-bit samples are handed over as floats and scaled by 2^23. 1.0 would give 8388608, one
    // above the largest value, and is stored as 0x7FFFFF; -1.0 fits exactly as 0x800000. The last
    // two are one step up and down from zero.
    float values[] = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f, 0.0f, 1.0f / 8388608.0f, -1.0f / 8388608.0f};
    const int count = int(std::size(values));
    ASSERT_EQ(file->writeSamples(count, values), count);
    ASSERT_TRUE(file->close());

    const Bytes bytes = readFile(target);
    ASSERT_EQ(bytes.size(), size_t(44 + 3 * count));
    const uint32_t expected[] = {0x7FFFFF, 0x800000, 0x400000, 0x7FFFFF, 0x800000, 0, 1, 0xFFFFFF};
    for (int i = 0; i < count; ++i) {
        // Puts the three little-endian bytes together without extending the sign, so -1 is
        // compared as 0xFFFFFF.
        const uint32_t got = bytes[44 + 3 * i] | bytes[45 + 3 * i] << 8 | bytes[46 + 3 * i] << 16;
        EXPECT_EQ(got, expected[i]) << "value " << values[i];
    }
}

// Readers stop at the end of the sample data that is really there: a data
// chunk that claims more than the file holds, bytes behind the data chunk, a
// file cut while it is open.
TEST_F(AudioFileTest, ReadersReportTheFramesActuallyRead)
{
    Bytes data;
    for (int i = 0; i < 200; ++i)
        putLE(data, uint16_t(i * 100), 2);
    Bytes trailer;
    putChunkLE(trailer, "LIST", Bytes(64, 0x55));

    Bytes claimsMore;
    putChunkLE(claimsMore, "fmt ", fmtBody(1, 1, 44100, 16));
    // The last argument replaces the size in the chunk header: it claims 100000 bytes where 400
    // follow.
    putChunkLE(claimsMore, "data", data, 100000);
    Bytes followedByList;
    putChunkLE(followedByList, "fmt ", fmtBody(1, 1, 44100, 16));
    putChunkLE(followedByList, "data", data);
    // The trailing chunk is 72 bytes long. Read as samples it would add 36 frames to the 200 real
    // ones.
    followedByList.insert(followedByList.end(), trailer.begin(), trailer.end());
    ASSERT_TRUE(writeFile(path("more.wav"), riff(claimsMore)));
    ASSERT_TRUE(writeFile(path("list.wav"), riff(followedByList)));

    for (const char* name : {"more.wav", "list.wav"}) {
        SCOPED_TRACE(name);
        FileRef file(path(name), 1);
        ASSERT_EQ(file->getFrameCount(), 200);
        std::vector<float> out(1000, 7.0f);
        ASSERT_EQ(file->readFloat(1000, out.data()), 200);
        EXPECT_EQ(out[199], 199 * 100 / 32768.0f);
        EXPECT_EQ(file->readFloat(10, out.data()), 0) << "nothing behind the data";
        // 50 of the 200 frames are left from here. readFrames takes its size in bytes, so 200 asks
        // for 100 frames, yet it returns the number of frames.
        file->seekFrame(150);
        int16_t raw[100];
        EXPECT_EQ(file->readFrames(200, raw), 50);
    }

    using Reader = int32_t (*)(AudioFile&, int32_t, std::vector<uint8_t>&);
    // Lambdas without captures turn into plain function pointers, so four methods with different
    // parameters go through one check. For readFrames the frame count is multiplied by 4, the
    // bytes of a 16-bit stereo frame.
    const struct
    {
        const char* name;
        Reader read;
    } readers[] = {
        {"readFloat",
         [](AudioFile& f, int32_t n, std::vector<uint8_t>& b) { return f.readFloat(n, reinterpret_cast<float*>(b.data())); }},
        {"readFloatChannel",
         [](AudioFile& f, int32_t n, std::vector<uint8_t>& b) {
             return f.readFloatChannel(n, reinterpret_cast<float*>(b.data()), 1);
         }},
        {"readFrames", [](AudioFile& f, int32_t n, std::vector<uint8_t>& b) { return f.readFrames(n * 4, b.data()); }},
        {"readFramesNative", [](AudioFile& f, int32_t n, std::vector<uint8_t>& b) { return f.readFramesNative(n, b.data()); }},
    };
    // Each 4-byte value fills one stereo frame, 1000 frames in all.
    Bytes stereo;
    for (int i = 0; i < 1000; ++i)
        putLE(stereo, uint32_t(i), 4);
    ASSERT_TRUE(writeFile(path("cut.wav"), wave16(2, stereo)));
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        FileRef file(path("cut.wav"), 1);
        // The count comes from the header while the file is whole. The readers below cannot rely
        // on it once the file has been cut.
        ASSERT_EQ(file->getFrameCount(), 1000);
        // The file loses its tail while it is open: 100 frames stay.
        ASSERT_EQ(truncate(path("cut.wav").c_str(), 44 + 100 * 4), 0);
        // Room for 1000 frames of two floats, the largest form that one of the readers delivers.
        std::vector<uint8_t> buffer(1000 * 8);
        EXPECT_EQ(reader.read(*file.file, 1000, buffer), 100);
        // Puts the full file back, since the next reader starts from 1000 frames again.
        ASSERT_TRUE(writeFile(path("cut.wav"), wave16(2, stereo)));
    }
}

namespace {

// One file and what opening it must give. The expected error counts only for refused files, and
// the frame count and kind only for accepted ones, so the other fields hold fillers. The extension
// in fileName must be one that detection lets through.
struct HeaderCase
{
    const char* name;
    const char* fileName;
    Bytes bytes;
    bool accepted;
    AudioFile::Error error; // when refused
    int64_t frames;         // when accepted
    int32_t kind;           // when accepted
};

// Keeps the chunks in the order given, which some cases depend on. The sizes written are the true
// ones; cases with a false size or no pad byte build their chunks by hand.
Bytes withChunks(std::initializer_list<std::pair<const char*, Bytes>> chunks)
{
    Bytes out;
    for (const auto& chunk : chunks)
        putChunkLE(out, chunk.first, chunk.second);
    return riff(out);
}

Bytes aiffWith(const char* type, std::initializer_list<std::pair<const char*, Bytes>> chunks)
{
    Bytes out;
    for (const auto& chunk : chunks)
        putChunkBE(out, chunk.first, chunk.second);
    return form(type, out);
}

std::vector<HeaderCase> headerCases()
{
    // 400 bytes serve as 200 frames of 16 bits or 100 frames of 32 bits in the WAVE cases below.
    const Bytes data16 = Bytes(400, 0x11); // 200 mono 16-bit frames
    const Bytes fmt16 = fmtBody(1, 1, 44100, 16);
    std::vector<HeaderCase> cases;

    Bytes beyond;
    putChunkLE(beyond, "fmt ", fmt16);
    putChunkLE(beyond, "data", data16, 0x7FFFFFF0);
    cases.push_back({"data chunk size beyond the file", "a.wav", riff(beyond), true, {}, 200, 1});

    Bytes listBeyond;
    putChunkLE(listBeyond, "fmt ", fmt16);
    // The claimed size reaches far beyond the file, so the data chunk behind it cannot be found.
    // Taken as a signed number, 0xFFFFFF00 would be -256, a step backwards.
    putChunkLE(listBeyond, "LIST", Bytes(10, 0), 0xFFFFFF00);
    putChunkLE(listBeyond, "data", data16);
    cases.push_back({"chunk size beyond the file hides the data", "b.wav", riff(listBeyond), false,
                     AudioFile::kErrorDamaged, 0, 0});

    // The last argument gives the block size, 2, so that the channel count is the one wrong field.
    cases.push_back({"zero channels", "c.wav", withChunks({{"fmt ", fmtBody(1, 0, 44100, 16, 2)}, {"data", data16}}),
                     false, AudioFile::kErrorDamaged, 0, 0});
    // Refused as unsupported and not as damaged, because the header is consistent.
    // AudioFileOracleTest reads WAVE files with six channels.
    cases.push_back({"seven channels", "d.wav", withChunks({{"fmt ", fmtBody(1, 7, 44100, 16)}, {"data", data16}}),
                     false, AudioFile::kErrorUnsupported, 0, 0});
    cases.push_back({"no data chunk", "e.wav", withChunks({{"fmt ", fmt16}}), false, AudioFile::kErrorDamaged, 0, 0});
    // The frame size is unknown while the data chunk is passed, so its 400 bytes can be turned
    // into 200 frames only after the format chunk was read.
    cases.push_back({"data before fmt counts frames, not bytes", "f.wav",
                     withChunks({{"data", data16}, {"fmt ", fmt16}}), true, {}, 200, 1});
    cases.push_back({"64-bit float", "g.wav", withChunks({{"fmt ", fmtBody(3, 1, 44100, 64)}, {"data", data16}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    // In the extensible form the sample type sits in the sub-format, so the check has to look
    // there too.
    cases.push_back({"64-bit float, extensible", "h.wav",
                     withChunks({{"fmt ", fmtExtensibleBody(3, 2, 44100, 64)}, {"data", data16}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    cases.push_back({"32-bit float, extensible, reads as floats", "i.wav",
                     withChunks({{"fmt ", fmtExtensibleBody(3, 1, 44100, 32)}, {"data", data16}}), true, {}, 100, 2});
    // 600 bytes in frames of 2 x 3 bytes are 100 frames.
    cases.push_back({"24-bit PCM, extensible", "j.wav",
                     withChunks({{"fmt ", fmtExtensibleBody(1, 2, 44100, 24)}, {"data", Bytes(600, 0)}}), true, {},
                     100, 1});
    cases.push_back({"compressed (ADPCM)", "k.wav", withChunks({{"fmt ", fmtBody(2, 1, 44100, 4, 256)}, {"data", data16}}),
                     false, AudioFile::kErrorUnsupported, 0, 0});
    // Two packed 24-bit samples take 6 bytes. The block size of 8 says that each sample sits in 4
    // bytes, a layout the readers do not take.
    cases.push_back({"24 bits in 32-bit blocks", "l.wav",
                     withChunks({{"fmt ", fmtBody(1, 2, 44100, 24, 8)}, {"data", data16}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    // The 12 bytes end after the byte rate, so the block size and the bits per sample are absent.
    cases.push_back({"format chunk cut short", "m.wav",
                     withChunks({{"fmt ", Bytes(fmt16.begin(), fmt16.begin() + 12)}, {"data", data16}}), false,
                     AudioFile::kErrorDamaged, 0, 0});
    // The instrument chunk has 7 bytes and one pad byte. A reader that skips just 7 would look for
    // the next chunk one byte early.
    cases.push_back({"odd chunk with its pad byte", "n.wav",
                     withChunks({{"fmt ", fmt16}, {"inst", Bytes{60, 0, 0, 0, 127, 1, 127}}, {"data", data16}}), true,
                     {}, 200, 1});
    // The other way round: 7 bytes with no pad byte. The reader steps over 8, lands on the second
    // letter of "data" and finds no data chunk.
    Bytes unpadded;
    putChunkLE(unpadded, "fmt ", fmt16);
    putChunkLE(unpadded, "note", Bytes(7, 'n'), -1, false);
    putChunkLE(unpadded, "data", data16);
    cases.push_back({"odd chunk without its pad byte", "o.wav", riff(unpadded), false, AudioFile::kErrorDamaged, 0, 0});
    // A rate of zero counts as damage, while the rates above the limit below are unsupported.
    cases.push_back({"zero sample rate", "p.wav", withChunks({{"fmt ", fmtBody(1, 1, 0, 16)}, {"data", data16}}), false,
                     AudioFile::kErrorDamaged, 0, 0});
    // Rates above 1 MHz would overflow the byte rate and the frame counts derived from them.
    cases.push_back({"1 MHz", "q.wav", withChunks({{"fmt ", fmtBody(1, 1, 1000000, 16)}, {"data", data16}}), true, {},
                     200, 1});
    cases.push_back({"just above 1 MHz", "r.wav", withChunks({{"fmt ", fmtBody(1, 1, 1000001, 16)}, {"data", data16}}),
                     false, AudioFile::kErrorUnsupported, 0, 0});
    cases.push_back({"400 MHz", "s.wav", withChunks({{"fmt ", fmtBody(1, 1, 400000000, 16)}, {"data", data16}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    // Stored as 0xFFFFFFFF. The expected error is the one for rates that are too high, so the
    // field has to be taken as unsigned, not as -1.
    cases.push_back({"rate 0xFFFFFFFF", "t.wav", withChunks({{"fmt ", fmtBody(1, 1, -1, 16)}, {"data", data16}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});

    // 300 bytes serve as 100 frames of 24 bits, 150 of 16 bits or 75 of 32 bits in the AIFF cases.
    const Bytes data24 = Bytes(300, 0x22);
    // AIFF states the frame count in the common chunk, apart from the size of the sound data. The
    // smaller of the two has to win, here 100 frames.
    cases.push_back({"AIFF frame count beyond the data", "a.aif",
                     aiffWith("AIFF", {{"COMM", commBody(1, 0xFFFFFFF0, 24, 48000)}, {"SSND", ssndBody(data24)}}), true,
                     {}, 100, 1});
    cases.push_back({"AIFF zero channels", "b.aif",
                     aiffWith("AIFF", {{"COMM", commBody(0, 100, 16, 48000)}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorDamaged, 0, 0});
    cases.push_back({"AIFF no sound chunk", "c.aif", aiffWith("AIFF", {{"COMM", commBody(1, 100, 16, 48000)}}), false,
                     AudioFile::kErrorDamaged, 0, 0});
    cases.push_back({"AIFF sound offset beyond the file counts as 0", "d.aif",
                     aiffWith("AIFF", {{"COMM", commBody(1, 150, 16, 48000)}, {"SSND", [&] {
                                            Bytes b;
                                            // The first field of the sound chunk is the offset of
                                            // the samples. This one points far behind the end of
                                            // the file and is taken as 0, so the 300 bytes still
                                            // give 150 frames.
                                            putBE(b, 0x10000000, 4);
                                            putBE(b, 0, 4);
                                            b.insert(b.end(), data24.begin(), data24.end());
                                            return b;
                                        }()}}),
                     true, {}, 150, 1});
    cases.push_back({"AIFC little-endian (sowt)", "e.aif",
                     aiffWith("AIFC", {{"COMM", commBody(1, 150, 16, 48000, "sowt")}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    cases.push_back({"AIFC 64-bit float", "f.aif",
                     aiffWith("AIFC", {{"COMM", commBody(1, 30, 64, 48000, "fl64")}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    cases.push_back({"AIFC fl32", "g.aif",
                     aiffWith("AIFC", {{"COMM", commBody(1, 75, 32, 48000, "fl32")}, {"SSND", ssndBody(data24)}}), true,
                     {}, 75, 2});
    // 60 frames of 5 bytes match the 300 bytes present, so the sample width alone is the reason
    // for the refusal.
    cases.push_back({"AIFF 40-bit samples", "h.aif",
                     aiffWith("AIFF", {{"COMM", commBody(1, 60, 40, 48000)}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    // Nine 32-bit samples make frames of 36 bytes. The 8 frames claimed fit in the data, so only
    // the width can cause the refusal.
    cases.push_back({"AIFF frames wider than the float readers take", "j.aif",
                     aiffWith("AIFF", {{"COMM", commBody(9, 8, 32, 48000)}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorUnsupported, 0, 0});
    // The chunk claims 300 bytes, but the file ends after the offset field, before the block size
    // and the samples.
    cases.push_back({"AIFF sound chunk cut inside its header", "k.aif", [&] {
                         Bytes b = aiffWith("AIFF", {{"COMM", commBody(1, 8, 16, 48000)}});
                         putId(b, "SSND");
                         putBE(b, 300, 4);
                         putBE(b, 0, 4);
                         return b;
                     }(),
                     false, AudioFile::kErrorDamaged, 0, 0});
    // Unlike WAVE, where a rate this high is unsupported, AIFF reports it as damage.
    cases.push_back({"AIFF 2 MHz", "l.aif",
                     aiffWith("AIFF", {{"COMM", commBody(1, 10, 16, 2000000)}, {"SSND", ssndBody(data24)}}), false,
                     AudioFile::kErrorDamaged, 0, 0});
    cases.push_back({"AIFF infinite rate", "i.aif",
                     aiffWith("AIFF", {{"COMM", [] {
                                            Bytes b = commBody(1, 10, 16, 48000);
                                            // The rate starts at byte 8 of the common chunk, after
                                            // 2 bytes of channels, 4 of frames and 2 of sample
                                            // width. The exponent 0x7FFF marks infinity or NaN in
                                            // the 80-bit format.
                                            b[8] = 0x7F;
                                            b[9] = 0xFF;
                                            return b;
                                        }()},
                                       {"SSND", ssndBody(data24)}}),
                     false, AudioFile::kErrorDamaged, 0, 0});
    return cases;
}

} // namespace

TEST_F(AudioFileTest, DamagedHeadersAreRefusedOrClampedToTheBytesPresent)
{
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path(c.fileName), c.bytes));
        FileRef file(path(c.fileName), 1);
        ASSERT_EQ(file->getHandler() != nullptr, c.accepted) << file->getErrorText();
        if (!c.accepted) {
            EXPECT_EQ(file->getError(), c.error) << file->getErrorText();
            EXPECT_STRNE(file->getErrorText(), "");
            continue;
        }
        EXPECT_EQ(file->getFrameCount(), c.frames);
        EXPECT_EQ(file->getFormatValue3(), c.kind);
        // Reading everything never goes past the data that is there.
        std::vector<float> out(size_t(c.frames + 10) * file->getChannelCount());
        // Asks for ten frames more than expected, with room for them: a file with 200 frames gets
        // a request for 210 and must return 200.
        EXPECT_EQ(file->readFloat(int32_t(c.frames + 10), out.data()), c.frames);
    }
}

TEST_F(AudioFileTest, SixtyFourBitFloatIsRefusedWithAClearText)
{
    ASSERT_TRUE(writeFile(path("f64.wav"),
                          withChunks({{"fmt ", fmtBody(3, 2, 44100, 64)}, {"data", Bytes(160, 0)}})));
    // The table above asks only for some text on a refusal; here the wording itself is fixed.
    FileRef file(path("f64.wav"), 1);
    EXPECT_EQ(file->getHandler(), nullptr);
    EXPECT_EQ(file->getError(), AudioFile::kErrorUnsupported);
    EXPECT_STREQ(file->getErrorText(), "64-bit float samples are not supported.");
}

TEST_F(AudioFileTest, WaveInstrumentRecordAndLoops)
{
    // Builds the body of a sampler chunk: nine 32-bit fields, then 24 bytes for each loop. A loop
    // is given as first and last frame; a negative last frame marks a loop that runs back and
    // forth, type 1. 22675 is the length of one sample at 44100 Hz in nanoseconds.
    auto smpl = [](uint32_t unity, uint32_t fraction, std::vector<std::array<int32_t, 2>> loops) {
        Bytes b;
        for (uint32_t v : {0u, 0u, 22675u, unity, fraction, 0u, 0u, uint32_t(loops.size()), 0u})
            putLE(b, v, 4);
        for (auto& loop : loops)
            for (int32_t v : {0, loop[1] < 0 ? 1 : 0, loop[0], std::abs(loop[1]), 0, 0})
                putLE(b, uint32_t(v), 4);
        return b;
    };
    const Bytes data = Bytes(2000, 0); // 1000 frames
    const Bytes fmt = fmtBody(1, 1, 44100, 16);

    ASSERT_TRUE(writeFile(path("a.wav"), withChunks({{"fmt ", fmt}, {"smpl", smpl(60, 0x80000000, {{100, 999}})}, {"data", data}})));
    // Mode 0 is enough, as the key data is gathered during detection.
    FileRef a(path("a.wav"));
    AudioKeyInfo& ka = a->getKeyInfo();
    EXPECT_EQ(ka.rootKey, 60);
    EXPECT_EQ(ka.lowKey, 60);
    EXPECT_EQ(ka.highKey, 60);
    // The fraction counts in units of 1/2^32 semitone, so 0x80000000 is half a semitone, 50 cents.
    EXPECT_EQ(ka.detune, 50);
    EXPECT_EQ(ka.sustainLoopMode, 1);
    EXPECT_EQ(ka.sustainLoopStart, 100);
    EXPECT_EQ(ka.sustainLoopEnd, 999) << "exclusive end 1000 clamped to the last frame";

    // The instrument chunk's key range stays; a unity note above 127 is ignored.
    ASSERT_TRUE(writeFile(path("b.wav"), withChunks({{"fmt ", fmt},
                                                     {"inst", Bytes{48, 0, 0, 40, 50, 10, 100}},
                                                     {"smpl", smpl(200, 0, {{10, -20}})},
                                                     {"data", data}})));
    FileRef b(path("b.wav"));
    AudioKeyInfo& kb = b->getKeyInfo();
    // The unity note 200 is ignored, so the root key 48 comes from the first byte of the
    // instrument chunk.
    EXPECT_EQ(kb.rootKey, 48);
    EXPECT_EQ(kb.lowKey, 40);
    EXPECT_EQ(kb.highKey, 50);
    EXPECT_EQ(kb.lowVelocity, 10);
    // The negative end in the loop record made it type 1, which reads as mode 2; a plain forward
    // loop gives mode 1.
    EXPECT_EQ(kb.sustainLoopMode, 2);

    // A loop count beyond the chunk's records reads only the records present.
    Bytes lying = smpl(60, 0, {{1, 2}});
    // Byte 28 starts the eighth field, the loop count. It now claims 65535 loops where one record
    // is present.
    lying[28] = 0xFF;
    lying[29] = 0xFF;
    ASSERT_TRUE(writeFile(path("c.wav"), withChunks({{"fmt ", fmt}, {"smpl", lying}, {"data", data}})));
    FileRef c(path("c.wav"));
    EXPECT_EQ(c->getKeyInfo().sustainLoopStart, 1);
    EXPECT_EQ(c->getKeyInfo().releaseLoopMode, 0);
}

TEST_F(AudioFileTest, WaveLoopsAndDetuneRoundTrip)
{
    const std::string target = path("loops.wav");
    {
        FileRef file(target);
        file->setChannelCount(1);
        AudioKeyInfo& info = file->getKeyInfo();
        // Asks create() for the sampler chunk. It is set before create(), since the chunk stands
        // in front of the samples.
        info.writeInfo = 1;
        info.rootKey = 62;
        // Half a semitone down and half a semitone up give the same 32-bit fraction, 0x80000000,
        // so the sign does not survive the file.
        info.detune = -50;
        info.releaseLoopMode = 2;
        info.releaseLoopStart = 10;
        info.releaseLoopEnd = 90;
        ASSERT_TRUE(file->create());
        // The plain header of 44 bytes, plus a sampler chunk of 8 + 36 bytes, gives 88; the one
        // loop adds 24.
        EXPECT_EQ(file->getDataOffset(), 88 + 24);
        std::vector<int16_t> frames(100, 0);
        ASSERT_EQ(file->writeSamples(100, frames.data()), 100);
    }
    FileRef back(target);
    const AudioKeyInfo& info = back->getKeyInfo();
    EXPECT_EQ(back->getFrameCount(), 100);
    EXPECT_EQ(info.rootKey, 62);
    EXPECT_EQ(info.detune, 50) << "the fraction 0x80000000 reads as +50 cents";
    EXPECT_EQ(info.sustainLoopMode, 2) << "the only loop written reads back as the sustain loop";
    // The file does not say which kind of loop a record is, and the first one read becomes the
    // sustain loop. The end in the file is the last frame played, 89, and reads back as the
    // exclusive end 90.
    EXPECT_EQ(info.sustainLoopStart, 10);
    EXPECT_EQ(info.sustainLoopEnd, 90);
}

TEST_F(AudioFileTest, AiffHeaderSizesAfterClose)
{
    const std::string target = path("s16.aif");
    {
        FileRef file(target);
        // The new path came with a WAVE handler. Replacing it comes before the setters, so that
        // the values reach the handler that writes the file.
        file->setHandler(new AIFFFileHandler(file.file));
        file->setChannelCount(2);
        file->setFrameSize(4);
        ASSERT_TRUE(file->create());
        // 12 bytes of FORM header, 26 of common chunk and 16 of sound chunk header with its offset
        // and block size fields.
        EXPECT_EQ(file->getDataOffset(), 54);
        std::vector<int16_t> frames(2000, 0);
        ASSERT_EQ(file->writeSamples(1000, frames.data()), 1000);
    }
    const Bytes bytes = readFile(target);
    ASSERT_EQ(bytes.size(), 54u + 4000u);
    // The whole file without its first 8 bytes, 4054 - 8. The sound chunk size at byte 42 includes
    // its two 4-byte fields, so it is 4000 + 8.
    EXPECT_EQ(getBE32(bytes, 4), 4046u);
    EXPECT_EQ(getBE32(bytes, 42), 4008u);
    FileRef back(target, 1);
    EXPECT_EQ(back->getFormatValue(), AudioFile::kTypeAiff);
    EXPECT_EQ(back->getSampleFormat(), 1);
    EXPECT_EQ(back->getFrameCount(), 1000);
    EXPECT_EQ(back->getDataOffset(), 54);
}

TEST_F(AudioFileTest, AiffLoopsSlicesAndFloatMarks)
{
    const std::string target = path("slices.aif");
    {
        FileRef file(target);
        // The plain pointer is kept to reach the slice list, which the general file interface does
        // not offer here.
        auto* handler = new AIFFFileHandler(file.file);
        file->setHandler(handler);
        file->setChannelCount(1);
        AudioKeyInfo& info = file->getKeyInfo();
        info.writeInfo = 1;
        info.sustainLoopMode = 1;
        info.sustainLoopStart = 100;
        info.sustainLoopEnd = 2100;
        AIFFSliceList& slices = handler->getSliceList();
        // The first argument is the sample offset and the last the position; both are checked
        // after reading.
        slices.append(0, 1000, 0);
        slices.append(1000, 1000, 480);
        slices.append(2000, 1000, 960);
        slices.hasSlices = 1;
        ASSERT_TRUE(file->create());
        // The chunks for loops and slices stand in front of the samples and bring the offset to
        // 1188. Both therefore have to be filled in before create().
        EXPECT_EQ(file->getDataOffset(), 54 + 70 + 1028 + 36);
        std::vector<int16_t> frames(3000, 0);
        ASSERT_EQ(file->writeSamples(3000, frames.data()), 3000);
    }
    FileRef back(target);
    // Slices give the file a type of its own, apart from plain AIFF.
    EXPECT_EQ(back->getFormatValue(), AudioFile::kTypeAiffSlices);
    const AudioKeyInfo& info = back->getKeyInfo();
    // The key range and velocity were not set before writing, so these are the defaults coming
    // back.
    EXPECT_EQ(info.rootKey, 60);
    EXPECT_EQ(info.lowKey, 0);
    EXPECT_EQ(info.highKey, 127);
    EXPECT_EQ(info.lowVelocity, 1);
    EXPECT_EQ(info.sustainLoopMode, 1);
    EXPECT_EQ(info.sustainLoopStart, 100);
    EXPECT_EQ(info.sustainLoopEnd, 2100);
    EXPECT_EQ(info.releaseLoopMode, 1);
    auto* handler = static_cast<AIFFFileHandler*>(back->getHandler());
    ASSERT_EQ(handler->getSliceList().getCount(), 3);
    EXPECT_EQ(handler->getSliceList().tempo, 120.0);
    EXPECT_EQ(handler->getSliceList().getAt(2)->sampleOffset, 2000);
    EXPECT_EQ(handler->getSliceList().getAt(1)->position, 480);

    // 32-bit samples marked as floats by a "CVst" application chunk, before or after the common chunk.
    Bytes appl;
    // The four-letter signature is the whole body of the chunk; its presence is the mark.
    putId(appl, "CVst");
    Bytes floats;
    // As a float this pattern is 0.5. Read as a 32-bit integer it would be 0.4921875, so the value
    // below shows which way the sample was taken.
    putBE(floats, 0x3F000000, 4); // 0.5f
    // With the mark behind the common chunk, the sample kind cannot be settled while the common
    // chunk is read; both orders must give floats.
    for (bool applFirst : {true, false}) {
        SCOPED_TRACE(applFirst);
        Bytes chunks;
        if (applFirst)
            putChunkBE(chunks, "APPL", appl);
        putChunkBE(chunks, "COMM", commBody(1, 1, 32, 44100));
        if (!applFirst)
            putChunkBE(chunks, "APPL", appl);
        putChunkBE(chunks, "SSND", ssndBody(floats));
        ASSERT_TRUE(writeFile(path("cvst.aif"), form("AIFF", chunks)));
        FileRef file(path("cvst.aif"), 1);
        EXPECT_EQ(file->getFormatValue3(), AudioFile::kKindFloat);
        float out = 0;
        ASSERT_EQ(file->readFloat(1, &out), 1);
        EXPECT_EQ(out, 0.5f);
    }
}

TEST_F(AudioFileTest, ExtendedRatesRoundTrip)
{
    // The 80-bit format has a 64-bit mantissa and holds a double without loss, so exact equality
    // is right. 11025.5 brings in a fraction, and 0.0 has no leading one bit to normalise to.
    for (double rate : {8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 11025.5, 0.0}) {
        uint8_t bytes[10];
        AIFFFileHandler::encodeExtended(rate, bytes);
        EXPECT_EQ(AIFFFileHandler::decodeExtended(bytes), rate);
    }
    uint8_t bytes[10];
    AIFFFileHandler::encodeExtended(44100.0, bytes);
    // Compared with the bytes of the test helper's own encoder, because a mistake shared by
    // encodeExtended and decodeExtended would cancel out in the round trip above.
    const Bytes expected = extended(44100.0);
    EXPECT_TRUE(std::equal(bytes, bytes + 10, expected.begin()));
}

TEST_F(AudioFileTest, FileHeldInMemoryReadsThroughTheHandlers)
{
    // Declared before the file object and so destroyed after it: the bytes outlast the stream that
    // is built on them.
    Bytes wave = wave16(1, samples16({16384, -16384}));
    FileRef file(path("missing.wav"));
    auto* handler = new WaveFileHandler(file.file);
    file->setHandler(handler);
    // The stream is handed over before open(). No file exists at the path, so the samples read
    // below can come only from memory.
    handler->adoptStream(new VstMemoryStream(wave.data(), int64_t(wave.size())));
    ASSERT_TRUE(file->open(1));
    float out[2];
    ASSERT_EQ(file->readFloat(2, out), 2);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -0.5f);
}
