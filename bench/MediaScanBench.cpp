// The media scan of 10,000 files against its peer in the same run: find
// listing the same files piped into sqlite3 as inserts in one transaction
// (goal: the scan within 2x of it); the rescan of the unchanged tree (goal:
// 5x faster than the first scan, since no file is opened again).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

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
BENCHMARK(BM_ScanTenThousandFiles)->Unit(benchmark::kMillisecond);

void BM_RescanUnchangedTree(benchmark::State& state)
{
    makeLibrary();
    const std::string file = folder() + "/rescan.db";
    removeDatabase(file);
    scanInto(file);
    for (auto _ : state)
        scanInto(file);
}
BENCHMARK(BM_RescanUnchangedTree)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RescanUnchangedTreeOpenDatabase)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_FindPipedIntoSqlite3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
