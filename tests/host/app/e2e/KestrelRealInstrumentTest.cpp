// A real instrument from Debian's packages in Kestrel: a copy of the program
// named after amsynth's VST module, beside a link to that module, opens the
// instrument's own editor in its window and plays a note into the WAV.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/audio/AudioDevice.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace {

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";

// Distinct colours X shows in the window, its children included.
size_t coloursShown(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    XWindowAttributes attributes{};
    size_t colours = 0;
    if (XGetWindowAttributes(display, Window(window), &attributes) && attributes.width > 0) {
        if (XImage* image = XGetImage(display, Window(window), 0, 0, unsigned(attributes.width),
                                      unsigned(attributes.height), AllPlanes, ZPixmap)) {
            std::set<unsigned long> seen;
            for (int y = 0; y < attributes.height; y += 2)
                for (int x = 0; x < attributes.width; x += 2)
                    seen.insert(XGetPixel(image, x, y) & 0xFFFFFF);
            colours = seen.size();
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return colours;
}

} // namespace

TEST(KestrelRealInstrument, AmsynthShowsItsEditorAndPlays)
{
    ASSERT_TRUE(std::filesystem::exists(kAmsynth)) << "scripts/install-deps installs amsynth";
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under xvfb-run";
    testsupport::TempHome home;
    const std::string dir = home.path();
    // amsynth keeps its presets under HOME.
    const std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir.c_str(), 1);
    setenv("QUILLMARK_AUDIO_CLOCK", ("stepped:" + dir + "/clock").c_str(), 1);
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);

    const std::string program = dir + "/amsynth_vst";
    std::filesystem::copy_file(KESTREL_PROGRAM, program);
    std::filesystem::create_symlink(kAmsynth, dir + "/amsynth_vst.so");
    const std::string hook = dir + "/hook";
    // amsynth settles on its idle calls before it sounds.
    std::ofstream(hook) << "sleep 1500\nnote 20 144 60 100\nnote 120 128 60 0\n";
    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(program, log);
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_NE(pid, 0);

    const unsigned long window =
        std::strtoul(e2e::awaitLog(pid, log, "editor window ", std::chrono::seconds(60)).c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << e2e::readText(log);
    // The editor draws itself on its own time: wait until X shows it.
    size_t colours = 0;
    e2e::awaitState([&] { return (colours = coloursShown(window)) >= 16; });
    EXPECT_GE(colours, 16u) << "the editor window looks blank";
    // The first start's Preferences list amsynth's two outputs in the
    // routing matrix; a click brings them before the editor.
    {
        testsupport::XTestInput input;
        ASSERT_TRUE(input.ok());
        const Window dialog = e2e::awaitTitled(input.display(), "Preferences");
        ASSERT_NE(dialog, 0u) << e2e::readText(log);
        ASSERT_TRUE(e2e::awaitManaged(input.display(), dialog));
        ASSERT_TRUE(e2e::toFront(input, dialog)) << "the Preferences stay behind the editor";
        // amsynth describes no pins: both rows carry "M" on white. Down the
        // output column, below the driver's box, each row is a white run a
        // row high between the grid's lines, up to the list's empty rest.
        const auto rowsShown = [](const platform::Bitmap& shown) {
            std::vector<int> runs;
            int run = 0;
            for (int y = 0; y < shown.height(); ++y) {
                if ((shown.at(100, y) & 0xFFFFFF) == 0xFFFFFF) {
                    ++run;
                } else if (run) {
                    runs.push_back(run);
                    run = 0;
                }
            }
            int rows = 0;
            for (size_t i = 1; i < runs.size() && runs[i] <= 24; ++i)
                rows += runs[i] >= 10;
            return rows;
        };
        // Once raised above the editor and drawn.
        platform::Bitmap shown;
        int rows = 0;
        e2e::awaitState([&] {
            shown = e2e::grab(input.display(), dialog);
            return shown.width() > 100 && (rows = rowsShown(shown)) == 2;
        });
        if (const char* keep = std::getenv("KESTREL_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/amsynth-preferences.png", shown, false);
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(e2e::speakerBands(shown, 30).find('L'), std::string::npos);
    }
    e2e::awaitRecorded(pid, dir + "/out.wav", 2.0);
    EXPECT_TRUE(e2e::terminate(pid)) << e2e::readText(log);
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    unsetenv("QUILLMARK_AUDIO_OUT");
    unsetenv("QUILLMARK_AUDIO_CLOCK");
    setenv("HOME", previousHome.c_str(), 1);

    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    ASSERT_EQ(format.channels, 2);
    // amsynth gives no pin properties: its two outputs are a stereo pair,
    // each on its own channel, at amsynth's own level.
    int32_t loudest[2] = {0, 0};
    size_t clipped = 0;
    for (size_t i = 0; i < wav.size(); ++i) {
        const int32_t level = std::abs(int32_t(wav[i]));
        loudest[i % 2] = std::max(loudest[i % 2], level);
        clipped += level >= 32767 ? 1 : 0;
    }
    EXPECT_GT(loudest[0], 1000) << "no note on the left";
    EXPECT_GT(loudest[1], 1000) << "no note on the right";
    EXPECT_EQ(clipped, 0u);
}
