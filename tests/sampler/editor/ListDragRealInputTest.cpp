// Zones dragged out of the program list onto another program's row, as a
// person drags them through the X server: plain drags move them, Alt copies,
// Ctrl puts them into a new folder there, the row is framed and the text says
// so, and the target program then plays them. A chunk the host loads during
// the drag leaves nothing to touch. Runs with a window manager and without.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UWindow.h"
#include "sampler/browser/ImportItems.h"
#include "sampler/browser/ListViewDragFeedback.h"
#include "sampler/editor/VsListEditorController.h"
#include "sampler/editor/VsListView.h"
#include "sampler/engine/Voicer.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/editor/EditorRealInput.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/SourcePath.h"
#include "tests/support/XTestInput.h"
#include "tests/support/HandDrag.h"

namespace listdrag {


// The source program's slot, its zones' rows below it, then the target's row.
constexpr int32_t kSource = 10, kTarget = 11;
constexpr int32_t kSourceRow = 10, kFirstZoneRow = 11, kTargetRow = 13;

std::function<void()> gDuringDrag;
void duringDragTimer(platform::WindowHandle, uint32_t, uintptr_t, uint32_t)
{
    if (gDuringDrag)
        gDuringDrag();
}

class ListDrag : public editortest::EditorOnX
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        editor = makeFullEditor();
        ASSERT_NO_FATAL_FAILURE(openOnX());
        ListViewDragFeedback::installListDragHandler();
        ImportItems::registerObjectFilters();
        VstSamplerPatch* source = program(kSource);
        source->setName("Source");
        program(kTarget)->setName("Target");
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(20000));
        for (int32_t i = 0; i < 2; ++i) {
            VstSample* zone = plugintest::newPlainZone(*sampler, source, wave, 40 + 2 * i, 41 + 2 * i, 60);
            zone->setName(("drag " + std::to_string(i)).c_str());
            ASSERT_TRUE(source->addSample(zone));
            zone->setSelected(true);
        }
        source->setExpanded(true);
        ASSERT_TRUE(editor->showPage(TesselEditor::kKeyzonesPage));
        auto* page = static_cast<VsListEditorController*>(editor->findController("list", "VsListEditorController"));
        list = page ? page->getView() : nullptr;
        ASSERT_NE(list, nullptr);
        list->invalidate();
        delivered();
    }
    void TearDown() override
    {
        gDuringDrag = nullptr;
        EditorOnX::TearDown();
    }
    VstSamplerPatch* program(int32_t slot) { return sampler->getProgramPatch(slot); }
    // The middle of a row, 30 pixels in, on the root window.
    UPoint rowOnRoot(int32_t row)
    {
        const int32_t h = list->getRowHeight();
        UPoint p(30, row * h + h / 2);
        list->localToWindow(p);
        return onRoot(p.x, p.y);
    }
    // Presses on the first zone's row, moves in steps to the target's row
    // with the keys held (pressed once the drag runs), rests until the test
    // saw what it waits for, and releases.
    void dragToTarget(const std::vector<KeySym>& keys, const std::function<bool()>& releaseWhen = {})
    {
        const UPoint from = rowOnRoot(kFirstZoneRow), to = rowOnRoot(kTargetRow);
        const uintptr_t timer = platform::setTimer(nullptr, 0, 20, &duringDragTimer);
        // The list's loop from the press on (before and during the drag) asks the host for idle time.
        std::atomic<bool> pressed{false};
        host.onMasterIdle = [&] { pressed = true; };
        handdrag::handDrag(x, platform::IPoint{from.x, from.y}, to, keys, resting, releaseWhen, {}, [this] { settle(); },
                           [&] { return pressed.load(); });
        host.onMasterIdle = nullptr;
        platform::killTimer(nullptr, timer);
        delivered();
    }
    // The feedback's text while the drag rests over the list.
    std::string restingText()
    {
        UDragPack* pack = UDragPack::getCurrent();
        auto* feedback = pack ? dynamic_cast<ListViewDragFeedback*>(pack->getFeedback()) : nullptr;
        return feedback ? std::string(feedback->getText().text()) : std::string();
    }
    // The loudest sample the slot's program plays at key 40 on channel 1.
    float levelOf(int32_t slot)
    {
        sampler->setChannelProgram(0, slot, true, false);
        float level = 0.0f;
        for (int tries = 0; tries < 50 && level < 0.01f; ++tries) {
            host.sendMidi({{0, 0x90, 40, 100}});
            host.render(512);
            host.render(512);
            level = peak(host.outputs()[0]);
            host.sendMidi({{0, 0x80, 40, 0}});
            for (int b = 0; b < 50 && sampler->getVoicer()->getActiveCount() > 0; ++b)
                host.render(512);
            if (level < 0.01f)
                settle();
        }
        return level;
    }
    int32_t zonesBelow(VstSamplerPatch* patch) { return patch->getTotalSampleCount(); }

    TesselFullEditor* editor = nullptr;
    std::atomic<bool> resting{false};
    VsListView* list = nullptr;
};

// Without keys the zones move: the target plays them, the source no longer does.
TEST_F(ListDrag, RealInputZonesDraggedOntoAProgramMoveThere)
{
    std::string text;
    std::atomic<bool> seen{false};
    gDuringDrag = [&] {
        if (resting && text.empty()) {
            text = restingText();
            seen = !text.empty();
        }
    };
    dragToTarget({}, [&] { return seen.load(); });
    EXPECT_EQ(text, "Move 2 Samples");
    ASSERT_TRUE(waitFor([&] { return program(kTarget)->getSampleCount() == 2; }));
    EXPECT_EQ(program(kSource)->getSampleCount(), 0);
    EXPECT_GT(levelOf(kTarget), 0.1f);
    EXPECT_LT(levelOf(kSource), 0.001f);
}

// With Alt both programs play them.
TEST_F(ListDrag, RealInputAltCopiesTheZones)
{
    dragToTarget({XK_Alt_L});
    ASSERT_TRUE(waitFor([&] { return program(kTarget)->getSampleCount() == 2; }));
    EXPECT_EQ(program(kSource)->getSampleCount(), 2);
    EXPECT_GT(levelOf(kTarget), 0.1f);
    EXPECT_GT(levelOf(kSource), 0.1f);
}

// With Ctrl they land in a new folder of the target (with Alt as copies),
// the row framed and the text telling it while the drag rests on it.
TEST_F(ListDrag, RealInputCtrlPutsThemIntoANewFolder)
{
    platform::Bitmap shot;
    std::string text;
    std::atomic<bool> taken{false};
    gDuringDrag = [&] {
        if (!resting || taken || restingText().empty())
            return;
        text = restingText();
        UPoint corner(0, (kTargetRow - 2) * list->getRowHeight());
        list->localToWindow(corner);
        taken = xscreenshot::shownNow(list->getWindow()->getHandle(),
                                      {corner.x, corner.y, corner.x + 220, corner.y + 5 * list->getRowHeight()}, shot);
    };
    dragToTarget({XK_Control_L, XK_Alt_L}, [&] { return taken.load(); });
    EXPECT_EQ(text, "Copy 2 Samples\ninto new folder");
    EXPECT_EQ(program(kSource)->getSampleCount(), 2) << "copied";
    ASSERT_TRUE(waitFor([&] { return zonesBelow(program(kTarget)) == 2; }));
    ASSERT_EQ(program(kTarget)->getChildCount(), 1);
    EXPECT_EQ(program(kTarget)->getChild(0)->getSampleCount(), 2);
    EXPECT_GT(levelOf(kTarget), 0.1f);
    ASSERT_TRUE(taken) << "X never showed the list during the drag";
    editortest::matchReferenceExactly(shot,
                                      testsupport::sourcePath("tests/fixtures/tessel-skin/list-drag-new-folder.png"));
}

// The host loads a bank during the drag: the zones and the target row's
// program are gone, and the drop takes nothing from freed memory.
TEST_F(ListDrag, RealInputABankLoadedDuringTheDragLeavesTheDropNothing)
{
    const auto wave = std::filesystem::path(home.path()) / "loaded.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, true);
    std::atomic<bool> replaced{false};
    gDuringDrag = [&] {
        if (replaced || !resting || restingText().empty())
            return;
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 0, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        replaced = true;
    };
    dragToTarget({}, [&] { return replaced.load(); });
    ASSERT_TRUE(replaced) << "the bank never loaded during the drag";
    delivered();
    EXPECT_EQ(zonesBelow(program(kTarget)), 0) << "the new tree's program took nothing";
    EXPECT_EQ(program(0)->getSampleCount(), 1) << "the bank's own zone";
}

} // namespace listdrag
