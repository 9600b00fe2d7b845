// What Kestrel tells in its alerts, as a musician meets them by the File
// menu: "Save as Default Bank" says where the bank went.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"

namespace kestrelmessagestest {

namespace fs = std::filesystem;

constexpr int kSaveDefaultBankRow = 100; // in the File menu

// The alert's lower part: its last text line and the OK button, below the
// lines that hold the test's own folder.
platform::Bitmap lowerPart(const platform::Bitmap& alert)
{
    const int height = std::min(alert.height(), 72);
    return e2e::cropped(alert, 0, alert.height() - height, alert.width(), height);
}

uint32_t ground(const platform::Bitmap& p) { return p.at(p.width() - 2, 2) & 0xFFFFFF; }

class KestrelMessages : public e2e::KestrelRealInput
{
protected:
    // The alert that opens after `before`, its picture's lower part matched
    // with `reference`, closed by Return.
    void matchAlertAndClose(const std::set<Window>& before, const char* reference, const std::string& log)
    {
        ASSERT_FALSE(before.empty()) << "no File menu";
        Display* d = input.display();
        const Window alert = e2e::awaitNewWindow(d, before);
        ASSERT_NE(alert, 0u) << "no alert\n" << e2e::readText(log);
        const Window shown = e2e::clientOf(d, alert);
        e2e::awaitManaged(d, shown);
        e2e::matchShownPicture(d, shown, reference, ground, "tests/fixtures/host", lowerPart);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/whole-" + reference, e2e::grab(d, shown), false);
        e2e::pointInto(input, alert, 10);
        input.tapKey(XK_Return);
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(d, alert));
    }
};

// Kestrel beside a copy of the plug-in: the default bank lands beside that
// copy, and an alert names it there.
TEST_F(KestrelMessages, RealInputSaveAsDefaultBankSaysWhereItWasSaved)
{
    const std::string app = dir + "/app";
    fs::create_directories(app);
    const std::string program = app + "/Kestrel";
    fs::copy_file(KESTREL_PROGRAM, program);
    fs::copy_file(fs::canonical(fs::path(KESTREL_PROGRAM).replace_extension(".so")), app + "/Kestrel.so");
    ASSERT_TRUE(e2e::skipFirstStart());
    const std::string log = dir + "/kestrel.log";
    setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
    const pid_t pid = e2e::spawnLogged(program, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    ends = std::make_unique<e2e::EndsWithTest>(pid);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty());
    Display* d = input.display();
    e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d)));
    matchAlertAndClose(e2e::chooseFromFileMenu(input, kSaveDefaultBankRow), "kestrel-default-bank-saved.png", log);
    EXPECT_TRUE(fs::exists(app + "/tesseldef.fxb"));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelmessagestest
