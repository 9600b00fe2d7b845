// Host automation in Tessel.so: the gain settings together, and with what
// multiplies them further (a mono bus, modulation rows, the waveshaper, the
// filters' resonance, a release zone's level), keep the output within what
// the loudest single setting reaches alone (the zone's boost), and what
// stays below that plays as it always did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "PluginTestSupport.h"

namespace tesselgainboundtest {

namespace {

// Host indices: the master gain, then channel 1's zone parameters.
constexpr int32_t kMasterGain = 0;
constexpr int32_t kZone = 128;
constexpr int32_t kVolume = kZone + 0;
constexpr int32_t kPan = kZone + 1;
constexpr int32_t kDcaAmount = kZone + 2;
constexpr int32_t kSpread = kZone + 4;
constexpr int32_t kOutput = kZone + 5;
constexpr int32_t kCutoff = kZone + 7;
constexpr int32_t kResonance = kZone + 8;
constexpr int32_t kDcfAmount = kZone + 9;
constexpr int32_t kFilterDb = kZone + 12;
constexpr int32_t kFatness = kZone + 14;
constexpr int32_t kOctave = kZone + 15;
constexpr int32_t kGlide = kZone + 18;
constexpr int32_t kNoTranspose = kZone + 22;
constexpr int32_t kSource1 = kZone + 78;      // + row
constexpr int32_t kAmount1 = kZone + 90;      // + row
constexpr int32_t kDestination1 = kZone + 102; // + row
constexpr int32_t kFilterVendor = kZone + 211;
constexpr int32_t kTriggerCondition = kZone + 221;
constexpr int32_t kBoost = kZone + 227;
constexpr int32_t kReleaseAmount = kZone + 231;
constexpr int32_t kReleaseMode = kZone + 232;
// Zone parameters past the host's block of 237 have no index.
constexpr int32_t kLastZoneIndex = kZone + 236;

struct Setting
{
    int32_t index;
    float value;
};

class TesselGainBound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        // At full scale: the shaper and the filters may lift a quieter wave
        // up to what the boost gives a full-scale one.
        plugintest::writeBytes(wave, plugintest::waveBytes(60000, 44100, [](int32_t f) {
                                   return int16_t(std::lround(std::sin(2.0 * M_PI * f / 100.0) * 32767.0));
                               }));
        bank = plugintest::plainZoneChunk(wave, true);
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
    }

    // Until the streaming thread has read the program's preload, as the
    // module's sampler tracks it: a note then plays from its first frame.
    bool preloaded()
    {
        auto* sampler = static_cast<VstSampler*>(AudioEffect::fromRecord(host.effect()));
        VstSamplerPatch* program = sampler ? sampler->getProgramPatch(0) : nullptr;
        if (!program || program->getSampleCount() == 0)
            return false;
        return plugintest::pollUntil(
            [&] {
                for (int32_t z = 0; z < program->getSampleCount(); ++z) {
                    VstSample* zone = program->getSample(z);
                    SampleAudioFileNewDs* file = zone->loaded ? zone->getAudioFile() : nullptr;
                    if (!file || !file->arePinnedPagesCached())
                        return false;
                }
                return true;
            },
            5);
    }

    // The loudest sample of every output while a note plays with the settings
    // made on a freshly restored bank (infinity for a sample that is no number).
    float peakWith(const std::vector<Setting>& settings)
    {
        host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data());
        EXPECT_TRUE(preloaded()) << "the sample never reached memory";
        // From the thread that renders, as automation comes: the next idle applies it.
        for (const Setting& s : settings)
            host.effect()->setParameter(host.effect(), s.index, s.value);
        host.dispatch(vst::effIdle);
        float peak = 0.0f;
        host.sendMidi({{0, 0x90, 60, 127}});
        for (int32_t block = 0; block < 12; ++block) {
            if (block == 8)
                host.sendMidi({{0, 0x80, 60, 0}});
            host.render(512);
            for (const std::vector<float>& output : host.outputs())
                for (float v : output)
                    peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : std::numeric_limits<float>::infinity();
        }
        // The release ends before the next note.
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.dispatch(vst::effMainsChanged, 0, 1);
        return peak;
    }

    static std::string named(const std::vector<Setting>& settings)
    {
        std::string text;
        for (const Setting& s : settings)
            text += " " + std::to_string(s.index) + "=" + std::to_string(s.value);
        return text;
    }

    testsupport::TempHome home;
    std::vector<uint8_t> bank;
    VstTestHost host;
};

} // namespace

TEST_F(TesselGainBound, GainSettingsTogetherStayWithinTheBoostAlone)
{
    const float plain = peakWith({});
    ASSERT_GT(plain, 0.1f) << "the note plays";
    const float boosted = peakWith({{kBoost, 1.0f}});
    // The boost alone: 64 times the zone's level and its own, as before.
    EXPECT_NEAR(boosted, plain * 65.0f, plain * 65.0f * 0.01f);
    // The loudest combinations a random search through the host's
    // parameters found, and their neighbours.
    const std::vector<Setting> loudest[] = {
        {{kBoost, 1.0f}, {kPan, 1.0f}},
        {{kBoost, 1.0f}, {kPan, 0.0f}},
        {{kBoost, 1.0f}, {kSpread, 1.0f}},
        {{kBoost, 1.0f}, {kVolume, 1.0f}, {kDcaAmount, 1.0f}},
        {{kBoost, 1.0f}, {kVolume, 1.0f}, {kMasterGain, 1.0f}, {kPan, 0.0f}},
        {{kBoost, 0.589f}, {kNoTranspose, 1.0f}, {kVolume, 0.897f}},
        {{kBoost, 0.394f}, {kVolume, 0.682f}, {kMasterGain, 1.0f}, {kGlide, 0.174f}},
    };
    for (const std::vector<Setting>& settings : loudest) {
        SCOPED_TRACE(named(settings));
        EXPECT_LE(peakWith(settings), boosted * 1.01f);
    }
}

TEST_F(TesselGainBound, WhatMultipliesTheGainsStaysWithinTheBoostAlone)
{
    const float boosted = peakWith({{kBoost, 1.0f}});
    ASSERT_GT(boosted, 1.0f) << "the note plays";
    // The combinations a random search through the host's parameters found
    // above the boost alone (up to 87 times it with a release zone's level).
    const std::vector<Setting> found[] = {
        // A mono bus takes both sides.
        {{kBoost, 1.0f}, {kOutput, 1.0f}},
        {{kBoost, 0.891f}, {kOutput, 1.0f}},
        // Modulation rows onto the volume.
        {{kBoost, 1.0f}, {kSource1 + 5, 0.035f}, {kAmount1 + 5, 0.437f}, {kDestination1 + 5, 0.151f}},
        {{kBoost, 1.0f}, {kSource1 + 4, 0.049f}, {kAmount1 + 4, 0.765f}, {kDestination1 + 4, 0.148f},
         {kSource1 + 10, 0.998f}, {kAmount1 + 10, 0.617f}, {kDestination1 + 10, 0.496f}},
        // The waveshaper's memory on slow waves.
        {{kBoost, 1.0f}, {kFatness, 1.0f}, {kOctave, 0.2f}},
        {{kBoost, 1.0f}, {kFatness, 0.745f}, {kOctave, 0.0f}},
        // The filters' resonance: the two-pole, the filter object.
        {{kBoost, 0.736f}, {kOctave, 1.0f}, {kDcfAmount, 1.0f}},
        {{kBoost, 1.0f}, {kResonance, 1.0f}, {kFilterVendor, 0.5f}, {kCutoff, 0.3f}},
    };
    for (const std::vector<Setting>& settings : found) {
        SCOPED_TRACE(named(settings));
        EXPECT_LE(peakWith(settings), boosted * 1.01f);
    }
    // A zone that plays at the note-on and again, as its own release zone,
    // at the note-off, there at three times the level of the voice it
    // follows: the two voices sound together, each within the bound.
    EXPECT_LE(peakWith({{kBoost, 1.0f}, {kTriggerCondition, 1.0f}, {kReleaseMode, 0.8f}, {kReleaseAmount, 1.0f}}),
              2.0f * boosted * 1.01f);
}

// Random automation over every parameter the note's program answers to (the
// global ones and channel 1's block), many at a time, often the boost among
// them: no combination goes past the boost alone.
TEST_F(TesselGainBound, RandomAutomationStaysWithinTheBoostAlone)
{
    const float boosted = peakWith({{kBoost, 1.0f}});
    ASSERT_GT(boosted, 1.0f) << "the note plays";
    std::vector<int32_t> indices = {0, 1, 2};
    for (int32_t index = kZone; index <= kLastZoneIndex; ++index) {
        // A zone whose play-if holds at both the note-on and the note-off
        // sounds twice, as two notes do; each voice keeps the bound.
        if (index < kZone + 212 || index > kZone + 226)
            indices.push_back(index);
    }
    uint32_t seed = 127;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7fff;
    };
    for (int32_t trial = 0; trial < 300; ++trial) {
        std::vector<Setting> settings;
        if (next() % 3 == 0)
            settings.push_back({kBoost, 1.0f});
        const uint32_t count = 1 + next() % 12;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t index = indices[next() % indices.size()];
            const uint32_t kind = next() % 4;
            settings.push_back({index, kind == 0 ? 0.0f : kind == 1 ? 1.0f : float(next()) / 32767.0f});
        }
        SCOPED_TRACE("trial " + std::to_string(trial) + ":" + named(settings));
        ASSERT_LE(peakWith(settings), boosted * 1.01f);
    }
}

TEST_F(TesselGainBound, GainsBelowTheBoostsPlayUnchanged)
{
    const float plain = peakWith({});
    ASSERT_GT(plain, 0.1f) << "the note plays";
    // Master gain and volume at their tops: four times the level, a side at twice its share.
    EXPECT_NEAR(peakWith({{kMasterGain, 1.0f}, {kVolume, 1.0f}}), plain * 4.0f, plain * 4.0f * 0.01f);
    EXPECT_NEAR(peakWith({{kMasterGain, 1.0f}, {kVolume, 1.0f}, {kPan, 0.0f}}), plain * 8.0f, plain * 8.0f * 0.01f);
    // Half the boost with the master gain at its top: still below the boost alone.
    const float half = plain * (64.0f * 0.25f + 1.0f) * 2.0f;
    EXPECT_NEAR(peakWith({{kBoost, 0.25f}, {kMasterGain, 1.0f}}), half, half * 0.01f);
    // What follows the gains (a mono bus, the waveshaper, a resonant filter)
    // scales with a quarter boost as it plays alone.
    const std::vector<Setting> shaped[] = {
        {{kOutput, 1.0f}},
        {{kFatness, 1.0f}},
        {{kFilterDb, 1.0f}, {kResonance, 1.0f}},
        {{kResonance, 1.0f}, {kFilterVendor, 0.5f}, {kCutoff, 0.3f}},
    };
    for (std::vector<Setting> settings : shaped) {
        SCOPED_TRACE(named(settings));
        const float alone = peakWith(settings);
        settings.push_back({kBoost, 0.25f});
        EXPECT_NEAR(peakWith(settings), alone * 17.0f, alone * 17.0f * 0.01f);
    }
}

} // namespace tesselgainboundtest
