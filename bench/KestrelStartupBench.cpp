// Kestrel's start as `make run` makes it (the driver registered, a display,
// not the first start), from the program's spawn to its first audio block
// in Pellow's virtual output, against fluidsynth's command line from its
// spawn to its first audio in its file driver's output, in the same run.
// Limit: Kestrel under 200 ms. Needs a display (xvfb-run); a connection of
// the run's own stays open on it, as a desktop's clients do.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ScratchFolder.h"

extern char** environ;

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kLimitSeconds = 0.200;
// A WAV file holds audio once it is longer than its header.
constexpr off_t kWavHeader = 44;

double kestrelSeconds = 0.0;
double fluidSeconds = 0.0;

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string text;
    std::getline(in, text);
    return text;
}

struct Spawned
{
    pid_t pid = 0;
    int input = -1; // the write end of the child's standard input, -1 for none
};

// The program with its output thrown away; with `keepInput` its standard
// input is a pipe that stays open until the run ends.
Spawned spawn(const std::vector<std::string>& args, bool keepInput)
{
    Spawned s;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int fds[2] = {-1, -1};
    if (keepInput && ::pipe2(fds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
        s.input = fds[1];
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&s.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        s.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[0] >= 0)
        ::close(fds[0]);
    return s;
}

void end(Spawned& s)
{
    if (s.pid > 0) {
        ::kill(s.pid, SIGKILL);
        ::waitpid(s.pid, nullptr, 0);
    }
    if (s.input >= 0)
        ::close(s.input);
    s = {};
}

// The run's own connection to the X server, open from before the first
// start to the end. xvfb-run's server resets when its last client goes (a
// desktop's never does), and a start meanwhile loses its connection or
// finds a server that is not there yet.
Display* session()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Kestrel's claim on the one instance of a session, as its start makes it
// (the program's name, " Standalone", the frame's class).
constexpr const char* kKestrelInstance = "TESSEL_INSTANCE_Kestrel StandaloneFrameWindowClass";

// Waits (up to five seconds) until the X server has let go of the instance a
// killed Kestrel claimed. The server first works through the requests the
// process sent before it died, tens of milliseconds on a busy machine; a
// start meanwhile finds the claim still held, hands over to the dead one and
// ends without playing.
void awaitInstanceReleased()
{
    Display* display = session();
    if (!display)
        return;
    const Atom claim = XInternAtom(display, kKestrelInstance, False);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (XGetSelectionOwner(display, claim) != None && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Seconds from the spawn to the first audio in `wav`; -1 when the program
// ended or ten seconds passed first. A Kestrel ended, the next start waits
// until X no longer holds its instance.
double toFirstAudio(const std::vector<std::string>& args, const std::string& wav, bool keepInput, bool kestrel)
{
    std::filesystem::remove(wav);
    const auto start = std::chrono::steady_clock::now();
    Spawned s = spawn(args, keepInput);
    double seconds = -1.0;
    while (s.pid > 0) {
        struct stat st{};
        const auto now = std::chrono::steady_clock::now();
        if (::stat(wav.c_str(), &st) == 0 && st.st_size > kWavHeader) {
            seconds = std::chrono::duration<double>(now - start).count();
            break;
        }
        if (::waitpid(s.pid, nullptr, WNOHANG) != 0 || now - start > std::chrono::seconds(10)) {
            s.pid = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    end(s);
    if (kestrel)
        awaitInstanceReleased();
    return seconds;
}

// Each iteration's time to the first audio, and their mean; -1 (the
// benchmark skipped) when a run did not play.
double meanToFirstAudio(benchmark::State& state, const std::vector<std::string>& args, const std::string& wav,
                        bool keepInput, bool kestrel, const char* failure)
{
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = toFirstAudio(args, wav, keepInput, kestrel);
        if (seconds < 0) {
            state.SkipWithError(failure);
            return -1.0;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    return total / double(state.iterations());
}

struct KestrelSetup
{
    ScratchFolder home{"kestrel-start"};
    std::string wav = home.path() + "/out.wav";
    bool ok = false;
    KestrelSetup()
    {
        setenv("QUILLMARK_HOME", home.path().c_str(), 1);
        setenv("QUILLMARK_AUDIO_OUT", wav.c_str(), 1);
        Spawned reg = spawn({REGSERVER_TOOL, PELLOW_MODULE}, false);
        int status = 0;
        ok = reg.pid > 0 && ::waitpid(reg.pid, &status, 0) == reg.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // The first start opens the Preferences and writes the first
        // settings: `make run` starts like every start after it.
        ok = ok && toFirstAudio({KESTREL_PROGRAM}, wav, false, true) > 0;
    }
    ~KestrelSetup()
    {
        Spawned reg = spawn({REGSERVER_TOOL, "-u", PELLOW_MODULE}, false);
        if (reg.pid > 0)
            ::waitpid(reg.pid, nullptr, 0);
    }
};

void BM_KestrelToFirstAudioBlock(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    if (!session()) {
        state.SkipWithError("cannot connect to the display");
        return;
    }
    KestrelSetup setup;
    if (!setup.ok) {
        state.SkipWithError("Kestrel did not play");
        return;
    }
    kestrelSeconds = meanToFirstAudio(state, {KESTREL_PROGRAM}, setup.wav, false, true, "Kestrel did not play");
    if (kestrelSeconds < 0)
        return;
    state.counters["ms"] = kestrelSeconds * 1000.0;
    state.counters["ratio_to_limit"] = kestrelSeconds / kLimitSeconds;
    if (fluidSeconds > 0)
        state.counters["ratio_to_fluidsynth"] = kestrelSeconds / fluidSeconds;
    state.SetLabel("load " + loadAverage());
}

void BM_FluidsynthToFirstAudio(benchmark::State& state)
{
    ScratchFolder folder{"fluid-start"};
    const std::string wav = folder.path() + "/fluid.wav";
    const std::vector<std::string> args{"/usr/bin/fluidsynth", "-n", "-q", "-a", "file",
                                        "-o", "audio.file.name=" + wav, kSoundFont};
    if (::access(args[0].c_str(), X_OK) != 0 || ::access(kSoundFont, R_OK) != 0) {
        state.SkipWithError("fluidsynth or TimGM6mb missing");
        return;
    }
    fluidSeconds = meanToFirstAudio(state, args, wav, true, false, "fluidsynth did not play");
    if (fluidSeconds < 0)
        return;
    state.counters["ms"] = fluidSeconds * 1000.0;
    state.SetLabel("load " + loadAverage());
}

BENCHMARK(BM_FluidsynthToFirstAudio)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KestrelToFirstAudioBlock)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
