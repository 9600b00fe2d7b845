// Opening a large SoundFont and listing its presets reads only the headers:
// the importer over fluid-soundfont-gm (about 145 MB) beside gigtools'
// sf2dump listing the same file in the same run (sf2dump prints the whole
// preset, instrument and sample lists; its output goes to /dev/null). The
// ratio of the two times is the figure to report.
//
// Settings: SF2_BENCH_FILE (default /usr/share/sounds/sf2/FluidR3_GM.sf2).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfLib.h"

extern char** environ;

namespace {

std::string bankFile()
{
    const char* text = std::getenv("SF2_BENCH_FILE");
    return text && *text ? text : "/usr/share/sounds/sf2/FluidR3_GM.sf2";
}

void BM_ImporterListsPresets(benchmark::State& state)
{
    const std::string file = bankFile();
    size_t characters = 0;
    for (auto _ : state) {
        UsfLib lib;
        std::unique_ptr<UsfImport> importer(lib.newFileImport(kUsfFileSoundFont));
        if (importer->UsfOpenFile(file.c_str()) != kUsfOk) {
            state.SkipWithError("the bank does not open (fluid-soundfont-gm is installed by scripts/install-deps)");
            return;
        }
        for (int32_t i = 0; i < importer->getProgramCount(); ++i)
            characters += std::string(importer->getProgramName(i)).size();
        state.counters["presets"] = importer->getProgramCount();
    }
    benchmark::DoNotOptimize(characters);
}

void BM_Sf2dumpListsTheSameFile(benchmark::State& state)
{
    const std::string file = bankFile();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("sf2dump"), const_cast<char*>(file.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, "sf2dump", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("sf2dump failed (gigtools is installed by scripts/install-deps)");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_ImporterListsPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sf2dumpListsTheSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
