// Programs of many overlapping zones: the key map build of a part for 16 to
// 2048 zones over every key and velocity, and effSetChunk of a program chunk
// of 64 to 2048 such zones (on one WAV, or one WAV each) through the built
// Tessel.so, as a host restores it on its GUI thread. The limits: 2048 zones
// build their map, and load, in under 100 ms each.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/BenchWave.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"

namespace {

constexpr double kLimitSeconds = 0.100;

using benchrun::quietHost;

// CPU time each thread of this process has run (the kernel's schedstat, in
// ms), by the thread's name (cut to 15 characters by the kernel): the host's
// thread and the streaming threads apart.
struct ThreadTimes
{
    double host = 0.0, jobs = 0.0, streaming = 0.0;
};

ThreadTimes threadTimes()
{
    ThreadTimes times;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return times;
    const std::string self = std::to_string(gettid());
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        char name[64] = {};
        unsigned long long ran = 0;
        if (FILE* comm = std::fopen((task + "/comm").c_str(), "r")) {
            if (!std::fgets(name, sizeof name, comm))
                name[0] = 0;
            std::fclose(comm);
        }
        if (FILE* stat = std::fopen((task + "/schedstat").c_str(), "r")) {
            if (std::fscanf(stat, "%llu", &ran) != 1)
                ran = 0;
            std::fclose(stat);
        }
        const double ms = double(ran) * 1e-6;
        if (self == entry->d_name)
            times.host += ms;
        else if (std::strncmp(name, "TesselDS: Job", 13) == 0)
            times.jobs += ms;
        else if (std::strncmp(name, "TesselDS: Str", 13) == 0)
            times.streaming += ms;
    }
    closedir(tasks);
    return times;
}

// A private settings folder and a short 16-bit mono sample for the zones.
const std::string& scratchFolder()
{
    return benchrun::scratchFolder("keymapbench");
}

std::string sampleFile(int32_t index = 0)
{
    const std::string path = scratchFolder() + "/tone" + std::to_string(index) + ".wav";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    const uint32_t frames = 4410;
    benchwave::writePcm16Header(out, 1, 44100, frames);
    std::vector<int16_t> data(frames);
    for (uint32_t i = 0; i < frames; ++i)
        data[i] = int16_t((i % 100) * 300 - 15000);
    std::fwrite(data.data(), 2, frames, out);
    std::fclose(out);
    return path;
}

// A sampler made in-process whose program 0 holds `zones` zones over every key and velocity.
struct FullRangeProgram
{
    FullRangeProgram(int32_t zones, bool filePerZone = false) : maker(quietHost)
    {
        maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
        patch = maker.getProgramPatch(0);
        for (int32_t i = 0; i < zones; ++i) {
            VstPath path(sampleFile(filePerZone ? i : 0).c_str());
            VstSample* zone = maker.getSamplesPool()->newSample(patch);
            zone->setPath(&path);
            zone->setKeyRange(0, 127);
            zone->velocityLow = 0;
            zone->velocityHigh = 127;
            patch->addSample(zone);
        }
    }
    ~FullRangeProgram() { maker.dispatcher(vst::effClose, 0, 0, nullptr, 0); }

    std::vector<uint8_t> programChunk()
    {
        void* data = nullptr;
        const int32_t size = maker.getChunk(&data, true);
        return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                        : std::vector<uint8_t>();
    }

    VstSamplerEdit maker;
    VstSamplerPatch* patch = nullptr;
};

void BM_KeyMapBuild(benchmark::State& state)
{
    scratchFolder();
    FullRangeProgram program(int32_t(state.range(0)));
    VstSamplerChannel part(0, 0, nullptr);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        part.rebuild(program.patch);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(part.getCell(60, 64));
    }
    state.counters["zones"] = double(state.range(0));
    // Time per build over the 100 ms limit: below 1 meets it.
    if (state.iterations() > 0)
        state.counters["ratio_to_limit"] = seconds / double(state.iterations()) / kLimitSeconds;
}

void BM_SetProgramChunk(benchmark::State& state)
{
    scratchFolder();
    std::vector<uint8_t> chunk;
    {
        FullRangeProgram program(int32_t(state.range(0)), state.range(1) != 0);
        chunk = program.programChunk();
    }
    VstTestHost host;
    if (chunk.empty() || !host.load()) {
        state.SkipWithError(chunk.empty() ? "no chunk made" : host.error().c_str());
        return;
    }
    host.start();
    double seconds = 0.0;
    for (auto _ : state) {
        std::vector<uint8_t> copy = chunk;
        const auto start = std::chrono::steady_clock::now();
        if (host.dispatch(vst::effSetChunk, 1, intptr_t(copy.size()), copy.data()) != 1) {
            state.SkipWithError("effSetChunk refused the program");
            break;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["zones"] = double(state.range(0));
    state.counters["wav_per_zone"] = double(state.range(1));
    // Time per load over the 100 ms limit: below 1 meets it.
    if (state.iterations() > 0)
        state.counters["ratio_to_limit"] = seconds / double(state.iterations()) / kLimitSeconds;
    state.counters["chunk_kB"] = double(chunk.size()) / 1024.0;
    host.unload();
}

// The same load once, in a host process of its own that has done nothing
// but start the instance: no file of the program is open or cached in the
// process yet (the limit is stated for a fresh host process). Each run
// takes a child of its own; the median of the runs.
void BM_SetProgramChunkInAFreshProcess(benchmark::State& state)
{
    scratchFolder();
    std::vector<uint8_t> chunk;
    {
        FullRangeProgram program(int32_t(state.range(0)), state.range(1) != 0);
        chunk = program.programChunk();
    }
    if (chunk.empty()) {
        state.SkipWithError("no chunk made");
        return;
    }
    // A child forked after this process loaded the module inherits it without
    // its streaming threads: its load would wait for reads nobody makes.
    if (void* loaded = dlopen(VstTestHost::defaultModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(loaded);
        state.SkipWithError("the module is loaded in this process already: this case runs first");
        return;
    }
    // What the load cost the child's threads, all on the one core: the
    // kernel's share (system calls, page faults) beside the user time. The
    // kernel splits its exact total between the two by its tick samples, so
    // the split is coarse over a load this short.
    // Which thread ran how long: the host's (the zones' parse and their
    // files' opening), the page reads' and the streaming thread's.
    struct Run
    {
        double seconds, userMs, systemMs, minorFaults, hostMs, jobsMs, streamingMs;
    };
    std::vector<Run> runs;
    for (auto _ : state) {
        Run run{};
        const double seconds = benchrun::inChild([&chunk, &run] {
            VstTestHost host;
            if (!host.load())
                return -1.0;
            host.start();
            std::vector<uint8_t> copy = chunk;
            rusage before{}, after{};
            const ThreadTimes ranBefore = threadTimes();
            getrusage(RUSAGE_SELF, &before);
            const auto start = std::chrono::steady_clock::now();
            if (host.dispatch(vst::effSetChunk, 1, intptr_t(copy.size()), copy.data()) != 1)
                return -1.0;
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            getrusage(RUSAGE_SELF, &after);
            const ThreadTimes ranAfter = threadTimes();
            run.hostMs = ranAfter.host - ranBefore.host;
            run.jobsMs = ranAfter.jobs - ranBefore.jobs;
            run.streamingMs = ranAfter.streaming - ranBefore.streaming;
            auto ms = [](const timeval& from, const timeval& to) {
                return double(to.tv_sec - from.tv_sec) * 1e3 + double(to.tv_usec - from.tv_usec) * 1e-3;
            };
            run.userMs = ms(before.ru_utime, after.ru_utime);
            run.systemMs = ms(before.ru_stime, after.ru_stime);
            run.minorFaults = double(after.ru_minflt - before.ru_minflt);
            return took;
        }, &run, sizeof run);
        if (seconds < 0.0) {
            state.SkipWithError("effSetChunk refused the program");
            return;
        }
        run.seconds = seconds;
        runs.push_back(run);
        state.SetIterationTime(seconds);
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run& median = runs[runs.size() / 2];
    state.counters["zones"] = double(state.range(0));
    state.counters["wav_per_zone"] = double(state.range(1));
    state.counters["median_ms"] = median.seconds * 1000.0;
    state.counters["user_ms"] = median.userMs;
    state.counters["system_ms"] = median.systemMs;
    state.counters["minor_faults"] = median.minorFaults;
    state.counters["host_thread_ms"] = median.hostMs;
    state.counters["page_jobs_ms"] = median.jobsMs;
    state.counters["streaming_thread_ms"] = median.streamingMs;
    state.counters["ratio_to_limit"] = median.seconds / kLimitSeconds;
    state.counters["load_1min"] = benchrun::loadOfLastMinute();
}

} // namespace

// The fresh-process case first: before the cases below load the module here.
BENCHMARK(BM_SetProgramChunkInAFreshProcess)
    ->ArgNames({"zones", "wav_per_zone"})
    ->ArgsProduct({{2048}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyMapBuild)->RangeMultiplier(4)->Range(16, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetProgramChunk)
    ->ArgNames({"zones", "wav_per_zone"})
    ->ArgsProduct({{64, 256, 1024, 2048}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchrun::runPrintingLoad(argc, argv);
}
