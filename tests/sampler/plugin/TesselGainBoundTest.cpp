// Host automation in Tessel.so: the gain settings multiply as their formulas
// give, also on what the waveshaper and the filters made of the wave (the
// boost's 1 + 64 x Boost acts on a resonant zone as on a plain one), and no
// combination of them makes a sample that is no number.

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
#include "ProgramPreloaded.h"

namespace tesselgainboundtest {

namespace {

// Host indices: the master gain, then channel 1's zone parameters.
constexpr int32_t kMasterGain = 0;
constexpr int32_t kZone = 128;
constexpr int32_t kVolume = kZone + 0;
constexpr int32_t kPan = kZone + 1;
constexpr int32_t kOutput = kZone + 5;
constexpr int32_t kCutoff = kZone + 7;
constexpr int32_t kResonance = kZone + 8;
constexpr int32_t kFilterDb = kZone + 12;
constexpr int32_t kFilterBypass = kZone + 13;
constexpr int32_t kFatness = kZone + 14;
constexpr int32_t kOctave = kZone + 15;
constexpr int32_t kSource1 = kZone + 78;       // + row
constexpr int32_t kAmount1 = kZone + 90;       // + row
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
    // The loudest sample of every output while a note plays with the settings
    // made on a freshly restored bank (infinity for a sample that is no number).
    float peakWith(const std::vector<Setting>& settings)
    {
        const Peaks p = peaksOf(settings);
        return std::max(p.held, p.released);
    }

    // The loudest samples while the key is held and after its note-off.
    struct Peaks
    {
        float held = 0.0f, released = 0.0f;
    };
    Peaks peaksOf(const std::vector<Setting>& settings)
    {
        host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data());
        EXPECT_TRUE(plugintest::programPreloaded(host, 0)) << "the sample never reached memory";
        // From the thread that renders, as automation comes: the next idle applies it.
        for (const Setting& s : settings)
            host.effect()->setParameter(host.effect(), s.index, s.value);
        host.dispatch(vst::effIdle);
        Peaks peaks;
        host.sendMidi({{0, 0x90, 60, 127}});
        for (int32_t block = 0; block < 12; ++block) {
            if (block == 8)
                host.sendMidi({{0, 0x80, 60, 0}});
            host.render(512);
            float& peak = block < 8 ? peaks.held : peaks.released;
            for (const std::vector<float>& output : host.outputs())
                for (float v : output)
                    peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : std::numeric_limits<float>::infinity();
        }
        // The release ends before the next note.
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.dispatch(vst::effMainsChanged, 0, 1);
        return peaks;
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

// A sine's peak with each boost, relative to its peak at boost 0, is the
// boost's 1 + 64 x Boost for every path the wave takes before its gain.
TEST_F(TesselGainBound, BoostScalesEveryPathAsItsFormulaGives)
{
    const std::vector<Setting> paths[] = {
        {},
        // A mono bus takes both sides.
        {{kOutput, 1.0f}},
        {{kFatness, 1.0f}},
        {{kFatness, 1.0f}, {kOctave, 0.2f}},
        // The two-pole filter at cutoff 0.6, from no resonance to the most.
        {{kFilterBypass, 0.0f}, {kCutoff, 0.6f}, {kResonance, 0.0f}},
        {{kFilterBypass, 0.0f}, {kCutoff, 0.6f}, {kResonance, 0.6f}},
        {{kFilterBypass, 0.0f}, {kCutoff, 0.6f}, {kResonance, 1.0f}},
        // The ladder and the filter object at full resonance.
        {{kFilterBypass, 0.0f}, {kFilterDb, 1.0f}, {kResonance, 1.0f}},
        {{kFilterBypass, 0.0f}, {kResonance, 1.0f}, {kFilterVendor, 0.5f}, {kCutoff, 0.3f}},
    };
    for (const std::vector<Setting>& path : paths) {
        SCOPED_TRACE(named(path));
        const float alone = peakWith(path);
        ASSERT_GT(alone, 0.001f) << "the note plays";
        for (const float boost : {0.1f, 0.15f, 0.57f, 1.0f}) {
            std::vector<Setting> settings = path;
            settings.push_back({kBoost, boost});
            const float expected = alone * (1.0f + 64.0f * boost);
            EXPECT_NEAR(peakWith(settings), expected, expected * 0.01f) << "boost " << boost;
        }
    }
}

// The gain settings multiply: master gain and volume at their tops four
// times the level, a side panned hard twice its share, with the boost too.
TEST_F(TesselGainBound, GainSettingsMultiplyAsTheirFormulasGive)
{
    const float plain = peakWith({});
    ASSERT_GT(plain, 0.1f) << "the note plays";
    const struct
    {
        std::vector<Setting> settings;
        float times;
    } cases[] = {
        {{{kMasterGain, 1.0f}, {kVolume, 1.0f}}, 4.0f},
        {{{kMasterGain, 1.0f}, {kVolume, 1.0f}, {kPan, 0.0f}}, 8.0f},
        {{{kBoost, 1.0f}}, 65.0f},
        {{{kBoost, 1.0f}, {kPan, 0.0f}}, 130.0f},
        {{{kBoost, 1.0f}, {kMasterGain, 1.0f}}, 130.0f},
        {{{kBoost, 1.0f}, {kMasterGain, 1.0f}, {kVolume, 1.0f}, {kPan, 1.0f}}, 520.0f},
        {{{kBoost, 0.25f}, {kMasterGain, 1.0f}}, 34.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(named(c.settings));
        EXPECT_NEAR(peakWith(c.settings), plain * c.times, plain * c.times * 0.01f);
    }
}

// A zone that plays at the note-on and again, as its own release zone, at
// three times the level of the voice it follows ("Current Amplitude"): the
// release takes the note's level once, so against the note it plays alike
// whatever the gains (they multiplied twice: 65 times more with the boost).
TEST_F(TesselGainBound, AReleaseZoneFollowsItsNotesLevelOnce)
{
    const std::vector<Setting> release = {{kTriggerCondition, 1.0f}, {kReleaseMode, 0.8f}, {kReleaseAmount, 0.5f}};
    const Peaks plain = peaksOf(release);
    ASSERT_GT(plain.held, 0.1f) << "the note plays";
    ASSERT_GT(plain.released, plain.held) << "the release zone plays";
    const std::vector<Setting> gains[] = {{{kBoost, 1.0f}}, {{kMasterGain, 1.0f}, {kVolume, 1.0f}}, {{kVolume, 0.1f}}};
    for (const std::vector<Setting>& g : gains) {
        SCOPED_TRACE(named(g));
        std::vector<Setting> settings = release;
        settings.insert(settings.end(), g.begin(), g.end());
        const Peaks p = peaksOf(settings);
        ASSERT_GT(p.held, 0.0f);
        EXPECT_NEAR(p.released / p.held, plain.released / plain.held, 0.02f * plain.released / plain.held);
    }
}

// Random automation over every parameter the note's program answers to (the
// global ones and channel 1's block), many at a time, often the boost among
// them: whatever the peaks the formulas give, every sample is a number.
TEST_F(TesselGainBound, RandomAutomationPlaysFinite)
{
    ASSERT_GT(peakWith({{kBoost, 1.0f}}), 1.0f) << "the note plays";
    std::vector<int32_t> indices = {0, 1, 2};
    for (int32_t index = kZone; index <= kLastZoneIndex; ++index)
        indices.push_back(index);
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
        ASSERT_TRUE(std::isfinite(peakWith(settings)));
    }
}

// A host value that is no number leaves the global parameter as it was:
// "M. Volume" and "Volume Sensitivity" made every sample NaN.
TEST_F(TesselGainBound, NonFiniteHostValuesAreIgnored)
{
    const float plain = peakWith({});
    ASSERT_GT(plain, 0.1f) << "the note plays";
    vst::AEffect* effect = host.effect();
    for (const int32_t index : {0, 1, 2}) {
        for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()}) {
            SCOPED_TRACE("parameter " + std::to_string(index) + " = " + std::to_string(value));
            host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data());
            const float before = effect->getParameter(effect, index);
            effect->setParameter(effect, index, value);
            EXPECT_EQ(effect->getParameter(effect, index), before);
            EXPECT_NEAR(peakWith({{index, value}}), plain, plain * 0.01f);
        }
    }
}

// The first routing reads the amount slot it writes (its own amount), with
// LFO 1 as its source, and a second one reads that slot: the slot doubles
// sample by sample past every float within a block, as random automation
// found it. The note's samples stay numbers.
TEST_F(TesselGainBound, AFeedbackRoutingPlaysFinite)
{
    const float peak = peakWith({{kSource1, 0.0282601397f},
                                 {kDestination1, 0.241828665f},
                                 {kSource1 + 2, 0.635486901f},
                                 {kAmount1 + 2, 0.760582268f},
                                 {kDestination1 + 2, 0.0738242716f}});
    EXPECT_TRUE(std::isfinite(peak));
}

} // namespace tesselgainboundtest
