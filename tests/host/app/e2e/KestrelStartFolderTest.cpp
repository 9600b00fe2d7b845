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
#include "PlainZoneChunk.h"
#include "platform/audio/AudioDevice.h"
#include "tests/host/VstTestHost.h"

namespace kestrelstartfoldertest {

namespace fs = std::filesystem;

// Samples of the WAV's left channel that are not silent; -1 without a WAV.
long soundingFrames(const std::string& path)
{
    platform::audio::Format format;
    std::vector<int16_t> wav;
    if (!platform::audio::readWav16(path, format, wav) || format.channels != 2)
        return -1;
    long frames = 0;
    for (size_t f = 0; f + 1 < wav.size(); f += 2)
        frames += wav[f] != 0;
    return frames;
}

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
    const auto wave = fs::path(dir) / "sine.wav";
    plugintest::writeBytes(wave, plugintest::sineWave(100000));
    VstTestHost reference;
    ASSERT_TRUE(reference.load(fs::path(KESTREL_PROGRAM).replace_extension(".so").string()));
    const std::string programFile = dir + "/sine.fxp";
    e2e::writeProgramFile(programFile, plugintest::plainZoneChunk(wave, false), *reference.effect());
    std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 300\n";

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
    int fd = -1;
    ASSERT_TRUE(e2e::awaitState([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }))
        << "nobody reads the pipe\n" << e2e::readText(log);
    const uint8_t on[] = {0x90, 60, 100}, off[] = {0x80, 60, 0};
    EXPECT_EQ(write(fd, on, 3), 3);
    EXPECT_TRUE(e2e::awaitRecorded(pid, take, 0.4));
    EXPECT_EQ(write(fd, off, 3), 3);
    close(fd);
    EXPECT_TRUE(e2e::awaitRecorded(pid, take, 0.3));
    EXPECT_TRUE(quit(pid)) << e2e::readText(log);

    EXPECT_GT(soundingFrames(take), 1000) << e2e::readText(log);
    EXPECT_FALSE(fs::exists(userHome + "/take-rel.wav"));
    EXPECT_EQ(e2e::readText(log).find("missing"), std::string::npos) << e2e::readText(log);
}

} // namespace kestrelstartfoldertest
