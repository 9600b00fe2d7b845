#pragma once
// Small files for the import tests.

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace importtest {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

inline void putFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put32(out, bits);
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 16-bit WAVE file of interleaved samples.
inline void writeWave(const std::filesystem::path& path, int channels, const std::vector<int16_t>& samples)
{
    Bytes out;
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    putText(out, "RIFF");
    put32(out, 36 + dataBytes);
    putText(out, "WAVEfmt ");
    put32(out, 16);
    put32(out, 1 | uint32_t(channels) << 16);
    put32(out, 44100);
    put32(out, 44100u * uint32_t(channels) * 2);
    put32(out, uint32_t(channels * 2) | 16u << 16);
    putText(out, "data");
    put32(out, dataBytes);
    for (int16_t s : samples) {
        out.push_back(uint8_t(s));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
    writeBytes(path, out);
}

// Moves a file's modification time by whole seconds from now.
inline void setAge(const std::filesystem::path& path, int seconds)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(seconds));
}

} // namespace importtest
