// What Kestrel records through Pellow's virtual output survives the ways a
// run really ends: killed outright, or a second Kestrel started on the same
// per-user folder (on the same display it hands over and ends; without one
// it records into a file of its own).

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KestrelRun.h"
#include "PlainZoneChunk.h"
#include "platform/audio/AudioDevice.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace {

using namespace plugintest;

// Frames from the first sound to the last in the left channel.
size_t soundingFrames(const std::vector<int16_t>& stereo)
{
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        if (stereo[f * 2] != 0) {
            if (!any)
                first = f;
            any = true;
            last = f;
        }
    return any ? last - first + 1 : 0;
}

// sox's own reading of the file's length, in seconds; -1 when it refuses it.
double soxSeconds(const std::string& wav)
{
    const std::string command = "soxi -D '" + wav + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    return pclose(pipe) == 0 ? seconds : -1;
}

class KestrelRecording : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        // One long note on a six-second sine.
        const auto wave = std::filesystem::path(dir) / "sine.wav";
        writeBytes(wave, sineWave(44100 * 6));
        VstTestHost reference;
        ASSERT_TRUE(reference.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()))
            << reference.error();
        const std::string programFile = dir + "/sine.fxp";
        e2e::writeProgramFile(programFile, plainZoneChunk(wave, false), *reference.effect());
        std::ofstream(hook) << "program " << programFile << "\nsleep 300\nnote 2 144 60 100\n";
    }

    void TearDown() override
    {
        for (pid_t pid : running) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
        unsetenv("QUILLMARK_AUDIO_OUT");
    }

    pid_t start(const std::string& log)
    {
        setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);
        const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        if (pid)
            running.push_back(pid);
        return pid;
    }

    // Kestrel once it has recorded `seconds`; 0 (and a failure) when it did not.
    pid_t startRecorded(const std::string& log, double seconds)
    {
        const pid_t pid = start(log);
        if (!pid || e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty()
            || !e2e::awaitRecorded(pid, wav, seconds))
            return 0;
        return pid;
    }

    void ended(pid_t pid) { running.erase(std::remove(running.begin(), running.end(), pid), running.end()); }

    // Two Kestrels at once on this folder: the first records whole.
    void twoAtOnce(bool secondRecordsElsewhere)
    {
        const std::string firstLog = dir + "/first.log", secondLog = dir + "/second.log";
        const pid_t first = start(firstLog);
        ASSERT_NE(first, 0);
        ASSERT_FALSE(e2e::awaitLog(first, firstLog, "blocks of ", std::chrono::seconds(120)).empty());
        const pid_t second = start(secondLog);
        ASSERT_NE(second, 0);
        if (secondRecordsElsewhere) {
            ASSERT_FALSE(e2e::awaitLog(second, secondLog, "blocks of ", std::chrono::seconds(120)).empty());
            const std::string text = e2e::readText(secondLog);
            EXPECT_NE(text.find("recording into \"" + dir + "/out-2.wav\""), std::string::npos) << text;
        } else {
            int status = 0;
            EXPECT_EQ(waitpid(second, &status, 0), second);
            ended(second);
            EXPECT_TRUE(WIFEXITED(status)) << e2e::readText(secondLog);
        }
        e2e::awaitRecorded(first, wav, 2.0);
        if (secondRecordsElsewhere) {
            EXPECT_TRUE(e2e::terminate(second)) << e2e::readText(secondLog);
            ended(second);
        }
        EXPECT_TRUE(e2e::terminate(first)) << e2e::readText(firstLog);
        ended(first);

        platform::audio::Format format;
        std::vector<int16_t> samples;
        ASSERT_TRUE(platform::audio::readWav16(wav, format, samples));
        struct stat st{};
        ASSERT_EQ(stat(wav.c_str(), &st), 0);
        EXPECT_EQ(44 + samples.size() * 2, size_t(st.st_size));
        // The note sounded from its start until the quit.
        EXPECT_GT(soundingFrames(samples), size_t(format.rate) * 3 / 2);
    }

    testsupport::TempHome home;
    const std::string dir = home.path();
    const std::string wav = dir + "/out.wav";
    const std::string hook = dir + "/hook";
    std::vector<pid_t> running;
};

TEST_F(KestrelRecording, AKillLeavesAWavThatHoldsAllButTheLastSecond)
{
    const std::string log = dir + "/kestrel.log";
    // Three seconds written: the header, which follows once a second, tells two of them.
    const pid_t pid = startRecorded(log, 3.0);
    ASSERT_NE(pid, 0);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ended(pid);

    EXPECT_GE(soxSeconds(wav), 2.0) << "sox reads the file's header";
    platform::audio::Format format;
    std::vector<int16_t> samples;
    ASSERT_TRUE(platform::audio::readWav16(wav, format, samples));
    EXPECT_GE(soundingFrames(samples), size_t(format.rate) * 2) << "at least two seconds of the note";
}

// A closed terminal or a lost connection (SIGHUP) ends Kestrel as SIGTERM
// does: through its shut-down, with a header that covers the whole take.
class KestrelRecordingEndsOn : public KestrelRecording, public testing::WithParamInterface<int>
{
};

TEST_P(KestrelRecordingEndsOn, TheSignalEndsCleanlyWithTheWholeTakeInTheHeader)
{
    const std::string log = dir + "/kestrel.log";
    // Past a second the header last followed: a short header shows.
    const pid_t pid = startRecorded(log, 2.5);
    ASSERT_NE(pid, 0);
    kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ended(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << e2e::readText(log);

    platform::audio::Format format;
    std::vector<int16_t> samples;
    ASSERT_TRUE(platform::audio::readWav16(wav, format, samples));
    struct stat st{};
    ASSERT_EQ(stat(wav.c_str(), &st), 0);
    EXPECT_EQ(44 + samples.size() * 2, size_t(st.st_size)) << "the header covers the file";
    EXPECT_NEAR(soxSeconds(wav), double(st.st_size - 44) / (4.0 * format.rate), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Signals, KestrelRecordingEndsOn, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGHUP ? "Hangup" : "Terminate");
                         });

TEST_F(KestrelRecording, ASecondKestrelOnTheSameDisplayHandsOverAndEnds)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "run under an X server";
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    twoAtOnce(false);
}

TEST_F(KestrelRecording, ASecondKestrelWithoutADisplayRecordsIntoAFileOfItsOwn)
{
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    twoAtOnce(true);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
