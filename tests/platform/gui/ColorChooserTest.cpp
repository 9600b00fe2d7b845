// The colour chooser: a basic colour clicked, a hex colour typed, a custom
// colour added and kept for the next chooser, the hooks that place and
// remember the window, and cancelling; what it shows is read from X.

#include <gtest/gtest.h>

#include <string>

#include "platform/gui/Button.h"
#include "platform/gui/CommonDialogs.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/DialogDriver.h"

namespace colorchoosertest {

using namespace platform;
using dialogtest::clickControl;
using dialogtest::drive;

// Filled by placingHook while a chooser runs and read once chooseColor has returned. The -1 start
// values differ from the positions the test expects, so a hook that was never called fails the
// checks.
struct HookLog
{
    bool sawSpec = false;
    IPoint placed{-1, -1};
    IPoint destroyedAt{-1, -1};
};
HookLog hookLog;

// Called with the chooser's own messages through spec.hook. It returns 1 for WM_INITDIALOG and 0
// for the rest, WM_DESTROY included, where it only notes a position.
LResult placingHook(WindowHandle dialog, uint32_t message, WParam, LParam lParam)
{
    if (message == WM_INITDIALOG) {
        // At WM_INITDIALOG lParam points to the spec given to chooseColor; finding &hookLog in its
        // data shows that the caller's pointer reached the hook.
        hookLog.sawSpec = reinterpret_cast<ColorChooserSpec*>(lParam)->data == &hookLog;
        const IRect r = getWindowRect(dialog);
        // An IRect holds edges, not a size, so the old width and height are added to 300 to move
        // the window without resizing it: edges 10 and 410 become 300 and 700.
        moveWindow(dialog, {300, 300, 300 + r.right - r.left, 300 + r.bottom - r.top});
        return 1;
    }
    if (message == WM_DESTROY) {
        const IRect r = getWindowRect(dialog);
        // Read here because the window can no longer be asked for its place once chooseColor
        // returns.
        hookLog.destroyedAt = {r.left, r.top};
    }
    return 0;
}

// The helpers look up the open chooser at the moment they are called, so they work only inside
// drive steps, while chooseColor is running.
class ColorChooser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        hookLog = HookLog{};
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
    }
    static WindowHandle control(uint32_t id) { return fileDialogControl(currentCommonDialog(), id); }
    // The cell rectangle is relative to the grid, while clickAt takes a screen point, so the
    // centre is converted before the click.
    static void clickCell(uint32_t grid, int32_t index)
    {
        const IRect r = colorGridCellRect(index);
        dialogtest::clickAt(clientToScreen(control(grid), dialogtest::centre(r)));
    }
    // The colour X shows at the middle of a control of the chooser.
    static uint32_t shownAt(uint32_t id, IRect inside)
    {
        WindowHandle d = currentCommonDialog();
        // The pixel is read from the dialog's window, so the control's point goes through screen
        // coordinates into the dialog's.
        const IPoint at = screenToClient(d, clientToScreen(control(id), dialogtest::centre(inside)));
        return xscreenshot::pixel(d, at.x, at.y) & 0xFFFFFF;
    }
    // A ColorRef keeps red in its low byte and a pixel keeps it in the high one: makeColorRef(1,
    // 2, 3) becomes 0x010203. The top byte is masked off here and in shownAt so that the two
    // compare equal.
    static uint32_t rgbOf(ColorRef c) { return pixelFromRgb(c) & 0xFFFFFF; }
};

TEST_F(ColorChooser, AClickedBasicColourIsChosenAndShown)
{
    ColorChooserSpec spec;
    spec.flags = CC_RGBINIT | CC_ANYCOLOR;
    spec.color = makeColorRef(1, 2, 3);
    std::string red, hex;
    uint32_t preview = 0, startPreview = 0;
    // The steps are queued now and run while chooseColor below is busy, so they save what they see
    // in locals that are checked after it returns.
    drive({[&] { startPreview = shownAt(kColorPreview, getClientRect(control(kColorPreview))); },
           [&] { clickCell(kColorBasicGrid, 21); },
           [&] {
               red = getWindowText(control(kColorRedField));
               hex = getWindowText(control(kColorHexField));
               preview = shownAt(kColorPreview, getClientRect(control(kColorPreview)));
           },
           [] { clickControl(IDOK); }});
    ASSERT_TRUE(chooseColor(spec));
    EXPECT_EQ(0x010203u, startPreview);
    EXPECT_EQ(basicColor(21), spec.color);
    EXPECT_EQ(rgbOf(basicColor(21)), preview);
    EXPECT_EQ(std::to_string(basicColor(21) & 0xFF), red);
    EXPECT_EQ(7u, hex.size());
}

TEST_F(ColorChooser, TypedHexAndChannelValuesMakeTheColour)
{
    struct Case
    {
        uint32_t field;
        // Backspaces that empty the field before typing. The channels start at two digits (0x50 is
        // 80, 0x60 is 96), so 3 is more than enough.
        int32_t erase;
        const char* typed;
        ColorRef expected;
    } cases[] = {
        {kColorHexField, 7, "102030", makeColorRef(0x10, 0x20, 0x30)},
        {kColorGreenField, 3, "200", makeColorRef(0x40, 200, 0x60)},
        {kColorBlueField, 3, "999", makeColorRef(0x40, 0x50, 255)}, // clamped
        {kColorHexField, 7, "12345", makeColorRef(0x40, 0x50, 0x60)}, // not a colour: unchanged
    };
    // Every case starts again from 0x40, 0x50, 0x60, so a channel that was not typed must come
    // back with its start value.
    for (const Case& c : cases) {
        ColorChooserSpec spec;
        spec.flags = CC_RGBINIT;
        spec.color = makeColorRef(0x40, 0x50, 0x60);
        drive({[&] { dialogtest::clickWindow(control(c.field)); },
               [&] {
                   for (int32_t i = 0; i < c.erase; ++i)
                       dialogtest::key(VK_BACK);
                   dialogtest::type(c.typed);
               },
               [] { clickControl(IDOK); }});
        ASSERT_TRUE(chooseColor(spec)) << c.typed;
        EXPECT_EQ(c.expected, spec.color) << c.typed;
    }
}

TEST_F(ColorChooser, AnAddedCustomColourIsKeptForTheProcess)
{
    ColorChooserSpec spec;
    const ColorRef before = processCustomColors()[0];
    drive({[&] { clickCell(kColorBasicGrid, 17); }, [] { clickControl(kAddCustomColor); },
           [] { dialogtest::key(VK_ESCAPE); }});
    EXPECT_FALSE(chooseColor(spec)); // cancelled: no colour chosen, but the custom one stays
    // Without this difference the next check would pass even if nothing had been added.
    EXPECT_NE(before, basicColor(17));
    EXPECT_EQ(basicColor(17), processCustomColors()[0]);

    // The next chooser shows it in the first custom cell, and picking it chooses it.
    uint32_t shown = 0;
    drive({[&] { shown = shownAt(kColorCustomGrid, colorGridCellRect(0)); },
           [&] { clickCell(kColorCustomGrid, 0); }, [] { clickControl(IDOK); }});
    ASSERT_TRUE(chooseColor(spec));
    EXPECT_EQ(rgbOf(basicColor(17)), shown);
    EXPECT_EQ(basicColor(17), spec.color);

    // A caller's own array is used instead.
    ColorRef own[kCustomColorCount] = {};
    // The chooser writes into this array through the pointer, so it must outlive the call.
    spec.customColors = own;
    drive({[&] { clickCell(kColorBasicGrid, 5); }, [] { clickControl(kAddCustomColor); },
           [] { clickControl(IDOK); }});
    ASSERT_TRUE(chooseColor(spec));
    EXPECT_EQ(basicColor(5), own[0]);
    // Slot 0 still holds colour 17 from the first chooser: adding colour 5 to the caller's array
    // leaves the process's array alone.
    EXPECT_EQ(basicColor(17), processCustomColors()[0]);
}

TEST_F(ColorChooser, TheHooksPlaceTheWindowAndSeeItWhereItWasLeft)
{
    ColorChooserSpec spec;
    spec.flags = CC_ENABLEHOOK | CC_RGBINIT;
    spec.hook = &placingHook;
    spec.data = &hookLog;
    spec.color = makeColorRef(9, 9, 9);
    IRect shownAtStart{};
    // By the first step the hook has already moved the window to 300, 300. The step moves it on to
    // 350, 320, the place the hook must find at WM_DESTROY.
    drive({[&] {
               shownAtStart = getWindowRect(currentCommonDialog());
               const IRect r = shownAtStart;
               moveWindow(currentCommonDialog(), {350, 320, 350 + r.right - r.left, 320 + r.bottom - r.top});
           },
           [] { dialogtest::key(VK_ESCAPE); }});
    EXPECT_FALSE(chooseColor(spec));
    // Cancelling leaves the caller's colour as it was.
    EXPECT_EQ(makeColorRef(9, 9, 9), spec.color);
    EXPECT_TRUE(hookLog.sawSpec);
    EXPECT_EQ(300, shownAtStart.left);
    EXPECT_EQ(300, shownAtStart.top);
    EXPECT_EQ(350, hookLog.destroyedAt.x);
    EXPECT_EQ(320, hookLog.destroyedAt.y);
}

} // namespace colorchoosertest
