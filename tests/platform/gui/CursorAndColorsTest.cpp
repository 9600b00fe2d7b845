// The system colours and metrics table, the change message, and the cursor
// shown over the process's windows (test mode reports it).

#include <gtest/gtest.h>

#include <vector>

#include "platform/draw/Cursor.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"

namespace cursorandcolorstest {

using namespace platform;

namespace cursorcolors {

// Filled by listener, one entry for each WM_SYSCOLORCHANGE received, and cleared by the test just
// before it makes its windows.
std::vector<WindowHandle> told;

LResult listener(WindowHandle w, uint32_t message, WParam wp, LParam lp)
{
    if (message == WM_SYSCOLORCHANGE)
        told.push_back(w);
    // The message is passed on even when noted, so the windows otherwise behave as usual.
    return defWindowProc(w, message, wp, lp);
}

class SystemTables : public ::testing::Test
{
protected:
    void SetUp() override { setTestMode(true); }
    void TearDown() override
    {
        // The colour table is shared by the process, so a changed colour would otherwise reach
        // later tests.
        resetSysColors();
        resetWindowSystem();
        setTestMode(false);
    }
};

TEST_F(SystemTables, ColoursAndMetricsAreFixedAndAChangeTellsEveryTopLevelWindow)
{
    EXPECT_EQ(getSysColor(COLOR_BTNFACE), makeColorRef(240, 240, 240));
    EXPECT_EQ(getSysColor(COLOR_INFOBK), makeColorRef(255, 255, 225));
    // An index outside the table gives 0, as does an unknown metric below.
    EXPECT_EQ(getSysColor(99), 0u);
    EXPECT_EQ(getSystemMetrics(SM_CXHSCROLL), 17);
    EXPECT_EQ(getSystemMetrics(SM_CYCAPTION), 19);
    EXPECT_GT(getSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(getSystemMetrics(9999), 0);
    // The caption height agrees with the frame the window system adds.
    const IRect outer = adjustWindowRect({0, 0, 100, 100}, WS_CAPTION, false);
    // outer.top is negative, the height added above the client area. With a border of 1 and a
    // caption of 19 it would be -20, and 20 - 1 gives the caption again.
    EXPECT_EQ(-outer.top - getSystemMetrics(SM_CYBORDER), getSystemMetrics(SM_CYCAPTION));

    told.clear();
    ASSERT_TRUE(registerClass({"ColorListener", listener, 0, 0xFFFFFFFF}));
    WindowHandle a = createWindow("ColorListener", "a", WS_CAPTION, 0, {0, 0, 50, 50}, nullptr);
    WindowHandle b = createWindow("ColorListener", "b", WS_CAPTION, 0, {60, 0, 110, 50}, nullptr);
    createWindow("ColorListener", "child", WS_CHILD, 0, {0, 0, 10, 10}, a);
    // 77 is not a known colour; it must not stop the two valid ones from being set.
    const int32_t indexes[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT, 77};
    const ColorRef values[] = {makeColorRef(1, 2, 3), makeColorRef(4, 5, 6), 0};
    setSysColors(3, indexes, values);
    EXPECT_EQ(getSysColor(COLOR_BTNFACE), makeColorRef(1, 2, 3));
    EXPECT_EQ(getSysColor(COLOR_HIGHLIGHT), makeColorRef(4, 5, 6));
    ASSERT_EQ(told.size(), 2u); // once per top-level window, children not
    // Either order is accepted, since only who was told matters.
    EXPECT_TRUE((told[0] == a && told[1] == b) || (told[0] == b && told[1] == a));
    resetSysColors();
    EXPECT_EQ(getSysColor(COLOR_BTNFACE), makeColorRef(240, 240, 240));
}

TEST_F(SystemTables, TheShownCursorIsReportedAndADestroyedOneIsNotKept)
{
    EXPECT_EQ(getCursor(), loadSystemCursor(IDC_ARROW));
    // A row of 32 pixels takes 4 bytes, so two rows take 8. The highest bit is the leftmost pixel:
    // 0xF0 sets pixels 0 to 3 and 0x0F sets pixels 4 to 7.
    uint8_t andMask[4 * 2] = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    uint8_t xorMask[4 * 2] = {0xF0, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00};
    CursorHandle made = createCursor(1, 0, 32, 2, andMask, xorMask);
    ASSERT_NE(made, nullptr);
    // Row 0: AND 0 -> white where XOR is set, else black. Row 1: AND 1 -> transparent, or inverting (black).
    EXPECT_EQ(made->image.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(made->image.at(4, 0), 0xFF000000u);
    EXPECT_EQ(made->image.at(4, 1), 0xFF000000u);
    EXPECT_EQ(made->image.at(0, 1) >> 24, 0u);
    // setCursor returns the cursor it replaces.
    EXPECT_EQ(setCursor(made), loadSystemCursor(IDC_ARROW));
    EXPECT_EQ(getCursor(), made);
    setCursorShape(2);
    EXPECT_EQ(getCursor(), loadSystemCursor(IDC_IBEAM));
    setCursor(made);
    EXPECT_TRUE(destroyCursor(made));
    // Destroying the cursor in use falls back to the arrow, so getCursor does not hand out a dead
    // handle.
    EXPECT_EQ(getCursor(), loadSystemCursor(IDC_ARROW));
    // A handle already destroyed is refused, and so is a system cursor.
    EXPECT_FALSE(destroyCursor(made));
    EXPECT_FALSE(destroyCursor(loadSystemCursor(IDC_WAIT)));
    // A width of 0 gives no cursor.
    EXPECT_EQ(createCursor(0, 0, 0, 32, andMask, xorMask), nullptr);
    EXPECT_EQ(loadSystemCursor(12345), nullptr);
    // Hidden: the counter goes below 0 and back.
    EXPECT_EQ(showCursor(false), -1);
    EXPECT_EQ(showCursor(true), 0);
}

} // namespace cursorcolors

} // namespace cursorandcolorstest
