/*
 * Drags a size grip in the corner of a top-level window with injected mouse input and checks the
 * rectangle, message order and pixels that result. The fixture builds the window and its grip, and
 * dragBy presses, moves and releases, pumping the queue after the steps so that the window
 * procedure runs before the next one. That procedure shares two globals with the tests: a trace of
 * sizing messages it fills, and a flag that makes it override the proposed width. Both are cleared
 * in SetUp, since they outlive a test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"

namespace sizegriptest {

using namespace platform;

namespace {

std::vector<uint32_t> gripTopTrace;
bool gripTopWidens = false;

LResult gripTopProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    // Other messages stay out of the trace, so its front and back can be compared with the start
    // and end of the sizing loop.
    if (msg == WM_ENTERSIZEMOVE || msg == WM_SIZING || msg == WM_SIZE || msg == WM_EXITSIZEMOVE)
        gripTopTrace.push_back(msg);
    if (msg == WM_SIZING && gripTopWidens) {
        auto* r = reinterpret_cast<IRect*>(lp);
        // lp points at the proposed rectangle, so writing to it changes the outcome: a drag by 80
        // proposes right = 480, and this puts it back to 100 + 300 = 400. The bottom edge is left
        // as dragged.
        r->right = r->left + 300; // the owner keeps its width
    }
    return defWindowProc(w, msg, wp, lp);
}

void gripPump()
{
    Message m;
    // Returns as soon as the queue is empty instead of waiting, so input has to be injected before
    // the call.
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

class SizeGrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        gripTopTrace.clear();
        gripTopWidens = false;
        registerClass({"GripTop", gripTopProc, 0, makeColorRef(255, 255, 255)});
    }
    void TearDown() override
    {
        // The windows go while test mode is still on; it is switched off last.
        resetWindowSystem();
        setTestMode(false);
    }
    // A sizable window at 100,100 of 300 by 200 with a grip in its corner; the
    // class name is spelt as callers spell it.
    WindowHandle makeWindowWithGrip(const char* className = "SCROLLBAR")
    {
        top = createWindow("GripTop", "sized", WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 0, {100, 100, 400, 300},
                           nullptr);
        IRect c = getClientRect(top);
        const int32_t side = getSystemMetrics(SM_CYHSCROLL);
        // A square flush with the bottom right corner of the client area, so side is both its
        // width and its height.
        grip = createWindow(className, "", WS_CHILD | WS_VISIBLE | SBS_SIZEGRIP | SBS_SIZEBOX, 0,
                            {c.right - side, c.bottom - side, c.right, c.bottom}, top);
        gripPump();
        // Messages from creating the windows are dropped, so a trace starts with what the test
        // itself causes.
        gripTopTrace.clear();
        return grip;
    }
    void dragBy(int32_t dx, int32_t dy)
    {
        // Taken once, before the press: later points are offsets from this fixed screen position,
        // even if the grip moves along with the corner. For (50, 30) the pointer goes by (25, 15),
        // then (50, 30).
        IPoint at = clientToScreen(grip, {5, 5});
        injectMouseMove(at);
        injectButton(1, true, at);
        gripPump();
        injectMouseMove({at.x + dx / 2, at.y + dy / 2});
        gripPump();
        injectMouseMove({at.x + dx, at.y + dy});
        gripPump();
        injectButton(1, false, {at.x + dx, at.y + dy});
        gripPump();
    }
    WindowHandle top = nullptr, grip = nullptr;
};

TEST_F(SizeGrip, ClassNameIsFoundWithoutRegistrationAndInAnyCase)
{
    for (const char* name : {"SCROLLBAR", "Scrollbar", "scrollbar"}) {
        ASSERT_TRUE(makeWindowWithGrip(name)) << name;
        EXPECT_EQ(getClassName(grip), "Scrollbar");
        resetWindowSystem();
        registerClass({"GripTop", gripTopProc, 0, makeColorRef(255, 255, 255)});
    }
    // An unknown name still fails, so the lookups above did not succeed merely because any name is
    // accepted.
    EXPECT_EQ(createWindow("NoSuchClass", "", WS_CHILD, 0, {0, 0, 1, 1}, nullptr), nullptr);
}

TEST_F(SizeGrip, DragSizesTheTopLevelWindowAndItsOwnerSeesTheLoop)
{
    struct Case
    {
        int32_t dx, dy;
        bool ownerKeepsWidth;
        IRect expected; // outer rectangle afterwards
    };
    const int32_t minW = getSystemMetrics(SM_CXMIN), minH = getSystemMetrics(SM_CYMIN);
    const Case cases[] = {
        {50, 30, false, {100, 100, 450, 330}},
        {-40, -20, false, {100, 100, 360, 280}},
        {-1000, -1000, false, {100, 100, 100 + minW, 100 + minH}}, // never below the smallest window
        {80, 10, true, {100, 100, 400, 310}},                      // WM_SIZING has the last word
    };
    for (const Case& c : cases) {
        makeWindowWithGrip();
        gripTopWidens = c.ownerKeepsWidth;
        dragBy(c.dx, c.dy);
        IRect r = getWindowRect(top);
        EXPECT_EQ(r.left, c.expected.left) << c.dx;
        EXPECT_EQ(r.top, c.expected.top) << c.dx;
        EXPECT_EQ(r.right, c.expected.right) << c.dx;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.dx;
        // Stops the test here, as front() and back() on an empty vector are undefined.
        ASSERT_FALSE(gripTopTrace.empty());
        EXPECT_EQ(gripTopTrace.front(), WM_ENTERSIZEMOVE);
        EXPECT_EQ(gripTopTrace.back(), WM_EXITSIZEMOVE);
        EXPECT_EQ(getCapture(), nullptr);
        destroyWindow(top);
        gripTopTrace.clear();
    }
}

TEST_F(SizeGrip, MaximizedWindowKeepsItsSize)
{
    makeWindowWithGrip();
    showWindow(top, SW_SHOWMAXIMIZED);
    gripPump();
    IRect before = getWindowRect(top);
    dragBy(40, 40);
    IRect after = getWindowRect(top);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_TRUE(gripTopTrace.empty() || gripTopTrace.front() != WM_ENTERSIZEMOVE);
}

TEST_F(SizeGrip, LosingTheCaptureEndsTheDragWhereItIs)
{
    makeWindowWithGrip();
    IPoint at = clientToScreen(grip, {5, 5});
    injectMouseMove(at);
    injectButton(1, true, at);
    gripPump();
    injectMouseMove({at.x + 20, at.y + 20});
    gripPump();
    // The button is still down, so the loop has to end through the loss of capture and not through
    // a release.
    releaseCapture();
    gripPump();
    EXPECT_EQ(gripTopTrace.back(), WM_EXITSIZEMOVE);
    IRect r = getWindowRect(top);
    injectMouseMove({at.x + 60, at.y + 60});
    gripPump();
    EXPECT_EQ(getWindowRect(top).right, r.right); // no longer follows
    // 400 + 20: the size reached so far is kept, not rolled back to 400.
    EXPECT_EQ(r.right, 420);
}

TEST_F(SizeGrip, ShowsRidgesOnTheButtonFace)
{
    makeWindowWithGrip();
    updateWindow(top);
    Bitmap shown = readPixels(grip);
    ASSERT_EQ(shown.width(), getSystemMetrics(SM_CYHSCROLL));
    auto is = [&](int32_t x, int32_t y, int32_t color) {
        // The masks drop the top byte, leaving just the 24 colour bits to compare.
        return (shown.at(x, y) & 0xFFFFFF) == (pixelFromRgb(getSysColor(color)) & 0xFFFFFF);
    };
    // Ridges along the anti-diagonals towards the corner: highlight, then shadow nearer the corner.
    const int32_t s = shown.width();
    EXPECT_TRUE(is(0, 0, COLOR_BTNFACE));
    // On an anti-diagonal x + y is constant: s + 1 here and s + 2 for the shadow. With s = 16 the
    // points are (8, 9) and (8, 10).
    EXPECT_TRUE(is(s / 2, s + 1 - s / 2, COLOR_BTNHIGHLIGHT));
    EXPECT_TRUE(is(s / 2, s + 2 - s / 2, COLOR_BTNSHADOW));
    EXPECT_TRUE(is(s - 1, s - 1, COLOR_BTNFACE));
}

} // namespace

} // namespace sizegriptest
