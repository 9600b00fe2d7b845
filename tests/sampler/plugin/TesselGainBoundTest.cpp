// Host automation of the gain settings in Tessel.so: together they keep the
// output within what the loudest of them reaches alone (the zone's boost),
// and gains below that play as they always did.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"

namespace tesselgainboundtest {

namespace {

// Host indices: the master gain, then channel 1's zone parameters.
constexpr int32_t kMasterGain = 0;
constexpr int32_t kZone = 128;
constexpr int32_t kVolume = kZone + 0;
constexpr int32_t kPan = kZone + 1;
constexpr int32_t kDcaAmount = kZone + 2;
constexpr int32_t kSpread = kZone + 4;
constexpr int32_t kGlide = kZone + 18;
constexpr int32_t kNoTranspose = kZone + 22;
constexpr int32_t kBoost = kZone + 227;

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
        plugintest::writeBytes(wave, plugintest::sineWave(60000));
        bank = plugintest::plainZoneChunk(wave, true);
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
        // The sample reaches memory shortly after the bank loads.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (peakWith({}) == 0.0f && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The loudest sample of both outputs while a note plays with the settings
    // made on a freshly restored bank (infinity for a sample that is no number).
    float peakWith(const std::vector<Setting>& settings)
    {
        host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data());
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
            for (int32_t side = 0; side < 2; ++side)
                for (float v : host.outputs()[size_t(side)])
                    peak = std::isfinite(v) ? std::max(peak, std::fabs(v)) : std::numeric_limits<float>::infinity();
        }
        // The release ends before the next note.
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.dispatch(vst::effMainsChanged, 0, 1);
        return peak;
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
        std::string named;
        for (const Setting& s : settings)
            named += " " + std::to_string(s.index) + "=" + std::to_string(s.value);
        SCOPED_TRACE(named);
        EXPECT_LE(peakWith(settings), boosted * 1.01f);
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
}

} // namespace tesselgainboundtest
