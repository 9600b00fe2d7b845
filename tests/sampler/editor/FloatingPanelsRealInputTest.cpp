// The floating panels of the built Tessel.so in the test host, opened by
// their toggles as a person does (the real pointer through X, with a window
// manager and without), wherever the host put its window: each opens beside
// the editor's window on the screen, covering neither the editor nor the
// panel already open, and has a name. Where the windows are is read from X.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
}

class FloatingPanelsInTessel : public ::testing::Test, protected editortest::TesselInHost
{
protected:
    void SetUp() override
    {
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        const auto wave = std::filesystem::path(home.path()) / "sine.wav";
        writeBytes(wave, sineWave(20000));
        host.canDos.push_back("sizeWindow");
        ASSERT_TRUE(host.load()) << host.error();
        host.start(44100.0f, 512);
        const std::vector<uint8_t> chunk = plainZoneChunk(wave, false);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data())), 1);
        ASSERT_EQ(host.openEditor(), 1);
        ASSERT_TRUE(editortest::waitUntilHostWindowShows(x, host, settled)) << "the host's window never showed";
    }
    void TearDown() override
    {
        if (host.editorWindow())
            host.closeEditor();
    }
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
        // Under a window manager the frame goes there; the window follows inside it.
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] {
                const Rect e = editorOnRoot();
                return std::abs(e.left - left) < 40 && std::abs(e.top - top) < 40;
            },
            settled))
            << "the host's window is at " << editorOnRoot();
        editortest::delivered(x, settled);
    }
    // The viewable window named so (its WM_NAME), anywhere under the root.
    std::optional<Window> named(const std::string& name)
    {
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
    // Opens the panel by its toggle and answers where its window shows.
    Rect openPanel(int32_t toggle, const std::string& title)
    {
        clickToggle(toggle);
        std::optional<Window> w;
        // Placed by a window manager, when one runs, before it is read.
        EXPECT_TRUE(testsupport::pumpUntil(
            [&] { return (w = named(title)).has_value() && testsupport::shownOnX(x.display(), *w); }, settled))
            << "no window named \"" << title << "\" showed";
        return w ? onRoot(*w) : Rect{};
    }
    void closePanel(int32_t toggle)
    {
        clickToggle(toggle);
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
// opens on the screen beside the editor, not over it (a place it remembers
// from before that is over the editor now is left); the second, opened while
// the first is, does not cover the editor, nor the first where the screen has
// room for both. Every panel's window has its name; before the first, no
// window of the plug-in's stands beside the host's.
TEST_F(FloatingPanelsInTessel, RealInputEachPanelOpensBesideTheEditorWhereTheHostPutIt)
{
    struct Panel
    {
        int32_t toggle;
        const char* title;
    };
    const Panel panels[] = {{0, "Modulation"}, {1, "Conditional Trigger"}, {2, "Alternate"}, {3, "Quick Controls"}};
    const std::pair<int32_t, int32_t> places[] = {{40, 40}, {240, 340}};
    EXPECT_EQ(ourTopLevels(), 0) << "a window of the plug-in's stands on the screen beside the editor before any panel";
    for (const auto& [left, top] : places) {
        SCOPED_TRACE(testing::Message() << "the host's window at " << left << ", " << top);
        moveHostTo(left, top);
        const Rect e = editorOnRoot();
        for (const Panel& p : panels) {
            SCOPED_TRACE(p.title);
            const Rect r = openPanel(p.toggle, p.title);
            EXPECT_TRUE(inside(r, screen())) << r;
            EXPECT_FALSE(r.overlaps(e)) << r << " over the editor at " << e;
            closePanel(p.toggle);
        }
        // Two at once: the second beside the editor and the first.
        const Rect first = openPanel(0, "Modulation");
        EXPECT_GE(ourTopLevels(), 1) << "the panel's window is not told apart by its class";
        const Rect second = openPanel(3, "Quick Controls");
        EXPECT_TRUE(inside(second, screen())) << second;
        EXPECT_FALSE(second.overlaps(e)) << second << " over the editor at " << e;
        if (top < 100) // room below the editor for both
            EXPECT_FALSE(second.overlaps(first)) << second << " over the first panel at " << first;
        closePanel(3);
        closePanel(0);
    }
}

} // namespace floatingpanelsrealinput
