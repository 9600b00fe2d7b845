// The editor of the built Tessel.so in the test host, beside amsynth's
// editor (/usr/lib/vst/amsynth_vst.so) in the same host and run, on X:
// - a page switch, from the click on a page button (XTest) to the last
//   change of the picture X shows (limit: 20 ms);
// - the host's CPU time while the editor is open and the host idles it 40
//   times a second, as hosts do (limit: no more than with amsynth's editor);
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

// Idles the editor as a host does and watches rows [first, last) of what X
// shows: the time (from t0) of the last change before they stood still for
// kStill, or after `limit`; -1 when X never showed them.
// `inIdle`, when given, gets the time spent inside the host's idle calls up
// to that change: the editor's own share of it.
double lastChange(VstTestHost& host, Clock::time_point t0, std::chrono::milliseconds limit,
                  std::vector<uint32_t> before = {}, int32_t first = 0, int32_t last = 1 << 20,
                  double* inIdle = nullptr)
{
    double lastAt = -1.0, idleMs = 0.0;
    auto stillSince = Clock::now();
    while (Clock::now() - t0 < limit) {
        const auto idleStart = Clock::now();
        host.idleEditor();
        idleMs += msSince(idleStart);
        std::vector<uint32_t> now = rows(host, first, last);
        if (!now.empty() && now != before) {
            lastAt = msSince(t0);
            if (inIdle)
                *inIdle = idleMs;
            if (std::getenv("EDITOR_BENCH_TRACE"))
                std::fprintf(stderr, "change at %.1f ms\n", lastAt);
            before = std::move(now);
            stillSince = Clock::now();
        } else if (lastAt >= 0.0 && Clock::now() - stillSince > kStill) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return lastAt;
}

// Runs `measure` in a child process of its own and answers its number (-1
// when it failed): a module's threads that outlive its instance (a loaded
// module keeps its streaming thread) never count against the next case.
double inChild(const std::function<double()>& measure)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double value = measure();
        const ssize_t written = write(fds[1], &value, sizeof value);
        _exit(written == ssize_t(sizeof value) ? 0 : 1);
    }
    close(fds[1]);
    double value = -1.0;
    if (pid < 0 || read(fds[0], &value, sizeof value) != ssize_t(sizeof value))
        value = -1.0;
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return value;
}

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
// second for 4 s, or, without the editor, while it holds the instance.
void idleCpu(benchmark::State& state, const std::string& path, const char* name, bool editor = true)
{
    double percent = -1.0;
    for (auto _ : state) {
        percent = inChild([&] {
            VstTestHost host;
            if (!openHost(host, path))
                return -1.0;
            if (editor) {
                host.openEditor();
                lastChange(host, Clock::now(), std::chrono::seconds(5));
            }
            const double c0 = cpuSeconds();
            const auto t0 = Clock::now();
            double inIdle = 0.0;
            int32_t calls = 0;
            while (Clock::now() - t0 < std::chrono::seconds(4)) {
                if (editor) {
                    const double before = threadCpuSeconds();
                    host.idleEditor();
                    inIdle += threadCpuSeconds() - before;
                    ++calls;
                }
                std::this_thread::sleep_for(kIdlePeriod);
            }
            const double result = (cpuSeconds() - c0) / (msSince(t0) / 1000.0) * 100.0;
            if (calls > 0)
                std::fprintf(stderr, "%s: %.1f us of the host thread's CPU in each of %d idle calls\n", name,
                             inIdle / calls * 1e6, calls);
            if (editor)
                host.closeEditor();
            host.unload();
            return result;
        });
        if (percent < 0.0) {
            state.SkipWithError("the instance never opened");
            return;
        }
        state.SetIterationTime(4.0);
    }
    state.counters["cpu_percent"] = percent;
    results[std::string("idle ") + name] = percent;
}

void BM_SettleTessel(benchmark::State& state) { settle(state, VstTestHost::defaultModulePath(), "Tessel"); }
void BM_SettleAmsynth(benchmark::State& state) { settle(state, kAmsynth, "amsynth"); }
void BM_IdleCpuTessel(benchmark::State& state) { idleCpu(state, VstTestHost::defaultModulePath(), "Tessel"); }
void BM_IdleCpuAmsynth(benchmark::State& state) { idleCpu(state, kAmsynth, "amsynth"); }
// The instances alone, their editors closed and the host idle: what of the
// above the editors add.
void BM_IdleCpuTesselClosed(benchmark::State& state)
{
    idleCpu(state, VstTestHost::defaultModulePath(), "Tessel closed", false);
}
void BM_IdleCpuAmsynthClosed(benchmark::State& state) { idleCpu(state, kAmsynth, "amsynth closed", false); }

// Clicks between the Global, Key Zones, Wave Loop and Sound page buttons of
// the full layout (the options page's memory figures change on their own); the new picture is the page's frame (the rows between the status
// strip and the keyboard strip, whose track ball turns on after a switch).
void BM_PageSwitchTessel(benchmark::State& state)
{
    constexpr int32_t kSwitches = 12;
    double median = -1.0;
    for (auto _ : state) {
        median = inChild([] {
            testsupport::XTestInput x;
            VstTestHost host;
            if (!x.ok() || !openHost(host, VstTestHost::defaultModulePath()))
                return -1.0;
            host.openEditor();
            key(host, 0x70 + 5); // F6: the Global page, the full layout
            lastChange(host, Clock::now(), std::chrono::seconds(5));
            const auto [left, top] = x.rootOrigin(Window(host.editorWindow()));
            // The page buttons' centres: Key Zones, Wave Loop, Sound, Global.
            const int32_t buttons[] = {76 + 32, 144 + 32, 212 + 32, 8 + 32};
            constexpr int32_t kFrameTop = 52, kFrameBottom = 504;
            std::vector<double> times, idles;
            for (int32_t i = 0; i < kSwitches; ++i) {
                x.moveTo(left + buttons[i % 4], top + 12);
                x.sync();
                host.idleEditor();
                const std::vector<uint32_t> before = rows(host, kFrameTop, kFrameBottom);
                const auto t0 = Clock::now();
                x.click();
                x.sync();
                double inIdle = 0.0;
                times.push_back(lastChange(host, t0, std::chrono::seconds(5), before, kFrameTop, kFrameBottom, &inIdle));
                idles.push_back(inIdle);
            }
            host.closeEditor();
            host.unload();
            std::sort(times.begin(), times.end());
            std::sort(idles.begin(), idles.end());
            std::fprintf(stderr, "page switch: median %.1f ms, of it %.1f ms inside the host's idle calls\n",
                         times[times.size() / 2], idles[idles.size() / 2]);
            return times[times.size() / 2];
        });
        if (median < 0.0) {
            state.SkipWithError("no XTest display or no Tessel.so");
            return;
        }
        state.SetIterationTime(median / 1000.0);
    }
    state.counters["median_ms"] = median;
    results["page switch Tessel"] = median;
}

BENCHMARK(BM_SettleTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettleAmsynth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSwitchTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuTessel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuAmsynth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuTesselClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuAmsynthClosed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // amsynth keeps its presets under HOME: the run's own folder.
    const std::string& home = benchrun::scratchFolder("tessel-editor-bench");
    ::setenv("HOME", home.c_str(), 1);
    std::filesystem::create_directories(home + "/.local/share");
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
    std::printf("idle host CPU with the editor open: Tessel %.2f %%, amsynth %.2f %%, ratio %.2f (limit 1: %s)\n", idleT,
                idleA, idleA > 0 ? idleT / idleA : -1.0, idleA > 0 && idleT <= idleA ? "met" : "missed");
    std::printf("idle host CPU with the editor closed: Tessel %.2f %%, amsynth %.2f %%\n", get("idle Tessel closed"),
                get("idle amsynth closed"));
    return 0;
}
