// Tuning and filter edits handed to the voices of a zone while the audio
// thread renders them and hands voices from note to note: run under
// ThreadSanitizer too. The last edit is the one the voices keep. The zones
// played are recorded meanwhile and read on the other thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "VoiceTestSupport.h"
#include "sampler/engine/VstSamplerChannel.h"

using voicetest::Engine;
using voicetest::WaveSpec;

TEST(ZoneUpdateStress, EditsReachPlayingVoicesWhileBlocksRender)
{
    voicetest::StreamingPool streaming;
    Engine engine(32, 256);
    VstSample* edited = engine.addZone(WaveSpec{44100 * 12, 1, 100.0}, 0, 63);
    // Short notes: released voices of this zone end soon and free their voice.
    VstSample* other = engine.addZone(WaveSpec{4410, 1, 100.0}, 64, 127, 72);
    ASSERT_TRUE(edited && other);
    // Rendered as offline: every block waits for the pages its voices asked
    // for, however fast the blocks run.
    engine.voices = std::make_unique<VstSamplerVoices>(&engine.host, &engine.effect, streaming.pool, 32, 44100.0, 256);
    engine.host.processLevel = vst::kVstProcessLevelOffline;
    edited->filterOn = 1;
    edited->renderMode = 1;
    edited->usageCopy = VoiceUsage::filter;
    engine.assign(0, &engine.program);
    ASSERT_TRUE(engine.waitPreloaded());
    engine.noteOn(0, 60);
    engine.noteOn(0, 62);
    ASSERT_EQ(engine.activeCount(), 2);

    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t block = 0; block < 800; ++block) {
            // Voices of the other zone come and go, so voices change zones
            // under the postings.
            if (block % 8 == 0)
                engine.noteOn(0, 70 + (block / 8) % 4);
            else if (block % 8 == 4)
                engine.noteOff(0, 70 + (block / 8) % 4);
            engine.render(256);
        }
        done = true;
    });
    int32_t round = 0;
    while (!done.load()) {
        edited->octave = 4 + round % 3;
        edited->tuneFine = float(round % 5) / 4.0f;
        engine.voices->updatePitchOfZone(edited);
        edited->cutoff = 0.2f + 0.1f * float(round % 7);
        edited->resonance = 0.1f * float(round % 9);
        engine.voices->updateFilterOfZone(edited);
        engine.voices->updatePitchOfZone(other);
        // The played-zone lists are read and restarted beside the appends.
        if (round % 16 == 0)
            engine.voices->startRecordingUsedZones();
        EXPECT_FALSE(engine.voices->getPart(0)->isUsedZone(edited));
        ++round;
    }
    audio.join();
    EXPECT_GT(round, 10);

    edited->octave = 6;
    edited->tuneFine = 0.75f;
    edited->cutoff = 0.45f;
    edited->resonance = 0.7f;
    engine.voices->updatePitchOfZone(edited);
    engine.voices->updateFilterOfZone(edited);
    engine.render(256);
    engine.noteOn(0, 60);
    std::vector<VstSamplerVoice*> held;
    VstSamplerVoice* fresh = nullptr;
    for (VstSamplerVoice* voice : engine.active()) {
        if (voice->getZone() != edited)
            continue;
        if (voice->getFlags() & VoiceFlags::firstBlock)
            fresh = voice;
        else
            held.push_back(voice);
    }
    ASSERT_EQ(held.size(), 2u);
    ASSERT_NE(fresh, nullptr);
    for (VstSamplerVoice* voice : held) {
        const VoiceRenderState& v = voice->renderState();
        const double expected = (v.noteKey - 60) / 12.0 + 0.5 / 12.0 + 1.0;
        EXPECT_FLOAT_EQ(v.pitch, float(expected)) << int(v.noteKey);
        EXPECT_EQ(v.filterCoefficient, fresh->renderState().filterCoefficient);
        EXPECT_EQ(v.filterDamping, fresh->renderState().filterDamping);
        EXPECT_EQ(v.filterMakeup, fresh->renderState().filterMakeup);
    }
}
