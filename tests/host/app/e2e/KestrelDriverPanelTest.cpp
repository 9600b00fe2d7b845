// The driver's own setup dialog opened from Kestrel's Preferences, driven by
// real input: it shows centred on the desktop while Kestrel's windows keep
// painting and take no clicks, Cancel leaves the driver's settings as they
// were, and a new buffer size confirmed with OK is the size Kestrel plays on
// in, going on in the recording it made before.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "PlainZoneChunk.h"
#include "platform/audio/AudioDevice.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/DialogBox.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RegistryDump.h"

namespace kestreldriverpaneltest {

constexpr uint32_t kPlaybackList = 1101, kBufferHeader = 1027, kHelp = 1053, kOk = 1, kCancel = 2;
constexpr uint32_t kMagenta = 0xFF00FF;
// Tessel's "Options" tab in its editor, from the origin of Kestrel's window
// (the Preferences before it leave it uncovered).
constexpr std::pair<int, int> kOptionsTab{380, 31};

// Pixels of the colour in what the screen shows.
int pixelsOf(Display* display, uint32_t colour)
{
    const platform::Bitmap screen = e2e::grab(display, DefaultRootWindow(display));
    int count = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            count += (screen.at(x, y) & 0xFFFFFF) == colour;
    return count;
}

class KestrelDriverPanel : public e2e::KestrelRealInput
{
protected:
    void SetUp() override
    {
        e2e::KestrelRealInput::SetUp();
        std::ifstream in(std::string(PELLOW_RESOURCES) + "/dialog-121-2048.txt");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(platform::parseDialogTemplate(text.data(), text.size(), setup));
    }

    // A control of the driver's dialog on the root window.
    platform::IRect control(Window dialog, uint32_t id)
    {
        const auto [x, y] = input.rootOrigin(dialog);
        for (const platform::DialogItem& item : setup.items)
            if (item.id == id) {
                const platform::IRect r = platform::dialogUnitsToPixels(setup, item.x, item.y, item.cx, item.cy);
                return {r.left + x, r.top + y, r.right + x, r.bottom + y};
            }
        ADD_FAILURE() << "no control " << id;
        return {};
    }
    void clickAt(int x, int y)
    {
        input.moveTo(x, y);
        input.sync();
        input.click();
        input.sync();
    }
    void clickControl(Window dialog, uint32_t id)
    {
        const platform::IRect r = control(dialog, id);
        clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // "ASIO Control Panel" below the routing matrix; the driver's dialog it opens.
    Window openControlPanel(Window preferences)
    {
        XWindowAttributes a{};
        XGetWindowAttributes(input.display(), preferences, &a);
        const auto [x, y] = input.rootOrigin(preferences);
        clickAt(x + 80, y + a.height - 270);
        Window dialog = 0;
        e2e::awaitState([&] { return (dialog = findSetup()) != 0; });
        return dialog && e2e::awaitManaged(input.display(), dialog) ? dialog : 0;
    }
    // The driver's dialog: its title goes on with the driver's version.
    Window findSetup()
    {
        for (Window top : e2e::shownTopLevels(input.display())) {
            const Window client = e2e::clientOf(input.display(), top);
            if (e2e::windowName(input.display(), client).rfind("ASIO Ombrel Setup", 0) == 0)
                return client;
        }
        return 0;
    }
    bool awaitGone(Window dialog)
    {
        return e2e::awaitState([&] { return findSetup() != dialog; });
    }

    // The plug-in's page tabs right of the Preferences, as the screen shows
    // them, from the origin of Kestrel's window.
    platform::Bitmap tabStrip(int x, int y)
    {
        return e2e::cropped(e2e::grab(input.display(), DefaultRootWindow(input.display())), x + 362, y + 22, 200, 18);
    }

    platform::DialogTemplate setup;
};

TEST_F(KestrelDriverPanel, TheDialogShowsCentredWhileKestrelPaintsCancelKeepsAndOkPlaysOnInTheNewSize)
{
    // A sine zone and a note after the settling, so the WAV shows Kestrel playing on.
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    VstTestHost reference;
    ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    const std::string programFile = dir + "/sine.fxp";
    e2e::writeProgramFile(programFile, chunk, *reference.effect());
    // The notes wait for the file the test writes once OK was pressed.
    const std::string okPressed = dir + "/ok-pressed";
    std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 120000 until " << okPressed
                                 << "\nnote 10 144 60 100\nnote 40 128 60 0\n";
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    Display* d = input.display();

    // The first start opens the Preferences; a click on their empty lower left brings them before the editor.
    const Window preferences = e2e::awaitTitled(d, "Preferences", std::chrono::seconds(120));
    ASSERT_NE(preferences, 0u) << e2e::readText(log);
    ASSERT_TRUE(e2e::awaitManaged(d, preferences));
    ASSERT_TRUE(e2e::toFront(input, preferences)) << "the Preferences stay behind the editor";
    const std::string settingsBefore = testsupport::dumpRegistryTree("SOFTWARE\\ASIO");
    ASSERT_FALSE(settingsBefore.empty());

    Window dialog = openControlPanel(preferences);
    ASSERT_NE(dialog, 0u) << e2e::readText(log);
    // Once raised and drawn: what the screen shows there is the dialog whole.
    platform::Bitmap shown;
    e2e::awaitState([&] {
        shown = e2e::grab(d, dialog);
        const auto [x, y] = input.rootOrigin(dialog);
        return e2e::stackedAbove(d, dialog, preferences)
               && e2e::cropped(e2e::grab(d, DefaultRootWindow(d)), x, y, shown.width(), shown.height()) == shown;
    });
    if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/driver-setup.png", shown, false);
    {
        // Centred on the desktop (a window manager's frame may shift it a
        // little), wholly on the screen, and above the Preferences it was
        // opened from, which stay above the editor: transient for them and
        // stacked over them, so that nothing of it is hidden.
        const auto [x, y] = input.rootOrigin(dialog);
        const int screenWidth = DisplayWidth(d, DefaultScreen(d)), screenHeight = DisplayHeight(d, DefaultScreen(d));
        EXPECT_NEAR(x + shown.width() / 2, screenWidth / 2, 12);
        EXPECT_NEAR(y + shown.height() / 2, screenHeight / 2, 30);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + shown.width() <= screenWidth && y + shown.height() <= screenHeight);
        Window owner = 0;
        EXPECT_TRUE(XGetTransientForHint(d, dialog, &owner));
        EXPECT_EQ(owner, preferences) << e2e::readText(log);
        EXPECT_TRUE(e2e::stackedAbove(d, dialog, preferences));
        const platform::Bitmap screen = e2e::grab(d, DefaultRootWindow(d));
        EXPECT_TRUE(e2e::cropped(screen, x, y, shown.width(), shown.height()) == shown)
            << "a part of the dialog is covered";
    }

    // A window of the test's own covers the screen and goes: what it left on
    // Kestrel's windows is painted over while the driver's dialog waits.
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kMagenta;
        const Window cover = XCreateWindow(d, DefaultRootWindow(d), 0, 0, unsigned(DisplayWidth(d, DefaultScreen(d))),
            unsigned(DisplayHeight(d, DefaultScreen(d))), 0, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(d, cover);
        XSync(d, False);
        ASSERT_TRUE(e2e::awaitState([&] { return pixelsOf(d, kMagenta) > 0; }));
        XDestroyWindow(d, cover);
        XSync(d, False);
        int left = -1;
        e2e::awaitState([&] { return (left = pixelsOf(d, kMagenta)) == 0; });
        EXPECT_EQ(left, 0);
    }

    // A click on the File menu's title of Kestrel's window, which the dialog
    // is modal for, and one on the "Options" tab of the plug-in's editor in
    // it: nothing opens, neither now nor once the dialog is gone, and the
    // editor stays on its page.
    const std::set<Window> beforeClick = e2e::shownTopLevels(d);
    const Window editor = e2e::clientOf(d, e2e::largestTopLevel(d));
    const auto [ex, ey] = input.rootOrigin(editor);
    const platform::Bitmap tabsBefore = tabStrip(ex, ey);
    {
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/screen-with-setup.png", e2e::grab(d, DefaultRootWindow(d)),
                                   false);
        clickAt(ex + e2e::kFileTitle, ey + 9);
        clickAt(ex + kOptionsTab.first, ey + kOptionsTab.second);
    }

    // Cancel: the driver's settings stay byte for byte.
    clickControl(dialog, kCancel);
    ASSERT_TRUE(awaitGone(dialog));
    EXPECT_EQ(testsupport::dumpRegistryTree("SOFTWARE\\ASIO"), settingsBefore);

    // 512 for the playback device, in place, and OK. The dialog opened again
    // is the only window shown since the click: no File menu came after it.
    dialog = openControlPanel(preferences);
    for (Window w : e2e::shownTopLevels(d))
        EXPECT_TRUE(beforeClick.count(w) || e2e::clientOf(d, w) == dialog) << "a window opened by the click";
    ASSERT_NE(dialog, 0u) << "the click's File menu took the press?\n" << e2e::readText(log);
    EXPECT_TRUE(tabStrip(ex, ey) == tabsBefore) << "the editor took the click on its tab";
    // A window manager may still be placing and focusing it.
    ASSERT_TRUE(e2e::awaitManaged(d, dialog));
    e2e::awaitKeysGoTo(d, dialog);
    const platform::IRect header = control(dialog, kBufferHeader), list = control(dialog, kPlaybackList);
    const std::set<Window> beforeEditor = e2e::shownTopLevels(d);
    input.moveTo((header.left + header.right) / 2, list.top + 8);
    input.sync();
    input.doubleClick();
    input.sync();
    {
        // The in-place editor: undecorated (no window manager's frame holds
        // it), at its cell, centred in the column, below the header.
        const Window cell = e2e::awaitNewWindow(d, beforeEditor);
        ASSERT_NE(cell, 0u) << "no in-place editor\n" << e2e::readText(log);
        EXPECT_EQ(e2e::clientOf(d, cell), cell) << "a window manager's frame";
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(d, cell, &a));
        EXPECT_TRUE(a.override_redirect);
        const auto [x, y] = input.rootOrigin(cell);
        EXPECT_NEAR(x + a.width / 2, (header.left + header.right) / 2, 2);
        EXPECT_NEAR(y, list.top + 1, 2);
        EXPECT_GE(y, header.bottom);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/cell-editor.png", e2e::grab(d, DefaultRootWindow(d)), false);
    }
    ASSERT_TRUE(input.typeText("512"));
    input.tapKey(XK_Return);
    input.sync();
    EXPECT_TRUE(e2e::awaitState([&] { return e2e::shownTopLevels(d) == beforeEditor; }))
        << "Return left the in-place editor open";
    // What was recorded until OK stays: the driver's restart goes on in the file.
    ASSERT_TRUE(e2e::awaitRecorded(pid, dir + "/out.wav", 1.0));
    const double recordedBeforeOk = e2e::recordedSeconds(dir + "/out.wav");
    clickControl(dialog, kOk);
    ASSERT_TRUE(awaitGone(dialog));
    ASSERT_TRUE(std::ofstream(okPressed).good());

    // Kestrel took the driver's reset: the blocks after the settling are 512 frames.
    const std::string blocks = e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(60));
    EXPECT_EQ(blocks.rfind("512 frames", 0), 0u) << e2e::readText(log);
    EXPECT_NE(testsupport::dumpRegistryTree("SOFTWARE\\ASIO"), settingsBefore);
    ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).empty());
    e2e::awaitRecorded(pid, dir + "/out.wav", 2.0);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);

    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    size_t sounding = 0;
    for (int16_t sample : wav)
        sounding += sample != 0;
    EXPECT_GT(sounding, 1000u);
    EXPECT_GE(double(wav.size() / format.channels) / format.rate, recordedBeforeOk + 2.0);
    EXPECT_NE(e2e::readText(log).find("recording goes on in \"" + dir + "/out.wav\""), std::string::npos);
}

// Help on a machine with no web browser: xdg-open finds nothing to show the
// page with. A message says so and where the page is, the one place that
// tells the buffer sizes the dialog takes.
TEST_F(KestrelDriverPanel, RealInputHelpWithoutABrowserSaysWhereThePageIs)
{
    const std::string tools = dir + "/tools";
    std::filesystem::create_directories(tools);
    {
        std::ofstream opener(tools + "/xdg-open");
        opener << "#!/bin/sh\n# as xdg-open does with no browser\nexit 3\n";
    }
    std::filesystem::permissions(tools + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (tools + ":" + path).c_str(), 1);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = start(log);
    setenv("PATH", path.c_str(), 1);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    Display* d = input.display();
    const Window preferences = e2e::awaitTitled(d, "Preferences", std::chrono::seconds(120));
    ASSERT_NE(preferences, 0u) << e2e::readText(log);
    ASSERT_TRUE(e2e::awaitManaged(d, preferences));
    ASSERT_TRUE(e2e::toFront(input, preferences)) << "the Preferences stay behind the editor";
    const Window dialog = openControlPanel(preferences);
    ASSERT_NE(dialog, 0u) << e2e::readText(log);
    ASSERT_TRUE(e2e::awaitManaged(d, dialog));

    const std::set<Window> before = e2e::shownTopLevels(d);
    clickControl(dialog, kHelp);
    const Window message = e2e::awaitNewWindow(d, before);
    ASSERT_NE(message, 0u) << "Help failed without a word\n" << e2e::readText(log);
    const std::string page =
        (std::filesystem::path(KESTREL_PROGRAM).parent_path() / "Ombrelsetup.html").string();
    EXPECT_NE(e2e::readText(log).find("No program could show the help page (xdg-open found no web browser for it).\n"
                                      "The help page is \"" + page + "\""),
              std::string::npos)
        << e2e::readText(log);
    e2e::pointInto(input, message, 10);
    input.tapKey(XK_Return);
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(d, message));
    clickControl(dialog, kCancel);
    ASSERT_TRUE(awaitGone(dialog));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestreldriverpaneltest
