// Waveform overviews and the peak files that cache them beside the sample.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "ImportTestSupport.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/WaveOverview.h"
#include "tests/support/TempHome.h"

namespace {

using namespace importtest;
namespace fs = std::filesystem;

// Points of two frames: (0.5, -0.5), (~1, -1), silence, (0.25, -0.25).
const std::vector<int16_t> kMono = {16384, -16384, 32767, -32768, 0, 0, 8192, -8192};

// Builds the expected file byte for byte: seven fields of four bytes, zeros up to byte 64, then
// the rows. Channels lie at byte 12, points at 16 and frames per point at 20, and tests below read
// those bytes back by index. A row belongs to one channel and holds a maximum and a minimum byte
// for each point.
Bytes goldenPeakFile(int32_t channels, int32_t points, int32_t framesPerPoint, const Bytes& rows)
{
    Bytes out;
    putText(out, "PIFF");
    put32(out, 100);
    put32(out, 64);
    put32(out, uint32_t(channels));
    put32(out, uint32_t(points));
    put32(out, uint32_t(framesPerPoint));
    put32(out, 0xFFFFFFFFu);
    out.resize(64, 0);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

class PeakFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::path(home.path()) / "samples";
        fs::create_directories(folder);
        sample = folder / "kick.wav";
        // The suffix is added to the whole sample name, extension included. SetUp leaves the
        // folder "Images" unmade, so in the first test it can come only from the read itself.
        peak = folder / "Images" / "kick.wav.peak";
    }

    // Reads `points` bytes per row (all rows for channel -1); the file is opened for the call.
    bool peaks(int32_t points, int32_t channel, Bytes& maxima, Bytes& minima)
    {
        AudioFile* file = new AudioFile(VstPath(sample.c_str()), 0);
        EXPECT_TRUE(file->open(1));
        // The channel count is known once the file is open, so the buffers are sized after open().
        // A stereo file read with channel -1 and 4 points needs 8 bytes in each buffer.
        const int32_t rows = channel < 0 ? file->getChannelCount() : 1;
        // The 0xEE filling shows up in a comparison wherever readPeaks() left a byte unwritten, so
        // an expected 0 proves that a 0 was stored.
        maxima.assign(size_t(points * rows), 0xEE);
        minima.assign(size_t(points * rows), 0xEE);
        const bool ok = file->readPeaks(maxima.data(), minima.data(), points, channel);
        file->close();
        file->removeReference();
        return ok;
    }

    testsupport::TempHome home;
    fs::path folder, sample, peak;
};

TEST_F(PeakFileTest, FirstReadScansAndWritesThePeakFileInGoldenBytes)
{
    // Eight frames on four points make two frames a point. The expected bytes agree with magnitude
    // * 255 / 32768 rounded down: 16384 gives 127, 32767 gives 254, -32768 gives 255 and 8192
    // gives 63. Negative peaks go into the minima without their sign.
    writeWave(sample, 1, kMono);
    Bytes maxima, minima;
    ASSERT_TRUE(peaks(4, 0, maxima, minima));
    EXPECT_EQ(maxima, (Bytes{127, 254, 0, 63}));
    EXPECT_EQ(minima, (Bytes{127, 255, 0, 63}));
    EXPECT_EQ(readBytes(peak), goldenPeakFile(1, 4, 2, {127, 127, 254, 255, 0, 0, 63, 63}));
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(peak.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(PeakFileTest, EveryChannelRowIsWrittenWhateverRowWasAskedFor)
{
    // Left: a positive ramp; right: its negative.
    std::vector<int16_t> stereo;
    for (int i = 0; i < 8; ++i) {
        stereo.push_back(int16_t(i * 4096));
        stereo.push_back(int16_t(-i * 4096));
    }
    writeWave(sample, 2, stereo);
    Bytes maxima, minima;
    // Row 1 is the right channel, whose frames are 0 or below, so its maxima are 0. Four frames a
    // point end at -12288 and -28672, which give 95 and 223. The file must still hold the left row
    // first, or a later read of channel 0 would find nothing stored.
    ASSERT_TRUE(peaks(2, 1, maxima, minima));
    EXPECT_EQ(maxima, (Bytes{0, 0}));
    EXPECT_EQ(minima, (Bytes{95, 223}));
    EXPECT_EQ(readBytes(peak), goldenPeakFile(2, 2, 4, {95, 0, 223, 0, 0, 95, 0, 223}));

    // All channels: one row after the other, here from the stored file.
    setAge(sample, -3600);
    // The sample now counts as an hour older than its peak file, which keeps that file current.
    ASSERT_TRUE(peaks(2, -1, maxima, minima));
    EXPECT_EQ(maxima, (Bytes{95, 223, 0, 0}));
    EXPECT_EQ(minima, (Bytes{0, 0, 95, 223}));
    // Channel -1 without a peak file (too few frames): the mean of the channels, one row.
    ASSERT_TRUE(peaks(20, -1, maxima, minima));
    // Left and right cancel in every frame, so the mean is 0 throughout. Eight frames cannot fill
    // 20 points, hence no peak file is involved.
    EXPECT_EQ(maxima[0], 0);
    EXPECT_EQ(minima[0], 0);
}

TEST_F(PeakFileTest, ACurrentPeakFileIsReadAndAStaleOneRebuilt)
{
    // The sample fields describe the WAVE file, the header fields the peak file planted beside it.
    // A case is reused only if both agree with each other and with the four points asked for.
    struct Case
    {
        const char* what;
        int32_t sampleChannels;
        int32_t sampleFrames;
        int32_t headerChannels;
        int32_t headerPoints;
        int32_t headerFramesPerPoint;
        int32_t rowsPresent;
        int sampleAge; // seconds from now; the peak file is written now
        bool reused;
    };
    // Each case after the first spoils one condition. With 16 frames, four points need 4 frames
    // each while the header says 2. In the last case the header promises two rows of 8 bytes but
    // one is there, so the file ends at byte 72 instead of 80.
    const Case cases[] = {
        {"current", 1, 8, 1, 4, 2, 1, -3600, true},
        {"sample modified after it", 1, 8, 1, 4, 2, 1, 3600, false},
        {"sample grew", 1, 16, 1, 4, 2, 1, -3600, false},
        {"other point count", 1, 8, 1, 2, 4, 1, -3600, false},
        {"sample now stereo", 2, 8, 1, 4, 2, 1, -3600, false},
        {"no channel", 1, 8, 0, 4, 2, 0, -3600, false},
        {"twelve channels", 1, 8, 12, 4, 2, 12, -3600, false},
        {"row missing", 2, 8, 2, 4, 2, 1, -3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> samples;
        for (int32_t i = 0; i < c.sampleFrames; ++i)
            for (int32_t ch = 0; ch < c.sampleChannels; ++ch)
                samples.push_back(kMono[size_t(i) % kMono.size()]);
        writeWave(sample, c.sampleChannels, samples);
        // The age is set after writing the sample, because writing would renew the modification
        // time.
        setAge(sample, c.sampleAge);
        fs::create_directories(peak.parent_path());
        // Every planted byte is 9, a value that scanning kMono does not give, so the result tells
        // a stored row from a fresh scan.
        writeBytes(peak, goldenPeakFile(c.headerChannels, c.headerPoints, c.headerFramesPerPoint,
                                        Bytes(size_t(c.rowsPresent * c.headerPoints * 2), 9)));

        Bytes maxima, minima;
        ASSERT_TRUE(peaks(4, 0, maxima, minima));
        if (c.reused) {
            EXPECT_EQ(maxima, Bytes(4, 9));
            continue;
        }
        const int32_t framesPerPoint = c.sampleFrames / 4;
        EXPECT_NE(maxima, Bytes(4, 9));
        const Bytes stored = readBytes(peak);
        // Four points of two bytes for each channel follow the header: 72 bytes for mono, 80 for
        // stereo.
        ASSERT_EQ(stored.size(), 64u + size_t(c.sampleChannels) * 4 * 2);
        EXPECT_EQ(stored[12], c.sampleChannels);
        EXPECT_EQ(stored[16], 4);
        EXPECT_EQ(stored[20], framesPerPoint);
        EXPECT_EQ(Bytes(stored.begin() + 64, stored.begin() + 72), (Bytes{maxima[0], minima[0], maxima[1], minima[1],
                                                                            maxima[2], minima[2], maxima[3],
                                                                            minima[3]}));
    }
}

TEST_F(PeakFileTest, ShortSamplesAreScannedFrameByFrameWithoutPeakFile)
{
    // One frame goes to each point while frames last. Frame 99 therefore lands in point 99, and
    // points 100 to 199 have no frame and read as 0.
    std::vector<int16_t> samples(100, 0);
    samples[0] = 16384;
    samples[99] = -16384;
    writeWave(sample, 1, samples);
    Bytes maxima, minima;
    ASSERT_TRUE(peaks(200, 0, maxima, minima));
    EXPECT_EQ(maxima[0], 127);
    EXPECT_EQ(minima[99], 127);
    EXPECT_EQ(maxima[100], 0);
    EXPECT_EQ(minima[199], 0);
    EXPECT_FALSE(fs::exists(peak));
}

TEST_F(PeakFileTest, OverviewOfALongSampleIsCappedAt16383Points)
{
    writeWave(sample, 1, std::vector<int16_t>(1000000, 8192));
    WaveOverview overview;
    ASSERT_TRUE(overview.load(VstPath(sample.c_str()), 0, 16));
    // 1000000 / 16383 rounds down to 61 frames a point, the value expected in the stored header
    // below. It is put together from two bytes, low byte first.
    EXPECT_EQ(overview.points, 16383);
    EXPECT_EQ(overview.sampleRate, 44100);
    EXPECT_EQ(overview.valid, 1);
    EXPECT_EQ(overview.maxima[16382], 63);
    EXPECT_EQ(overview.minima[0], 0);
    const Bytes stored = readBytes(peak);
    ASSERT_GE(stored.size(), 64u);
    EXPECT_EQ(stored[20] | stored[21] << 8, 61);
    overview.clear();
    EXPECT_EQ(overview.points, 0);
    EXPECT_EQ(overview.maxima, nullptr);
}

TEST_F(PeakFileTest, AFolderThatCannotBeMadeGivesNoOverview)
{
    writeWave(sample, 1, kMono);
    // A file where the folder "Images" would go.
    writeBytes(folder / "Images", Bytes{1});
    // Four points of two frames call for a peak file, unlike the short samples above, so failing
    // to store it fails the whole read.
    Bytes maxima, minima;
    EXPECT_FALSE(peaks(4, 0, maxima, minima));
}

} // namespace
