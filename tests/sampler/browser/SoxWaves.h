#pragma once
// Audio files written by sox, and the sampler record ("smpl") a test appends
// to a WAV: its root key and one forward loop.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace soxwaves {

inline constexpr const char* kSox = "/usr/bin/sox";

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Appends a "smpl" chunk with one forward loop over frames first..last and
// the root key, fixing the RIFF size.
inline void appendSamplerChunk(const std::filesystem::path& file, uint32_t first, uint32_t last, uint32_t rootKey)
{
    std::vector<uint8_t> chunk = {'s', 'm', 'p', 'l'};
    put32(chunk, 36 + 24);
    for (uint32_t v : {0u, 0u, 22676u, rootKey, 0u, 0u, 0u, 1u, 0u})
        put32(chunk, v);
    for (uint32_t v : {0u, 0u, first, last, 0u, 0u})
        put32(chunk, v);
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(0, std::ios::end);
    out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(chunk.size()));
    const uint32_t riff = uint32_t(out.tellp()) - 8;
    std::vector<uint8_t> size;
    put32(size, riff);
    out.seekp(4);
    out.write(reinterpret_cast<const char*>(size.data()), 4);
}

// sox's synthesiser: `seconds` of a sine at `hertz`, half the full scale; sox's exit code.
inline int soxTone(const std::filesystem::path& file, double seconds, int hertz = 441, int channels = 1, int bits = 16,
                   int rate = 44100)
{
    return testsupport::runProgram({kSox, "-q", "-n", "-r", std::to_string(rate), "-b", std::to_string(bits), "-c",
                                    std::to_string(channels), file.string(), "synth", std::to_string(seconds),
                                    "sine", std::to_string(hertz), "vol", "0.5"});
}

} // namespace soxwaves
