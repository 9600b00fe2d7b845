// The editor of the built Tessel.so in the test host, beside amsynth's
// editor (/usr/lib/vst/amsynth_vst.so) in the same host and run, on X:
// - a page switch, from the click on a page button (XTest) to the last
//   change of the picture X shows (limit: 20 ms), the Options page apart;
// - the host's CPU time while the editor is open and the host idles it 40
//   times a second, as hosts do (limit: no more than with amsynth's editor,
//   the median of rounds that run the two in turn);
// - from effEditOpen to the last change of the picture (limit: 100 ms),
//   amsynth's beside it;
// - a click on a zone of the Key Zones page and on a file of the Browser
//   page's list, from the click to the first change of the picture (limit:
//   20 ms; the press waits for a second click meanwhile), the first zone
//   click after coming back to the page apart, and page switches of the same
//   run beside them;
// - a switch between the compact and the full layout, each way, from the
//   click to the last change of the picture (limit: 50 ms).
// Needs a display (xvfb-run). A picture counts as settled after 500 ms
// without a change; captures run between the host's idle calls.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
#include "bench/BenchWave.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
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

// Rows [first, last) of what X shows of the window, read straight from the
// image (a pixel-by-pixel read would cost more than the editor's work), on
// the given connection; `width` gets the window's width.
std::vector<uint32_t> rowsOn(Display* display, Window window, int32_t first, int32_t last, int32_t& width,
                             int32_t& height)
{
    XWindowAttributes a{};
    width = height = 0;
    if (!display || !window || !XGetWindowAttributes(display, window, &a))
        return {};
    width = a.width;
    height = a.height;
    first = std::clamp(first, 0, a.height);
    last = std::clamp(last, first, a.height);
    if (last <= first)
        return {};
    XImage* image = XGetImage(display, window, 0, first, unsigned(a.width), unsigned(last - first), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<uint32_t> out(size_t(a.width) * size_t(last - first));
    for (int32_t y = 0; y < last - first; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(a.width), image->data + size_t(y) * size_t(image->bytes_per_line),
                    size_t(a.width) * 4);
    XDestroyImage(image);
    return out;
}

// The same of the host's window, on the bench's own connection.
std::vector<uint32_t> rows(VstTestHost& host, int32_t first, int32_t last)
{
    static Display* display = XOpenDisplay(nullptr);
    int32_t width = 0, height = 0;
    return rowsOn(display, Window(host.editorWindow()), first, last, width, height);
}

// A part of the window a measure leaves out: live figures that change on
// their own, not as the page settles.
struct Mask
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Left out only while the window is this tall (0: at any height).
    int32_t whenHeight = 0;
};

void blankOf(std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t first, Mask mask)
{
    if (mask.right <= mask.left || width <= 0 || (mask.whenHeight && mask.whenHeight != height))
        return;
    for (int32_t y = std::max(mask.top, first); y < mask.bottom; ++y)
        for (int32_t x = mask.left; x < std::min(mask.right, width); ++x)
            if (const size_t i = size_t(y - first) * size_t(width) + size_t(x); i < pixels.size())
                pixels[i] = 0;
}

void blank(std::vector<uint32_t>& pixels, VstTestHost& host, int32_t first, Mask mask)
{
    static Display* display = XOpenDisplay(nullptr);
    XWindowAttributes a{};
    if (mask.right <= mask.left || !display || !XGetWindowAttributes(display, Window(host.editorWindow()), &a))
        return;
    blankOf(pixels, a.width, a.height, first, mask);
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
                  double* inIdle = nullptr, Mask mask = {}, Mask second = {})
{
    double lastAt = -1.0, idleMs = 0.0;
    auto stillSince = Clock::now();
    while (Clock::now() - t0 < limit) {
        const auto idleStart = Clock::now();
        host.idleEditor();
        idleMs += msSince(idleStart);
        std::vector<uint32_t> now = rows(host, first, last);
        blank(now, host, first, mask);
        blank(now, host, first, second);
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

// The time (from t0) at which rows [first, last) of what X shows first
// differ from `before`, or -1 when they did not within `limit`. Watched on
// a connection and a thread of their own while this thread idles the editor
// as a host does: a press that waits for a second click holds the host's
// thread inside one idle call, and what it shows meanwhile counts.
double firstChange(VstTestHost& host, Clock::time_point t0, std::chrono::milliseconds limit,
                   const std::vector<uint32_t>& before, int32_t first, int32_t last, Mask mask = {})
{
    std::atomic<double> at{-1.0};
    std::atomic<bool> done{false};
    const Window window = Window(host.editorWindow());
    std::thread watcher([&] {
        Display* own = XOpenDisplay(nullptr);
        while (own && !done.load() && Clock::now() - t0 < limit) {
            int32_t width = 0, height = 0;
            std::vector<uint32_t> now = rowsOn(own, window, first, last, width, height);
            blankOf(now, width, height, first, mask);
            if (!now.empty() && now != before) {
                at = msSince(t0);
                // For a reader of the trace: the changed pixels' box.
                if (std::getenv("EDITOR_BENCH_TRACE") && now.size() == before.size() && width > 0) {
                    int32_t l = 1 << 20, t = 1 << 20, r = -1, b = -1;
                    for (size_t i = 0; i < now.size(); ++i)
                        if (now[i] != before[i]) {
                            const int32_t px = int32_t(i % size_t(width)), py = int32_t(i / size_t(width)) + first;
                            l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
                        }
                    std::fprintf(stderr, "first change at %.1f ms (%d,%d)-(%d,%d)\n", at.load(), l, t, r, b);
                }
                break;
            }
        }
        if (own)
            XCloseDisplay(own);
        done = true;
    });
    while (!done.load()) {
        host.idleEditor();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watcher.join();
    return at.load();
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
// percent of a core; and the host thread's CPU inside an idle call (the
// median of the calls), in us. -1 when the instance never opened.
struct IdleFigures
{
    double percent = -1.0, perCallUs = -1.0;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2.0;
}

IdleFigures idleCpuOnce(const std::string& path, bool editor)
{
    return inChildOf<IdleFigures>(
        [&] {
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

// One instance the idle rounds measure: its name in the results and its module.
struct IdleCase
{
    std::string name;
    std::string path;
};

// The cases in turn, `kRounds` times, so all meet the same load (the
// machine's load drifts over a run, and a single pair of 4-s samples
// differed by half between runs): the medians of each and of each round's
// ratio to the last case (amsynth), the load beside each round.
void idleCpuRounds(benchmark::State& state, bool editor)
{
    const int32_t kRounds = editor ? 15 : 7;
    uint32_t shuffle = 1;
    const std::string tessel = VstTestHost::defaultModulePath();
    const std::vector<IdleCase> cases =
        editor ? std::vector<IdleCase>{{"Tessel", tessel}, {"amsynth", kAmsynth}}
               : std::vector<IdleCase>{{"Tessel closed", tessel}, {"amsynth closed", kAmsynth}};
    const size_t n = cases.size(), peer = n - 1;
    std::vector<std::vector<double>> percent(n), perCall(n), ratio(n);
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
                f[i] = idleCpuOnce(cases[i].path, editor);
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
                if (editor)
                    std::printf(" (%.1f us a call)", f[i].perCallUs);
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

// Each iteration measures once: its time is what `millis` reads of the
// figures, negative when the measure failed (the run then says `error`).
template <class Figures, class Measure, class Millis>
bool timeEach(benchmark::State& state, Figures& f, Measure measure, Millis millis, const char* error)
{
    for (auto _ : state) {
        f = measure();
        const double ms = millis(f);
        if (ms < 0.0) {
            state.SkipWithError(error);
            return false;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    return true;
}

void pageBench(benchmark::State& state, const std::vector<int32_t>& centres, const std::vector<bool>& counted,
               const char* name, Mask mask = {})
{
    double median = -1.0;
    if (!timeEach(
            state, median, [&] { return pageSwitches(centres, counted, name, mask); }, [](double m) { return m; },
            "no XTest display or no Tessel.so"))
        return;
    state.counters["median_ms"] = median;
    results[name] = median;
}

// The page buttons' centres in the full layout.
constexpr int32_t kGlobalButton = 40, kKeyzonesButton = 108, kLoopButton = 176, kSoundButton = 244,
                  kBrowserButton = 312, kOptionsButton = 380;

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

// ---- clicks that wait for a second click, and the layout switch ----

// The page buttons of the header, in either layout.
constexpr int32_t kHeaderY = 12, kMacroButton = 448;
// The rows of the page's frame in the full layout, and the key-zone map in it.
constexpr int32_t kFrameTop = 52, kFrameBottom = 504;
constexpr int32_t kMapLeft = 148, kMapTop = 88;
constexpr double kClickLimitMs = 20.0, kLayoutLimitMs = 50.0;

// A private folder for the bench's samples.
const std::string& sampleFolder() { return benchrun::scratchFolder("tessel-editor-bench-samples"); }

std::string toneFile(const char* name, int32_t period)
{
    const std::string path = sampleFolder() + "/" + name + ".wav";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    constexpr uint32_t kFrames = 4410;
    benchwave::writePcm16Header(out, 1, 44100, kFrames);
    std::vector<int16_t> data(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        data[i] = int16_t(int32_t(i % uint32_t(period)) * 30000 / period - 15000);
    std::fwrite(data.data(), 2, kFrames, out);
    std::fclose(out);
    return path;
}

// Program 0 with three zones, made in-process: A over keys 12 to 23 in the
// lower velocities, B over 36 to 47, E over 60 to 72 in the upper ones; the
// map starts at key 12 at its middle scale (an octave 140 pixels, 2.95
// pixels a velocity), as the key-zone page's real-input test has it.
std::vector<uint8_t> zonesChunk()
{
    struct Zone
    {
        const char* name;
        int32_t keyLow, keyHigh, velocityLow, velocityHigh, period;
    };
    const Zone zones[] = {{"A", 12, 23, 0, 63, 100}, {"B", 36, 47, 0, 127, 80}, {"E", 60, 72, 64, 127, 60}};
    VstSamplerEdit maker(benchrun::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* program = maker.getProgramPatch(0);
    std::vector<uint8_t> chunk;
    if (program) {
        for (const Zone& z : zones) {
            VstSample* zone = maker.getSamplesPool()->newSample(program);
            VstPath path(toneFile(z.name, z.period).c_str());
            zone->setPath(&path);
            zone->setKeyRange(z.keyLow, z.keyHigh);
            zone->rootKey = z.keyLow;
            zone->velocityLow = z.velocityLow;
            zone->velocityHigh = z.velocityHigh;
            zone->setName(z.name);
            program->addSample(zone);
        }
        // The key-zone page's stored view area: first key, velocity top, the two zooms.
        constexpr int32_t kViewAreaGroup = 1;
        double* area = program->settingGroups[kViewAreaGroup];
        area[0] = 12.0 / 128;
        area[1] = 1.0;
        area[2] = 0.5;
        area[3] = 1.0;
        maker.loadPlayedPrograms();
        void* data = nullptr;
        const int32_t size = maker.getChunk(&data, true);
        if (size > 0)
            chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

// Zone A's and zone B's points on the map (key 15, velocity 30; key 39, velocity 60).
constexpr std::pair<int32_t, int32_t> kZoneA{40, 380 - int32_t(30 * 2.95)}, kZoneB{320, 380 - int32_t(60 * 2.95)};

struct ClickFigures
{
    double map = -1.0, list = -1.0, listSettled = -1.0, comeBack = -1.0, comeBackWorst = -1.0, page = -1.0;
};

double medianOf(std::vector<double> v) { return median(std::move(v)); }

// The program list's rows on the key-zone page: 12 pixels each from the
// list's top, program 1's expand box at its left; with program 1 open its
// zones A and B are the second and third rows.
constexpr int32_t kListTop = 88, kListRow = 12, kListText = 60, kExpandBox = 19;
int32_t listRowY(int32_t row) { return kListTop + kListRow * row + kListRow / 2; }

// The editor opened and shown on the Global page, the full layout, once its
// picture settled: where X has its origin.
std::pair<int, int> openOnGlobalPage(testsupport::XTestInput& x, VstTestHost& host)
{
    host.openEditor();
    key(host, 0x70 + 5); // F6
    lastChange(host, Clock::now(), std::chrono::seconds(5));
    return x.rootOrigin(Window(host.editorWindow()));
}

// A click at the editor's point (ex, ey): the time from it to the last change
// of the page's frame, and to the first one into `first` when given.
double timedClick(testsupport::XTestInput& x, VstTestHost& host, std::pair<int, int> origin, int32_t ex, int32_t ey,
                  double* first)
{
    x.moveTo(origin.first + ex, origin.second + ey);
    x.sync();
    host.idleEditor();
    const std::vector<uint32_t> before = rows(host, kFrameTop, kFrameBottom);
    const auto t0 = Clock::now();
    x.click();
    x.sync();
    if (first)
        *first = firstChange(host, t0, std::chrono::seconds(5), before, kFrameTop, kFrameBottom);
    const double last = lastChange(host, t0, std::chrono::seconds(8), before, kFrameTop, kFrameBottom);
    if (std::getenv("EDITOR_BENCH_TRACE"))
        std::fprintf(stderr, "click at %d, %d: first change %.1f ms, settled %.1f ms\n", ex, ey, first ? *first : -1.0,
                     last);
    return last;
}

// On the key-zone page: zones A and B clicked in turn on the map, then in
// the program list; then the first click on a list row after the page was
// left for the Global page or the macro page (the compact layout) and shown
// again. The medians of the time from a click to the first change of the
// page's frame (and for the list to its last: the wait for a second click
// included), and of the page switches on the way.
ClickFigures zoneClicks()
{
    return inChildOf<ClickFigures>(
        [] {
            constexpr int32_t kClicks = 10, kComebacks = 6;
            testsupport::XTestInput x;
            VstTestHost host;
            std::vector<uint8_t> chunk = zonesChunk();
            if (!x.ok() || chunk.empty() || !openHost(host, VstTestHost::defaultModulePath()) ||
                host.dispatch(vst::effSetChunk, 1, intptr_t(chunk.size()), chunk.data()) != 1)
                return ClickFigures{};
            const std::pair<int, int> origin = openOnGlobalPage(x, host);
            const auto clickAt = [&](int32_t ex, int32_t ey, double* first, double* settled) {
                const double last = timedClick(x, host, origin, ex, ey, first);
                if (settled)
                    *settled = last;
            };
            std::vector<double> maps, lists, listSettles, comebacks, pages;
            double page = 0.0;
            clickAt(kKeyzonesButton, kHeaderY, nullptr, &page);
            for (int32_t i = 0; i < kClicks; ++i) {
                const auto [mx, my] = i % 2 ? kZoneB : kZoneA;
                double first = -1.0;
                clickAt(kMapLeft + mx, kMapTop + my, &first, nullptr);
                maps.push_back(first);
            }
            clickAt(kExpandBox, listRowY(0), nullptr, nullptr);
            for (int32_t i = 0; i < kClicks; ++i) {
                double first = -1.0, settled = -1.0;
                clickAt(kListText, listRowY(1 + i % 2), &first, &settled);
                lists.push_back(first);
                listSettles.push_back(settled);
            }
            for (int32_t i = 0; i < kComebacks; ++i) {
                const int32_t away[] = {kGlobalButton, kMacroButton, kLoopButton, kSoundButton, kBrowserButton, kOptionsButton};
                clickAt(away[i % 6], kHeaderY, nullptr, &page);
                pages.push_back(page);
                clickAt(kKeyzonesButton, kHeaderY, nullptr, &page);
                pages.push_back(page);
                double first = -1.0;
                clickAt(kListText, listRowY(1 + i % 2), &first, nullptr);
                comebacks.push_back(first);
            }
            host.closeEditor();
            host.unload();
            ClickFigures f;
            f.map = medianOf(maps);
            f.list = medianOf(lists);
            f.listSettled = medianOf(listSettles);
            f.comeBack = medianOf(comebacks);
            f.comeBackWorst = *std::max_element(comebacks.begin(), comebacks.end());
            f.page = medianOf(pages);
            std::fprintf(stderr, "zone clicks, first change: on the map %.1f ms, in the list %.1f ms (settled %.1f ms), "
                                 "medians of %d; first list click after coming back %.1f ms (worst %.1f ms of %d); "
                                 "page switches %.1f ms\n",
                         f.map, f.list, f.listSettled, kClicks, f.comeBack, f.comeBackWorst, kComebacks, f.page);
            return f;
        },
        ClickFigures{});
}

void BM_ZoneClickTessel(benchmark::State& state)
{
    ClickFigures f;
    if (!timeEach(
            state, f, zoneClicks,
            [](const ClickFigures& z) { return std::min({z.map, z.list, z.comeBack}) < 0.0 ? -1.0 : std::max(z.map, z.list); },
            "no XTest display, no Tessel.so, or a click showed nothing"))
        return;
    state.counters["map_ms"] = f.map;
    state.counters["list_ms"] = f.list;
    state.counters["come_back_ms"] = f.comeBack;
    results["zone click map"] = f.map;
    results["zone click list"] = f.list;
    results["zone click list settled"] = f.listSettled;
    results["zone click come back"] = f.comeBack;
    results["zone click come back worst"] = f.comeBackWorst;
    results["zone click page"] = f.page;
}

// The Browser page: the tree's drive row ("/ (Harddisk)"), and the rows of
// the folder view right of the tree, which then lists the drive's folders.
constexpr int32_t kDriveRowX = 95, kDriveRowY = 173, kTreeRow = 16;
constexpr int32_t kFolderRowX = 340, kFolderTop = 148, kFolderRow = 16;

// On the Browser page: the tree's drive row and the one below it clicked in
// turn, then, the drive listed, the folder view's second and third rows in
// turn, `kClicks` times; the medians of the time from a click to the first
// change of the page's frame, and for the folder view to its last (the wait
// for a second click included).
struct BrowserFigures
{
    double first = -1.0, settled = -1.0, tree = -1.0;
};

BrowserFigures browserClicks()
{
    return inChildOf<BrowserFigures>(
        [] {
            constexpr int32_t kClicks = 10, kTreeClicks = 6;
            testsupport::XTestInput x;
            VstTestHost host;
            if (!x.ok() || !openHost(host, VstTestHost::defaultModulePath()))
                return BrowserFigures{};
            const std::pair<int, int> origin = openOnGlobalPage(x, host);
            const auto clickAt = [&](int32_t ex, int32_t ey, double* first) {
                return timedClick(x, host, origin, ex, ey, first);
            };
            clickAt(kBrowserButton, kHeaderY, nullptr);
            // The tree's row below the drive's and the drive's in turn, the drive's last.
            std::vector<double> trees;
            for (int32_t i = 0; i < kTreeClicks; ++i) {
                double first = -1.0;
                clickAt(kDriveRowX, kDriveRowY + (i % 2 ? 0 : kTreeRow), &first);
                trees.push_back(first);
            }
            std::vector<double> firsts, settles;
            for (int32_t i = 0; i < kClicks; ++i) {
                double first = -1.0;
                settles.push_back(clickAt(kFolderRowX, kFolderTop + kFolderRow * (1 + i % 2) + kFolderRow / 2, &first));
                firsts.push_back(first);
            }
            host.closeEditor();
            host.unload();
            const BrowserFigures f{medianOf(firsts), medianOf(settles), medianOf(trees)};
            std::fprintf(stderr, "browser list clicks: first change %.1f ms, settled %.1f ms (medians of %d); tree "
                                 "clicks: first change %.1f ms (median of %d)\n",
                         f.first, f.settled, kClicks, f.tree, kTreeClicks);
            return f;
        },
        BrowserFigures{});
}

void BM_BrowserListClickTessel(benchmark::State& state)
{
    BrowserFigures f;
    if (!timeEach(
            state, f, browserClicks, [](const BrowserFigures& b) { return b.tree < 0.0 ? -1.0 : b.first; },
            "no XTest display, no Tessel.so, or a click showed nothing"))
        return;
    state.counters["first_ms"] = f.first;
    state.counters["settled_ms"] = f.settled;
    state.counters["tree_ms"] = f.tree;
    results["browser click first"] = f.first;
    results["browser click settled"] = f.settled;
    results["browser tree click first"] = f.tree;
}

struct LayoutFigures
{
    double toFull = -1.0, toCompact = -1.0, first = -1.0;
};

// From the macro page (800 x 400) the editor opens on to the Key Zones page
// (800 x 580), the full layout's first build, then to the macro page and
// back, each by a click on its page button, `kSwitches` times: the medians
// of the time from the click to the last change of what X shows below the
// header's buttons (the track ball's corner apart: it turns after a
// switch, and its one-time spin plays on the first page shown after the
// open), the window's new size included.
LayoutFigures layoutSwitches()
{
    return inChildOf<LayoutFigures>(
        [] {
            constexpr int32_t kSwitches = 6;
            testsupport::XTestInput x;
            VstTestHost host;
            if (!x.ok() || !openHost(host, VstTestHost::defaultModulePath()))
                return LayoutFigures{};
            host.openEditor(); // on the macro page, the compact layout
            lastChange(host, Clock::now(), std::chrono::seconds(5));
            const std::pair<int, int> origin = x.rootOrigin(Window(host.editorWindow()));
            const int left = origin.first, top = origin.second;
            // The track ball in either layout: its one-time spin plays on
            // the first page shown after the open, the first switch here.
            constexpr Mask kCompactBall{8, 336, 64, 392, 400}, kFullBall{8, 516, 64, 572, 580};
            constexpr int32_t kBelowButtons = 24, kAll = 1 << 20;
            const auto switchTo = [&](int32_t button) {
                x.moveTo(left + button, top + kHeaderY);
                x.sync();
                host.idleEditor();
                std::vector<uint32_t> before = rows(host, kBelowButtons, kAll);
                blank(before, host, kBelowButtons, kCompactBall);
                blank(before, host, kBelowButtons, kFullBall);
                const auto t0 = Clock::now();
                x.click();
                x.sync();
                return lastChange(host, t0, std::chrono::seconds(5), before, kBelowButtons, kAll, nullptr, kCompactBall,
                                  kFullBall);
            };
            const double first = switchTo(kKeyzonesButton);
            std::vector<double> toCompact, toFull;
            for (int32_t i = 0; i < kSwitches; ++i) {
                toCompact.push_back(switchTo(kMacroButton));
                toFull.push_back(switchTo(kKeyzonesButton));
            }
            host.closeEditor();
            host.unload();
            LayoutFigures f{medianOf(toFull), medianOf(toCompact), first};
            std::fprintf(stderr, "layout switches: the first to the full layout %.1f ms; then to the full layout %.1f ms, "
                                 "to the compact one %.1f ms (medians of %d)\n",
                         f.first, f.toFull, f.toCompact, kSwitches);
            return f;
        },
        LayoutFigures{});
}

void BM_LayoutSwitchTessel(benchmark::State& state)
{
    LayoutFigures f;
    if (!timeEach(
            state, f, layoutSwitches,
            [](const LayoutFigures& l) { return std::min(l.toFull, l.toCompact) < 0.0 ? -1.0 : std::max(l.toFull, l.toCompact); },
            "no XTest display or no Tessel.so"))
        return;
    state.counters["to_full_ms"] = f.toFull;
    state.counters["to_compact_ms"] = f.toCompact;
    results["layout to full"] = f.toFull;
    results["layout to compact"] = f.toCompact;
    results["layout first"] = f.first;
}

BENCHMARK(BM_SettleTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleAmsynth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptionsPageTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoneClickTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrowserListClickTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutSwitchTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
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
    const double zoneMap = get("zone click map"), zoneList = get("zone click list"), zonePage = get("zone click page");
    std::printf("zone click, click to the first change: on the map %.1f ms, in the program list %.1f ms median (limit "
                "%.0f ms: %s, ratios %.2f and %.2f); the list's click settled %.1f ms; page switches of the same run "
                "%.1f ms (list to them %.2f); %s\n",
                zoneMap, zoneList, kClickLimitMs,
                zoneMap >= 0 && zoneList >= 0 && std::max(zoneMap, zoneList) <= kClickLimitMs ? "met" : "missed",
                zoneMap / kClickLimitMs, zoneList / kClickLimitMs, get("zone click list settled"), zonePage,
                zonePage > 0 ? zoneList / zonePage : -1.0, benchrun::loadAverage().c_str());
    const double browser = get("browser click first");
    const double tree = get("browser tree click first");
    std::printf("Browser click, click to the first change: folder list %.1f ms, tree %.1f ms median (limit %.0f ms: "
                "%s, ratios %.2f and %.2f); the folder list's click settled %.1f ms; %s\n",
                browser, tree, kClickLimitMs,
                browser >= 0 && tree >= 0 && std::max(browser, tree) <= kClickLimitMs ? "met" : "missed",
                browser / kClickLimitMs, tree / kClickLimitMs, get("browser click settled"),
                benchrun::loadAverage().c_str());
    const double comeBack = get("zone click come back");
    std::printf("first list click after coming back to the key-zone page, to the first change: %.1f ms median, worst %.1f ms "
                "(limit %.0f ms: %s, ratio %.2f)\n",
                comeBack, get("zone click come back worst"), kClickLimitMs,
                comeBack >= 0 && comeBack <= kClickLimitMs ? "met" : "missed", comeBack / kClickLimitMs);
    const double toFull = get("layout to full"), toCompact = get("layout to compact");
    const double firstSwitch = get("layout first");
    std::printf("layout switch, click to settled picture: to the full layout %.1f ms, to the compact one %.1f ms, the "
                "first after opening %.1f ms (limit %.0f ms: %s, ratios %.2f, %.2f and %.2f)\n",
                toFull, toCompact, firstSwitch, kLayoutLimitMs,
                toFull >= 0 && toCompact >= 0 && firstSwitch >= 0 &&
                        std::max({toFull, toCompact, firstSwitch}) <= kLayoutLimitMs
                    ? "met"
                    : "missed",
                toFull / kLayoutLimitMs, toCompact / kLayoutLimitMs, firstSwitch / kLayoutLimitMs);
    const double ratio = get("idle ratio Tessel");
    std::printf("idle host CPU with the editor open, medians of the rounds: Tessel %.3f %%, amsynth %.3f %%, ratio %.2f "
                "(limit 1: %s)\n",
                idleT, idleA, ratio, ratio > 0 && ratio <= 1.0 ? "met" : "missed");
    std::printf("the host thread's CPU in each idle call, medians: Tessel %.1f us, amsynth %.1f us\n",
                get("idle call Tessel"), get("idle call amsynth"));
    std::printf("idle host CPU with the editor closed, medians: Tessel %.3f %%, amsynth %.3f %%, ratio %.2f\n",
                get("idle Tessel closed"), get("idle amsynth closed"), get("idle ratio Tessel closed"));
    if (session)
        XCloseDisplay(session);
    return 0;
}
