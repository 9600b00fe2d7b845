// Held notes follow their zone when the host automates or the editor edits
// its tuning and filter, and an offline render waits for the disk.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/engine/Voicer.h"
#include "sampler/files/VstPath.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/kernels/StallingDisk.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"
#include "tests/support/Signal.h"

namespace zonelivetest {

namespace {

using testsupport::measurePeriod;

constexpr int32_t kBlock = 512;
using plugintest::sineAt;
constexpr double kPeriod = plugintest::kSinePeriod;
constexpr int32_t kCutoff = 7, kOctave = 15, kTuneFine = 17;

class ZoneLiveTest : public ::testing::Test
{
protected:
    // A sampler whose program 0 holds one zone over every key on a sine of
    // `frames` frames, root key 60, without envelope or velocity response.
    void open(int32_t frames, int32_t low = 0, int32_t high = 127)
    {
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(frames));
        sampler = std::make_unique<VstSamplerEdit>(plugintest::quietHost);
        sampler->dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        sampler->dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        sampler->dispatcher(vst::effSetBlockSize, 0, kBlock, nullptr, 0);
        VstSamplerPatch* program = sampler->getProgramPatch(0);
        zone = sampler->getSamplesPool()->newSample(program);
        VstPath path(wave.c_str());
        zone->setPath(&path);
        zone->setKeyRange(low, high);
        zone->rootKey = 60;
        zone->velocityAmount = 0.0f;
        zone->ampEnvelopeOn = 0;
        zone->filterOn = 1;
        zone->renderMode = 1;
        zone->setSelected(true); // the editor's edits reach selected zones
        ASSERT_TRUE(program->addSample(zone));
        sampler->programChanged(program, true);
        sampler->dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
        outputs.assign(size_t(sampler->getAeffect()->numOutputs), std::vector<float>(kBlock));
        for (auto& b : outputs)
            pointers.push_back(b.data());
    }

    void TearDown() override
    {
        if (sampler) {
            sampler->dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
            sampler->dispatcher(vst::effClose, 0, 0, nullptr, 0);
        }
    }

    void midi(uint8_t status, uint8_t key, uint8_t velocity)
    {
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        note.byteSize = sizeof note;
        note.midiData[0] = char(status);
        note.midiData[1] = char(key);
        note.midiData[2] = char(velocity);
        vst::VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
        sampler->processEvents(&events);
    }

    std::vector<float> render(int32_t blocks)
    {
        std::vector<float> left;
        for (int32_t b = 0; b < blocks; ++b) {
            sampler->processReplacing(nullptr, pointers.data(), kBlock);
            left.insert(left.end(), outputs[0].begin(), outputs[0].end());
        }
        return left;
    }

    // The head of the sample is read into memory by the streaming threads.
    bool waitPlayable()
    {
        return plugintest::pollUntil(
            [&] {
                midi(0x90, 60, 100);
                const std::vector<float> out = render(2);
                midi(0x80, 60, 0);
                sampler->getVoicer()->killAllVoices();
                int32_t silent = 0;
                for (float v : out)
                    silent += std::fabs(v) < 1e-8f;
                return silent < 100;
            },
            25);
    }

    VstSamplerVoice* voiceOnKey(int32_t key)
    {
        for (Voice* v = sampler->getVoicer()->getActiveHead(); v; v = v->getNext())
            if (v->getKey() == key)
                return static_cast<VstSamplerVoice*>(v);
        return nullptr;
    }

    testsupport::TempHome home;
    std::unique_ptr<VstSamplerEdit> sampler;
    VstSample* zone = nullptr;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> pointers;
};

} // namespace

// Host automation of a part's zone parameters and the editor's channel
// edits both reach the note that is already sounding.
TEST_F(ZoneLiveTest, HeldNotesFollowAutomationAndEdits)
{
    open(30000);
    ASSERT_TRUE(waitPlayable());
    midi(0x90, 60, 100);
    EXPECT_NEAR(measurePeriod(render(4)), kPeriod, 0.1);

    // The host's parameter for part 0's "Octave": one octave up.
    sampler->setParameter(VstSampler::kFirstZoneParameter + kOctave, intToNormalized(6, 0, 10));
    sampler->processIdle(); // automation from the rendering thread is applied at idle
    render(1);
    EXPECT_NEAR(measurePeriod(render(8)), kPeriod / 2.0, 0.1);

    // The editor's channel edit of "Tune Fine": a semitone down from there.
    sampler->setChannelParameter(0, kTuneFine, 0.0f);
    render(1);
    EXPECT_NEAR(measurePeriod(render(8)), kPeriod / 2.0 * std::pow(2.0, 1.0 / 12.0), 0.1);

    // "Cutoff" by host automation: the held note's filter becomes that of a note started now.
    VstSamplerVoice* held = voiceOnKey(60);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->renderState().filterCoefficient, 1.0f);
    sampler->setParameter(VstSampler::kFirstZoneParameter + kCutoff, 0.3f);
    sampler->processIdle();
    render(1);
    midi(0x90, 61, 100);
    VstSamplerVoice* fresh = voiceOnKey(61);
    ASSERT_NE(fresh, nullptr);
    EXPECT_LT(held->renderState().filterCoefficient, 1.0f);
    EXPECT_EQ(held->renderState().filterCoefficient, fresh->renderState().filterCoefficient);
}

// With the process level forced to offline, a sample longer than what is
// preloaded renders whole from a disk that stalls, although the test never
// waits between blocks.
TEST_F(ZoneLiveTest, OfflineRenderReadsTheWholeStreamedSample)
{
    const int32_t frames = 44100 * 8;
    open(frames, 60, 60);
    zone->filterOn = 0;
    zone->renderMode = 0;
    ASSERT_TRUE(waitPlayable());
    sampler->setForcedProcessLevel(vst::kVstProcessLevelOffline);
    voicetest::StallingDisk disk;
    midi(0x90, 60, 100);
    int32_t mismatches = 0;
    for (int64_t done = 0; done + kBlock < frames - 66 - kBlock; done += kBlock) {
        render(1);
        ASSERT_NE(voiceOnKey(60), nullptr) << "the note ended at " << done;
        for (int32_t i = 0; i < kBlock; ++i)
            mismatches += std::fabs(outputs[0][size_t(i)] - 0.5f * sineAt(done + i)) > 1e-5f;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace zonelivetest
