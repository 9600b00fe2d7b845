// The global page's row edits on the GUI thread while the audio thread plays
// notes on every channel: each setting reaches the voices through their own
// setters and hand-over, never written in place under a block. Run under
// ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsGlobalEditorController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/TempHome.h"

TEST(GlobalPageStress, RowEditsWhileBlocksRender)
{
    editortest::TonePrograms tones(2);
    VstSamplerEdit& sampler = tones.sampler;
    TesselEditor editor(&sampler);
    auto* page = new VsGlobalEditorController(&editor);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char((n % 3 == 2 ? 0x80 : 0x90) | (n % 4));
        bytes[1] = char((n * 37) % 128);
        bytes[2] = char(1 + n % 127);
    });

    auto row = [page](const char* stem, int32_t n) { return page->getValue((stem + std::to_string(n)).c_str()); };
    for (int32_t round = 0; round < 400; ++round) {
        const int32_t n = 1 + round % 4;
        row("MidiChannel", n)->updateValue(1 + (round / 4) % 4);
        row("ChannelTranspose", n)->updateValue(round % 25 - 12);
        row("ChannelLoRange", n)->updateValue(round % 60);
        row("ChannelHiRange", n)->updateValue(60 + round % 68);
        row("PatchSolo", n)->updateValue(round % 2);
        row("ChannelVolume", n)->setText(round % 2 ? "-6" : "0");
        row("ChannelPan", n)->setText(round % 2 ? "L20" : "R20");
        row("VeloCurve", n)->updateValue(round % 4);
        row("PatchMenu", n)->updateValue(round % 2);
        sampler.processIdle();
    }
    done = true;
    audio.join();
    page->release();
}
