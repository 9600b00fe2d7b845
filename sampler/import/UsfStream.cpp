/*
 * Delivers the frames of one sample as 16-bit or float values, whatever holds them: a plain file,
 * GigaStudio blocks or a disk reached through the importer. The two public reads clip each request
 * to the sample's length, hand it to the virtual short or float reader and advance the shared
 * frame position by what came back. attach() sets the format and length those reads depend on, so
 * it has to come before them, and a file stream also needs open(). A reader that answers -1 for
 * floats is asked again for 16-bit values, which are then widened.
 */
#include "sampler/import/UsfStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sampler/import/UsfImportAdv.h"
#include "sampler/import/UsfSamp.h"

// Rewinds to frame 0 and takes the format from the sample. With no sample the length is 0, so
// every later request is clipped to nothing.
void UsfStream::attach(UsfImport* importer, UsfSamp* samp)
{
    source = importer;
    sample = samp;
    position = 0;
    length = samp ? samp->length : 0;
    channels = samp ? samp->channels : 0;
    bytesPerSample = samp ? samp->bitsPerSample / 8u : 0;
}

// Clips a request to the frames left. One that reaches the end has its whole buffer zeroed first,
// so the part past the end is silence: at position 90 of 100, a request for 20 clears 20 frames
// and answers 10. The sum is taken in 64 bits so that it cannot wrap.
int32_t UsfStream::limitRequest(void* buffer, int32_t count, size_t bytesPerValue) const
{
    if (count <= 0 || !buffer)
        return 0;
    if (uint64_t(position) + uint64_t(count) >= length) {
        std::memset(buffer, 0, size_t(count) * channels * bytesPerValue);
        count = position < length ? int32_t(length - position) : 0;
    }
    return count;
}

int32_t UsfStream::readFrames16(int16_t* buffer, int32_t count)
{
    count = limitRequest(buffer, count, sizeof(int16_t));
    if (count <= 0)
        return 0;
    const int32_t got = readShortFrames(buffer, count);
    if (got <= 0)
        return 0;
    position += uint32_t(got);
    return got;
}

int32_t UsfStream::readFramesFloat(float* buffer, int32_t count)
{
    count = limitRequest(buffer, count, sizeof(float));
    if (count <= 0)
        return 0;
    int32_t got = readFloatFrames(buffer, count);
    // -1 means that the reader has no float form, which differs from 0, no frames.
    if (got == -1) {
        // Through the 16-bit reading, widened in place from the back.
        auto* shorts = reinterpret_cast<int16_t*>(buffer);
        got = readShortFrames(shorts, count);
        if (got <= 0)
            return 0;
        // A float takes the room of two shorts, so value i lands on shorts 2i and 2i+1. Going
        // backwards, those have already been read; going forwards would overwrite shorts still to
        // be widened.
        for (int64_t i = int64_t(got) * channels - 1; i >= 0; --i)
            buffer[i] = float(shorts[i]) / 32767.0f;
    }
    if (got <= 0)
        return 0;
    position += uint32_t(got);
    return got;
}

// --- files

UsfStreamFile::~UsfStreamFile()
{
    if (file)
        std::fclose(file);
    delete[] conversion;
}

// Frame 0 of the sample lies at `offset`, so filePosition 0 matches the seek made here. A file
// already open is kept and only repositioned.
bool UsfStreamFile::open(const char* path, uint32_t offset)
{
    fileOffset = offset;
    filePosition = 0;
    if (!file && path)
        file = std::fopen(path, "rb");
    if (file)
        fseeko(file, off_t(offset), SEEK_SET);
    if (!conversion)
        conversion = new uint8_t[kConversionBytes];
    return file != nullptr;
}

// Seeks only when the wanted frame is not where the last read ended, so reading in sequence costs
// no seeks.
bool UsfStreamFile::seekToPosition()
{
    if (position == filePosition)
        return true;
    const uint64_t at = uint64_t(fileOffset) + uint64_t(position) * channels * bytesPerSample;
    if (fseeko(file, off_t(at), SEEK_SET) != 0)
        return false;
    filePosition = position;
    return true;
}

// Exactly one of `shorts` and `floats` is given, and it selects the output format. Handles 16-bit
// and 24-bit little-endian files; any other width gives 0 frames.
int32_t UsfStreamFile::readValues(int16_t* shorts, float* floats, int32_t count)
{
    if (!file || !conversion || channels == 0 || (bytesPerSample != 2 && bytesPerSample != 3) || !seekToPosition())
        return 0;
    const size_t total = size_t(count) * channels;
    const size_t perChunk = kConversionBytes / bytesPerSample;
    size_t done = 0;
    // The file's 16-bit values are the machine's: read in one piece.
    const bool direct = std::endian::native == std::endian::little && bytesPerSample == 2 && shorts;
    if (direct)
        done = std::fread(shorts, 2, total, file);
    while (!direct && done < total) {
        const size_t want = std::min(perChunk, total - done);
        const size_t got = std::fread(conversion, bytesPerSample, want, file);
        for (size_t i = 0; i < got; ++i) {
            const uint8_t* b = conversion + i * bytesPerSample;
            if (bytesPerSample == 2) {
                const int16_t v = int16_t(b[0] | b[1] << 8);
                if (shorts)
                    shorts[done + i] = v;
                else
                    floats[done + i] = float(v) / 32767.0f;
            } else {
                // The three bytes go into the top of the word so that the shift back down extends
                // the sign: FF FF FF becomes 0xFFFFFF00, then -1.
                const int32_t v = int32_t(uint32_t(b[0]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 24) >> 8;
                if (shorts)
                    shorts[done + i] = int16_t(v >> 8);
                else
                    floats[done + i] = float(v) * (1.0f / 8388608.0f);
            }
        }
        done += got;
        if (got < want)
            break;
    }
    // Only whole frames count; a lone left value at the end of the file is not reported.
    const int32_t frames = int32_t(done / channels);
    // A file that ends early leaves silence, not stale values.
    if (done < total) {
        if (shorts)
            std::fill(shorts + done, shorts + total, int16_t(0));
        else
            std::fill(floats + done, floats + total, 0.0f);
        filePosition = UINT32_MAX; // the stream stands somewhere else now
    } else {
        filePosition += uint32_t(frames);
    }
    return frames;
}

int32_t UsfStreamFile::readShortFrames(int16_t* buffer, int32_t count)
{
    return readValues(buffer, nullptr, count);
}

int32_t UsfStreamFile::readFloatFrames(float* buffer, int32_t count)
{
    return readValues(nullptr, buffer, count);
}

// --- GigaStudio waves

bool UsfStreamGiga::open(const char* path, uint32_t offset, uint32_t frames)
{
    framesPerBlock = frames;
    bytesLeft = 0;
    blockRemaining = 0;
    cursor = 0;
    return UsfStreamFile::open(path, offset);
}

// Bytes of one frame in the current block: a packed channel takes one, a plain one two. Bit 0 of
// `mode` marks the first channel as packed and bit 1 the second, so stereo with one packed channel
// takes 3.
int32_t UsfStreamGiga::bytesPerFrame() const
{
    switch (mode) {
    case 0: return int32_t(channels) * 2;
    case 1: return channels == 1 ? 1 : 3;
    case 2: return 3;
    default: return 2;
    }
}

bool UsfStreamGiga::readBlockPiece()
{
    const int32_t perFrame = bytesPerFrame();
    // Rounded down to whole frames, so that no frame is split between two pieces of a block.
    const int64_t piece = std::min<int64_t>(blockRemaining, kBlockBytes / perFrame * perFrame);
    if (piece <= 0)
        return false;
    bytesLeft = int32_t(std::fread(block, 1, size_t(piece), file));
    blockRemaining -= piece;
    cursor = 0;
    if (bytesLeft < piece)
        blockRemaining = 0; // the file ends inside the block
    return bytesLeft > 0;
}

// A block starts with one flag byte per channel, followed by four bytes for each packed channel:
// its starting value and starting difference. Decoding therefore starts afresh with each block,
// while the pieces within a block carry the state on.
bool UsfStreamGiga::readBlockHeader()
{
    if (!file || channels < 1 || channels > 2)
        return false;
    uint8_t flags[2] = {0, 0};
    if (std::fread(flags, 1, channels, file) != channels)
        return false;
    int32_t compressed = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!flags[c])
            continue;
        uint8_t b[4];
        if (std::fread(b, 1, 4, file) != 4)
            return false;
        value[c] = int16_t(b[0] | b[1] << 8);
        difference[c] = int16_t(b[2] | b[3] << 8);
        ++compressed;
    }
    mode = (flags[0] ? 1 : 0) + (channels > 1 && flags[1] ? 2 : 0);
    // Two bytes per channel, less one for each packed channel, times the frames: stereo with one
    // packed channel gives 3 * framesPerBlock, in step with bytesPerFrame().
    blockRemaining = (int64_t(channels) * 2 - compressed) * framesPerBlock;
    return readBlockPiece();
}

int32_t UsfStreamGiga::readShortFrames(int16_t* buffer, int32_t count)
{
    if (framesPerBlock == 0)
        return UsfStreamFile::readShortFrames(buffer, count);
    // Compressed blocks are decoded strictly in file order.
    int32_t delivered = 0;
    while (delivered < count) {
        // The rest of the current block comes before the next header; reading a header too early
        // would take sample data for flags.
        if (bytesLeft <= 0 && !(blockRemaining > 0 ? readBlockPiece() : readBlockHeader()))
            break;
        const int32_t perFrame = bytesPerFrame();
        int32_t frames = std::min(count - delivered, bytesLeft / perFrame);
        if (frames <= 0) {
            bytesLeft = 0; // a torn frame at the block's end
            continue;
        }
        for (int32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < channels; ++c) {
                const bool packed = (mode >> c) & 1;
                int16_t out;
                if (packed) {
                    const int8_t step = int8_t(block[cursor++]);
                    // Each byte is a second-order step. From value 100 and difference 5, a step of
                    // 2 makes the difference 3 and the value 97. Both are cut back to 16 bits, so
                    // they wrap rather than saturate.
                    difference[c] = int16_t(difference[c] - step);
                    value[c] = int16_t(value[c] - difference[c]);
                    out = value[c];
                } else {
                    out = int16_t(block[cursor] | block[cursor + 1] << 8);
                    cursor += 2;
                }
                buffer[size_t(delivered) * channels + c] = out;
            }
            ++delivered;
        }
        bytesLeft -= frames * perFrame;
    }
    if (delivered < count)
        std::fill(buffer + size_t(delivered) * channels, buffer + size_t(count) * channels, int16_t(0));
    return delivered;
}

int32_t UsfStreamGiga::readFloatFrames(float* buffer, int32_t count)
{
    // Compressed frames come only through the 16-bit decoding.
    return framesPerBlock == 0 ? UsfStreamFile::readFloatFrames(buffer, count) : -1;
}

// --- disks

int32_t UsfStreamDisk::readShortFrames(int16_t* buffer, int32_t count)
{
    auto* importer = dynamic_cast<UsfImportAdv*>(source);
    if (!importer)
        return 0;
    const int32_t got = importer->readSampleFrames(sample, buffer, int32_t(position), count);
    return got < 0 ? 0 : std::min(got, count);
}
