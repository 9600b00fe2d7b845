// The media scan of 10,000 files against its peer in the same run: find
// listing the same files piped into sqlite3 as inserts in one transaction
// (goal: the scan within 1.2x of it); the rescan of the unchanged tree (goal:
// 5x faster than the first scan, since no file is opened again). Both sides
// in wall time (the peer's work is in its child processes), on one pinned
// core that the peer's processes share; the run prints the load and the
// ratios, in wall time and in CPU time (the scan's process, the peer's
// children: what other work on a shared core does not stretch).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <vector>
#include <fstream>
#include <string>

#include "bench/BenchRun.h"
#include "bench/ScratchFolder.h"
#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseController.h"
#include "sampler/browser/AutoBrowseDB.h"

namespace {

const std::string& folder()
{
    static const ScratchFolder scratch("tessel-mediascan-bench");
    return scratch.path();
}

std::string library()
{
    return folder() + "/lib";
}

// 100 folders of 100 files: two kinds the scan records, one it passes over.
void makeLibrary()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int f = 0; f < 100; ++f) {
        const std::string dir = library() + "/bank" + std::to_string(f / 10) + "/set" + std::to_string(f);
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 100; ++i)
            std::ofstream(dir + "/s" + std::to_string(i) + (i % 2 ? ".wav" : ".aif")) << "RIFF";
    }
}

void removeDatabase(const std::string& file)
{
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(file + side);
}

void scanWith(AutoBrowseDB& db)
{
    AutoBrowseController scanner(&db);
    scanner.addScanFolder(library().c_str());
    scanner.scan();
    if (scanner.getFilesFound() != 10000)
        std::abort();
}

// CPU seconds of this process, or of its waited-for children.
double cpuSeconds(bool children)
{
    if (!children) {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    rusage use{};
    ::getrusage(RUSAGE_CHILDREN, &use);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// CPU ms per run by benchmark name (the median of the repetitions).
std::map<std::string, std::vector<double>> cpuMs;

void scanInto(const std::string& file)
{
    AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
    scanWith(db);
}

void BM_ScanTenThousandFiles(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/scan.db";
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase(file);
        state.ResumeTiming();
        const double start = cpuSeconds(false);
        scanInto(file);
        cpu += cpuSeconds(false) - start;
    }
    cpuMs["BM_ScanTenThousandFiles"].push_back(cpu * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_ScanTenThousandFiles)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RescanUnchangedTree(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/rescan.db";
    removeDatabase(file);
    scanInto(file);
    for (auto _ : state)
        scanInto(file);
}
BENCHMARK(BM_RescanUnchangedTree)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same with the database open, as the plug-in keeps it for the whole
// process: the file's check at opening is not part of the scan.
void BM_RescanUnchangedTreeOpenDatabase(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/rescan-open.db";
    removeDatabase(file);
    AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
    scanWith(db);
    for (auto _ : state)
        scanWith(db);
}
BENCHMARK(BM_RescanUnchangedTreeOpenDatabase)->UseRealTime()->Unit(benchmark::kMillisecond);

// The peer: the same files listed by find and inserted by the sqlite3 tool.
void BM_FindPipedIntoSqlite3(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/peer.db";
    const std::string command =
        "{ echo 'create table files (id INTEGER PRIMARY KEY, path TEXT); create index f1 on files (path); begin;'; "
        "find '" + library() + "' -type f \\( -name '*.wav' -o -name '*.aif' \\) | "
        "sed \"s/'/''/g; s/.*/insert into files (path) values ('&');/\"; echo 'commit;'; } | sqlite3 -batch '" +
        file + "'";
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase(file);
        state.ResumeTiming();
        const double start = cpuSeconds(true);
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the sqlite3 tool failed");
        cpu += cpuSeconds(true) - start;
    }
    cpuMs["BM_FindPipedIntoSqlite3"].push_back(cpu * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_FindPipedIntoSqlite3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The wall time of each run by benchmark name (the median when repeated).
class WallTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || (!r.aggregate_name.empty() && r.aggregate_name != "median"))
                continue;
            ms[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> ms;
};

} // namespace

int main(int argc, char** argv)
{
    benchrun::pinToOneCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("before the runs: %s\n", benchrun::loadAverage().c_str());
    WallTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    auto find = [&](const char* name) {
        const auto it = times.ms.find(name);
        return it == times.ms.end() ? -1.0 : it->second;
    };
    const double scan = find("BM_ScanTenThousandFiles");
    const double peer = find("BM_FindPipedIntoSqlite3");
    const double rescan = find("BM_RescanUnchangedTree");
    if (scan > 0.0 && peer > 0.0)
        std::printf("\nscan of 10,000 files %.1f ms, find | sqlite3 %.1f ms: ratio %.2f (goal <= 1.2) %s\n", scan, peer,
                    scan / peer, scan / peer <= 1.2 ? "met" : "missed");
    auto medianCpu = [](const char* name) {
        std::vector<double> runs = cpuMs[name];
        if (runs.empty())
            return -1.0;
        std::sort(runs.begin(), runs.end());
        return runs[runs.size() / 2];
    };
    const double scanCpu = medianCpu("BM_ScanTenThousandFiles"), peerCpu = medianCpu("BM_FindPipedIntoSqlite3");
    if (scanCpu > 0.0 && peerCpu > 0.0)
        std::printf("in CPU time: scan %.1f ms, find | sqlite3 %.1f ms: ratio %.2f\n", scanCpu, peerCpu,
                    scanCpu / peerCpu);
    if (scan > 0.0 && rescan > 0.0)
        std::printf("rescan of the unchanged tree %.1f ms: %.1fx faster than the scan (goal >= 5) %s\n", rescan,
                    scan / rescan, scan / rescan >= 5.0 ? "met" : "missed");
    std::printf("after the runs: %s\n", benchrun::loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}
