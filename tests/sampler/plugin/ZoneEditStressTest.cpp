// Zones cut, pasted, deleted and undone on the GUI thread while the audio
// thread plays notes on the same program. Run under AddressSanitizer and
// ThreadSanitizer: a zone freed while a block may still start or play it shows up.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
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
