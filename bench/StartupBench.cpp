// Start-up and memory of one instance, each measured in a fresh child
// process so nothing of an earlier run is reused:
// - the built Tessel.so from dlopen to the end of its first processReplacing
//   against libfluidsynth from new settings and synth to its first write
//   (limit: within 2 times);
// - the resident memory an empty instance adds to its process against
//   FluidSynth's synth, both after their first block (limit: under 2 times
//   FluidSynth with TimGM6mb), and the instance with TimGM6mb imported
//   (every preset in the slots, restored as a host restores its bank)
//   against FluidSynth with TimGM6mb loaded.
//
// The child reports one number through a pipe; the parent prints ratios.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/host/VstTestHost.h"

namespace {

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kStartLimit = 2.0;
constexpr double kMemoryLimit = 2.0;
constexpr int32_t kBlock = 512;
constexpr float kRate = 44100.0f;

double tesselStartSeconds = 0.0;
double fluidStartSeconds = 0.0;
double fluidEmptyKb = 0.0;
double fluidTimKb = 0.0;

// Runs `work` in a child process; the number it returns, or -1 when it failed.
double inChild(const std::function<double()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1.0;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        const double value = work();
        (void)!::write(channel[1], &value, sizeof value);
        ::_exit(0);
    }
    ::close(channel[1]);
    double value = -1.0;
    if (pid < 0 || ::read(channel[0], &value, sizeof value) != sizeof value)
        value = -1.0;
    ::close(channel[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return value;
}

double residentKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1.0;
    char line[256];
    double kb = -1.0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atof(line + 6);
    std::fclose(status);
    return kb;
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

// One block of Tessel after the host's start-up calls (and a bank chunk when given).
double tesselInstance(bool measureTime, const std::vector<uint8_t>* bank)
{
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
}

template <typename Work>
void timeInChildren(benchmark::State& state, Work work, double& result)
{
    scratchFolder();
    double total = 0.0;
    for (auto _ : state) {
        const double seconds = inChild(work);
        if (seconds < 0.0) {
            state.SkipWithError("the instance did not start");
            return;
        }
        total += seconds;
        state.SetIterationTime(seconds);
    }
    result = total / double(state.iterations());
    state.counters["first_block_ms"] = result * 1000.0;
}

void BM_FluidSynthNewSynthToFirstWrite(benchmark::State& state)
{
    quietFluid();
    timeInChildren(state, [] { return fluidInstance(true, nullptr); }, fluidStartSeconds);
}

void BM_TesselDlopenToFirstProcess(benchmark::State& state)
{
    timeInChildren(state, [] { return tesselInstance(true, nullptr); }, tesselStartSeconds);
    if (fluidStartSeconds > 0.0) {
        state.counters["ratio_to_fluidsynth"] = tesselStartSeconds / fluidStartSeconds;
        state.counters["ratio_to_limit"] = tesselStartSeconds / fluidStartSeconds / kStartLimit;
    }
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
}

void BM_ResidentOfEmptyTessel(benchmark::State& state)
{
    scratchFolder();
    double kb = -1.0;
    for (auto _ : state)
        kb = inChild([] { return tesselInstance(false, nullptr); });
    if (kb < 0.0)
        state.SkipWithError("Tessel did not start");
    reportMemory(state, kb, fluidEmptyKb);
    // The limit: under twice FluidSynth with TimGM6mb.
    if (fluidTimKb > 0.0)
        state.counters["ratio_to_limit"] = kb / fluidTimKb / kMemoryLimit;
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
}

} // namespace

BENCHMARK(BM_FluidSynthNewSynthToFirstWrite)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TesselDlopenToFirstProcess)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfFluidSynth)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfEmptyTessel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentOfTesselWithTimGM6mb)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
