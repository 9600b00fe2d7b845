// Kestrel's "Devices" strip by real input: a key bound in the "Key Commands"
// file to "Devices"/"Show Panels" shows it at the screen's right edge, empty
// in stock Kestrel and in Kestrel's copy for amsynth, while the note that
// plays goes on without a gap.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KestrelPictures.h"
#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "PlainZoneChunk.h"
#include "platform/audio/AudioDevice.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace kestreldevicestest {

// The note in the left channel: how long it sounds from its onset to where
// its release falls below a 64th of its peak (the fading tail rounds to runs
// of zeros that are no dropout), and the longest run of silent frames within.
struct Sounding
{
    long span = -1;
    long gap = 0;
};

Sounding measureNote(const std::string& path)
{
    platform::audio::Format format;
    std::vector<int16_t> wav;
    Sounding note;
    if (!platform::audio::readWav16(path, format, wav) || format.channels != 2)
        return note;
    int peak = 0;
    for (size_t f = 0; f < wav.size() / 2; ++f)
        peak = std::max(peak, std::abs(int(wav[f * 2])));
    long first = -1, last = -1;
    for (size_t f = 0; f < wav.size() / 2; ++f)
        if (peak > 0 && std::abs(int(wav[f * 2])) * 64 >= peak) {
            if (first < 0)
                first = long(f);
            last = long(f);
        }
    if (first < 0)
        return note;
    note.span = last - first;
    long run = 0;
    for (long f = first; f <= last; ++f) {
        run = wav[size_t(f) * 2] == 0 ? run + 1 : 0;
        note.gap = std::max(note.gap, run);
    }
    return note;
}

// The frames of the host's block, as its log tells them.
long blockFrames(const std::string& log)
{
    const std::string text = e2e::readText(log), tag = "blocks of ";
    const size_t at = text.find(tag);
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + tag.size());
}

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";

// Which Kestrel plays what: stock Kestrel a long sine from Tessel, or a copy
// named after amsynth's module beside a link to it, one of amsynth's notes.
enum class Instrument
{
    Tessel,
    Amsynth
};

void showStripWhilePlaying(Instrument instrument)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
    testsupport::TempHome home;
    testsupport::XTestInput input;
    ASSERT_TRUE(input.ok());
    const std::string dir = home.path(), log = dir + "/kestrel.log", hook = dir + "/hook";
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    ASSERT_TRUE(e2e::skipFirstStart());
    std::string program = KESTREL_PROGRAM;
    // HOME comes back however the test ends.
    struct HomeBack
    {
        std::string previous = std::getenv("HOME") ? std::getenv("HOME") : "";
        ~HomeBack() { setenv("HOME", previous.c_str(), 1); }
    } homeBack;
    if (instrument == Instrument::Tessel) {
        // A note of a long sine from the first blocks on, for about three seconds.
        const auto wave = std::filesystem::path(dir) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(400000));
        const std::vector<uint8_t> chunk = plugintest::plainZoneChunk(wave, false);
        VstTestHost reference;
        ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
        const std::string programFile = dir + "/sine.fxp";
        e2e::writeProgramFile(programFile, chunk, *reference.effect());
        std::ofstream(hook) << "program " << programFile << "\nsleep 300\nnote 2 144 72 100\nnote 66 128 72 0\n";
    } else {
        ASSERT_TRUE(std::filesystem::exists(kAmsynth)) << "scripts/install-deps installs amsynth";
        // amsynth keeps its presets under HOME and settles on its idle calls before it sounds.
        setenv("HOME", dir.c_str(), 1);
        program = dir + "/amsynth_vst";
        std::filesystem::copy_file(KESTREL_PROGRAM, program);
        std::filesystem::create_symlink(kAmsynth, dir + "/amsynth_vst.so");
        std::ofstream(hook) << "sleep 1500\nnote 2 144 60 100\nnote 66 128 60 0\n";
    }
    // The program keeps its settings in a folder named after its own file.
    const std::string folder = dir + "/" + std::filesystem::path(program).stem().string() + " Standalone";
    ::mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/Key Commands.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyCommands>\n"
           "   <list name=\"Categories\" type=\"list\">\n      <item>\n"
           "         <string name=\"Name\" value=\"Devices\"/>\n"
           "         <list name=\"Commands\" type=\"list\">\n            <item>\n"
           "               <string name=\"Name\" value=\"Show Panels\"/>\n"
           "               <string name=\"Key\" value=\"F5\"/>\n"
           "            </item>\n         </list>\n      </item>\n   </list>\n</KeyCommands>\n";

    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
    const pid_t pid = e2e::spawnLogged(program, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);
    {
        const e2e::EndsWithTest ends(pid);
        ASSERT_FALSE(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(e2e::findTitled(input.display(), "Devices"), 0u);
        // Into the menu bar's free part of Kestrel's window (the keyboard
        // follows the pointer without a window manager), then the key.
        const Window largest = e2e::largestTopLevel(input.display());
        ASSERT_NE(largest, 0u);
        const Window main = e2e::clientOf(input.display(), largest);
        XWindowAttributes m{};
        XGetWindowAttributes(input.display(), main, &m);
        const auto [x, y] = input.rootOrigin(main);
        input.moveTo(x + m.width - 20, y + 9);
        input.click();
        input.sync();
        e2e::awaitKeysGoTo(input.display(), main);
        input.tapKey(XK_F5);
        input.sync();
        const Window strip = e2e::awaitTitled(input.display(), "Devices");
        ASSERT_NE(strip, 0u) << e2e::readText(log);
        input.moveTo(x + m.width / 2, y + m.height / 2);
        input.sync();
        const platform::Bitmap shown = e2e::matchShownPicture(input.display(), strip, "devices-empty.png",
            [](const platform::Bitmap& p) { return p.at(0, 0) & 0xFFFFFF; });
        ASSERT_GT(shown.width(), 0);
        // Its right edge at the screen's.
        const auto [sx, sy] = input.rootOrigin(strip);
        XWindowAttributes s{};
        XGetWindowAttributes(input.display(), strip, &s);
        EXPECT_LE(sx + s.width, DisplayWidth(input.display(), DefaultScreen(input.display())));
        // The held note recorded to its end.
        e2e::awaitRecorded(pid, dir + "/out.wav", 3.0);
        EXPECT_TRUE(e2e::quitBySigterm(pid)) << e2e::readText(log);
    }
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    unsetenv("QUILLMARK_AUDIO_OUT");
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    // The note is held for 64 blocks. A render late under a loaded machine
    // leaves less than a block of silence; a stream stopped and started
    // again, or a note cut, costs whole blocks.
    const long block = blockFrames(log);
    ASSERT_GT(block, 0) << e2e::readText(log);
    const Sounding note = measureNote(dir + "/out.wav");
    ASSERT_GE(note.span, 0) << "nothing played";
    EXPECT_GE(note.span, 60 * block) << "the note stopped while the strip opened";
    EXPECT_LT(note.gap, block) << "the note paused while the strip opened";
}

TEST(KestrelDevices, RealInputAKeyBoundToShowPanelsShowsTheEmptyStripWhileTheNotePlaysOn)
{
    showStripWhilePlaying(Instrument::Tessel);
}

TEST(KestrelDevices, RealInputTheAmsynthCopyShowsTheEmptyStripWhileItsNotePlaysOn)
{
    showStripWhilePlaying(Instrument::Amsynth);
}

} // namespace kestreldevicestest
