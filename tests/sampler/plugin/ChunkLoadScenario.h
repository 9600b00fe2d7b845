#pragma once
// A host that renders as fast as it can while saying it plays in real time
// (process level 2), automates 64 random parameters a block and plays
// streamed notes on its audio thread, while its GUI thread loads bank and
// program chunks every few milliseconds and sends no idle call.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst/Vst2.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "PlainZoneChunk.h"

namespace chunkloadscenario {

constexpr int32_t kBlock = 512;
constexpr double kRate = 44100.0;

class ChunkMaker : public VstSamplerEdit
{
public:
    ChunkMaker() : VstSamplerEdit(plugintest::quietHost) {}
    void setPreload(double seconds) { preloadSeconds = seconds; }
};

// Program 0: a zone on each of the long files, a short preload so that the
// notes stream. A bank or the program alone.
inline std::vector<uint8_t> streamedChunk(const std::vector<std::filesystem::path>& waves, bool bank)
{
    ChunkMaker maker;
    maker.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    VstSamplerPatch* patch = maker.getProgramPatch(0);
    const int32_t width = 128 / int32_t(std::max<size_t>(waves.size(), 1));
    for (size_t z = 0; z < waves.size(); ++z) {
        const int32_t low = int32_t(z) * width;
        EXPECT_TRUE(patch->addSample(plugintest::newPlainZone(maker, patch, waves[z], low, low + width - 1, low)));
    }
    maker.setPreload(0.1);
    return plugintest::takeChunk(maker, bank);
}

inline std::vector<std::filesystem::path> longWaves(const std::filesystem::path& folder, int32_t count)
{
    std::vector<std::filesystem::path> waves;
    for (int32_t f = 0; f < count; ++f) {
        waves.push_back(folder / ("long" + std::to_string(f) + ".wav"));
        plugintest::writeBytes(waves.back(), plugintest::sineWave(int32_t(10 * kRate)));
    }
    return waves;
}

struct ChunkLoadRun
{
    int32_t loads = 0;
    int64_t blocks = 0;
    double longestRender = 0.0; // seconds, of one render call with its events and parameters
};

// Runs the host for `seconds` on an opened, started effect. A render that
// never comes back (a wait cycle) ends the process: its thread cannot be
// joined.
inline ChunkLoadRun loadChunksWhileRendering(vst::AEffect* effect, const std::vector<uint8_t>& bank,
                                    const std::vector<uint8_t>& program, double seconds)
{
    using Clock = std::chrono::steady_clock;
    ChunkLoadRun run;
    std::atomic<bool> done{false};
    std::atomic<bool> finished{false};
    std::atomic<int64_t> blocks{0};
    std::atomic<int64_t> lastBlockAt{Clock::now().time_since_epoch().count()};
    std::atomic<double> longest{0.0};
    std::thread audio([&] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int32_t> anyParameter(0, effect->numParams - 1);
        std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
        std::uniform_int_distribution<int32_t> anyKey(0, 127);
        std::vector<std::vector<float>> buffers(size_t(effect->numOutputs), std::vector<float>(kBlock));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        vst::VstMidiEvent midi[2] = {};
        char list[sizeof(vst::VstEvents) + 2 * sizeof(vst::VstEvent*)] = {};
        auto* events = reinterpret_cast<vst::VstEvents*>(list);
        events->numEvents = 2;
        while (!done.load()) {
            const auto before = Clock::now();
            const int32_t key = anyKey(random);
            const uint8_t bytes[2][3] = {{0x90, uint8_t(key), 100}, {0x80, uint8_t((key + 61) % 128), 0}};
            for (int32_t e = 0; e < 2; ++e) {
                midi[e] = {};
                midi[e].type = vst::kVstMidiType;
                midi[e].byteSize = 24;
                midi[e].deltaFrames = e * 64;
                for (int32_t b = 0; b < 3; ++b)
                    midi[e].midiData[b] = char(bytes[e][b]);
                events->at(e) = reinterpret_cast<vst::VstEvent*>(&midi[e]);
            }
            effect->dispatcher(effect, vst::effProcessEvents, 0, 0, events, 0.0f);
            for (int32_t p = 0; p < 64; ++p)
                effect->setParameter(effect, anyParameter(random), anyValue(random));
            effect->processReplacing(effect, nullptr, outputs.data(), kBlock);
            const auto after = Clock::now();
            longest.store(std::max(longest.load(), std::chrono::duration<double>(after - before).count()));
            lastBlockAt.store(after.time_since_epoch().count());
            blocks.fetch_add(1);
        }
        finished = true;
    });
    auto stalledFor = [&] {
        return std::chrono::duration<double>(Clock::now().time_since_epoch() -
                                             Clock::duration(lastBlockAt.load()))
            .count();
    };
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::duration<double>(seconds) && stalledFor() < 10.0) {
        const bool whole = run.loads % 2 == 0;
        std::vector<uint8_t> chunk = whole ? bank : program;
        EXPECT_EQ(effect->dispatcher(effect, vst::effSetChunk, whole ? 0 : 1, intptr_t(chunk.size()), chunk.data(), 0.0f),
                  1);
        ++run.loads;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    done = true;
    const auto stop = Clock::now();
    while (!finished.load() && Clock::now() - stop < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!finished.load()) {
        std::fprintf(stderr, "a render call has not come back for %.0f s: it waits on the chunk load\n", stalledFor());
        std::abort();
    }
    audio.join();
    run.blocks = blocks.load();
    run.longestRender = longest.load();
    std::printf("%d chunk loads, %lld blocks, longest render call %.3f s\n", run.loads,
                static_cast<long long>(run.blocks), run.longestRender);
    return run;
}

} // namespace chunkloadscenario
