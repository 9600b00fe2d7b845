// The alternate panel of the built Tessel.so in the test host, reached and
// used with the pointer: a program whose folder holds one zone per key switch
// at a level of its own and an alternate of three of those steps. Notes step
// through them and the lit lamp follows; Ctrl with "Remove" empties the list
// (notes fall silent) and "Add" makes a step on key 0, whose zone then plays.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"
#include "sampler/editor/TesselEditor.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/AlternateProgram.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/editor/NotePeaks.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace alternaterealinput {

constexpr int32_t kBlock = 512;
constexpr const char* kReferences = "tests/fixtures/tessel-skin";
// The sound page at 52 in the full layout, its frame at (8, 36), the
// modulation frame's panels 28 below that: the panel at (8, 116), 784 x 300.
constexpr int32_t kPanelLeft = 8, kPanelTop = 116, kPanelWidth = 784, kPanelHeight = 300;
// "Modulation" of the sound page at (212, 10), "Alternate" of the frame at (192, 0), both 88 x 20.
constexpr int32_t kFrameSwitchX = 8 + 212 + 44, kFrameSwitchY = 52 + 10 + 10;
constexpr int32_t kAlternateSwitchX = 8 + 192 + 44, kAlternateSwitchY = 52 + 36 + 10;
// The panel's "Add" and "Remove" buttons at (320, 72) and (320, 96), 88 x 20.
constexpr int32_t kAddX = kPanelLeft + 364, kAddY = kPanelTop + 82;
constexpr int32_t kRemoveX = kPanelLeft + 364, kRemoveY = kPanelTop + 106;

class AlternatePageInTessel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, kBlock);
        const std::vector<uint8_t> chunk = alternatetest::switchedProgramChunk(
            home.path(), {{"Soft", 24, 0.15}, {"Mid", 25, 0.35}, {"Loud", 26, 0.7}, {"Base", 0, 0.5}},
            {{"Strings", 24}, {"Mid", 25}, {"Loud", 26}});
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        // The restore returns once the played program's audio is in memory: its first note sounds.
        ASSERT_GT(note(), 0.01f) << "the zones did not play after the restore";
        // Every zone in memory, then key switch 24 puts the rotation on the first step.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        host.sendMidi({{0, 0x90, 24, 100}});
        host.render(kBlock);
        host.sendMidi({{0, 0x80, 24, 0}});
        host.render(kBlock);
    }
    void TearDown() override
    {
        host.closeEditor();
        host.unload();
    }
    // The level a held note of key 60 reaches; the voices let go quiet after.
    float note()
    {
        const std::vector<float> peaks = editortest::notePeaks(host, 4, 4, kBlock);
        for (int b = 0; b < 400 && editortest::blockPeak(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        return peaks[3];
    }
    void clickAt(testsupport::XTestInput& x, int32_t left, int32_t top, int32_t px, int32_t py)
    {
        x.waitPointerFree();
        x.moveTo(left + px, top + py);
        editortest::delivered(x, settled);
        x.click();
        editortest::delivered(x, settled);
    }
    platform::Bitmap panelShown(const char* reference)
    {
        return editortest::shownInHostLike(host, settled, reference, 0x1C1F24, kReferences, kPanelLeft, kPanelTop,
                                           kPanelWidth, kPanelHeight, true);
    }

    std::function<void()> settled = [this] {
        host.idleEditor();
        platform::sleepMilliseconds(2);
    };
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    VstTestHost host;
};

TEST_F(AlternatePageInTessel, RealInputStepsLightAsTheyPlayAndAddRemoveChangeWhatPlays)
{
    testsupport::XTestInput x;
    if (!x.ok())
        GTEST_SKIP() << "no X display with the XTest extension";
    ASSERT_EQ(host.openEditor(), 1);
    // F9: the sound page.
    host.dispatch(vst::effEditKeyDown, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
    host.dispatch(vst::effEditKeyUp, 0, UKeyCode::kF1 + 8, nullptr, 0.0f);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the host's window never showed";
    const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
    clickAt(x, left, top, kFrameSwitchX, kFrameSwitchY);
    clickAt(x, left, top, kAlternateSwitchX, kAlternateSwitchY);

    const float soft = note(), mid = note();
    EXPECT_GT(soft, 0.01f);
    EXPECT_GT(mid, soft * 1.8f) << "the second note did not play the second step";
    editortest::matchReferenceExactly(panelShown("alternate-three-steps.png"),
                                      testsupport::sourcePath(kReferences) + "/alternate-three-steps.png");

    x.keyDown(XK_Control_L);
    clickAt(x, left, top, kRemoveX, kRemoveY);
    x.keyUp(XK_Control_L);
    editortest::delivered(x, settled);
    EXPECT_LT(note(), 1e-4f) << "a note played with the list emptied";

    clickAt(x, left, top, kAddX, kAddY);
    const float base = note();
    EXPECT_GT(base, mid * 1.2f) << "the added step on key 0 did not play its zone";
    EXPECT_LT(base, soft * 4.5f);
}

} // namespace alternaterealinput
