// Kestrel's saves that fail, as a musician meets one: "Save Program..." from
// the File menu into a folder that cannot be written to; an alert names the
// file and why, Return closes it, and nothing is left in the folder.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <set>

#include <unistd.h>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/XTestInput.h"

namespace kestrelsaveerrors {

// The alert's first line, "The file could not be saved.", beside its icon,
// and its third, the reason; the path between them lies in a folder of the
// test's own name (checked in the host's own test of the text).
platform::Bitmap firstLine(const platform::Bitmap& alert)
{
    return e2e::cropped(alert, 0, 0, std::min(alert.width(), 260), std::min(alert.height(), 44));
}
platform::Bitmap reasonLine(const platform::Bitmap& alert)
{
    return alert.height() < 80 ? alert : e2e::cropped(alert, 60, 60, std::min(alert.width() - 60, 200), 20);
}

class KestrelSaveErrors : public e2e::KestrelRealInput
{
};

TEST_F(KestrelSaveErrors, RealInputASaveIntoAReadOnlyFolderNamesTheFileAndWhy)
{
    const std::string locked = dir + "/locked";
    std::filesystem::create_directories(locked);
    const std::string program = locked + "/typed.fxp";
    const std::string log = dir + "/kestrel.log";
    // Kestrel starts where the folder is read-only, so it sees it so too.
    const int error = testsupport::readOnlyFolder(locked, [&] {
        const pid_t pid = startShown(log);
        ASSERT_NE(pid, 0) << e2e::readText(log);
        Display* d = input.display();
        e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d)));

        const Window selector = e2e::openSaveProgramSelector(input);
        ASSERT_NE(selector, 0u) << "no menu or no file selector\n" << e2e::readText(log);
        std::set<Window> withSelector = e2e::shownTopLevels(d);
        EXPECT_TRUE(input.typeText(program));
        input.tapKey(XK_Return);
        input.sync();
        const Window alert = e2e::awaitNewWindow(d, withSelector);
        ASSERT_NE(alert, 0u) << "the failed save said nothing\n" << e2e::readText(log);
        // Its client, inside the frame a window manager gives it.
        const Window shown = e2e::clientOf(d, alert);
        const auto ground = [](const platform::Bitmap& p) { return p.at(p.width() - 2, 2) & 0xFFFFFF; };
        e2e::matchShownPicture(d, shown, "kestrel-save-failed.png", ground, "tests/fixtures/host", firstLine);
        if (::geteuid() == 0) // the folder is a read-only mount: "Read-only file system"
            e2e::matchShownPicture(d, shown, "kestrel-save-failed-reason.png", ground, "tests/fixtures/host",
                                   reasonLine);
        e2e::pointInto(input, alert, 10);
        input.tapKey(XK_Return);
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(d, alert));
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    });
    ASSERT_NE(error, 0) << "the folder could not be made read-only";
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

} // namespace kestrelsaveerrors
