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
// The limit: within 3 times FluidSynth.
//
// Settings: SF2_BENCH_FILE (default /usr/share/sounds/sf2/FluidR3_GM.sf2).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fluidsynth.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchImport.h"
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
double fluidLoadSeconds = 0.0;

intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder(benchimport::scratchFolder("sf2importbench"));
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

void BM_FluidSynthLoadsWholeBank(benchmark::State& state)
{
    const std::string file = bankFile();
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fluid_settings_t* settings = new_fluid_settings();
        fluid_synth_t* synth = new_fluid_synth(settings);
        const int id = synth ? fluid_synth_sfload(synth, file.c_str(), 1) : FLUID_FAILED;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (synth)
            delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        if (id == FLUID_FAILED) {
            state.SkipWithError("FluidSynth does not load the bank");
            return;
        }
    }
    fluidLoadSeconds = seconds / double(state.iterations());
    state.counters["load_s"] = fluidLoadSeconds;
}

void BM_ImportWholeBank(benchmark::State& state)
{
    const std::string file = bankFile();
    const std::filesystem::path target = scratchFolder() / "import";
    double seconds = 0.0;
    int64_t programs = 0, waves = 0, chunkBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove_all(target);
        std::filesystem::create_directories(target);
        VstSamplerEdit sampler(quietHost);
        sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Presets past the 128 slots go to program files, so the whole bank is converted.
        if (!benchimport::importPresets(sampler, file.c_str(), INT32_MAX, target.string(), true)) {
            state.SkipWithError("the bank does not open (fluid-soundfont-gm is installed by scripts/install-deps)");
            return;
        }
        void* data = nullptr;
        chunkBytes = sampler.getChunk(&data, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        programs = filesBelow(target, ".fxp");
        waves = filesBelow(target, ".wav");
        sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
        state.ResumeTiming();
    }
    std::error_code ignored;
    std::filesystem::remove_all(target, ignored); // some 140 MB of samples
    state.counters["programs"] = double(programs);
    state.counters["wavs"] = double(waves);
    state.counters["chunk_MB"] = double(chunkBytes) / 1048576.0;
    if (state.iterations() > 0)
        state.counters["import_s"] = seconds / double(state.iterations());
    // Time per import over FluidSynth's full load (run before): at most 3 meets the limit.
    if (state.iterations() > 0 && fluidLoadSeconds > 0.0) {
        state.counters["ratio_to_fluidsynth"] = seconds / double(state.iterations()) / fluidLoadSeconds;
        state.counters["ratio_to_limit"] = state.counters["ratio_to_fluidsynth"] / kImportLimit;
    }
}

} // namespace

BENCHMARK(BM_ImporterListsPresets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sf2dumpListsTheSameFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FluidSynthLoadsWholeBank)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWholeBank)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_MAIN();
