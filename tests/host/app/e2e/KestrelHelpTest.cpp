// Help in Kestrel by real input: Help > Help... opens the plug-in's manual,
// or, where the manual is not installed, says so in a window and on the
// terminal with the folder it belongs in; a web page no browser opens is told
// in a window with the opener's reason.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"

namespace kestrelhelptest {

class KestrelHelp : public e2e::KestrelRealInput
{
};

TEST_F(KestrelHelp, RealInputHelpWithoutAManualSaysWhereItBelongs)
{
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    ASSERT_TRUE(e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d))));

    // "Help...", the Help menu's first entry.
    const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
    ASSERT_NE(menu, 0u) << "no Help menu\n" << e2e::readText(log);
    const std::set<Window> withMenu = e2e::shownTopLevels(d);
    const auto [mx, my] = input.rootOrigin(menu);
    input.moveTo(mx + 30, my + 10);
    input.sync();
    input.click();
    input.sync();
    const Window alert = e2e::awaitNewWindow(d, withMenu);
    ASSERT_NE(alert, 0u) << "Help showed nothing\n" << e2e::readText(log);
    const std::string folder =
        (std::filesystem::canonical(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so")).parent_path() /
         "Documentation")
            .string();
    EXPECT_NE(e2e::readText(log).find("Tessel: The manual \"Tessel_1_Manual.pdf\" is not installed: Tessel looks for "
                                      "it in \"" + folder + "\""),
              std::string::npos)
        << e2e::readText(log);
    e2e::pointInto(input, alert, 10);
    input.tapKey(XK_Return);
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(d, alert));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

TEST_F(KestrelHelp, RealInputAHomePageNoBrowserOpensIsToldInAWindow)
{
    // A desktop with no web browser: none known to the desktop's opener, none
    // named for it.
    const std::string none = dir + "/no-applications";
    std::filesystem::create_directories(none);
    setenv("XDG_DATA_HOME", none.c_str(), 1);
    setenv("XDG_DATA_DIRS", none.c_str(), 1);
    setenv("BROWSER", (none + "/no-browser").c_str(), 1);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    unsetenv("BROWSER");
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    ASSERT_TRUE(e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d))));

    // "Quillmark Home Page", below "Help..." and a separator.
    const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
    ASSERT_NE(menu, 0u) << "no Help menu\n" << e2e::readText(log);
    const std::set<Window> withMenu = e2e::shownTopLevels(d);
    const auto [mx, my] = input.rootOrigin(menu);
    input.moveTo(mx + 30, my + 41);
    input.sync();
    input.click();
    input.sync();
    const Window alert = e2e::awaitNewWindow(d, withMenu);
    ASSERT_NE(alert, 0u) << "the Home Page showed nothing\n" << e2e::readText(log);
    const auto cornerColour = [](const platform::Bitmap& picture) { return picture.at(2, 2) & 0xFFFFFF; };
    e2e::matchShownPicture(d, e2e::clientOf(d, alert), "home-page-no-browser.png", cornerColour);
    EXPECT_NE(e2e::readText(log).find("xdg-open: no method available for opening 'https://www.quillmark.com/'"),
              std::string::npos)
        << e2e::readText(log);
    e2e::pointInto(input, alert, 10);
    input.tapKey(XK_Return);
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(d, alert));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelhelptest
