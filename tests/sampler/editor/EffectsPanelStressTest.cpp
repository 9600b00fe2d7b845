// The effect panels on the GUI thread while the audio thread plays notes:
// effects are put into and taken out of the slots, switched, given presets,
// send levels and outputs, and their parameters are turned, all through the
// rows' hand-over. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsEffectsController.h"
#include "sampler/effects/VsEffectRegistry.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"
#include "tests/support/TempHome.h"

// Three panels share one sampler with the render thread. Each round edits one slot on one panel,
// in the order effect, on/off, preset, parameter, send level, output, and then runs the sampler's
// idle work. The slots are emptied while blocks still render, and the panels are released only
// after the audio thread has joined.
TEST(EffectsPanelStress, EffectsChosenWhileBlocksRender)
{
    editortest::TonePrograms tones(1);
    VstSamplerEdit& sampler = tones.sampler;
    VstSettingsGroup("General").setInt(VsEffectsController::kRouteSetting, 1);
    TesselEditor editor(&sampler);
    VsEffectsController* panels[] = {new VsEffectsController(&editor, VsEffectsController::kInsertEffects),
                                     new VsEffectsController(&editor, VsEffectsController::kProgramEffects),
                                     new VsEffectsController(&editor, VsEffectsController::kSendEffects)};
    for (VsEffectsController* panel : panels)
        ASSERT_NE(panel->getRow(), nullptr);
    VsEffectRegistry::registerAll();
    const int32_t effects = VsEffectRegistry::getCount();
    ASSERT_GT(effects, 0);

    // Fatal asserts return from the test, so they stand above the thread's start: destroying a
    // thread that is still joinable ends the process.
    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 3 == 2 ? 0x80 : 0x90);
        bytes[1] = char(36 + (n * 7) % 60);
        // Velocity runs from 1 to 127, never 0, since a MIDI note-on with velocity 0 counts as a
        // note-off.
        bytes[2] = char(1 + n % 127);
    });

    auto value = [](VsEffectsController* panel, const char* stem, int32_t n) {
        return panel->getParameter((stem + std::to_string(n)).c_str());
    };
    for (int32_t round = 0; round < 240; ++round) {
        VsEffectsController* panel = panels[round % 3];
        // Three rounds in a row use the same slot number, one per panel, so twelve rounds reach
        // slots 1 to 4 on all three. Round 7 edits slot 3 of panels[1].
        const int32_t s = 1 + (round / 3) % 4;
        if (round % 7 == 6)
            value(panel, "fxMenu", s)->updateValue(VsEffectMenus::kNoEffect);
        else
            value(panel, "fxMenu", s)->updateValue((round * 5) % effects);
        value(panel, "fxActive", s)->updateValue(round % 5 != 0);
        value(panel, "fxPreset", s)->updateValue(0);
        // Looked up anew after the menu write, and skipped when the panel has no such parameter.
        if (UValue* parameter = panel->getParameter(("fxSlot" + std::to_string(s) + "Param1").c_str()))
            parameter->setText(std::to_string(round % 101).c_str());
        if (UValue* level = value(panel, "sendLevel", s))
            level->updateValue(round % 101);
        if (UValue* output = value(panel, "fxOutput", s))
            output->updateValue(2 * (round % 3));
        sampler.processIdle();
    }
    // Done before the flag is set, so taking the effects out also runs against rendering.
    for (VsEffectsController* panel : panels)
        panel->clearAllSlots();
    done = true;
    audio.join();
    for (VsEffectsController* panel : panels)
        panel->release();
}
