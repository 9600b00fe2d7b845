// What a host hands Tessel.so and gets back: chunks restored before the first
// block, banks that keep the sound, the host's chunk file names, and a
// process that stays the host's own.

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

constexpr int32_t kBlock = 512;
constexpr float kQuiet = 1e-8f;

// A sampler made here whose program 0 holds one plain zone over every key on
// a sine (root key 60, no envelope, filter or velocity response); `shape`
// adds to it before the chunk is taken.
std::vector<uint8_t> sineChunk(const std::filesystem::path& wave, bool bank,
                               const std::function<void(VstSamplerEdit&, VstSample&)>& shape = {})
{
    VstSamplerEdit maker(quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* patch = maker.getProgramPatch(0);
    VstSample* zone = maker.getSamplesPool()->newSample(patch);
    VstPath path(wave.c_str());
    zone->setPath(&path);
    zone->setKeyRange(0, 127);
    zone->rootKey = 60;
    zone->velocityAmount = 0.0f;
    zone->ampEnvelopeOn = 0;
    zone->filterOn = 0;
    EXPECT_TRUE(patch->addSample(zone));
    if (shape)
        shape(maker, *zone);
    maker.loadPlayedPrograms();
    void* data = nullptr;
    const int32_t size = maker.getChunk(&data, !bank);
    EXPECT_GT(size, 0);
    std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

intptr_t setChunk(VstTestHost& host, std::vector<uint8_t>& chunk, bool bank)
{
    return host.dispatch(vst::effSetChunk, bank ? 0 : 1, intptr_t(chunk.size()), chunk.data());
}

std::vector<uint8_t> getChunk(VstTestHost& host, bool bank)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, bank ? 0 : 1, 0, &data);
    return size > 0 && data ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                            : std::vector<uint8_t>();
}

// Renders `blocks` blocks; the first output of all of them.
std::vector<float> renderBlocks(VstTestHost& host, int32_t blocks)
{
    std::vector<float> left;
    for (int32_t b = 0; b < blocks; ++b) {
        host.render(kBlock);
        left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
    }
    return left;
}

int32_t firstSounding(const std::vector<float>& signal)
{
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > kQuiet)
            return int32_t(i);
    return -1;
}

class TesselStateTest : public ::testing::Test
{
protected:
    std::filesystem::path sine()
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        if (!std::filesystem::exists(wave))
            writeBytes(wave, sineWave(20000));
        return wave;
    }

    testsupport::TempHome home;
};

} // namespace

// Hosts restore their state and start the transport with a note in the very
// first block (an offline bounce does exactly this).
TEST_F(TesselStateTest, ANoteInTheFirstBlockAfterAChunkPlaysFromItsFrame)
{
    const struct
    {
        float rate;
        bool rateAfterChunk;
        bool bank;
    } cases[] = {
        {44100.0f, false, false}, {48000.0f, false, false}, {96000.0f, false, false},
        {44100.0f, true, false},  {48000.0f, true, false},  {96000.0f, true, false},
        {44100.0f, false, true},  {48000.0f, false, true},  {96000.0f, false, true},
        {44100.0f, true, true},   {48000.0f, true, true},   {96000.0f, true, true},
    };
    std::vector<uint8_t> chunks[2] = {sineChunk(sine(), false), sineChunk(sine(), true)};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.rateAfterChunk ? " rate after" : " rate before")
                                        << (c.bank ? " bank" : " program"));
        VstTestHost host;
        ASSERT_TRUE(host.load()) << host.error();
        if (c.rateAfterChunk) {
            host.dispatch(vst::effOpen);
            ASSERT_EQ(setChunk(host, chunks[c.bank], c.bank), 1);
            host.timeInfo.sampleRate = c.rate;
            host.dispatch(vst::effSetSampleRate, 0, 0, nullptr, c.rate);
            host.dispatch(vst::effSetBlockSize, 0, kBlock);
            host.dispatch(vst::effMainsChanged, 0, 1);
        } else {
            host.start(c.rate, kBlock);
            ASSERT_EQ(setChunk(host, chunks[c.bank], c.bank), 1);
        }
        host.sendMidi({{100, 0x90, 60, 100}});
        // Well past the 5 ms a note that is cut takes to fade.
        const std::vector<float> out = renderBlocks(host, 8);
        // The sine starts at 0: its first frame is the only quiet one.
        EXPECT_EQ(firstSounding(out), 101);
        int32_t silent = 0;
        for (size_t i = 101; i < out.size(); ++i)
            silent += std::fabs(out[i]) <= kQuiet;
        EXPECT_LT(silent, 100) << "only the sine's zero crossings are quiet";
    }
}
