// MIDI program changes in Tessel.so: each one to a program whose audio is in
// memory plays it from the notes after it in the same event list, whether or
// not the host sends idle calls, and after a state load put the channel on
// another program.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/VstTestHost.h"
#include "tests/support/LiveHeap.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"

namespace tesselprogramchangetest {

namespace {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;

// Program 0 plays the test sine at its own pitch from key 60, program 1 is
// empty, program 2 plays it an octave up; channel 1 plays program 1. Programs
// 0 and 2 keep their audio loaded (Always Preload).
std::vector<uint8_t> threeProgramBank(const std::filesystem::path& wave)
{
    return plugintest::plainZoneChunk(wave, true, [&](VstSamplerEdit& maker, VstSamplerPatch& first, VstSample&) {
        VstSamplerPatch* octave = maker.getProgramPatch(2);
        EXPECT_TRUE(octave->addSample(plugintest::newPlainZone(maker, octave, wave, 0, 127, 48)));
        first.setAlwaysPreload(true);
        octave->setAlwaysPreload(true);
        maker.setChannelProgram(0, 1, true, false);
    });
}

// A program change and a note in one event list, then what the note plays.
HeardNote programAndNote(VstTestHost& host, int32_t program, bool idles)
{
    if (idles)
        host.dispatch(vst::effIdle);
    return hearNote(host, {{0, 0xC0, uint8_t(program), 0}, {32, 0x90, 60, 100}}, {{0, 0x80, 60, 0}}, kBlock, kRate,
                    [&] {
                        if (idles)
                            host.dispatch(vst::effIdle);
                    });
}

// Program 0 plays a 3-s sample on every key, program 1 is empty; channel 1
// plays program 0.
void loadThreeSecondProgram(VstTestHost& host, const testsupport::TempHome& home)
{
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(int32_t(3 * kRate)));
    const std::vector<uint8_t> bank = plugintest::plainZoneChunk(wave, true);
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
}

} // namespace

class TesselProgramChange : public ::testing::TestWithParam<bool>
{
};

TEST_P(TesselProgramChange, EveryChangePlaysFromTheNextNoteAfterAStateLoad)
{
    const bool idles = GetParam();
    testsupport::TempHome home;
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(60000));
    const std::vector<uint8_t> bank = threeProgramBank(wave);
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    const double base = kRate / plugintest::kSinePeriod;
    // Each load puts the channel on the empty program; the same list of
    // changes follows each, the first of them back to a program with zones.
    for (int32_t load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "loaded again");
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
        const struct
        {
            int32_t program;
            double hertz;
        } steps[] = {{0, base}, {0, base}, {2, 2 * base}, {1, 0.0}, {0, base}, {1, 0.0}, {2, 2 * base}, {1, 0.0}};
        for (size_t i = 0; i < std::size(steps); ++i) {
            SCOPED_TRACE("change " + std::to_string(i) + " to program " + std::to_string(steps[i].program));
            const HeardNote heard = programAndNote(host, steps[i].program, idles);
            if (steps[i].hertz == 0.0) {
                EXPECT_LT(heard.peak, 1e-4f) << "the empty program plays nothing";
            } else {
                EXPECT_GT(heard.peak, 0.1f);
                EXPECT_NEAR(heard.hertz, steps[i].hertz, steps[i].hertz * 0.01);
            }
        }
    }
}

// Back and forth between a program with a 3-s sample and an empty one, a
// note on each, as a live set changes programs for hours: the audio each
// change releases is freed, so memory stays where the first changes left it.
TEST(TesselProgramChangeMemory, ManyRoundTripsKeepWhatTheFirstFewHeld)
{
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadThreeSecondProgram(host, home));
    auto roundTrip = [&] {
        for (uint8_t program : {uint8_t(1), uint8_t(0)}) {
            host.sendMidi({{0, 0xC0, program, 0}, {16, 0x90, 60, 100}});
            for (int32_t b = 0; b < 4; ++b) {
                host.render(kBlock);
                host.dispatch(vst::effIdle);
            }
            host.sendMidi({{0, 0x80, 60, 0}});
            host.render(kBlock);
            host.dispatch(vst::effIdle);
        }
    };
    for (int32_t i = 0; i < 20; ++i)
        roundTrip();
    const size_t settled = testsupport::liveHeapBytes();
    constexpr int32_t kRounds = 200;
    for (int32_t i = 0; i < kRounds; ++i)
        roundTrip();
    const double grown = double(testsupport::liveHeapBytes()) - double(settled);
    std::printf("live heap after 20 round trips %.1f MB, %d more: %+.1f kB\n", settled / 1e6, kRounds, grown / 1e3);
    EXPECT_LT(grown, 1e6) << "a round trip keeps " << grown / kRounds << " bytes";
    // The program still plays after all the changes.
    const HeardNote heard = programAndNote(host, 0, true);
    EXPECT_GT(heard.peak, 0.1f);
}

// The program a change leaves is released at the next idle, but a note it
// still sounds plays on to the end of its sample, and its audio is freed
// once the note has let go of it. Blocks at real-time pace, as a live set
// plays: the voices never wait for the disk there.
TEST(TesselProgramChangeMemory, ANoteHeldAcrossTheChangePlaysOnAndIsFreedAfter)
{
    testsupport::TempHome home;
    VstTestHost host;
    ASSERT_NO_FATAL_FAILURE(loadThreeSecondProgram(host, home));
    auto blocks = [&](int32_t count) {
        for (int32_t b = 0; b < count; ++b) {
            host.render(kBlock);
            host.dispatch(vst::effIdle);
        }
    };
    size_t settled = 0;
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        host.sendMidi({{0, 0xC0, 0, 0}});
        blocks(1);
        host.sendMidi({{0, 0x90, 60, 100}});
        blocks(1);
        host.sendMidi({{0, 0xC0, 1, 0}});
        // 2.5 s of the 3-s sample, well past what the program keeps loaded.
        int32_t quiet = 0;
        auto due = std::chrono::steady_clock::now();
        for (int32_t b = 0; b < int32_t(2.5 * kRate / kBlock); ++b) {
            due += std::chrono::microseconds(int64_t(1e6 * kBlock / kRate));
            std::this_thread::sleep_until(due);
            blocks(1);
            if (peakOf(host.outputs()[0]) < 0.1f)
                ++quiet;
        }
        EXPECT_EQ(quiet, 0) << "blocks of the held note that fell silent";
        host.sendMidi({{0, 0x80, 60, 0}});
        blocks(40);
        if (round == 0)
            settled = testsupport::liveHeapBytes();
    }
    const double grown = double(testsupport::liveHeapBytes()) - double(settled);
    EXPECT_LT(grown, 100e3) << "two held notes' programs kept " << grown << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Idles, TesselProgramChange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithIdleCalls" : "WithoutIdleCalls");
                         });

} // namespace tesselprogramchangetest
