// The alternate page's edits on the GUI thread while notes advance the
// alternate on the audio thread: every edit reaches the voices as a new copy,
// and the idle pass reads the step that plays from the copy the voices move.
// Run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UValue.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/VsAlternateController.h"
#include "sampler/engine/Alternate.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PluginTestSupport.h"

TEST(AlternateEditStress, StepsAddedAndRemovedWhileNotesAdvanceThem)
{
    editortest::TonePrograms tones(1);
    VstSamplerEdit& sampler = tones.sampler;
    TesselEditor editor(&sampler);
    auto* page = new VsAlternateController(&editor);
    UIViewElement element;
    element.setName("alternateSlots");
    FTypes::Rect r{};
    r.right = 288;
    r.bottom = 240;
    element.setRect(r);
    UView* list = page->createView(&element, nullptr);
    ASSERT_NE(list, nullptr);
    const auto press = [page](const char* name) {
        UValue* button = page->getValue(name);
        button->setValueNotify(1, true);
        button->setValue(0);
    };
    press("add");
    page->getValue("enable")->setValueNotify(1, true);
    ASSERT_NE(sampler.getProgramPatch(0)->getPlayingAlternate(), nullptr);

    std::atomic<bool> done{false};
    std::thread audio = plugintest::renderUntil(sampler, done, [](uint32_t n, char* bytes) {
        bytes[0] = char(n % 2 ? 0x80 : 0x90);
        bytes[1] = char(36 + n % 24);
        bytes[2] = 100;
    });
    FMessage idle("Idle");
    for (int32_t round = 0; round < 300; ++round) {
        press(round % 7 == 6 ? "remove" : "add");
        if (round % 5 == 0)
            press("test");
        if (round % 11 == 0)
            page->getValue(round % 2 ? "upMode" : "downMode")->setValueNotify(1, true);
        page->notify(idle);
        sampler.processIdle();
    }
    done = true;
    audio.join();
    const Alternate* own = sampler.getProgramPatch(0)->getAlternate(false);
    ASSERT_NE(own, nullptr);
    EXPECT_GT(own->getCount(), 100);
    list->release();
    page->release();
}
