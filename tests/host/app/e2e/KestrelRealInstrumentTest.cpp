// A real instrument from Debian's packages in Kestrel: a copy of the program
// named after amsynth's VST module, beside a link to that module, opens the
// instrument's own editor in its window and plays a note into the WAV.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/audio/AudioDevice.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

extern char** environ;

namespace {

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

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
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::string log = dir + "/kestrel.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("ASAN_OPTIONS");
    unsetenv("KESTREL_TEST_HOOK");
    ASSERT_EQ(spawned, 0);

    unsigned long window = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!window && std::chrono::steady_clock::now() < until) {
        const std::string text = readText(log);
        const size_t at = text.find("editor window ");
        if (at != std::string::npos)
            window = std::strtoul(text.c_str() + at + 14, nullptr, 10);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(window, 0u) << readText(log);
    // The editor draws itself on its own time: wait until X shows it.
    size_t colours = 0;
    for (int i = 0; i < 200 && colours < 16; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        colours = coloursShown(window);
    }
    EXPECT_GE(colours, 16u) << "the editor window looks blank";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(log);
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    unsetenv("QUILLMARK_AUDIO_OUT");
    unsetenv("QUILLMARK_AUDIO_CLOCK");
    setenv("HOME", previousHome.c_str(), 1);

    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    int16_t loudest = 0;
    for (int16_t s : wav)
        loudest = std::max<int16_t>(loudest, int16_t(std::abs(int32_t(s))));
    EXPECT_GT(loudest, 1000) << "no note in the WAV";
}
