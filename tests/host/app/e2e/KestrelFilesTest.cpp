// Kestrel's program files by real input, as a musician saves one: "Save
// Program..." from the File menu, a name typed into the file selector,
// Return; our test host then reads the file back as the plug-in's program.
// The selector starts in the user's home, then in the folder last used,
// never in the program's own folder.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/LibraryFavorite.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace {

uint32_t bigEndian(const std::vector<char>& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8
           | uint32_t(uint8_t(b[at + 3]));
}

} // namespace

class KestrelFiles : public e2e::KestrelRealInput
{
protected:
    // Kestrel after its first start, its log's "editor window " line once the editor is up.
    std::string startToEditor(pid_t& pid)
    {
        log = dir + "/kestrel.log";
        EXPECT_TRUE(e2e::skipFirstStart());
        pid = start(log);
        if (pid == 0)
            return {};
        std::string editor = e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120));
        Display* d = input.display();
        e2e::awaitManaged(d, e2e::clientOf(d, e2e::largestTopLevel(d)));
        return editor;
    }

    std::string log;
};

TEST_F(KestrelFiles, RealInputSavesTheProgramWhoseNameWasTyped)
{
    const std::string program = dir + "/typed.fxp";
    pid_t pid = 0;
    const std::string editor = startToEditor(pid);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    ASSERT_FALSE(editor.empty()) << e2e::readText(log);

    const Window selector = e2e::openSaveProgramSelector(input);
    ASSERT_NE(selector, 0u) << "no menu or no file selector\n" << e2e::readText(log);
    EXPECT_TRUE(input.typeText(program));
    input.tapKey(XK_Return);
    input.sync();
    e2e::awaitState([&] { return std::filesystem::exists(program); });
    ASSERT_TRUE(std::filesystem::exists(program)) << e2e::readText(log);

    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    // The probe below asks nothing on the screen.
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);

    // An opaque program of this plug-in, which it takes back.
    std::ifstream in(program, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 60u);
    EXPECT_EQ(std::string(bytes.data(), 4), "CcnK");
    EXPECT_EQ(std::string(bytes.data() + 8, 4), "FPCh");
    EXPECT_EQ(bigEndian(bytes, 4), bytes.size() - 8);
    const uint32_t chunkSize = bigEndian(bytes, 56);
    ASSERT_EQ(size_t(chunkSize) + 60, bytes.size());
    VstTestHost probe;
    ASSERT_TRUE(probe.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    EXPECT_EQ(int32_t(bigEndian(bytes, 16)), probe.effect()->uniqueID);
    probe.start();
    std::vector<char> chunk(bytes.begin() + 60, bytes.end());
    EXPECT_EQ(probe.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()), 1);
}

TEST_F(KestrelFiles, RealInputTheSelectorStartsAtHomeThenInTheLastFolder)
{
    namespace fs = std::filesystem;
    const std::string userHome = dir + "/user";
    const std::string other = dir + "/songs";
    fs::create_directories(userHome);
    fs::create_directories(other);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", userHome.c_str(), 1);
    pid_t pid = 0;
    const std::string editor = startToEditor(pid);
    setenv("HOME", oldHome.c_str(), 1);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    ASSERT_FALSE(editor.empty()) << e2e::readText(log);

    // "Save Program..." with a typed name: the file lands in the folder the selector shows.
    const auto saveAs = [&](const std::string& typed, const std::string& expected) {
        const Window selector = e2e::openSaveProgramSelector(input);
        ASSERT_NE(selector, 0u) << "no menu or no file selector\n" << e2e::readText(log);
        EXPECT_TRUE(input.typeText(typed));
        input.tapKey(XK_Return);
        input.sync();
        e2e::awaitState([&] { return fs::exists(expected); });
        ASSERT_TRUE(fs::exists(expected)) << typed << "\n" << e2e::readText(log);
        ASSERT_TRUE(e2e::awaitGone(input.display(), selector));
    };
    const fs::path programFolder = fs::path(KESTREL_PROGRAM).parent_path();
    saveAs("first.fxp", userHome + "/first.fxp");
    saveAs(other + "/second.fxp", other + "/second.fxp");
    saveAs("third.fxp", other + "/third.fxp");
    for (const char* name : {"first.fxp", "third.fxp"})
        EXPECT_FALSE(fs::exists(programFolder / name)) << name;
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// The shortcut typed fast while the pointer rests on the plug-in's editor:
// its modifier counts as it was when the key went down, not as it is when
// the key is taken from the queue.
TEST_F(KestrelFiles, RealInputCtrlSOverTheEditorOpensTheSaveSelector)
{
    pid_t pid = 0;
    const std::string editor = startToEditor(pid);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    ASSERT_FALSE(editor.empty()) << e2e::readText(log);
    const Window plugView = Window(std::strtoul(editor.c_str(), nullptr, 10));
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(input.display(), plugView, &a));
    const auto [x, y] = input.rootOrigin(plugView);
    input.moveTo(x + a.width / 2, y + a.height / 2);
    input.sync();
    e2e::awaitKeysGoTo(input.display(), e2e::clientOf(input.display(), e2e::largestTopLevel(input.display())));
    std::set<Window> before = e2e::shownTopLevels(input.display());
    // Typed fast: Ctrl is up again before Kestrel takes the S from its queue.
    input.tapKey(XK_s, ControlMask);
    input.sync();
    const Window selector = e2e::awaitNewWindow(input.display(), before);
    EXPECT_NE(selector, 0u) << "Ctrl+S opened nothing\n" << e2e::readText(log);
    if (selector) {
        e2e::pointInto(input, selector, 10);
        input.tapKey(XK_Escape);
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(input.display(), selector));
    }
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// A program Kestrel saves (File > Save Program..., the path typed) into the
// folder the editor's Browser page lists shows in its list without
// Refresh: the page notices the folder changed, though Kestrel, not the
// plug-in, wrote the file.
TEST_F(KestrelFiles, RealInputAProgramSavedIntoTheFolderTheBrowserListsShowsThere)
{
    namespace fs = std::filesystem;
    const fs::path library = fs::path(dir) / "library";
    fs::create_directories(library / "Drums");
    testsupport::writeLibraryFavorite(dir, library);
    pid_t pid = 0;
    const std::string shown = startToEditor(pid);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    ASSERT_FALSE(shown.empty()) << e2e::readText(log);
    const Window editor = Window(std::strtoul(shown.c_str(), nullptr, 10));
    Display* d = input.display();
    const auto clickEditor = [&](int x, int y) {
        const auto [ex, ey] = input.rootOrigin(editor);
        input.moveTo(ex + x, ey + y);
        input.click();
        input.sync();
    };
    // The Browser and Key Zones pages' buttons, the Browser's favourites
    // menu, and in its folder view the names of the first three rows.
    constexpr int kBrowserTabX = 311, kKeyZonesTabX = 108, kTabY = 12;
    constexpr int kFavoritesX = 8 + 572 + 100, kFavoritesY = 60 + 60 + 12;
    const auto rows = [](const platform::Bitmap& whole) { return e2e::cropped(whole, 304, 149, 242, 48); };
    const auto ground = [](const platform::Bitmap& picture) { return picture.at(picture.width() - 2, 40) & 0xFFFFFF; };

    // The rows once they differ from `from` and hold still a tenth of a second.
    const auto rowsChangedFrom = [&](const platform::Bitmap& from) {
        platform::Bitmap last = rows(e2e::grab(d, editor)), now;
        e2e::awaitState([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = rows(e2e::grab(d, editor));
            const bool still = e2e::differing(now, last, 0) == 0 && e2e::differing(now, from, 8) > 0;
            last = now;
            return still;
        });
        return now;
    };

    const int32_t compact = e2e::grab(d, editor).height();
    clickEditor(kBrowserTabX, kTabY);
    ASSERT_TRUE(e2e::awaitState([&] { return e2e::grab(d, editor).height() > compact; }))
        << "the click showed no Browser page";
    const platform::Bitmap first = rowsChangedFrom(platform::Bitmap(1, 1));
    const std::set<Window> before = e2e::shownTopLevels(d);
    clickEditor(kFavoritesX, kFavoritesY);
    ASSERT_NE(e2e::awaitNewWindow(d, before), 0u) << "no favourites menu";
    // Under "Add to Favorites", "Organize Favorites ..." and a line.
    for (int i = 0; i < 3; ++i)
        input.tapKey(XK_Down);
    input.tapKey(XK_Return);
    input.sync();
    const platform::Bitmap listed = rowsChangedFrom(first);
    e2e::matchShownPicture(d, editor, "browser-library-rows.png", ground, "tests/fixtures/host", rows);

    // File > Save Program..., the path typed, Return: the file on disk.
    const auto saveProgram = [&](const fs::path& program) {
        const Window selector = e2e::openSaveProgramSelector(input);
        ASSERT_NE(selector, 0u) << "no menu or no file selector\n" << e2e::readText(log);
        EXPECT_TRUE(input.typeText(program.string()));
        input.tapKey(XK_Return);
        input.sync();
        ASSERT_TRUE(e2e::awaitState([&] { return fs::exists(program); })) << e2e::readText(log);
        ASSERT_TRUE(e2e::awaitGone(d, selector));
    };
    ASSERT_NO_FATAL_FAILURE(saveProgram(library / "Kestrel Saved.fxp"));
    const platform::Bitmap saved = rowsChangedFrom(listed);
    e2e::matchShownPicture(d, editor, "browser-library-rows-saved.png", ground, "tests/fixtures/host", rows);

    // Saved again while the Key Zones page shows: the Browser page lists it
    // when it shows again.
    clickEditor(kKeyZonesTabX, kTabY);
    ASSERT_TRUE(e2e::awaitState([&] { return e2e::differing(rows(e2e::grab(d, editor)), saved, 8) > 0; }))
        << "the click showed no Key Zones page";
    ASSERT_NO_FATAL_FAILURE(saveProgram(library / "Kestrel Away.fxp"));
    clickEditor(kBrowserTabX, kTabY);
    rowsChangedFrom(saved);
    e2e::matchShownPicture(d, editor, "browser-library-rows-saved-away.png", ground, "tests/fixtures/host", rows);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}
