#pragma once
// The Browser page of the built Tessel.so's editor in the test host's
// window, reached as a musician reaches it through X: the page's button,
// then the favourite (written before the plug-in reads its favourites) that
// leads to a library folder the test fills; where its parts lie in the
// editor's window, and the windows of its own that X shows beside it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/sampler/browser/PluginDropSupport.h"
#include "tests/support/HandDrag.h"
#include "tests/support/LibraryFavorite.h"
#include "tests/support/XWindows.h"

namespace pluginbrowserpage {

// The page's body stands 8 pixels into the editor's frame, 52 down; its
// right column 572 into the body; the folder view 268 across and 88 down.
constexpr int32_t kBodyLeft = 8, kBodyTop = 60;
constexpr int32_t kBrowserButtonX = 311, kHeaderButtonY = 11;
constexpr int32_t kFavoritesX = kBodyLeft + 572 + 100, kFavoritesY = kBodyTop + 60 + 12;
// The folder view's first row, on its file's icon: a click on the name of
// the row already focused would rename it.
constexpr int32_t kFirstFileX = kBodyLeft + 268 + 16, kFirstFileY = kBodyTop + 88 + 9;
constexpr int32_t kRowHeight = 16;
// The full layout's keyboard strip stands 504 down; its keyboard 72 across
// and 12 down, from C1 with white keys 20 pixels wide: A3 (69) lies at 380.
constexpr int32_t kFullKeyboardLeft = 72, kFullKeyboardTop = 516, kA3 = 380;

using testsupport::shownWindowNamed;
using testsupport::shownWindowWhere;

// A window shown with a name that is none of `known`: one nobody expected,
// such as an alert; 0 while none shows.
inline Window shownWindowNamedOtherThan(Display* d, Window under, const std::vector<std::string>& known)
{
    return shownWindowWhere(
        d, under,
        [&known](const std::string& title) { return std::find(known.begin(), known.end(), title) == known.end(); },
        false);
}

// Windows come and go while the test looks for one: one gone between the
// listing and the question is no error.
inline int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

// A menu shown on X: a viewable window that a window manager does not frame
// (a pop-up), taller than a tip.
inline bool menuShown(Display* d)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    bool shown = false;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return false;
    for (unsigned i = 0; i < count && !shown; ++i) {
        XWindowAttributes a{};
        shown = XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
                a.height > 40;
    }
    if (children)
        XFree(children);
    return shown;
}

// The plug-in with a favourite "Library" that leads to `library` in the
// test's home; a test fills the folder in fillLibrary, before the editor
// opens. The module reads its favourites from the first home of the
// process: each test that uses this runs in a process of its own.
class PluginBrowserPageOnX : public plugindrop::PluginEditorOnX
{
protected:
    void SetUp() override
    {
        library = std::filesystem::path(home.path()) / "library";
        std::filesystem::create_directories(library);
        // What "Delete from Disk" moves goes to a trash in the test's home,
        // never to the user's, which every run of the tests would share.
        ::setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(fillLibrary());
        testsupport::writeLibraryFavorite(home.path(), library);
        PluginEditorOnX::SetUp();
    }
    virtual void fillLibrary() {}
    // What a SmallMachine keeps for the editor to run: the test's home, the
    // fonts and /proc. The tree then shows no folder that other processes change.
    std::vector<std::filesystem::path> machineFolders() const
    {
        std::vector<std::filesystem::path> kept = {std::filesystem::path(home.path())};
        for (const char* fonts : {"/usr/share/fonts", "/etc/fonts", "/proc"})
            if (std::filesystem::exists(fonts))
                kept.emplace_back(fonts);
        return kept;
    }

    void clickOnRoot(int32_t px, int32_t py, unsigned button = 1)
    {
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(origin.first + px, origin.second + py);
        x.click(button);
        x.sync();
    }
    void delivered() { editortest::delivered(x, settled); }
    // The folder list's first row dragged by its icon (a press on the
    // focused row's name would rename it) onto the middle of the key A3,
    // below the black keys: one file there takes that key alone.
    void dragFirstRowOntoA3()
    {
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        const UPoint to(origin.first + kFullKeyboardLeft + kA3 + 10,
                        origin.second + kFullKeyboardTop + plugindrop::kBelowBlackKeys);
        const platform::IPoint from{origin.first + kFirstFileX, origin.second + kFirstFileY};
        std::atomic<bool> resting{false};
        handdrag::handDrag(x, from, to, {}, resting, {}, {}, settled, [] { return true; });
    }
    // The page's favourites menu opened, the entry `downs` rows down chosen
    // by the keys. The menu runs its own loop, which calls the host's idle:
    // the keys are typed from there, once X shows the menu (the plug-in may
    // call the host's idle before its menu is up).
    // `then` runs from the idle calls of the loops that the entry starts.
    void chooseFavoritesEntry(int32_t downs, const std::function<void()>& then = {})
    {
        bool typed = false;
        host.onMasterIdle = [&] {
            if (typed) {
                if (then)
                    then();
                return;
            }
            XSync(x.display(), False);
            const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
            const bool shown = menuShown(x.display());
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
        clickOnRoot(kFavoritesX, kFavoritesY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return typed; }, settled)) << "no menu";
        host.onMasterIdle = nullptr;
    }
    // The Browser page shown by its button, the library chosen from its
    // favourites menu (under "Add to Favorites", "Organize Favorites ..."
    // and a line): the folder view lists it.
    void openLibrary()
    {
        clickOnRoot(kBrowserButtonX, kHeaderButtonY);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return editortest::fullLayoutShown(x, host); }, settled))
            << "the Browser page never showed";
        delivered();
        chooseFavoritesEntry(3);
        delivered();
    }

    // Ctrl held through a click on the header's Browser button, let go once
    // the editor has taken it, as a hand does.
    void ctrlClickBrowserButton()
    {
        const auto origin = x.rootOrigin(Window(host.editorWindow()));
        x.waitPointerFree();
        x.moveTo(origin.first + kBrowserButtonX, origin.second + kHeaderButtonY);
        delivered();
        x.keyDown(XK_Control_L);
        x.click();
        delivered();
        x.keyUp(XK_Control_L);
        x.sync();
    }
    // The Browser in a window of its own, as Ctrl held over a click on the
    // page's button opens it; 0 when none shows.
    Window openBrowserWindow()
    {
        // A click into the editor first: it takes the keyboard, so it hears Ctrl go down.
        clickOnRoot(kBrowserButtonX + 230, kHeaderButtonY);
        if (!testsupport::pumpUntil(
                [&] { return testsupport::hasFocusOnX(x.display(), editortest::hostedRootOnX(x, host)); }, settled)) {
            ADD_FAILURE() << "the click never gave the editor the keyboard";
            return 0;
        }
        delivered();
        ctrlClickBrowserButton();
        Display* d = x.display();
        const XErrorHandler previous = XSetErrorHandler(ignoreVanishedWindows);
        Window panel = 0;
        testsupport::pumpUntil([&] { return (panel = shownWindowNamed(d, DefaultRootWindow(d), "Browser")) != 0; },
                               settled);
        XSetErrorHandler(previous);
        EXPECT_NE(panel, 0u) << "no browser window";
        return panel;
    }

    std::filesystem::path library;
};

} // namespace pluginbrowserpage
