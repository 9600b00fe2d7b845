#pragma once
// Readers that take a path get the fuzz input as a file of this process's own.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Paths.h"

namespace fuzzsupport {

// The input written to a temporary file named after the target; empty when
// it cannot be written. The caller removes it.
inline std::string writeInputFile(const char* stem, const uint8_t* data, size_t size)
{
    const std::string path = platform::tempFolder() + "/tessel-" + stem + "-" + std::to_string(getpid());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return {};
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
    return path;
}

// A folder of this process's own, made at once and removed with what it holds
// when the process ends (a harness keeps one as a static).
struct OwnFolder
{
    explicit OwnFolder(const char* stem)
        : path(platform::tempFolder() + "/tessel-" + stem + "-" + std::to_string(getpid()))
    {
        std::error_code error;
        std::filesystem::create_directories(path, error);
    }
    ~OwnFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    const std::string path;
};

// A mono 16-bit WAVE file at 44100 Hz whose frame i holds i * 37 (a ramp that wraps).
inline std::string rampWave(uint32_t frames)
{
    std::string wave;
    auto put32 = [&wave](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave.push_back(char(v >> (8 * i)));
    };
    wave = "RIFF";
    put32(36 + frames * 2);
    wave += "WAVEfmt ";
    for (uint32_t v : {16u, 1u | 1u << 16, 44100u, 88200u, 2u | 16u << 16})
        put32(v);
    wave += "data";
    put32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint16_t sample = uint16_t(i * 37);
        wave.push_back(char(sample));
        wave.push_back(char(sample >> 8));
    }
    return wave;
}

// Writes the bytes to the file; false when they cannot be written whole.
inline bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool whole = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && whole;
}

} // namespace fuzzsupport
