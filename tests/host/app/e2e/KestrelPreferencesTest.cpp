// Kestrel's Preferences as a musician meets them: the very first start opens
// them once the audio runs, the plug-in's editor comes to the front, and the
// routing matrix shows the plug-in's outputs on their speakers' colours; the
// dialog and its MIDI port popup show as their reference pictures; the next
// start opens nothing.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "KestrelRealInput.h"
#include "KestrelPictures.h"
#include "KestrelRun.h"
#include "PlainZoneChunk.h"
#include "KestrelWindows.h"
#include "platform/audio/AudioDevice.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"
#include "tests/host/VstTestHost.h"

namespace kestrelpreferencestest {

// What X shows of the window against its reference picture in
// tests/fixtures/host (TESSEL_WRITE_REFERENCES=1 writes it instead: look at
// it whole before committing). Text and the rest alike within the glyph
// tolerance, counted against the pixels that differ from the window's face.
void matchPicture(Display* display, Window window, const char* name)
{
    const platform::Bitmap picture = e2e::matchShownPicture(display, window, name, [](const platform::Bitmap& p) {
        return p.width() > 3 && p.height() > 3 ? p.at(p.width() - 3, p.height() - 3) & 0xFFFFFF : 0;
    });
    ASSERT_GT(picture.width(), 10) << name;
}

// The first row of the routing matrix shown in the picture: the centre of
// the first gray20 run down the "ASIO Output" column; -1 when none shows.
int firstRowCentre(const platform::Bitmap& picture, int x)
{
    for (int y = 0; y < picture.height(); ++y)
        if ((picture.at(x, y) & 0xFFFFFF) == e2e::kGray20) {
            int end = y;
            while (end < picture.height() && (picture.at(x, end) & 0xFFFFFF) == e2e::kGray20)
                ++end;
            return (y + end) / 2;
        }
    return -1;
}

// Frames of the WAV from its first sound on: whether the left channel stays
// silent while the right one plays. Kestrel's log tells what it did when not.
void expectOnTheRightOnly(const std::string& path, const std::string& log)
{
    SCOPED_TRACE(path + "\n" + e2e::readText(log));
    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(path, format, wav));
    ASSERT_EQ(format.channels, 2);
    size_t left = 0, right = 0;
    for (size_t f = 0; f + 1 < wav.size(); f += 2) {
        left += wav[f] != 0;
        right += wav[f + 1] != 0;
    }
    EXPECT_EQ(left, 0u);
    EXPECT_GT(right, 1000u);
}

// Stretches of sound in the WAV's left channel, 0.1 s of silence apart; -1 without a WAV.
int soundsIn(const std::string& path)
{
    platform::audio::Format format;
    std::vector<int16_t> wav;
    if (!platform::audio::readWav16(path, format, wav) || format.channels != 2)
        return -1;
    int sounds = 0;
    size_t last = 0;
    bool any = false;
    for (size_t f = 0; f < wav.size() / 2; ++f) {
        if (wav[f * 2] == 0)
            continue;
        if (!any || f - last > size_t(format.rate / 10))
            ++sounds;
        any = true;
        last = f;
    }
    return sounds;
}
// A driver in the list whose module is no module: it never loads.
void registerBrokenDriver(const std::string& dir)
{
    using namespace platform;
    const std::string id = "{5EC0A1E2-0B0B-4C3D-9E8F-7A6B5C4D3E2F}", module = dir + "/Broken.so";
    std::ofstream(module) << "not a module\n";
    RegistryKey server, driver;
    ASSERT_EQ(
        Registry::createKey(RegistryRoot::ClassesRoot, "CLSID\\" + id + "\\InprocServer32", kKeyAllAccess, server),
        kRegSuccess);
    ASSERT_EQ(Registry::setValue(server, "", kRegSz, module.c_str(), uint32_t(module.size() + 1)), kRegSuccess);
    ASSERT_EQ(Registry::createKey(RegistryRoot::LocalMachine, "SOFTWARE\\ASIO\\ASIO Broken", kKeyAllAccess, driver),
        kRegSuccess);
    ASSERT_EQ(Registry::setValue(driver, "CLSID", kRegSz, id.c_str(), uint32_t(id.size() + 1)), kRegSuccess);
}
class KestrelPreferences : public e2e::KestrelRealInput
{
protected:
    // The Preferences of a first start, once the editor's window is up; 0 when they never show.
    Window awaitPreferences(pid_t pid, const std::string& log)
    {
        if (e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty())
            return 0;
        return awaitShown(e2e::awaitTitled(input.display(), "Preferences"));
    }

    // The window once the window manager placed it; 0 for none.
    Window awaitShown(Window window)
    {
        return window && e2e::awaitManaged(input.display(), window) ? window : 0;
    }

    void toFront(Window dialog)
    {
        EXPECT_TRUE(e2e::toFront(input, dialog)) << "the dialog stays behind the editor";
    }

    // A click on the "MIDI Input" choice; the popup it opens, 0 when none does.
    Window openPortPopup(Window dialog)
    {
        const auto [x, y] = input.rootOrigin(dialog);
        const std::set<Window> before = e2e::shownTopLevels(input.display());
        input.moveTo(x + 100, y + 285);
        input.click();
        input.sync();
        return e2e::awaitNewWindow(input.display(), before);
    }
};

TEST_F(KestrelPreferences, RealInputFirstStartOpensThemOnceWithTheRoutingOnSpeakerColours)
{
    const std::string log = dir + "/first.log";
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    {
        const e2e::EndsWithTest ends(pid);
        const Window dialog = awaitPreferences(pid, log);
        ASSERT_NE(dialog, 0u) << e2e::readText(log);
        platform::Bitmap picture;
        e2e::awaitState([&] {
            picture = e2e::grab(input.display(), dialog);
            return picture.width() > 100 && e2e::speakerBands(picture, 30).find("LRL") != std::string::npos;
        });
        ASSERT_GT(picture.width(), 100);
        platform::writePngFile(dir + "/preferences.png", picture, false);
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/preferences.png", picture, false);
        // The matrix's rows: Tessel's stereo pairs, left on gray20, right on
        // gray5 (the editor in front may hide the first rows).
        const std::string bands = e2e::speakerBands(picture, 30);
        EXPECT_NE(bands.find("LRL"), std::string::npos) << bands;

        // Before the editor, the pointer off it: the dialog and its MIDI port
        // popup as their pictures.
        toFront(dialog);
        XWindowAttributes a{};
        XGetWindowAttributes(input.display(), dialog, &a);
        const auto [dx, dy] = input.rootOrigin(dialog);
        input.moveTo(dx + a.width + 40, dy + a.height + 40);
        input.sync();
        matchPicture(input.display(), dialog, "preferences.png");
        const Window popup = openPortPopup(dialog);
        ASSERT_NE(popup, 0u) << "no port popup\n" << e2e::readText(log);
        matchPicture(input.display(), popup, "port-popup.png");
        input.tapKey(XK_Escape);
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(input.display(), popup));
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    }

    const std::string again = dir + "/second.log";
    const pid_t second = start(again);
    ASSERT_NE(second, 0);
    const e2e::EndsWithTest ends(second);
    ASSERT_FALSE(e2e::awaitLog(second, again, "editor window ", std::chrono::seconds(120)).empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(e2e::findTitled(input.display(), "Preferences"), 0u);
    EXPECT_TRUE(quit(second)) << e2e::readText(again);
}

TEST_F(KestrelPreferences, RealInputRoutingTheFirstOutputToTheSecondChannelMovesAHardLeftNoteRightAlsoAfterARestart)
{
    // A hard-left sine: it plays on the plug-in's first output only.
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(20000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(
        wave, false, [](VstSamplerEdit&, VstSamplerPatch&, VstSample& zone) { zone.pan = 0.0; });
    VstTestHost reference;
    ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    const std::string programFile = dir + "/left.fxp";
    e2e::writeProgramFile(programFile, chunk, *reference.effect());
    // The note waits for the file the test writes once the new routing was chosen.
    const std::string routed = dir + "/routed";
    const std::string notes = "\nnote 20 144 72 100\nnote 40 128 72 0\n";
    std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 120000 until " << routed << notes;

    const std::string log = dir + "/first.log";
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/first.wav").c_str(), 1);
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    {
        const e2e::EndsWithTest ends(pid);
        const Window dialog = awaitShown(e2e::awaitTitled(input.display(), "Preferences", std::chrono::seconds(120)));
        ASSERT_NE(dialog, 0u) << e2e::readText(log);
        toFront(dialog);
        const auto [dx, dy] = input.rootOrigin(dialog);
        platform::Bitmap picture;
        e2e::awaitState([&] { return firstRowCentre(picture = e2e::grab(input.display(), dialog), 200) > 0; });
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/preferences-front.png", picture, false);
        const int row = firstRowCentre(picture, 200);
        ASSERT_GT(row, 0) << "no routing row shown";
        // Output 0's "ASIO Output" cell, then "02: ..." in its menu.
        const std::set<Window> before = e2e::shownTopLevels(input.display());
        input.moveTo(dx + 200, dy + row);
        input.click();
        input.sync();
        const Window menu = e2e::awaitNewWindow(input.display(), before);
        ASSERT_NE(menu, 0u) << "no channel menu\n" << e2e::readText(log);
        const auto [mx, my] = input.rootOrigin(menu);
        // The second entry (entries of 16 to 22 pixels all have it here).
        input.moveTo(mx + 30, my + 29);
        input.sync();
        input.click();
        input.sync();
        // The menu goes once Kestrel took the choice.
        ASSERT_TRUE(e2e::awaitGone(input.display(), menu)) << e2e::readText(log);
        std::ofstream(routed) << "";
        ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).empty());
        e2e::awaitRecorded(pid, dir + "/first.wav", 2.0);
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    }
    expectOnTheRightOnly(dir + "/first.wav", log);

    // The next start plays it there again, with nobody touching the routing.
    std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 4000" << notes;
    const std::string again = dir + "/second.log";
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/second.wav").c_str(), 1);
    const pid_t second = start(again);
    ASSERT_NE(second, 0);
    {
        const e2e::EndsWithTest ends(second);
        ASSERT_FALSE(e2e::awaitLog(second, again, "editor window ", std::chrono::seconds(120)).empty());
        e2e::awaitRecorded(second, dir + "/second.wav", 2.0);
        EXPECT_TRUE(quit(second)) << e2e::readText(again);
    }
    expectOnTheRightOnly(dir + "/second.wav", again);
}

TEST_F(KestrelPreferences, RealInputTheMidiInputChosenInItsPopupPlaysAlsoAfterARestart)
{
    const std::string fifo = dir + "/midi-in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("QUILLMARK_MIDI_IN", fifo.c_str(), 1);
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(100000));
    const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
    VstTestHost reference;
    ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    const std::string programFile = dir + "/sine.fxp";
    e2e::writeProgramFile(programFile, chunk, *reference.effect());
    std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 300\n";
    // A keyboard chosen before and not plugged in now (kept where earlier
    // builds kept it; Kestrel takes it over).
    {
        platform::RegistryKey key;
        ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser,
                                                std::string(HostSettings::kRoot) + "\\KestrelMidi",
                                                platform::kKeyAllAccess, key),
                  platform::kRegSuccess);
        const std::string port = "USB Keyboard MIDI 1";
        ASSERT_EQ(platform::Registry::setValue(key, "MIDI Port", platform::kRegSz, port.c_str(),
                                               uint32_t(port.size() + 1)),
                  platform::kRegSuccess);
    }

    const std::string log = dir + "/first.log";
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/first.wav").c_str(), 1);
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    {
        const e2e::EndsWithTest ends(pid);
        const Window dialog = awaitPreferences(pid, log);
        ASSERT_NE(dialog, 0u) << e2e::readText(log);
        // The port stored is absent: nobody reads the virtual port, nothing can be heard.
        errno = 0;
        EXPECT_LT(open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC), 0);
        EXPECT_EQ(errno, ENXIO);
        toFront(dialog);
        const Window popup = openPortPopup(dialog);
        ASSERT_NE(popup, 0u) << "no port popup\n" << e2e::readText(log);
        // "Virtual MIDI In", the popup's last row.
        XWindowAttributes p{};
        XGetWindowAttributes(input.display(), popup, &p);
        const auto [px, py] = input.rootOrigin(popup);
        input.moveTo(px + p.width / 2, py + p.height - 6);
        input.sync();
        input.click();
        input.sync();
        EXPECT_TRUE(e2e::playNote(pid, fifo, dir + "/first.wav")) << e2e::readText(log);
        EXPECT_TRUE(quit(pid)) << e2e::readText(log);
    }
    EXPECT_EQ(soundsIn(dir + "/first.wav"), 1);

    // The next start listens to the port chosen.
    const std::string again = dir + "/second.log";
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/second.wav").c_str(), 1);
    const pid_t second = start(again);
    ASSERT_NE(second, 0);
    {
        const e2e::EndsWithTest ends(second);
        ASSERT_FALSE(e2e::awaitLog(second, again, "editor window ", std::chrono::seconds(120)).empty());
        EXPECT_TRUE(e2e::playNote(second, fifo, dir + "/second.wav")) << e2e::readText(again);

        // "Preferences..." from the File menu: the popup marks the chosen
        // port, in bold, with Kestrel's input among its connections.
        const Window menu = e2e::openMenu(input, e2e::kFileTitle);
        ASSERT_NE(menu, 0u) << "no menu\n" << e2e::readText(again);
        const auto [mx, my] = input.rootOrigin(menu);
        input.moveTo(mx + 30, my + 10);
        input.sync();
        input.click();
        input.sync();
        const Window dialog = awaitShown(e2e::awaitTitled(input.display(), "Preferences"));
        ASSERT_NE(dialog, 0u) << e2e::readText(again);
        toFront(dialog);
        const Window popup = openPortPopup(dialog);
        ASSERT_NE(popup, 0u) << "no port popup\n" << e2e::readText(again);
        matchPicture(input.display(), popup, "port-popup-connected.png");
        input.tapKey(XK_Escape);
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(input.display(), popup));
        EXPECT_TRUE(quit(second)) << e2e::readText(again);
    }
    EXPECT_EQ(soundsIn(dir + "/second.wav"), 1);
    unsetenv("QUILLMARK_MIDI_IN");
}

// "Virtual MIDI In" chosen with no pipe to read: a message says so at once,
// in a window and on the terminal. Escape then closes the Preferences.
TEST_F(KestrelPreferences, RealInputVirtualMidiInWithoutAPipeIsToldAndEscapeClosesThem)
{
    unsetenv("QUILLMARK_MIDI_IN");
    const std::string log = dir + "/first.log";
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    Display* d = input.display();
    const Window dialog = awaitPreferences(pid, log);
    ASSERT_NE(dialog, 0u) << e2e::readText(log);
    toFront(dialog);
    const Window popup = openPortPopup(dialog);
    ASSERT_NE(popup, 0u) << "no port popup\n" << e2e::readText(log);
    // "Virtual MIDI In", the popup's last row.
    XWindowAttributes p{};
    XGetWindowAttributes(d, popup, &p);
    const auto [px, py] = input.rootOrigin(popup);
    const std::set<Window> withPopup = e2e::shownTopLevels(d);
    input.moveTo(px + p.width / 2, py + p.height - 6);
    input.sync();
    input.click();
    input.sync();
    const Window alert = e2e::awaitNewWindow(d, withPopup);
    ASSERT_NE(alert, 0u) << "the choice was taken without a word\n" << e2e::readText(log);
    EXPECT_NE(e2e::readText(log).find("Kestrel: \"Virtual MIDI In\" reads the named pipe that $QUILLMARK_MIDI_IN "
                                      "names, and it is not set: nothing plays from it."),
              std::string::npos)
        << e2e::readText(log);
    // Wrapped to a box that fits a small screen, not one line of a thousand pixels.
    const Window shownAlert = e2e::clientOf(d, alert);
    e2e::awaitManaged(d, shownAlert);
    matchPicture(d, shownAlert, "virtual-midi-in-not-set.png");
    e2e::pointInto(input, alert, 10);
    input.tapKey(XK_Return);
    input.sync();
    ASSERT_TRUE(e2e::awaitGone(d, alert));

    toFront(dialog);
    ASSERT_TRUE(e2e::awaitKeysGoTo(d, dialog));
    input.tapKey(XK_Escape);
    input.sync();
    EXPECT_TRUE(e2e::awaitState([&] { return e2e::findTitled(d, "Preferences") == 0; }))
        << "Escape left the Preferences open";
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

TEST_F(KestrelPreferences, RealInputADriverThatFailsFallsBackQuietlyAndWhenAllFailOneAlertTells)
{
    registerBrokenDriver(dir);
    const std::string log = dir + "/first.log";
    const pid_t pid = start(log);
    ASSERT_NE(pid, 0);
    const e2e::EndsWithTest ends(pid);
    const Window dialog = awaitPreferences(pid, log);
    ASSERT_NE(dialog, 0u) << e2e::readText(log);
    toFront(dialog);
    const auto origin = input.rootOrigin(dialog);
    const int dx = origin.first, dy = origin.second;
    // "ASIO Broken", the first entry of "ASIO Device"; the windows that open
    // meanwhile: once the menu has closed, the one expected (waited for) and
    // any others within a moment.
    auto chooseBroken = [&](int expected) {
        const std::set<Window> before = e2e::shownTopLevels(input.display());
        input.moveTo(dx + 100, dy + 45);
        input.click();
        input.sync();
        const Window menu = e2e::awaitNewWindow(input.display(), before);
        if (!menu)
            return -1;
        const auto [mx, my] = input.rootOrigin(menu);
        input.moveTo(mx + 30, my + 10);
        input.sync();
        input.click();
        input.sync();
        EXPECT_TRUE(e2e::awaitGone(input.display(), menu));
        const auto opened = [&] {
            int count = 0;
            for (Window w : e2e::shownTopLevels(input.display()))
                count += !before.count(w);
            return count;
        };
        e2e::awaitState([&] { return opened() >= expected; });
        std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // and nothing more
        return opened();
    };
    // The engine falls back to the driver it had: nothing to tell.
    EXPECT_EQ(chooseBroken(0), 0) << e2e::readText(log);
    // With Pellow gone as well no driver opens: one alert, and only one.
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    std::set<Window> before = e2e::shownTopLevels(input.display());
    EXPECT_EQ(chooseBroken(1), 1) << e2e::readText(log);
    const Window alert = e2e::awaitNewWindow(input.display(), before);
    ASSERT_NE(alert, 0u);
    const Window alertClient = e2e::clientOf(input.display(), alert);
    const auto [ax, ay] = input.rootOrigin(alertClient);
    input.moveTo(ax + 10, ay + 4);
    input.sync();
    e2e::awaitKeysGoTo(input.display(), alertClient);
    input.tapKey(XK_Return);
    input.sync();
    EXPECT_TRUE(e2e::awaitGone(input.display(), alert));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000)); // and no other comes
    before.insert(alert);
    int later = 0;
    for (Window w : e2e::shownTopLevels(input.display()))
        later += !before.count(w);
    EXPECT_EQ(later, 0) << "a second alert\n" << e2e::readText(log);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);
}

} // namespace kestrelpreferencestest
