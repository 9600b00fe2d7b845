#pragma once
// Small helpers of the plug-in tests that build the sampler in-process.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/vst/Vst2.h"

namespace plugintest {

inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

inline uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline void putBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

// A mono 16-bit WAVE file of `frames` frames.
inline void writeWave(const std::filesystem::path& path, int32_t frames, int32_t rate = 44100)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(uint32_t(36 + frames * 2));
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(rate));
    u32(uint32_t(rate * 2));
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(uint32_t(frames * 2));
    for (int32_t i = 0; i < frames; ++i)
        u16(uint16_t(int16_t(8192)));
}

} // namespace plugintest
