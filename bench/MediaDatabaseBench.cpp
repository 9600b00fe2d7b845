// The media database against the sqlite3 tool on the same file, in one run:
// a name lookup (goal under 1 ms), the category count of a folder and the
// removal of a 10,000-row folder from a 100,000-row database (goal: no
// slower than the tool running the LIKE statements the database used to).
// Listing one folder of 1,000 files (the rows and their nodes) against the
// tool's select of the same rows. The tool's times are its own ".timer" reports, so process start-up is not
// counted against it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "framework/foundation/FNPath.h"
#include "framework/core/CmLinkedList.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/FileLocator.h"
#include "sampler/browser/FolderStack.h"

namespace {

// Ten groups of ten folders of 1,000 files make the 100,000 rows, so one group such as /bench/g3
// holds 10,000 files. The tool's statements name groups, folders and files as literal text, so a
// change here must keep s4_3_17.wav, /bench/g3 and /bench/g3/f3 among the generated names.
constexpr int kGroups = 10;
constexpr int kFoldersPerGroup = 10;
constexpr int kFilesPerFolder = 1000;

// The scratch folder, removed when the program ends.
const std::string& folder()
{
    static const ScratchFolder scratch("tessel-mediadb-bench");
    return scratch.path();
}

std::string masterFile()
{
    return folder() + "/master.db";
}

std::string workFile()
{
    return folder() + "/work.db";
}

// 100,000 files and their folders, made once.
void makeMaster()
{
    // Every benchmark calls this first, so any one of them can be selected alone; the flag makes
    // the later calls return at once.
    static bool made = false;
    if (made)
        return;
    made = true;
    AutoBrowseDB db(FNPath(masterFile().c_str(), kPathFile));
    db.beginBatch();
    for (int g = 0; g < kGroups; ++g)
        for (int f = 0; f < kFoldersPerGroup; ++f) {
            std::string dir = "/bench/g" + std::to_string(g) + "/f" + std::to_string(f);
            // One stack serves all 1,000 files of its folder and is made anew for the next folder.
            FolderStack stack(FNPath(dir.c_str(), kPathFolder));
            for (int i = 0; i < kFilesPerFolder; ++i) {
                std::string name = "s" + std::to_string(g) + "_" + std::to_string(f) + "_" + std::to_string(i);
                // Every fourth file is a program with a category and the rest are samples with -1:
                // s0_0_8.fxp, but s0_0_9.wav. NameLookupOurs repeats this rule to build names that
                // exist.
                const bool program = i % 4 == 0;
                std::string path = dir + "/" + name + (program ? ".fxp" : ".wav");
                db.addFile(FNPath(path.c_str(), kPathFile), program ? AutoBrowseDB::makeCategoryCode(i % 7, i % 3) : -1,
                           stack);
            }
        }
    db.endBatch();
}

void copyMasterToWork()
{
    // The last pass leaves a changed database here. copy_file throws when its target exists, and
    // an old -wal or -shm must not be paired with the new copy. Removing a file that is not there
    // is no error, so the first pass works too.
    for (const char* side : {"", "-wal", "-shm"})
        std::filesystem::remove(workFile() + side);
    // A checkpointed copy: the master is closed, so its WAL is folded in.
    std::filesystem::copy_file(masterFile(), workFile());
}

// The seconds the tool reports for the statements, summed.
double toolSeconds(const std::string& file, const std::string& sql)
{
    const std::string script = folder() + "/bench.sql";
    {
        // The inner block closes the stream, so the script is fully written before the tool reads
        // it.
        std::ofstream out(script);
        // Rows go to /dev/null, so printing them does not weigh on the result. The last semicolon
        // is added here, so callers leave it off.
        out << ".output /dev/null\n.timer on\n" << sql << ";\n";
    }
    std::string command = "sqlite3 -batch '" + file + "' < '" + script + "' 2>&1";
    double seconds = 0;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            double real = 0;
            // Each statement gives one such line: reports of 0.010 and 0.002 add up to 0.012.
            // Other output, error text included, does not match and is passed over, so a run
            // without any report returns 0.
            if (std::sscanf(line, "Run Time: real %lf", &real) == 1)
                seconds += real;
        }
        pclose(pipe);
    }
    return seconds;
}

template <class Work>
double timed(Work&& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void NameLookupOurs(benchmark::State& state)
{
    makeMaster();
    AutoBrowseDB db(FNPath(masterFile().c_str(), kPathFile));
    FileLocator locator(&db);
    int n = 0;
    for (auto _ : state) {
        // The names walk through the groups and files of folder 3: n = 7 gives s7_3_7.wav and n =
        // 8 gives s8_3_8.fxp. They repeat after 1,000 passes. The name is built before the clock
        // starts.
        std::string name = "s" + std::to_string(n % kGroups) + "_3_" + std::to_string(n % kFilesPerFolder) +
                           (n % kFilesPerFolder % 4 == 0 ? ".fxp" : ".wav");
        ++n;
        double seconds = timed([&] {
            FPath* found = locator.chooseLocation(name.c_str(), "/old");
            benchmark::DoNotOptimize(found);
            // The result arrives with a reference that is given back here, inside the measured
            // time.
            if (found)
                found->removeReference();
        });
        state.SetIterationTime(seconds);
    }
}

void NameLookupTool(benchmark::State& state)
{
    makeMaster();
    for (auto _ : state)
        state.SetIterationTime(toolSeconds(masterFile(), "select path, folder from files where filename='s4_3_17.wav'"));
}

void CategoryCountOurs(benchmark::State& state)
{
    makeMaster();
    AutoBrowseDB db(FNPath(masterFile().c_str(), kPathFile));
    FNPath group("/bench/g3", kPathFolder);
    // Category 5 falls on files with i % 7 == 5 and i % 4 == 0, that is i = 12, 40, 68 and so on:
    // 36 in a folder, 360 in the group.
    for (auto _ : state)
        state.SetIterationTime(timed([&] { benchmark::DoNotOptimize(db.countInCategory(5, -1, nullptr, 0, group)); }));
}

void CategoryCountTool(benchmark::State& state)
{
    makeMaster();
    for (auto _ : state)
        state.SetIterationTime(toolSeconds(
            masterFile(), "select count (*) from files where path like '/bench/g3/%' and categ>=327680 and categ<393216"));
}

void RemoveFolderOurs(benchmark::State& state)
{
    makeMaster();
    for (auto _ : state) {
        state.PauseTiming();
        // The removal uses up its rows, so each pass needs a fresh copy.
        copyMasterToWork();
        state.ResumeTiming();
        // Opening the database is outside the measured time. It closes at the end of the pass,
        // before the next copy replaces its file.
        AutoBrowseDB db(FNPath(workFile().c_str(), kPathFile));
        state.SetIterationTime(timed([&] { db.removePath(FNPath("/bench/g3", kPathFolder)); }));
    }
}

void RemoveFolderTool(benchmark::State& state)
{
    makeMaster();
    for (auto _ : state) {
        state.PauseTiming();
        copyMasterToWork();
        state.ResumeTiming();
        // The removal and the folder-bits update of the parents that follows it.
        state.SetIterationTime(toolSeconds(
            workFile(), "delete from files where path like '/bench/g3/%';"
                        "select fileTypes from files where path='/bench';"
                        "select filename from files where path like '/bench/%' and folder=0;"
                        "update files set fileTypes=40 where path='/bench';"
                        "select fileTypes from files where path='/';"
                        "select filename from files where path like '/%' and folder=0;"
                        "update files set fileTypes=40 where path='/'"));
    }
}

void ListFolderOurs(benchmark::State& state)
{
    makeMaster();
    AutoBrowseDB db(FNPath(masterFile().c_str(), kPathFile));
    FNPath listed("/bench/g3/f3", kPathFolder);
    for (auto _ : state) {
        // A new list for each pass keeps the count below exact, and its destruction falls after
        // the measured call.
        CmLinkedList nodes;
        nodes.setOwnership(CmContainer::kOwned);
        state.SetIterationTime(timed([&] { AutoBrowseNode::listFromDatabase(db, nullptr, &listed, nodes); }));
        // An incomplete listing would look fast, so it is reported as an error instead of a time.
        if (nodes.count() != kFilesPerFolder)
            state.SkipWithError("the folder did not list whole");
    }
}

void ListFolderTool(benchmark::State& state)
{
    makeMaster();
    for (auto _ : state)
        state.SetIterationTime(toolSeconds(masterFile(), "select path, folder, categ, id from files where parent="
                                                         "(select id from files where path='/bench/g3/f3')"));
}

BENCHMARK(NameLookupOurs)->UseManualTime()->Unit(benchmark::kMicrosecond);
// The count is fixed because the library otherwise repeats until the reported time adds up to its
// minimum. The tool's start-up is not in that time, so quick statements would start it a great
// many times.
BENCHMARK(NameLookupTool)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(CategoryCountOurs)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(CategoryCountTool)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(ListFolderOurs)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(ListFolderTool)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);
// Few passes, since each one copies the whole database first.
BENCHMARK(RemoveFolderOurs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RemoveFolderTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
