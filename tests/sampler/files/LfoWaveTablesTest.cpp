/*
 * Checks the LFO wave tables at fixed points, over their full range and after a repeated build,
 * then the noise tables against a known random sequence and the renderer's wrap at the table end.
 * The wave tests each call buildLfoWaveTables first, so none depends on another having run. The
 * noise tests construct their own objects instead, and the render test carries one read position
 * through a chain of calls, so the order of its calls matters.
 */
#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Spot
{
    int32_t table;
    int32_t entry;
    double value;
    double tolerance; // 0: exact
};

// The points sit where a formula off by one entry shows up. The triangle rises as j / 2048 and
// falls as (4095 - j) / 2048, so entries 2047 and 2048 are both 2047 / 2048. Pulse15 switches
// after 0.15 * 4096 = 614.4, hence 0 at 614 and 1 at 615. LogNeg is LogPos mirrored: entry 2047 is
// 1 - (2048 / 4096)^3 = 0.875.
TEST(LfoWaveTables, SpotValues)
{
    buildLfoWaveTables();
    const Spot spots[] = {
        {kLfoSine, 0, 0.0, 0},
        {kLfoSine, 1024, 0.5, 1e-7},
        {kLfoSine, 2048, 1.0, 0},
        {kLfoSine, 3072, 0.5, 1e-7},
        {kLfoSine, 4095, 0.00000059, 1e-8},
        {kLfoTriangle, 1, 0.00048828125, 0},
        {kLfoTriangle, 2047, 0.99951171875, 0},
        {kLfoTriangle, 2048, 0.99951171875, 0},
        {kLfoTriangle, 3072, 0.49951171875, 0},
        {kLfoTriangle, 4095, 0.0, 0},
        {kLfoPulse, 2047, 0.0, 0},
        {kLfoPulse, 2048, 1.0, 0},
        {kLfoSawTooth, 2048, 0.5, 0},
        {kLfoSawTooth, 4095, 0.999755859375, 0},
        {kLfoSawPulse25, 0, 0.0, 0},
        {kLfoSawPulse25, 820, 0.0, 0},
        {kLfoSawPulse25, 821, 0.00030517578125, 0},
        {kLfoSawPulse25, 2048, 0.374755859375, 0},
        {kLfoSawPulse25, 4095, 0.99945068359375, 0},
        {kLfoPulse15, 614, 0.0, 0},
        {kLfoPulse15, 615, 1.0, 0},
        {kLfoPulse30, 1228, 0.0, 0},
        {kLfoPulse30, 1229, 1.0, 0},
        {kLfoSineComplex, 0, 0.0000005, 1e-7},
        {kLfoSineComplex, 1024, 0.6666665, 1e-6},
        {kLfoSineComplex, 2048, 0.6666665, 1e-6},
        {kLfoSineComplex, 3072, 0.6666665, 1e-6},
        {kLfoSineComplex, 843, 0.71926, 1e-5},
        {kLfoLogPos, 1024, 0.015625, 0},
        {kLfoLogPos, 2048, 0.125, 0},
        {kLfoLogPos, 3072, 0.421875, 0},
        {kLfoLogPos, 4095, 0.99926776, 1e-7},
        {kLfoLogNeg, 0, 0.00073224, 1e-7},
        {kLfoLogNeg, 2047, 0.875, 0},
        {kLfoLogNeg, 4095, 1.0, 0},
    };
    for (const Spot& spot : spots) {
        const float value = getLfoWaveTable(spot.table)[spot.entry];
        // The expected double is rounded to float first, so an exact entry compares float with
        // float.
        if (spot.tolerance == 0)
            EXPECT_EQ(value, float(spot.value)) << getLfoWaveFormName(spot.table) << " " << spot.entry;
        else
            EXPECT_NEAR(value, spot.value, spot.tolerance) << getLfoWaveFormName(spot.table) << " " << spot.entry;
    }
}

TEST(LfoWaveTables, RangesAndTheComplexSinePeak)
{
    buildLfoWaveTables();
    for (int32_t t = 0; t < kLfoWaveTableCount; ++t)
        for (int32_t j = 0; j < kLfoWaveTableSize; ++j) {
            ASSERT_GE(getLfoWaveTable(t)[j], 0.0f) << t << " " << j;
            ASSERT_LE(getLfoWaveTable(t)[j], 1.0f) << t << " " << j;
        }
    const float* complex = getLfoWaveTable(kLfoSineComplex);
    int32_t peak = 0;
    // The strict comparison in this loop keeps the first of several equal maxima.
    for (int32_t j = 1; j < kLfoWaveTableSize; ++j)
        if (complex[j] > complex[peak])
            peak = j;
    EXPECT_EQ(peak, 843);
    EXPECT_LT(complex[peak], 1.0f);
}

TEST(LfoWaveTables, SecondBuildChangesNothingAndNamesFollowTheNumbers)
{
    buildLfoWaveTables();
    // One copy from table 0 covers all tables, which relies on them lying one after another in
    // memory.
    std::vector<float> before(getLfoWaveTable(0), getLfoWaveTable(0) + kLfoWaveTableSize * kLfoWaveTableCount);
    buildLfoWaveTables();
    EXPECT_EQ(0, std::memcmp(before.data(), getLfoWaveTable(0), before.size() * sizeof(float)));
    EXPECT_STREQ(getLfoWaveFormName(kLfoSawPulse25), "SawPulse25");
    EXPECT_STREQ(getLfoWaveFormName(kLfoLogNeg), "LogNeg");
    EXPECT_EQ(getLfoWaveTable(10), nullptr);
    EXPECT_EQ(getLfoWaveFormName(-1), nullptr);
}

TEST(NoiseTables, ValuesFromTheProjectGeneratorAndTheirRanges)
{
    NoiseGenerator noise;
    const float* table = noise.getTable();
    // The classic generator from seed 1 starts 41, 18467, 6334.
    EXPECT_FLOAT_EQ(table[0], 41.0f / 32767.0f);
    EXPECT_FLOAT_EQ(table[1], 18467.0f / 32767.0f);
    EXPECT_FLOAT_EQ(table[2], 6334.0f / 32767.0f);
    EXPECT_EQ(noise.getMask(), 16383);

    VoiceRandomTable random;
    EXPECT_EQ(random.position, 16383);
    EXPECT_FALSE(random.direction);
    EXPECT_EQ(random.table, VoiceRandomTable::selectTable(false));
    const float* white = VoiceRandomTable::selectTable(false);
    const float* smoothed = VoiceRandomTable::selectTable(true);
    // The smoothed table is a running filter over the white one that starts from zero. It gets no
    // range check because it may leave -1 to 1: a long run of 1.0 would settle at 0.45 / (1 -
    // 0.75) = 1.8.
    float previous = 0.0f;
    bool whiteDiffersFromNoise = false;
    for (int32_t i = 0; i < kNoiseTableSize; ++i) {
        ASSERT_GE(table[i], 0.0f);
        ASSERT_LE(table[i], 1.0f);
        ASSERT_GE(white[i], -1.0f);
        ASSERT_LE(white[i], 1.0f);
        previous = 0.45f * white[i] + 0.75f * previous;
        ASSERT_EQ(smoothed[i], previous) << i;
        // One differing entry is enough to show that the white table is not the noise table
        // rescaled to -1 to 1.
        whiteDiffersFromNoise |= white[i] != table[i] * 2.0f - 1.0f;
    }
    EXPECT_TRUE(whiteDiffersFromNoise);
}

TEST(NoiseTables, RenderWrapsAtTheTableEnd)
{
    NoiseGenerator noise;
    const float* table = noise.getTable();
    // Stops four entries before the end, so the next ten frames take entries 16380 to 16383 and
    // then 0 to 5.
    std::vector<float> block(16380);
    noise.render(block.data(), int32_t(block.size()));
    EXPECT_EQ(noise.getPosition(), 16380);
    float tail[10];
    noise.render(tail, 10);
    EXPECT_EQ(tail[3], table[16383]);
    EXPECT_EQ(tail[4], table[0]);
    EXPECT_EQ(tail[9], table[5]);
    EXPECT_EQ(noise.getPosition(), 6);
    noise.render(tail, 0);
    noise.render(tail, -3);
    EXPECT_EQ(noise.getPosition(), 6);
    // Longer than the table itself.
    std::vector<float> longBlock(kNoiseTableSize * 2 + 3);
    // From position 6, two whole rounds and three frames end at 9.
    noise.render(longBlock.data(), int32_t(longBlock.size()));
    EXPECT_EQ(longBlock[kNoiseTableSize], table[6]);
    EXPECT_EQ(noise.getPosition(), 9);
}

} // namespace
