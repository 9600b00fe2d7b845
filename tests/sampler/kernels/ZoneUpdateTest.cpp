// Zone edits reach the voices that play the zone, and offline renders wait
// for the disk and ignore the rate reduction with full-quality export.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "StallingDisk.h"
#include "VoiceTestSupport.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "tests/support/Signal.h"

using voicetest::Engine;
using voicetest::WaveSpec;

namespace {

using testsupport::measurePeriod;

std::vector<float> renderBlocks(Engine& engine, int32_t blocks)
{
    std::vector<float> signal;
    for (int32_t b = 0; b < blocks; ++b) {
        engine.render(engine.blockSize);
        signal.insert(signal.end(), engine.out[0].begin(), engine.out[0].end());
    }
    return signal;
}

VstSamplerVoice* voiceOf(Engine& engine, const VstSample* zone)
{
    for (VstSamplerVoice* voice : engine.active())
        if (voice->getZone() == zone)
            return voice;
    return nullptr;
}

} // namespace

// A held note follows its zone's tuning from the block after the change.
TEST(ZoneUpdate, PlayingVoicesFollowTheZonesTuning)
{
    struct Case
    {
        const char* name;
        int32_t key;
        std::function<void(VstSample&)> change;
        double period; // frames of the 100-frame sine as heard
    };
    const Case cases[] = {
        {"octave up", 60, [](VstSample& z) { z.octave = 6; }, 50.0},
        {"coarse +7", 60, [](VstSample& z) { z.tuneCoarse = 7; }, 100.0 / std::pow(2.0, 7.0 / 12.0)},
        {"fine +1 semitone", 60, [](VstSample& z) { z.tuneFine = 1.0f; }, 100.0 / std::pow(2.0, 1.0 / 12.0)},
        {"no transpose", 72, [](VstSample& z) { z.flags |= VstSampleParameters::kNoTranspose; }, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        VstSample* zone = engine.addZone(WaveSpec{44100, 1, 100.0});
        ASSERT_NE(zone, nullptr);
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.noteOn(0, c.key);
        renderBlocks(engine, 2);
        VstSamplerVoice* voice = voiceOf(engine, zone);
        ASSERT_NE(voice, nullptr);
        const float before = voice->renderState().pitch;
        c.change(*zone);
        engine.voices->updatePitchOfZone(zone);
        // Handed over, taken by the voice at its next block.
        EXPECT_EQ(voice->renderState().pitch, before);
        engine.render(engine.blockSize);
        EXPECT_NEAR(measurePeriod(renderBlocks(engine, 8)), c.period, 0.1);
    }
}

// Only the voices of the changed zone take its settings; the filter of a
// playing note becomes what a note started now gets.
TEST(ZoneUpdate, OnlyTheZonesVoicesTakeItsFilterAndPitch)
{
    Engine engine(8);
    VstSample* edited = engine.addZone(WaveSpec{44100, 1, 100.0}, 0, 63);
    VstSample* other = engine.addZone(WaveSpec{44100, 1, 100.0}, 64, 127);
    ASSERT_TRUE(edited && other);
    for (VstSample* zone : {edited, other}) {
        zone->filterOn = 1;
        zone->renderMode = 1;
        zone->usageCopy = VoiceUsage::filter;
        zone->cutoff = 0.8f;
        zone->resonance = 0.1f;
        zone->filterType = 0;
    }
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60, 100);
    engine.noteOn(0, 64, 100);
    engine.render(engine.blockSize);
    VstSamplerVoice* held = voiceOf(engine, edited);
    VstSamplerVoice* bystander = voiceOf(engine, other);
    ASSERT_TRUE(held && bystander);
    const VoiceRenderState otherBefore = bystander->renderState();

    edited->cutoff = 0.3f;
    edited->resonance = 0.8f;
    edited->filterType = 1; // the tap moves along with a cutoff change
    edited->octave = 4;
    engine.voices->updateFilterOfZone(edited);
    engine.voices->updatePitchOfZone(edited);
    engine.render(engine.blockSize);

    engine.noteOn(0, 61, 100);
    VstSamplerVoice* fresh = nullptr;
    for (VstSamplerVoice* voice : engine.active())
        if (voice->getZone() == edited && voice != held)
            fresh = voice;
    ASSERT_NE(fresh, nullptr);
    const VoiceRenderState& a = held->renderState();
    const VoiceRenderState& b = fresh->renderState();
    EXPECT_EQ(a.filterCoefficient, b.filterCoefficient);
    EXPECT_EQ(a.filterDamping, b.filterDamping);
    EXPECT_EQ(a.filterMakeup, b.filterMakeup);
    EXPECT_EQ(a.svfOutput[0], &a.svfState[1][0]);
    EXPECT_FLOAT_EQ(a.pitch, -1.0f);
    EXPECT_FLOAT_EQ(a.pitch + 1.0f / 12.0f, b.pitch); // key 61 lies a semitone above

    const VoiceRenderState& c = bystander->renderState();
    EXPECT_EQ(c.filterCoefficient, otherBefore.filterCoefficient);
    EXPECT_EQ(c.filterDamping, otherBefore.filterDamping);
    EXPECT_EQ(c.pitch, otherBefore.pitch);
    EXPECT_EQ(c.svfOutput[0], otherBefore.svfOutput[0]);
}

// A voice that moved on to another zone ignores what was posted for the
// zone it played before.
TEST(ZoneUpdate, APostingForAnEarlierZoneIsIgnored)
{
    Engine engine(2);
    VstSample* first = engine.addZone(WaveSpec{44100, 1, 100.0}, 0, 63);
    VstSample* second = engine.addZone(WaveSpec{44100, 1, 100.0}, 64, 127, 64);
    ASSERT_TRUE(first && second);
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60);
    engine.render(engine.blockSize);
    VstSamplerVoice* voice = engine.newest();
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->getZone(), first);
    ZonePitchSettings stale = ZonePitchSettings::of(*first);
    stale.octaveShift = 3;
    engine.voices->killAllVoices();
    engine.noteOn(0, 64);
    voice = engine.newest();
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(voice->getZone(), second);
    voice->postPitch(first, stale);
    engine.render(engine.blockSize);
    EXPECT_EQ(voice->renderState().pitch, 0.0f);
}

// Offline, every block first waits for the pages the voices asked for: a
// streamed sample renders equal to its file although the disk stalls, and
// the test itself never waits between blocks.
TEST(ZoneUpdate, OfflineRenderOfAStreamedSampleEqualsTheFile)
{
    voicetest::StreamingPool streaming;
    ASSERT_NE(streaming.pool, nullptr);
    Engine engine(4, 512);
    const int64_t frames = 44100 * 20;
    // One key at the root: the file reads ahead only what that rate needs.
    VstSample* zone = engine.addZone(WaveSpec{frames, 2}, 60, 60);
    ASSERT_NE(zone, nullptr);
    engine.voices->killAllVoices();
    engine.voices = std::make_unique<VstSamplerVoices>(&engine.host, &engine.effect, streaming.pool, 4, 44100.0, 512);
    engine.host.processLevel = vst::kVstProcessLevelOffline;
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    SampleAudioFileNewDs::Manager::instance().takeOverload();
    voicetest::StallingDisk disk;
    engine.noteOn(0, 60);
    int32_t mismatches = 0;
    const int64_t last = frames - 1 - 66 - 512;
    for (int64_t done = 0; done + 512 < last; done += 512) {
        engine.render(512);
        ASSERT_EQ(engine.activeCount(), 1) << "the voice missed a page at " << done;
        for (int32_t i = 0; i < 512; ++i) {
            mismatches += std::fabs(engine.out[0][size_t(i)] - voicetest::floatAt(done + i, 0) * 0.5f) > 1e-6f;
            mismatches += std::fabs(engine.out[1][size_t(i)] - voicetest::floatAt(done + i, 1) * 0.5f) > 1e-6f;
        }
        ASSERT_EQ(mismatches, 0) << done;
    }
}

// The rate factor in force by process level and the full-quality option:
// offline with the option the voices render at the full rate at once, and
// the effect rows get the host's rate back.
TEST(ZoneUpdate, FullQualityExportIgnoresTheRateFactorOffline)
{
    struct Case
    {
        int32_t level;
        bool fullQuality;
        double factor;
    };
    for (const Case c : {Case{0, true, 0.5}, Case{vst::kVstProcessLevelOffline, false, 0.5},
                         Case{vst::kVstProcessLevelOffline, true, 1.0}}) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.fullQuality);
        Engine engine;
        ASSERT_NE(engine.addZone(WaveSpec{44100, 1, 100.0}), nullptr);
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        engine.voices->setRateFactor(0.5);
        engine.render(512); // the factor is taken online first
        ASSERT_EQ(engine.host.effectRates, std::vector<double>{22050.0});
        engine.host.processLevel = c.level;
        engine.host.fullQualityExport = c.fullQuality;
        engine.noteOn(0, 60);
        const std::vector<float> signal = renderBlocks(engine, 8);
        EXPECT_EQ(engine.voices->getRateFactor(), c.factor);
        EXPECT_NEAR(measurePeriod(signal), 100.0, 0.5);
        if (c.factor == 1.0) {
            // Nothing is lost to a silent block, and the effects run at the host's rate.
            EXPECT_NE(signal[100], 0.0f);
            EXPECT_EQ(engine.host.effectRates, (std::vector<double>{22050.0, 44100.0}));
            int32_t mismatches = 0;
            for (size_t i = 0; i < signal.size(); ++i)
                mismatches += std::fabs(signal[i] - float(std::lround(std::sin(2.0 * M_PI * double(i) / 100.0) * 16000.0)) /
                                                        32768.0f * 0.5f) > 1e-6f;
            EXPECT_EQ(mismatches, 0);
        } else {
            EXPECT_EQ(engine.host.effectRates.size(), 1u);
        }
    }
}

// Zones are recorded per part while a recording runs: each once, release
// zones too, nothing before the start or after the stop.
TEST(ZoneUpdate, PlayedZonesAreRecordedPerPart)
{
    Engine engine(8);
    VstSample* low = engine.addZone(WaveSpec{4410, 1}, 0, 63);
    VstSample* high = engine.addZone(WaveSpec{4410, 1}, 64, 127);
    ASSERT_TRUE(low && high);
    engine.assign(0, &engine.program);
    engine.assign(1, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    auto used = [&](int32_t part) {
        std::vector<VstSample*> zones;
        for (VstSample* zone : {low, high})
            if (engine.voices->getPart(part)->isUsedZone(zone))
                zones.push_back(zone);
        EXPECT_EQ(int32_t(zones.size()), engine.voices->getPart(part)->countUsedZones());
        return zones;
    };
    engine.noteOn(0, 10);
    EXPECT_EQ(engine.voices->stopRecordingUsedZones(), 0);

    EXPECT_TRUE(engine.voices->startRecordingUsedZones());
    engine.noteOn(0, 60);
    engine.noteOn(0, 61);
    engine.noteOn(1, 100);
    engine.noteOn(0, 100);
    EXPECT_EQ(used(0), (std::vector<VstSample*>{low, high}));
    EXPECT_EQ(used(1), std::vector<VstSample*>{high});
    EXPECT_EQ(engine.voices->stopRecordingUsedZones(), 3);
    engine.noteOn(1, 20);
    EXPECT_EQ(used(1), std::vector<VstSample*>{high});

    // Starting again while stopped keeps the lists; while recording it empties them.
    engine.voices->startRecordingUsedZones();
    EXPECT_EQ(used(0).size(), 2u);
    engine.voices->startRecordingUsedZones();
    EXPECT_TRUE(used(0).empty());
    engine.noteOn(2, 1); // a part without a program records nothing
    EXPECT_TRUE(used(2).empty());
    engine.voices->clearUsedZones();
    EXPECT_EQ(engine.voices->stopRecordingUsedZones(), 0);
}

// After a recording, each part gives back the audio of the zones it did not
// play; a part that played nothing gives back all of its program's.
TEST(ZoneUpdate, UnplayedZonesGiveBackTheirAudio)
{
    Engine engine(8);
    TestNode second(&engine.root);
    VstSample* low = engine.addZone(WaveSpec{4410, 1}, 0, 63);
    VstSample* high = engine.addZone(WaveSpec{4410, 1}, 64, 127);
    VstSample* other = engine.addZone(WaveSpec{4410, 1}, 0, 127, 60, &second);
    ASSERT_TRUE(low && high && other);
    engine.assign(0, &engine.program);
    engine.assign(1, &second);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.voices->startRecordingUsedZones();
    engine.noteOn(0, 10);
    engine.voices->stopRecordingUsedZones();
    engine.voices->killAllVoices();
    for (VstSample* zone : {low, high, other})
        zone->loaded = 1;
    EXPECT_TRUE(engine.voices->unloadUnusedZones());
    EXPECT_NE(low->loaded, 0);
    EXPECT_EQ(high->loaded, 0);
    EXPECT_EQ(other->loaded, 0);
}
