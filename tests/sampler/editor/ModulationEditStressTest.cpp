// The modulation page on the GUI thread while the audio thread starts and
// plays notes of the same zone: rows' sources, amount sources, destinations
// and amounts, the adjustment's offset, range, function and controller, and
// presets applied whole, all reach the voices through the zone's modulation
// edits. Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/value/UValue.h"
#include "platform/GuiLock.h"
#include "sampler/editor/TesselFullEditor.h"
#include "sampler/editor/VsModAdjustController.h"
#include "sampler/editor/VsModulationController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/files/PresetTable.h"
#include "sampler/plugin/VsMidiControllers.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorFixture.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

class ModulationEditStress : public editortest::EditorFixture
{
};

TEST_F(ModulationEditStress, PageEditsWhileNotesStartAndPlay)
{
    TesselFullEditor* editor = makeFullEditor();
    ASSERT_TRUE(editor->createController());
    auto* page = static_cast<VsModulationController*>(editor->findController("modulation", "VsModulationController"));
    ASSERT_TRUE(page);
    loadSineProgram();
    VstSample* zone = sampler->getProgramPatch(0)->getSample(0);
    ASSERT_NE(zone, nullptr);
    sampler->setEditSample(zone);
    page->refresh();
    VsModAdjustController* adjust = page->getAdjust();
    ASSERT_TRUE(adjust);

    // Controllers that drive no parameter of their own: they reach the
    // voices only as the zone's controller sources.
    std::vector<int32_t> free;
    for (int32_t c = 2; c < 120; ++c)
        if (MidiControllerMap::instance().getTarget(c) < 0)
            free.push_back(c);
    ASSERT_GE(free.size(), 4u);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(*sampler, done, [&free](uint32_t n, char* bytes) {
        switch (n % 4) {
        case 0: bytes[0] = char(0x90); bytes[1] = char(48 + (n / 4) % 24); bytes[2] = char(1 + (n * 37) % 127); break;
        case 1: bytes[0] = char(0xB0); bytes[1] = char(free[n % free.size()]); bytes[2] = char(n % 128); break;
        case 2: bytes[0] = char(0x80); bytes[1] = char(48 + (n / 4) % 24); bytes[2] = 0; break;
        default: bytes[0] = char(0xB0); bytes[1] = 1; bytes[2] = char((n * 5) % 128); break;
        }
    });
    // The editor works as inside the host's calls: the plug-in's own idle timer waits.
    platform::GuiHold gui;
    auto row = [page](const char* stem, int32_t r) { return page->getParameter((stem + std::to_string(r + 1)).c_str()); };
    // Velocity, the mod wheel, the four controllers and two amount slots as sources.
    const int32_t sources[] = {3, 5, 7, 8, 9, 10, 22, 23};
    int32_t lastController = -1;
    for (int32_t round = 0; round < 240; ++round) {
        const int32_t r = round % VsModulationController::kRows;
        const int32_t source = sources[round % 8];
        row("Source", r)->updateValue(source);
        row("Amount", r)->updateValue(22 + round % 12);
        row("Destination", r)->updateValue(1 + round % 21);
        if (UValue* amount = row("Amount Value", r))
            amount->setText(std::to_string(round % 101).c_str());
        // The adjustment panel of one of the four controllers.
        page->selectAdjustSource(7 + round % 4, true);
        adjust->getParameter("amountOffset")->updateValue(round % 201 - 100);
        adjust->getParameter("amountRange")->updateValue(round % 101);
        adjust->getParameter("function")->updateValue(round % 11);
        if (UValue* controller = adjust->getParameter("midiCC")) {
            lastController = free[round % free.size()];
            controller->updateValue(lastController);
        }
        if (round % 40 == 39) {
            // The zone's rows stored as a preset and applied again whole.
            PresetEntry entry("stress", nullptr, 0);
            page->onPresetAction(IPresetCallback::kStore, &entry, 0);
            page->onPresetAction(IPresetCallback::kApply, &entry, 0);
        }
        sampler->processIdle();
    }
    done = true;
    audio.join();
    const int32_t last = 239 % VsModulationController::kRows;
    EXPECT_EQ(zone->routeSource[last], sources[239 % 8]);
    EXPECT_EQ(zone->routeTarget[last], 1 + 239 % 21);
    EXPECT_EQ(zone->controllerNumber[239 % 4], lastController);
}
