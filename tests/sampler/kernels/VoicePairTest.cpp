#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "VoiceTestSupport.h"
#include "sampler/engine/MultiPointEnvelope.h"

using voicetest::Engine;
using voicetest::WaveSpec;

namespace {

struct PairRun
{
    std::vector<float> out;
    int64_t partnered = 0;
    int64_t grouped = 0;
};

// Mono and stereo two-pole notes of every tap over streamed and in-memory
// zones, an unfiltered one among them, notes starting and ending inside
// blocks and an odd number sounding, rendered with the voices paired or one
// after the other. With `object` the filtered zones filter through their
// filter objects instead, of every type.
PairRun renderNotes(bool pairing, int32_t blockSize, const std::vector<int32_t>& keys, bool object)
{
    PairRun run;
    Engine engine(64, blockSize);
    engine.voices->setVoicePairing(pairing);
    struct Zone
    {
        int64_t frames;
        int32_t channels;
        int32_t renderMode;
    };
    // Keys 0-15: long streamed stereo; 16-31: short stereo held in memory;
    // 32-47: stereo ending within the first blocks; 48-63: mono two-pole;
    // 64-79: unfiltered stereo; 80-95: stereo two-pole through the shaper,
    // which leaves the first voice of a pair to filter alone; 96-111: long
    // streamed mono; 112-127: mono ending within the first blocks.
    const Zone zones[] = {{3 * 44100, 2, 4}, {3000, 2, 4}, {700, 2, 4},      {3000, 1, 1},
                          {3000, 2, 3},      {3000, 2, 4}, {3 * 44100, 1, 1}, {700, 1, 1}};
    int32_t n = 0;
    for (const Zone& z : zones) {
        VstSample* zone = engine.addZone(WaveSpec{z.frames, z.channels}, 16 * n, 16 * n + 15, 16 * n + 8);
        if (!zone)
            return run;
        // Render modes 10 and 11: stereo and mono through the filter objects.
        zone->renderMode = object && z.renderMode != 3 ? (z.channels == 1 ? 11 : 10) : z.renderMode;
        zone->filterOn = z.renderMode != 3;
        zone->cutoff = 0.3f + 0.1f * float(n);
        zone->resonance = 0.4f;
        zone->filterType = n % 4;
        zone->filterVendor = object ? 1 : 0;
        zone->ampEnvelopeOn = 1;
        if (n == 5)
            zone->setFatness(0.4f);
        // The mono zones' pitch follows the filter envelope (and LFO 1), as
        // an imported SoundFont's does: such voices pair as well.
        if (n == 3 || n == 6) {
            zone->setRouting(0, 12, 0.0f, 22, 0.6f, 5);
            if (n == 6)
                zone->setRouting(1, 1, 0.0f, 23, 0.7f, 5);
        }
        // The filter envelope sweeps the cutoff, so every refresh counts.
        zone->filterModulated = 1;
        zone->dcfAmount = 0.9f;
        if (zone->filterEnvelope)
            zone->filterEnvelope->points[1].set(0.02 + 0.01 * n, 0.2, 0.25);
        ++n;
    }
    engine.assign(0, &engine.program);
    if (!engine.waitPreloaded())
        return run;
    int32_t block = 0;
    auto playBlock = [&] {
        engine.render(blockSize);
        for (const auto& o : engine.out)
            run.out.insert(run.out.end(), o.begin(), o.begin() + blockSize);
        ++block;
    };
    for (size_t k = 0; k < keys.size(); ++k) {
        // Some notes start inside the block, two in the same block.
        engine.noteOn(0, keys[k], 60 + int32_t(k) * 4, k % 3 == 1 ? int32_t(k) * 7 % blockSize : 0);
        if (k % 4 != 3)
            playBlock();
    }
    engine.noteOff(0, keys[0], blockSize / 3);
    engine.noteOff(0, keys[5], 0);
    for (int32_t b = 0; b < 24; ++b)
        playBlock();
    if (TwoPolePair* pair = engine.voices->getTwoPolePair()) {
        run.partnered = pair->partnered;
        run.grouped = pair->grouped;
    }
    return run;
}

} // namespace

// Voices filtered in pairs, and mono voices in groups of up to four, sound as
// voices rendered one by one, to the bit.
TEST(VoicePair, PairedVoicesRenderTheBitsOfSingleVoices)
{
    // Notes of their own tap on every other zone key, so that neighbours in
    // the render order differ in zone, filter and layout; then mono notes
    // only, an odd number of them, some ending within a block.
    const std::vector<int32_t> mixed = {3, 20, 85, 5, 36, 8, 22, 50, 11, 88, 70, 13, 25, 40, 7, 90, 27, 14, 100, 116};
    const std::vector<int32_t> mono = {98, 52, 114, 101, 55, 118, 104, 58, 121, 107, 61};
    for (const bool object : {false, true}) {
        for (const auto* keys : {&mixed, &mono}) {
            for (int32_t blockSize : {64, 333, 512}) {
                SCOPED_TRACE(testing::Message() << (object ? "filter objects, " : "two-pole, ")
                                                << (keys == &mono ? "mono " : "mixed ") << blockSize);
                const PairRun alone = renderNotes(false, blockSize, *keys, object);
                const PairRun paired = renderNotes(true, blockSize, *keys, object);
                ASSERT_FALSE(alone.out.empty());
                ASSERT_EQ(alone.out.size(), paired.out.size());
                EXPECT_EQ(alone.partnered, 0);
                EXPECT_GT(paired.partnered, 0);
                // Mono notes filter three and four to a register too.
                if (keys == &mono)
                    EXPECT_GT(paired.grouped, 0);
                size_t differ = 0;
                for (size_t i = 0; i < alone.out.size(); ++i)
                    differ += std::memcmp(&alone.out[i], &paired.out[i], sizeof(float)) != 0;
                EXPECT_EQ(differ, 0u);
                float peak = 0.0f;
                for (float x : alone.out)
                    peak = std::max(peak, std::fabs(x));
                EXPECT_GT(peak, 0.01f);
            }
        }
    }
}

namespace {

// FNV-1a over the bits of the samples.
uint64_t hashSamples(const std::vector<float>& samples)
{
    uint64_t h = 14695981039346656037ull;
    const auto* b = reinterpret_cast<const unsigned char*>(samples.data());
    for (size_t i = 0; i < samples.size() * sizeof(float); ++i)
        h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

// Notes on zones whose two-pole filter is as a new zone's: fully open (low
// tap, cutoff 1, no resonance, the envelope not moving it), stereo and mono,
// streamed and in memory; beside them open zones whose filter envelope moves
// the cutoff away and back, and a high-pass tap, so that pairs meet open and
// other lanes.
std::vector<float> renderOpenNotes(bool pairing, int32_t blockSize)
{
    std::vector<float> out;
    Engine engine(64, blockSize);
    engine.voices->setVoicePairing(pairing);
    struct Zone
    {
        int64_t frames;
        int32_t channels;
        float dcfAmount;
        int32_t filterType;
    };
    // Keys 0-15: long streamed stereo; 16-31: stereo in memory; 32-47: mono
    // in memory; 48-63: long streamed mono; 64-79: stereo, the envelope
    // sweeping; 80-95: mono, the envelope sweeping; 96-111: stereo high-pass.
    const Zone zones[] = {{3 * 44100, 2, 0.5f, 0}, {3000, 2, 0.5f, 0}, {3000, 1, 0.5f, 0}, {3 * 44100, 1, 0.5f, 0},
                          {3000, 2, 0.3f, 0},      {3000, 1, 0.2f, 0}, {3000, 2, 0.5f, 1}};
    int32_t n = 0;
    for (const Zone& z : zones) {
        VstSample* zone = engine.addZone(WaveSpec{z.frames, z.channels}, 16 * n, 16 * n + 15, 16 * n + 8);
        if (!zone)
            return out;
        zone->renderMode = z.channels == 1 ? 1 : 4;
        zone->filterOn = 1;
        zone->cutoff = 1.0f;
        zone->resonance = 0.0f;
        zone->filterType = z.filterType;
        zone->ampEnvelopeOn = 1;
        zone->dcfAmount = z.dcfAmount;
        zone->filterModulated = z.dcfAmount != 0.5f ? 1 : 0;
        if (zone->filterEnvelope)
            zone->filterEnvelope->points[1].set(0.01 + 0.01 * n, 0.2, 0.25);
        ++n;
    }
    engine.assign(0, &engine.program);
    if (!engine.waitPreloaded())
        return out;
    auto playBlock = [&] {
        engine.render(blockSize);
        for (const auto& o : engine.out)
            out.insert(out.end(), o.begin(), o.begin() + blockSize);
    };
    const int32_t keys[] = {3, 20, 36, 52, 5, 22, 70, 86, 100, 38, 54, 8, 24, 40, 72, 88, 11, 56};
    int32_t k = 0;
    for (int32_t key : keys) {
        engine.noteOn(0, key, 60 + k * 3, k % 3 == 1 ? k * 7 % blockSize : 0);
        if (k++ % 4 != 3)
            playBlock();
    }
    engine.noteOff(0, keys[0], blockSize / 3);
    engine.noteOff(0, keys[6], 0);
    for (int32_t b = 0; b < 20; ++b)
        playBlock();
    return out;
}

} // namespace

// The fully open filter of a new zone renders the samples it was recorded
// with, alone and in pairs: its quicker path changes no bit.
TEST(VoicePair, OpenFilterRendersTheRecordedSamples)
{
    struct Recorded
    {
        bool pairing;
        int32_t blockSize;
        uint64_t hash;
    } recorded[] = {
        {false, 64, 0xaa9bd1f7ef17cb30ull},
        {true, 64, 0xaa9bd1f7ef17cb30ull},
        {false, 512, 0x5008c8d2c86d148full},
        {true, 512, 0x5008c8d2c86d148full},
    };
    for (const Recorded& r : recorded) {
        const std::vector<float> out = renderOpenNotes(r.pairing, r.blockSize);
        ASSERT_FALSE(out.empty());
        float peak = 0.0f;
        for (float x : out)
            peak = std::max(peak, std::fabs(x));
        EXPECT_GT(peak, 0.01f);
        EXPECT_EQ(hashSamples(out), r.hash) << std::hex << (r.pairing ? "paired " : "alone ") << std::dec << r.blockSize;
    }
}
