// Notes, program changes and part settings from other threads while the
// audio thread renders: run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "VoiceTestSupport.h"
#include "sampler/effects/VsEffect.h"
#include "sampler/effects/VsEffectSlots.h"

using voicetest::Engine;
using voicetest::WaveSpec;

TEST(SamplerVoiceStress, NotesAndProgramChangesWhileRendering)
{
    Engine engine(32, 256);
    TestNode other(&engine.root);
    ASSERT_NE(engine.addZone(WaveSpec{44100, 1}, 0, 63), nullptr);
    ASSERT_NE(engine.addZone(WaveSpec{44100, 2}, 64, 127), nullptr);
    ASSERT_NE(engine.addZone(WaveSpec{44100, 1}, 0, 127, 60, &other), nullptr);
    engine.assign(0, &engine.program);
    engine.assign(1, &other);
    ASSERT_TRUE(engine.waitPreloaded());

    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        while (!stop.load()) {
            engine.render(256);
            engine.voices->collectRetiredZones();
            blocks.fetch_add(1);
        }
    });
    std::thread player([&] {
        for (int32_t i = 0; i < 2000 && !stop.load(); ++i) {
            const int32_t key = 40 + (i * 7) % 48;
            engine.voices->postNoteOn(i % 2, key, 100);
            if (i % 3 == 0)
                engine.voices->postNoteOff(i % 2, 40 + ((i - 3) * 7) % 48, 0.0);
            if (i % 250 == 0)
                engine.voices->postAllNotesOff();
            std::this_thread::yield();
        }
    });
    // The dispatcher thread: program assignments and part settings.
    for (int32_t i = 0; i < 200; ++i) {
        engine.voices->setPartProgram(0, i % 2 ? &other : &engine.program, true);
        engine.voices->setPartProgram(1, i % 3 ? &other : nullptr, false);
        engine.voices->setChannelMidiChannel(2, i % 16);
        engine.voices->setChannelSolo(3, false);
        std::this_thread::yield();
    }
    player.join();
    voicetest::waitUntil([&] { return blocks.load() > 50; });
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

// Notes into a send slot while the dispatcher's idle makes the slot's
// buses: the audio thread asks for them and plays dry until it sees them
// published, cleared, and then feeds them.
TEST(SamplerVoiceStress, SendBusesMadeAtIdleWhileRendering)
{
    for (int32_t round = 0; round < 4; ++round) {
        Engine engine(8, 256);
        VstSample* zone = engine.addZone(WaveSpec{44100, 1});
        ASSERT_NE(zone, nullptr);
        zone->output = -1; // send slot 0
        engine.assign(0, &engine.program);
        ASSERT_TRUE(engine.waitPreloaded());
        VsEffectSlots inserts(4, 4), sends(4, 4);
        sends.setEffect(0, new VsEffect);
        engine.host.inserts = &inserts;
        engine.host.sends = &sends;
        engine.host.partOutput[0] = -1;

        std::atomic<bool> stop{false};
        std::atomic<int32_t> blocks{0};
        std::thread audio([&] {
            for (int32_t i = 0; !stop.load(); ++i) {
                engine.noteOn(0, 50 + i % 20, 100);
                engine.render(256);
                blocks.fetch_add(1);
            }
        });
        voicetest::waitUntil([&] {
            engine.voices->idle();
            return engine.voices->hasBusBuffers();
        });
        // Blocks after the publication feed the buses.
        const int32_t seen = blocks.load();
        voicetest::waitUntil([&] { return blocks.load() > seen + 20; });
        stop.store(true);
        audio.join();
        EXPECT_TRUE(engine.voices->hasBusBuffers());
        engine.voices->killAllVoices();
        engine.host.inserts = engine.host.sends = nullptr;
    }
}
