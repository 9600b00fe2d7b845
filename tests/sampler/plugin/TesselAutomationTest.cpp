// Host automation on the thread that renders, in the built Tessel.so: a zone
// parameter set there acts from the next block, paced at real time or as fast
// as blocks come, with idle calls or none, on one thread or beside a GUI
// thread; a note started in that block starts at the new value; and every
// value read there is what the zones hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"
#include "ProgramPreloaded.h"

namespace tesselautomationtest {

namespace {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;
constexpr int32_t kZone = VstSampler::kFirstZoneParameter;
constexpr int32_t kVolume = kZone + 0;
constexpr int32_t kPan = kZone + 1;
constexpr int32_t kBoost = kZone + 227;

// Program 0: keys 0-59 on root 60 and 60-127 on root 72, plain zones of the
// test sine; channel 1 plays program 1, one zone over every key.
std::vector<uint8_t> twoZoneBank(const std::filesystem::path& wave)
{
    return plugintest::plainZoneChunk(wave, true, [&](VstSamplerEdit& maker, VstSamplerPatch& patch, VstSample& zone) {
        zone.setKeyRange(0, 59);
        EXPECT_TRUE(patch.addSample(plugintest::newPlainZone(maker, &patch, wave, 60, 127, 72)));
        VstSamplerPatch* other = maker.getProgramPatch(1);
        EXPECT_TRUE(other->addSample(plugintest::newPlainZone(maker, other, wave, 0, 127, 60)));
        maker.setChannelProgram(1, 1, true, false);
    });
}

void loadBank(VstTestHost& host, const testsupport::TempHome& home)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(200000));
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    std::vector<uint8_t> bank = twoZoneBank(wave);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), bank.data()), 1);
    ASSERT_TRUE(plugintest::programPreloaded(host, 0) && plugintest::programPreloaded(host, 1)) << "the samples never reached memory";
}

// The loudest sample of one output over the block's last quarter, where a
// change made before the block has fully arrived.
float tailPeak(const std::vector<float>& block)
{
    float peak = 0.0f;
    for (size_t i = block.size() * 3 / 4; i < block.size(); ++i)
        peak = std::max(peak, std::fabs(block[i]));
    return peak;
}

struct Way
{
    bool twoThreads; // the host's GUI thread beside the one that renders
    bool paced;      // blocks at real time, else as fast as they come
    bool idles;      // the host sends effIdle (from its GUI thread, or between blocks)
};

std::string nameOf(const ::testing::TestParamInfo<Way>& info)
{
    return std::string(info.param.twoThreads ? "TwoThreads" : "OneThread") + (info.param.paced ? "Paced" : "Unpaced") +
           (info.param.idles ? "WithIdle" : "WithoutIdle");
}

// Runs `render` as the host's audio thread would: on a thread of its own with
// the host's GUI thread idling beside it, or alone with idle calls between
// its blocks. `block` renders one block, paced when the way asks.
void runAsHost(VstTestHost& host, const Way& way, const std::function<void(const std::function<void()>&)>& render)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(int64_t(kBlock * 1e6 / kRate));
    auto next = Clock::now();
    const std::function<void()> block = [&] {
        if (way.paced) {
            next += period;
            std::this_thread::sleep_until(next);
        }
        host.render(kBlock);
        if (way.idles && !way.twoThreads)
            host.dispatch(vst::effIdle);
    };
    if (!way.twoThreads) {
        render(block);
        return;
    }
    std::atomic<bool> done{false};
    std::thread audio([&] {
        render(block);
        done = true;
    });
    while (!done) {
        if (way.idles)
            host.dispatch(vst::effIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio.join();
}

} // namespace

class TesselAutomation : public ::testing::TestWithParam<Way>
{
};

// Under a held note Volume is halved, then Boost raised and Pan turned hard
// left: each change has moved the level well on in the very next block (the
// voices' gain smoothing takes the rest) and is all there eight blocks on.
// Then Boost, Pan and Volume go back with a note-on in the same block: the new
// note starts at the plain level and stays there, no glide from the boost.
TEST_P(TesselAutomation, ZoneParameterSetOnTheRenderingThreadActsInTheNextBlock)
{
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadBank(host, home));
    vst::AEffect* effect = host.effect();
    struct Step
    {
        int32_t index;
        float value;
        float next[2], settled[2]; // tail peaks of both outputs
    };
    Step steps[] = {{kVolume, 0.25f, {}, {}}, {kBoost, 0.5f, {}, {}}, {kPan, 0.0f, {}, {}}};
    float plain[2] = {}, restartedFirst = 0.0f, restartedPeak = 0.0f;
    runAsHost(host, GetParam(), [&](const std::function<void()>& block) {
        auto tails = [&](float* into) {
            for (int32_t side = 0; side < 2; ++side)
                into[side] = tailPeak(host.outputs()[size_t(side)]);
        };
        host.sendMidi({{0, 0x90, 60, 127}});
        for (int32_t b = 0; b < 8; ++b)
            block();
        tails(plain);
        for (Step& step : steps) {
            effect->setParameter(effect, step.index, step.value);
            block();
            tails(step.next);
            for (int32_t b = 0; b < 8; ++b)
                block();
            tails(step.settled);
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        for (int32_t b = 0; b < 4; ++b)
            block();
        effect->setParameter(effect, kBoost, 0.0f);
        effect->setParameter(effect, kPan, 0.5f);
        effect->setParameter(effect, kVolume, 0.5f);
        host.sendMidi({{0, 0x90, 60, 127}});
        block();
        restartedFirst = tailPeak(host.outputs()[0]);
        for (int32_t b = 0; b < 8; ++b) {
            block();
            for (float v : host.outputs()[0])
                restartedPeak = std::max(restartedPeak, std::fabs(v));
        }
        host.sendMidi({{0, 0x80, 60, 0}});
        block();
    });
    ASSERT_GT(plain[0], 0.05f) << "the note plays";
    ASSERT_NEAR(plain[1], plain[0], 0.01f * plain[0]) << "in the middle";
    const float expected[][2] = {{0.5f, 0.5f}, {16.5f, 16.5f}, {33.0f, 0.0f}};
    float before[2] = {plain[0], plain[1]};
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step& step = steps[k];
        SCOPED_TRACE("host index " + std::to_string(step.index) + " to " + std::to_string(step.value));
        for (int32_t side = 0; side < 2; ++side) {
            const float target = expected[k][side] * plain[side];
            EXPECT_NEAR(step.settled[side], target, 0.02f * std::max(target, plain[side])) << "output " << side;
            // A third of the way at least, from one block's smoothing alone.
            EXPECT_GT(std::fabs(step.next[side] - before[side]), std::fabs(target - before[side]) / 3.0f)
                << "output " << side << " in the first block after the change";
            before[side] = step.settled[side];
        }
    }
    EXPECT_NEAR(restartedFirst / plain[0], 1.0f, 0.02f) << "the new note's first block";
    EXPECT_NEAR(restartedPeak / plain[0], 1.0f, 0.05f) << "and every block after it";
}

INSTANTIATE_TEST_SUITE_P(Ways, TesselAutomation,
                         ::testing::Values(Way{false, false, false}, Way{false, false, true}, Way{false, true, false},
                                           Way{false, true, true}, Way{true, false, false}, Way{true, false, true},
                                           Way{true, true, false}, Way{true, true, true}),
                         nameOf);

namespace {

// What a host that saves values as text reads back.
float throughText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(value));
    return std::strtof(text, nullptr);
}

std::vector<float> readAll(vst::AEffect* effect)
{
    std::vector<float> values(size_t(effect->numParams));
    for (int32_t i = 0; i < effect->numParams; ++i)
        values[size_t(i)] = effect->getParameter(effect, i);
    return values;
}

// The same values read on another thread, while the rendering one waits.
std::vector<float> readAllOnGuiThread(vst::AEffect* effect)
{
    std::vector<float> values;
    std::thread gui([&] { values = readAll(effect); });
    gui.join();
    return values;
}

void expectAllAlike(const std::vector<float>& rendering, const std::vector<float>& gui)
{
    int32_t differing = 0, first = -1;
    for (size_t i = 0; i < gui.size(); ++i)
        if (rendering[i] != gui[i] && differing++ == 0)
            first = int32_t(i);
    EXPECT_EQ(differing, 0) << "first at " << first << ": " << (first >= 0 ? rendering[size_t(first)] : 0.0f)
                            << " read while rendering, " << (first >= 0 ? gui[size_t(first)] : 0.0f) << " held";
}

HeardNote play(VstTestHost& host, int32_t channel, int32_t key)
{
    return hearNote(host, {{0, uint8_t(0x90 | channel), uint8_t(key), 100}},
                    {{0, uint8_t(0x80 | channel), uint8_t(key), 0}}, kBlock, kRate);
}

} // namespace

// A host on one thread reads every parameter right after the chunk, after a
// note and after automation: each is what the zones hold; set back as
// 6-decimal text, nothing plays otherwise.
TEST(TesselAutomationRead, EveryValueReadOnTheRenderingThreadIsWhatTheZonesHold)
{
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadBank(host, home));
    vst::AEffect* effect = host.effect();
    host.render(kBlock); // this thread renders from now on
    const std::vector<float> afterChunk = readAll(effect);
    expectAllAlike(afterChunk, readAllOnGuiThread(effect));
    EXPECT_FLOAT_EQ(afterChunk[size_t(kVolume)], 0.5f);
    EXPECT_FLOAT_EQ(afterChunk[size_t(kZone + 19)], 60.0f / 127.0f) << "the program's first zone's root";

    const std::vector<HeardNote> before = {play(host, 0, 48), play(host, 0, 72), play(host, 1, 60)};
    ASSERT_GT(before[0].peak, 0.05f);
    const std::vector<float> afterNote = readAll(effect);
    expectAllAlike(afterNote, readAllOnGuiThread(effect));
    EXPECT_EQ(afterNote, afterChunk);

    effect->setParameter(effect, kVolume, 0.3f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, kVolume), 0.3f) << "before the next block";
    host.render(kBlock);
    expectAllAlike(readAll(effect), readAllOnGuiThread(effect));
    effect->setParameter(effect, kVolume, 0.5f);

    for (int32_t i = 0; i < effect->numParams; ++i)
        effect->setParameter(effect, i, throughText(afterNote[size_t(i)]));
    host.dispatch(vst::effIdle);
    const std::vector<HeardNote> after = {play(host, 0, 48), play(host, 0, 72), play(host, 1, 60)};
    for (size_t n = 0; n < before.size(); ++n) {
        SCOPED_TRACE("note " + std::to_string(n));
        EXPECT_NEAR(after[n].peak, before[n].peak, 0.01f * before[n].peak);
        EXPECT_NEAR(after[n].hertz, before[n].hertz, 0.002 * before[n].hertz);
    }
    expectAllAlike(readAll(effect), readAllOnGuiThread(effect));
}

} // namespace tesselautomationtest
