// Paths given relative in Kestrel's environment are taken from the folder it
// was started in, whatever folder its start-up works from afterwards, and the
// terminal names them whole.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "KestrelRealInput.h"
#include "KestrelRun.h"

namespace kestrelstartfoldertest {

namespace fs = std::filesystem;

using KestrelStartFolder = e2e::KestrelRealInput;

// Started in a folder of its own with QUILLMARK_AUDIO_OUT=take-rel.wav and
// QUILLMARK_MIDI_IN=midi-rel (a pipe there), HOME elsewhere: the take lands
// in that folder and the terminal names it whole, the pipe is found there
// and a note written into it plays.
TEST_F(KestrelStartFolder, RealInputRelativePathsMeanTheFolderKestrelStartedIn)
{
    const std::string startFolder = dir + "/started here", userHome = dir + "/user";
    fs::create_directories(startFolder);
    fs::create_directories(userHome);
    const std::string fifo = startFolder + "/midi-rel";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(loadOneSineZoneAtStart());

    setenv("QUILLMARK_AUDIO_OUT", "take-rel.wav", 1);
    setenv("QUILLMARK_MIDI_IN", "midi-rel", 1);
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", userHome.c_str(), 1);
    const fs::path testFolder = fs::current_path();
    fs::current_path(startFolder);
    const std::string log = dir + "/kestrel.log";
    const pid_t pid = startShown(log);
    fs::current_path(testFolder);
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("QUILLMARK_MIDI_IN");
    ASSERT_NE(pid, 0) << e2e::readText(log);

    const std::string take = startFolder + "/take-rel.wav";
    EXPECT_FALSE(e2e::awaitLog(pid, log, "recording into \"" + take + "\"", std::chrono::seconds(60)).empty());
    EXPECT_FALSE(
        e2e::awaitLog(pid, log, "playing from \"Virtual MIDI In\", the pipe \"" + fifo + "\"", std::chrono::seconds(60))
            .empty());
    EXPECT_TRUE(e2e::playNote(pid, fifo, take)) << e2e::readText(log);
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);

    EXPECT_GT(e2e::soundingFrames(take), 1000) << e2e::readText(log);
    EXPECT_FALSE(fs::exists(userHome + "/take-rel.wav"));
    EXPECT_EQ(e2e::readText(log).find("missing"), std::string::npos) << e2e::readText(log);
}

} // namespace kestrelstartfoldertest
