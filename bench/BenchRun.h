#pragma once
// What the benchmark programs share: one pinned core, a settings folder of
// their own, and a host callback that answers only its version.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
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

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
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
// reporter, then `report()`.
template <class Report>
int runPinned(int argc, char** argv, PerUnitReporter& reporter, Report&& report)
{
    pinToOneCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchrun
