/*
 * Writes small raw, WAV, AIFF and Akai-style files byte by byte into a temporary folder and checks
 * what the sample streams and the header loader make of them. For a stream, the sample's length,
 * channels and bits must be described first, then attach() ties the sample to the stream, and
 * open() or setPosition() sets where reading starts. The reads are checked for their frame counts
 * as well as their values, above all where a request runs past the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Sf2TestFile.h"
#include "sampler/import/UsfData.h"
#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfSampLoader.h"
#include "sampler/import/UsfStream.h"
#include "tests/support/TempHome.h"

namespace usfstreamtest {

using sf2test::Bytes;
using sf2test::writeFile;
using sf2test::chunk;
using sf2test::list;
using sf2test::put16;
using sf2test::put32;

namespace {


// Gives the sample what a raw stream can't find in its data: the length in frames, the channel
// count and the width of a value.
void describe(UsfSamp& s, uint32_t length, uint16_t channels, uint16_t bits)
{
    s.setRange(length, 0, 0);
    s.channels = channels;
    s.bitsPerSample = bits;
}

// A disk importer whose frames count up from the requested one.
class CountingDisk : public UsfImportAdv
{
public:
    CountingDisk() : UsfImportAdv(nullptr) {}
    int32_t readSampleFrames(UsfSamp*, int16_t* buffer, int32_t first, int32_t count) override
    {
        // Each value is 100 times its frame number, so a result shows which frame was asked for.
        for (int32_t i = 0; i < count; ++i)
            buffer[i] = int16_t((first + i) * 100);
        return count;
    }
};

Bytes be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Builds a big-endian IFF chunk. An odd body is followed by a zero byte to keep the next chunk on
// an even offset, and the size field doesn't count that byte.
Bytes chunkBE(const char* id, const Bytes& body)
{
    return cat({Bytes(id, id + 4), be32(uint32_t(body.size())), body, body.size() & 1 ? Bytes{0} : Bytes{}});
}

} // namespace

TEST(UsfStream, ReadsAreCutAtTheSampleEnd)
{
    testsupport::TempDir dir;
    Bytes data;
    // The 2000 values make 1000 stereo frames, and frame f holds 2f and 2f + 1.
    for (int i = 0; i < 2000; ++i)
        put16(data, uint16_t(i));
    const std::string path = writeFile(dir.path(), "frames.raw", data);
    UsfSamp s;
    describe(s, 1000, 2, 16);
    UsfStreamFile stream;
    stream.attach(nullptr, &s);
    ASSERT_TRUE(stream.open(path.c_str(), 0));
    stream.setPosition(950);
    std::vector<int16_t> frames(200, 7);
    // From frame 950, 50 of the 100 requested frames remain: they fill values 0 to 99 with 1900 to
    // 1999. The rest of the request is cleared to 0, not left at the 7 set before.
    EXPECT_EQ(stream.readFrames16(frames.data(), 100), 50);
    EXPECT_EQ(frames[0], 1900);
    EXPECT_EQ(frames[99], 1999);
    for (size_t i = 100; i < 200; ++i)
        ASSERT_EQ(frames[i], 0) << i;
    EXPECT_EQ(stream.getPosition(), 1000u);
    EXPECT_EQ(stream.readFrames16(frames.data(), 10), 0);

    UsfStreamFile closed;
    closed.attach(nullptr, &s);
    EXPECT_FALSE(closed.open((dir.path() + "/missing").c_str(), 0));
    EXPECT_EQ(closed.readFrames16(frames.data(), 10), 0);
}

TEST(UsfStream, TwentyFourBitValues)
{
    testsupport::TempDir dir;
    // Little-endian values: the first is 0x123456, whose upper 16 bits are 0x1234, and the second
    // is the lowest 24-bit value, which becomes exactly -1.
    const std::string path = writeFile(dir.path(), "24.raw", Bytes{0x56, 0x34, 0x12, 0x00, 0x00, 0x80});
    UsfSamp s;
    describe(s, 2, 1, 24);
    UsfStreamFile stream;
    stream.attach(nullptr, &s);
    ASSERT_TRUE(stream.open(path.c_str(), 0));
    int16_t shorts[2];
    EXPECT_EQ(stream.readFrames16(shorts, 1), 1);
    EXPECT_EQ(shorts[0], 0x1234);
    // Back to frame 0, so the same value is read as a float with its full 24 bits.
    stream.setPosition(0);
    float floats[2];
    EXPECT_EQ(stream.readFramesFloat(floats, 1), 1);
    EXPECT_FLOAT_EQ(floats[0], float(0x123456) / 8388608.0f);
    EXPECT_EQ(stream.readFramesFloat(floats, 2), 1); // cut at the length
    EXPECT_FLOAT_EQ(floats[0], -1.0f);
    EXPECT_FLOAT_EQ(floats[1], 0.0f);
}

TEST(UsfStream, DiskStreamGivesFloatsThroughSixteenBits)
{
    CountingDisk importer;
    UsfSamp s;
    describe(s, 100, 1, 16);
    UsfStreamDisk stream;
    stream.attach(&importer, &s);
    stream.setPosition(10);
    float values[4];
    EXPECT_EQ(stream.readFramesFloat(values, 4), 4);
    // The disk importer delivers 16-bit values, which are divided by 32767: frame 10 gives 1000
    // and frame 13 gives 1300.
    EXPECT_FLOAT_EQ(values[0], 1000.0f / 32767.0f);
    EXPECT_FLOAT_EQ(values[3], 1300.0f / 32767.0f);
}

TEST(UsfStream, CompressedGigaBlocks)
{
    testsupport::TempDir dir;
    // Mono, compressed: value 100, difference 0, then the bytes -1, -1.
    Bytes block = {1, 100, 0, 0, 0, 0xFF, 0xFF};
    const std::string path = writeFile(dir.path(), "giga.raw", block);
    UsfSamp s;
    describe(s, 10, 1, 16);
    UsfStreamGiga stream;
    stream.attach(nullptr, &s);
    ASSERT_TRUE(stream.open(path.c_str(), 0, 2));
    int16_t out[4];
    EXPECT_EQ(stream.readFrames16(out, 2), 2);
    // The bytes change the difference, not the value: the difference goes 0, -1, -2, so the value
    // goes 100, 99, 97.
    EXPECT_EQ(out[0], 99);
    EXPECT_EQ(out[1], 97);
    EXPECT_EQ(stream.readFrames16(out, 2), 0); // the file ends

    // Stereo, channel 1 compressed (mode 2): a plain value, then a step.
    Bytes stereo = {0, 1, 10, 0, 0, 0, 0x34, 0x12, 0xFE};
    const std::string second = writeFile(dir.path(), "giga2.raw", stereo);
    UsfSamp s2;
    describe(s2, 10, 2, 16);
    UsfStreamGiga two;
    two.attach(nullptr, &s2);
    ASSERT_TRUE(two.open(second.c_str(), 0, 1));
    float f[4];
    EXPECT_EQ(two.readFramesFloat(f, 1), 1);
    EXPECT_FLOAT_EQ(f[0], float(0x1234) / 32767.0f);
    // The step byte 0xFE is -2: 10 - 2 = 8. The other channel's value is stored whole, as 0x1234.
    EXPECT_FLOAT_EQ(f[1], 8.0f / 32767.0f);
}

TEST(UsfSampLoader, ReadsHeadersOfSampleFiles)
{
    testsupport::TempDir dir;
    // Builds a stereo 16-bit WAV with the given format tag. Its 400 data bytes at 4 bytes a frame
    // make the 100 frames expected below.
    auto wave = [](uint16_t tag) {
        Bytes fmt;
        put16(fmt, tag), put16(fmt, 2), put32(fmt, 48000), put32(fmt, 192000), put16(fmt, 4), put16(fmt, 16);
        Bytes smpl(36, 0);
        // In the smpl chunk, offset 12 is the root key and offset 28 the number of loops; the loop
        // record after the 36 bytes has its start at 8 and its end at 12.
        smpl[12] = 62;
        smpl[28] = 1;
        Bytes loop(24, 0);
        loop[8] = 10, loop[12] = 90;
        smpl.insert(smpl.end(), loop.begin(), loop.end());
        return list("RIFF", "WAVE", {chunk("fmt ", fmt), chunk("smpl", smpl), chunk("data", Bytes(400, 0))});
    };
    UsfSampLoader loader;
    ASSERT_TRUE(loader.load(writeFile(dir.path(), "a.wav", wave(1)).c_str()));
    EXPECT_EQ(loader.getKind(), kUsfKindWave);
    EXPECT_EQ(loader.channels, 2);
    EXPECT_EQ(loader.sampleRate, 48000u);
    EXPECT_EQ(loader.length, 100u);
    EXPECT_EQ(loader.rootKey, 62);
    EXPECT_EQ(loader.loopStart, 10u);
    EXPECT_EQ(loader.loopEnd, 90u);
    EXPECT_EQ(loader.loopMode, 1);
    // The same file with tag 3, floating point, is refused; tag 1 is integer PCM.
    EXPECT_FALSE(loader.load(writeFile(dir.path(), "f.wav", wave(3)).c_str()));
    EXPECT_FALSE(loader.load((dir.path() + "/none.wav").c_str()));

    // The AIFF rate is an 80-bit extended float, here 44100.
    const Bytes rate = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    const Bytes aiff = cat({Bytes{'F', 'O', 'R', 'M'}, be32(4 + 8 + 18 + 8 + 12), Bytes{'A', 'I', 'F', 'F'},
                            chunkBE("COMM", cat({be16(2), be32(500), be16(16), rate})),
                            chunkBE("SSND", cat({be32(0), be32(0), Bytes(4, 0)}))});
    ASSERT_TRUE(loader.load(writeFile(dir.path(), "a.aif", aiff).c_str()));
    EXPECT_EQ(loader.getKind(), kUsfKindAiff);
    EXPECT_EQ(loader.channels, 2);
    EXPECT_EQ(loader.sampleRate, 44100u);
    // The length comes from the COMM chunk's 500 frames, as the SSND chunk holds just 4 bytes of
    // sound.
    EXPECT_EQ(loader.length, 500u);

    Bytes akai(150, 0);
    // The tuning 0x0132 counts 256ths of a semitone: 306 / 256 * 100 is 119.5, rounded to 120
    // cents.
    akai[1] = 1, akai[2] = 60, akai[20] = 0x32, akai[21] = 0x01;
    akai[34] = 0x0F, akai[35] = 0x27; // play end 9999
    akai[138] = 0x44, akai[139] = 0xAC;
    ASSERT_TRUE(loader.load(writeFile(dir.path(), "a.s", akai).c_str()));
    EXPECT_EQ(loader.rootKey, 60);
    EXPECT_EQ(loader.fineTune, 120);
    // The play end is the last frame, so the length is one more.
    EXPECT_EQ(loader.length, 10000u);
    EXPECT_EQ(loader.sampleRate, 44100u);
    EXPECT_EQ(loader.tuneOffset, 0);
    akai[1] = 0;
    akai[138] = akai[139] = 0; // a zero rate takes no logarithm
    ASSERT_TRUE(loader.load(writeFile(dir.path(), "b.S", akai).c_str()));
    // With byte 1 and the rate both cleared, the offset is an octave, 1200 cents, where it was 0
    // before.
    EXPECT_EQ(loader.tuneOffset, 1200);
}

} // namespace usfstreamtest
