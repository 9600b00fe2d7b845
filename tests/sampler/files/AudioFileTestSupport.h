/*
 * Builds WAVE and AIFF bytes in memory so that tests can state each header field and also get it
 * wrong on purpose. The put functions append to a caller's buffer; the body functions build chunk
 * contents, the chunk functions wrap those with an id and a size, and riff or form puts the outer
 * header round the finished chunks. Work therefore runs from the inside out, since an outer size
 * is taken from bytes that already exist. The file functions move the result to and from disk.
 */
#pragma once
// Small builders of WAVE and AIFF bytes for the audio file tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace audiotest {

using Bytes = std::vector<uint8_t>;

// Appends the low bytes of the value, least significant first; higher bits are dropped, so 0x12345
// with a count of 2 gives 45 23.
inline void putLE(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putBE(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void putId(Bytes& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

inline uint32_t getLE32(const Bytes& in, size_t at)
{
    // The casts come before the shifts because a promoted byte is a signed int, and a shift by 24
    // could reach its sign bit. The caller must keep at + 3 inside the buffer.
    return uint32_t(in[at]) | uint32_t(in[at + 1]) << 8 | uint32_t(in[at + 2]) << 16 | uint32_t(in[at + 3]) << 24;
}

inline uint32_t getBE32(const Bytes& in, size_t at)
{
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | uint32_t(in[at + 3]);
}

// A chunk with a size field that may differ from its bytes; odd bodies get a pad byte unless asked not to.
inline void putChunkLE(Bytes& out, const char* id, const Bytes& body, int64_t sizeField = -1, bool pad = true)
{
    putId(out, id);
    putLE(out, sizeField < 0 ? body.size() : uint64_t(sizeField), 4);
    out.insert(out.end(), body.begin(), body.end());
    // The pad byte depends on the real body length and is not counted in the size field: a body of
    // 3 bytes says 3 but takes 4. A false size field leaves the padding as it is.
    if (pad && (body.size() & 1))
        out.push_back(0);
}

inline void putChunkBE(Bytes& out, const char* id, const Bytes& body, int64_t sizeField = -1, bool pad = true)
{
    putId(out, id);
    putBE(out, sizeField < 0 ? body.size() : uint64_t(sizeField), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (pad && (body.size() & 1))
        out.push_back(0);
}

inline Bytes fmtBody(uint16_t tag, int16_t channels, int32_t rate, int16_t bits, int16_t blockAlign = -1)
{
    // A negative alignment asks for the computed one, with bits rounded up to whole bytes: 2
    // channels of 12 bits give 2 * 2 = 4.
    if (blockAlign < 0)
        blockAlign = int16_t(channels * ((bits + 7) / 8));
    Bytes body;
    putLE(body, tag, 2);
    putLE(body, uint16_t(channels), 2);
    putLE(body, uint32_t(rate), 4);
    putLE(body, uint32_t(rate * blockAlign), 4);
    putLE(body, uint16_t(blockAlign), 2);
    putLE(body, uint16_t(bits), 2);
    return body;
}

// The extensible form: sub-format tag 1 (PCM) or 3 (float).
inline Bytes fmtExtensibleBody(uint16_t subFormat, int16_t channels, int32_t rate, int16_t bits)
{
    Bytes body = fmtBody(0xFFFE, channels, rate, bits);
    // The extension length counts what follows it: 2 bytes of valid bits, 4 of channel mask, 2 of
    // sub-format and 14 of tail make 22.
    putLE(body, 22, 2);
    putLE(body, uint16_t(bits), 2);
    putLE(body, 0, 4);
    putLE(body, subFormat, 2);
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), tail, tail + 14);
    return body;
}

// RIFF around the given chunks; the RIFF size follows the bytes unless given.
inline Bytes riff(const Bytes& chunks, int64_t sizeField = -1)
{
    Bytes out;
    putId(out, "RIFF");
    // The four bytes of the WAVE id count towards the size, hence the added 4.
    putLE(out, sizeField < 0 ? chunks.size() + 4 : uint64_t(sizeField), 4);
    putId(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

inline Bytes form(const char* type, const Bytes& chunks)
{
    Bytes out;
    putId(out, "FORM");
    putBE(out, chunks.size() + 4, 4);
    putId(out, type);
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

inline Bytes extended(double rate)
{
    // Whole rates only: exponent and a left-justified mantissa.
    Bytes out;
    uint64_t mantissa = uint64_t(rate);
    int exponent = 16383 + 63;
    // Zero has no set bit, so the shifting loop below would never end.
    if (mantissa == 0) {
        out.assign(10, 0);
        return out;
    }
    // Each shift left is paid for by one less in the exponent. For 44100 (0xAC44) 48 shifts bring
    // the top bit to bit 63, and the exponent goes from 16446 to 16398, or 0x400E.
    while (!(mantissa & (uint64_t(1) << 63))) {
        mantissa <<= 1;
        --exponent;
    }
    putBE(out, uint32_t(exponent), 2);
    putBE(out, mantissa, 8);
    return out;
}

inline Bytes commBody(int16_t channels, uint32_t frames, int16_t bits, double rate, const char* compression = nullptr)
{
    Bytes body;
    putBE(body, uint16_t(channels), 2);
    putBE(body, frames, 4);
    putBE(body, uint16_t(bits), 2);
    Bytes r = extended(rate);
    body.insert(body.end(), r.begin(), r.end());
    if (compression) {
        putId(body, compression);
        // The first zero is the length of an empty compression name, the second pads it to an even
        // length.
        body.push_back(0);
        body.push_back(0);
    }
    return body;
}

inline Bytes ssndBody(const Bytes& samples, uint32_t offset = 0)
{
    Bytes body;
    putBE(body, offset, 4);
    putBE(body, 0, 4);
    // The offset is filled with real zero bytes, so a reader that ignores the field takes them for
    // samples.
    body.insert(body.end(), offset, 0);
    body.insert(body.end(), samples.begin(), samples.end());
    return body;
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Buffered data may fail to reach the disk until the close, so both results count. The close
    // stands first in the return below so that it also runs after a short write.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

inline Bytes readFile(const std::string& path)
{
    Bytes out;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty result as an empty file.
    if (!file)
        return out;
    uint8_t buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    std::fclose(file);
    return out;
}

} // namespace audiotest
