// What Kestrel tells in its alerts, as a musician meets them by the File
// menu: "Save as Default Bank" says where the bank went; a damaged bank or
// program picked in the file dialog is told once, naming the file.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "tests/host/VstTestHost.h"

namespace kestrelmessagestest {

namespace fs = std::filesystem;

// Rows of the File menu.
constexpr int kLoadProgramRow = 60, kSaveDefaultBankRow = 100, kLoadBankRow = 120;
constexpr const char* kIdlePasses = "Kestrel: editor idle passes: ";

// The alert's lower part: its last text line and the OK button, below the
// lines that hold the test's own folder.
platform::Bitmap lowerPart(const platform::Bitmap& alert)
{
    const int height = std::min(alert.height(), 72);
    return e2e::cropped(alert, 0, alert.height() - height, alert.width(), height);
}

uint32_t ground(const platform::Bitmap& p) { return p.at(p.width() - 2, 2) & 0xFFFFFF; }

// The last count of editor idle passes the log told; 0 before the first.
int lastIdlePasses(const std::string& log)
{
    const size_t at = log.rfind(kIdlePasses);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + std::strlen(kIdlePasses));
}

// Whether the shown top-level window is one a window manager would frame (an
// alert, a dialog), not a tooltip or a menu, which show where the pointer
// rests on the editor. One gone meanwhile is none.
bool isFramed(Display* d, Window top)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(d, e2e::clientOf(d, top), &a) && !a.override_redirect;
}

// A folder whose path is the same wherever the tests run (the alert's lines
// that hold it then wrap alike), removed with its files at the end.
struct FixedFolder
{
    FixedFolder()
    {
        char pattern[] = "/tmp/kestrel-alert-XXXXXX";
        if (mkdtemp(pattern))
            path = pattern;
    }
    ~FixedFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    std::string path;
};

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

// A damaged bank or program picked by the user: one alert, Tessel's, which
// names the file and why; OK closes it, and nothing follows it while the
// editor idles on.
TEST_F(KestrelMessages, RealInputADamagedFilePickedInTheFileDialogIsToldOnceNamingIt)
{
    VstTestHost reference;
    ASSERT_TRUE(reference.load(fs::path(KESTREL_PROGRAM).replace_extension(".so").string())) << reference.error();
    const FixedFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const struct
    {
        int row;
        bool bank;
        const char* file;
        const char* told; // Tessel's line on stderr, up to the file
        const char* why;
        const char* reference;
    } cases[] = {
        {kLoadBankRow, true, "damaged.fxb", "Tessel: The programs in \"", "it was not saved by Tessel",
         "kestrel-damaged-bank.png"},
        {kLoadProgramRow, false, "damaged.fxp", "Tessel: The program in \"", "the program is damaged",
         "kestrel-damaged-program.png"},
    };
    // Tessel's own id and sizes that hold, but no chunk it can read.
    for (const auto& c : cases)
        e2e::writeChunkFile(folder.path + "/" + c.file, c.bank, std::vector<uint8_t>(300, 1), *reference.effect());
    std::ofstream(dir + "/hook") << "probe idles\nsleep 300\n";
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    ASSERT_NE(pid, 0) << e2e::readText(log);
    Display* d = input.display();
    e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d)));
    const std::set<Window> kestrel = e2e::shownTopLevels(d);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.path + "/" + c.file;
        const std::set<Window> withMenu = e2e::chooseFromFileMenu(input, c.row);
        ASSERT_FALSE(withMenu.empty()) << "no File menu";
        const Window selector = e2e::awaitNewWindow(d, withMenu);
        ASSERT_NE(selector, 0u) << "no file selector\n" << e2e::readText(log);
        e2e::pointInto(input, selector, 10);
        EXPECT_TRUE(input.typeText(path));
        input.tapKey(XK_Return);
        input.sync();

        std::set<Window> before = kestrel;
        before.insert(selector);
        const Window alert = e2e::awaitNewWindow(d, before, [d](Window w) { return isFramed(d, w); });
        ASSERT_NE(alert, 0u) << "no alert\n" << e2e::readText(log);
        ASSERT_TRUE(e2e::awaitGone(d, selector));
        const Window shown = e2e::clientOf(d, alert);
        e2e::awaitManaged(d, shown);
        EXPECT_EQ(e2e::windowName(d, shown), "Tessel 1") << "the first alert is not Tessel's";
        // The lines above hold the file's path: the last line and OK are compared.
        e2e::matchShownPicture(d, shown, c.reference, ground, "tests/fixtures/host", lowerPart);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/whole-" + c.reference, e2e::grab(d, shown), false);
        // What the alert says, as Tessel also writes it to the terminal.
        EXPECT_EQ(e2e::countOf(e2e::readText(log), c.told + path + "\" could not be loaded: " + c.why + "."), 1u)
            << e2e::readText(log);

        // OK, at the alert's lower right.
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, shown, &a));
        const auto [left, top] = input.rootOrigin(shown);
        input.moveTo(left + a.width - 48, top + a.height - 20);
        input.sync();
        input.click();
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(d, alert)) << "OK did not close the alert";

        // The editor idles on (a refusal still to be told is told there):
        // no other window comes.
        const int from = lastIdlePasses(e2e::readText(log));
        std::set<Window> more;
        EXPECT_TRUE(e2e::awaitState([&] {
            for (Window w : e2e::shownTopLevels(d))
                if (!kestrel.count(w) && isFramed(d, w))
                    more.insert(w);
            return lastIdlePasses(e2e::readText(log)) >= from + 30;
        })) << "the editor did not idle\n" << e2e::readText(log);
        EXPECT_TRUE(more.empty()) << more.size() << " more windows after the alert, the first titled \""
                                  << e2e::windowName(d, e2e::clientOf(d, *more.begin())) << "\"";
    }
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelmessagestest
