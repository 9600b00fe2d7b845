// Top-level windows that compute and draw their own frame: the client area
// moves inside the X window, the frame is drawn there, and input still lands
// in client coordinates.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/StateDeadline.h"
#include "platform/gui/NonClient.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"

namespace nonclienttest {

using namespace platform;

namespace {

constexpr int32_t kSide = 12, kTop = 3;
constexpr ColorRef kFrameColor = 0x00204080, kClientColor = 0x00A0C0E0;
std::vector<IPoint> ownFramePresses;

LResult ownFrameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp)
{
    switch (m) {
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<IRect*>(lp);
        *r = {r->left + kSide, r->top + kTop, r->right - kSide, r->bottom - kTop};
        return 0;
    }
    case WM_NCPAINT: {
        DeviceContext* dc = getWindowDC(w);
        const IRect outer = getWindowRect(w);
        dc->fillRect({0, 0, outer.right - outer.left, outer.bottom - outer.top}, Brush{BrushStyle::Solid, kFrameColor});
        drawEdge(*dc, {0, 0, outer.right - outer.left, outer.bottom - outer.top}, EDGE_RAISED, BF_RECT);
        releaseDC(w, dc);
        return 0;
    }
    case WM_PAINT: {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        dc->fillRect(getClientRect(w), Brush{BrushStyle::Solid, kClientColor});
        endPaint(w, ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        ownFramePresses.push_back({loWord(lp), hiWord(lp)});
        return 0;
    default:
        return defWindowProc(w, m, wp, lp);
    }
}

// Leaves the frame to the system.
LResult standardFrameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp) { return defWindowProc(w, m, wp, lp); }

void ownFramePump()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE))
        dispatchMessage(m);
}

class OwnFrame : public ::testing::Test
{
protected:
    void SetUp() override { ownFramePresses.clear(); }
    void TearDown() override { resetWindowSystem(); }
};

TEST_F(OwnFrame, AProcedureThatLeavesTheFrameAloneKeepsTheStandardOne)
{
    ASSERT_TRUE(registerClass({"StandardFrameTest", &standardFrameProc, 0, 0xFFFFFFFF}));
    WindowHandle w = createWindow("StandardFrameTest", "plain", WS_POPUP | WS_CAPTION, 0, {100, 100, 300, 250}, nullptr);
    ASSERT_TRUE(w);
    const IRect client = getClientRect(w);
    EXPECT_TRUE(frameChanged(w));
    EXPECT_FALSE(hasOwnFrame(w));
    EXPECT_EQ(getClientRect(w), client);
    destroyWindow(w);
}

TEST_F(OwnFrame, TheFrameIsDrawnInsideTheXWindowAndInputStaysInClientCoordinates)
{
    setTestMode(true);
    ASSERT_TRUE(registerClass({"OwnFrameTest", &ownFrameProc, 0, 0xFFFFFFFF}));
    WindowHandle w = createWindow("OwnFrameTest", "own", WS_POPUP | WS_BORDER, WS_EX_TOOLWINDOW,
                                  {100, 100, 300, 250}, nullptr);
    ASSERT_TRUE(w);
    ASSERT_TRUE(frameChanged(w));
    EXPECT_TRUE(hasOwnFrame(w));
    EXPECT_EQ(getClientRect(w), (IRect{0, 0, 200 - 2 * kSide, 150 - 2 * kTop}));
    EXPECT_EQ(clientToScreen(w, {0, 0}).x, 100 + kSide);
    EXPECT_EQ(clientToScreen(w, {0, 0}).y, 100 + kTop);
    showWindow(w, SW_SHOW);
    updateWindow(w);
    ownFramePump();

    // A press on the client area arrives in client coordinates.
    injectButton(1, true, {100 + kSide + 5, 100 + kTop + 7});
    injectButton(1, false, {100 + kSide + 5, 100 + kTop + 7});
    ownFramePump();
    ASSERT_EQ(ownFramePresses.size(), 1u);
    EXPECT_EQ(ownFramePresses[0].x, 5);
    EXPECT_EQ(ownFramePresses[0].y, 7);

    // Moving and sizing keep the frame around the client area.
    moveWindow(w, {150, 120, 330, 260}, true);
    EXPECT_EQ(getClientRect(w), (IRect{0, 0, 180 - 2 * kSide, 140 - 2 * kTop}));
    updateWindow(w);
    ownFramePump();

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        destroyWindow(w);
        setTestMode(false);
        GTEST_SKIP() << "the picture needs an X display";
    }
    struct Probe
    {
        IPoint at; // in the X window: the whole outer rectangle
        ColorRef color;
    };
    const Probe probes[] = {
        {{0, 70}, getSysColor(COLOR_3DLIGHT)},
        {{1, 70}, getSysColor(COLOR_BTNHIGHLIGHT)},
        {{179, 70}, getSysColor(COLOR_3DDKSHADOW)},
        {{178, 70}, getSysColor(COLOR_BTNSHADOW)},
        {{6, 70}, kFrameColor},
        {{173, 70}, kFrameColor},
        {{kSide, kTop}, kClientColor},
        {{90, 70}, kClientColor},
        {{179 - kSide, 139 - kTop}, kClientColor},
    };
    for (const Probe& p : probes) {
        uint32_t pixel = 0;
        const statedeadline::Deadline limit;
        for (int attempt = 0; !limit.passed() && pixel != (pixelFromRgb(p.color) & 0xFFFFFF); ++attempt) {
            if (attempt > 0)
                usleep(10000);
            XSync(d, False);
            pumpPending();
            if (!xscreenshot::viewable(d, Window(nativeWindow(w))))
                continue;
            XImage* image = XGetImage(d, Window(nativeWindow(w)), p.at.x, p.at.y, 1, 1, AllPlanes, ZPixmap);
            ASSERT_TRUE(image);
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        EXPECT_EQ(pixel, pixelFromRgb(p.color) & 0xFFFFFF) << p.at.x << "," << p.at.y;
    }
    XWindowAttributes a{};
    XGetWindowAttributes(d, Window(nativeWindow(w)), &a);
    EXPECT_EQ(a.width, 180) << "the X window covers the outer rectangle";
    EXPECT_EQ(a.height, 140);
    XCloseDisplay(d);
    destroyWindow(w);
    setTestMode(false);
}

} // namespace

} // namespace nonclienttest
