// Kestrel played from MIDI input, headless: Pellow's virtual output on the
// real clock writes the WAV, notes are written into the FIFO behind the
// virtual MIDI port "Virtual MIDI In", which the stored setting names as
// Kestrel's MIDI port, or which Kestrel takes by itself when none is stored. The WAV must hold each note at its pitch, and the
// notes as far apart as they were written.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PlainZoneChunk.h"
#include "host/app/HostSettings.h"
#include "platform/Registry.h"
#include "KestrelRun.h"
#include "platform/audio/AudioDevice.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempHome.h"

namespace {

using namespace plugintest;

// Stretches of sound in the left channel separated by at least `gap` frames of silence.
struct MidiSound
{
    size_t start, end;
};

std::vector<MidiSound> soundsIn(const std::vector<int16_t>& stereo, size_t gap)
{
    std::vector<MidiSound> sounds;
    const size_t frames = stereo.size() / 2;
    size_t lastSound = 0;
    for (size_t f = 0; f < frames; ++f) {
        if (stereo[f * 2] == 0)
            continue;
        if (sounds.empty() || f - lastSound > gap)
            sounds.push_back({f, f});
        sounds.back().end = f + 1;
        lastSound = f;
    }
    return sounds;
}

// The median distance of upward zero crossings: a block the busy machine
// dropped (played as silence) does not move it.
double medianPeriod(const std::vector<float>& signal)
{
    std::vector<double> periods;
    size_t last = 0;
    for (size_t i = 1; i < signal.size(); ++i)
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f) {
            if (last > 0)
                periods.push_back(double(i - last));
            last = i;
        }
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return periods[periods.size() / 2];
}

} // namespace

TEST(KestrelMidiInput, NotesWrittenIntoTheMidiFifoReachTheWavAtTheirPitchAndTimes)
{
    testsupport::TempHome home;
    const std::string dir = home.path();
    const std::string fifo = dir + "/midi-in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    unsetenv("QUILLMARK_AUDIO_CLOCK"); // the real clock: MIDI arrives in real time
    setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    setenv("QUILLMARK_MIDI_IN", fifo.c_str(), 1);
    ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
    // The port as an earlier build left it in the registry: Kestrel takes it
    // over into its settings store at start.
    {
        platform::RegistryKey key;
        ASSERT_EQ(platform::Registry::createKey(platform::RegistryRoot::CurrentUser,
                                                std::string(HostSettings::kRoot) + "\\KestrelMidi",
                                                platform::kKeyAllAccess, key),
                  platform::kRegSuccess);
        const std::string port = "Virtual MIDI In";
        ASSERT_EQ(platform::Registry::setValue(key, "MIDI Port", platform::kRegSz, port.c_str(),
                                               uint32_t(port.size() + 1)),
                  platform::kRegSuccess);
    }

    // One zone on a sine (root key 60), as a program chunk in an fxp file.
    const auto wave = std::filesystem::path(dir) / "sine.wav";
    writeBytes(wave, sineWave(100000));
    const std::vector<uint8_t> chunk = plainZoneChunk(wave, false);
    const std::string programFile = dir + "/sine.fxp";
    {
        VstTestHost probe;
        ASSERT_TRUE(probe.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
        e2e::writeProgramFile(programFile, chunk, *probe.effect());
    }
    const std::string hook = dir + "/hook";
    std::ofstream(hook) << "program " << programFile << "\nsleep 1500\n";
    setenv("KESTREL_TEST_HOOK", hook.c_str(), 1);

    const std::string log = dir + "/kestrel.log";
    const pid_t pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
    ASSERT_NE(pid, 0);
    unsetenv("KESTREL_TEST_HOOK");
    unsetenv("QUILLMARK_MIDI_IN");
    const int32_t blockSize = std::atoi(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).c_str());
    ASSERT_GT(blockSize, 0);

    // Two notes: an octave above the root, then the root, written at known times.
    const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    using Clock = std::chrono::steady_clock;
    auto play = [fd](uint8_t status, uint8_t key, uint8_t velocity) {
        const uint8_t bytes[] = {status, key, velocity};
        EXPECT_EQ(write(fd, bytes, 3), 3);
        return Clock::now();
    };
    constexpr auto kHold = std::chrono::milliseconds(500);
    constexpr auto kApart = std::chrono::milliseconds(1200);
    const Clock::time_point firstOn = play(0x90, 72, 100);
    std::this_thread::sleep_until(firstOn + kHold);
    const Clock::time_point firstOff = play(0x80, 72, 0);
    std::this_thread::sleep_until(firstOn + kApart);
    const Clock::time_point secondOn = play(0x90, 60, 100);
    std::this_thread::sleep_until(secondOn + kHold);
    const Clock::time_point secondOff = play(0x80, 60, 0);
    close(fd);
    e2e::awaitRecorded(pid, dir + "/out.wav", 0.5);
    const bool clean = e2e::terminate(pid);
    const std::string text = e2e::readText(log);
    EXPECT_TRUE(clean) << text;
    unsetenv("QUILLMARK_AUDIO_OUT");
    testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});

    // The port now lives in the settings file, and the old registry tree is gone.
    platform::RegistryKey old;
    EXPECT_NE(platform::Registry::openKey(platform::RegistryRoot::CurrentUser, HostSettings::kRoot,
                                          platform::kKeyRead, old),
              platform::kRegSuccess);
    std::string settings;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().stem() == "Defaults")
            settings += e2e::readText(entry.path().string());
    EXPECT_NE(settings.find("Virtual MIDI In"), std::string::npos) << text;

    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(dir + "/out.wav", format, wav));
    ASSERT_EQ(format.channels, 2);
    const double rate = format.rate;
    const std::vector<MidiSound> sounds = soundsIn(wav, size_t(rate * 0.1));
    ASSERT_EQ(sounds.size(), 2u) << text;

    // Pitches: the octave above plays the sine at half its period.
    for (size_t n = 0; n < 2; ++n) {
        std::vector<float> left;
        for (size_t f = sounds[n].start; f < sounds[n].end; ++f)
            left.push_back(float(wav[f * 2]));
        EXPECT_NEAR(medianPeriod(left), n == 0 ? kSinePeriod / 2.0 : kSinePeriod, 1.0) << n;
    }
    // Times: the notes are as far apart and as long as they were written,
    // within a block (where the lead puts each one) and what a busy machine
    // adds: the port stamps bytes when its reader thread gets them, which
    // under load (tests in parallel, sanitizers) came up to 0.18 s late.
    // Frame accuracy is the in-process tests' business.
    const double tolerance = blockSize + rate * 0.2;
    auto frames = [rate](Clock::duration d) { return std::chrono::duration<double>(d).count() * rate; };
    EXPECT_NEAR(double(sounds[1].start - sounds[0].start), frames(secondOn - firstOn), tolerance);
    EXPECT_NEAR(double(sounds[0].end - sounds[0].start), frames(firstOff - firstOn), tolerance);
    EXPECT_NEAR(double(sounds[1].end - sounds[1].start), frames(secondOff - secondOn), tolerance);
}

namespace {

// Kestrel with fresh settings (no MIDI input chosen, and no window to choose
// one in) and $QUILLMARK_MIDI_IN naming `midiIn`: its log once its notes
// could be played.
struct FreshStart
{
    testsupport::TempHome home;
    const std::string dir = home.path();
    const std::string log = dir + "/kestrel.log";
    pid_t pid = 0;

    void start(const std::string& midiIn)
    {
        setenv("QUILLMARK_AUDIO_OUT", (dir + "/out.wav").c_str(), 1);
        setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
        setenv("QUILLMARK_MIDI_IN", midiIn.c_str(), 1);
        ASSERT_EQ(testsupport::runProgram({REGSERVER_TOOL, PELLOW_MODULE}), 0);
        const auto wave = std::filesystem::path(dir) / "sine.wav";
        writeBytes(wave, sineWave(100000));
        const std::string programFile = dir + "/sine.fxp";
        {
            VstTestHost probe;
            ASSERT_TRUE(probe.load(std::filesystem::path(KESTREL_PROGRAM).replace_extension(".so").string()));
            e2e::writeProgramFile(programFile, plainZoneChunk(wave, false), *probe.effect());
        }
        std::ofstream(dir + "/hook") << "program " << programFile << "\nsleep 0\n";
        setenv("KESTREL_TEST_HOOK", (dir + "/hook").c_str(), 1);
        pid = e2e::spawnLogged(KESTREL_PROGRAM, log);
        unsetenv("KESTREL_TEST_HOOK");
        unsetenv("QUILLMARK_MIDI_IN");
        ASSERT_NE(pid, 0);
        ASSERT_FALSE(e2e::awaitLog(pid, log, "blocks of ", std::chrono::seconds(120)).empty());
    }
    ~FreshStart()
    {
        if (pid > 0 && !e2e::terminate(pid))
            ADD_FAILURE() << e2e::readText(log);
        unsetenv("QUILLMARK_AUDIO_OUT");
        testsupport::runProgram({REGSERVER_TOOL, "-u", PELLOW_MODULE});
    }
};

// A writer on the pipe once Kestrel reads it (opened without blocking, so a
// pipe nobody reads fails the test instead of hanging it); -1 after 30 s.
int awaitReader(const std::string& fifo)
{
    int fd = -1;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         fd < 0 && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(std::chrono::milliseconds(20)))
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

} // namespace

// The README's recipe on a fresh start without a display: the pipe is
// opened by itself, so a writer does not wait for ever, and its note plays.
TEST(KestrelMidiInput, WithNoInputChosenTheMidiFifoIsPlayedFrom)
{
    FreshStart kestrel;
    const std::string fifo = kestrel.dir + "/midi-in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(kestrel.start(fifo));
    EXPECT_NE(e2e::readText(kestrel.log).find("Kestrel: no MIDI input is chosen: playing from \"Virtual MIDI In\", the "
                                              "pipe \"" + fifo + "\" ($QUILLMARK_MIDI_IN)."),
              std::string::npos)
        << e2e::readText(kestrel.log);
    // A writer that does not block finds a reader (the port may start just
    // after the audio's line).
    const int fd = awaitReader(fifo);
    ASSERT_GE(fd, 0) << "no reader on the pipe: " << std::strerror(errno);
    const uint8_t on[] = {0x90, 60, 100};
    ASSERT_EQ(write(fd, on, 3), 3);
    ASSERT_TRUE(e2e::awaitRecorded(kestrel.pid, kestrel.dir + "/out.wav", 0.5));
    const uint8_t off[] = {0x80, 60, 0};
    ASSERT_EQ(write(fd, off, 3), 3);
    close(fd);
    ASSERT_TRUE(e2e::awaitRecorded(kestrel.pid, kestrel.dir + "/out.wav", 0.3));
    ASSERT_TRUE(e2e::terminate(kestrel.pid)) << e2e::readText(kestrel.log);
    kestrel.pid = 0;
    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(kestrel.dir + "/out.wav", format, wav));
    const std::vector<MidiSound> sounds = soundsIn(wav, size_t(format.rate * 0.1));
    ASSERT_EQ(sounds.size(), 1u) << e2e::readText(kestrel.log);
    std::vector<float> left;
    for (size_t f = sounds[0].start; f < sounds[0].end; ++f)
        left.push_back(float(wav[f * 2]));
    EXPECT_NEAR(medianPeriod(left), kSinePeriod, 1.0);
}

// What $QUILLMARK_MIDI_IN names is no pipe: the terminal says why it is not played from.
TEST(KestrelMidiInput, WithNoInputChosenAMidiInThatIsNoPipeIsTold)
{
    struct Case
    {
        const char* name;
        bool regularFile;
        const char* said;
    };
    for (const Case& c : {Case{"missing", false, "\": No such file or directory (mkfifo makes the pipe); \"Virtual MIDI In\" is not used."},
                          Case{"a file", true, "\", which is not a named pipe (mkfifo makes one); \"Virtual MIDI In\" is not used."}}) {
        SCOPED_TRACE(c.name);
        FreshStart kestrel;
        const std::string path = kestrel.dir + "/midi-in";
        if (c.regularFile)
            std::ofstream(path) << "x";
        ASSERT_NO_FATAL_FAILURE(kestrel.start(path));
        const std::string text = e2e::readText(kestrel.log);
        EXPECT_NE(text.find("Kestrel: no MIDI input is chosen, and $QUILLMARK_MIDI_IN names \"" + path + c.said),
                  std::string::npos)
            << text;
    }
}

// A feeding script that restarts removes its pipe and makes it again: Kestrel
// plays what is written into the pipe the path names now.
TEST(KestrelMidiInput, APipeMadeAgainIsPlayedFrom)
{
    FreshStart kestrel;
    const std::string fifo = kestrel.dir + "/midi-in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(kestrel.start(fifo));
    const std::string wavPath = kestrel.dir + "/out.wav";
    // A note through each pipe in turn, the first removed and made again between them.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "the pipe made again" : "the first pipe");
        if (run) {
            ASSERT_EQ(unlink(fifo.c_str()), 0);
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        }
        const int fd = awaitReader(fifo);
        ASSERT_GE(fd, 0) << "no reader on the pipe: " << std::strerror(errno);
        const uint8_t on[] = {0x90, uint8_t(run ? 60 : 72), 100};
        ASSERT_EQ(write(fd, on, 3), 3);
        ASSERT_TRUE(e2e::awaitRecorded(kestrel.pid, wavPath, 0.5));
        const uint8_t off[] = {0x80, on[1], 0};
        ASSERT_EQ(write(fd, off, 3), 3);
        close(fd);
        ASSERT_TRUE(e2e::awaitRecorded(kestrel.pid, wavPath, 0.3));
    }
    ASSERT_TRUE(e2e::terminate(kestrel.pid)) << e2e::readText(kestrel.log);
    kestrel.pid = 0;
    platform::audio::Format format;
    std::vector<int16_t> wav;
    ASSERT_TRUE(platform::audio::readWav16(wavPath, format, wav));
    const std::vector<MidiSound> sounds = soundsIn(wav, size_t(format.rate * 0.1));
    ASSERT_EQ(sounds.size(), 2u) << e2e::readText(kestrel.log);
    for (size_t n = 0; n < 2; ++n) {
        std::vector<float> left;
        for (size_t f = sounds[n].start; f < sounds[n].end; ++f)
            left.push_back(float(wav[f * 2]));
        EXPECT_NEAR(medianPeriod(left), n == 0 ? kSinePeriod / 2.0 : kSinePeriod, 1.0) << n;
    }
}
