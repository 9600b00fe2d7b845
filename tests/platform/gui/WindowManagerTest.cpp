// Top-level windows as the window manager (openbox, when the test runs under
// one) and another client see them: their properties, their root positions
// after the manager placed or moved them, sizes the manager gives them, and
// hosted roots inside a host's window that the manager moves. Everything is
// read back over a connection of the test's own and driven through X, not
// test mode.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/StateDeadline.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"
#include "tests/platform/gui/MessagePump.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/XTestInput.h"

namespace windowmanagertest {

using namespace platform;
using guitest::pump;
using statedeadline::pumpUntil;

const ColorRef kTeal = makeColorRef(0, 128, 128);

std::vector<std::pair<WindowHandle, uint32_t>> presses;

LResult paintProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_LBUTTONDOWN)
        presses.push_back({w, uint32_t(lp)});
    if (msg == WM_PAINT) {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        dc->fillRect(getClientRect(w), Brush{BrushStyle::Solid, kTeal});
        endPaint(w, ps);
        return 0;
    }
    return defWindowProc(w, msg, wp, lp);
}

// Runs while a menu loop runs, until it answers true.
std::function<bool()> menuProbe;
void probeMenu(WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (menuProbe && menuProbe()) {
        killTimer(nullptr, id);
        menuProbe = nullptr;
    }
}

class WindowManagerRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.ok()) << "needs an X display with XTest";
        ASSERT_TRUE(hasDisplay());
        setTestMode(false);
        presses.clear();
        registerClass({"WmPage", paintProc, 0, makeColorRef(255, 255, 255)});
    }
    void TearDown() override { resetWindowSystem(); }

    Display* d() { return x.display(); }
    Window xOf(WindowHandle w) { return Window(nativeWindow(w)); }

    // Our idea of where the client area is, against where X has the X window.
    bool placedAsX(WindowHandle w, IPoint clientInX = {})
    {
        x.sync();
        const auto [rx, ry] = x.rootOrigin(xOf(w));
        const IPoint ours = clientToScreen(w, {0, 0});
        return ours.x == rx + clientInX.x && ours.y == ry + clientInX.y;
    }
    bool waitPlaced(WindowHandle w, IPoint clientInX = {})
    {
        return pumpUntil([&] { return placedAsX(w, clientInX); }, pump);
    }
    std::string whereBoth(WindowHandle w)
    {
        const auto [rx, ry] = x.rootOrigin(xOf(w));
        const IPoint ours = clientToScreen(w, {0, 0});
        return "X has it at " + std::to_string(rx) + "," + std::to_string(ry) + ", we at " + std::to_string(ours.x) +
               "," + std::to_string(ours.y);
    }
    // A real click where we show the window's point reaches that window at that point.
    void clickReaches(WindowHandle target, IPoint point)
    {
        presses.clear();
        const IPoint at = clientToScreen(target, point);
        x.moveTo(at.x, at.y);
        // A press while the window manager (after a move) or a closed menu still holds the pointer would be lost.
        x.waitPointerFree();
        x.click();
        ASSERT_TRUE(pumpUntil([&] { return !presses.empty(); }, pump));
        EXPECT_EQ(target, presses.front().first);
        EXPECT_EQ(point.x, loWord(LParam(presses.front().second)));
        EXPECT_EQ(point.y, hiWord(LParam(presses.front().second)));
    }

    // Shown, and once a window manager runs, framed by it.
    WindowHandle shownWindow(const std::string& title, IRect rect, uint32_t style = WS_CAPTION | WS_THICKFRAME,
                             WindowHandle owner = nullptr)
    {
        WindowHandle w = createWindow("WmPage", title, style, 0, rect, owner);
        if (!w)
            return nullptr;
        showWindow(w, SW_SHOW);
        updateWindow(w);
        waitManaged(xOf(w));
        return w;
    }

    void waitManaged(Window w) { wmtest::waitManaged(x, w, pump); }
    Window frameOf(Window w) { return wmtest::frameOf(d(), w); }
    bool moveByUser(Window client, int dx, int dy) { return wmtest::moveByUser(x, client, dx, dy, pump); }
    std::string property(Window w, const char* name, Atom* type = nullptr)
    {
        return wmtest::property(d(), w, name, type);
    }
    std::vector<Atom> atoms(Window w, const char* name)
    {
        const std::string raw = property(w, name);
        std::vector<Atom> out(raw.size() / sizeof(long));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = Atom(reinterpret_cast<const long*>(raw.data())[i]);
        return out;
    }

    testsupport::XTestInput x;
};

TEST_F(WindowManagerRealInput, TopLevelWindowsTellTheWindowManagerWhatTheyAre)
{
    setApplicationName("Kestrel");
    const std::string title = "Grüße – Tessel €";
    WindowHandle main = shownWindow(title, {100, 100, 500, 400});
    ASSERT_TRUE(main);
    // A dialog owned by a hidden window (a program's frame that shows none)
    // stays above the window the user works in.
    WindowHandle hiddenFrame = createWindow("WmPage", "frame", WS_CAPTION | WS_THICKFRAME, 0, {0, 0, 200, 200}, nullptr);
    WindowHandle dialog = shownWindow("Options", {150, 150, 400, 300}, WS_CAPTION | WS_SYSMENU, hiddenFrame);
    ASSERT_TRUE(dialog);

    XClassHint cls{};
    ASSERT_TRUE(XGetClassHint(d(), xOf(main), &cls));
    EXPECT_STREQ("Kestrel", cls.res_name);
    EXPECT_STREQ("Kestrel", cls.res_class);
    XFree(cls.res_name);
    XFree(cls.res_class);

    Atom type = None;
    EXPECT_EQ(title, property(xOf(main), "_NET_WM_NAME", &type));
    EXPECT_EQ(XInternAtom(d(), "UTF8_STRING", False), type);
    // WM_NAME in a form older window managers read: Latin-1 where the title is one.
    const struct
    {
        std::string title;
        const char* type;
        std::string bytes;
    } names[] = {{title, "UTF8_STRING", title}, {"Grüße", "STRING", "Gr\xFC\xDF" "e"}};
    for (const auto& n : names) {
        setWindowText(main, n.title);
        EXPECT_EQ(n.bytes, property(xOf(main), "WM_NAME", &type)) << n.title;
        EXPECT_EQ(XInternAtom(d(), n.type, False), type) << n.title;
        EXPECT_EQ(n.title, property(xOf(main), "_NET_WM_NAME")) << n.title;
    }
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(d(), xOf(main), &hints, &supplied));
    EXPECT_TRUE(hints.flags & PPosition);
    EXPECT_TRUE(hints.flags & PSize);
    ASSERT_TRUE(hints.flags & PWinGravity);
    EXPECT_EQ(StaticGravity, hints.win_gravity);
    EXPECT_FALSE(hints.flags & PMaxSize) << "a sizable window";
    ASSERT_TRUE(XGetWMNormalHints(d(), xOf(dialog), &hints, &supplied));
    ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize)) << "a dialog without a sizing frame";
    EXPECT_EQ(hints.min_width, hints.max_width);
    EXPECT_EQ(getClientRect(dialog).right, hints.max_width);

    Window transientFor = None;
    ASSERT_TRUE(XGetTransientForHint(d(), xOf(dialog), &transientFor));
    EXPECT_EQ(xOf(main), transientFor) << "not the hidden frame " << xOf(hiddenFrame);
    EXPECT_FALSE(XGetTransientForHint(d(), xOf(main), &transientFor));
    EXPECT_EQ(std::vector<Atom>{XInternAtom(d(), "_NET_WM_WINDOW_TYPE_DIALOG", False)},
              atoms(xOf(dialog), "_NET_WM_WINDOW_TYPE"));
    // Motif hints: functions given, and among them neither minimize (8) nor maximize (16).
    const std::vector<Atom> motif = atoms(xOf(dialog), "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 2u);
    EXPECT_TRUE(motif[0] & 1);
    EXPECT_EQ(0u, motif[1] & (8 | 16));
    EXPECT_TRUE(motif[1] & 4) << "it moves";
    EXPECT_TRUE(motif[1] & 32) << "it closes";
    if (!testsupport::windowManagerName().empty()) {
        // openbox read them: it offers the dialog no maximize (a minimize of a dialog it keeps for itself).
        const std::vector<Atom> allowed = atoms(xOf(dialog), "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_EQ(allowed.end(), std::find(allowed.begin(), allowed.end(),
                                           XInternAtom(d(), "_NET_WM_ACTION_MAXIMIZE_HORZ", False)));
        EXPECT_NE(allowed.end(), std::find(allowed.begin(), allowed.end(),
                                           XInternAtom(d(), "_NET_WM_ACTION_CLOSE", False)));
    }
}

TEST_F(WindowManagerRealInput, PositionsFollowPlacementAndMovesSoClicksAndPopupsLandOnTheirControl)
{
    WindowHandle w = shownWindow("moved", {200, 150, 600, 450});
    ASSERT_TRUE(w);
    WindowHandle control = createWindow("WmPage", "", WS_CHILD | WS_VISIBLE, 0, {40, 30, 140, 60}, w);
    ASSERT_TRUE(control);
    updateWindow(w);
    MenuHandle menu = createPopupMenu();
    appendMenuItem(menu, 7, "Seven");
    appendMenuItem(menu, 8, "Eight");

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0)
            ASSERT_TRUE(moveByUser(xOf(w), 70 * round, 45));
        ASSERT_TRUE(waitPlaced(w)) << whereBoth(w);
        // A press where X shows the control reaches the control at that point.
        clickReaches(control, {10, 5});
        // A pop-up menu opened below the control opens there on the screen.
        const IPoint below = clientToScreen(control, {0, 30});
        std::pair<int, int> menuAt{-1, -1};
        menuProbe = [&] {
            WindowHandle m = trackedMenuWindow();
            if (!m)
                return false;
            menuAt = x.rootOrigin(Window(nativeWindow(m)));
            // A click far off the menu closes it, as a person's would.
            x.moveTo(5, 1000);
            x.click();
            return true;
        };
        setTimer(nullptr, 0, 20, &probeMenu);
        trackPopupMenu(menu, 0, below, w);
        EXPECT_EQ(below.x, menuAt.first);
        EXPECT_EQ(below.y, menuAt.second);
    }
    destroyMenu(menu);
}

TEST_F(WindowManagerRealInput, EverySizeTheWindowManagerGivesReachesTheBackingStoreAndX)
{
    WindowHandle w = shownWindow("sized", {100, 100, 420, 340});
    ASSERT_TRUE(w);
    const int sizes[5][2] = {{350, 260}, {420, 300}, {300, 200}, {460, 330}, {380, 280}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The program moves it itself in between: its own request leaves nothing to swallow the next size.
        const IRect r = getWindowRect(w);
        moveWindow(w, {r.left + 10, r.top, r.right + 10, r.bottom}, true);
        pump();
        XResizeWindow(d(), xOf(w), unsigned(sizes[i][0]), unsigned(sizes[i][1]));
        x.sync();
        ASSERT_TRUE(pumpUntil(
            [&] {
                return getClientRect(w).right == sizes[i][0] && getClientRect(w).bottom == sizes[i][1] &&
                       readPixels(w).width() == sizes[i][0] && readPixels(w).height() == sizes[i][1];
            },
            pump))
            << "the window has " << getClientRect(w).right << "x" << getClientRect(w).bottom;
        // What X shows at the far corner is the new area painted, not white.
        updateWindow(w);
        XWindowAttributes a{};
        XGetWindowAttributes(d(), xOf(w), &a);
        EXPECT_EQ(sizes[i][0], a.width);
        EXPECT_EQ(sizes[i][1], a.height);
        uint32_t pixel = 0;
        pumpUntil(
            [&] {
                if (!xscreenshot::viewable(d(), xOf(w)))
                    return false;
                XImage* image = XGetImage(d(), xOf(w), sizes[i][0] - 1, sizes[i][1] - 1, 1, 1, AllPlanes, ZPixmap);
                if (!image)
                    return false;
                pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
                XDestroyImage(image);
                return pixel == 0x008080;
            },
            pump);
        EXPECT_EQ(0x008080u, pixel);
    }
}

TEST_F(WindowManagerRealInput, AMenuBarSitsInsideTheFrameAndMovesWithIt)
{
    WindowHandle w = createWindow("WmPage", "with a bar", WS_CAPTION | WS_THICKFRAME, 0, {120, 120, 520, 420},
                                  nullptr);
    ASSERT_TRUE(w);
    MenuHandle bar = createPopupMenu();
    MenuHandle file = createPopupMenu();
    appendMenuItem(file, 1, "Open");
    MenuItemInfo title;
    title.text = "&File";
    title.subMenu = file;
    ASSERT_TRUE(insertMenuItem(bar, 0, title));
    ASSERT_TRUE(setMenu(w, bar)); // before show
    showWindow(w, SW_SHOW);
    updateWindow(w);
    WindowHandle strip = menuBarWindow(w);
    ASSERT_TRUE(strip);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round)
            ASSERT_TRUE(moveByUser(xOf(w), 90, 60));
        ASSERT_TRUE(waitPlaced(w, {0, kMenuBarHeight}));
        // The strip is inside our X window, right above the client, so the
        // window manager's title bar is above both.
        ASSERT_TRUE(pumpUntil([&] { return placedAsX(strip); }, pump));
        EXPECT_EQ(clientToScreen(w, {0, -kMenuBarHeight}).y, clientToScreen(strip, {0, 0}).y);
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(d(), xOf(strip), &root, &parent, &children, &count));
        if (children)
            XFree(children);
        EXPECT_EQ(xOf(w), parent);
        IRect item;
        ASSERT_TRUE(getMenuBarItemRect(w, 0, item));
        EXPECT_EQ(strip, windowFromPoint({item.left + 3, item.top + 3}));
    }
}

TEST_F(WindowManagerRealInput, AHostedRootsPositionsFollowTheHostsWindow)
{
    // The host is another client, with a top-level window the manager frames and the user moves.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0;
    const Window host = XCreateWindow(d(), DefaultRootWindow(d()), 300, 200, 500, 400, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(d(), host);
    x.sync();
    waitManaged(host);
    WindowHandle root = createHostedWindow("WmPage", uintptr_t(host), {10, 20, 310, 220});
    ASSERT_TRUE(root);
    showWindow(root, SW_SHOW);
    updateWindow(root);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round)
            ASSERT_TRUE(moveByUser(host, 55, 35));
        ASSERT_TRUE(waitPlaced(root)) << whereBoth(root);
        clickReaches(root, {25, 15});
    }
    destroyWindow(root);
    XDestroyWindow(d(), host);
    x.sync();
}

// A window brought to the front goes below the topmost windows and below the
// windows it owns, as X stacks them, with a window manager and without.
TEST_F(WindowManagerRealInput, ARaisedWindowStaysBelowTopmostAndOwnedWindows)
{
    WindowHandle owner = shownWindow("owner", {40, 40, 340, 240});
    WindowHandle owned = shownWindow("owned", {60, 60, 260, 200}, WS_CAPTION, owner);
    WindowHandle topmost = shownWindow("topmost", {80, 80, 280, 220});
    setTopmost(topmost, true);
    WindowHandle other = shownWindow("other", {100, 100, 400, 300});
    ASSERT_TRUE(owner && owned && topmost && other);
    // Bottom to top, as the root window lists them.
    auto level = [&](WindowHandle w) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        int at = -1;
        if (XQueryTree(d(), DefaultRootWindow(d()), &root, &parent, &children, &count))
            for (unsigned i = 0; i < count; ++i)
                if (children[i] == frameOf(xOf(w)))
                    at = int(i);
        if (children)
            XFree(children);
        return at;
    };
    for (WindowHandle raised : {other, owner}) {
        bringToTop(raised);
        x.sync();
        EXPECT_TRUE(pumpUntil([&] { return level(topmost) > level(raised); }, pump))
            << getWindowText(raised) << " went over the topmost window";
    }
    EXPECT_TRUE(pumpUntil([&] { return level(owned) > level(owner) && level(owner) > level(other); }, pump))
        << "owned " << level(owned) << ", owner " << level(owner) << ", other " << level(other);
}

// A shown window given an owner and kept above later on (a floating panel):
// X is told at once, and openbox keeps it above until it is let go.
TEST_F(WindowManagerRealInput, AShownWindowTakesAnOwnerAndIsKeptAbove)
{
    WindowHandle owner = shownWindow("owner", {40, 40, 340, 240});
    WindowHandle panel = shownWindow("panel", {360, 40, 560, 200}, WS_CAPTION);
    ASSERT_TRUE(owner && panel);
    Window transientFor = None;
    EXPECT_FALSE(XGetTransientForHint(d(), xOf(panel), &transientFor));
    setOwner(panel, owner);
    EXPECT_EQ(owner, getOwner(panel));
    ASSERT_TRUE(XGetTransientForHint(d(), xOf(panel), &transientFor));
    EXPECT_EQ(xOf(owner), transientFor);
    setOwner(owner, panel); // round: refused
    EXPECT_EQ(nullptr, getOwner(owner));

    const Atom above = XInternAtom(d(), "_NET_WM_STATE_ABOVE", False);
    auto isAbove = [&] {
        const std::vector<Atom> state = atoms(xOf(panel), "_NET_WM_STATE");
        return std::find(state.begin(), state.end(), above) != state.end();
    };
    setTopmost(panel, true);
    x.sync();
    EXPECT_TRUE(pumpUntil(isAbove, pump)) << "not kept above";
    setTopmost(panel, false);
    x.sync();
    EXPECT_TRUE(pumpUntil([&] { return !isAbove(); }, pump)) << "still kept above";
}

} // namespace windowmanagertest
