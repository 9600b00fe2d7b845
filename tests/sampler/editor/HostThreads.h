#pragma once
// A host's two threads as hosts run them: the audio thread renders blocks,
// plays notes on the 16 channels and sets four random parameters a block and
// reads one (where hosts automate during playback), and counts the samples
// that come out as no number; the host's GUI thread meanwhile
// loads bank and program chunks, saves the bank, switches programs, opens and
// closes the editor in its window and idles the plug-in between its calls.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/vst/Vst2.h"
#include "tests/host/VstTestHost.h"

namespace hostthreads {

struct Counts
{
    uint64_t blocks = 0;
    uint64_t automated = 0;
    uint64_t nonFinite = 0;
    int32_t chunkLoads = 0;
    int32_t refusedLoads = 0;
    int32_t editorOpens = 0;
};

// How long the threads run: a few seconds in the suite; a longer run is asked
// for with TESSEL_HOST_THREADS_SECONDS.
inline std::chrono::milliseconds runLength(std::chrono::milliseconds suite)
{
    if (const char* seconds = std::getenv("TESSEL_HOST_THREADS_SECONDS"))
        if (const int n = std::atoi(seconds); n > 0)
            return std::chrono::seconds(n);
    return suite;
}

inline std::vector<uint8_t> savedChunk(VstTestHost& host, int32_t index)
{
    void* data = nullptr;
    const intptr_t size = host.dispatch(vst::effGetChunk, index, 0, &data);
    if (size <= 0 || !data)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The plug-in started in `host` with a program that plays; `idle` is one pass
// of the host's loop while the editor is open (its effEditIdle and X events).
// Runs until `length` has passed and every kind of call has met the others a
// few times (bounded: a minute more at most).
inline Counts runHostThreads(VstTestHost& host, std::chrono::milliseconds length, const std::function<void()>& idle)
{
    vst::AEffect* effect = host.effect();
    const std::vector<uint8_t> bank = savedChunk(host, 0);
    const std::vector<uint8_t> program = savedChunk(host, 1);
    EXPECT_FALSE(bank.empty());
    EXPECT_FALSE(program.empty());

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0}, automated{0}, nonFinite{0};
    std::thread audio([&] {
        constexpr int32_t kFrames = 256;
        std::vector<std::vector<float>> buffers(size_t(effect->numOutputs + effect->numInputs),
                                                std::vector<float>(kFrames, 0.0f));
        std::vector<float*> outputs, inputs;
        for (int32_t o = 0; o < effect->numOutputs; ++o)
            outputs.push_back(buffers[size_t(o)].data());
        for (int32_t i = 0; i < effect->numInputs; ++i)
            inputs.push_back(buffers[size_t(effect->numOutputs + i)].data());
        inputs.push_back(nullptr);
        // One note event, made before the first block: the loop allocates nothing.
        vst::VstMidiEvent note{};
        note.type = vst::kVstMidiType;
        note.byteSize = 24;
        note.flags = 1;
        std::array<char, sizeof(vst::VstEvents) + 2 * sizeof(vst::VstEvent*)> list{};
        auto* events = reinterpret_cast<vst::VstEvents*>(list.data());
        events->numEvents = 1;
        events->at(0) = reinterpret_cast<vst::VstEvent*>(&note);
        uint32_t seed = 1;
        const auto random = [&seed] {
            seed = seed * 214013u + 2531011u;
            return (seed >> 16) & 0x7fffu;
        };
        // Any parameter, and every other time one of the first channel's
        // block, which the editor shows (hosts automate what the user sees).
        const auto randomIndex = [&] {
            const uint32_t pick = random() << 15 | random();
            return pick & 1 ? int32_t(pick % uint32_t(effect->numParams)) : int32_t(128 + pick % 237);
        };
        for (uint64_t b = 0; !stop.load(std::memory_order_relaxed); ++b) {
            if (b % 16 == 0) {
                const bool on = b % 32 == 0;
                note.midiData[0] = char((on ? 0x90 : 0x80) | int32_t(b / 32 % 16));
                note.midiData[1] = char(48 + random() % 24);
                note.midiData[2] = char(on ? 100 : 0);
                effect->dispatcher(effect, vst::effProcessEvents, 0, 0, events, 0.0f);
            }
            effect->processReplacing(effect, inputs.data(), outputs.data(), kFrames);
            for (int32_t o = 0; o < effect->numOutputs; ++o)
                for (float x : buffers[size_t(o)])
                    if (!std::isfinite(x))
                        nonFinite.fetch_add(1, std::memory_order_relaxed);
            for (int32_t k = 0; k < 4; ++k)
                effect->setParameter(effect, randomIndex(), float(random()) / 32767.0f);
            (void)effect->getParameter(effect, randomIndex());
            automated.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });

    Counts counts;
    bool open = false;
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&] {
        return std::chrono::steady_clock::now() - start >= length && automated.load() >= 200 &&
               counts.chunkLoads >= 12 && counts.editorOpens >= 3;
    };
    const auto load = [&](int32_t index, const std::vector<uint8_t>& chunk) {
        const intptr_t taken =
            host.dispatch(vst::effSetChunk, index, intptr_t(chunk.size()), const_cast<uint8_t*>(chunk.data()));
        ++counts.chunkLoads;
        counts.refusedLoads += taken == 1 ? 0 : 1;
    };
    for (int32_t i = 0; !enough() && std::chrono::steady_clock::now() - start < length + std::chrono::minutes(1);
         ++i) {
        switch (i % 16) {
        case 0: load(0, bank); break;
        case 3: host.dispatch(vst::effSetProgram, 0, (i / 16) % 4); break;
        case 6: load(1, program); break;
        case 9: (void)savedChunk(host, 0); break;
        case 12:
            if (open) {
                host.closeEditor();
                open = false;
            } else {
                open = host.openEditor() == 1;
                counts.editorOpens += open ? 1 : 0;
            }
            break;
        default: break;
        }
        if (open)
            idle();
        host.dispatch(vst::effIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    audio.join();
    if (open)
        host.closeEditor();
    counts.blocks = blocks.load();
    counts.automated = automated.load();
    counts.nonFinite = nonFinite.load();
    return counts;
}

inline void expectAllMet(const Counts& counts)
{
    EXPECT_GE(counts.automated, 200u) << "too few parameters set beside the host's other calls";
    EXPECT_GE(counts.chunkLoads, 12);
    EXPECT_EQ(counts.refusedLoads, 0) << "a chunk the plug-in saved itself was refused";
    EXPECT_GE(counts.editorOpens, 3) << "the editor never opened";
    EXPECT_EQ(counts.nonFinite, 0u) << "samples that are no number left the plug-in";
}

} // namespace hostthreads
