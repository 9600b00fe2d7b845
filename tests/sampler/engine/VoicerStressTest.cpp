// The allocator under threads: the dispatcher thread and the idle timer post
// notes, controllers, all-notes-off, channel resets and program changes
// while the audio thread handles MIDI and renders; run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "VoicerTestSupport.h"

// While the threads run, only the audio thread calls processEvents() and process(); the two
// posters go through the post calls and the getters.
TEST(VoicerStress, CommandsFromOtherThreadsWhileTheAudioThreadRenders)
{
    TestVoicer voicer(32, 2);
    std::atomic<bool> stop{false};
    constexpr int32_t kFrames = 64;

    std::thread audio([&] {
        std::vector<float> left(kFrames), right(kFrames);
        float* outputs[2] = {left.data(), right.data()};
        vst::VstMidiEvent events[2] = {};
        vst::VstEvent* pointers[2] = {reinterpret_cast<vst::VstEvent*>(&events[0]),
                                      reinterpret_cast<vst::VstEvent*>(&events[1])};
        // The cast to VstEvents relies on this struct having the same member order and types. It
        // is built once, as its pointers lead to the events rewritten for every block.
        struct
        {
            int32_t numEvents;
            intptr_t reserved;
            vst::VstEvent* events[2];
        } list{2, 0, {pointers[0], pointers[1]}};
        for (uint32_t block = 0; !stop.load(std::memory_order_relaxed); ++block) {
            const int key = 40 + int(block % 40);
            for (auto& e : events) {
                e.type = vst::kVstMidiType;
                // The modulo keeps the offset inside the block, 0 to 63.
                e.deltaFrames = int32_t(block % kFrames);
            }
            events[0].midiData[0] = char(0x90 | (block % 16));
            events[0].midiData[1] = char(key);
            events[0].midiData[2] = 100;
            events[1].midiData[0] = char(0x80 | ((block + 8) % 16));
            events[1].midiData[1] = char(40 + int((block + 20) % 40));
            voicer.processEvents(reinterpret_cast<vst::VstEvents*>(&list));
            voicer.process(nullptr, outputs, kFrames);
        }
    });

    // The seed shifts only the channel, so at the same step both threads post the same kind of
    // command, 5 channels apart (modulo 16).
    auto poster = [&](int seed) {
        for (int i = 0; i < 3000; ++i) {
            const int channel = (i + seed) % 16;
            switch (i % 7) {
            case 0: voicer.postNoteOn(channel, 30 + i % 60, 1 + i % 127); break;
            case 1: voicer.postNoteOff(channel, 30 + (i + 30) % 60, 0.5); break;
            case 2: voicer.postController(channel, 64, (i & 8) ? 127 : 0); break;
            case 3: voicer.postProgramChange(channel, i % 128); break;
            case 4: voicer.postAllNotesOff(); break;
            case 5: voicer.postChannelNotesOff(channel, (i & 1) != 0); break;
            default: voicer.postPolyphony(i % 12); break;
            }
            // What the dispatcher thread reads for display.
            (void)voicer.getControllerValue(channel, 64);
            (void)voicer.getChannelProgram(channel);
            (void)voicer.getVelocityCurveType(channel);
            (void)voicer.takeProgramChangedMask();
            (void)voicer.takeChannelChanged();
            if (i % 64 == 0)
                std::this_thread::yield();
        }
    };
    std::thread dispatcher(poster, 0);
    std::thread idle(poster, 5);
    dispatcher.join();
    idle.join();

    // A poster that needs its command in force waits for the audio thread.
    while (!voicer.postKillAllVoices())
        std::this_thread::yield();
    // Read after both posters have joined and the kill was accepted, so the count covers every
    // command posted in this test.
    const uint32_t posted = voicer.getPostedCount();
    // The signed difference stays right when the counters wrap: applied 0xFFFFFFFE and posted 1
    // give -3, so the loop still waits.
    while (int32_t(voicer.getAppliedCount() - posted) < 0)
        std::this_thread::yield();
    // The audio thread has to keep running until the wait is over, because it applies the
    // commands.
    stop.store(true);
    audio.join();

    // Blocks rendered after the posted kill may have started new notes. With the audio thread
    // joined, the voices can be killed directly, and all 32 must be free again.
    voicer.killAllVoices();
    EXPECT_EQ(voicer.getActiveCount(), 0);
    EXPECT_EQ(voicer.freeCount(), 32);
}

TEST(VoicerStress, AWriterWaitsForTheWholeBracketedBlock)
{
    TestVoicer voicer(4, 2);
    std::atomic<bool> released{false};
    // The owner opens the outer bracket here, and the calls below nest their own inside it.
    voicer.enterBlock();
    // The allocator's own brackets inside the owner's do not end the block.
    voicer.processEvents(nullptr);
    voicer.render(nullptr, nullptr, 16);
    std::thread writer([&] {
        voicer.getAudioEpoch().synchronize();
        released.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // However the threads are scheduled, synchronize() must not have returned yet.
    EXPECT_FALSE(released.load()) << "the block is still running";
    // This has to come before join(), since the writer cannot finish until the block ends.
    voicer.leaveBlock();
    writer.join();
    EXPECT_TRUE(released.load());
}
