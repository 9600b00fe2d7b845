#pragma once
// A test that starts Kestrel on its own display and drives it by real input:
// the driver registered, its virtual output recording into the home, dialogs
// shown (not answered on stderr), and the quit question answered.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "KestrelRun.h"
#include "KestrelWindows.h"
#include "PlainZoneChunk.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"
#include "tests/support/XTestInput.h"

namespace e2e {

// A note written into the virtual port's FIFO once Kestrel reads it, held
// for 0.4 s of the output's recording and then let go of; its release
// recorded too. False when nobody opened the port for reading in time.
inline bool playNote(pid_t pid, const std::string& fifo, const std::string& recording)
{
    int fd = -1;
    awaitState([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
    if (fd < 0)
        return false;
    const uint8_t on[] = {0x90, 60, 100}, off[] = {0x80, 60, 0};
    const bool written = write(fd, on, 3) == 3;
    const bool held = awaitRecorded(pid, recording, 0.4);
    const bool ended = write(fd, off, 3) == 3;
    close(fd);
    return written && held && ended && awaitRecorded(pid, recording, 0.5);
}

class KestrelRealInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
        ASSERT_TRUE(input.ok());
        dir = home.path();
        setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
        setenv("QUILLMARK_NONINTERACTIVE", "0", 1);
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        std::ofstream(dir + "/hook") << "sleep 300\n";
    }
    void TearDown() override
    {
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    }

    // Kestrel with the test hook in the home's "hook" file.
    pid_t start(const std::string& log)
    {
        setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
        const pid_t pid = spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        return pid;
    }

    // Kestrel as after its first start, its editor shown; 0 when it did not
    // come up. It is ended with the test if it still runs then.
    pid_t startShown(const std::string& log)
    {
        if (!skipFirstStart())
            return 0;
        const pid_t pid = start(log);
        if (!pid)
            return 0;
        ends = std::make_unique<EndsWithTest>(pid);
        return awaitLog(pid, log, "editor window ", std::chrono::seconds(120)).empty() ? 0 : pid;
    }

    // The hook loads, as Kestrel starts, a program of one zone on a sine over
    // every key, root key 60.
    void loadOneSineZoneAtStart()
    {
        const auto wave = std::filesystem::path(dir) / "sine.wav";
        plugintest::writeBytes(wave, plugintest::sineWave(100000));
        VstTestHost reference;
        ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
        const std::string programFile = dir + "/sine.fxp";
        writeProgramFile(programFile, plugintest::plainZoneChunk(wave, false), *reference.effect());
        std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 300\n";
    }

    // SIGTERM, which quits at once.
    bool quit(pid_t pid) { return quitBySigterm(pid); }

    // Ctrl+Q, typed where the keys go now: the quit question it shows (once
    // a window manager has placed it), or 0.
    Window askToQuit()
    {
        Display* d = input.display();
        const std::set<Window> before = shownTopLevels(d);
        input.tapKey(XK_q, ControlMask);
        input.sync();
        const Window question = awaitNewFramedWindow(d, before);
        if (question)
            awaitManaged(d, clientOf(d, question));
        return question;
    }

    // Escape, typed into the window once the keys go to it or, given
    // Kestrel's window, to that (Kestrel hands them to the window in front),
    // closes it.
    bool escapeCloses(Window shown, Window kestrel = 0)
    {
        pointInto(input, shown, 10, kestrel);
        input.tapKey(XK_Escape);
        input.sync();
        return awaitGone(input.display(), shown);
    }

    // Return, typed into the window (an alert, a message), closes it.
    bool closeWithReturn(Window shown)
    {
        pointInto(input, shown, 10);
        input.tapKey(XK_Return);
        input.sync();
        return awaitGone(input.display(), shown);
    }

    testsupport::TempHome home;
    testsupport::XTestInput input;
    std::string dir;
    std::unique_ptr<EndsWithTest> ends;
};

} // namespace e2e
