// The media scan of 10,000 files against its peer in the same run: find
// listing the same files piped into sqlite3 as inserts in one transaction
// (goal: the scan within 1.2x of it); the rescan of the unchanged tree (goal:
// 5x faster than the first scan, since no file is opened again). Both sides
// in wall time (the peer's work is in its child processes), on one pinned
// core that the peer's processes share; the run prints the load and the
// ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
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

void scanInto(const std::string& file)
{
    AutoBrowseDB db(FNPath(file.c_str(), kPathFile));
    scanWith(db);
}

void BM_ScanTenThousandFiles(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/scan.db";
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase(file);
        state.ResumeTiming();
        scanInto(file);
    }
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
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase(file);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the sqlite3 tool failed");
    }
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
    if (scan > 0.0 && rescan > 0.0)
        std::printf("rescan of the unchanged tree %.1f ms: %.1fx faster than the scan (goal >= 5) %s\n", rescan,
                    scan / rescan, scan / rescan >= 5.0 ? "met" : "missed");
    std::printf("after the runs: %s\n", benchrun::loadAverage().c_str());
    benchmark::Shutdown();
    return 0;
}
