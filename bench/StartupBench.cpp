// Start-up, memory and idle cost of one instance, each measured in a fresh
// child process so nothing of an earlier run is reused, beside its peer in
// the same run, with the machine's load printed beside the figures:
// - start-up: the built Tessel.so from dlopen through VSTPluginMain, effOpen
//   and the host's start-up calls to the end of its first processReplacing,
//   against libfluidsynth's dlopen, new settings, new_fluid_synth and
//   fluid_synth_sfload of a tiny SoundFont to its first write (limit: within
//   2 times), each in a fresh process of the smallest host
//   (startup/StartupHost.cpp), which has none of their libraries loaded
//   before, as a host starting meets the plug-in; the resident memory each
//   adds there (module, libraries and instance) beside it;
// - memory: the resident memory an empty instance adds to its process
//   against an empty FluidSynth's synth, both after their first block
//   (limit: within 2 times); the instance is counted from VSTPluginMain on,
//   its module loaded before as FluidSynth's library is, and with the
//   module's own load beside it. The instance with TimGM6mb imported (every
//   preset in the slots, restored as a host restores its bank) is set beside
//   FluidSynth with TimGM6mb loaded;
// - idle wake-ups: the context switches per second of all threads of a
//   process holding one opened instance, no editor, no notes, the host
//   calling nothing, counted over 5 s, against amsynth's VST (limit: no more
//   than amsynth's).
//
// The child reports one number through a pipe; the parent prints ratios.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <dirent.h>
#include <dlfcn.h>
#include <spawn.h>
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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchImport.h"
#include "bench/BenchRun.h"
#include "tests/host/VstTestHost.h"
#include "tests/sampler/import/Sf2TestFile.h"

namespace {

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr const char* kAmsynth = "/usr/lib/vst/amsynth_vst.so";
constexpr int kIdleSeconds = 5;
constexpr double kStartLimit = 2.0;
constexpr double kMemoryLimit = 2.0;
constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;

double tesselStartSeconds = 0.0;
double fluidStartSeconds = 0.0;
double fluidEmptyKb = 0.0;
double fluidTimKb = 0.0;
double amsynthSwitches = -1.0;

using benchrun::inChild;

double residentKb()
{
    return benchrun::statusKb("VmRSS:");
}

// With STARTUP_BENCH_MAPS set, the child lists where its resident memory
// lies: each mapping's resident kB (anonymous memory under [anon]).
void printResidentMappings(const char* title)
{
    if (!std::getenv("STARTUP_BENCH_MAPS"))
        return;
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (!maps)
        return;
    std::map<std::string, long> byName;
    char line[512];
    std::string name;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {}, path[400] = {};
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %399[^\n]", &from, &to, perms, path) >= 3) {
            const std::string file = path;
            name = (file.empty() ? std::string("[anon]") : file.substr(file.find_last_of('/') + 1)) + " " + perms;
        } else if (std::strncmp(line, "Rss:", 4) == 0) {
            byName[name] += std::atol(line + 4);
        }
    }
    std::fclose(maps);
    std::fprintf(stderr, "%s\n", title);
    for (const auto& [mapping, kb] : byName)
        if (kb >= 256)
            std::fprintf(stderr, "  %8ld kB  %s\n", kb, mapping.c_str());
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string& scratchFolder()
{
    return benchimport::scratchFolder("startupbench");
}

// A SoundFont of one preset, one instrument and one short sample: what
// FluidSynth's start-up loads beside its synth.
const std::string& tinySoundFont()
{
    static const std::string path = [] {
        sf2test::File file;
        sf2test::Sample tone;
        tone.name = "tone";
        tone.end = 1000;
        tone.loopStart = 100;
        tone.loopEnd = 900;
        file.samples.push_back(tone);
        file.instruments.push_back({"instrument", {{sf2test::keys(0, 127), sf2test::sampleId(0)}}});
        file.presets.push_back({"preset", 0, 0, {{sf2test::instrumentId(0)}}});
        return sf2test::writeFile(scratchFolder(), "tiny.sf2", file.build());
    }();
    return path;
}

// One block of Tessel after the host's start-up calls (and a bank chunk when
// given). With `moduleFirst` the module is loaded before the count starts,
// as FluidSynth's library is before its synth is made.
double tesselInstance(bool measureTime, const std::vector<uint8_t>* bank, bool moduleFirst = false)
{
    void* module = moduleFirst ? ::dlopen(VstTestHost::defaultModulePath().c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (moduleFirst && !module)
        return -1.0;
    const double before = residentKb();
    const auto start = std::chrono::steady_clock::now();
    VstTestHost host;
    if (!host.load())
        return -1.0;
    host.start(kRate, kBlock);
    if (bank) {
        std::vector<uint8_t> copy = *bank;
        if (host.dispatch(vst::effSetChunk, 0, intptr_t(copy.size()), copy.data()) != 1)
            return -1.0;
    }
    host.render(kBlock);
    if (measureTime)
        return secondsSince(start);
    if (bank)
        std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the preload arrives
    printResidentMappings(bank ? "Tessel with a bank:" : "Tessel, empty:");
    return residentKb() - before;
}

double fluidInstance(bool measureTime, const char* soundFont)
{
    const double before = residentKb();
    const auto start = std::chrono::steady_clock::now();
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kRate);
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth || (soundFont && fluid_synth_sfload(synth, soundFont, 1) == FLUID_FAILED))
        return -1.0;
    std::vector<float> left(kBlock), right(kBlock);
    fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
    const double result = measureTime ? secondsSince(start) : residentKb() - before;
    if (!measureTime)
        printResidentMappings(soundFont ? "FluidSynth with its SoundFont:" : "FluidSynth, empty:");
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return result;
}

void quietFluid()
{
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1.0 : values[values.size() / 2];
}

void noteLoad(benchmark::State& state)
{
    state.counters["load_1min"] = benchrun::loadOfLastMinute();
}

// What the smallest host printed in a fresh process of its own: the seconds
// of the start-up and the resident kB it added; seconds < 0 when it failed.
struct FreshStart
{
    double seconds = -1.0;
    double residentKb = -1.0;
};

FreshStart startInFreshProcess(const std::vector<std::string>& arguments)
{
    FreshStart result;
    int channel[2];
    if (::pipe(channel) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    std::vector<char*> argv;
    std::vector<std::string> all = {STARTUP_HOST};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, STARTUP_HOST, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while (spawned == 0 && (n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    ::close(channel[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(out.c_str(), "%lf %lf", &result.seconds, &result.residentKb) != 2)
        result.seconds = -1.0;
    return result;
}

// Start-up, the two alternating process by process so that both meet the
// same load; the medians and their ratio.
void BM_StartUpBesideFluidSynth(benchmark::State& state)
{
    scratchFolder();
    const std::string& soundFont = tinySoundFont();
    const std::string rate = std::to_string(int(kRate));
    const std::string block = std::to_string(kBlock);
    std::vector<double> fluid, tessel, fluidKb, tesselKb;
    for (auto _ : state) {
        const FreshStart theirs = startInFreshProcess({"fluidsynth", FLUIDSYNTH_LIBRARY, soundFont, rate, block});
        const FreshStart ours = startInFreshProcess({"tessel", VstTestHost::defaultModulePath(), rate, block});
        if (theirs.seconds < 0.0 || ours.seconds < 0.0) {
            state.SkipWithError(theirs.seconds < 0.0 ? "FluidSynth did not load the SoundFont" : "Tessel did not start");
            return;
        }
        fluid.push_back(theirs.seconds);
        tessel.push_back(ours.seconds);
        fluidKb.push_back(theirs.residentKb);
        tesselKb.push_back(ours.residentKb);
        state.SetIterationTime(ours.seconds);
    }
    fluidStartSeconds = median(fluid);
    tesselStartSeconds = median(tessel);
    state.counters["fluidsynth_ms"] = fluidStartSeconds * 1000.0;
    state.counters["tessel_ms"] = tesselStartSeconds * 1000.0;
    state.counters["ratio_to_fluidsynth"] = tesselStartSeconds / fluidStartSeconds;
    state.counters["ratio_to_limit"] = tesselStartSeconds / fluidStartSeconds / kStartLimit;
    // Module, libraries and instance, as the fresh process holds them.
    state.counters["fresh_tessel_MB"] = median(tesselKb) / 1024.0;
    state.counters["fresh_fluidsynth_MB"] = median(fluidKb) / 1024.0;
    noteLoad(state);
    std::printf("start-up in a fresh process: Tessel %.2f ms, FluidSynth %.2f ms: ratio %.2f (goal <= %.1f) %s; "
                "resident added %.1f MB against %.1f MB\n",
                tesselStartSeconds * 1e3, fluidStartSeconds * 1e3, tesselStartSeconds / fluidStartSeconds,
                kStartLimit, tesselStartSeconds / fluidStartSeconds <= kStartLimit ? "met" : "missed",
                median(tesselKb) / 1024.0, median(fluidKb) / 1024.0);
}

// Every preset of TimGM6mb imported into the slots of a sampler made here;
// its bank chunk as a host saves it.
std::vector<uint8_t> timBank()
{
    VstSamplerEdit sampler([](vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) -> intptr_t {
        return opcode == vst::audioMasterVersion ? 2400 : 0;
    });
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    std::vector<uint8_t> chunk;
    const std::string target = scratchFolder() + "/tim";
    std::filesystem::create_directories(target);
    if (benchimport::importPresets(sampler, kTimGM6mb, VstSampler::kNumPrograms, target, false)) {
        void* data = nullptr;
        const int32_t size = sampler.getChunk(&data, false);
        if (size > 0)
            chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

void reportMemory(benchmark::State& state, double ours, double theirs)
{
    state.counters["resident_MB"] = ours / 1024.0;
    if (theirs > 0.0) {
        state.counters["fluidsynth_MB"] = theirs / 1024.0;
        state.counters["ratio_to_fluidsynth"] = ours / theirs;
    }
}

void BM_ResidentOfFluidSynth(benchmark::State& state)
{
    quietFluid();
    scratchFolder();
    for (auto _ : state) {
        fluidEmptyKb = inChild([] { return fluidInstance(false, nullptr); });
        fluidTimKb = inChild([] { return fluidInstance(false, kTimGM6mb); });
    }
    if (fluidEmptyKb < 0.0 || fluidTimKb < 0.0)
        state.SkipWithError("FluidSynth or TimGM6mb is missing");
    state.counters["empty_MB"] = fluidEmptyKb / 1024.0;
    state.counters["timgm6mb_MB"] = fluidTimKb / 1024.0;
    noteLoad(state);
}

// Empty against empty: the instance with its module loaded before (as
// FluidSynth's library is), and with the module's own load counted too.
void BM_ResidentOfEmptyTessel(benchmark::State& state)
{
    scratchFolder();
    double instance = -1.0, withModule = -1.0;
    for (auto _ : state) {
        instance = inChild([] { return tesselInstance(false, nullptr, true); });
        withModule = inChild([] { return tesselInstance(false, nullptr); });
    }
    if (instance < 0.0 || withModule < 0.0)
        state.SkipWithError("Tessel did not start");
    reportMemory(state, instance, fluidEmptyKb);
    state.counters["with_module_MB"] = withModule / 1024.0;
    if (fluidEmptyKb > 0.0) {
        state.counters["ratio_to_limit"] = instance / fluidEmptyKb / kMemoryLimit;
        state.counters["with_module_ratio"] = withModule / fluidEmptyKb;
    }
    noteLoad(state);
}

// The bank made in a child of its own, so this process's heap stays as
// small as for the other measurements (freed memory of the import would
// take the instance's allocations without counting them).
std::vector<uint8_t> timBankFromChild()
{
    const std::string file = scratchFolder() + "/tim.bank";
    const double size = inChild([&file] {
        const std::vector<uint8_t> bank = timBank();
        FILE* out = std::fopen(file.c_str(), "wb");
        const bool written = out && std::fwrite(bank.data(), 1, bank.size(), out) == bank.size();
        if (out)
            std::fclose(out);
        return written && !bank.empty() ? double(bank.size()) : -1.0;
    });
    std::vector<uint8_t> bank(size > 0.0 ? size_t(size) : 0);
    FILE* in = bank.empty() ? nullptr : std::fopen(file.c_str(), "rb");
    if (!in || std::fread(bank.data(), 1, bank.size(), in) != bank.size())
        bank.clear();
    if (in)
        std::fclose(in);
    return bank;
}

void BM_ResidentOfTesselWithTimGM6mb(benchmark::State& state)
{
    const std::vector<uint8_t> bank = timBankFromChild();
    if (bank.empty()) {
        state.SkipWithError("TimGM6mb did not import");
        return;
    }
    double kb = -1.0;
    for (auto _ : state)
        kb = inChild([&bank] { return tesselInstance(false, &bank); });
    if (kb < 0.0)
        state.SkipWithError("Tessel refused the bank");
    reportMemory(state, kb, fluidTimKb);
    noteLoad(state);
}

// All context switches of the process's threads so far.
double contextSwitches()
{
    double total = 0.0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1.0;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        FILE* status = std::fopen((std::string("/proc/self/task/") + task->d_name + "/status").c_str(), "r");
        char line[256];
        while (status && std::fgets(line, sizeof line, status)) {
            long count = 0;
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &count) == 1 ||
                std::sscanf(line, "nonvoluntary_ctxt_switches: %ld", &count) == 1)
                total += double(count);
        }
        if (status)
            std::fclose(status);
    }
    ::closedir(tasks);
    return total;
}

// The switches per second of a process holding the module's one opened
// instance that the host then leaves alone (after a second to settle).
double idleSwitchesPerSecond(const std::string& module)
{
    // Plug-ins that keep files under the home folder keep them in ours.
    ::setenv("HOME", scratchFolder().c_str(), 1);
    VstTestHost host;
    if (!host.load(module))
        return -1.0;
    host.start(kRate, kBlock);
    host.render(kBlock);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = contextSwitches();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const double after = contextSwitches();
    host.unload();
    return before < 0.0 ? -1.0 : (after - before) / kIdleSeconds;
}

void BM_IdleWakeupsOfAmsynth(benchmark::State& state)
{
    scratchFolder();
    for (auto _ : state)
        amsynthSwitches = inChild([] { return idleSwitchesPerSecond(kAmsynth); });
    if (amsynthSwitches < 0.0)
        state.SkipWithError("amsynth's VST is missing");
    state.counters["switches_per_s"] = amsynthSwitches;
    noteLoad(state);
}

// Both count the host's own sleeping thread: at most amsynth's meets the limit.
void BM_IdleWakeupsOfTessel(benchmark::State& state)
{
    scratchFolder();
    double ours = -1.0;
    for (auto _ : state)
        ours = inChild([] { return idleSwitchesPerSecond(VstTestHost::defaultModulePath()); });
    if (ours < 0.0)
        state.SkipWithError("Tessel did not start");
    state.counters["switches_per_s"] = ours;
    if (amsynthSwitches >= 0.0) {
        state.counters["amsynth_per_s"] = amsynthSwitches;
        state.counters["above_amsynth_per_s"] = ours - amsynthSwitches;
    }
    noteLoad(state);
}

} // namespace

BENCHMARK(BM_StartUpBesideFluidSynth)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfFluidSynth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfEmptyTessel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfTesselWithTimGM6mb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeupsOfAmsynth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleWakeupsOfTessel)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // One core, as the goals are stated; the fresh processes inherit it.
    benchrun::pinToOneCore();
    return benchrun::runPrintingLoad(argc, argv);
}
