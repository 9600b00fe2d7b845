// Kestrel opens Tessel's editor in its editor window, as it does at start,
// below the menu bar's strip: what X shows of the editor there is the
// compact layout's picture, with a window manager and without; a click on a
// page of the full layout grows Kestrel's window with the editor. Not a first
// start: its Preferences dialog stays above the editor. Keys typed into the
// editor reach it once: a text field types each letter once and Backspace
// edits the text, and no key the editor took drives Kestrel's menu bar.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Menu.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace kestreleditortest {

// The first window below `w` named `name`; 0 when none is.
Window findNamed(Display* d, Window w, const char* name)
{
    char* found = nullptr;
    if (XFetchName(d, w, &found) && found) {
        const bool same = std::strcmp(found, name) == 0;
        XFree(found);
        if (same)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr, hit = 0;
    unsigned count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !hit; ++i)
            hit = findNamed(d, children[i], name);
        if (children)
            XFree(children);
    }
    return hit;
}

// The window's pixels, 0xRRGGBB; empty when X gives none.
platform::Bitmap capture(Display* d, Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return platform::Bitmap(1, 1);
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return platform::Bitmap(1, 1);
    platform::Bitmap out(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out.at(x, y) = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

using e2e::differing;

// Waits until the "Plugin Editor" window shows the reference picture (its size
// and, but for a hundredth of its pixels, its colours); false when it never does.
bool awaitPicture(Display* d, Window& editor, const char* reference)
{
    platform::Bitmap expected;
    if (!platform::readImageFile(testsupport::sourcePath("tests/fixtures/tessel-skin") + "/" + reference, expected)) {
        ADD_FAILURE() << "no reference " << reference;
        return false;
    }
    int32_t off = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (!editor)
            editor = findNamed(d, DefaultRootWindow(d), "Plugin Editor");
        if (editor) {
            off = differing(capture(d, editor), expected, 8);
            if (off < expected.width() * expected.height() / 100)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << reference << ": " << off << " pixels differ";
    return false;
}

constexpr int32_t kCaretPixels = 20;

// Waits until three grabs of the window in a row show the same picture (but
// for a caret's pixels): what it draws has come to rest.
bool awaitSettled(Display* d, Window window)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    platform::Bitmap last = capture(d, window);
    int32_t still = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const platform::Bitmap now = capture(d, window);
        const bool same = now.width() == last.width() && now.height() == last.height() &&
                          differing(now, last, 8) <= kCaretPixels;
        still = same ? still + 1 : 0;
        if (still >= 2)
            return true;
        last = now;
    }
    return false;
}

struct Box
{
    int x, y, w, h;
};
constexpr Box kFilter{297, 98, 126, 15}; // inside the Browser page's Filter field
constexpr Box kNeutral{5, 300, 0, 0}; // the Macro page's bare left edge
constexpr Box kBrowserTab{281, 3, 60, 18}, kMacroTab{417, 3, 60, 18};

class KestrelEditorRealInput : public e2e::KestrelRealInput
{
};

TEST(KestrelEditor, TesselsEditorInKestrelsWindowShowsTheCompactLayout)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    XSetErrorHandler(e2e::ignoreVanishedWindows);
    testsupport::TempHome home;
    const std::string log = home.path() + "/kestrel.log";
    const std::string hook = home.path() + "/hook";
    setenv("QUILLMARK_AUDIO_OUT", (home.path() + "/out.wav").c_str(), 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    ASSERT_TRUE(e2e::skipFirstStart());
    std::ofstream(hook) << "sleep 300\n";
    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    EXPECT_FALSE(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty());

    Window editor = 0;
    EXPECT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png")) << e2e::readText(log);

    // The "Global" page button: the full layout, all of it shown in Kestrel's
    // window (its keyboard at the bottom was cut off before).
    testsupport::XTestInput input;
    ASSERT_TRUE(input.ok());
    int x = 0, y = 0;
    Window child = 0;
    ASSERT_TRUE(editor && XTranslateCoordinates(d, editor, DefaultRootWindow(d), 0, 0, &x, &y, &child));
    input.moveTo(x + 40, y + 11);
    input.click();
    input.sync();
    EXPECT_TRUE(awaitPicture(d, editor, "editor-global-plugin.png")) << e2e::readText(log);

    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    unsetenv("QUILLMARK_AUDIO_OUT");
    XCloseDisplay(d);
}

// In the Browser page's Filter field typed letters land once, Backspace
// deletes one and Ctrl+A selects the text: none of them asks to delete the
// selected programs or drives Kestrel's menu bar. F10 shows the Browser page
// and leaves the menu bar alone.
TEST_F(KestrelEditorRealInput, KeysTypedIntoTheEditorReachItOnce)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    XSetErrorHandler(e2e::ignoreVanishedWindows);
    Window editor = 0;
    ASSERT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png")) << e2e::readText(log);
    const Window program = e2e::clientOf(d, e2e::largestTopLevel(d));
    const std::pair<int, int> origin = input.rootOrigin(editor);
    const int ex = origin.first, ey = origin.second;
    const auto menuBar = [&] {
        const platform::Bitmap all = e2e::grab(d, program);
        return e2e::cropped(all, 0, 0, all.width(), platform::kMenuBarHeight);
    };
    const platform::Bitmap bar = menuBar();
    const std::set<Window> before = e2e::shownTopLevels(d);
    const auto field = [&] { return e2e::cropped(e2e::grab(d, editor), kFilter.x, kFilter.y, kFilter.w, kFilter.h); };
    // A caret may blink in it: a few pixels may differ.
    const auto awaitField = [&](const platform::Bitmap& expected) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (differing(field(), expected, 8) <= kCaretPixels)
                return true;
        return false;
    };

    // Another page shows: most of the editor's pixels change.
    const auto awaitOtherPage = [&](const platform::Bitmap& from) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (differing(e2e::grab(d, editor), from, 8) >= 20000)
                return true;
        return false;
    };
    const auto clickAt = [&](const Box& at) {
        input.moveTo(ex + at.x + at.w / 2, ey + at.y + at.h / 2);
        input.click();
        input.sync();
    };

    clickAt(kBrowserTab);
    ASSERT_TRUE(awaitOtherPage(e2e::grab(d, editor)));
    // The page drawn whole before its field is clicked: a click on a page
    // still being drawn may meet no field yet.
    ASSERT_TRUE(awaitSettled(d, editor)) << "the Browser page never stood still";
    clickAt(kFilter);
    input.moveTo(ex + kNeutral.x, ey + kNeutral.y);
    input.sync();
    // A window manager focuses Kestrel in its own time: keys typed before then go nowhere.
    ASSERT_TRUE(e2e::awaitKeysGoTo(d, program)) << "keys never went to Kestrel's window";
    // The field shows it has the keys by its caret, drawn or not.
    platform::Bitmap empty = field();
    platform::Bitmap typed;
    ASSERT_TRUE(platform::readImageFile(
        testsupport::sourcePath("tests/fixtures/tessel-skin") + "/kestrel-filter-nc-home.png", typed));
    ASSERT_TRUE(input.typeText("nc-home"));
    input.sync();
    EXPECT_TRUE(awaitField(typed)) << "the field shows other text than nc-home (" << differing(field(), typed, 8)
                                    << " pixels differ)";
    input.tapKey(XK_BackSpace);
    input.sync();
    const platform::Bitmap shorter = typed;
    const auto until2 = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until2 && differing(field(), shorter, 8) <= kCaretPixels)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(input.typeText("e")); // one letter less, one more: the same text again
    input.sync();
    EXPECT_TRUE(awaitField(typed)) << "Backspace did not delete one letter";
    input.tapKey(XK_a, ControlMask);
    input.tapKey(XK_BackSpace);
    input.sync();
    EXPECT_TRUE(awaitField(empty)) << "Ctrl+A and Backspace did not empty the field";
    // A question would be a new top-level window with a name (tooltips have none).
    for (Window w : e2e::shownTopLevels(d))
        if (!before.count(w))
            EXPECT_TRUE(e2e::windowName(d, e2e::clientOf(d, w)).empty()) << e2e::windowName(d, e2e::clientOf(d, w));
    EXPECT_LE(differing(menuBar(), bar, 8), 0) << "a key also drove Kestrel's menu bar";

    // Back on the Macro page, F10 shows the Browser page, and only that.
    clickAt(kMacroTab);
    ASSERT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png"));
    clickAt(kNeutral); // takes the keys, changes nothing
    const platform::Bitmap macro = e2e::grab(d, editor);
    input.tapKey(XK_F10);
    input.sync();
    EXPECT_TRUE(awaitOtherPage(macro)) << "F10 showed no other page";
    EXPECT_LE(differing(menuBar(), bar, 8), 0) << "F10 also entered Kestrel's menu bar";
}

// F10 and F11 with the keys in Kestrel's own window (the editor not clicked
// yet): Kestrel hands them to the editor, which shows its Browser and then
// its Options page. The menu bar stays closed: F10's release does not
// enter it, so it does not swallow the next key.
TEST_F(KestrelEditorRealInput, KeysTheEditorTakesFromKestrelsWindowLeaveTheMenuBarAlone)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    XSetErrorHandler(e2e::ignoreVanishedWindows);
    Window editor = 0;
    ASSERT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png")) << e2e::readText(log);
    const Window program = e2e::clientOf(d, e2e::largestTopLevel(d));
    ASSERT_TRUE(e2e::awaitManaged(d, program));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d, program, &a));
    // On the bar's strip right of its titles: without a window manager the keys follow the pointer.
    const auto [px, py] = input.rootOrigin(program);
    input.moveTo(px + a.width - 10, py + platform::kMenuBarHeight / 2);
    input.sync();
    ASSERT_TRUE(e2e::awaitKeysGoTo(d, program));
    const auto menuBar = [&] {
        const platform::Bitmap all = e2e::grab(d, program);
        return e2e::cropped(all, 0, 0, all.width(), platform::kMenuBarHeight);
    };
    const platform::Bitmap bar = menuBar();
    const std::set<Window> before = e2e::shownTopLevels(d);
    const auto awaitOtherPage = [&](const platform::Bitmap& from) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (differing(e2e::grab(d, editor), from, 8) >= 20000)
                return true;
        return false;
    };
    const platform::Bitmap macro = e2e::grab(d, editor);
    input.tapKey(XK_F10);
    input.sync();
    ASSERT_TRUE(awaitOtherPage(macro)) << "F10 showed no other page\n" << e2e::readText(log);
    const platform::Bitmap browser = e2e::grab(d, editor);
    input.tapKey(XK_F11);
    input.sync();
    EXPECT_TRUE(awaitOtherPage(browser)) << "F11 after F10 did not reach the editor";
    EXPECT_LE(differing(menuBar(), bar, 8), 0) << "F10 also entered Kestrel's menu bar";
    EXPECT_EQ(e2e::shownTopLevels(d), before) << "a menu opened";
}

// The File menu's underlined F: Alt+F opens it, from Kestrel's own window and
// from the editor that has the keys. Escape closes it, and the editor's
// F-keys work at once after, without a click on the editor first. With the
// menu bar entered by Alt alone, SIGTERM still quits.
TEST_F(KestrelEditorRealInput, AltFOpensTheFileMenuAndAfterEscapeTheFKeysReachTheEditor)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    XSetErrorHandler(e2e::ignoreVanishedWindows);
    Window editor = 0;
    ASSERT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png")) << e2e::readText(log);
    const Window program = e2e::clientOf(d, e2e::largestTopLevel(d));
    ASSERT_TRUE(e2e::awaitManaged(d, program));
    const auto awaitOtherPage = [&](const platform::Bitmap& from) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (differing(e2e::grab(d, editor), from, 8) >= 20000)
                return true;
        return false;
    };
    // Alt+F opens a menu, Escape closes it, and F-key `next` then shows another page.
    const auto altFEscapeAndKey = [&](KeySym next, const char* where) {
        SCOPED_TRACE(where);
        const std::set<Window> before = e2e::shownTopLevels(d);
        input.tapKey(XK_f, Mod1Mask);
        input.sync();
        const Window menu = e2e::awaitNewWindow(d, before);
        ASSERT_NE(menu, 0u) << "Alt+F opened no menu\n" << e2e::readText(log);
        input.tapKey(XK_Escape);
        input.sync();
        ASSERT_TRUE(e2e::awaitGone(d, menu)) << "Escape left the menu open";
        const platform::Bitmap shown = e2e::grab(d, editor);
        input.tapKey(next);
        input.sync();
        EXPECT_TRUE(awaitOtherPage(shown)) << "the F-key after the menu did not reach the editor";
        EXPECT_EQ(e2e::shownTopLevels(d), before) << "a menu is still open";
    };

    // The keys in Kestrel's window: the pointer on the bar's strip right of its titles.
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d, program, &a));
    const auto [px, py] = input.rootOrigin(program);
    input.moveTo(px + a.width - 10, py + platform::kMenuBarHeight / 2);
    input.sync();
    ASSERT_TRUE(e2e::awaitKeysGoTo(d, program));
    altFEscapeAndKey(XK_F7, "keys in Kestrel's window");

    // The keys in the editor: a click on its Macro page's button.
    const auto [ex, ey] = input.rootOrigin(editor);
    input.moveTo(ex + kMacroTab.x + kMacroTab.w / 2, ey + kMacroTab.y + kMacroTab.h / 2);
    input.click();
    input.sync();
    ASSERT_TRUE(awaitPicture(d, editor, "macro-editor-plugin.png"));
    altFEscapeAndKey(XK_F11, "keys in the editor");

    // Alt alone in Kestrel's window enters the menu bar, whose titles then
    // have the keys: SIGTERM still quits at once.
    const platform::Bitmap barBefore = e2e::cropped(e2e::grab(d, program), 0, 0, a.width, platform::kMenuBarHeight);
    input.moveTo(px + a.width - 10, py + platform::kMenuBarHeight / 2);
    input.sync();
    ASSERT_TRUE(e2e::awaitKeysGoTo(d, program));
    input.tapKey(XK_Alt_L);
    input.sync();
    ASSERT_TRUE(e2e::awaitState([&] {
        return differing(e2e::cropped(e2e::grab(d, program), 0, 0, a.width, platform::kMenuBarHeight), barBefore, 8) > 0;
    })) << "Alt alone did not enter the menu bar";
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestreleditortest
