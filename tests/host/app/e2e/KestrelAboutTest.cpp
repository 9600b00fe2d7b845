// Kestrel's about box by real input. The Help menu's "About <plug-in>" asks
// the plug-in to show its own box; a plug-in that has none gets the host's,
// with its name on the bottom line. The plug-in's name is its module's file
// name: a copy of the program named "Tessel" beside Tessel.so shows "Tessel".

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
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
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Display* d = input.display();

    // Help, and its last entry.
    const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
    ASSERT_NE(menu, 0u) << "no Help menu\n" << e2e::readText(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const platform::Bitmap help = e2e::grab(d, menu);
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/help-menu.png", help, false);
    fieldtest::matchReferencePicture(help, "help-menu.png", help.at(2, 2) & 0xFFFFFF, "tests/fixtures/host");
    const std::set<Window> before = e2e::shownTopLevels(d);
    const auto [mx, my] = input.rootOrigin(menu);
    input.moveTo(mx + 30, my + help.height() - 12);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    input.click();
    input.sync();

    const Window box = e2e::awaitNewWindow(d, before);
    ASSERT_NE(box, 0u) << "no about box\n" << e2e::readText(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const Window client = e2e::clientOf(d, box);
    const platform::Bitmap shown = e2e::grab(d, client);
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/about-box.png", shown, false);
    // The host's line: the box's client area, its bottom 25 pixels.
    ASSERT_GT(shown.height(), 25);
    const platform::Bitmap line = e2e::cropped(shown, 0, shown.height() - 25, shown.width(), 25);
    fieldtest::matchReferencePicture(line, "about-line-tessel.png", line.at(2, 2) & 0xFFFFFF, "tests/fixtures/host");

    // A click ends it.
    const auto [bx, by] = input.rootOrigin(client);
    input.moveTo(bx + shown.width() / 2, by + shown.height() / 2);
    input.click();
    input.sync();
    for (int i = 0; i < 250 && e2e::shownTopLevels(d).count(box); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(e2e::shownTopLevels(d).count(box));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelabouttest
