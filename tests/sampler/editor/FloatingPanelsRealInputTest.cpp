// The floating panels of the built Tessel.so in the test host, opened by
// their toggles as a person does (the real pointer through X, with a window
// manager and without), wherever the host put its window: each opens beside
// the editor's window on the screen, covering neither the editor nor the
// panel already open, and has a name. Where the windows are is read from X.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/Window.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/sampler/plugin/PlainZoneChunk.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace floatingpanelsrealinput {

using namespace plugintest;

// The macro page's panel toggles, 56 wide from 484 every 60, at 64.
constexpr int32_t kToggleLeft = 484, kToggleStep = 60, kToggleY = 64 + 10;
// The header's Browser page button, 64 wide at 280, 2 down; the toggle of its panel.
constexpr int32_t kBrowserButtonX = 280 + 32, kHeaderY = 2 + 10, kBrowserToggle = 4;
// The floating browser's width at first.
constexpr int32_t kBrowserWidth = 784;

struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
}

class FloatingPanelsInTessel : public editortest::SineZoneEditorTest
{
protected:
    // The window's rectangle on the root, as X has it.
    Rect onRoot(Window w)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(x.display(), w, &a))
            return {};
        const auto [left, top] = x.rootOrigin(w);
        return {left, top, left + a.width, top + a.height};
    }
    Rect editorOnRoot() { return onRoot(Window(host.editorWindow())); }
    // The host moves its window, as a user or a window manager does.
    void moveHostTo(int32_t left, int32_t top)
    {
        XMoveWindow(x.display(), Window(host.editorWindow()), left, top);
        XSync(x.display(), False);
        // Under a window manager the frame goes there, the window inside it;
        // until then a click would land where the window was.
        const std::pair<int, int> to{left, top};
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return x.topLevelOrigin(Window(host.editorWindow())) == to; }, settled))
            << "the host's window is at " << editorOnRoot();
        editortest::delivered(x, settled);
    }
    // The viewable window named so (its WM_NAME), anywhere under the root.
    std::optional<Window> named(const std::string& name)
    {
        XSetErrorHandler(testsupport::ignoreVanishedWindows);
        std::optional<Window> found;
        std::function<void(Window)> walk = [&](Window w) {
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x.display(), w, &root, &parent, &children, &count))
                return;
            for (unsigned i = 0; i < count && !found; ++i) {
                char* title = nullptr;
                XWindowAttributes a{};
                if (XFetchName(x.display(), children[i], &title) && title) {
                    if (name == title && XGetWindowAttributes(x.display(), children[i], &a) &&
                        a.map_state == IsViewable)
                        found = children[i];
                    XFree(title);
                }
                if (!found)
                    walk(children[i]);
            }
            if (children)
                XFree(children);
        };
        walk(DefaultRootWindow(x.display()));
        return found;
    }
    // The X windows of the plug-in's application (by their class) outside the host's window.
    int32_t ourTopLevels()
    {
        XSetErrorHandler(testsupport::ignoreVanishedWindows);
        int32_t found = 0;
        const Window hostWindow = Window(host.editorWindow());
        std::function<void(Window)> walk = [&](Window w) {
            if (w == hostWindow)
                return;
            XClassHint hint{};
            if (XGetClassHint(x.display(), w, &hint)) {
                found += (hint.res_class && std::string(hint.res_class).find("Tessel") != std::string::npos);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(x.display(), w, &root, &parent, &children, &count))
                return;
            for (unsigned i = 0; i < count; ++i)
                walk(children[i]);
            if (children)
                XFree(children);
        };
        walk(DefaultRootWindow(x.display()));
        return found;
    }
    // Clicks the panel's toggle, as its window manager has placed the host's window.
    void clickToggle(int32_t toggle)
    {
        const Rect e = editorOnRoot();
        x.waitPointerFree();
        x.moveTo(e.left + kToggleLeft + toggle * kToggleStep + 28, e.top + kToggleY);
        editortest::delivered(x, settled);
        x.click();
        x.sync();
    }
    // Ctrl held through a click on the header's Browser button: the browser
    // opens as a panel, the page stays. Let go once the editor has the click,
    // or at once, as a quick hand does.
    void ctrlClickBrowserButton(bool letGoAtOnce = false)
    {
        const Rect e = editorOnRoot();
        x.waitPointerFree();
        x.moveTo(e.left + kBrowserButtonX, e.top + kHeaderY);
        editortest::delivered(x, settled);
        x.keyDown(XK_Control_L);
        x.click();
        if (!letGoAtOnce)
            editortest::delivered(x, settled);
        x.keyUp(XK_Control_L);
        x.sync();
    }
    // Opens the panel by its toggle (or the page button) and answers where its window shows.
    Rect openPanel(int32_t toggle, const std::string& title, bool byPageButton = false)
    {
        if (byPageButton)
            ctrlClickBrowserButton();
        else
            clickToggle(toggle);
        return shownPanel(title);
    }
    // Where the panel's window shows, once it does.
    Rect shownPanel(const std::string& title)
    {
        std::optional<Window> w;
        // Placed by a window manager, when one runs, before it is read.
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return (w = named(title)).has_value() && testsupport::shownOnX(x.display(), *w); }, settled))
            << "no window named \"" << title << "\" showed";
        return w ? onRoot(*w) : Rect{};
    }
    // Closes the panel by its toggle; where the panel's window covers the
    // toggle (the browser, with no room beside the editor), as its window
    // manager's close button does (WM_DELETE_WINDOW). Until X no longer shows it.
    void closePanel(int32_t toggle, const std::string& title)
    {
        const std::optional<Window> w = named(title);
        const Rect e = editorOnRoot();
        const int32_t tx = e.left + kToggleLeft + toggle * kToggleStep + 28, ty = e.top + kToggleY;
        const Rect r = w ? onRoot(*w) : Rect{};
        if (w && r.left <= tx && tx < r.right && r.top <= ty && ty < r.bottom) {
            Display* d = x.display();
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = *w;
            close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
            close.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, *w, False, NoEventMask, &close);
            x.sync();
        } else {
            clickToggle(toggle);
        }
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !named(title).has_value(); }, settled))
            << "the panel \"" << title << "\" stays open";
        editortest::delivered(x, settled);
    }
    Rect screen()
    {
        Screen* s = DefaultScreenOfDisplay(x.display());
        return {0, 0, WidthOfScreen(s), HeightOfScreen(s)};
    }
    static bool inside(const Rect& r, const Rect& area)
    {
        return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
    }

};

// With the editor near the screen's corner and low in its middle, each panel
// (the browser opened by Ctrl with the header's Browser button) opens on the
// screen beside the editor, not over it where the screen has room for it (a
// place it remembers from before that is over the editor now is left); the
// second, opened while the first is, does not cover the editor, nor the first
// where the screen has room for both (the browser, with room for neither,
// covers the panel rather than the editor). Every panel's window has its
// name; before the first, no window of the plug-in's stands beside the host's.
// A panel opened beside the compact macro page is not covered when the
// editor grows to its full 580 pixels.
TEST_F(FloatingPanelsInTessel, RealInputEachPanelOpensBesideTheEditorWhereTheHostPutIt)
{
    struct Panel
    {
        int32_t toggle;
        const char* title;
        bool byPageButton; // Ctrl with the header's page button, else the toggle
    };
    const Panel panels[] = {{0, "Modulation", false},
                            {1, "Conditional Trigger", false},
                            {2, "Alternate", false},
                            {3, "Quick Controls", false},
                            {kBrowserToggle, "Browser", true}};
    const std::pair<int32_t, int32_t> places[] = {{40, 40}, {240, 340}};
    EXPECT_EQ(ourTopLevels(), 0) << "a window of the plug-in's stands on the screen beside the editor before any panel";
    for (const auto& [left, top] : places) {
        SCOPED_TRACE(testing::Message() << "the host's window at " << left << ", " << top);
        moveHostTo(left, top);
        const Rect e = editorOnRoot();
        const Rect s = screen();
        for (const Panel& p : panels) {
            SCOPED_TRACE(p.title);
            const Rect r = openPanel(p.toggle, p.title, p.byPageButton);
            EXPECT_TRUE(inside(r, s)) << r;
            // The browser, 436 high, has no room above or below the editor low in the screen's middle.
            const int32_t w = r.right - r.left, h = r.bottom - r.top;
            const bool room = e.top - s.top >= h || s.bottom - e.bottom >= h || e.left - s.left >= w ||
                              s.right - e.right >= w;
            if (room)
                EXPECT_FALSE(r.overlaps(e)) << r << " over the editor at " << e;
            // Nor where the editor grows to when another page opens, below the macro page's compact layout.
            const Rect full{e.left, e.top, e.right, e.top + 580};
            const bool roomBesideFull = e.top - s.top >= h || s.bottom - full.bottom >= h || e.left - s.left >= w ||
                                        s.right - e.right >= w;
            if (roomBesideFull)
                EXPECT_FALSE(r.overlaps(full)) << r << " over the editor at its full height " << full;
            closePanel(p.toggle, p.title);
        }
        // Two at once: the second beside the editor and the first.
        const Rect first = openPanel(0, "Modulation");
        EXPECT_GE(ourTopLevels(), 1) << "the panel's window is not told apart by its class";
        const Rect second = openPanel(3, "Quick Controls");
        EXPECT_TRUE(inside(second, screen())) << second;
        EXPECT_FALSE(second.overlaps(e)) << second << " over the editor at " << e;
        // Room for both below the editor at its full height: side by side there.
        const int32_t below = screen().bottom - (e.top + 580);
        if (below >= (first.bottom - first.top) + (second.bottom - second.top))
            EXPECT_FALSE(second.overlaps(first)) << second << " over the first panel at " << first;
        closePanel(3, "Quick Controls");
        if (top < 100) {
            // The browser has no room beside both: it covers the panel rather than the editor.
            const Rect browser = openPanel(kBrowserToggle, "Browser", true);
            EXPECT_TRUE(inside(browser, s)) << browser;
            EXPECT_FALSE(browser.overlaps(e)) << browser << " over the editor at " << e;
            closePanel(kBrowserToggle, "Browser");
        }
        closePanel(0, "Modulation");
    }
}

// The floating browser closes from the editor and from itself, with a window
// manager and without one (where nothing on the screen gives it a close
// button): a second Ctrl+click on the Browser button, Escape in the panel, and
// a plain click on the Browser button, which shows the browser as the page.
TEST_F(FloatingPanelsInTessel, RealInputTheFloatingBrowserClosesByCtrlClickEscapeAndTheBrowserPage)
{
    const auto gone = [&] {
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !named("Browser").has_value(); }, settled))
            << "the floating browser stays open";
        editortest::delivered(x, settled);
    };
    openPanel(kBrowserToggle, "Browser", true);
    ctrlClickBrowserButton();
    gone();

    // Escape with the panel in front: a click into it gives it the keys.
    const Rect panel = openPanel(kBrowserToggle, "Browser", true);
    x.waitPointerFree();
    x.moveTo(panel.left + 8, panel.bottom - 8);
    editortest::delivered(x, settled);
    x.click();
    editortest::delivered(x, settled);
    x.tapKey(XK_Escape);
    x.sync();
    gone();

    openPanel(kBrowserToggle, "Browser", true);
    const Rect e = editorOnRoot();
    x.waitPointerFree();
    x.moveTo(e.left + kBrowserButtonX, e.top + kHeaderY);
    editortest::delivered(x, settled);
    x.click();
    x.sync();
    gone();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the Browser page did not show";
}

// Ctrl let go at once after the click, as a quick hand does, before the
// editor has taken the click in: the browser opens floating all the same,
// the page staying.
TEST_F(FloatingPanelsInTessel, RealInputACtrlClickLetGoAtOnceOpensTheFloatingBrowser)
{
    ctrlClickBrowserButton(true);
    shownPanel("Browser");
    EXPECT_FALSE(editortest::fullLayoutShown(x, host)) << "the Browser page showed";
    closePanel(kBrowserToggle, "Browser");
}

// The floating browser, opened by Ctrl with the header's Browser button while
// the full layout shows and the screen has no room for its whole height
// below the editor, leaves the editor's keyboard as X showed it before, and
// a click on a key there plays its note.
TEST_F(FloatingPanelsInTessel, RealInputTheFloatingBrowserLeavesTheKeyboardWholeAndPlaying)
{
    moveHostTo(40, 40);
    // The Key Zones page: the full layout, its keyboard strip 76 high at the bottom.
    constexpr int32_t kKeyZonesButtonX = 76 + 32, kStripTop = 504, kStripHeight = 76;
    constexpr int32_t kKeyboardLeft = 72, kKeyboardTop = 516, kC3 = 280;
    x.waitPointerFree();
    {
        const Rect e = editorOnRoot();
        x.moveTo(e.left + kKeyZonesButtonX, e.top + kHeaderY);
    }
    editortest::delivered(x, settled);
    x.click();
    x.sync();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
        << "the Key Zones page did not show";
    editortest::delivered(x, settled);
    const Rect e = editorOnRoot();
    const Rect strip{e.left, e.top + kStripTop, e.left + 800, e.top + kStripTop + kStripHeight};
    // What the screen shows of the strip right of the track ball (which spins
    // once after the layout switch): the keyboard with the strip's frame.
    constexpr int32_t kRightOfBall = 64, kShownWidth = 800 - kRightOfBall;
    const auto shownOnScreen = [&] {
        std::vector<uint32_t> pixels;
        XImage* image = XGetImage(x.display(), DefaultRootWindow(x.display()), strip.left + kRightOfBall, strip.top,
                                  kShownWidth, unsigned(kStripHeight), AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int32_t y = 0; y < kStripHeight; ++y)
            for (int32_t at = 0; at < kShownWidth; ++at)
                pixels.push_back(uint32_t(XGetPixel(image, at, y)) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    };
    // Once the track ball's one spin after the layout switch has ended: two looks alike.
    const auto settledOnScreen = [&] {
        std::vector<uint32_t> last, now;
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                now = shownOnScreen();
                const bool same = !now.empty() && now == last;
                last = now;
                return same;
            },
            settled))
            << "the keyboard strip never came to rest";
        return now;
    };
    const std::vector<uint32_t> before = settledOnScreen();
    ASSERT_FALSE(before.empty());
    const Rect browser = openPanel(kBrowserToggle, "Browser", true);
    EXPECT_TRUE(inside(browser, screen())) << browser;
    EXPECT_FALSE(browser.overlaps(strip)) << browser << " over the keyboard at " << strip;
    EXPECT_GE(browser.bottom - browser.top, 340) << "the browser was made lower than its limit";
    editortest::delivered(x, settled);
    const std::vector<uint32_t> after = settledOnScreen();
    int32_t differing = 0, first = -1;
    for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i] && differing++ == 0)
            first = int32_t(i);
    EXPECT_EQ(differing, 0) << "the keyboard does not show whole beside the floating browser: first at "
                            << kRightOfBall + first % kShownWidth << ", " << first / kShownWidth << " " << std::hex << before[size_t(std::max(first, 0))]
                            << " now " << after[size_t(std::max(first, 0))];

    // A press on C3 plays it: the host renders while the keyboard's loop holds the button.
    float peak = 0.0f;
    int32_t blocks = 0;
    bool letGo = false;
    host.onMasterIdle = [&] {
        if (letGo)
            return;
        host.render(512);
        for (float v : host.outputs()[0])
            peak = std::max(peak, std::fabs(v));
        if (peak > 0.01f || ++blocks >= 400) {
            letGo = true;
            x.buttonUp();
            x.sync();
        }
    };
    x.waitPointerFree();
    x.moveTo(e.left + kKeyboardLeft + kC3 + 10, e.top + kKeyboardTop + 40);
    editortest::delivered(x, settled);
    x.buttonDown();
    x.sync();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return letGo; }, settled)) << "the keyboard's loop never ran";
    if (!letGo) {
        x.buttonUp();
        x.sync();
    }
    settled();
    host.onMasterIdle = nullptr;
    EXPECT_GT(peak, 0.01f) << "C3 played nothing";
    ctrlClickBrowserButton();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !named("Browser").has_value(); }, settled))
        << "the floating browser stays open";
}

// The floating browser, opened by Ctrl with the header's Browser button,
// shows whole on the screen, its window manager's frame included, wherever
// the host put its window: in the screen's top corner, low in its middle
// and with the editor's lower part below the screen; also on a screen lower
// than the browser (the test runs on one too, tests/sampler/editor/CMakeLists.txt).
TEST_F(FloatingPanelsInTessel, RealInputTheFloatingBrowserOpensWholeOnTheScreen)
{
    const Rect s = screen();
    const std::pair<int32_t, int32_t> places[] = {{0, 0}, {std::max(0, s.right - 900), s.bottom / 2}, {0, s.bottom - 200}};
    for (const auto& [left, top] : places) {
        SCOPED_TRACE(testing::Message() << "the host's window at " << left << ", " << top << " on a screen of "
                                        << s.right << " x " << s.bottom);
        moveHostTo(left, top);
        const Rect client = openPanel(kBrowserToggle, "Browser", true);
        const std::optional<Window> w = named("Browser");
        ASSERT_TRUE(w.has_value());
        XWindowAttributes a{};
        const Window frame = testsupport::frameOf(x.display(), *w);
        ASSERT_TRUE(XGetWindowAttributes(x.display(), frame, &a));
        const auto [frameLeft, frameTop] = x.rootOrigin(frame);
        const Rect framed{frameLeft, frameTop, frameLeft + a.width + 2 * a.border_width,
                          frameTop + a.height + 2 * a.border_width};
        EXPECT_TRUE(inside(framed, s)) << framed << ", its client at " << client;
        // Made smaller only by what the screen lacks: as wide as at first.
        EXPECT_EQ(client.right - client.left, kBrowserWidth) << client;
        closePanel(kBrowserToggle, "Browser");
    }
}

} // namespace floatingpanelsrealinput
