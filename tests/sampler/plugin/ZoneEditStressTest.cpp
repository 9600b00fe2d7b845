// Zones cut, pasted, deleted and undone on the GUI thread while the audio
// thread plays notes on the same program. Run under AddressSanitizer and
// ThreadSanitizer: a zone freed while a block may still start or play it shows up,
// and so does a key map handed over unsafely.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/kernels/VstSamplerVoices.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "platform/GuiLock.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

TEST(ZoneEditStress, ZonesLeaveAProgramWhileItsNotesPlay)
{
    testsupport::TempHome home;
    const std::filesystem::path file = std::filesystem::path(home.path()) / "tone.wav";
    plugintest::writeWave(file, 44100);
    VstSamplerEdit sampler(plugintest::quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const VstPath path(file.string().c_str());
    for (int32_t i = 0; i < 8; ++i) {
        VstSample* zone = program->getPool()->newSample(program);
        ASSERT_NE(zone, nullptr);
        zone->setPath(&path);
        zone->setKeyRange(i * 16, i * 16 + 15);
        ASSERT_TRUE(program->addSample(zone));
    }
    sampler.programChanged(program, true);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);
    clearClipboard();

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 3 == 2 ? 0x80 : 0x90);
        bytes[1] = char((n * 37) % 128);
        bytes[2] = 100;
    });

    VstSamplerClipboard& clipboard = *sampler.getClipboard();
    for (int32_t round = 0; round < 150; ++round) {
        // As the editor does inside the host's calls: the plug-in's own idle
        // timer reads the program tree under the same lock.
        platform::GuiHold gui;
        for (int32_t i = 0; i < program->getSampleCount(); ++i)
            program->getSample(i)->setSelected((i + round) % 2 == 0);
        switch (round % 4) {
        case 0: clipboard.cut(program, true); break;
        case 1: clipboard.paste(program, nullptr, round % 8 == 1, false); break;
        case 2: clipboard.undo(); break;
        default: program->splitSamples(64, 0, 0, &sampler); break;
        }
        sampler.processIdle();
        // Keep the program from growing without end.
        while (program->getSampleCount() > 24) {
            program->deselectAllSamples();
            program->getSample(0)->setSelected(true);
            sampler.deleteSelection(program, false);
        }
    }
    done = true;
    audio.join();
    sampler.dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    clearClipboard();
}

// Key and velocity ranges set through the zone parameters, from the GUI
// thread (the header's boxes, host automation there) and from the audio
// thread (automation queued for the idle work), while notes start: every
// change hands a new key map over, and at the end the map in force lists at
// every key and velocity exactly the zones that hold them.
TEST(ZoneEditStress, RangesSetThroughParametersRebuildTheMapWhileNotesPlay)
{
    testsupport::TempHome home;
    const std::filesystem::path file = std::filesystem::path(home.path()) / "tone.wav";
    plugintest::writeWave(file, 44100);
    VstSamplerEdit sampler(plugintest::quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = sampler.getProgramPatch(0);
    const VstPath path(file.string().c_str());
    std::vector<VstSample*> zones;
    for (int32_t i = 0; i < 4; ++i) {
        VstSample* zone = program->getPool()->newSample(program);
        ASSERT_NE(zone, nullptr);
        zone->setPath(&path);
        zone->setKeyRange(i * 32, i * 32 + 31);
        ASSERT_TRUE(program->addSample(zone));
        zones.push_back(zone);
    }
    sampler.programChanged(program, true);
    sampler.setEditSample(zones[0]);
    sampler.dispatcher(vst::effMainsChanged, 0, 1, nullptr, 0);

    constexpr int32_t kNoteLow = 76, kNoteHigh = 77, kVelocityHigh = 75;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(18, std::vector<float>(64));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        note.byteSize = sizeof note;
        vst::VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<vst::VstEvent*>(&note);
        for (uint32_t n = 0; !done.load(std::memory_order_relaxed); ++n) {
            note.midiData[0] = char(n % 3 == 2 ? 0x80 : 0x90);
            note.midiData[1] = char((n * 37) % 128);
            note.midiData[2] = char(1 + n % 127);
            sampler.processEvents(&events);
            sampler.processReplacing(nullptr, outputs.data(), 64);
            // Automation of channel 1's block on the audio thread.
            if (n % 16 == 0)
                sampler.setParameter(VstSampler::kFirstZoneParameter + kNoteHigh, float((n / 16) % 128) / 127.0f);
        }
    });
    for (int32_t round = 0; round < 300; ++round) {
        const float v = float((round * 29) % 128) / 127.0f;
        // The editor edits inside the host's calls, which hold the GUI lock
        // against the plug-in's own idle timer.
        platform::GuiHold gui;
        switch (round % 3) {
        case 0: sampler.setZoneParameter(kNoteLow, v, false); break;
        case 1: sampler.setParameter(VstSampler::kFirstZoneParameter + kVelocityHigh, v); break;
        default: sampler.setZoneParameter(kNoteHigh, v, false); break;
        }
        if (round % 5 == 0)
            sampler.processIdle();
    }
    done = true;
    audio.join();
    sampler.processIdle();

    {
        platform::GuiHold gui;
        const VstKeyMap* map = sampler.getVoices()->getPart(0)->getKeyMap();
        for (int32_t key = 0; key < 128; ++key)
            for (int32_t velocity = 0; velocity < 128; ++velocity) {
                std::vector<VstSample*> listed, held;
                for (const KeyMapCell* cell = map->getCell(key, velocity); cell && cell->zone; cell = cell->next)
                    listed.push_back(cell->zone);
                for (VstSample* zone : zones)
                    if (key >= zone->keyLow && key <= zone->keyHigh && velocity >= zone->velocityLow &&
                        velocity <= zone->velocityHigh)
                        held.push_back(zone);
                ASSERT_EQ(listed, held) << "key " << key << " velocity " << velocity;
            }
    }
    sampler.dispatcher(vst::effMainsChanged, 0, 0, nullptr, 0);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}
