// The editor of the built Tessel.so in the test host, beside amsynth's
// editor (/usr/lib/vst/amsynth_vst.so) in the same host and run, on X:
// - a page switch, from the click on a page button (XTest) to the last
//   change of the picture X shows (limit: 20 ms), the Options page apart;
// - the host's CPU time while the editor is open and the host idles it 40
//   times a second, as hosts do (limit: no more than with amsynth's editor,
//   the median of rounds that run the two in turn);
// - from effEditOpen to the last change of the picture (limit: 100 ms),
//   amsynth's beside it.
// Needs a display (xvfb-run). A picture counts as settled after 500 ms
// without a change; captures run between the host's idle calls.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRun.h"
#include "tests/host/VstTestHost.h"
#include "tests/support/XTestInput.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAmsynth = "/usr/lib/vst/amsynth_vst.so";
constexpr double kPageSwitchLimitMs = 20.0, kSettleLimitMs = 100.0;
constexpr auto kIdlePeriod = std::chrono::milliseconds(25);
constexpr auto kStill = std::chrono::milliseconds(500);

std::map<std::string, double> results;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The CPU time of the calling thread alone.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Rows [first, last) of what X shows of the host's window, read straight
// from the image (a pixel-by-pixel read would cost more than the editor's work).
std::vector<uint32_t> rows(VstTestHost& host, int32_t first, int32_t last)
{
    static Display* display = XOpenDisplay(nullptr);
    XWindowAttributes a{};
    if (!display || !host.editorWindow() || !XGetWindowAttributes(display, Window(host.editorWindow()), &a))
        return {};
    first = std::clamp(first, 0, a.height);
    last = std::clamp(last, first, a.height);
    if (last <= first)
        return {};
    XImage* image = XGetImage(display, Window(host.editorWindow()), 0, first, unsigned(a.width), unsigned(last - first),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<uint32_t> out(size_t(a.width) * size_t(last - first));
    for (int32_t y = 0; y < last - first; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(a.width), image->data + size_t(y) * size_t(image->bytes_per_line),
                    size_t(a.width) * 4);
    XDestroyImage(image);
    return out;
}

// A part of the window a measure leaves out: live figures that change on
// their own, not as the page settles.
struct Mask
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

void blank(std::vector<uint32_t>& pixels, VstTestHost& host, int32_t first, Mask mask)
{
    static Display* display = XOpenDisplay(nullptr);
    XWindowAttributes a{};
    if (mask.right <= mask.left || !display || !XGetWindowAttributes(display, Window(host.editorWindow()), &a))
        return;
    const size_t width = size_t(a.width);
    for (int32_t y = std::max(mask.top, first); y < mask.bottom; ++y)
        for (int32_t x = mask.left; x < std::min(mask.right, a.width); ++x)
            if (const size_t i = size_t(y - first) * width + size_t(x); i < pixels.size())
                pixels[i] = 0;
}

// What changed, for a reader of the trace: the time and the changed pixels' box.
void traceChange(double at, const std::vector<uint32_t>& before, const std::vector<uint32_t>& now, VstTestHost& host,
                 int32_t first)
{
    int32_t left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    XWindowAttributes a{};
    static Display* display = XOpenDisplay(nullptr);
    if (display && before.size() == now.size() && XGetWindowAttributes(display, Window(host.editorWindow()), &a) &&
        a.width > 0)
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != before[i]) {
                const int32_t x = int32_t(i % size_t(a.width)), y = int32_t(i / size_t(a.width)) + first;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    std::fprintf(stderr, "change at %.1f ms (%d,%d)-(%d,%d)\n", at, left, top, right, bottom);
    // The changed picture itself, as a PPM file in that folder.
    if (const char* folder = std::getenv("EDITOR_BENCH_FRAMES"); folder && a.width > 0) {
        static int32_t count = 0;
        const std::string path = std::string(folder) + "/" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".ppm";
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            const size_t height = now.size() / size_t(a.width);
            std::fprintf(f, "P6 %d %zu 255\n", a.width, height);
            for (uint32_t pixel : now) {
                const unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
}

// Idles the editor as a host does and watches rows [first, last) of what X
// shows: the time (from t0) of the last change before they stood still for
// kStill, or after `limit`; -1 when X never showed them.
// `inIdle`, when given, gets the time spent inside the host's idle calls up
// to that change: the editor's own share of it.
double lastChange(VstTestHost& host, Clock::time_point t0, std::chrono::milliseconds limit,
                  std::vector<uint32_t> before = {}, int32_t first = 0, int32_t last = 1 << 20,
                  double* inIdle = nullptr, Mask mask = {})
{
    double lastAt = -1.0, idleMs = 0.0;
    auto stillSince = Clock::now();
    while (Clock::now() - t0 < limit) {
        const auto idleStart = Clock::now();
        host.idleEditor();
        idleMs += msSince(idleStart);
        std::vector<uint32_t> now = rows(host, first, last);
        blank(now, host, first, mask);
        if (!now.empty() && now != before) {
            lastAt = msSince(t0);
            if (inIdle)
                *inIdle = idleMs;
            if (std::getenv("EDITOR_BENCH_TRACE"))
                traceChange(lastAt, before, now, host, first);
            before = std::move(now);
            stillSince = Clock::now();
        } else if (lastAt >= 0.0 && Clock::now() - stillSince > kStill) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lastAt;
}

// Runs `measure` in a child process of its own and answers its figures (-1
// when it failed): a module's threads that outlive its instance (a loaded
// module keeps its streaming thread) never count against the next case.
template <typename Figures>
Figures inChildOf(const std::function<Figures()>& measure, Figures failed)
{
    int fds[2];
    if (pipe(fds) != 0)
        return failed;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures value = measure();
        const ssize_t written = write(fds[1], &value, sizeof value);
        _exit(written == ssize_t(sizeof value) ? 0 : 1);
    }
    close(fds[1]);
    Figures value = failed;
    if (pid < 0 || read(fds[0], &value, sizeof value) != ssize_t(sizeof value))
        value = failed;
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status))
        std::fprintf(stderr, "the measuring child process ended by signal %d\n", WTERMSIG(status));
    return value;
}

double inChild(const std::function<double()>& measure) { return inChildOf<double>(measure, -1.0); }

bool openHost(VstTestHost& host, const std::string& path)
{
    host.canDos.push_back("sizeWindow");
    if (!host.load(path))
        return false;
    host.start();
    return true;
}

void key(VstTestHost& host, int32_t virt)
{
    host.dispatch(vst::effEditKeyDown, 0, virt, nullptr, 0.0f);
    host.dispatch(vst::effEditKeyUp, 0, virt, nullptr, 0.0f);
}

void settle(benchmark::State& state, const std::string& path, const char* name)
{
    double ms = -1.0;
    for (auto _ : state) {
        ms = inChild([&] {
            VstTestHost host;
            if (!openHost(host, path))
                return -1.0;
            const auto t0 = Clock::now();
            host.openEditor();
            const double settled = lastChange(host, t0, std::chrono::seconds(5));
            host.closeEditor();
            host.unload();
            return settled;
        });
        if (ms < 0.0) {
            state.SkipWithError("the editor never showed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["settled_ms"] = ms;
    results[std::string("settle ") + name] = ms;
}

// The host's CPU (all its threads) while it idles the open editor 40 times a
// second for 3 s, or, without the editor, while it holds the instance, in
// percent of a core; and the host thread's CPU inside each idle call, in us.
// -1 when the instance never opened.
struct IdleFigures
{
    double percent = -1.0, perCallUs = -1.0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

// `warm`, when given, is the plug-in's QUILLMARK_IDLE_WARM in the child.
IdleFigures idleCpuOnce(const std::string& path, bool editor, const char* warm)
{
    return inChildOf<IdleFigures>(
        [&] {
            if (warm)
                ::setenv("QUILLMARK_IDLE_WARM", warm, 1);
            else
                ::unsetenv("QUILLMARK_IDLE_WARM");
            VstTestHost host;
            if (!openHost(host, path))
                return IdleFigures{};
            if (editor) {
                host.openEditor();
                lastChange(host, Clock::now(), std::chrono::seconds(5));
            }
            const double c0 = cpuSeconds();
            const auto t0 = Clock::now();
            std::vector<double> inIdle;
            inIdle.reserve(200);
            while (Clock::now() - t0 < std::chrono::seconds(3)) {
                if (editor) {
                    const double before = threadCpuSeconds();
                    host.idleEditor();
                    inIdle.push_back(threadCpuSeconds() - before);
                }
                std::this_thread::sleep_for(kIdlePeriod);
            }
            IdleFigures figures;
            figures.percent = (cpuSeconds() - c0) / (msSince(t0) / 1000.0) * 100.0;
            // The median: a call the machine's other work preempted says nothing of ours.
            figures.perCallUs = inIdle.empty() ? 0.0 : median(inIdle) * 1e6;
            if (editor)
                host.closeEditor();
            host.unload();
            return figures;
        },
        IdleFigures{});
}

// One instance the idle rounds measure: its name in the results, its module
// and what of the idle warm it keeps (null: the plug-in's default).
struct IdleCase
{
    std::string name;
    std::string path;
    const char* warm = nullptr;
};

// The cases in turn, `kRounds` times, so all meet the same load (the
// machine's load drifts over a run, and a single pair of 4-s samples
// differed by half between runs): the medians of each and of each round's
// ratio to the last case (amsynth), the load beside each round. With the
// editors open, Tessel runs with and without the idle warm (the code marked
// for the idle path, the controller's objects, each alone), and the
// medians of each round's ratios to Tessel without it show what it saves.
void idleCpuRounds(benchmark::State& state, bool editor)
{
    const int32_t kRounds = editor ? 15 : 7;
    uint32_t shuffle = 1;
    const std::string tessel = VstTestHost::defaultModulePath();
    std::vector<IdleCase> cases;
    if (editor)
        cases = {{"Tessel", tessel, nullptr},
                 {"Tessel no warm", tessel, "none"},
                 {"Tessel code warm", tessel, "code"},
                 {"Tessel objects warm", tessel, "objects"},
                 {"amsynth", kAmsynth, nullptr}};
    else
        cases = {{"Tessel closed", tessel, nullptr}, {"amsynth closed", kAmsynth, nullptr}};
    const size_t n = cases.size(), peer = n - 1, bare = 1;
    std::vector<std::vector<double>> percent(n), perCall(n), ratio(n), toBare(n), callToBare(n);
    for (auto _ : state) {
        for (int32_t round = 0; round < kRounds; ++round) {
            // A new order each round: no case always follows the same other
            // one (a module the child before had loaded may still be cached).
            std::vector<size_t> order(n);
            for (size_t k = 0; k < n; ++k)
                order[k] = k;
            for (size_t k = n - 1; k > 0; --k) {
                shuffle = shuffle * 214013u + 2531011u;
                std::swap(order[k], order[((shuffle >> 16) & 0x7fff) % (k + 1)]);
            }
            std::vector<IdleFigures> f(n);
            for (const size_t i : order) {
                f[i] = idleCpuOnce(cases[i].path, editor, cases[i].warm);
                if (f[i].percent <= 0.0) {
                    state.SkipWithError("an instance never opened");
                    return;
                }
            }
            std::printf("  idle %s round %d:", editor ? "open" : "closed", round + 1);
            for (size_t i = 0; i < n; ++i) {
                percent[i].push_back(f[i].percent);
                perCall[i].push_back(f[i].perCallUs);
                ratio[i].push_back(f[i].percent / f[peer].percent);
                std::printf(" %s %.3f %%", cases[i].name.c_str(), f[i].percent);
                if (editor) {
                    toBare[i].push_back(f[i].percent / f[bare].percent);
                    callToBare[i].push_back(f[i].perCallUs / f[bare].perCallUs);
                    std::printf(" (%.1f us a call)", f[i].perCallUs);
                }
                std::printf(i + 1 < n ? "," : ";");
            }
            std::printf(" Tessel to amsynth %.2f (%s)\n", f[0].percent / f[peer].percent, benchrun::loadAverage().c_str());
        }
        state.SetIterationTime(4.0 * double(n) * kRounds);
    }
    state.counters["tessel_percent"] = median(percent[0]);
    state.counters["amsynth_percent"] = median(percent[peer]);
    state.counters["ratio"] = median(ratio[0]);
    for (size_t i = 0; i < n; ++i) {
        results["idle " + cases[i].name] = median(percent[i]);
        results["idle ratio " + cases[i].name] = median(ratio[i]);
        results["idle call " + cases[i].name] = median(perCall[i]);
        if (editor) {
            results["idle to bare " + cases[i].name] = median(toBare[i]);
            results["idle call to bare " + cases[i].name] = median(callToBare[i]);
        }
    }
}

void BM_SettleTessel(benchmark::State& state) { settle(state, VstTestHost::defaultModulePath(), "Tessel"); }
void BM_SettleAmsynth(benchmark::State& state) { settle(state, kAmsynth, "amsynth"); }
void BM_IdleCpu(benchmark::State& state) { idleCpuRounds(state, true); }
// The instances alone, their editors closed and the host idle: what of the
// above the editors add.
void BM_IdleCpuClosed(benchmark::State& state) { idleCpuRounds(state, false); }

// Clicks the page buttons of the full layout in turn, `kSwitches` times, and
// answers the median, over the clicks on the buttons `counted` marks, of the
// time from the click to the last change of the page's frame (the rows
// between the status strip and the keyboard strip, whose track ball turns on
// after a switch).
double pageSwitches(const std::vector<int32_t>& centres, const std::vector<bool>& counted, const char* name,
                    Mask mask)
{
    return inChild([&] {
        constexpr int32_t kSwitches = 12;
        testsupport::XTestInput x;
        VstTestHost host;
        if (!x.ok() || !openHost(host, VstTestHost::defaultModulePath()))
            return -1.0;
        host.openEditor();
        key(host, 0x70 + 5); // F6: the Global page, the full layout
        lastChange(host, Clock::now(), std::chrono::seconds(5));
        const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
        constexpr int32_t kFrameTop = 52, kFrameBottom = 504;
        std::vector<double> times, idles;
        for (int32_t i = 0; i < kSwitches; ++i) {
            const size_t b = size_t(i) % centres.size();
            x.moveTo(left + centres[b], top + 12);
            x.sync();
            host.idleEditor();
            std::vector<uint32_t> before = rows(host, kFrameTop, kFrameBottom);
            blank(before, host, kFrameTop, mask);
            if (std::getenv("EDITOR_BENCH_TRACE"))
                std::fprintf(stderr, "click on the page button at x %d\n", centres[b]);
            const auto t0 = Clock::now();
            x.click();
            x.sync();
            double inIdle = 0.0;
            const double t = lastChange(host, t0, std::chrono::seconds(5), before, kFrameTop, kFrameBottom, &inIdle, mask);
            if (counted[b]) {
                times.push_back(t);
                idles.push_back(inIdle);
            }
        }
        host.closeEditor();
        host.unload();
        std::sort(times.begin(), times.end());
        std::sort(idles.begin(), idles.end());
        std::fprintf(stderr, "%s: median %.1f ms, of it %.1f ms inside the host's idle calls\n", name,
                     times[times.size() / 2], idles[idles.size() / 2]);
        return times[times.size() / 2];
    });
}

void pageBench(benchmark::State& state, const std::vector<int32_t>& centres, const std::vector<bool>& counted,
               const char* name, Mask mask = {})
{
    double median = -1.0;
    for (auto _ : state) {
        median = pageSwitches(centres, counted, name, mask);
        if (median < 0.0) {
            state.SkipWithError("no XTest display or no Tessel.so");
            return;
        }
        state.SetIterationTime(median / 1000.0);
    }
    state.counters["median_ms"] = median;
    results[name] = median;
}

// The page buttons' centres in the full layout.
constexpr int32_t kGlobalButton = 40, kKeyzonesButton = 108, kLoopButton = 176, kSoundButton = 244,
                  kOptionsButton = 380;

// Between the Global, Key Zones, Wave Loop and Sound pages.
void BM_PageSwitchTessel(benchmark::State& state)
{
    pageBench(state, {kKeyzonesButton, kLoopButton, kSoundButton, kGlobalButton}, {true, true, true, true},
              "page switch Tessel");
}

// From the Global page to the Options page: the Options page's own settle
// time (the switch back to Global is not counted). The free memory figure
// and its meter are live: on a busy machine they change at each of their
// four refreshes a second, so they are left out (with them the page never
// stands still; the first refresh, 250 ms on, read as "settled at 260 ms").
void BM_OptionsPageTessel(benchmark::State& state)
{
    pageBench(state, {kOptionsButton, kGlobalButton}, {true, false}, "options page Tessel", Mask{596, 268, 800, 292});
}

BENCHMARK(BM_SettleTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleAmsynth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionsPageTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // amsynth keeps its presets under HOME: the run's own folder.
    const std::string& home = benchrun::scratchFolder("tessel-editor-bench");
    ::setenv("HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/.local/share");
    // A connection of the run's own, open to its end: xvfb-run's server
    // resets when its last client goes (a desktop's never does), and a
    // measuring child that started meanwhile found no display.
    Display* session = XOpenDisplay(nullptr);
    ::benchmark::Initialize(&argc, argv);
    std::printf("before the runs: %s\n", benchrun::loadAverage().c_str());
    ::benchmark::RunSpecifiedBenchmarks();
    std::printf("after the runs: %s\n", benchrun::loadAverage().c_str());
    ::benchmark::Shutdown();
    const auto get = [](const char* name) {
        const auto it = results.find(name);
        return it == results.end() ? -1.0 : it->second;
    };
    const double settleT = get("settle Tessel"), settleA = get("settle amsynth");
    const double idleT = get("idle Tessel"), idleA = get("idle amsynth"), page = get("page switch Tessel");
    std::printf("picture settled after effEditOpen: Tessel %.1f ms, amsynth %.1f ms (limit %.0f ms: %s)\n", settleT,
                settleA, kSettleLimitMs, settleT >= 0 && settleT <= kSettleLimitMs ? "met" : "missed");
    std::printf("page switch, click to settled picture: %.1f ms median (limit %.0f ms: %s)\n", page,
                kPageSwitchLimitMs, page >= 0 && page <= kPageSwitchLimitMs ? "met" : "missed");
    const double options = get("options page Tessel");
    std::printf("Options page, click to settled picture: %.1f ms median (limit %.0f ms: %s); amsynth's whole editor "
                "settles in %.1f ms, ratio %.2f\n",
                options, kPageSwitchLimitMs, options >= 0 && options <= kPageSwitchLimitMs ? "met" : "missed", settleA,
                settleA > 0 ? options / settleA : -1.0);
    const double ratio = get("idle ratio Tessel");
    std::printf("idle host CPU with the editor open, medians of the rounds: Tessel %.3f %%, amsynth %.3f %%, ratio %.2f "
                "(limit 1: %s)\n",
                idleT, idleA, ratio, ratio > 0 && ratio <= 1.0 ? "met" : "missed");
    std::printf("the host thread's CPU in each idle call, medians: Tessel %.1f us, amsynth %.1f us\n",
                get("idle call Tessel"), get("idle call amsynth"));
    for (const char* name : {"Tessel", "Tessel code warm", "Tessel objects warm", "Tessel no warm"})
        std::printf("  %s: host CPU %.3f %% (to amsynth %.2f, to no warm %.3f), %.1f us a call (to no warm %.3f)\n", name,
                    get((std::string("idle ") + name).c_str()), get((std::string("idle ratio ") + name).c_str()),
                    get((std::string("idle to bare ") + name).c_str()), get((std::string("idle call ") + name).c_str()),
                    get((std::string("idle call to bare ") + name).c_str()));
    std::printf("idle host CPU with the editor closed, medians: Tessel %.3f %%, amsynth %.3f %%, ratio %.2f\n",
                get("idle Tessel closed"), get("idle amsynth closed"), get("idle ratio Tessel closed"));
    if (session)
        XCloseDisplay(session);
    return 0;
}
