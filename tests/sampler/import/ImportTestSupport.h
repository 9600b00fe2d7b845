#pragma once
// Small files for the import tests, and what their samplers share.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/vst/Vst2.h"
#include "sampler/engine/VstSample.h"

namespace importtest {

// A host that answers only the version question.
inline intptr_t quietHost(vst::AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == vst::audioMasterVersion ? 2400 : 0;
}

inline std::string zoneName(VstSample* zone)
{
    char name[256] = {};
    zone->getName(name);
    return name;
}

using Bytes = std::vector<uint8_t>;

// The lowest byte goes first whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01.
inline void put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Neither a length nor a terminator is written; a format that needs the length has it put in front
// by the caller.
inline void putText(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// The bits are copied unchanged and stored lowest byte first, so 0.25f becomes 00 00 80 3E.
inline void putFloat(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put32(out, bits);
}

// Replaces a file that is already there. The folder must exist, and the stream closes on return,
// so a reader may open the file straight afterwards.
inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives the same empty result as an empty one.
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
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. A hundred mono samples give 236.
    put32(out, 36 + dataBytes);
    putText(out, "WAVEfmt ");
    put32(out, 16);
    // Two 16-bit fields in one write: format 1 (PCM) in the low half, the channel count in the
    // high half. Stereo gives 0x00020001.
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
    // A negative count makes the file older than now, a positive one dates it in the future.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(seconds));
}

// A Zero-X groove file; positions are stored as the file keeps them (its
// reader lists them the other way round).
struct Groove
{
    int32_t headerLength = 51;
    std::string magic = "Zero-X Grid";
    uint32_t key = 7;
    uint32_t word47 = 0;
    std::vector<uint32_t> positions = {100, 200, 300};
    // When set, it is stored instead of the real number of positions; the positions themselves are
    // all written regardless.
    std::optional<int32_t> positionCount;
    std::vector<std::string> names = {"Kick", "Snare", "Hat"};
    std::optional<int32_t> nameCount;
    // False ends the file right after the positions, so the later sections are dropped even when
    // their fields are set.
    bool withNames = true;
    std::optional<int32_t> peakCount;
    std::optional<std::string> wavPath;
    std::optional<int32_t> wavPathLength;
    // Counts the 4 bytes of the value as well; unset leaves the whole section out.
    std::optional<int32_t> extrasLength;
    int32_t extrasValue = 1234;

    // Markers in the order the reader lists them, named `names` (unnamed
    // beyond them), over the given WAVE file; a base key of -1 writes none.
    static Groove of(const std::vector<uint32_t>& markers, const std::string& wave, int32_t baseKey = -1,
                     std::vector<std::string> names = {})
    {
        Groove groove;
        groove.positions.assign(markers.rbegin(), markers.rend());
        groove.names = std::move(names);
        groove.wavPath = wave;
        if (baseKey != -1) {
            groove.extrasLength = 44;
            groove.extrasValue = baseKey;
        }
        return groove;
    }

    Bytes build() const
    {
        Bytes out;
        put32(out, uint32_t(headerLength));
        // The block is 51 bytes whatever headerLength claims. The key and word47 go in after the
        // magic, so they overwrite any magic text reaching byte 43 or beyond.
        Bytes header(51, 0);
        std::memcpy(header.data(), magic.data(), std::min<size_t>(magic.size(), 51));
        for (int i = 0; i < 4; ++i) {
            header[size_t(43 + i)] = uint8_t(key >> (8 * i));
            header[size_t(47 + i)] = uint8_t(word47 >> (8 * i));
        }
        out.insert(out.end(), header.begin(), header.end());
        putText(out, "Positions");
        put32(out, uint32_t(positionCount.value_or(int32_t(positions.size()))));
        // Positions are masked with the square of the key: with key 7 the mask is 49, and 100 is
        // stored as 85.
        for (uint32_t p : positions)
            put32(out, p ^ (key * key));
        if (!withNames)
            return out;
        putText(out, "Names");
        put32(out, uint32_t(nameCount.value_or(int32_t(names.size()))));
        for (const std::string& n : names) {
            put32(out, uint32_t(n.size()));
            putText(out, n);
        }
        if (peakCount) {
            putText(out, "Peaks");
            put32(out, uint32_t(*peakCount));
            for (int32_t i = 0; i < *peakCount; ++i)
                put32(out, 0x55555555u);
        }
        if (wavPath) {
            putText(out, "Wav Path");
            put32(out, uint32_t(wavPathLength.value_or(int32_t(wavPath->size()))));
            putText(out, *wavPath);
        }
        if (extrasLength) {
            putText(out, "Extras 1");
            put32(out, uint32_t(*extrasLength));
            put32(out, uint32_t(extrasValue));
            // The value already fills 4 bytes, so a length of 44 adds 40 zeros; a length of 4 or
            // less adds none.
            out.resize(out.size() + size_t(*extrasLength > 4 ? *extrasLength - 4 : 0), 0);
        }
        return out;
    }
};

// A slice of a loop for the stand-in REX library.
struct TestSlice
{
    int32_t ppq, frames;
    float left, right;
};

// A loop in the stand-in library's format.
inline Bytes rexLoop(int32_t channels, int32_t tempo, const std::vector<TestSlice>& slices)
{
    // A 16-byte header, then 16 bytes for each slice: four slices make 80 bytes.
    Bytes out;
    putText(out, "TREX");
    put32(out, uint32_t(channels));
    put32(out, uint32_t(tempo));
    put32(out, uint32_t(slices.size()));
    for (const TestSlice& s : slices) {
        put32(out, uint32_t(s.ppq));
        put32(out, uint32_t(s.frames));
        putFloat(out, s.left);
        putFloat(out, s.right);
    }
    return out;
}

inline std::vector<TestSlice> evenSlices(int32_t count, int32_t frames)
{
    std::vector<TestSlice> slices;
    for (int32_t i = 0; i < count; ++i)
        slices.push_back({i * 240, frames, 0.25f, -0.25f});
    return slices;
}

} // namespace importtest
