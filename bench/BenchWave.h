#pragma once
// The 44-byte header of a 16-bit PCM WAVE file, for the benchmarks' generated samples.
#include <cstdint>
#include <cstdio>

namespace benchwave {

inline void writePcm16Header(FILE* out, uint16_t channels, uint32_t rate, uint32_t frames)
{
    const uint32_t blockAlign = channels * 2u;
    const uint32_t dataBytes = frames * blockAlign;
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, out); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, out); };
    std::fwrite("RIFF", 1, 4, out);
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * blockAlign);
    put16(uint16_t(blockAlign));
    put16(16);
    std::fwrite("data", 1, 4, out);
    put32(dataBytes);
}

} // namespace benchwave
