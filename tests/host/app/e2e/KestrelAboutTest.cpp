// Kestrel's about box by real input. The Help menu's "About <plug-in>" asks
// the plug-in to show its own box; a plug-in that has none gets the host's,
// with its name on the bottom line. The plug-in's name is its module's file
// name: a copy of the program named "Tessel" beside Tessel.so shows "Tessel".

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
#include "KestrelPictures.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"

namespace kestrelabouttest {

class KestrelAbout : public e2e::KestrelRealInput
{
};

TEST_F(KestrelAbout, RealInputAboutTesselShowsTheHostsBoxWithTesselOnItsBottomLine)
{
    const std::filesystem::path dist = std::filesystem::path(KESTREL_PROGRAM).parent_path();
    const std::string program = dir + "/Tessel";
    std::filesystem::copy_file(KESTREL_PROGRAM, program);
    std::filesystem::create_symlink(dist / "Tessel.so", dir + "/Tessel.so");
    // Tessel shows a box of its own: the hook answers for it that it has none.
    std::ofstream(dir + "/hook") << "decline about\nsleep 300\n";
    ASSERT_TRUE(e2e::skipFirstStart());
    const std::string log = dir + "/tessel.log";
    setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
    const pid_t pid = e2e::spawnLogged(program, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty());
    Display* d = input.display();
    ASSERT_TRUE(e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d))));

    // Help, and its last entry.
    const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
    ASSERT_NE(menu, 0u) << "no Help menu\n" << e2e::readText(log);
    const auto cornerColour = [](const platform::Bitmap& picture) { return picture.at(2, 2) & 0xFFFFFF; };
    const platform::Bitmap help = e2e::matchShownPicture(d, menu, "help-menu.png", cornerColour);
    const std::set<Window> before = e2e::shownTopLevels(d);
    const auto [mx, my] = input.rootOrigin(menu);
    input.moveTo(mx + 30, my + help.height() - 12);
    input.sync();
    input.click();
    input.sync();

    const Window box = e2e::awaitNewWindow(d, before);
    ASSERT_NE(box, 0u) << "no about box\n" << e2e::readText(log);
    const Window client = e2e::clientOf(d, box);
    ASSERT_TRUE(e2e::awaitManaged(d, client));
    // The host's line: the box's client area, its bottom 25 pixels.
    const auto bottomLine = [](const platform::Bitmap& shown) {
        return shown.height() > 25 ? e2e::cropped(shown, 0, shown.height() - 25, shown.width(), 25) : shown;
    };
    e2e::matchShownPicture(d, client, "about-line-tessel.png", cornerColour, "tests/fixtures/host", bottomLine);
    const platform::Bitmap shown = e2e::grab(d, client);
    ASSERT_GT(shown.height(), 25);

    // A click ends it.
    const auto [bx, by] = input.rootOrigin(client);
    input.moveTo(bx + shown.width() / 2, by + shown.height() / 2);
    input.click();
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(d, box));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// Tessel's own box, as Help > About shows it in Kestrel: centred on
// Kestrel's window and wholly on the screen, below the question Kestrel asks
// meanwhile, and it closes by a click, by Escape and by its close button.
class KestrelOwnAbout : public KestrelAbout
{
protected:
    // Help's last entry: the box it opens (the client within a frame), 0 if none.
    Window openAbout()
    {
        Display* d = input.display();
        const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
        if (!menu)
            return 0;
        XWindowAttributes m{};
        XGetWindowAttributes(d, menu, &m);
        const std::set<Window> before = e2e::shownTopLevels(d);
        const auto [mx, my] = input.rootOrigin(menu);
        input.moveTo(mx + 30, my + m.height - 12);
        input.sync();
        input.click();
        input.sync();
        const Window box = e2e::awaitTitled(d, "About Tessel");
        // The window manager may still be placing it.
        if (box)
            e2e::awaitManaged(d, box);
        return box;
    }
    bool awaitGone(Window box)
    {
        return e2e::awaitState([&] { return !e2e::findTitled(input.display(), "About Tessel"); }) || box == 0;
    }
    // The pointer over the box, and the keyboard with it (without a window
    // manager the keyboard follows the pointer; with one, once it focused the box).
    void pointAt(Window box, int dx, int dy)
    {
        const auto [x, y] = input.rootOrigin(box);
        input.moveTo(x + dx, y + dy);
        input.sync();
        e2e::awaitKeysGoTo(input.display(), box);
    }
};

TEST_F(KestrelOwnAbout, RealInputThePlugInsBoxOpensCentredOnKestrelAndClosesThreeWays)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0);
    Display* d = input.display();
    const Window kestrel = e2e::clientOf(d, e2e::largestTopLevel(d));
    XWindowAttributes k{};
    ASSERT_TRUE(XGetWindowAttributes(d, kestrel, &k));
    const auto [kx, ky] = input.rootOrigin(kestrel);

    Window box = openAbout();
    ASSERT_NE(box, 0u) << "no about box\n" << e2e::readText(log);
    XWindowAttributes b{};
    ASSERT_TRUE(XGetWindowAttributes(d, box, &b));
    {
        const auto [bx, by] = input.rootOrigin(box);
        // The editor fills Kestrel's window below its menu strip.
        EXPECT_NEAR(bx + b.width / 2, kx + k.width / 2, 4);
        EXPECT_NEAR(by + b.height / 2, ky + k.height / 2, 16);
        EXPECT_TRUE(bx >= 0 && by >= 0 && bx + b.width <= DisplayWidth(d, DefaultScreen(d)) &&
                    by + b.height <= DisplayHeight(d, DefaultScreen(d)));
        Window owner = 0;
        EXPECT_TRUE(XGetTransientForHint(d, box, &owner));
        EXPECT_EQ(owner, kestrel);
    }
    // A click on the picture.
    pointAt(box, b.width / 2, b.height / 3);
    input.click();
    input.sync();
    EXPECT_TRUE(awaitGone(box)) << "a click left it open";

    // Escape.
    box = openAbout();
    ASSERT_NE(box, 0u) << e2e::readText(log);
    pointAt(box, b.width / 2, b.height / 3);
    input.tapKey(XK_Escape);
    input.sync();
    EXPECT_TRUE(awaitGone(box)) << "Escape left it open";

    // Its close button: what the window manager's button sends, or without
    // one the button of the title bar the box draws itself.
    box = openAbout();
    ASSERT_NE(box, 0u) << e2e::readText(log);
    if (wmtest::frameOf(d, box) != box) {
        wmtest::askToClose(d, box);
    } else {
        pointAt(box, b.width - 10, 9);
        input.click();
        input.sync();
    }
    EXPECT_TRUE(awaitGone(box)) << "its close button left it open";
    // Kestrel's question, asked while the box is open, stands above it; the
    // box closes by a click once the question is answered.
    box = openAbout();
    ASSERT_NE(box, 0u) << e2e::readText(log);
    {
        const std::set<Window> before = e2e::shownTopLevels(d);
        kill(pid, SIGTERM);
        const Window question = e2e::awaitNewWindow(d, before);
        ASSERT_NE(question, 0u) << e2e::readText(log);
        EXPECT_TRUE(e2e::awaitStackedAbove(d, question, box));
        pointAt(e2e::clientOf(d, question), 10, 4);
        input.tapKey(XK_Escape);
        input.sync();
        ASSERT_TRUE(e2e::awaitGone(d, question)) << "the question stays";
        // Kestrel's window, active again, leaves the box above it.
        EXPECT_TRUE(e2e::awaitStackedAbove(d, box, kestrel));
    }

    pointAt(box, b.width / 2, b.height / 3);
    input.click();
    input.sync();
    EXPECT_TRUE(awaitGone(box)) << "a click after the question left it open";
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/after-about.png", e2e::grab(d, DefaultRootWindow(d)), false);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelabouttest
