/*
 * Drives MDI behaviour through real window messages and injected input, then checks which document
 * is active, where the windows lie and which pixels result. The fixture builds one frame with an
 * MDI client inside it, and the tests add documents to that client. Document messages pass through
 * a recording procedure into a shared trace, while the frame's procedure reads the client handle
 * from a shared variable. Injected input takes effect when the queue is pumped, so helpers and
 * tests pump before they check its result. Tests clear the trace just before the step whose
 * messages they want to see.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/StateDeadline.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/Window.h"

namespace mditest {

using namespace platform;

namespace {

// One recorded message with its raw parameters, so a test can check both the order of messages and
// what each carried.
struct Seen
{
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};
std::vector<Seen> mdiTrace;
// Null while the frame is being created, because the client needs the frame as its parent. Until
// SetUp assigns it, frameProc hands null to defFrameProc.
WindowHandle mdiClient = nullptr;

// Limits the trace to activation, focus and closing. The first test compares a whole sequence for
// equality, so letting another message through here can break its expected list.
bool recorded(uint32_t m)
{
    return m == WM_NCACTIVATE || m == WM_MDIACTIVATE || m == WM_SETFOCUS || m == WM_KILLFOCUS || m == WM_CLOSE ||
           m == WM_DESTROY;
}

LResult docProc(WindowHandle w, uint32_t m, WParam wp, LParam lp)
{
    // Recording comes before the default handling, so messages sent from inside that handling land
    // after the one that caused them. That is why WM_CLOSE can be the first entry when a window
    // closes.
    if (recorded(m))
        mdiTrace.push_back({w, m, wp, lp});
    return defMdiChildProc(w, m, wp, lp);
}

LResult frameProc(WindowHandle w, uint32_t m, WParam wp, LParam lp)
{
    return defFrameProc(w, mdiClient, m, wp, lp);
}

// Runs until the queue is empty, so the effects of queued input are complete on return.
void mdiPump()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        // The MDI shortcuts get the first look at a message. One they consume is neither
        // translated nor dispatched, so the focused document does not also receive the key;
        // without this step Ctrl+F4 and Ctrl+F6 would reach it as ordinary keys.
        if (translateMdiSysAccel(mdiClient, m))
            continue;
        translateMessage(m);
        dispatchMessage(m);
    }
}

// WS_CHILD is not part of this. doc() sends the style through WM_MDICREATE as it stands, whereas
// the direct createWindow call in the first test adds WS_CHILD itself.
constexpr uint32_t kDocStyle =
    WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// Function key codes are consecutive, so F4 is three after F1 and F6 is five after it.
constexpr int32_t kVkF4 = VK_F1 + 3, kVkF6 = VK_F1 + 5;

class Mdi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        mdiTrace.clear();
        registerClass({"MdiFrame", frameProc, 0, 0xFFFFFFFF});
        registerClass({"MdiDoc", docProc, 0, makeColorRef(255, 255, 255)});
        frame = createWindow("MdiFrame", "frame", WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN, 0,
                             {20, 20, 660, 500}, nullptr);
        ClientCreateStruct ccs;
        // Document ids count up from here in order of creation: the first document gets 0xFF00 and
        // the second 0xFF01. The activation test relies on this when it picks a window by command
        // id.
        ccs.idFirstChild = 0xFF00;
        mdiClient = createWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, getClientRect(frame),
                                 frame, &ccs);
        mdiPump();
    }
    void TearDown() override
    {
        // The windows go first and the handle is cleared afterwards. Clearing it also matters for
        // the next test, whose frame would otherwise be created while frameProc still passes on a
        // dead client.
        resetWindowSystem();
        mdiClient = nullptr;
        setTestMode(false);
    }
    // Creates a document through the client and pumps, so it is settled on return. The rectangle
    // is in client coordinates. A left edge of CW_USEDEFAULT means no placement was asked for, and
    // the other three values are then ignored.
    WindowHandle doc(const char* title, IRect r = {CW_USEDEFAULT, 0, 0, 0})
    {
        MdiCreateStruct m;
        m.className = "MdiDoc";
        m.title = title;
        // Edges become position and size: {50, 50, 300, 250} is sent as x 50, y 50, width 250,
        // height 200.
        if (r.left != CW_USEDEFAULT)
            m.x = r.left, m.y = r.top, m.width = r.right - r.left, m.height = r.bottom - r.top;
        m.style = kDocStyle;
        WindowHandle w = reinterpret_cast<WindowHandle>(sendMessage(mdiClient, WM_MDICREATE, 0, LParam(&m)));
        mdiPump();
        return w;
    }
    WindowHandle active() { return reinterpret_cast<WindowHandle>(sendMessage(mdiClient, WM_MDIGETACTIVE, 0, 0)); }
    // Ctrl encloses Shift, which encloses the key itself. Both modifiers are released again so
    // that a later call without Shift is not taken for a shifted one.
    void ctrlKey(int32_t vk, bool shift = false)
    {
        injectKey(VK_CONTROL, true);
        if (shift)
            injectKey(VK_SHIFT, true);
        injectKey(vk, true);
        injectKey(vk, false);
        if (shift)
            injectKey(VK_SHIFT, false);
        injectKey(VK_CONTROL, false);
        mdiPump();
    }
    // A point of a document window's frame, in window coordinates from its outer top left.
    IPoint onFrame(WindowHandle w, int32_t x, int32_t y)
    {
        // A negative coordinate counts back from the right or bottom edge: x = -8 on a window
        // whose right edge is at 400 gives 392. The result is in screen coordinates, as the input
        // injection expects.
        IRect r = getWindowRect(w);
        return {x < 0 ? r.right + x : r.left + x, y < 0 ? r.bottom + y : r.top + y};
    }
    WindowHandle frame = nullptr;
};

TEST_F(Mdi, ActivationTellsTheLeavingWindowFirstAndFocusesTheNewOne)
{
    WindowHandle a = doc("A");
    ASSERT_TRUE(a);
    EXPECT_EQ(active(), a);
    EXPECT_EQ(getFocus(), a);
    mdiTrace.clear();
    // The other way of making one: the extended style and the client as parent.
    WindowHandle b = createWindow("MdiDoc", "B", kDocStyle | WS_CHILD | WS_CLIPSIBLINGS, WS_EX_MDICHILD,
                                  {40, 40, 300, 240}, mdiClient);
    ASSERT_TRUE(b);
    EXPECT_EQ(active(), b);
    // The queue is not pumped after B is created, so these messages must have been sent during
    // createWindow itself.
    std::vector<std::pair<WindowHandle, uint32_t>> order;
    for (const Seen& s : mdiTrace)
        order.push_back({s.window, s.message});
    const std::vector<std::pair<WindowHandle, uint32_t>> expected{
        {a, WM_NCACTIVATE}, {a, WM_MDIACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_MDIACTIVATE}, {a, WM_KILLFOCUS},
        {b, WM_SETFOCUS}};
    EXPECT_EQ(order, expected);
    for (const Seen& s : mdiTrace)
        if (s.message == WM_MDIACTIVATE) {
            // Both windows get the same pair, the one leaving in wParam and the one arriving in
            // lParam. WM_NCACTIVATE differs instead: its wParam is nonzero just for B.
            EXPECT_EQ(s.wParam, WParam(a));
            EXPECT_EQ(s.lParam, LParam(b));
        } else if (s.message == WM_NCACTIVATE) {
            EXPECT_EQ(s.wParam != 0, s.window == b);
        }
    EXPECT_EQ(getMdiChildren(mdiClient), (std::vector<WindowHandle>{a, b}));
    EXPECT_EQ(getMdiChildId(mdiClient, b), 0xFF01u);

    // A press in the client of the one behind brings it forward and active.
    mdiTrace.clear();
    // B starts at 40, 40 in the client, so the press is aimed close to A's corner, where B must
    // not cover it.
    IPoint inA = clientToScreen(a, {5, 5});
    injectButton(1, true, inA);
    injectButton(1, false, inA);
    mdiPump();
    EXPECT_EQ(active(), a);
    EXPECT_EQ(getChildren(mdiClient).front(), a);
    EXPECT_EQ(getFocus(), a);

    // Activating the active one again says nothing.
    mdiTrace.clear();
    sendMessage(mdiClient, WM_MDIACTIVATE, WParam(a), 0);
    EXPECT_TRUE(mdiTrace.empty());

    // The frame's window menu commands pick a window by its id.
    sendMessage(frame, WM_COMMAND, 0xFF01, 0);
    EXPECT_EQ(active(), b);
}

TEST_F(Mdi, ClosingHandsActivationOnAndTheLastLeavesNoneActive)
{
    WindowHandle a = doc("A"), b = doc("B"), c = doc("C");
    ASSERT_TRUE(a && b && c);
    // The close button of the active window's caption.
    mdiTrace.clear();
    injectButton(1, true, onFrame(c, -8, 10));
    injectButton(1, false, onFrame(c, -8, 10));
    mdiPump();
    EXPECT_FALSE(isWindow(c));
    EXPECT_EQ(active(), b);
    EXPECT_EQ(getFocus(), b);
    ASSERT_FALSE(mdiTrace.empty());
    // C was already active, so pressing its button adds no activation or focus message ahead of
    // WM_CLOSE.
    EXPECT_EQ(mdiTrace.front().window, c);
    EXPECT_EQ(mdiTrace.front().message, WM_CLOSE);

    // Ctrl+F4 closes the active one.
    ctrlKey(kVkF4);
    EXPECT_FALSE(isWindow(b));
    EXPECT_EQ(active(), a);

    // The last one: none is active afterwards.
    ctrlKey(kVkF4);
    EXPECT_FALSE(isWindow(a));
    EXPECT_EQ(active(), nullptr);
    EXPECT_TRUE(getMdiChildren(mdiClient).empty());
    EXPECT_NE(getFocus(), a);
    // Nothing left to close: the keys pass on.
    Message m;
    m.window = frame;
    m.message = WM_KEYDOWN;
    m.wParam = kVkF4;
    EXPECT_FALSE(translateMdiSysAccel(mdiClient, m));
}

TEST_F(Mdi, ControlF6WalksThroughTheWindowsAndShiftWalksBack)
{
    WindowHandle a = doc("A"), b = doc("B"), c = doc("C");
    std::vector<WindowHandle> seen;
    // Starting from C, four presses give B, A, C, B. The third shows the wrap from the last window
    // back to the first, and the shifted press afterwards undoes the fourth.
    for (int i = 0; i < 4; ++i) {
        ctrlKey(kVkF6);
        seen.push_back(active());
    }
    EXPECT_EQ(seen, (std::vector<WindowHandle>{b, a, c, b}));
    ctrlKey(kVkF6, true);
    EXPECT_EQ(active(), c);
}

TEST_F(Mdi, MaximizedWindowFillsTheClientAndPassesItOn)
{
    const IRect ra{10, 10, 210, 160}, rb{50, 50, 300, 250};
    WindowHandle a = doc("A", ra), b = doc("B", rb);
    IRect area = getClientRect(mdiClient);
    // The maximize button of the active window.
    injectButton(1, true, onFrame(b, -8 - 17 - 2 - 8, 10));
    injectButton(1, false, onFrame(b, -8 - 17 - 2 - 8, 10));
    mdiPump();
    ASSERT_TRUE(isMaximized(b));
    bool maximized = false;
    // The last parameter is an optional place to store the maximized state; active() passes zero
    // there.
    EXPECT_EQ(sendMessage(mdiClient, WM_MDIGETACTIVE, 0, LParam(&maximized)), LResult(b));
    EXPECT_TRUE(maximized);
    // The document's client area, not its outer rectangle, must match the MDI client in size and
    // origin. Its caption and borders therefore lie outside the visible part.
    IRect cb = getClientRect(b);
    EXPECT_EQ(cb.right, area.right);
    EXPECT_EQ(cb.bottom, area.bottom);
    EXPECT_EQ(clientToScreen(b, {0, 0}).x, clientToScreen(mdiClient, {0, 0}).x);
    EXPECT_EQ(clientToScreen(b, {0, 0}).y, clientToScreen(mdiClient, {0, 0}).y);

    // The next window takes the maximized state; the one left gets its size back.
    ctrlKey(kVkF6);
    EXPECT_EQ(active(), a);
    EXPECT_TRUE(isMaximized(a));
    EXPECT_FALSE(isMaximized(b));
    // The restored rectangle is in client coordinates, so it compares directly with the one given
    // at creation.
    EXPECT_EQ(getRestoredRect(b), rb);
    // Restoring brings back the rectangle it had.
    sendMessage(a, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(isMaximized(a));
    EXPECT_EQ(getRestoredRect(a), ra);

    // showWindow maximizes, minimizes and restores within the client too.
    showWindow(b, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(isMaximized(b));
    EXPECT_EQ(getClientRect(b).right, area.right);
    showWindow(b, SW_RESTORE);
    EXPECT_EQ(getWindowRect(b).right - getWindowRect(b).left, rb.right - rb.left);
    showWindow(b, SW_MINIMIZE);
    EXPECT_TRUE(isMinimized(b));
    // A minimized document rests on the bottom edge of the client. Window rectangles are in screen
    // coordinates, hence the conversion.
    EXPECT_EQ(getWindowRect(b).bottom, clientToScreen(mdiClient, {0, area.bottom}).y);
    showWindow(b, SW_RESTORE);
    EXPECT_FALSE(isMinimized(b));
    EXPECT_EQ(getRestoredRect(b), rb);

    // The maximized window follows the client's size.
    sendMessage(mdiClient, WM_MDIMAXIMIZE, WParam(a), 0);
    // Checks a chain: the MDI client follows the frame's client area, and the maximized document
    // follows the MDI client.
    moveWindow(frame, {20, 20, 560, 420});
    EXPECT_EQ(getClientRect(mdiClient).right, getClientRect(frame).right);
    EXPECT_EQ(getClientRect(a).right, getClientRect(mdiClient).right);
    EXPECT_EQ(getClientRect(a).bottom, getClientRect(mdiClient).bottom);
}

TEST_F(Mdi, CaptionMovesAndBorderSizesTheChildFrame)
{
    struct Case
    {
        IPoint grab; // from the outer top left (negative: from the right or bottom)
        int32_t dx, dy;
        IRect expected; // outer, in the client area
    };
    const int32_t minW = getSystemMetrics(SM_CXMIN);
    // The window starts at {10, 10, 210, 160}. In the fourth case the left border is pulled 400 to
    // the right, far past the right edge at 210; that edge stays put and the left one stops at 210
    // - minW.
    const Case cases[] = {
        {{60, 10}, 30, 20, {40, 30, 240, 180}},         // caption
        {{-2, -2}, 25, 15, {10, 10, 235, 175}},         // lower right corner
        {{1, 80}, -5, 40, {5, 10, 210, 160}},           // left border: across only
        {{1, 80}, 400, 0, {210 - minW, 10, 210, 160}},  // never narrower than the smallest window
        {{-8, 10}, 50, 50, {10, 10, 210, 160}},         // the close button is no handle: it closes
    };
    for (const Case& c : cases) {
        WindowHandle w = doc("drag", {10, 10, 210, 160});
        IPoint at = onFrame(w, c.grab.x, c.grab.y);
        injectMouseMove(at);
        injectButton(1, true, at);
        // The stop halfway shows that offsets count from the grab point and do not add up. For the
        // caption case, moves to 15 and then 30 must shift the window by 30, not 45.
        injectMouseMove({at.x + c.dx / 2, at.y + c.dy / 2});
        injectMouseMove({at.x + c.dx, at.y + c.dy});
        injectButton(1, false, {at.x + c.dx, at.y + c.dy});
        mdiPump();
        // The window is gone in this case, so there is no rectangle to compare and nothing to
        // destroy.
        if (c.grab.x == -8) {
            EXPECT_FALSE(isWindow(w));
            continue;
        }
        IPoint o = clientToScreen(mdiClient, {0, 0});
        IRect r = getWindowRect(w);
        EXPECT_EQ((IRect{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y}), c.expected)
            << c.grab.x << "," << c.grab.y;
        // Releasing the button must end the drag and give up the mouse capture.
        EXPECT_EQ(getCapture(), nullptr);
        destroyWindow(w);
    }
}

TEST_F(Mdi, WhatAFrameUncoversIsDrawnAgain)
{
    WindowHandle a = doc("Back", {10, 10, 250, 200});
    WindowHandle b = doc("Front", {100, 100, 400, 300});
    updateWindow(frame);
    // Converts a point in the MDI client by way of the screen into the frame's client, where the
    // bitmap is read. The mask drops the top byte so that just the colour is compared.
    auto at = [&](IPoint inClient) {
        IPoint s = clientToScreen(mdiClient, inClient);
        IPoint f = screenToClient(frame, s);
        return readPixels(frame).at(f.x, f.y) & 0xFFFFFF;
    };
    const uint32_t caption = pixelFromRgb(getSysColor(COLOR_ACTIVECAPTION)) & 0xFFFFFF;
    ASSERT_EQ(at({200, 112}), caption); // the front window's caption lies over the back one's client
    moveWindow(b, {300, 250, 600, 450});
    updateWindow(frame);
    // White is the background the document class was registered with, so the back window's client
    // has been repainted here.
    EXPECT_EQ(at({200, 112}), 0xFFFFFFu);
    // The back window's frame, uncovered by a move of the front one, shows again.
    moveWindow(b, {200, 150, 500, 350});
    // This paint is needed: it puts the front window's pixels over the back one's right border.
    // Without it the border's old pixels could survive and the last check would prove nothing.
    updateWindow(frame);
    moveWindow(b, {300, 250, 600, 450});
    updateWindow(frame);
    // The back window's right edge is at 250, so x = 247 falls on its border. The front window is
    // still the active one, hence the inactive colour.
    EXPECT_EQ(at({247, 180}), pixelFromRgb(getSysColor(COLOR_INACTIVEBORDER)) & 0xFFFFFF);
    (void)a;
}

TEST_F(Mdi, TileAndCascadeFromTheClientSize)
{
    std::vector<WindowHandle> docs;
    for (const char* t : {"1", "2", "3", "4"})
        docs.push_back(doc(t));
    IRect area = getClientRect(mdiClient);
    const int32_t w = area.right, h = area.bottom;
    struct Case
    {
        uint32_t message;
        WParam how;
        std::vector<IRect> expected; // front to back
    };
    // Each cascaded window is offset by one step from the one behind it. All four keep the size w
    // - 3 * step by h - 3 * step, so the front one ends exactly at the client's lower right
    // corner.
    const int32_t step = getSystemMetrics(SM_CYCAPTION) + getSystemMetrics(SM_CYFRAME);
    // Vertical tiling puts the second window to the right of the first, horizontal tiling puts it
    // below. Halves round down, so with an odd width of 635 the left column gets 317 and the right
    // one 318.
    const Case cases[] = {
        {WM_MDITILE, MDITILE_VERTICAL, {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}}},
        {WM_MDITILE, MDITILE_HORIZONTAL, {{0, 0, w / 2, h / 2}, {0, h / 2, w / 2, h}, {w / 2, 0, w, h / 2}, {w / 2, h / 2, w, h}}},
        {WM_MDICASCADE, 0,
         {{3 * step, 3 * step, w, h}, {2 * step, 2 * step, w - step, h - step}, {step, step, w - 2 * step, h - 2 * step},
          {0, 0, w - 3 * step, h - 3 * step}}},
    };
    for (const Case& c : cases) {
        // The stacking order is taken before the message is sent, since the expected rectangles
        // refer to that order. The client must hold exactly the four documents, or the index would
        // run past the expected list.
        std::vector<WindowHandle> front;
        for (WindowHandle x : getChildren(mdiClient))
            front.push_back(x);
        EXPECT_EQ(sendMessage(mdiClient, c.message, c.how, 0), 1);
        for (size_t i = 0; i < front.size(); ++i) {
            IPoint o = clientToScreen(mdiClient, {0, 0});
            IRect r = getWindowRect(front[i]);
            IRect rel{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
            EXPECT_EQ(rel, c.expected[i]) << c.message << " window " << i;
        }
    }
    // Tiling restores a maximized window first.
    sendMessage(mdiClient, WM_MDIMAXIMIZE, WParam(docs[0]), 0);
    sendMessage(mdiClient, WM_MDITILE, MDITILE_VERTICAL, 0);
    EXPECT_FALSE(isMaximized(docs[0]));
}

// What X shows: two child frames, the active one's caption in the active colour,
// the other's in the inactive one, each with its three buttons.
TEST_F(Mdi, ChildFramesShowOnTheScreen)
{
    WindowHandle a = doc("Alpha", {10, 10, 250, 200});
    WindowHandle b = doc("Beta", {300, 40, 560, 260});
    (void)a;
    (void)b;
    updateWindow(frame);
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        GTEST_SKIP() << "no display";
    // Reading from the screen needs the frame on top. Xlib buffers this request, and the XSync in
    // the loop below sends it.
    XRaiseWindow(d, Window(nativeWindow(frame)));
    // Points in the frame's client: caption of each (away from the title), button faces, the workspace.
    struct Probe
    {
        IPoint at;
        int32_t color;
    };
    const int32_t captionY = 4 + 12; // frame border, then into the caption
    // The MDI client fills the frame's client from its origin, so document coordinates serve as
    // frame coordinates. Beta was created last and is therefore the active one.
    const Probe probes[] = {
        {{10 + 120, 10 + captionY + 3}, COLOR_INACTIVECAPTION},
        {{300 + 200, 40 + captionY + 3}, COLOR_ACTIVECAPTION},
        {{560 - 10, 40 + 9}, COLOR_BTNFACE}, // the close button, beside its cross
        {{250 - 10, 10 + 9}, COLOR_BTNFACE}, // the close button of the other
        {{600, 400}, COLOR_APPWORKSPACE},
        {{100, 150}, -1}, // A's client: white
    };
    auto expectedOf = [](int32_t color) {
        return color < 0 ? 0xFFFFFFu : uint32_t(pixelFromRgb(getSysColor(color)) & 0xFFFFFF);
    };
    // The window's own bitmap is checked before the X server's copy. If this part passes and the
    // next fails, the drawing is right and the fault lies in getting it to the screen.
    Bitmap ours = readPixels(frame);
    for (const Probe& p : probes)
        EXPECT_EQ(ours.at(p.at.x, p.at.y) & 0xFFFFFF, expectedOf(p.color)) << p.at.x << "," << p.at.y;
    for (const Probe& p : probes) {
        unsigned long pixel = 0;
        const statedeadline::Deadline limit;
        // The server shows the drawing at some later moment, so each probe is read again until it
        // matches or its own deadline passes. The first attempt does not wait.
        for (int attempt = 0; !limit.passed() && pixel != expectedOf(p.color); ++attempt) {
            if (attempt > 0)
                usleep(10000);
            XSync(d, False);
            // Lets the frame handle events the server has sent, such as exposure after the raise,
            // so that it can repaint between readings.
            pumpPending();
            // XGetImage on a window that is not viewable raises an X error, which by default ends
            // the process, so the reading is put off to the next attempt.
            if (!xscreenshot::viewable(d, Window(nativeWindow(frame))))
                continue;
            XImage* image = XGetImage(d, Window(nativeWindow(frame)), p.at.x, p.at.y, 1, 1, AllPlanes, ZPixmap);
            ASSERT_TRUE(image);
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        EXPECT_EQ(pixel, expectedOf(p.color)) << p.at.x << "," << p.at.y;
    }
    XCloseDisplay(d);
}

} // namespace

} // namespace mditest
