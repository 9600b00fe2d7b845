// The options page's voice settings edited on the GUI thread while the audio
// thread plays notes: the reset key-switch key, the most-voices reset, the
// volume smoothing and the voice-steal settings reach the voices through
// their hand-over, never written in place under a block; the page reads the
// most-voices count back meanwhile. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/plugin/VstSampler.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

TEST(OptionsPageStress, VoiceSettingsWhileBlocksRender)
{
    editortest::TonePrograms tones(2);
    VstSamplerEdit& sampler = tones.sampler;
    TesselEditor editor(&sampler);
    auto* page = new VsOptionsEditorController(&editor);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char((n % 3 == 2 ? 0x80 : 0x90) | (n % 2));
        bytes[1] = char(30 + (n * 37) % 60);
        bytes[2] = char(1 + n % 127);
    });

    auto set = [page](const char* name, int32_t v) { page->getParameter(name)->updateValue(v); };
    for (int32_t round = 0; round < 400; ++round) {
        set("resetKeySwitchKey", round % 128);
        set("VoicesAllocatedMaxReset", 1);
        page->getParameter("VoicesAllocatedMaxReset")->setValue(0);
        set("smoothVolume", 5 + round % 196);
        set("stealModeKeySplit", 21 + round % 52);
        set("stealModeKeyCount", round % 9);
        page->refreshValues();
        sampler.processIdle();
    }
    done = true;
    audio.join();
    EXPECT_EQ(page->getParameter("stealModeKeySplit")->getValue(), 21 + 399 % 52);
    page->release();
}
