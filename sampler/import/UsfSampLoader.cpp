/*
 * Fills the sample fields from a file header, choosing the Akai reader by file name and the WAV or
 * AIFF reader by the outer chunk. The two chunk readers share a cursor: nextChunk(0) opens the
 * outer chunk, and repeated nextChunk(1) calls step through those inside it, leaving id, size and
 * form for the caller. bigEndian decides how every number read through read16 and read32 is put
 * together, so it must be right before a chunk header is read. The file stays open after loading
 * until the next load or the destructor closes it.
 */
#include "sampler/import/UsfSampLoader.h"

#include <cmath>
#include <cstring>

UsfSampLoader::~UsfSampLoader()
{
    close();
}

// Clearing the pointer makes a repeated call harmless, which load and the destructor rely on.
void UsfSampLoader::close()
{
    if (file)
        std::fclose(file);
    file = nullptr;
}

bool UsfSampLoader::readBytes(void* buffer, size_t n)
{
    return std::fread(buffer, 1, n, file) == n;
}

bool UsfSampLoader::read16(uint16_t& v)
{
    uint8_t b[2];
    if (!readBytes(b, 2))
        return false;
    v = bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    return true;
}

bool UsfSampLoader::read32(uint32_t& v)
{
    uint8_t b[4];
    if (!readBytes(b, 4))
        return false;
    v = bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                  : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    return true;
}

bool UsfSampLoader::skip(int64_t n)
{
    return fseeko(file, off_t(n), SEEK_CUR) == 0;
}

// Moves to the next chunk at a level, or enters the current one when wanted is level + 1. For
// example, an outer chunk at 0 with 36 bytes ends at 44. Its first inner header is read at 12,
// behind the form; with 16 bytes that chunk ends at 36, where the next call continues.
bool UsfSampLoader::nextChunk(int32_t wanted)
{
    if (wanted < 0 || wanted >= kMaxLevels || wanted > level + 1)
        return false;
    // Seeks to the stored end, however much of the chunk was read, so readers may abandon a chunk
    // halfway.
    if (level >= wanted && fseeko(file, off_t(levelEnds[wanted]), SEEK_SET) != 0)
        return false;
    const int64_t here = ftello(file);
    // Inside a chunk, a header must fit before its end.
    if (wanted > 0 && here + 8 > levelEnds[wanted - 1])
        return false;
    char tag[4];
    uint32_t bytes;
    if (!readBytes(tag, 4) || !read32(bytes))
        return false;
    // An inner chunk that claims more than its parent holds is cut to the parent's end for
    // stepping; size keeps the claimed value.
    int64_t end = here + 8 + int64_t(bytes);
    if (wanted > 0 && end > levelEnds[wanted - 1])
        end = levelEnds[wanted - 1];
    level = wanted;
    levelEnds[wanted] = end;
    std::memcpy(id, tag, 4);
    size = bytes;
    form[0] = 0;
    if (!std::memcmp(tag, "RIFF", 4) || !std::memcmp(tag, "FORM", 4) || !std::memcmp(tag, "LIST", 4)) {
        if (!readBytes(form, 4))
            return false;
        form[4] = 0;
    }
    return true;
}

bool UsfSampLoader::load(const char* path)
{
    // reset puts back the defaults, so nothing from an earlier load shows through. The name stays.
    level = -1;
    reset();
    close();
    bigEndian = false;
    if (!path || !(file = std::fopen(path, "rb")))
        return false;
    const size_t length = std::strlen(path);
    // A name ending in .s or .S is enough; the content is not checked.
    if (length >= 2 && path[length - 2] == '.' && (path[length - 1] == 's' || path[length - 1] == 'S'))
        return loadAkai();
    if (nextChunk(0)) {
        if (!std::memcmp(id, "RIFF", 4) && !std::memcmp(form, "WAVE", 4))
            return loadWave();
        // Tags read the same in either byte order but sizes do not, so the header is read again as
        // big-endian. Without level at -1, nextChunk would first seek to an end computed from the
        // misread size.
        bigEndian = true;
        fseeko(file, 0, SEEK_SET);
        level = -1;
        if (nextChunk(0) && !std::memcmp(id, "FORM", 4) && !std::memcmp(form, "AIFF", 4))
            return loadAiff();
    }
    return false;
}

bool UsfSampLoader::loadWave()
{
    kind = kUsfKindWave;
    uint32_t dataSize = 0;
    bool haveFormat = false;
    while (nextChunk(1)) {
        if (!std::memcmp(id, "fmt ", 4)) {
            uint16_t tag, ch, bits;
            uint32_t rate, skipped;
            // Only tag 1, plain PCM, is accepted; any other encoding fails the load.
            if (!read16(tag) || tag != 1)
                return false;
            // bits is read twice on purpose: the first value is the block size, which the second
            // overwrites.
            if (!read16(ch) || !read32(rate) || !read32(skipped) || !read16(bits) || !read16(bits))
                return false;
            channels = ch;
            sampleRate = rate;
            bitsPerSample = uint16_t(bits & 0xFF);
            haveFormat = true;
        } else if (!std::memcmp(id, "data", 4)) {
            dataSize = size;
            fileOffset = uint32_t(ftello(file));
        } else if (!std::memcmp(id, "smpl", 4)) {
            uint32_t unity, loops, v;
            if (skip(12) && read32(unity) && skip(12) && read32(loops) && read32(v)) {
                rootKey = int32_t(unity);
                uint32_t start, end;
                // Only the first loop is used.
                if (loops > 0 && skip(8) && read32(start) && read32(end)) {
                    loopStart = start;
                    loopEnd = end;
                    loopMode = 1;
                }
            }
        }
    }
    // Worked out after all chunks, so fmt and data may come in either order. 176400 bytes of
    // 16-bit stereo make 176400 / 4 = 44100 frames. Without a format the count is 0, which also
    // avoids dividing by zero.
    const uint32_t frameBytes = uint32_t(bitsPerSample / 8) * channels;
    const uint32_t frames = haveFormat && frameBytes ? dataSize / frameBytes : 0;
    setRange(frames, 0, 0);
    return true;
}

bool UsfSampLoader::loadAiff()
{
    kind = kUsfKindAiff;
    struct Marker
    {
        uint16_t id;
        uint32_t position;
    };
    Marker markers[20] = {};
    int32_t markerCount = 0;
    uint16_t playMode = 0, beginMarker = 0, endMarker = 0;
    while (nextChunk(1)) {
        if (!std::memcmp(id, "COMM", 4)) {
            uint16_t ch, bits;
            uint32_t frames;
            uint8_t ext[10];
            if (!read16(ch) || !read32(frames) || !read16(bits) || !readBytes(ext, 10))
                continue;
            channels = ch;
            setRange(frames, 0, 0);
            bitsPerSample = bits;
            // The rate is an 80-bit float, of which the top 32 mantissa bits are used. The
            // exponent bias 16383 plus 31 for the mantissa's width gives 16414: exponent 16398 and
            // mantissa 0xAC440000 scale by 2^-16 to 44100.
            const int32_t exponent = (ext[0] & 0x7F) << 8 | ext[1];
            const uint32_t mantissa = uint32_t(ext[2]) << 24 | uint32_t(ext[3]) << 16 | uint32_t(ext[4]) << 8 | ext[5];
            if ((exponent == 0 && mantissa == 0) || exponent == 32767)
                sampleRate = 0;
            else
                sampleRate = uint32_t(std::ldexp(double(mantissa), exponent - 16414));
        } else if (!std::memcmp(id, "SSND", 4)) {
            uint32_t offset;
            // The 4 skips the block size field that follows the offset.
            if (read32(offset))
                fileOffset = uint32_t(ftello(file) + offset + 4);
        } else if (!std::memcmp(id, "MARK", 4)) {
            uint16_t n;
            if (!read16(n))
                continue;
            for (uint16_t i = 0; i < n; ++i) {
                uint16_t markerId;
                uint32_t at;
                uint8_t textLength;
                if (!read16(markerId) || !read32(at) || !readBytes(&textLength, 1))
                    break;
                // Markers past the twentieth are read but not kept.
                if (markerCount < 20)
                    markers[markerCount++] = {markerId, at};
                // The counted text with its count byte makes an even length.
                skip(textLength + ((textLength + 1) & 1));
            }
        } else if (!std::memcmp(id, "INST", 4)) {
            int8_t base;
            if (readBytes(&base, 1) && skip(1 + 6) && read16(playMode) && read16(beginMarker) && read16(endMarker))
                rootKey = base;
        }
    }
    // Resolved last, since the instrument chunk names markers that may come before or after it. An
    // end marker lies behind the last looped frame: markers at 1000 and 5000 loop frames 1000 to
    // 4999. If the end marker is not found, end stays 0 and no loop is set.
    if (playMode == 1) {
        uint32_t start = 0, end = 0;
        for (int32_t i = 0; i < markerCount; ++i) {
            if (markers[i].id == beginMarker)
                start = markers[i].position;
            if (markers[i].id == endMarker)
                end = markers[i].position - 1;
        }
        if (end != 0) {
            loopStart = start;
            loopEnd = end;
            loopMode = 1;
        }
    }
    return true;
}

bool UsfSampLoader::loadAkai()
{
    uint8_t h[150] = {};
    // A short file leaves the rest of the header zero.
    const size_t got = std::fread(h, 1, sizeof h, file);
    (void)got;
    // Puts the bytes together low byte first, whatever bigEndian says.
    auto u32 = [&](int at) { return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24; };
    kind = kUsfKindAkaiFile;
    bitsPerSample = 16;
    channels = 1;
    fileOffset = 150;
    rootKey = h[2];
    const int32_t loops = h[16];
    const int32_t mode = h[19];
    const int16_t tuning = int16_t(h[20] | h[21] << 8);
    sampleStart = u32(30);
    const uint32_t playEnd = u32(34);
    const uint32_t loopEndAt = u32(38);
    const uint32_t loopLength = u32(44);
    sampleRate = uint32_t(h[138] | h[139] << 8);
    loopFade = uint32_t(int32_t(int8_t(h[140])));
    // playEnd is the last frame itself, so the length is one more.
    length = playEnd + 1;
    sampleEnd = playEnd;
    int32_t offset = 0;
    // The log of a zero rate is never taken.
    if (sampleRate > 0)
        offset = int32_t(1200.0 * std::log2(double(sampleRate) / 44100.0));
    if (h[1] == 0)
        offset += 1200;
    tuneOffset = int16_t(offset);
    // The high byte counts semitones and the low byte a fraction: 384 is 1 and 128, so 100 + 50 =
    // 150 cents. Working on the magnitude makes -384 give exactly -150.
    const int32_t magnitude = tuning < 0 ? -int32_t(tuning) : tuning;
    const int32_t cents = int32_t(double(magnitude & 0xFF) / 2.55 + 0.5);
    fineTune = int16_t((tuning < 0 ? -1 : 1) * (100 * ((magnitude >> 8) & 0xFF) + cents));
    if (mode < 2 && loops != 0) {
        // The end is rounded down to a multiple of 16 and is inclusive: 10007 becomes 10000, and a
        // length of 1000 starts the loop at 9001.
        loopEnd = loopEndAt & ~0xFu;
        loopStart = loopEnd - (loopLength & 0x00FFFFFFu) + 1;
    }
    return true;
}
