#pragma once
// 16-bit WAV files for the wave page's tests; the header says what the test
// asks, a rate of 0 included.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

namespace editortest {

// Channel c of frame f is sample(f, c).
inline void writePcmWave(const std::filesystem::path& path, int32_t frames, int32_t channels, uint32_t rate,
                         const std::function<int16_t(int32_t, int32_t)>& sample)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * 2;
    std::fwrite("RIFF", 1, 4, out);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(rate);
    put32(rate * uint32_t(channels) * 2);
    put16(uint16_t(channels * 2));
    put16(16);
    std::fwrite("data", 1, 4, out);
    put32(dataBytes);
    std::vector<int16_t> frame(static_cast<size_t>(channels));
    for (int32_t f = 0; f < frames; ++f) {
        for (int32_t c = 0; c < channels; ++c)
            frame[size_t(c)] = sample(f, c);
        std::fwrite(frame.data(), 2, frame.size(), out);
    }
    std::fclose(out);
}

} // namespace editortest
