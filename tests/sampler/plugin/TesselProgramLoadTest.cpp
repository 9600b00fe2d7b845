// What a bank keeps in memory in Tessel.so: the audio of the programs the
// channels play and of those marked Always Preload, no more. A MIDI program
// change to a program without its audio in memory has it loaded off the
// audio thread, and the held note sounds once it is in.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/VstTestHost.h"
#include "tests/support/Signal.h"
#include "tests/support/TempHome.h"
#include "PlainZoneChunk.h"

namespace tesselprogramloadtest {

namespace {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;

// The process's resident memory in bytes.
int64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

// A bank whose programs each hold one zone over every key on a file of
// their own; `shape` marks what it wants before the chunk is taken (no
// audio is loaded in the maker).
std::vector<uint8_t> bankOf(const std::vector<std::filesystem::path>& waves, const std::vector<int32_t>& roots,
                            const std::function<void(VstSamplerEdit&)>& shape)
{
    VstSamplerEdit maker(plugintest::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    for (size_t p = 0; p < waves.size(); ++p) {
        VstSamplerPatch* program = maker.getProgramPatch(int32_t(p));
        EXPECT_TRUE(program->addSample(plugintest::newPlainZone(maker, program, waves[p], 0, 127, roots[p])));
    }
    shape(maker);
    void* data = nullptr;
    const int32_t size = maker.getChunk(&data, false);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + std::max(size, 0));
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

// The pitch of what the first output plays over the next `blocks` blocks.
double pitchOver(VstTestHost& host, int32_t blocks)
{
    std::vector<float> heard;
    for (int32_t b = 0; b < blocks; ++b) {
        host.render(kBlock);
        heard.insert(heard.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
    const double period = testsupport::measurePeriod(heard);
    return period > 0.0 ? kRate / period : 0.0;
}

void letGo(VstTestHost& host, int32_t key)
{
    host.sendMidi({{0, 0x80, uint8_t(key), 0}});
    for (int32_t b = 0; b < int32_t(3.0 * kRate / kBlock) && peakOf(host.outputs()[0]) > 1e-7f; ++b)
        host.render(kBlock);
}

} // namespace

// 64 programs of a 10-s file each; every channel plays program 0 and program
// 40 is Always Preload: two files' audio comes in, not 64.
TEST(TesselProgramLoad, BankHoldsOnlyWhatChannelsPlayAndAlwaysPreload)
{
    testsupport::TempHome home;
    constexpr int32_t kFrames = 441000;
    const std::string bytes = plugintest::sineWave(kFrames);
    std::vector<std::filesystem::path> waves;
    for (int32_t p = 0; p < 64; ++p) {
        waves.push_back(std::filesystem::path(home.path()) / ("program" + std::to_string(p) + ".wav"));
        plugintest::writeBytes(waves.back(), bytes);
    }
    const std::vector<uint8_t> bank = bankOf(waves, std::vector<int32_t>(64, 60), [](VstSamplerEdit& maker) {
        for (int32_t c = 0; c < 16; ++c)
            maker.setChannelProgram(c, 0, true, false);
        maker.getProgramPatch(40)->setAlwaysPreload(true);
    });
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    // The first load sets up what every bank shares (the disk cache among
    // them); the second one adds only what the bank's audio takes.
    int64_t before = -1;
    for (int32_t load = 0; load < 2; ++load) {
        if (load == 1)
            before = residentBytes();
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
        for (int32_t b = 0; b < 4; ++b) {
            host.dispatch(vst::effIdle);
            host.render(kBlock);
        }
    }
    ASSERT_GT(before, 0);
    // Both loaded programs play: a note of channel 1 (program 0) and of
    // program 40 after a change to it in the same list.
    host.sendMidi({{0, 0x90, 60, 100}});
    host.render(kBlock);
    EXPECT_GT(peakOf(host.outputs()[0]), 0.1f) << "program 0";
    letGo(host, 60);
    host.sendMidi({{0, 0xC0, 40, 0}, {0, 0x90, 60, 100}});
    host.render(kBlock);
    EXPECT_GT(peakOf(host.outputs()[0]), 0.1f) << "program 40 at once";
    letGo(host, 60);
    const int64_t grown = residentBytes() - before;
    // One file's audio is at least its 16-bit frames; all 64 would be 56 MB and more.
    const int64_t oneFile = int64_t(kFrames) * 2;
    EXPECT_LT(grown, 16 * oneFile) << "resident memory grew by " << grown / 1024 << " kB";
}

class TesselProgramLoadLater : public ::testing::TestWithParam<bool>
{
};

// Program 0 (root 60, Always Preload) is what channel 1 plays; program 20
// (root 48) is what no channel plays, not loaded. A change to it with a note in the same list: the note sounds, an
// octave up, once its audio came in, whether the host idles or not.
TEST_P(TesselProgramLoadLater, NoteAfterChangeToUnloadedProgramSoundsOnceLoaded)
{
    const bool idles = GetParam();
    constexpr int32_t kLater = 20;
    testsupport::TempHome home;
    std::vector<std::filesystem::path> waves;
    std::vector<int32_t> roots(kLater + 1, 60);
    roots[kLater] = 48;
    for (int32_t p = 0; p <= kLater; ++p) {
        waves.push_back(std::filesystem::path(home.path()) / ("program" + std::to_string(p) + ".wav"));
        plugintest::writeBytes(waves.back(), plugintest::sineWave(200000));
    }
    const std::vector<uint8_t> bank = bankOf(waves, roots, [](VstSamplerEdit& maker) {
        maker.setChannelProgram(0, 0, true, false);
        maker.getProgramPatch(0)->setAlwaysPreload(true);
    });
    VstTestHost host;
    ASSERT_TRUE(host.load()) << host.error();
    host.start(float(kRate), kBlock);
    ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data())), 1);
    const double base = kRate / plugintest::kSinePeriod;

    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Back on program 0 (loaded) and a note: at once, at its pitch.
        host.sendMidi({{0, 0xC0, 0, 0}, {16, 0x90, 60, 100}});
        host.render(kBlock);
        EXPECT_GT(peakOf(host.outputs()[0]), 0.1f);
        EXPECT_NEAR(pitchOver(host, 6), base, base * 0.01);
        letGo(host, 60);
        if (idles)
            host.dispatch(vst::effIdle); // program 20 goes again from the second round on

        host.sendMidi({{0, 0xC0, uint8_t(kLater), 0}, {16, 0x90, 60, 100}});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool sounded = false;
        while (!sounded && std::chrono::steady_clock::now() < deadline) {
            if (idles)
                host.dispatch(vst::effIdle);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            host.render(kBlock);
            sounded = peakOf(host.outputs()[0]) > 0.1f;
        }
        ASSERT_TRUE(sounded) << "the held note after the change never sounded";
        EXPECT_NEAR(pitchOver(host, 6), 2.0 * base, base * 0.02);
        letGo(host, 60);
    }
}

INSTANTIATE_TEST_SUITE_P(Idles, TesselProgramLoadLater, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithIdleCalls" : "WithoutIdleCalls");
                         });

} // namespace tesselprogramloadtest
