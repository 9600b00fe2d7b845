// Opening a large SoundFont and listing its presets reads only the headers:
// the importer over fluid-soundfont-gm (about 145 MB) beside gigtools'
// sf2dump listing the same file in the same run (sf2dump prints the whole
// preset, instrument and sample lists; its output goes to /dev/null). The
// ratio of the two times is the figure to report.
//
// The whole import: every preset of the bank converted into the sampler's
// programs (their samples written as WAV files, each program also as a
// program file, so the presets past the 128 slots are converted too) and
// the bank chunk saved once, as a host saves the project after it, beside FluidSynth loading the
// same bank with all its samples (its synth made and the SoundFont loaded).
// The limit: within 3 times FluidSynth. The peak memory of each, measured
// in a process of its own (what the run adds to the process's resident set
// at its highest): within 1.5 times FluidSynth's.
//
// The run is pinned to one core; the machine's load is printed before and
// after it, the ratios at its end. Each import writes into a folder of its
// own, and the imported files are removed only once every run is done: a
// file system that has just deleted thousands of files makes the next ones
// slowly (ext4 passes over the recently freed inodes), which a user's import
// into a new folder does not meet.
//
// The import writes its program files on the cores it may use besides its
// own: with SF2_BENCH_CORES=all the run keeps the cores it was started on
// (taskset) instead of one, the peer's load running on the same cores.
//
// Settings: SF2_BENCH_FILE (default /usr/share/sounds/sf2/FluidR3_GM.sf2),
// SF2_BENCH_CORES.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fluidsynth.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchImport.h"
#include "bench/BenchRun.h"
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

constexpr double kImportLimit = 3.0;
double fluidLoadSeconds = 0.0, importSeconds = 0.0;
// The same in CPU time of the process (every thread), which other work on
// the pinned core does not stretch.
double fluidLoadCpuSeconds = 0.0, importCpuSeconds = 0.0;

double processCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder(benchimport::scratchFolder("sf2importbench"));
    return folder;
}

// The imports' folders, removed at the end of the program.
std::vector<std::filesystem::path> importedFolders;

std::filesystem::path newImportFolder(const char* stem)
{
    std::filesystem::path folder = scratchFolder() / (stem + std::to_string(importedFolders.size()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    importedFolders.push_back(folder);
    return folder;
}

int64_t filesBelow(const std::filesystem::path& folder, const char* extension)
{
    int64_t count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        count += entry.path().extension() == extension;
    return count;
}

bool fluidSynthLoads(const std::string& file)
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = new_fluid_synth(settings);
    const int id = synth ? fluid_synth_sfload(synth, file.c_str(), 1) : FLUID_FAILED;
    if (synth)
        delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return id != FLUID_FAILED;
}

void BM_FluidSynthLoadsWholeBank(benchmark::State& state)
{
    const std::string file = bankFile();
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    double seconds = 0.0, cpu = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = new_fluid_synth(settings);
        const int id = synth ? fluid_synth_sfload(synth, file.c_str(), 1) : FLUID_FAILED;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        if (id == FLUID_FAILED) {
            state.SkipWithError("FluidSynth does not load the bank");
            return;
        }
    }
    fluidLoadSeconds = seconds / double(state.iterations());
    fluidLoadCpuSeconds = cpu / double(state.iterations());
    state.counters["load_s"] = fluidLoadSeconds;
    state.counters["load_cpu_s"] = fluidLoadCpuSeconds;
}

// The whole import into a fresh sampler, the bank chunk saved after it
// (the time of both into `seconds`, their CPU time into `cpu`); the chunk's size in bytes, or -1 when
// the bank does not open.
int64_t importWholeBank(const std::string& file, const std::filesystem::path& target, double& seconds, double& cpu)
{
    VstSamplerEdit sampler(benchrun::quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    // Presets past the 128 slots go to program files, so the whole bank is converted.
    int64_t chunkBytes = -1;
    if (benchimport::importPresets(sampler, file.c_str(), INT32_MAX, target.string(), true)) {
        void* data = nullptr;
        chunkBytes = sampler.getChunk(&data, false);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = processCpuSeconds() - cpuStart;
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunkBytes;
}

void BM_ImportWholeBank(benchmark::State& state)
{
    const std::string file = bankFile();
    double seconds = 0.0, cpu = 0.0;
    int64_t programs = 0, waves = 0, chunkBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path target = newImportFolder("import");
        double once = 0.0, onceCpu = 0.0;
        chunkBytes = importWholeBank(file, target, once, onceCpu);
        seconds += once;
        cpu += onceCpu;
        state.SetIterationTime(once);
        if (chunkBytes < 0) {
            state.SkipWithError("the bank does not open (fluid-soundfont-gm is installed by scripts/install-deps)");
            state.ResumeTiming();
            return;
        }
        programs = filesBelow(target, ".fxp");
        waves = filesBelow(target, ".wav");
        state.ResumeTiming();
    }
    state.counters["programs"] = double(programs);
    state.counters["wavs"] = double(waves);
    state.counters["chunk_MB"] = double(chunkBytes) / 1048576.0;
    if (state.iterations() > 0) {
        importSeconds = seconds / double(state.iterations());
        importCpuSeconds = cpu / double(state.iterations());
    }
    state.counters["import_s"] = importSeconds;
    state.counters["import_cpu_s"] = importCpuSeconds;
    // Time per import over FluidSynth's full load (run before): at most 3 meets the limit.
    if (state.iterations() > 0 && fluidLoadSeconds > 0.0) {
        state.counters["ratio_to_fluidsynth"] = importSeconds / fluidLoadSeconds;
        state.counters["ratio_to_limit"] = state.counters["ratio_to_fluidsynth"] / kImportLimit;
    }
}

// Runs the work in a child process: what it adds to the resident set at its
// highest, in MB (negative when the work failed).
template <class Work>
double peakMegabytesOf(Work&& work)
{
    const double added = benchrun::inChild([&] {
        const double before = benchrun::statusKb("VmRSS:");
        return work() && before >= 0.0 ? benchrun::statusKb("VmHWM:") - before : -1.0;
    });
    return added < 0.0 ? -1.0 : added / 1024.0;
}

constexpr double kMemoryLimit = 1.5;
double fluidPeakMegabytes = 0.0, importPeakMegabytes = 0.0;

void BM_FluidSynthLoadPeakMemory(benchmark::State& state)
{
    const std::string file = bankFile();
    for (auto _ : state)
        fluidPeakMegabytes = peakMegabytesOf([&] { return fluidSynthLoads(file); });
    if (fluidPeakMegabytes < 0.0)
        state.SkipWithError("FluidSynth does not load the bank");
    state.counters["peak_MB"] = fluidPeakMegabytes;
}

void BM_ImportPeakMemory(benchmark::State& state)
{
    const std::string file = bankFile();
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path target = newImportFolder("memory");
        state.ResumeTiming();
        importPeakMegabytes = peakMegabytesOf([&] {
            double seconds = 0.0, cpu = 0.0;
            return importWholeBank(file, target, seconds, cpu) >= 0;
        });
    }
    if (importPeakMegabytes < 0.0) {
        state.SkipWithError("the bank does not open (fluid-soundfont-gm is installed by scripts/install-deps)");
        return;
    }
    state.counters["peak_MB"] = importPeakMegabytes;
    if (fluidPeakMegabytes > 0.0) {
        state.counters["ratio_to_fluidsynth"] = importPeakMegabytes / fluidPeakMegabytes;
        state.counters["ratio_to_limit"] = state.counters["ratio_to_fluidsynth"] / kMemoryLimit;
    }
}

void printLoad(const char* when)
{
    std::ifstream file("/proc/loadavg");
    std::string load;
    std::getline(file, load);
    std::printf("Load %s: %s\n", when, load.c_str());
}

} // namespace

// The peak memory runs come first: each forks before this process has
// made a sampler and its threads.
BENCHMARK(BM_FluidSynthLoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImporterListsPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sf2dumpListsTheSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FluidSynthLoadsWholeBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWholeBank)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

int main(int argc, char** argv)
{
    const char* cores = std::getenv("SF2_BENCH_CORES");
    if (!cores || std::string(cores) != "all")
        benchrun::pinToOneCore();
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        std::printf("Cores the run may use: %d\n", CPU_COUNT(&set));
    }
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    printLoad("before");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    printLoad("after");
    std::error_code ignored;
    for (const std::filesystem::path& folder : importedFolders)
        std::filesystem::remove_all(folder, ignored); // some 140 MB of samples each
    if (fluidLoadSeconds > 0.0 && importSeconds > 0.0)
        std::printf("Whole import %.3f s (CPU %.3f s), FluidSynth's load %.3f s (CPU %.3f s): ratio %.2f, "
                    "in CPU time %.2f (limit %.1f)\n",
                    importSeconds, importCpuSeconds, fluidLoadSeconds, fluidLoadCpuSeconds,
                    importSeconds / fluidLoadSeconds,
                    fluidLoadCpuSeconds > 0.0 ? importCpuSeconds / fluidLoadCpuSeconds : 0.0, kImportLimit);
    if (fluidPeakMegabytes > 0.0 && importPeakMegabytes > 0.0)
        std::printf("Peak memory of the import %.1f MB, of FluidSynth's load %.1f MB: ratio %.2f (limit %.1f)\n",
                    importPeakMegabytes, fluidPeakMegabytes, importPeakMegabytes / fluidPeakMegabytes, kMemoryLimit);
    benchmark::Shutdown();
    return 0;
}
