// Host automation on the audio thread while the GUI thread loads chunks,
// switches programs, saves and idles: zone parameters set and read between
// blocks reach only zones of the key maps in force, and the sound stays a
// number. Run under AddressSanitizer and ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

#include "framework/persistence/PZlibEngine.h"
#include "platform/GuiLock.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "tests/support/TempHome.h"
#include "PluginTestSupport.h"

namespace {

using namespace plugintest;

// The zone parameters form one run of indices that starts here; the test touches the first
// kChannels * kZoneParametersPerChannel of them.
constexpr int32_t kFirstZone = VstSampler::kFirstZoneParameter;
// Bounds everything the test varies: programs 0 to 3 get zones, notes go to channels 0 to 3, and
// the automated indices stop after four channels' worth of zone parameters.
constexpr int32_t kChannels = 4;

} // namespace

// Two threads work on one sampler: the audio thread sets parameters, plays notes and renders,
// while the test thread cycles through host calls and waits for blocks between them. Failures on
// either side are counted in atomics and judged once the audio thread has been joined.
TEST(AutomationStress, ZoneParametersSetAndReadBetweenBlocksWhileChunksLoad)
{
    testsupport::TempHome home;
    registerZlibEngine();
    const auto wave = std::filesystem::path(home.path()) / "sine.wav";
    writeBytes(wave, sineWave(20000));
    VstSamplerEdit sampler(quietHost);
    sampler.dispatcher(vst::effOpen, 0, 0, nullptr, 0);
    for (int32_t p = 0; p < kChannels; ++p) {
        VstSamplerPatch* program = sampler.getProgramPatch(p);
        for (int32_t z = 0; z < 2; ++z) {
            VstSample* zone = sampler.getSamplesPool()->newSample(program);
            VstPath path(wave.c_str());
            zone->setPath(&path);
            // The two zones split the keyboard at 64: z = 0 takes keys 0 to 63 and z = 1 takes 64
            // to 127. Any key the audio thread plays therefore falls in one of them.
            zone->setKeyRange(z * 64, z * 64 + 63);
            program->addSample(zone);
        }
        sampler.programChanged(program, true);
    }
    void* data = nullptr;
    const int32_t size = sampler.getChunk(&data, false);
    ASSERT_GT(size, 0);
    // The bank is copied out because data is passed again to effGetChunk in the loop below, while
    // every effSetChunk must load these same first bytes.
    const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    std::atomic<bool> done{false};
    // Both threads add to notANumber, so it has to be atomic; blocks is written by the audio
    // thread and lets the other thread pace itself.
    std::atomic<int64_t> blocks{0}, notANumber{0};
    std::thread audio([&] {
        std::vector<std::vector<float>> buffers(size_t(sampler.getAeffect()->numOutputs), std::vector<float>(64));
        std::vector<float*> outputs;
        for (auto& b : buffers)
            outputs.push_back(b.data());
        uint32_t x = 1;
        auto next = [&x] {
            // A linear congruential step from the fixed seed 1, so each run draws the same
            // sequence. Bits 16 to 30 of the state are returned, a value from 0 to 32767; the
            // first draw is 2745024 >> 16 = 41.
            x = x * 214013u + 2531011u;
            return (x >> 16) & 0x7fff;
        };
        // From its first block on the thread is the one that renders.
        sampler.processReplacing(nullptr, outputs.data(), 64);
        while (!done.load(std::memory_order_relaxed)) {
            for (int32_t k = 0; k < 64; ++k) {
                const int32_t index = kFirstZone + int32_t(next() % (kChannels * VstSampler::kZoneParametersPerChannel));
                // Dividing by 32767, the largest draw, covers the whole parameter range from 0.0
                // to 1.0 with both ends included.
                sampler.setParameter(index, float(next()) / 32767.0f);
                if (!std::isfinite(sampler.getParameter(index)))
                    notANumber.fetch_add(1, std::memory_order_relaxed);
            }
            const uint32_t r = next();
            // One draw supplies the whole event: bit 0 picks note-on or note-off, the bits above
            // it the channel, and the bits from 3 up a key from 24 to 103. For r = 41 that is a
            // note-on, channel 20 % 4 = 0, key 24 + 5 = 29.
            MidiList events({{uint8_t((r & 1 ? 0x90 : 0x80) | (r >> 1) % kChannels), uint8_t(24 + (r >> 3) % 80), 100}});
            sampler.processEvents(events.events());
            sampler.processReplacing(nullptr, outputs.data(), 64);
            for (const auto& b : buffers)
                for (float v : b)
                    if (!std::isfinite(v))
                        notANumber.fetch_add(1, std::memory_order_relaxed);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // The host's GUI thread, through its calls; the channel's program as the
    // editor picks it, under the lock the host's calls take.
    for (int32_t round = 0; round < 60; ++round) {
        // Sixty rounds give each of the four actions fifteen turns, and a bank load comes round
        // again after every program change, save and channel change.
        switch (round % 4) {
        case 0:
            EXPECT_EQ(sampler.dispatcher(vst::effSetChunk, 0, intptr_t(bank.size()), const_cast<uint8_t*>(bank.data()), 0), 1);
            break;
        // This case sees rounds 1, 5, 9 and so on up to 57, so it mostly selects programs to which
        // the test gave no zones.
        case 1: sampler.dispatcher(vst::effSetProgram, 0, round % 128, nullptr, 0); break;
        case 2: EXPECT_GT(sampler.dispatcher(vst::effGetChunk, 0, 0, &data, 0), 0); break;
        default: {
            // The braces of this case end the hold before effIdle is called below.
            platform::GuiHold hold;
            // In this branch round % 4 is 3, so the channel stays 3 while round / 4 steps the
            // program: round 3 picks program 0, round 7 program 1, round 19 program 0 again.
            sampler.setChannelProgram(round % kChannels, (round / 4) % kChannels, false, true);
            break;
        }
        }
        sampler.dispatcher(vst::effIdle, 0, 0, nullptr, 0);
        // These reads run while the audio thread sets the same parameters, which is the overlap
        // ThreadSanitizer has to see.
        for (int32_t i = kFirstZone; i < kFirstZone + kChannels * VstSampler::kZoneParametersPerChannel; ++i)
            if (!std::isfinite(sampler.getParameter(i)))
                notANumber.fetch_add(1, std::memory_order_relaxed);
        // Waiting for four more finished blocks makes the audio thread run between two actions.
        // The first of them may have begun before the action, but the others start after it.
        const int64_t seen = blocks.load();
        while (blocks.load() < seen + 4)
            std::this_thread::yield();
    }
    done = true;
    // The join comes before the count is read, so that no late addition is missed, and before
    // effClose, so that no block runs on a closed sampler.
    audio.join();
    EXPECT_EQ(notANumber.load(), 0);
    sampler.dispatcher(vst::effClose, 0, 0, nullptr, 0);
}
