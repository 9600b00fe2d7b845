// The header's tip display of the built Tessel.so in the test host's window,
// as a person uses it through X (with a window manager and without): a wheel
// notch over a value box changes the value under a pointer that stays put,
// and the tip shows the new value in the same pass, as it shows when the
// pointer comes to the box afresh.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <filesystem>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/browser/PluginBrowserPage.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/XTestInput.h"

namespace headertiprealinput {

using namespace plugintest;

constexpr const char* kReferences = "tests/fixtures/tessel-skin";
// The header's "Key Zones" page button; a point of the page's map, on the zone.
constexpr int32_t kPageButtonX = 108, kPageButtonY = 12;
constexpr int32_t kMapX = 148 + 300, kMapY = 88 + 200;
// The second strip (28 down): its "Note High" box, and the tip display right of it.
constexpr int32_t kNoteHighX = 453 + 15, kNoteHighY = 28 + 6 + 8;
constexpr int32_t kTipLeft = 684, kTipTop = 28 + 1, kTipWidth = 112, kTipHeight = 26;
// X's wheel: button 5 turns it down a notch.
constexpr unsigned kWheelDown = 5;
// The header's "Wave Loop" page button; on its page (52 down) the loop's
// mode menu, its end box and the page's Menu button.
constexpr int32_t kWaveLoopButtonX = 144 + 32, kPageTop = 52;
constexpr int32_t kLoopModeX = 52 + 60, kLoopModeY = kPageTop + 368 + 9;
constexpr int32_t kLoopEndLeft = 344, kLoopEndTop = kPageTop + 368, kLoopEndWidth = 64, kLoopEndHeight = 18;
constexpr int32_t kPageMenuX = 440 + 28, kPageMenuY = kPageTop + 10 + 10;
// Rows down to "Loop Until Release" in the mode menu (past "OFF"), to "Loop
// to Start/End Offsets" in the page's menu (past its title, Rename, Zoom,
// Start/End Offsets to Loop).
constexpr int32_t kDownsToLoopUntilRelease = 2, kDownsToLoopToOffsets = 5;

class HeaderTipRealInput : public editortest::SineZoneEditorTest
{
protected:
    void moveOnEditor(int32_t ex, int32_t ey)
    {
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(left + ex, top + ey);
        editortest::delivered(x, settled);
    }
    void clickOnEditor(int32_t ex, int32_t ey, unsigned button = 1)
    {
        moveOnEditor(ex, ey);
        x.click(button);
        x.sync();
        editortest::delivered(x, settled);
    }
    platform::Bitmap tip()
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        platform::Bitmap out(kTipWidth, kTipHeight);
        for (int32_t y = 0; y < kTipHeight; ++y)
            for (int32_t x0 = 0; x0 < kTipWidth; ++x0) {
                const int32_t ex = kTipLeft + x0, ey = kTipTop + y;
                out.at(x0, y) = ex < w && ey < h ? px[size_t(ey) * size_t(w) + size_t(ex)] | 0xFF000000u : 0;
            }
        return out;
    }
    // What X shows of an area of the editor.
    platform::Bitmap area(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = host.captureEditor(w, h);
        platform::Bitmap out(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x0 = 0; x0 < width; ++x0) {
                const int32_t ex = left + x0, ey = top + y;
                out.at(x0, y) = ex < w && ey < h ? px[size_t(ey) * size_t(w) + size_t(ex)] | 0xFF000000u : 0;
            }
        return out;
    }
    // A click that opens a menu, then the entry `downs` rows down chosen by
    // the keys from the menu's own loop (which calls the host's idle) once X
    // shows it.
    void chooseFromMenu(int32_t ex, int32_t ey, int32_t downs)
    {
        bool typed = false;
        host.onMasterIdle = [&] {
            if (typed)
                return;
            XSync(x.display(), False);
            const XErrorHandler previous = XSetErrorHandler(pluginbrowserpage::ignoreVanishedWindows);
            const bool shown = pluginbrowserpage::menuShown(x.display());
            XSync(x.display(), False);
            XSetErrorHandler(previous);
            if (!shown)
                return;
            typed = true;
            for (int32_t i = 0; i < downs; ++i)
                x.tapKey(XK_Down);
            x.tapKey(XK_Return);
            x.sync();
        };
        clickOnEditor(ex, ey);
        EXPECT_TRUE(testsupport::pumpUntil([&] { return typed; }, settled)) << "no menu";
        host.onMasterIdle = nullptr;
        editortest::delivered(x, settled);
    }
    static bool same(const platform::Bitmap& a, const platform::Bitmap& b)
    {
        return a.width() == b.width() && a.height() == b.height() && fieldtest::comparePictures(a, b, 0).differing == 0;
    }
};

TEST_F(HeaderTipRealInput, RealInputAWheelNotchOverAValueBoxShowsTheNewValueInTheTip)
{
    // The zone picked on the key-zone page: the header's boxes show its range.
    clickOnEditor(kPageButtonX, kPageButtonY);
    clickOnEditor(kMapX, kMapY);
    const platform::Bitmap facts = tip();
    moveOnEditor(kNoteHighX, kNoteHighY);
    platform::Bitmap before;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !same(before = tip(), facts); }, settled))
        << "no tip over the Note High box";
    // Settled: two looks alike.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        const platform::Bitmap now = tip();
        const bool still = same(now, before);
        before = now;
        return still;
    }, settled));

    x.click(kWheelDown);
    x.sync();
    editortest::delivered(x, settled);
    const platform::Bitmap afterWheel = tip();
    EXPECT_FALSE(same(afterWheel, before)) << "the tip still shows the value before the wheel";

    // The same as when the pointer comes to the box again.
    moveOnEditor(kMapX, kMapY);
    moveOnEditor(kNoteHighX, kNoteHighY);
    platform::Bitmap afresh;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return same(afresh = tip(), afterWheel); }, settled))
        << "the tip after the wheel is not the one the box shows afresh";
    fieldtest::matchReferencePicture(afterWheel, "header-tip-after-wheel.png", 0x252930, kReferences);
}

// A looping mode chosen on the Wave Loop page while the loop is still 0/0:
// the tip says the loop has no length yet. Once "Loop to Start/End Offsets"
// from the page's menu gives it one (its end box shows it), the tip no
// longer says so, in the same pass: what the header draws follows the loop.
TEST_F(HeaderTipRealInput, RealInputTheEmptyLoopsTipGoesOnceTheLoopHasALength)
{
    clickOnEditor(kPageButtonX, kPageButtonY);
    clickOnEditor(kMapX, kMapY);
    clickOnEditor(kWaveLoopButtonX, kPageButtonY);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the Wave Loop page never showed";
    // What the tip shows over the mode menu, settled: two looks alike.
    moveOnEditor(kLoopModeX, kLoopModeY);
    const auto settledTip = [&](platform::Bitmap& shown) {
        return testsupport::pumpUntil([&] {
            const platform::Bitmap now = tip();
            const bool still = same(now, shown);
            shown = now;
            return still;
        }, settled);
    };
    platform::Bitmap hovering, told;
    ASSERT_TRUE(settledTip(hovering));
    chooseFromMenu(kLoopModeX, kLoopModeY, kDownsToLoopUntilRelease);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !same(told = tip(), hovering); }, settled))
        << "no tip says the loop has no length";
    ASSERT_TRUE(settledTip(told));

    const platform::Bitmap emptyEnd = area(kLoopEndLeft, kLoopEndTop, kLoopEndWidth, kLoopEndHeight);
    chooseFromMenu(kPageMenuX, kPageMenuY, kDownsToLoopToOffsets);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return !same(area(kLoopEndLeft, kLoopEndTop, kLoopEndWidth, kLoopEndHeight), emptyEnd); }, settled))
        << "the loop's end box still shows 0";
    editortest::delivered(x, settled);
    EXPECT_FALSE(same(tip(), told)) << "the tip still says the loop has no length";
}

} // namespace headertiprealinput
