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
protected:
    // Kestrel shown, then the Help menu's entry `row` pixels below the
    // menu's top clicked: the window that came of it, 0 for none.
    Window windowOfHelpEntry(int row)
    {
        log = dir + "/kestrel.log";
        pid = startShown(log);
        Display* d = input.display();
        if (!pid || !e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d)))) {
            ADD_FAILURE() << "Kestrel did not come up\n" << e2e::readText(log);
            return 0;
        }
        const Window menu = e2e::openMenu(input, e2e::kHelpTitle);
        if (!menu) {
            ADD_FAILURE() << "no Help menu\n" << e2e::readText(log);
            return 0;
        }
        const std::set<Window> withMenu = e2e::shownTopLevels(d);
        const auto [mx, my] = input.rootOrigin(menu);
        input.moveTo(mx + 30, my + row);
        input.sync();
        input.click();
        input.sync();
        return e2e::awaitNewWindow(d, withMenu);
    }

    void closeAndQuit(Window shown)
    {
        EXPECT_TRUE(closeWithReturn(shown));
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    }

    std::string log;
    pid_t pid = 0;
};

TEST_F(KestrelHelp, RealInputHelpWithoutAManualSaysWhereItBelongs)
{
    // "Help...", the Help menu's first entry.
    const Window alert = windowOfHelpEntry(10);
    ASSERT_NE(alert, 0u) << "Help showed nothing\n" << e2e::readText(log);
    const std::string folder =
        (std::filesystem::canonical(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so")).parent_path() /
         "Documentation")
            .string();
    EXPECT_NE(e2e::readText(log).find("Tessel: The manual \"Tessel_1_Manual.pdf\" is not installed: Tessel looks for "
                                      "it in \"" + folder + "\""),
              std::string::npos)
        << e2e::readText(log);
    closeAndQuit(alert);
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
    // "Quillmark Home Page", below "Help..." and a separator.
    const Window alert = windowOfHelpEntry(41);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
    unsetenv("BROWSER");
    ASSERT_NE(alert, 0u) << "the Home Page showed nothing\n" << e2e::readText(log);
    const auto cornerColour = [](const platform::Bitmap& picture) { return picture.at(2, 2) & 0xFFFFFF; };
    Display* d = input.display();
    e2e::matchShownPicture(d, e2e::clientOf(d, alert), "home-page-no-browser.png", cornerColour);
    EXPECT_NE(e2e::readText(log).find("xdg-open: no method available for opening 'https://www.quillmark.com/'"),
              std::string::npos)
        << e2e::readText(log);
    closeAndQuit(alert);
}

} // namespace kestrelhelptest
