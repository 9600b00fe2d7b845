#include "sampler/files/WaveFileHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"

namespace {

constexpr uint32_t waveFourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

constexpr uint32_t kRiff = waveFourCC("RIFF");
constexpr uint32_t kWave = waveFourCC("WAVE");
constexpr uint32_t kFmt = waveFourCC("fmt ");
constexpr uint32_t kData = waveFourCC("data");
constexpr uint32_t kSmpl = waveFourCC("smpl");
constexpr uint32_t kWaveInst = waveFourCC("inst");
// Growth of the memory a header is composed in: more than any header needs.
constexpr int64_t kComposedHeaderBlock = 512;

constexpr uint16_t kTagUnknown = 0;
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

// The tail every extensible sub-format identifier shares behind its 16-bit tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int32_t loopMode(int32_t type)
{
    return type == 0 ? 1 : (type == 1 ? 2 : 0);
}

} // namespace

bool WaveFileHandler::readFormat(uint32_t size)
{
    VstFileStream& in = *stream;
    if (size < 14) {
        owner->setError(AudioFile::kErrorDamaged, "The WAVE format chunk is too short.");
        return false;
    }
    uint16_t tag = 0;
    int16_t channels = 0;
    uint32_t rate = 0;
    int32_t byteRate = 0;
    int16_t blockAlign = 0;
    int16_t bits = 0;
    if (!in.readUInt16(&tag) || !in.readInt16(&channels) || !in.readUInt32(&rate) || !in.readInt32(&byteRate) ||
        !in.readInt16(&blockAlign))
        return false;
    if (channels < 1 || channels > 6) {
        char text[96];
        std::snprintf(text, sizeof(text), "WAVE files of %d channels are not supported.", int(channels));
        owner->setError(channels < 1 ? AudioFile::kErrorDamaged : AudioFile::kErrorUnsupported, text);
        return false;
    }
    if (tag != kTagUnknown) {
        if (size < 16 || !in.readInt16(&bits)) {
            owner->setError(AudioFile::kErrorDamaged, "The WAVE format chunk is too short.");
            return false;
        }
    } else {
        bits = int16_t(blockAlign / channels * 8);
    }
    uint16_t format = tag;
    if (tag == kTagExtensible) {
        // The sub-format names the real sample form; without it the samples
        // would be guessed, and a float file played as integers is noise.
        uint16_t extension = 0;
        uint16_t validBits = 0;
        uint32_t channelMask = 0;
        uint8_t guid[16] = {};
        if (size < 40 || !in.readUInt16(&extension) || extension < 22 || !in.readUInt16(&validBits) ||
            !in.readUInt32(&channelMask) || !in.readAll(guid, 16)) {
            owner->setError(AudioFile::kErrorDamaged, "The WAVE format extension is incomplete.");
            return false;
        }
        format = uint16_t(guid[0] | guid[1] << 8);
        if (!std::equal(guid + 2, guid + 16, kSubFormatTail) || (format != kTagPcm && format != kTagFloat)) {
            owner->setError(AudioFile::kErrorUnsupported, "The WAVE file's sample format is not supported.");
            return false;
        }
    }
    if (format != kTagUnknown && format != kTagPcm && format != kTagFloat) {
        char text[96];
        std::snprintf(text, sizeof(text), "Compressed WAVE files (format %u) are not supported.", unsigned(tag));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    if (rate == 0) {
        owner->setError(AudioFile::kErrorDamaged, "The WAVE file has no sample rate.");
        return false;
    }
    if (!AudioFile::isSampleRateAccepted(rate)) {
        char text[96];
        std::snprintf(text, sizeof(text), "WAVE files at %u Hz are not supported.", unsigned(rate));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    if (bits <= 0) {
        owner->setError(AudioFile::kErrorDamaged, "The WAVE file has no sample size.");
        return false;
    }
    const int32_t sampleBytes = (bits + 7) / 8;
    if (format == kTagFloat && bits != 32) {
        char text[96];
        std::snprintf(text, sizeof(text), "%d-bit float samples are not supported.", int(bits));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    if (sampleBytes > 4) {
        char text[96];
        std::snprintf(text, sizeof(text), "%d-bit samples are not supported.", int(bits));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    // Frames are read by the frame size the samples give; a block align that
    // disagrees would shift every frame after the first.
    if (blockAlign != sampleBytes * channels) {
        owner->setError(AudioFile::kErrorUnsupported, "The WAVE file's block size does not match its samples.");
        return false;
    }
    owner->setSampleRate(float(rate));
    owner->setChannelCount(channels);
    owner->setSampleKind(bits <= 8 ? AudioFile::kKindUnsigned8
                                   : (bits == 32 && format == kTagFloat ? AudioFile::kKindFloat : AudioFile::kKindSigned));
    owner->setFrameSize(int16_t(sampleBytes * channels));
    owner->setBitsPerSample(int16_t(sampleBytes * 8));
    return true;
}

bool WaveFileHandler::readSampler(uint32_t size, bool keepKeyRange)
{
    VstFileStream& in = *stream;
    int32_t header[9] = {};
    if (size < 36)
        return false;
    for (int32_t& value : header)
        if (!in.readInt32(&value))
            return false;
    AudioKeyInfo& info = owner->getKeyInfo();
    const uint32_t unityNote = uint32_t(header[3]);
    if (unityNote <= 127) {
        info.rootKey = int8_t(unityNote);
        if (!keepKeyRange)
            info.lowKey = info.highKey = int8_t(unityNote);
    }
    info.detune = int8_t(std::trunc(double(uint32_t(header[4])) * std::ldexp(1.0, -32) * 100.0));
    // Loop records that the chunk really holds, whatever its count says.
    const uint32_t present = (size - 36) / 24;
    const uint32_t loops = std::min<uint32_t>(uint32_t(header[7]), present);
    for (uint32_t i = 0; i < loops && i < 2; ++i) {
        int32_t record[6] = {};
        for (int32_t& value : record)
            if (!in.readInt32(&value))
                return true;
        const int32_t mode = loopMode(record[1]);
        if (i == 0) {
            info.sustainLoopStart = record[2];
            info.sustainLoopEnd = int32_t(int64_t(record[3]) + 1);
            info.sustainLoopMode = mode;
        } else {
            info.releaseLoopStart = record[2];
            info.releaseLoopEnd = int32_t(int64_t(record[3]) + 1);
            info.releaseLoopMode = mode;
        }
    }
    info.hasInfo = 1;
    return true;
}

void WaveFileHandler::readInstrument()
{
    int8_t bytes[7] = {};
    if (!stream->readAll(bytes, 7))
        return;
    AudioKeyInfo& info = owner->getKeyInfo();
    info.rootKey = bytes[0];
    info.detune = bytes[1];
    info.gain = bytes[2];
    info.lowKey = bytes[3];
    info.highKey = bytes[4];
    info.lowVelocity = bytes[5];
    info.highVelocity = bytes[6];
    info.hasInfo = 1;
}

bool WaveFileHandler::readHeader()
{
    if (!stream)
        return false;
    VstFileStream& in = *stream;
    owner->getKeyInfo().reset();
    in.rewind();
    in.setByteSwapped(false);
    owner->setByteOrder(0);
    owner->setReservedValue(0);
    const int64_t fileSize = in.getSize();

    bool riff = false, format = false, data = false, sampler = false, instrument = false;
    int64_t dataSize = 0;
    int64_t dataOffset = 0;
    int64_t position = 0;
    bool first = true;
    while (position + 8 <= fileSize) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (in.seek(position, 0) != position || !in.readUInt32(&id) || !in.readUInt32(&size))
            break;
        uint64_t advance = size;
        bool stop = false;
        if (first && id != kRiff)
            break;
        first = false;
        switch (id) {
        case kRiff: {
            uint32_t form = 0;
            if (riff || !in.readUInt32(&form) || form != kWave) {
                stop = true;
                break;
            }
            riff = true;
            advance = 4;
            break;
        }
        case kFmt:
            if (format || !readFormat(size))
                stop = true;
            else
                format = true;
            break;
        case kData:
            if (data) {
                stop = true;
                break;
            }
            data = true;
            dataOffset = position + 8;
            dataSize = size;
            break;
        case kSmpl:
            if (!sampler)
                sampler = readSampler(size, instrument);
            break;
        case kWaveInst:
            if (!instrument && size >= 7) {
                readInstrument();
                instrument = true;
            }
            break;
        default:
            if (id == 0 && size == 0)
                stop = true;
            break;
        }
        if (stop || (riff && format && data && sampler && instrument))
            break;
        // Chunks are padded to an even length.
        position += 8 + int64_t(advance) + int64_t(advance & 1);
    }

    if (!riff) {
        owner->setError(AudioFile::kErrorNotRecognised, "The file is not a WAVE file.");
        return false;
    }
    if (!format || !data) {
        // A format chunk that was read and refused has said why already.
        if (format || owner->getError() == AudioFile::kErrorNone)
            owner->setError(AudioFile::kErrorDamaged,
                            format ? "The WAVE file has no sample data." : "The WAVE file has no usable format chunk.");
        return false;
    }
    // A data chunk longer than the file (a cut copy, or a size left open by a
    // recorder) holds only the bytes that are there.
    const int64_t present = std::min<int64_t>(dataSize, std::max<int64_t>(fileSize - dataOffset, 0));
    owner->setFrameCount(present / owner->getFrameSize());
    owner->setDataOffset(dataOffset);
    AudioKeyInfo& info = owner->getKeyInfo();
    if (info.hasInfo)
        info.clampLoops(owner->getFrameCount());
    return true;
}

bool WaveFileHandler::acceptsRateToWrite()
{
    if (AudioFile::isSampleRateAccepted(owner->getSampleRate()))
        return true;
    owner->setError(AudioFile::kErrorUnsupported, "WAVE files cannot hold this sample rate.");
    return false;
}

uint16_t WaveFileHandler::formatTagToWrite() const
{
    return owner->getSampleKind() == AudioFile::kKindFloat && owner->getBitsPerSample() == 32 ? kTagFloat : kTagPcm;
}

bool WaveFileHandler::writeHeader()
{
    if (!stream || !acceptsRateToWrite())
        return false;
    // Composed in memory and written with one call.
    VstMemoryStream out;
    out.setBlockSize(kComposedHeaderBlock);
    stream->rewind();
    stream->setByteSwapped(false);
    owner->setByteOrder(0);
    owner->setReservedValue(0);

    const AudioKeyInfo& info = owner->getKeyInfo();
    int32_t loops = 0;
    if (info.writeInfo)
        loops = (info.sustainLoopMode != 0 ? 1 : 0) + (info.releaseLoopMode != 0 ? 1 : 0);
    const int32_t rate = int32_t(owner->getSampleRate());

    bool ok = out.writeUInt32(kRiff) && out.writeUInt32(loops ? uint32_t(80 + 24 * loops) : 36u) &&
              out.writeUInt32(kWave);
    ok = ok && out.writeUInt32(kFmt) && out.writeUInt32(16) && writeFormatFields(out);
    if (loops) {
        const double fraction = info.detune / 100.0 * 4294967296.0;
        ok = ok && out.writeUInt32(kSmpl) && out.writeUInt32(uint32_t(36 + 24 * loops)) && out.writeInt32(0) &&
             out.writeInt32(0) && out.writeInt32(rate > 0 ? 1000000000 / rate : 0) && out.writeInt32(info.rootKey) &&
             out.writeUInt32(uint32_t(int64_t(fraction))) && out.writeInt32(0) && out.writeInt32(0) &&
             out.writeInt32(loops) && out.writeInt32(0);
        const int32_t modes[2] = {info.sustainLoopMode, info.releaseLoopMode};
        const int32_t starts[2] = {info.sustainLoopStart, info.releaseLoopStart};
        const int32_t ends[2] = {info.sustainLoopEnd, info.releaseLoopEnd};
        for (int i = 0; i < 2; ++i) {
            if (modes[i] == 0)
                continue;
            ok = ok && out.writeInt32(0) && out.writeInt32(modes[i] == 2 ? 1 : 0) && out.writeInt32(starts[i]) &&
                 out.writeInt32(ends[i] - 1) && out.writeInt32(0) && out.writeInt32(0);
        }
    }
    ok = ok && out.writeUInt32(kData) && out.writeUInt32(0) && out.isOpen();
    ok = ok && stream->writeAll(out.getData(), out.getSize());
    owner->setDataOffset(loops ? 88 + 24 * loops : 44);
    return ok;
}

bool WaveFileHandler::writeFormatFields(VstFileStream& out)
{
    const int16_t channels = owner->getChannelCount();
    const int16_t bits = owner->getBitsPerSample();
    const int32_t rate = int32_t(owner->getSampleRate());
    const int16_t frameSize = int16_t(channels * ((bits + 7) / 8));
    return out.writeUInt16(formatTagToWrite()) && out.writeInt16(channels) && out.writeInt32(rate) &&
           out.writeUInt32(uint32_t(int64_t(rate) * frameSize)) && out.writeInt16(frameSize) && out.writeInt16(bits);
}

bool WaveFileHandler::updateHeader()
{
    if (!stream || !acceptsRateToWrite())
        return false;
    VstFileStream& io = *stream;
    VstStreamHeadBuffer head(io);
    io.rewind();
    io.setByteSwapped(false);
    const int32_t frameSize = owner->getChannelCount() * ((owner->getBitsPerSample() + 7) / 8);
    const int64_t fileSize = io.getSize();
    uint32_t total = 0;
    int64_t position = 0;
    bool riff = false, format = false, data = false, ok = true;
    while (position + 8 <= fileSize) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (io.seek(position, 0) != position || !io.readUInt32(&id) || !io.readUInt32(&size))
            break;
        uint32_t advance = size;
        if (position == 0 && id != kRiff)
            break;
        if (id == kRiff) {
            uint32_t form = 0;
            if (riff || !io.readUInt32(&form) || form != kWave)
                break;
            riff = true;
            total += 4;
            advance = 4;
        } else if (id == kFmt) {
            if (format)
                break;
            format = true;
            total += size + 8;
            VstMemoryStream fields;
            fields.setBlockSize(kComposedHeaderBlock);
            ok = ok && writeFormatFields(fields) && fields.isOpen() && io.writeAll(fields.getData(), fields.getSize());
        } else if (id == kData) {
            if (data)
                break;
            data = true;
            advance = uint32_t(owner->getFrameCount() * frameSize);
            ok = ok && io.seek(position + 4, 0) == position + 4 && io.writeUInt32(advance);
            total += advance + 8;
        } else {
            total += size + 8;
        }
        if (format && data)
            break;
        position += 8 + int64_t(advance);
    }
    if (!riff)
        return false;
    ok = ok && io.seek(4, 0) == 4 && io.writeUInt32(total);
    io.flush();
    return ok;
}
