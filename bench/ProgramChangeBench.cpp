// A MIDI program change and a note in one event list through the built
// Tessel.so, to a program of 20 zones (one 2-s WAV each, over the keys):
// the time from the change to the first block that sounds, with the host
// idling once a block as hosts do, its blocks paced at real time (as it
// plays) or as fast as it can. The program's audio is out (no channel plays
// it: the change loads it at the next idle), or in memory (Always Preload:
// the same block sounds). The limit: 100 ms from the change to the sound;
// the peer is the in-memory case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/BenchWave.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/host/VstTestHost.h"

namespace {

constexpr double kLimitSeconds = 0.100;
constexpr int32_t kZones = 20;
constexpr int32_t kBlock = 512;
// No channel plays these (channel c plays program c).
constexpr int32_t kOutProgram = 30;
constexpr int32_t kInProgram = 31;

const std::string& scratchFolder()
{
    return benchrun::scratchFolder("programchangebench");
}

std::string sampleFile(int32_t program, int32_t index)
{
    const std::string path =
        scratchFolder() + "/p" + std::to_string(program) + "-zone" + std::to_string(index) + ".wav";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return path;
    const uint32_t frames = 88200;
    benchwave::writePcm16Header(out, 1, 44100, frames);
    std::vector<int16_t> data(frames);
    for (uint32_t i = 0; i < frames; ++i)
        data[i] = int16_t(std::lround(std::sin(2.0 * M_PI * double(i) / 100.0) * 16000.0));
    std::fwrite(data.data(), 2, frames, out);
    std::fclose(out);
    return path;
}

// Programs 30 and 31 of 20 zones each, six or seven keys a zone; 31 is Always Preload.
std::vector<uint8_t> bankChunk()
{
    VstSamplerEdit maker(benchrun::quietHost);
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    for (const int32_t number : {kOutProgram, kInProgram}) {
        VstSamplerPatch* patch = maker.getProgramPatch(number);
        for (int32_t i = 0; i < kZones; ++i) {
            VstPath path(sampleFile(number, i).c_str());
            VstSample* zone = maker.getSamplesPool()->newSample(patch);
            zone->setPath(&path);
            zone->setKeyRange(i * 128 / kZones, (i + 1) * 128 / kZones - 1);
            zone->rootKey = 60;
            zone->velocityAmount = 0.0f;
            zone->ampEnvelopeOn = 0;
            zone->filterOn = 0;
            patch->addSample(zone);
        }
        patch->setAlwaysPreload(number == kInProgram);
    }
    void* data = nullptr;
    const int32_t size = maker.getChunk(&data, false);
    std::vector<uint8_t> chunk;
    if (size > 0)
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    maker.dispatcher(vst::effClose, 0, 0, nullptr, 0);
    return chunk;
}

void BM_ProgramChangeToFirstSound(benchmark::State& state)
{
    const bool inMemory = state.range(0) != 0;
    const bool paced = state.range(1) != 0;
    const auto blockTime = std::chrono::duration<double>(double(kBlock) / 44100.0);
    const std::vector<uint8_t> chunk = bankChunk();
    VstTestHost host;
    if (chunk.empty() || !host.load()) {
        state.SkipWithError(chunk.empty() ? "no chunk made" : host.error().c_str());
        return;
    }
    host.start(44100.0f, kBlock);
    std::vector<uint8_t> copy = chunk;
    if (host.dispatch(vst::effSetChunk, 0, intptr_t(copy.size()), copy.data()) != 1) {
        state.SkipWithError("effSetChunk refused the bank");
        return;
    }
    const int32_t target = inMemory ? kInProgram : kOutProgram;
    double total = 0.0, worst = 0.0;
    int32_t blocks = 0;
    for (auto _ : state) {
        // Channel 1 back on its own program: the idle gives program 30's audio back.
        host.sendMidi({{0, 0xC0, 0, 0}});
        host.render(kBlock);
        host.dispatch(vst::effIdle);
        host.render(kBlock);
        const auto start = std::chrono::steady_clock::now();
        host.sendMidi({{0, 0xC0, uint8_t(target), 0}, {0, 0x90, 64, 100}});
        int32_t waited = 0;
        for (;;) {
            if (paced)
                std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          blockTime * waited));
            host.render(kBlock);
            ++waited;
            if (peakOf(host.outputs()[0]) > 0.01f || waited > 2000)
                break;
            host.dispatch(vst::effIdle);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        worst = std::max(worst, seconds);
        blocks += waited;
        host.sendMidi({{0, 0x80, 64, 0}});
        for (int32_t b = 0; b < 200 && peakOf(host.outputs()[0]) > 1e-7f; ++b)
            host.render(kBlock);
        if (waited > 2000) {
            state.SkipWithError("the note never sounded");
            break;
        }
    }
    const double n = double(std::max<int64_t>(state.iterations(), 1));
    state.counters["zones"] = kZones;
    state.counters["in_memory"] = inMemory ? 1.0 : 0.0;
    state.counters["paced"] = paced ? 1.0 : 0.0;
    state.counters["ms_to_sound"] = total / n * 1000.0;
    state.counters["worst_ms"] = worst * 1000.0;
    state.counters["blocks_to_sound"] = double(blocks) / n;
    // Below 1 meets the 100 ms limit.
    state.counters["ratio_to_limit"] = total / n / kLimitSeconds;
    state.counters["load_1min"] = benchrun::loadOfLastMinute();
    host.unload();
}

} // namespace

BENCHMARK(BM_ProgramChangeToFirstSound)
    ->ArgNames({"in_memory", "paced"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return benchrun::runPrintingLoad(argc, argv);
}
