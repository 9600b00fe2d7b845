#pragma once
// Shared pieces of the disk-streaming tests: a WAV writer, a zone, a stream
// source and bounded waits.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sampler/files/SampleAudioFileNewDs.h"
#include "sampler/files/SampleAudioStream.h"

namespace streamingtest {

// The sample of a frame and channel in the generated files: distinct for
// every frame of a long file, so a misplaced page shows.
inline int16_t sampleAt(int64_t frame, int32_t channel)
{
    const int32_t value = static_cast<int32_t>((frame * 7 + channel * 12345) % 65521) - 32760;
    return static_cast<int16_t>(channel ? -value : value);
}

inline float floatAt(int64_t frame, int32_t channel)
{
    return sampleAt(frame, channel) / 32768.0f;
}

// A 16-bit PCM WAV of `frames` frames at 44100 Hz.
inline bool writeWave(const std::string& path, int64_t frames, int32_t channels = 2)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::fwrite("RIFF", 1, 4, out);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(channels));
    put32(44100);
    put32(44100 * channels * 2);
    put16(static_cast<uint16_t>(channels * 2));
    put16(16);
    std::fwrite("data", 1, 4, out);
    put32(dataBytes);
    std::vector<int16_t> block;
    for (int64_t f = 0; f < frames;) {
        block.clear();
        const int64_t n = std::min<int64_t>(65536, frames - f);
        for (int64_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < channels; ++c)
                block.push_back(sampleAt(f + i, c));
        std::fwrite(block.data(), 2, block.size(), out);
        f += n;
    }
    return std::fclose(out) == 0;
}

class TestZone final : public IStreamingZone, public ISampleAudioStreamSource
{
public:
    double start = 0;
    double end = 0;
    int32_t range = 0;
    int32_t lowKey = 48;
    int32_t highKey = 60;
    int32_t rootKey = 60;
    int32_t octave = 5;
    int32_t coarse = 0;
    bool fixedPitch = false;
    double preload = 0.7;
    SampleAudioFileNewDs* file = nullptr;

    double getSampleStart() override { return start; }
    double getSampleEnd() override { return end; }
    int32_t getRangeValue() override { return range; }
    int32_t getLowKey() override { return lowKey; }
    int32_t getHighKey() override { return highKey; }
    int32_t getRootKey() override { return rootKey; }
    int32_t getOctaveTune() override { return octave; }
    int32_t getCoarseTune() override { return coarse; }
    bool isFixedPitch() override { return fixedPitch; }
    double getPreloadSeconds() override { return preload; }
    SampleAudioFileNewDs* getAudioFile() override { return file; }
    int32_t getChannelCount() override { return file ? file->getChannels() : 2; }
    bool waitsForData() override { return offline; }
    bool offline = false; // as the voices are told while the host renders offline
};

// Polls until the condition holds or the time is up; the condition's last
// answer. The bound only ends a wait for a state that never comes: the
// streaming thread of a loaded machine may take seconds to reach it.
template <class Condition>
bool waitUntil(Condition condition, int32_t milliseconds = 30000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace streamingtest
