#pragma once
// What the benchmark programs share: one pinned core, a settings folder of
// their own, and a host callback that answers only its version.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"

namespace benchrun {

// One core: the one the run starts on, unless the caller pinned it already.
inline void pinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) == 1)
        return;
    const int cpu = sched_getcpu();
    CPU_ZERO(&set);
    CPU_SET(cpu < 0 ? 0 : cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// The machine's load as /proc/loadavg gives it (1, 5 and 15 minutes), for
// the lines a benchmark prints beside its figures.
inline std::string loadAverage()
{
    FILE* in = std::fopen("/proc/loadavg", "r");
    double one = -1.0, five = -1.0, fifteen = -1.0;
    if (in) {
        if (std::fscanf(in, "%lf %lf %lf", &one, &five, &fifteen) != 3)
            one = five = fifteen = -1.0;
        std::fclose(in);
    }
    char text[96];
    std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f", one, five, fifteen);
    return text;
}

// The first of the three load figures (the last minute).
inline double loadOfLastMinute()
{
    FILE* in = std::fopen("/proc/loadavg", "r");
    double one = -1.0;
    if (in) {
        if (std::fscanf(in, "%lf", &one) != 1)
            one = -1.0;
        std::fclose(in);
    }
    return one;
}

// A benchmark program's main that prints the machine's load before and
// after its runs, beside the figures.
inline int runPrintingLoad(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("before the runs: %s\n", loadAverage().c_str());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("after the runs: %s\n", loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}

// Runs `work` in a child process of its own (nothing of an earlier run is
// reused there); the number it returns, or -1 when it failed.
// `extra` (`extraBytes` of it) comes back from the child too: what the work
// wrote there.
inline double inChild(const std::function<double()>& work, void* extra = nullptr, size_t extraBytes = 0)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1.0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const double value = work();
        (void)!::write(channel[1], &value, sizeof value);
        if (extra && extraBytes)
            (void)!::write(channel[1], extra, extraBytes);
        ::_exit(0);
    }
    ::close(channel[1]);
    double value = -1.0;
    if (pid < 0 || ::read(channel[0], &value, sizeof value) != sizeof value)
        value = -1.0;
    if (value >= 0.0 && extra && extraBytes) {
        size_t got = 0;
        while (got < extraBytes) {
            const ssize_t n = ::read(channel[0], static_cast<char*>(extra) + got, extraBytes - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    ::close(channel[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return value;
}

// A memory figure of this process in kB ("VmRSS:" resident, "VmHWM:" its
// peak), or -1.
inline double statusKb(const char* field)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1.0;
    char line[256];
    double kb = -1.0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kb = std::atof(line + length);
    std::fclose(status);
    return kb;
}

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The folder goes when the program ends, in the process that made it only:
// measuring children fork from it and end by _exit.
inline void removeAtExit(const std::string& path)
{
    static std::string kept;
    static pid_t owner = 0;
    kept = path;
    owner = ::getpid();
    std::atexit([] {
        if (::getpid() == owner) {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        }
    });
}

// A private settings folder ($QUILLMARK_HOME) below the temporary folder,
// made on the first call, so a run leaves the user's settings alone.
inline const std::string& scratchFolder(const char* stem)
{
    static const std::string folder = [stem] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
        std::vector<char> text(pattern.begin(), pattern.end());
        text.push_back(0);
        const char* made = ::mkdtemp(text.data());
        std::string path = made ? made : "/tmp";
        if (made)
            removeAtExit(path);
        ::setenv("QUILLMARK_HOME", path.c_str(), 1);
        return path;
    }();
    return folder;
}

// Prints as the console does and keeps each run's CPU time in ns per unit
// of the counter named `unit` (the median when the runs repeat), with the
// value of the counter named `kept` if it has one, by "function/args", for
// the ratios a program prints after its runs.
class PerUnitReporter : public benchmark::ConsoleReporter
{
public:
    explicit PerUnitReporter(std::string unit, std::string kept = {}) : unit(std::move(unit)), kept(std::move(kept)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto c = r.counters.find(unit);
            if (r.error_occurred || c == r.counters.end() || c->second.value <= 0.0)
                continue;
            if (!r.aggregate_name.empty() && r.aggregate_name != "median")
                continue;
            const double ns = r.GetAdjustedCPUTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            times[name] = ns / c->second.value;
            const auto k = kept.empty() ? r.counters.end() : r.counters.find(kept);
            if (k != r.counters.end())
                keptValues[name] = k->second.value;
        }
    }

    std::map<std::string, double> times;
    std::map<std::string, double> keptValues;

private:
    std::string unit;
    std::string kept;
};

// A benchmark program's main on one pinned core: the runs through the
// reporter, then `report()`, the machine's load printed before and after.
template <class Report>
int runPinned(int argc, char** argv, PerUnitReporter& reporter, Report&& report)
{
    pinToOneCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("before the runs: %s\n", loadAverage().c_str());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report();
    std::printf("after the runs: %s\n", loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}

} // namespace benchrun
