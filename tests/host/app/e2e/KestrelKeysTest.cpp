// Where typed keys go in Kestrel, by real input, with a window manager and
// without one (where nobody but the program moves the keyboard): a dialog
// that opens holds the keyboard until it closes, also after a click on
// Tessel's editor took it, and the editor has the keys again once its
// window is in front, without a click on it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KestrelPictures.h"
#include "KestrelRealInput.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"

namespace kestrelkeystest {

namespace fs = std::filesystem;

// Pixels that differ by more than a few steps in a channel.
int32_t differing(const platform::Bitmap& a, const platform::Bitmap& b) { return e2e::differing(a, b, 8); }

// The file selector's bottom rows: the name field, the type choice, the buttons.
platform::Bitmap nameRows(const platform::Bitmap& dialog)
{
    return e2e::cropped(dialog, 0, 222, std::min(dialog.width(), 500), 62);
}

uint32_t faceColour(const platform::Bitmap& picture) { return picture.at(2, 2) & 0xFFFFFF; }

class KestrelKeys : public e2e::KestrelRealInput
{
protected:
    // Kestrel after its first start with HOME in the scratch home; the
    // editor's own X window, 0 when it did not come up.
    Window startWithEditor()
    {
        log = dir + "/kestrel.log";
        userHome = dir + "/user";
        fs::create_directories(userHome);
        const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", userHome.c_str(), 1);
        pid = startShown(log);
        setenv("HOME", oldHome.c_str(), 1);
        if (!pid)
            return 0;
        const std::string editor = e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(5));
        Display* d = input.display();
        program = e2e::clientOf(d, e2e::largestTopLevel(d));
        e2e::awaitManaged(d, program);
        return Window(std::strtoul(editor.c_str(), nullptr, 10));
    }

    // Until two grabs of the window a tenth of a second apart are alike.
    platform::Bitmap settled(Window w)
    {
        platform::Bitmap last = e2e::grab(input.display(), w), now;
        e2e::awaitState([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = e2e::grab(input.display(), w);
            const bool same = differing(now, last) == 0;
            last = now;
            return same;
        });
        return now;
    }

    // A click on the editor at (x, y) of its window: it takes the keys.
    void clickEditor(Window editor, int x, int y)
    {
        const auto [ex, ey] = input.rootOrigin(editor);
        input.moveTo(ex + x, ey + y);
        input.click();
        input.sync();
    }

    // The pointer off every window of Kestrel's: without a window manager
    // the keys then go where the program put them, not where the pointer is.
    void pointerAway()
    {
        Display* d = input.display();
        input.moveTo(DisplayWidth(d, DefaultScreen(d)) - 2, DisplayHeight(d, DefaultScreen(d)) - 2);
        input.sync();
    }

    // File, then the entry `dy` pixels below the menu's top: the window it opens.
    Window fromFileMenu(int dy)
    {
        const std::set<Window> withMenu = e2e::chooseFromFileMenu(input, dy);
        const Window opened = withMenu.empty() ? 0 : e2e::awaitNewWindow(input.display(), withMenu);
        if (opened)
            e2e::awaitManaged(input.display(), e2e::clientOf(input.display(), opened));
        return opened ? e2e::clientOf(input.display(), opened) : 0;
    }

    // The program Kestrel loads at start: one zone on a sine over middle C,
    // played from the pipe QUILLMARK_MIDI_IN names (no input is stored).
    void playOneZoneFromPipe()
    {
        ASSERT_NO_FATAL_FAILURE(loadOneSineZoneAtStart());
        fifo = dir + "/midi-in";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        setenv("QUILLMARK_MIDI_IN", fifo.c_str(), 1);
    }

    std::string log, userHome, fifo;
    pid_t pid = 0;
    Window program = 0;
};

constexpr int kBrowserTabX = 311, kTabY = 12; // the editor's Browser page button
constexpr int kSaveBankRow = 80; // "Save Bank..." in the File menu

// File > Save Bank... after a click on the editor: a click in "File name",
// Backspace, "ph", Ctrl+A and "phrase" show "phrase" in the field, Return
// saves ~/phrase.fxb, and none of the keys reached the editor's Browser
// behind the dialog (its picture is the same after).
TEST_F(KestrelKeys, RealInputTypingIntoTheSaveBankSelectorReachesOnlyTheSelector)
{
    const Window editor = startWithEditor();
    ASSERT_NE(editor, 0u) << e2e::readText(log);
    Display* d = input.display();
    const platform::Bitmap macro = settled(editor);
    clickEditor(editor, kBrowserTabX, kTabY);
    // The Browser page in the full layout, taller than the compact one, drawn whole.
    ASSERT_TRUE(e2e::awaitState([&] { return e2e::grab(d, editor).height() > macro.height(); }))
        << "the click showed no Browser page";
    const platform::Bitmap browser = settled(editor);

    const Window selector = fromFileMenu(kSaveBankRow);
    ASSERT_NE(selector, 0u) << "no file selector\n" << e2e::readText(log);
    const auto [sx, sy] = input.rootOrigin(selector);
    input.moveTo(sx + 250, sy + 239);
    input.click();
    input.sync();
    pointerAway();
    const platform::Bitmap empty = nameRows(settled(selector));
    for (int i = 0; i < 4; ++i)
        input.tapKey(XK_BackSpace);
    ASSERT_TRUE(input.typeText("ph"));
    input.tapKey(XK_a, ControlMask);
    ASSERT_TRUE(input.typeText("phrase"));
    input.sync();
    // Written as a reference only once the typed text shows.
    e2e::awaitState([&] { return differing(nameRows(e2e::grab(d, selector)), empty) > 0; });
    settled(selector);
    e2e::matchShownPicture(d, selector, "keys-save-bank-phrase.png", faceColour, "tests/fixtures/host", nameRows);
    input.tapKey(XK_Return);
    input.sync();
    const std::string saved = userHome + "/phrase.fxb";
    EXPECT_TRUE(e2e::awaitState([&] { return fs::exists(saved); })) << e2e::readText(log);
    EXPECT_TRUE(e2e::awaitGone(d, selector));
    for (const auto& entry : fs::directory_iterator(userHome))
        EXPECT_EQ(entry.path().filename(), "phrase.fxb");
    EXPECT_EQ(differing(settled(editor), browser), 0) << "a key typed into the selector reached the Browser";
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// F-keys reach the editor with the pointer off Kestrel's windows: at the
// start, and after the Preferences (opened by Ctrl+F1 once the editor took
// the keys) closed by Escape without a click on them.
TEST_F(KestrelKeys, RealInputTheEditorAndThePreferencesHaveTheKeysWithoutAClick)
{
    const Window editor = startWithEditor();
    ASSERT_NE(editor, 0u) << e2e::readText(log);
    Display* d = input.display();
    pointerAway();
    const platform::Bitmap macro = settled(editor);
    input.tapKey(XK_F10);
    input.sync();
    EXPECT_TRUE(e2e::awaitState([&] { return differing(e2e::grab(d, editor), macro) > 20000; }))
        << "F10 at the start did not reach the editor";
    const platform::Bitmap browser = settled(editor);

    clickEditor(editor, kBrowserTabX, kTabY);
    input.tapKey(XK_F1, ControlMask);
    input.sync();
    const Window preferences = e2e::awaitTitled(d, "Preferences");
    ASSERT_NE(preferences, 0u) << "Ctrl+F1 in the editor opened no Preferences\n" << e2e::readText(log);
    e2e::awaitManaged(d, preferences);
    pointerAway();
    input.tapKey(XK_Escape);
    input.sync();
    EXPECT_TRUE(e2e::awaitState([&] { return e2e::findTitled(d, "Preferences") == 0; }))
        << "Escape left the Preferences open";

    input.tapKey(XK_F11);
    input.sync();
    EXPECT_TRUE(e2e::awaitState([&] { return differing(e2e::grab(d, editor), browser) > 20000; }))
        << "F11 after the Preferences closed did not reach the editor";
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

// The editor but for the lights at its top right, which light up as notes and resets come.
platform::Bitmap withoutLights(const platform::Bitmap& editor)
{
    return e2e::cropped(editor, 0, 0, std::min(editor.width(), 740), editor.height());
}

// In the Preferences: the number in the Tempo box, and the Close button.
constexpr int kTempoX = 80, kTempoY = 382, kCloseX = 267, kCloseY = 432;

// The Preferences opened by Ctrl+F1 from the editor, which has the keys: a
// click into the Tempo box (its popup slider, for the press), BackSpace three
// times, "96", Return, F10 and F7 reach nothing behind; a right click opens
// the box's field, where BackSpace, "96" and Return set the tempo to 96. No
// key reached the editor: it asked nothing, shows the same page once the
// Preferences closed, and the program's zone still plays.
TEST_F(KestrelKeys, RealInputTypingIntoThePreferencesTempoReachesOnlyThePreferences)
{
    playOneZoneFromPipe();
    const Window editor = startWithEditor();
    unsetenv("QUILLMARK_MIDI_IN");
    ASSERT_NE(editor, 0u) << e2e::readText(log);
    Display* d = input.display();
    pointerAway();
    const platform::Bitmap before = settled(editor);
    input.tapKey(XK_F1, ControlMask);
    input.sync();
    const Window preferences = e2e::awaitTitled(d, "Preferences");
    ASSERT_NE(preferences, 0u) << "Ctrl+F1 in the editor opened no Preferences\n" << e2e::readText(log);
    e2e::awaitManaged(d, preferences);
    const std::set<Window> shown = e2e::shownTopLevels(d);
    const auto origin = input.rootOrigin(preferences);
    const int px = origin.first, py = origin.second;
    // The Tempo box as shown, the width of the box about the number.
    const auto tempoBox = [&] { return e2e::cropped(e2e::grab(d, preferences), kTempoX - 24, kTempoY - 10, 48, 20); };
    const auto typeTempo = [&](unsigned button) {
        input.moveTo(px + kTempoX, py + kTempoY);
        const platform::Bitmap closed = tempoBox();
        input.click(button);
        input.sync();
        // A window manager may hold a click back until it has looked at it,
        // while the keys go on: typing waits for the field to open (a person
        // sees it open first). The left click's popup slider takes no keys.
        if (button == 3)
            EXPECT_TRUE(e2e::awaitState([&] { return differing(tempoBox(), closed) > 0; }))
                << "the right click opened no field";
        for (int i = 0; i < 3; ++i)
            input.tapKey(XK_BackSpace);
        input.typeText("96");
        input.tapKey(XK_Return);
        input.sync();
    };
    typeTempo(1);
    input.tapKey(XK_F10);
    input.tapKey(XK_F7);
    input.sync();
    settled(preferences);
    EXPECT_EQ(e2e::shownTopLevels(d), shown) << "a key opened a window\n" << e2e::readText(log);
    typeTempo(3);
    settled(preferences);
    EXPECT_EQ(e2e::shownTopLevels(d), shown) << "a key opened a window\n" << e2e::readText(log);

    input.moveTo(px + kCloseX, py + kCloseY);
    input.click();
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(d, preferences));
    pointerAway();
    EXPECT_EQ(differing(withoutLights(settled(editor)), withoutLights(before)), 0)
        << "a key typed into the Preferences reached the editor";
    EXPECT_TRUE(e2e::playNote(pid, fifo, dir + "/out.wav")) << e2e::readText(log);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);

    EXPECT_GT(e2e::soundingFrames(dir + "/out.wav"), 1000) << "the zone was gone\n" << e2e::readText(log);
    const std::string settings = e2e::readText(dir + "/Kestrel Standalone/Defaults.xml");
    EXPECT_NE(settings.find("name=\"Tempo\" value=\"96\""), std::string::npos) << settings;
}

// Escape closes what Kestrel opens in front of its editor, the pointer over
// it: the Preferences of the first start (brought to the front by a click),
// those Ctrl+F1 opens, and the question Ctrl+Q asks, which it answers with
// Cancel, Kestrel going on.
TEST_F(KestrelKeys, RealInputEscapeClosesThePreferencesAndTheQuitQuestion)
{
    log = dir + "/kestrel.log";
    pid = start(log);
    ASSERT_NE(pid, 0);
    ends = std::make_unique<e2e::EndsWithTest>(pid);
    Display* d = input.display();
    const Window first = e2e::awaitTitled(d, "Preferences", std::chrono::seconds(120));
    ASSERT_NE(first, 0u) << e2e::readText(log);
    e2e::awaitManaged(d, first);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).empty());
    ASSERT_TRUE(e2e::toFront(input, first));
    EXPECT_TRUE(escapeCloses(first, program)) << "Escape left the first start's Preferences open";

    program = e2e::clientOf(d, e2e::largestTopLevel(d));
    e2e::pointInto(input, program, 100);
    input.tapKey(XK_F1, ControlMask);
    input.sync();
    const Window again = e2e::awaitTitled(d, "Preferences");
    ASSERT_NE(again, 0u) << "Ctrl+F1 opened no Preferences\n" << e2e::readText(log);
    e2e::awaitManaged(d, again);
    EXPECT_TRUE(escapeCloses(again, program)) << "Escape left the Preferences of Ctrl+F1 open";

    e2e::pointInto(input, program, 100);
    const Window question = askToQuit();
    ASSERT_NE(question, 0u) << "Ctrl+Q asked nothing\n" << e2e::readText(log);
    EXPECT_TRUE(escapeCloses(question, program)) << "Escape left the quit question open";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "Escape quit\n" << e2e::readText(log);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelkeystest
