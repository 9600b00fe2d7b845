// A host restoring its project in Tessel.so: it loads the chunk, then sets
// every parameter back to what it read before, exactly or through the
// 6-decimal text it saved; a multi-zone program plays as it did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sampler/plugin/VstSampler.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"

namespace tesselparameterrestoretest {

namespace {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
constexpr int32_t kHostIndexOfRootKey = VstSampler::kFirstZoneParameter + 19;

// Program 0: keys 36-59 on root 57 (57/127 reads back a hair above as text),
// 60-84 on root 72. Channel 1 plays program 1, one zone over every key.
std::vector<uint8_t> twoZoneBank(const std::filesystem::path& wave)
{
    return plugintest::plainZoneChunk(wave, true, [&](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& zone) {
        zone.setKeyRange(36, 59);
        zone.rootKey = 57;
        EXPECT_TRUE(patch.addSample(plugintest::newPlainZone(maker, &patch, wave, 60, 84, 72)));
        VstSamplerPatch* other = maker.getProgramPatch(1);
        EXPECT_TRUE(other->addSample(plugintest::newPlainZone(maker, other, wave, 0, 127, 60)));
        maker.setChannelProgram(1, 1, true, false);
    });
}

// A note on the channel: its peak and pitch.
HeardNote play(VstTestHost& host, int32_t channel, int32_t key)
{
    return hearNote(host, {{0, uint8_t(0x90 | channel), uint8_t(key), 100}}, {{0, uint8_t(0x80 | channel), uint8_t(key), 0}},
                    kBlock, kRate);
}

// The bank in the built module, started as a host starts it.
void loadTwoZoneBank(VstTestHost& host, const testsupport::TempHome& home)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(60000));
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    const std::vector<uint8_t> bank = twoZoneBank(wave);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
}

struct Note
{
    int32_t channel, key;
};
// Both zones, their edges, keys outside them, and the other channel.
const Note kNotes[] = {{0, 30}, {0, 36}, {0, 48}, {0, 57}, {0, 59}, {0, 60}, {0, 72}, {0, 84}, {0, 90}, {1, 60}};

std::vector<HeardNote> playAll(VstTestHost& host)
{
    std::vector<HeardNote> heard;
    for (const Note& note : kNotes)
        heard.push_back(play(host, note.channel, note.key));
    return heard;
}

void expectSame(const std::vector<HeardNote>& before, const std::vector<HeardNote>& after)
{
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("channel " + std::to_string(kNotes[i].channel) + " key " + std::to_string(kNotes[i].key));
        EXPECT_NEAR(after[i].peak, before[i].peak, 0.01f * before[i].peak + 1e-5f);
        EXPECT_NEAR(after[i].hertz, before[i].hertz, 0.002 * before[i].hertz);
    }
}

// What a host that saves values as text reads back.
float throughText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return std::strtof(text, nullptr);
}

// The host's GUI thread: every parameter read, then set back.
void setAllBack(VstTestHost& host, bool asText)
{
    std::thread gui([&] {
        vst::AEffect* effect = host.effect();
        std::vector<float> values(size_t(effect->numParams));
        for (int32_t i = 0; i < effect->numParams; ++i)
            values[size_t(i)] = effect->getParameter(effect, i);
        for (int32_t i = 0; i < effect->numParams; ++i)
            effect->setParameter(effect, i, asText ? throughText(values[size_t(i)]) : values[size_t(i)]);
    });
    gui.join();
}

} // namespace

class TesselParameterRestore : public ::testing::TestWithParam<bool>
{
};

TEST_P(TesselParameterRestore, EveryValueSetBackAfterEachReloadPlaysAsBefore)
{
    const bool asText = GetParam();
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadTwoZoneBank(host, home));
    const std::vector<HeardNote> before = playAll(host);
    const double base = kRate / plugintest::kSinePeriod;
    ASSERT_LT(before[0].peak, 1e-4f);
    ASSERT_NEAR(before[2].hertz, base * std::pow(2.0, (48 - 57) / 12.0), base * 0.01);
    ASSERT_NEAR(before[6].hertz, base, base * 0.01);
    ASSERT_LT(before[8].peak, 1e-4f);

    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("save and reopen " + std::to_string(round + 1));
        void* data = nullptr;
        const intptr_t size = host.dispatch(vst::effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(saved.size()), const_cast<uint8_t*>(saved.data())), 1);
        setAllBack(host, asText);
        expectSame(before, playAll(host));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, TesselParameterRestore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ThroughSixDecimalText" : "Exactly");
                         });

// A key set from a value a hair above its step, as a saved text gives it, is
// that key: channel 1's root moves to 57, not 58.
TEST(TesselParameterRestoreSteps, KeyFromSavedTextIsTheNearestStep)
{
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadTwoZoneBank(host, home));
    const int32_t index = kHostIndexOfRootKey + VstSampler::kZoneParametersPerChannel;
    vst::AEffect* effect = host.effect();
    std::thread gui([&] { effect->setParameter(effect, index, 0.448819f); });
    gui.join();
    const double base = kRate / plugintest::kSinePeriod;
    EXPECT_NEAR(play(host, 1, 57).hertz, base, base * 0.002);
    std::thread read([&] { EXPECT_FLOAT_EQ(effect->getParameter(effect, index), 57.0f / 127.0f); });
    read.join();
}

} // namespace tesselparameterrestoretest
