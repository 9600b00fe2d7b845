#pragma once
// An imported program played by the built Tessel.so in our test host as a
// host meets it (a program chunk, then MIDI), and the pitch of what it plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "UsfImportTestSupport.h"
#include "tests/host/VstTestHost.h"

namespace importplay {

constexpr double kPlayRate = 44100.0;
constexpr int32_t kPlayBlock = 512;
// The rates a host runs the module at; the samples keep theirs.
constexpr float kHostRates[] = {44100.0f, 48000.0f, 96000.0f};

// The period near `expected` frames (within `spread` times either way), by
// the difference of the signal with its shifted self, refined between
// lags; 0 when the best lag is at the edge of the search (no period there).
inline double periodNear(const std::vector<float>& x, size_t from, size_t window, double expected, double spread = 1.41)
{
    const int32_t lo = std::max(2, int32_t(expected / spread));
    const int32_t hi = int32_t(expected * spread) + 1;
    if (from + window + size_t(hi) + 2 > x.size())
        return 0.0;
    std::vector<double> d(size_t(hi) + 2, 0.0);
    // Plain pointers: the checked element access of a test build costs most
    // of an import test's time in this loop.
    const float* const start = x.data() + from;
    for (int32_t tau = lo - 1; tau <= hi + 1; ++tau) {
        double sum = 0.0, energy = 0.0;
        const float* const shifted = start + tau;
        for (size_t i = 0; i < window; ++i) {
            const double a = start[i], b = shifted[i];
            sum += (a - b) * (a - b);
            energy += a * a + b * b;
        }
        d[size_t(tau)] = energy > 0.0 ? sum / energy : 1.0;
    }
    int32_t best = lo;
    for (int32_t tau = lo; tau <= hi; ++tau)
        if (d[size_t(tau)] < d[size_t(best)])
            best = tau;
    if (best == lo || best == hi)
        return 0.0;
    const double a = d[size_t(best) - 1], b = d[size_t(best)], c = d[size_t(best) + 1];
    const double curve = a - 2 * b + c;
    return best + (curve > 0.0 ? 0.5 * (a - c) / curve : 0.0);
}

// The lag near `expected` (within `reach` frames) at which the signal
// repeats best, in whole frames: a loop's length, played at its own rate.
inline int32_t repeatLag(const std::vector<float>& x, size_t from, size_t window, int32_t expected, int32_t reach)
{
    int32_t best = 0;
    double bestDifference = 0.0;
    for (int32_t lag = expected - reach; lag <= expected + reach; ++lag) {
        if (from + window + size_t(lag) > x.size())
            break;
        double difference = 0.0;
        for (size_t i = from; i < from + window; ++i) {
            const double d = double(x[i]) - x[i + size_t(lag)];
            difference += d * d;
        }
        if (best == 0 || difference < bestDifference)
            best = lag, bestDifference = difference;
    }
    return best;
}

// Frames of a noise that never repeats within them, at half the full scale.
inline std::vector<int16_t> noiseFrames(size_t count)
{
    std::vector<int16_t> out(count);
    uint32_t x = 1;
    for (int16_t& v : out) {
        x = x * 214013u + 2531011u;
        v = int16_t(int32_t((x >> 16) & 0x7fff) - 16384);
    }
    return out;
}

// A note started at a frame of a render.
struct Note
{
    int32_t frame, key, velocity = 100;
};

// Root mean square of the whole signal; 0 when empty.
inline double level(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(sum / double(x.size()));
}

// The import fixture with the built module loaded and started in the test host.
class ImportPlayFixture : public usfimporttest::ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        ASSERT_TRUE(host.load()) << host.error();
        host.start(float(kPlayRate), kPlayBlock);
    }

    // A host that restores the last handed-over chunk into a fresh module
    // running at `rate`, as a project reopened at another rate does.
    void handOverAt(float rate)
    {
        host.unload();
        ASSERT_TRUE(host.load()) << host.error();
        host.start(rate, kPlayBlock);
        playRate = rate;
        ASSERT_EQ(host.dispatch(vst::effSetChunk, chunkIsProgram ? 1 : 0, intptr_t(chunk.size()), chunk.data()), 1);
    }

    // Imports the program into program 0 of the sampler made here (into a
    // folder of the samples folder) and hands it to the module as a host does.
    void importAndHandOver(UsfProg* program, int32_t typeCode) { importAndHandOver(std::vector{program}, typeCode); }

    // The programs into programs 0, 1, ... in one import, handed over in one chunk.
    void importAndHandOver(const std::vector<UsfProg*>& programs, int32_t typeCode)
    {
        std::vector<UsfProgramItem> items;
        for (UsfProg* program : programs) {
            ASSERT_NE(program, nullptr);
            items.push_back(item(program));
        }
        auto c = std::make_unique<UsfImportContext>(sampler.get(), importer.get(), typeCode);
        UsfImportSettings settings;
        settings.targetFolder.setPath(samples.c_str());
        settings.targetProgram = 0;
        settings.importMode = kUsfImportReplace;
        settings.createDirectories = true;
        ASSERT_TRUE(askUsfImportOptions(*c, usfRememberedTargetFolder(), false, &settings));
        ASSERT_TRUE(importUsfPrograms(*c, items, false));
        ASSERT_EQ(c->importedCount, int32_t(items.size()));
        // One program goes over as a program chunk, several as the bank's,
        // each kept loaded, so that a program change plays at once.
        chunkIsProgram = programs.size() == 1;
        if (!chunkIsProgram)
            for (int32_t p = 0; p < int32_t(programs.size()); ++p)
                sampler->getProgramPatch(p)->setAlwaysPreload(true);
        void* data = nullptr;
        const int32_t size = sampler->getChunk(&data, chunkIsProgram);
        ASSERT_GT(size, 0);
        chunk.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        ASSERT_EQ(host.dispatch(vst::effSetChunk, chunkIsProgram ? 1 : 0, intptr_t(chunk.size()), chunk.data()), 1);
    }

    // The left channel of `frames` frames of the key, then the note let die away.
    std::vector<float> play(int32_t key, int32_t frames, uint8_t velocity = 100, std::vector<float>* rightOut = nullptr)
    {
        return playNotes({{0, key, velocity}}, frames, rightOut);
    }

    // The left channel of `frames` frames of notes started at their frames
    // (the right one into `rightOut` when given), then the notes let die away.
    std::vector<float> playNotes(const std::vector<Note>& notes, int32_t frames, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> left, right;
        while (int32_t(left.size()) < frames) {
            const auto blockStart = int32_t(left.size());
            std::vector<VstTestHost::Midi> events;
            for (const Note& n : notes)
                if (n.frame >= blockStart && n.frame < blockStart + kPlayBlock)
                    events.push_back({n.frame - blockStart, 0x90, uint8_t(n.key), uint8_t(n.velocity)});
            if (!events.empty())
                host.sendMidi(events);
            host.render(kPlayBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
            if (rightOut)
                right.insert(right.end(), host.outputs()[1].begin(), host.outputs()[1].end());
        }
        left.resize(size_t(frames));
        if (rightOut) {
            right.resize(size_t(frames));
            *rightOut = std::move(right);
        }
        std::vector<VstTestHost::Midi> offs;
        for (const Note& n : notes)
            offs.push_back({0, 0x80, uint8_t(n.key), 0});
        host.sendMidi(offs);
        for (int32_t b = 0; b < 400; ++b) {
            host.render(kPlayBlock);
            float peak = 0.0f;
            for (float v : host.outputs()[0])
                peak = std::max(peak, std::fabs(v));
            if (peak < 1e-6f)
                break;
        }
        return left;
    }

    // Channel 1 plays the program from the next block on, as a host's
    // program change makes it.
    void selectProgram(int32_t program)
    {
        host.sendMidi({{0, 0xC0, uint8_t(program), 0}});
        host.render(kPlayBlock);
        host.dispatch(vst::effIdle);
    }

    // The left channel of `frames` frames of the key; then every voice is
    // stopped, as a host stopping the module does, so nothing of the note
    // sounds into the next one.
    std::vector<float> strike(int32_t key, int32_t frames, uint8_t velocity = 100)
    {
        std::vector<float> left;
        host.sendMidi({{0, 0x90, uint8_t(key), velocity}});
        while (int32_t(left.size()) < frames) {
            host.render(kPlayBlock);
            left.insert(left.end(), host.outputs()[0].begin(), host.outputs()[0].end());
        }
        left.resize(size_t(frames));
        host.sendMidi({{0, 0x80, uint8_t(key), 0}});
        host.dispatch(vst::effMainsChanged, 0, 0);
        host.dispatch(vst::effMainsChanged, 0, 1);
        host.render(kPlayBlock);
        return left;
    }

    // The key played in the first block the module renders after the chunk
    // (the host does not wait for samples to load); empty when that block is silent.
    std::vector<float> playAtOnce(int32_t key, int32_t frames)
    {
        std::vector<float> out = play(key, frames);
        // Any frame off zero: a sample may open with a few milliseconds of
        // near silence, a voice waiting for its data gives exact zeros.
        const auto first = out.begin() + std::min<ptrdiff_t>(ptrdiff_t(out.size()), kPlayBlock);
        return std::any_of(out.begin(), first, [](float v) { return v != 0.0f; }) ? out : std::vector<float>{};
    }

    // A tone of `hz` on `rootKey` sounds at each key's pitch, within 5 cents,
    // at every host rate, from the first block after the chunk.
    void expectInTune(std::initializer_list<int32_t> keys, int32_t rootKey, double hz)
    {
        for (float rate : kHostRates) {
            SCOPED_TRACE(testing::Message() << "host at " << rate << " Hz");
            handOverAt(rate);
            for (int32_t key : keys) {
                SCOPED_TRACE("key " + std::to_string(key));
                const std::vector<float> out = playAtOnce(key, int32_t(rate));
                ASSERT_FALSE(out.empty()) << "the first block after the chunk is silent";
                const double expected = rate / (hz * std::pow(2.0, (key - rootKey) / 12.0));
                const double period = periodNear(out, 4410, 16384, expected);
                ASSERT_GT(period, 0.0);
                EXPECT_LT(std::fabs(1200.0 * std::log2(period / expected)), 5.0)
                    << "period " << period << ", expected " << expected;
            }
        }
    }

    VstTestHost host;
    float playRate = float(kPlayRate);
    std::vector<uint8_t> chunk; // the last program or bank handed to the module
    bool chunkIsProgram = true;
};

} // namespace importplay
