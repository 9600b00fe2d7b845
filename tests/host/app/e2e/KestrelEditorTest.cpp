// Kestrel opens Tessel's editor in its editor window, as it does at start,
// below the menu bar's strip: what X shows of the editor there is the
// compact layout's picture, with a window manager and without. Not a first
// start: its Preferences dialog stays above the editor.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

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

// Pixels whose channels differ by more than `tolerance` from the reference's.
int32_t differing(const platform::Bitmap& a, const platform::Bitmap& b, int32_t tolerance)
{
    if (a.width() != b.width() || a.height() != b.height())
        return a.width() * a.height() + 1;
    int32_t count = 0;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            for (int32_t s = 0; s < 24; s += 8)
                if (std::abs(int32_t(a.at(x, y) >> s & 0xFF) - int32_t(b.at(x, y) >> s & 0xFF)) > tolerance) {
                    ++count;
                    break;
                }
    return count;
}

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

    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    unsetenv("QUILLMARK_AUDIO_OUT");
    XCloseDisplay(d);
}

} // namespace kestreleditortest
