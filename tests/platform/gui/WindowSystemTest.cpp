#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowSystem.h"
#include "tests/platform/gui/MessagePump.h"

namespace windowsystemtest {

using namespace platform;

namespace {

// Every message a window gets, as "name:code", in order.
std::vector<std::pair<WindowHandle, uint32_t>> trace;
std::map<WindowHandle, std::vector<Message>> received;
LResult (*hook)(WindowHandle, uint32_t, WParam, LParam) = nullptr;

LResult recorder(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    trace.push_back({w, msg});
    Message m;
    m.window = w;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    received[w].push_back(m);
    if (hook) {
        LResult r = hook(w, msg, wp, lp);
        if (r != -12345)
            return r;
    }
    return defWindowProc(w, msg, wp, lp);
}

std::vector<uint32_t> codesOf(WindowHandle w, std::initializer_list<uint32_t> only = {})
{
    std::vector<uint32_t> out;
    for (auto& [win, code] : trace)
        if (win == w && (only.size() == 0 || std::find(only.begin(), only.end(), code) != only.end()))
            out.push_back(code);
    return out;
}

using guitest::pump;

class WindowSystem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setTestMode(true);
        trace.clear();
        received.clear();
        hook = nullptr;
        registerClass({"Recorder", recorder, CS_DBLCLKS, makeColorRef(255, 255, 255)});
        registerClass({"Plain", recorder, 0, 0xFFFFFFFF});
    }
    void TearDown() override
    {
        hook = nullptr;
        resetWindowSystem();
        setTestMode(false);
    }
    static WindowHandle top(IRect r, uint32_t style = WS_VISIBLE | WS_CAPTION, WindowHandle owner = nullptr)
    {
        return createWindow("Recorder", "top", style | WS_CLIPCHILDREN, 0, r, owner);
    }
    static WindowHandle child(WindowHandle parent, IRect r, const char* cls = "Recorder")
    {
        return createWindow(cls, "child", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, r, parent);
    }
};

TEST_F(WindowSystem, CreationShowsActivatesAndFocusesInOrder)
{
    WindowHandle w = top({100, 100, 300, 250});
    ASSERT_TRUE(w);
    EXPECT_EQ(codesOf(w), (std::vector<uint32_t>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                                 WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(getActiveWindow(), w);
    EXPECT_EQ(getFocus(), w);
    // The client area is the outer rectangle less the fixed frame.
    IRect outer = adjustWindowRect({0, 0, 10, 10}, WS_CAPTION, false);
    EXPECT_EQ(getClientRect(w).right, 200 - (outer.right - 10) + outer.left);

    // A window whose creation is refused is gone, and no handle comes back.
    hook = [](WindowHandle, uint32_t msg, WParam, LParam) -> LResult { return msg == WM_CREATE ? -1 : -12345; };
    EXPECT_EQ(top({0, 0, 50, 50}), nullptr);
    hook = nullptr;
    EXPECT_EQ(getTopLevelWindows().size(), 1u);
}

TEST_F(WindowSystem, ActivationMovesBetweenWindowsInOrder)
{
    WindowHandle a = top({0, 0, 200, 200});
    WindowHandle b = top({300, 0, 500, 200});
    trace.clear();
    received.clear();
    setActiveWindow(a);
    std::vector<std::pair<WindowHandle, uint32_t>> expected{
        {b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_KILLFOCUS}, {a, WM_SETFOCUS}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(received[a][1].wParam, WParam(WA_ACTIVE));
}

TEST_F(WindowSystem, ClickBehindModalWindowIsSwallowedAndActivatesIt)
{
    WindowHandle owner = top({0, 0, 300, 300});
    WindowHandle modal = top({400, 0, 600, 200}, WS_VISIBLE | WS_CAPTION | WS_POPUP, owner);
    WindowHandle other = top({700, 0, 900, 200});
    enableWindow(owner, false);
    ASSERT_EQ(getActiveWindow(), other);
    trace.clear();
    IPoint inOwner = clientToScreen(owner, {10, 10});
    injectButton(1, true, inOwner);
    injectButton(1, false, inOwner);
    pump();
    EXPECT_EQ(getActiveWindow(), modal);
    EXPECT_TRUE(codesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE}).empty());
    EXPECT_EQ(codesOf(modal, {WM_ACTIVATE}).size(), 1u);
    EXPECT_EQ(getFocus(), modal);

    // A click on an inactive, enabled window activates it before the press arrives.
    trace.clear();
    received.clear();
    injectButton(1, true, clientToScreen(other, {5, 5}));
    pump();
    EXPECT_EQ(codesOf(other, {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}),
              (std::vector<uint32_t>{WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN}));
    EXPECT_EQ(getFocus(), other);
    for (const Message& m : received[other]) {
        if (m.message == WM_ACTIVATE) {
            EXPECT_EQ(m.wParam & 0xFFFF, WParam(WA_CLICKACTIVE));
        }
    }
}

// A panel that takes the focus whenever it is activated, while a modal
// window takes every activation back (as the framework's windows do while a
// dialog runs): neither activation nor focus starts itself anew, the modal
// window stays active and keeps the focus.
TEST_F(WindowSystem, ActivationAndFocusNeverReenterThemselves)
{
    static WindowHandle panel = nullptr, modal = nullptr;
    static int32_t activations = 0;
    modal = top({400, 0, 600, 200});
    panel = top({0, 0, 300, 300});
    activations = 0;
    setActiveWindow(modal);
    ASSERT_EQ(getActiveWindow(), modal);
    hook = [](WindowHandle w, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg != WM_ACTIVATE || (wp & 0xFFFF) == WA_INACTIVE)
            return -12345;
        if (w == panel && ++activations < 1000) {
            setActiveWindow(modal);
            setFocus(panel);
        }
        return 0;
    };
    for (const bool byFocus : {false, true}) {
        SCOPED_TRACE(byFocus ? "setFocus" : "setActiveWindow");
        activations = 0;
        if (byFocus)
            setFocus(panel);
        else
            setActiveWindow(panel);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(getActiveWindow(), modal);
        EXPECT_EQ(getTopLevel(getFocus()), modal);
    }
    hook = nullptr;
}

TEST_F(WindowSystem, FocusChangesAndKeysGoToTheFocusWindow)
{
    WindowHandle w = top({0, 0, 300, 300});
    WindowHandle c1 = child(w, {0, 0, 50, 50});
    WindowHandle c2 = child(w, {60, 0, 110, 50});
    setFocus(c1);
    trace.clear();
    setFocus(c2);
    std::vector<std::pair<WindowHandle, uint32_t>> expected{{c1, WM_KILLFOCUS}, {c2, WM_SETFOCUS}};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(received[c2].back().wParam, WParam(c1));

    pump();
    trace.clear();
    received.clear();
    injectKey(VK_SHIFT, true);
    injectKey('A', true);
    injectKey('A', false);
    injectKey(VK_SHIFT, false);
    injectKey(VK_MENU, true);
    injectKey('F', true);
    injectKey('F', false);
    injectKey(VK_MENU, false);
    pump();
    EXPECT_EQ(codesOf(c2), (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP, WM_SYSKEYDOWN,
                                                  WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_KEYUP}));
    const Message& down = received[c2][1];
    EXPECT_EQ(down.wParam, WParam('A'));
    EXPECT_EQ((down.lParam >> 16) & 0xFF, 0x1E);
    EXPECT_EQ(received[c2][2].wParam, WParam('A'));
    EXPECT_TRUE(received[c2][3].lParam & (LParam(1) << 31));
    EXPECT_EQ(received[c2][7].wParam, WParam('f'));
    EXPECT_EQ(getKeyState(VK_MENU) & 0x8000, 0);

    // Keys of the gray block carry the extended flag.
    received.clear();
    injectKey(VK_LEFT, true);
    pump();
    EXPECT_TRUE(received[c2][0].lParam & (1 << 24));
}

// What a window reads at a press: the message's flags and the key state
// (GetKeyState's) are those of when the press was made, though keys queued
// behind it have moved the async state before it is handed out.
TEST_F(WindowSystem, APressCarriesTheModifiersOfWhenItWasMade)
{
    WindowHandle w = top({0, 0, 200, 200});
    pump();
    struct Seen
    {
        uint32_t flags = 0;
        bool shift = false, control = false, alt = false;
        bool operator==(const Seen&) const = default;
    };
    static std::vector<Seen> seen;
    hook = [](WindowHandle, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg == WM_LBUTTONDOWN)
            seen.push_back({uint32_t(wp) & (MK_SHIFT | MK_CONTROL | MK_LBUTTON), getKeyState(VK_SHIFT) < 0,
                            getKeyState(VK_CONTROL) < 0, getKeyState(VK_MENU) < 0});
        return -12345;
    };
    struct Case
    {
        const char* what;
        std::vector<std::pair<int32_t, bool>> before, after;
        Seen expected;
    };
    const std::vector<Case> cases{
        {"Shift down behind the press", {}, {{VK_SHIFT, true}}, {MK_LBUTTON, false, false, false}},
        {"Shift held, up behind the press", {{VK_SHIFT, true}}, {{VK_SHIFT, false}},
         {MK_LBUTTON | MK_SHIFT, true, false, false}},
        {"Ctrl and Alt held, up behind the press", {{VK_CONTROL, true}, {VK_MENU, true}},
         {{VK_MENU, false}, {VK_CONTROL, false}}, {MK_LBUTTON | MK_CONTROL, false, true, true}},
    };
    const IPoint at = clientToScreen(w, {20, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        advanceClock(1000); // each press a single click
        for (auto [vk, down] : c.before)
            injectKey(vk, down);
        injectButton(1, true, at);
        for (auto [vk, down] : c.after)
            injectKey(vk, down);
        // The async state is X's (or the injection's) at once; the queue has not moved yet.
        for (auto [vk, down] : c.after)
            EXPECT_EQ((getAsyncKeyState(vk) & 0x8000) != 0, down);
        pump();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0] == c.expected) << "flags " << seen[0].flags << " shift " << seen[0].shift
                                           << " control " << seen[0].control << " alt " << seen[0].alt;
        injectButton(1, false, at);
        pump();
        // Once the keys behind it are handed out, the key state has caught up with them.
        for (auto [vk, down] : c.after)
            EXPECT_EQ(getKeyState(vk) < 0, down);
        if (getAsyncKeyState(VK_SHIFT) < 0)
            injectKey(VK_SHIFT, false);
        pump();
    }
}

TEST_F(WindowSystem, DoubleClicksFollowTheVirtualClock)
{
    WindowHandle w = top({0, 0, 200, 200});
    WindowHandle plain = child(w, {100, 100, 150, 150}, "Plain");
    IPoint p = clientToScreen(w, {10, 10});
    IPoint q = clientToScreen(plain, {10, 10});
    struct Step
    {
        IPoint at;
        uint32_t wait;
        WindowHandle target;
        uint32_t expected;
    };
    const Step steps[] = {
        {p, 0, w, WM_LBUTTONDOWN},   {p, 100, w, WM_LBUTTONDBLCLK}, // second press in time
        {p, 100, w, WM_LBUTTONDOWN}, // a third press starts over
        {p, 600, w, WM_LBUTTONDOWN}, // too late
        {{p.x + 5, p.y}, 100, w, WM_LBUTTONDOWN}, // too far
        {q, 1000, plain, WM_LBUTTONDOWN}, {q, 50, plain, WM_LBUTTONDOWN}, // class without double clicks
    };
    for (const Step& s : steps) {
        advanceClock(s.wait);
        received.clear();
        injectButton(1, true, s.at);
        injectButton(1, false, s.at);
        pump();
        ASSERT_FALSE(received[s.target].empty());
        EXPECT_EQ(received[s.target].front().message, s.expected);
    }
}

// A click reads the modifier keys as they were when it happened: Ctrl let go
// before the click is handed out still makes it a Ctrl-click, and Ctrl
// pressed before a plain click is handed out does not.
TEST_F(WindowSystem, AClickKeepsTheModifierKeysItHappenedWith)
{
    WindowHandle w = top({0, 0, 200, 200});
    const IPoint p = clientToScreen(w, {10, 10});
    static std::vector<std::pair<uint32_t, bool>> seen;
    seen.clear();
    hook = [](WindowHandle, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP)
            seen.push_back({uint32_t(wp & (MK_CONTROL | MK_SHIFT)), (getKeyState(VK_CONTROL) & 0x8000) != 0});
        return -12345;
    };
    injectKeyState(VK_CONTROL, true);
    injectButton(1, true, p);
    injectButton(1, false, p);
    injectKeyState(VK_CONTROL, false);
    advanceClock(1000);
    injectButton(1, true, p);
    injectButton(1, false, p);
    injectKeyState(VK_CONTROL, true);
    pump();
    injectKeyState(VK_CONTROL, false);
    const std::vector<std::pair<uint32_t, bool>> expected = {
        {MK_CONTROL, true}, {MK_CONTROL, true}, {0, false}, {0, false}};
    EXPECT_EQ(seen, expected);
    hook = nullptr;
}

TEST_F(WindowSystem, CaptureKeepsTheDragInOneWindow)
{
    WindowHandle w = top({0, 0, 300, 300});
    WindowHandle a = child(w, {0, 0, 50, 50});
    WindowHandle b = child(w, {100, 0, 150, 50});
    hook = [](WindowHandle win, uint32_t msg, WParam, LParam) -> LResult {
        if (msg == WM_LBUTTONDOWN)
            setCapture(win);
        if (msg == WM_LBUTTONUP)
            releaseCapture();
        return -12345;
    };
    injectButton(1, true, clientToScreen(a, {10, 10}));
    pump();
    received.clear();
    // Moves are coalesced: only the last one arrives.
    injectMouseMove(clientToScreen(b, {1, 1}));
    injectMouseMove(clientToScreen(b, {20, 20}));
    injectButton(1, false, clientToScreen(b, {20, 20}));
    pump();
    ASSERT_EQ(received[a].size(), 3u);
    EXPECT_EQ(received[a][0].message, WM_MOUSEMOVE);
    EXPECT_EQ(loWord(received[a][0].lParam), 120);
    EXPECT_EQ(received[a][0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(received[a][1].message, WM_LBUTTONUP);
    EXPECT_EQ(received[a][2].message, WM_CAPTURECHANGED);
    EXPECT_TRUE(received[b].empty());
    EXPECT_EQ(getCapture(), nullptr);
}

TEST_F(WindowSystem, NestedModalLoopsEndInOrder)
{
    static std::vector<std::string> log;
    log.clear();
    WindowHandle w = top({0, 0, 100, 100});
    static WindowHandle win;
    win = w;
    hook = [](WindowHandle, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg != WM_USER)
            return -12345;
        int depth = int(wp);
        log.push_back("enter " + std::to_string(depth));
        if (depth < 3) {
            postMessage(win, WM_USER, WParam(depth + 1), 0);
            // Each loop ends on its own message, even when the inner loop's end arrives first.
            postMessage(win, WM_USER + 1, WParam(depth), 0);
            bool done = false;
            Message m;
            while (!done && getMessage(m, nullptr, 0, 0)) {
                if (m.message == WM_USER + 1 && int(m.wParam) == depth)
                    done = true;
                else if (m.message == WM_USER + 1)
                    postMessage(win, m.message, m.wParam, 0); // an outer loop's end: keep it for that loop
                else
                    dispatchMessage(m);
            }
        }
        log.push_back("leave " + std::to_string(depth));
        return 0;
    };
    postMessage(w, WM_USER, 1, 0);
    postQuitMessage(0);
    Message m;
    while (getMessage(m, nullptr, 0, 0))
        dispatchMessage(m);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1", "enter 2", "enter 3", "leave 3", "leave 2", "leave 1"}));
}

TEST_F(WindowSystem, TimersStopInTheirOwnHandlerAndStaleMessagesAreDropped)
{
    WindowHandle w = top({0, 0, 100, 100});
    static int ticks;
    ticks = 0;
    hook = [](WindowHandle win, uint32_t msg, WParam wp, LParam) -> LResult {
        if (msg == WM_TIMER && wp == 7) {
            ++ticks;
            killTimer(win, 7);
            postQuitMessage(0);
        }
        return -12345;
    };
    setTimer(w, 7, 50);
    uint32_t start = tickCount();
    Message m;
    while (getMessage(m, nullptr, 0, 0))
        dispatchMessage(m);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(tickCount() - start, 50u); // the virtual clock ran straight to it
    advanceClock(500);
    pump();
    EXPECT_EQ(ticks, 1);

    // A message taken for a timer that is then set again never reaches the new one.
    setTimer(w, 9, 10);
    advanceClock(10);
    ASSERT_TRUE(peekMessage(m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    setTimer(w, 9, 1000);
    received.clear();
    dispatchMessage(m);
    EXPECT_TRUE(received[w].empty());

    // Window-less timer ids are never given twice.
    uintptr_t first = setTimer(nullptr, 0, 10);
    killTimer(nullptr, first);
    EXPECT_NE(setTimer(nullptr, 0, 10), first);
}

// A plug-in's frame timer drives only the loops of ours: the host's pass
// passes it by (and fires the others), the next loop of ours fires it at once.
TEST_F(WindowSystem, AnOwnLoopsTimerWaitsForALoopOfOurs)
{
    WindowHandle w = top({0, 0, 100, 100});
    pump();
    ASSERT_EQ(setOwnLoopsTimer(w, 5, 10), 5u);
    setTimer(w, 6, 10);
    const auto timers = [&] {
        std::vector<WParam> ids;
        for (const Message& m : received[w])
            if (m.message == WM_TIMER)
                ids.push_back(m.wParam);
        received.clear();
        return ids;
    };
    advanceClock(10);
    received.clear();
    pumpPending();
    EXPECT_EQ(timers(), (std::vector<WParam>{6}));
    pump();
    EXPECT_EQ(timers(), (std::vector<WParam>{5}));
    // Set again as a plain timer, the host's pass fires it too.
    setTimer(w, 5, 10);
    advanceClock(10);
    pumpPending();
    EXPECT_EQ(timers().size(), 2u);
    killTimer(w, 5);
    killTimer(w, 6);
}

LResult paintProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp);

// Paints a pattern that depends on the scroll offset, so a scrolled window can be
// compared with one drawn at the new offset.
IPoint scrollOffset;

void drawPattern(DeviceContext* dc, IRect area)
{
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            int32_t col = x + scrollOffset.x, row = y + scrollOffset.y;
            dc->setPixel(x, y, makeColorRef((col * 7) & 0xFF, (row * 13) & 0xFF, ((col ^ row) * 3) & 0xFF));
        }
}

LResult paintProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_PAINT) {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        drawPattern(dc, ps.paint);
        endPaint(w, ps);
        return 0;
    }
    return defWindowProc(w, msg, wp, lp);
}

TEST_F(WindowSystem, PaintEraseAndClipping)
{
    WindowHandle w = top({0, 0, 120, 120}, WS_VISIBLE);
    child(w, {10, 10, 30, 30});
    hook = [](WindowHandle win, uint32_t msg, WParam, LParam) -> LResult {
        if (msg == WM_PAINT && getParent(win)) {
            PaintStruct ps;
            DeviceContext* dc = beginPaint(win, ps);
            Brush b;
            b.color = makeColorRef(255, 0, 0);
            dc->fillRect({-100, -100, 100, 100}, b); // the clip keeps it inside the child
            endPaint(win, ps);
            return 0;
        }
        return -12345;
    };
    pump();
    Bitmap pixels = readPixels(w);
    EXPECT_EQ(pixels.at(0, 0), pixelFromRgb(makeColorRef(255, 255, 255)));
    EXPECT_EQ(pixels.at(10, 10), pixelFromRgb(makeColorRef(255, 0, 0)));
    EXPECT_EQ(pixels.at(29, 29), pixelFromRgb(makeColorRef(255, 0, 0)));
    EXPECT_EQ(pixels.at(30, 30), pixelFromRgb(makeColorRef(255, 255, 255)));
    IRect r;
    EXPECT_FALSE(getUpdateRect(w, r));

    // Drawing outside paint shows at once, and the X window gets it too.
    DeviceContext* dc = getDC(w);
    dc->setPixel(50, 50, makeColorRef(0, 0, 255));
    releaseDC(w, dc);
    EXPECT_EQ(readPixels(w).at(50, 50), pixelFromRgb(makeColorRef(0, 0, 255)));
    if (Display* d = XOpenDisplay(nullptr)) {
        // Another connection sees our flushed requests in no fixed order, and other
        // tests' windows on the same server may cover ours: raise it, let the
        // exposure be repainted, and poll for a while.
        XRaiseWindow(d, Window(nativeWindow(w)));
        unsigned long pixel = 0;
        const statedeadline::Deadline limit;
        for (int attempt = 0; !limit.passed() && pixel != 0x0000FFu; ++attempt) {
            if (attempt > 0)
                usleep(10000);
            XSync(d, False);
            pumpPending();
            XImage* image = XGetImage(d, Window(nativeWindow(w)), 50, 50, 1, 1, AllPlanes, ZPixmap);
            ASSERT_TRUE(image);
            pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
        }
        EXPECT_EQ(pixel, 0x0000FFu);
        XCloseDisplay(d);
    }
}

// The window's map state as X has it once our requests are done; -1 without the window.
int mapStateOf(Display* d, Window x)
{
    XSync(d, False);
    XWindowAttributes a{};
    return XGetWindowAttributes(d, x, &a) ? a.map_state : -1;
}

// A shown window reaches the screen once it and its children have painted,
// and X shows that picture from the moment it maps, before our side has
// handled the exposure: never what was beneath it, nor a window half drawn.
TEST_F(WindowSystem, AShownWindowMapsOncePaintedWithItsPictureAtOnce)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        GTEST_SKIP() << "no X display";
    hook = [](WindowHandle win, uint32_t msg, WParam, LParam) -> LResult {
        if (msg != WM_PAINT)
            return -12345;
        PaintStruct ps;
        DeviceContext* dc = beginPaint(win, ps);
        Brush b;
        b.color = getParent(win) ? makeColorRef(0, 255, 0) : makeColorRef(255, 0, 0);
        dc->fillRect({0, 0, 100, 100}, b);
        endPaint(win, ps);
        return 0;
    };
    WindowHandle w = top({40, 40, 140, 140}, WS_POPUP);
    child(w, {20, 20, 40, 40});
    const Window x = Window(nativeWindow(w));
    const auto mapState = [&] { return mapStateOf(d, x); };
    showWindow(w, SW_SHOWNA);
    EXPECT_EQ(mapState(), IsUnmapped) << "shown before it painted";
    Message m;
    ASSERT_TRUE(peekMessage(m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    dispatchMessage(m);
    EXPECT_EQ(mapState(), IsUnmapped) << "shown half drawn";
    ASSERT_TRUE(peekMessage(m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    dispatchMessage(m);
    for (const statedeadline::Deadline limit; !limit.passed() && mapState() != IsViewable;)
        usleep(1000);
    ASSERT_EQ(mapState(), IsViewable);
    // Nothing of ours is pumped meanwhile: what X shows is what it mapped.
    for (auto [px, py, colour] : {std::tuple{5, 5, 0xFF0000ul}, std::tuple{30, 30, 0x00FF00ul}}) {
        XImage* image = XGetImage(d, x, px, py, 1, 1, AllPlanes, ZPixmap);
        ASSERT_TRUE(image);
        EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, colour) << px << ", " << py;
        XDestroyImage(image);
    }
    XCloseDisplay(d);
}

// A window that validates what it drew, with no paint of its own, maps at
// the queue's next look; once a look found nothing to paint, an invalidation
// after it is painted by the next pass.
TEST_F(WindowSystem, TheQueueFindsMapsAndPaintsThatCameAfterALookFoundNone)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        GTEST_SKIP() << "no X display";
    static int32_t painted = 0;
    static ColorRef fill = 0; // none: the window only validates
    painted = 0;
    fill = 0;
    hook = [](WindowHandle win, uint32_t msg, WParam, LParam) -> LResult {
        if (msg != WM_PAINT)
            return -12345;
        ++painted;
        if (!fill) {
            validateRect(win, nullptr);
            return 0;
        }
        PaintStruct ps;
        DeviceContext* dc = beginPaint(win, ps);
        Brush b;
        b.color = fill;
        dc->fillRect({0, 0, 100, 100}, b);
        endPaint(win, ps);
        return 0;
    };
    WindowHandle w = top({40, 40, 140, 140}, WS_POPUP);
    const Window x = Window(nativeWindow(w));
    const auto mapState = [&] { return mapStateOf(d, x); };
    showWindow(w, SW_SHOWNA);
    for (const statedeadline::Deadline limit; !limit.passed() && mapState() != IsViewable;)
        pumpPending();
    ASSERT_EQ(mapState(), IsViewable);
    ASSERT_GE(painted, 1);
    const int32_t before = painted;
    pumpPending();
    EXPECT_EQ(painted, before) << "nothing to paint";
    fill = makeColorRef(0, 0, 255);
    invalidateRect(w, nullptr, false);
    pumpPending();
    EXPECT_EQ(painted, before + 1) << "the invalidation after the look";
    XSync(d, False);
    XImage* image = XGetImage(d, x, 50, 50, 1, 1, AllPlanes, ZPixmap);
    ASSERT_TRUE(image);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0x0000FFul) << "what X shows after that pass";
    XDestroyImage(image);
    destroyWindow(w);
    XCloseDisplay(d);
}

TEST_F(WindowSystem, ScrollingByPixelCopyEqualsFullRedraw)
{
    registerClass({"Pattern", paintProc, 0, 0xFFFFFFFF});
    struct Case
    {
        int32_t dx, dy;
        bool withChild;
    };
    for (Case cs : {Case{0, -7, false}, Case{0, 11, false}, Case{0, -5, true}, Case{3, 0, false}, Case{-4, 6, true}}) {
        auto make = [&] {
            WindowHandle w = createWindow("Pattern", "", WS_VISIBLE | WS_CLIPCHILDREN, 0, {0, 0, 64, 48}, nullptr);
            if (cs.withChild) // a child on top: what it covered must be drawn anew, not copied
                createWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, {20, 20, 30, 30}, w);
            updateWindow(w);
            return w;
        };
        scrollOffset = {};
        WindowHandle w = make();
        scrollOffset = {-cs.dx, -cs.dy};
        scrollWindow(w, cs.dx, cs.dy, nullptr, nullptr, nullptr, SW_INVALIDATE);
        updateWindow(w);
        Bitmap scrolled = readPixels(w);
        destroyWindow(w);
        WindowHandle fresh = make();
        EXPECT_TRUE(scrolled == readPixels(fresh)) << "dx " << cs.dx << " dy " << cs.dy;
        destroyWindow(fresh);
    }
}

TEST_F(WindowSystem, MoveSizeMaximizeAndMonitors)
{
    std::vector<Monitor> monitors = getMonitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors.front().primary);
    for (const Monitor& m : monitors) {
        EXPECT_FALSE(m.rect.empty());
        EXPECT_GE(m.workArea.left, m.rect.left);
        EXPECT_LE(m.workArea.right, m.rect.right);
    }
    WindowHandle w = top({10, 10, 210, 160}, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
    pump();
    trace.clear();
    moveWindow(w, {20, 30, 320, 230});
    EXPECT_EQ(codesOf(w, {WM_SIZE, WM_MOVE}), (std::vector<uint32_t>{WM_SIZE, WM_MOVE}));
    EXPECT_EQ(getWindowRect(w), (IRect{20, 30, 320, 230}));
    EXPECT_EQ(readPixels(w).width(), getClientRect(w).right);
    showWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(isMaximized(w));
    EXPECT_EQ(getClientRect(w).right, monitors.front().workArea.right - monitors.front().workArea.left);
    showWindow(w, SW_RESTORE);
    EXPECT_FALSE(isMaximized(w));
    EXPECT_EQ(getWindowRect(w), (IRect{20, 30, 320, 230}));
}

TEST_F(WindowSystem, ALateNoticeOfAnEarlierSizeLeavesTheSizeAskedForSince)
{
    WindowHandle w = top({100, 100, 300, 200}, WS_VISIBLE | WS_POPUP);
    pump();
    Display* d = static_cast<Display*>(detail::xb::nativeDisplay());
    ASSERT_NE(d, nullptr);
    const Window x = Window(nativeWindow(w));
    // Its own answer comes and is taken.
    moveWindow(w, {100, 100, 300, 210});
    XSync(d, False);
    pump();
    // A notice of that size read only after the next request went out, as a
    // busy server's (or a map's, which tells the size as it was) comes: it
    // does not take the window back.
    XEvent late{};
    late.xconfigure.type = ConfigureNotify;
    late.xconfigure.serial = NextRequest(d) - 1;
    late.xconfigure.display = d;
    late.xconfigure.event = x;
    late.xconfigure.window = x;
    late.xconfigure.x = 100;
    late.xconfigure.y = 100;
    late.xconfigure.width = 200;
    late.xconfigure.height = 110;
    moveWindow(w, {100, 100, 300, 220});
    XPutBackEvent(d, &late);
    XSync(d, False);
    pump();
    EXPECT_EQ(getWindowRect(w), (IRect{100, 100, 300, 220}));
    XWindowAttributes a{};
    XGetWindowAttributes(d, x, &a);
    EXPECT_EQ(a.height, 120);
}

// Pumps idle calls until the hosted root's first paint shows at (10, 10) of
// the host's window, and answers the pixel there.
unsigned long hostedPixel(Display* d, Window host)
{
    unsigned long pixel = 0;
    for (const statedeadline::Deadline limit; !limit.passed() && (pixel & 0xFFFFFF) != 0xFFFFFF;) {
        pumpPending();
        XSync(d, False);
        // Under a window manager the host's window shows only once it mapped
        // it; X refuses to read it before (not a reason to end the process).
        const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XImage* image = XGetImage(d, host, 10, 10, 1, 1, AllPlanes, ZPixmap)) {
            pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
        }
        XSync(d, False);
        XSetErrorHandler(previous);
        usleep(5000);
    }
    return pixel;
}

// A mapped window of the host's connection, and our root shown in it. In the
// host real X events arrive: test mode stays on for its clock only.
WindowHandle showHostedRoot(Display* d, Window& host)
{
    host = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 50, 300, 200, 0, 0, 0);
    XMapWindow(d, host);
    XSync(d, False);
    WindowHandle root = createHostedWindow("Recorder", uintptr_t(host), {0, 0, 200, 100});
    if (root)
        showWindow(root, SW_SHOW);
    return root;
}

// A press another client sends to our root; the server handled it on return.
void sendPress(Display* d, WindowHandle root, int32_t x, int32_t y)
{
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.window = Window(nativeWindow(root));
    e.xbutton.button = 1;
    e.xbutton.x = x;
    e.xbutton.y = y;
    e.xbutton.same_screen = True;
    XSendEvent(d, e.xbutton.window, False, ButtonPressMask, &e);
    XSync(d, False);
}

TEST_F(WindowSystem, HostedRootPaintsAndTakesClicksThroughIdleCalls)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window host = 0;
    WindowHandle root = showHostedRoot(d, host);
    ASSERT_TRUE(root);
    // Idle calls only: the first paint, then the server's expose of the mapped window.
    EXPECT_EQ(hostedPixel(d, host) & 0xFFFFFF, 0xFFFFFFu); // the class background, painted by the idle calls

    received.clear();
    sendPress(d, root, 12, 34);
    for (const statedeadline::Deadline limit;
         !limit.passed() && std::none_of(received[root].begin(), received[root].end(),
                                         [](const Message& m) { return m.message == WM_LBUTTONDOWN; });) {
        pumpPending();
        usleep(5000);
    }
    auto it = std::find_if(received[root].begin(), received[root].end(),
                           [](const Message& m) { return m.message == WM_LBUTTONDOWN; });
    ASSERT_NE(it, received[root].end());
    EXPECT_EQ(loWord(it->lParam), 12);
    EXPECT_EQ(hiWord(it->lParam), 34);
    destroyWindow(root);
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

// An idle pass reads the connection only when something can wait there: an
// event that came on the socket meanwhile, or one that a wait for a reply took
// in (the socket is empty then) is handled by the very next pass.
TEST_F(WindowSystem, AnIdlePassHandlesWhatCameSinceTheLastEvenWhenARoundTripTookItIn)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window host = 0;
    WindowHandle root = showHostedRoot(d, host);
    ASSERT_TRUE(root);
    EXPECT_EQ(hostedPixel(d, host) & 0xFFFFFF, 0xFFFFFFu);
    const auto pressesAt = [&] {
        std::vector<int32_t> xs;
        for (const Message& m : received[root])
            if (m.message == WM_LBUTTONDOWN)
                xs.push_back(loWord(m.lParam));
        return xs;
    };
    // Passes that find nothing, so the next one knows what it read last.
    for (int32_t i = 0; i < 3; ++i)
        pumpPending();
    received.clear();

    sendPress(d, root, 11, 20); // on our connection before the pass
    pumpPending();
    EXPECT_EQ(pressesAt(), std::vector<int32_t>{11}) << "on the socket";

    sendPress(d, root, 22, 20);
    detail::xb::sync(); // our own round trip reads the socket while it waits
    pumpPending();
    EXPECT_EQ(pressesAt(), (std::vector<int32_t>{11, 22})) << "taken in by a round trip";

    pumpPending();
    EXPECT_EQ(pressesAt().size(), 2u) << "nothing more";
    destroyWindow(root);
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

TEST_F(WindowSystem, HostDestroyingItsWindowFirstDoesNotEndTheProcess)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window host = 0;
    WindowHandle root = showHostedRoot(d, host);
    ASSERT_TRUE(root);
    pumpPending();
    // The host tears its window down (and our root with it) before closing the editor.
    XDestroyWindow(d, host);
    XSync(d, False);
    destroyWindow(root);
    pumpPending();
    XCloseDisplay(d);
    SUCCEED();
}

// The host's window, from the host's own connection.
struct HostWindow
{
    Display* d = XOpenDisplay(nullptr);
    Window window = 0;
    ~HostWindow()
    {
        if (window)
            XDestroyWindow(d, window);
        if (d)
            XCloseDisplay(d);
    }
};

TEST_F(WindowSystem, HostedRootRefusesAParentThatIsNoWindow)
{
    HostWindow host;
    ASSERT_TRUE(host.d) << "needs an X display (xvfb-run)";
    const Window gone = XCreateSimpleWindow(host.d, DefaultRootWindow(host.d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(host.d, gone);
    const Pixmap pixmap = XCreatePixmap(host.d, DefaultRootWindow(host.d), 4, 4, DefaultDepth(host.d, 0));
    XSync(host.d, False);
    for (uintptr_t id : {uintptr_t(0), uintptr_t(gone), uintptr_t(pixmap)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(createHostedWindow("Recorder", id, {0, 0, 200, 100}), nullptr);
    }
    XFreePixmap(host.d, pixmap);
}

TEST_F(WindowSystem, HostedRootInsideA32BitHostWindowPaintsOpaque)
{
    HostWindow host;
    ASSERT_TRUE(host.d) << "needs an X display (xvfb-run)";
    XVisualInfo info{};
    if (!XMatchVisualInfo(host.d, DefaultScreen(host.d), 32, TrueColor, &info))
        GTEST_SKIP() << "the server offers no 32-bit visual";
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(host.d, DefaultRootWindow(host.d), info.visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    host.window = XCreateWindow(host.d, DefaultRootWindow(host.d), 50, 50, 300, 200, 0, 32, InputOutput, info.visual,
                                CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XMapWindow(host.d, host.window);
    XSync(host.d, False);
    WindowHandle root = createHostedWindow("Recorder", uintptr_t(host.window), {0, 0, 200, 100});
    ASSERT_TRUE(root);
    showWindow(root, SW_SHOW);
    EXPECT_EQ(hostedPixel(host.d, host.window), 0xFFFFFFFFu); // white, and opaque
    destroyWindow(root);
    XSync(host.d, False);
    XFreeColormap(host.d, attributes.colormap);
}

TEST_F(WindowSystem, AKeyXGaveAHostedRootIsKnownWhenTheHostForwardsIt)
{
    HostWindow host;
    ASSERT_TRUE(host.d) << "needs an X display (xvfb-run)";
    host.window = XCreateSimpleWindow(host.d, DefaultRootWindow(host.d), 50, 50, 300, 200, 0, 0, 0);
    XMapWindow(host.d, host.window);
    XSync(host.d, False);
    WindowHandle root = createHostedWindow("Recorder", uintptr_t(host.window), {0, 0, 200, 100});
    ASSERT_TRUE(root);
    showWindow(root, SW_SHOW);
    setFocus(root); // as a click into it would
    XEvent e{};
    e.xkey.type = KeyPress;
    e.xkey.window = Window(nativeWindow(root));
    e.xkey.root = DefaultRootWindow(host.d);
    e.xkey.keycode = XKeysymToKeycode(host.d, XK_a);
    e.xkey.same_screen = True;
    XSendEvent(host.d, e.xkey.window, False, KeyPressMask, &e);
    XSync(host.d, False);
    const auto gotKey = [&] {
        return std::any_of(received[root].begin(), received[root].end(),
                           [](const Message& m) { return m.message == WM_KEYDOWN; });
    };
    for (const statedeadline::Deadline limit; !limit.passed() && !gotKey();) {
        pumpPending();
        usleep(5000);
    }
    ASSERT_TRUE(gotKey());
    EXPECT_FALSE(keyCameFromX('A', false)); // the other direction
    EXPECT_FALSE(keyCameFromX('B', true));
    EXPECT_TRUE(keyCameFromX('A', true));
    EXPECT_FALSE(keyCameFromX('A', true)); // once: a second forwarding is a key of its own

    XSendEvent(host.d, e.xkey.window, False, KeyPressMask, &e);
    XSync(host.d, False);
    received[root].clear();
    for (const statedeadline::Deadline limit; !limit.passed() && !gotKey();) {
        pumpPending();
        usleep(5000);
    }
    ASSERT_TRUE(gotKey());
    advanceClock(300); // the host forwards keys at once, or they are new ones
    EXPECT_FALSE(keyCameFromX('A', true));
    destroyWindow(root);
}

TEST_F(WindowSystem, PumpingFromInsideTheWaitHookLeavesTheMessagesToTheWaitingLoop)
{
    WindowHandle w = top({0, 0, 100, 100});
    pump();
    std::vector<size_t> dispatchedInHook;
    received.clear();
    setWaitHook([&] {
        postMessage(w, WM_USER + 1, 0, 0);
        pumpPending(); // the host idles us from inside its idle
        dispatchedInHook.push_back(received[w].size());
    });
    Message m;
    ASSERT_TRUE(getMessage(m, nullptr, 0, 0));
    setWaitHook(nullptr);
    EXPECT_EQ(m.message, WM_USER + 1);
    EXPECT_EQ(dispatchedInHook, std::vector<size_t>{0});
    EXPECT_TRUE(received[w].empty());
}

TEST_F(WindowSystem, SecondInstanceHandsOverThroughTheSelection)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    WindowHandle first = top({0, 0, 50, 50}, 0);
    WindowHandle second = top({0, 0, 50, 50}, 0);
    uintptr_t other = 0;
    std::string cls = "TestFrame" + std::to_string(getpid());
    EXPECT_TRUE(claimInstance(cls, first, other));
    EXPECT_FALSE(claimInstance(cls, second, other));
    EXPECT_EQ(other, nativeWindow(first));
    received.clear();
    EXPECT_TRUE(sendToInstance(other, WM_USER + 42, "--open file.fxb"));
    // The message makes a round trip through the X server: give a loaded machine time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received[first].empty() && std::chrono::steady_clock::now() < until) {
        waitMessage(10);
        pumpPending();
    }
    ASSERT_FALSE(received[first].empty());
    EXPECT_EQ(received[first][0].message, WM_USER + 42);
    EXPECT_EQ(globalGetAtomName(uint32_t(received[first][0].wParam)), "--open file.fxb");
}

TEST_F(WindowSystem, DestroyOrderAndStateCleanup)
{
    WindowHandle w = top({0, 0, 100, 100});
    WindowHandle c = child(w, {0, 0, 10, 10});
    WindowHandle owned = top({200, 0, 300, 100}, WS_VISIBLE | WS_POPUP, w);
    setCapture(c);
    setTimer(c, 1, 10);
    trace.clear();
    destroyWindow(w);
    std::vector<uint32_t> destroyCodes;
    std::vector<WindowHandle> order;
    for (auto& [win, code] : trace)
        if (code == WM_DESTROY || code == WM_NCDESTROY)
            order.push_back(win), destroyCodes.push_back(code);
    EXPECT_EQ(order, (std::vector<WindowHandle>{owned, owned, w, c, c, w}));
    EXPECT_FALSE(isWindow(c));
    EXPECT_EQ(getCapture(), nullptr);
    EXPECT_EQ(getFocus(), nullptr);
    advanceClock(100);
    pump(); // no timer of a gone window fires
}

} // namespace

namespace {

TEST_F(WindowSystem, SystemCommandsOpacityCursorAndTheRestoredRectangle)
{
    WindowHandle w = top({100, 100, 300, 250}, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
    WindowHandle c = child(w, {10, 10, 50, 50});
    const IRect normal = getWindowRect(w);
    // The default processing carries out the system commands.
    sendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(isMaximized(w));
    EXPECT_NE(getWindowRect(w).right - getWindowRect(w).left, normal.right - normal.left);
    IRect restored = getRestoredRect(w);
    EXPECT_EQ(restored.left, normal.left);
    EXPECT_EQ(restored.right, normal.right);
    sendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(isMaximized(w));
    EXPECT_EQ(getWindowRect(w).right, normal.right);
    sendMessage(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(isMinimized(w));
    EXPECT_EQ(getRestoredRect(w).left, normal.left);
    sendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(isMinimized(w));
    trace.clear();
    sendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
    EXPECT_FALSE(isWindow(w)); // a posted close, which the plain default answers by destroying

    // Opacity belongs to top-level windows and stays within 0 and 1.
    WindowHandle t = top({0, 0, 50, 50});
    WindowHandle inner = child(t, {0, 0, 10, 10});
    EXPECT_FLOAT_EQ(getWindowOpacity(t), 1.0f);
    for (auto [asked, kept] : {std::pair{0.25f, 0.25f}, {-1.0f, 0.0f}, {3.0f, 1.0f}}) {
        EXPECT_TRUE(setWindowOpacity(t, asked));
        EXPECT_FLOAT_EQ(getWindowOpacity(t), kept);
    }
    EXPECT_FALSE(setWindowOpacity(inner, 0.5f));
    (void)c;

    // One cursor for the process; an unknown one shows the arrow.
    setCursorShape(1);
    EXPECT_EQ(getCursorShape(), 1);
    setCursorShape(42);
    EXPECT_EQ(getCursorShape(), 0);
}

} // namespace

TEST_F(WindowSystem, DisabledTopLevelTakesNoKeysNorWheelEvenWhileActive)
{
    WindowHandle owner = top({0, 0, 300, 300});
    ASSERT_EQ(getActiveWindow(), owner);
    enableWindow(owner, false);
    trace.clear();
    injectKey(VK_RETURN, true);
    injectKey(VK_RETURN, false);
    injectWheel(1, clientToScreen(owner, {10, 10}));
    pump();
    EXPECT_TRUE(codesOf(owner, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_MOUSEWHEEL}).empty());
    EXPECT_FALSE(getKeyState(VK_RETURN) & 0x8000); // the state still followed the key
    enableWindow(owner, true);
    injectKey(VK_RETURN, true);
    pump();
    EXPECT_EQ(codesOf(owner, {WM_KEYDOWN}).size(), 1u);
}

namespace {

// The X window's WM_TRANSIENT_FOR and whether its _NET_WM_STATE holds the atom.
struct XHints
{
    Window transientFor = None;
    bool modal = false;
    bool skipTaskbar = false;
};

XHints hintsOf(Display* d, Window x)
{
    XHints h;
    XGetTransientForHint(d, x, &h.transientFor);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, x, XInternAtom(d, "_NET_WM_STATE", False), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success && data) {
        for (unsigned long i = 0; i < count; ++i) {
            const Atom a = reinterpret_cast<Atom*>(data)[i];
            h.modal = h.modal || a == XInternAtom(d, "_NET_WM_STATE_MODAL", False);
            h.skipTaskbar = h.skipTaskbar || a == XInternAtom(d, "_NET_WM_STATE_SKIP_TASKBAR", False);
        }
    }
    if (data)
        XFree(data);
    return h;
}

} // namespace

TEST_F(WindowSystem, OwnedWindowsAreTransientAndModalOnesSaySo)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    WindowHandle owner = top({0, 0, 300, 300});
    WindowHandle tool = createWindow("Recorder", "tool", WS_POPUP, WS_EX_TOOLWINDOW, {0, 0, 50, 50}, owner);
    WindowHandle free = top({400, 0, 500, 100});
    ASSERT_TRUE(tool && free);
    XSync(d, False);
    EXPECT_EQ(hintsOf(d, Window(nativeWindow(tool))).transientFor, Window(nativeWindow(owner)));
    EXPECT_EQ(hintsOf(d, Window(nativeWindow(free))).transientFor, Window(None));

    setModalHint(tool, true);
    XSync(d, False);
    XHints h = hintsOf(d, Window(nativeWindow(tool)));
    EXPECT_TRUE(h.modal);
    EXPECT_TRUE(h.skipTaskbar); // the states it had stay
    setModalHint(tool, false);
    XSync(d, False);
    h = hintsOf(d, Window(nativeWindow(tool)));
    EXPECT_FALSE(h.modal);
    EXPECT_TRUE(h.skipTaskbar);
    XCloseDisplay(d);
}

TEST_F(WindowSystem, HostedDialogIsTransientForTheHostsTopLevelAndBlocksTheRoot)
{
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    // The host's top-level window holds the editor frame our root lives in.
    Window hostTop = XCreateSimpleWindow(d, DefaultRootWindow(d), 50, 50, 400, 300, 0, 0, 0);
    Window editorFrame = XCreateSimpleWindow(d, hostTop, 10, 10, 300, 200, 0, 0, 0);
    XMapWindow(d, editorFrame);
    XMapWindow(d, hostTop);
    XSync(d, False);
    WindowHandle root = createHostedWindow("Recorder", uintptr_t(editorFrame), {0, 0, 200, 100});
    ASSERT_TRUE(root);
    showWindow(root, SW_SHOW);
    WindowHandle dialog = createWindow("Recorder", "dialog", WS_POPUP | WS_CAPTION, 0, {500, 50, 700, 200}, root);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(getOwner(dialog), root);
    XSync(d, False);
    EXPECT_EQ(hintsOf(d, Window(nativeWindow(dialog))).transientFor, hostTop);

    enableWindow(root, false);
    showWindow(dialog, SW_SHOW);
    WindowHandle other = top({800, 0, 900, 100});
    ASSERT_EQ(getActiveWindow(), other);
    trace.clear();
    received.clear();
    XEvent e{};
    e.xbutton.type = ButtonPress;
    e.xbutton.window = Window(nativeWindow(root));
    e.xbutton.button = 1;
    e.xbutton.x = 12;
    e.xbutton.y = 34;
    e.xbutton.same_screen = True;
    XSendEvent(d, e.xbutton.window, False, ButtonPressMask, &e);
    e.xbutton.type = ButtonRelease;
    XSendEvent(d, e.xbutton.window, False, ButtonReleaseMask, &e);
    XSync(d, False);
    // The events make a round trip through the X server: give a loaded machine time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (codesOf(dialog, {WM_ACTIVATE}).empty() && std::chrono::steady_clock::now() < until) {
        pumpPending();
        usleep(5000);
    }
    EXPECT_TRUE(codesOf(root, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEACTIVATE}).empty());
    EXPECT_EQ(getActiveWindow(), dialog); // the swallowed click brought the dialog forward
    destroyWindow(dialog);
    destroyWindow(root);
    XDestroyWindow(d, hostTop);
    XCloseDisplay(d);
}

TEST_F(WindowSystem, WaitingCallsTheHostsIdleUntilSomethingArrives)
{
    WindowHandle w = top({0, 0, 100, 100});
    int calls = 0;
    setWaitHook([&] {
        if (++calls == 3)
            postMessage(w, WM_USER + 7, 0, 0);
    });
    pump();
    Message m;
    ASSERT_TRUE(getMessage(m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 7);
    EXPECT_EQ(calls, 3);
    setWaitHook(nullptr);
}

} // namespace windowsystemtest
