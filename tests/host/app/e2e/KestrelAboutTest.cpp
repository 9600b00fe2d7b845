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

// Tessel's about box: the skin's template, its foot at the box's foot (a
// title bar the box draws itself goes above), with the version's and the
// credits' fields on a plain ground.
constexpr int kAboutHeight = 300;
constexpr platform::IRect kVersionField{24, 236, 476, 254}, kCreditsField{24, 264, 476, 280};
constexpr uint32_t kFieldGround = 0x252930;
// Pixels the credits must run by: more than the field is wide, further than
// a run that stops once the text's start shows would go.
constexpr int kCreditsRun = kCreditsField.right - kCreditsField.left + 20;

platform::Bitmap fieldOf(const platform::Bitmap& box, const platform::IRect& field, int top)
{
    return e2e::cropped(box, field.left, top + field.top, field.right - field.left, field.bottom - field.top);
}

// The first and last columns of the field that show anything but its ground
// (-1, -1 for none).
std::pair<int, int> glyphColumns(const platform::Bitmap& field)
{
    int first = -1, last = -1;
    for (int x = 0; x < field.width(); ++x)
        for (int y = 0; y < field.height(); ++y)
            if ((field.at(x, y) & 0xFFFFFF) != kFieldGround) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// By how many pixels the later picture of a line is the earlier moved left
// (what left the field on the left is gone, new text came in on the right);
// 0 when it is no such move.
int leftShift(const platform::Bitmap& earlier, const platform::Bitmap& later)
{
    for (int by = 1; by < earlier.width() / 2; ++by) {
        bool same = true;
        for (int y = 0; y < earlier.height() && same; ++y)
            for (int x = 0; x + by < earlier.width() && same; ++x)
                same = (later.at(x, y) & 0xFFFFFF) == (earlier.at(x + by, y) & 0xFFFFFF);
        if (same)
            return by;
    }
    return 0;
}

TEST_F(KestrelAbout, RealInputAboutTesselShowsTheHostsBoxWithTesselOnItsBottomLine)
{
    const std::filesystem::path dist = std::filesystem::path(KESTREL_PROGRAM).parent_path();
    // In a folder of its own: the home's "Tessel" is the plug-in's settings folder.
    const std::string folder = dir + "/program";
    const std::string program = folder + "/Tessel";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(KESTREL_PROGRAM, program);
    std::filesystem::create_symlink(dist / "Tessel.so", folder + "/Tessel.so");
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
    // Its two lines: the version whole in its field, the credits running by.
    {
        // A field of the box as X shows it now; empty while it is not shown whole.
        const auto fieldNow = [&](const platform::IRect& field) {
            const platform::Bitmap now = e2e::grab(d, box);
            return now.height() >= kAboutHeight && now.width() >= field.right
                       ? fieldOf(now, field, now.height() - kAboutHeight)
                       : platform::Bitmap();
        };
        // The first picture of it on the screen is the painted box, never
        // what was beneath it nor a box half drawn: X shows the box from the
        // moment it is viewable, which the box was when found.
        const platform::Bitmap version = fieldNow(kVersionField);
        ASSERT_GT(version.width(), 0) << "the box is not shown whole";
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/about.png", e2e::grab(d, box), false);
        const auto [firstGlyph, lastGlyph] = glyphColumns(version);
        EXPECT_GT(lastGlyph - firstGlyph, 100) << "no version text";
        EXPECT_LT(lastGlyph, version.width() - 4) << "the version runs to the field's right edge";
        EXPECT_GT(firstGlyph, 0) << "the version starts at the field's left edge";

        // The credits move left, step by step, and go on past where a run
        // that stops once the text's start shows would end.
        platform::Bitmap shown = fieldNow(kCreditsField);
        int moved = 0, changes = 0;
        bool onlyLeft = true;
        e2e::awaitState([&] {
            const platform::Bitmap now = fieldNow(kCreditsField);
            if (now.width() == 0 || now.width() != shown.width() || now == shown)
                return false;
            const int by = leftShift(shown, now);
            onlyLeft = onlyLeft && by > 0;
            moved += by;
            ++changes;
            shown = now;
            return !onlyLeft || moved >= kCreditsRun;
        }, std::chrono::seconds(120));
        EXPECT_TRUE(onlyLeft) << "the credits changed but did not move left (after " << moved << " px)";
        EXPECT_GE(moved, kCreditsRun) << "the credits stopped after " << moved << " px in " << changes << " steps";
        EXPECT_GT(glyphColumns(shown).second, 0) << "the credits ran off and left the line empty";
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
        kill(pid, SIGINT);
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
