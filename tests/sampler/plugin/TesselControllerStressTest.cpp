// Controller changes and host automation handed from the audio thread to the
// idle work while the GUI thread edits the assignment table and reads the
// parameters: run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace tesselcontrollerstresstest {

namespace {

// Answers the version query with 2400 and every other opcode with 0, so the sampler gets no other
// service from its host.
intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

} // namespace

TEST(TesselControllerStressTest, AudioThreadHandsChangesOverWhileTheTableIsEdited)
{
    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    VstSample* zone = sampler.getSamplesPool()->newSample(program);
    ASSERT_TRUE(program->addSample(zone));
    zone->setSelected(true);
    sampler.setReceiveMidiControllers(true);
    MidiControllerMap& map = MidiControllerMap::instance();
    map.setDefaults();

    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        vst::VstMidiEvent midi[2] = {};
        char list[sizeof(vst::VstEvents) + 2 * sizeof(vst::VstEvent*)] = {};
        auto* events = reinterpret_cast<vst::VstEvents*>(list);
        events->numEvents = 2;
        // Eighteen outputs of 32 frames lie end to end, so output o starts at 32 * o and the last
        // one ends at 576.
        std::vector<float> buffers(18 * 32);
        std::vector<float*> outputs;
        for (int32_t o = 0; o < 18; ++o)
            outputs.push_back(buffers.data() + 32 * o);
        // The cap of 20000 passes ends the thread even when stop comes late; it lies well above
        // the 2000 the main loop waits for.
        for (int32_t i = 0; !stop.load() && i < 20000; ++i) {
            for (int32_t e = 0; e < 2; ++e) {
                midi[e].type = vst::kVstMidiType;
                midi[e].byteSize = 24;
                // 0xB0 is a control change on the first MIDI channel. Event 0 carries controller
                // 74, the number also passed to map.assign below, and event 1 carries controller
                // 7.
                midi[e].midiData[0] = char(0xB0);
                midi[e].midiData[1] = char(e == 0 ? 74 : 7);
                midi[e].midiData[2] = char(i % 128);
                events->at(e) = reinterpret_cast<vst::VstEvent*>(&midi[e]);
            }
            sampler.dispatcher(vst::effProcessEvents, 0, 0, events, 0);
            sampler.processReplacing(nullptr, outputs.data(), 32);
            sampler.setParameter(128 + 8, float(i % 100) / 100.0f);
            sampler.getParameter(128 + 8);
            // Counted only after the whole pass, so the main loop waits for finished blocks.
            blocks.fetch_add(1);
        }
    });

    // The deadline keeps a stalled audio thread from hanging the test; the count check after the
    // join then fails.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int32_t i = 0; blocks.load() < 2000 && std::chrono::steady_clock::now() < deadline; ++i) {
        sampler.dispatcher(vst::effIdle, 0, 0, nullptr, 0);
        map.assign(i % 2 ? 7 : 9, 74);
        map.set(7, i % 3 ? 10000 : -1);
        char text[16];
        sampler.dispatcher(vst::effGetParamDisplay, 128 + 7, 0, text, 0);
        sampler.getParameter(128 + 7);
    }
    stop.store(true);
    audio.join();
    // With the audio thread joined, this idle call runs alone and can take up what the last blocks
    // left before the zone is read.
    sampler.dispatcher(vst::effIdle, 0, 0, nullptr, 0);
    EXPECT_GE(blocks.load(), 2000);
    const float cutoff = zone->getParameter(7);
    // The interleaving decides the final value, so only its range can be checked.
    EXPECT_GE(cutoff, 0.0f);
    EXPECT_LE(cutoff, 1.0f);
    // The map comes from instance() and outlives this sampler, so the assignments are cleared for
    // later tests in the process.
    map.clear();
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}

} // namespace tesselcontrollerstresstest
