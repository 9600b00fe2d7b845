#include "sampler/files/AIFFFileHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sampler/files/AudioFile.h"
#include "sampler/files/VstFileStream.h"

namespace {

constexpr uint32_t fourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
           uint32_t(uint8_t(id[3]));
}

constexpr uint32_t kForm = fourCC("FORM");
constexpr uint32_t kAiff = fourCC("AIFF");
constexpr uint32_t kAifc = fourCC("AIFC");
constexpr uint32_t kComm = fourCC("COMM");
constexpr uint32_t kSsnd = fourCC("SSND");
constexpr uint32_t kMark = fourCC("MARK");
constexpr uint32_t kInst = fourCC("INST");
constexpr uint32_t kAppl = fourCC("APPL");
constexpr uint32_t kNone = fourCC("NONE");
constexpr uint32_t kFl32Upper = fourCC("FL32");
constexpr uint32_t kFl32 = fourCC("fl32");
constexpr uint32_t kCVst = fourCC("CVst");
constexpr uint32_t kCvst = fourCC("Cvst");
constexpr uint32_t kRex = fourCC("REX ");
constexpr uint32_t kRexTag = 0xD1D1D1DA;

constexpr const char kFloatName[] = "32-bit Floating Point";
constexpr const char kNoneName[] = "not compressed";

// Big-endian fields of an INST chunk.
int16_t instWord(const uint8_t* bytes, int offset)
{
    return int16_t(uint16_t(bytes[offset] << 8 | bytes[offset + 1]));
}

} // namespace

// ---------------------------------------------------------------------------
// AIFFSliceList

void AIFFSliceList::clear()
{
    while (first) {
        AIFFSlice* next = first->next;
        delete first;
        first = next;
    }
}

bool AIFFSliceList::append(int32_t offset, int32_t length, int32_t position)
{
    auto* slice = new (std::nothrow) AIFFSlice{offset, length, position, nullptr};
    if (!slice)
        return false;
    AIFFSlice** end = &first;
    while (*end)
        end = &(*end)->next;
    *end = slice;
    return true;
}

int32_t AIFFSliceList::getCount() const
{
    int32_t count = 0;
    for (AIFFSlice* slice = first; slice; slice = slice->next)
        ++count;
    return count;
}

AIFFSlice* AIFFSliceList::getAt(int32_t index) const
{
    AIFFSlice* slice = first;
    for (; slice && index > 0; --index)
        slice = slice->next;
    return index == 0 ? slice : nullptr;
}

// ---------------------------------------------------------------------------
// 80-bit extended

void AIFFFileHandler::encodeExtended(double value, uint8_t bytes[10])
{
    std::memset(bytes, 0, 10);
    if (value == 0.0 || value != value)
        return;
    int sign = 0;
    if (value < 0) {
        sign = 0x8000;
        value = -value;
    }
    int exponent = 0;
    double fraction = std::frexp(value, &exponent); // value = fraction x 2^exponent, fraction in [0.5, 1)
    int biased = exponent - 1 + 16383;
    uint64_t mantissa = 0;
    if (std::isinf(value) || biased >= 0x7FFF) {
        biased = 0x7FFF;
    } else if (biased <= 0) {
        biased = 0; // too small for this purpose: zero
    } else {
        mantissa = uint64_t(std::ldexp(fraction, 64));
    }
    const int head = sign | biased;
    bytes[0] = uint8_t(head >> 8);
    bytes[1] = uint8_t(head);
    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
}

double AIFFFileHandler::decodeExtended(const uint8_t bytes[10])
{
    const int head = bytes[0] << 8 | bytes[1];
    const int exponent = head & 0x7FFF;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | bytes[2 + i];
    double value;
    if (exponent == 0 && mantissa == 0)
        value = 0.0;
    else if (exponent == 0x7FFF)
        value = HUGE_VAL;
    else
        value = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (head & 0x8000) ? -value : value;
}

// ---------------------------------------------------------------------------
// Reading

bool AIFFFileHandler::readCommon(uint32_t size, bool aifc, bool floatMarked)
{
    VstFileStream& in = *stream;
    int16_t channels = 0;
    uint32_t frames = 0;
    int16_t sampleSize = 0;
    uint8_t rate[10] = {};
    if (size < 18 || (aifc && size < 22)) {
        owner->setError(AudioFile::kErrorDamaged, "The AIFF common chunk is too short.");
        return false;
    }
    if (!in.readInt16(&channels) || !in.readUInt32(&frames) || !in.readInt16(&sampleSize) || !in.readAll(rate, 10))
        return false;
    int32_t kind = AudioFile::kKindSigned;
    if (aifc) {
        uint32_t compression = 0;
        if (!in.readUInt32(&compression))
            return false;
        if (compression == kFl32 || compression == kFl32Upper) {
            sampleSize = 32;
            kind = AudioFile::kKindFloat;
        } else if (compression != kNone) {
            char text[96];
            char name[5] = {char(compression >> 24), char(compression >> 16), char(compression >> 8),
                            char(compression), 0};
            for (char& c : name)
                if (c && (c < 0x20 || c > 0x7E))
                    c = '?';
            std::snprintf(text, sizeof(text), "AIFC files of the kind \"%s\" are not supported.", name);
            owner->setError(AudioFile::kErrorUnsupported, text);
            return false;
        }
    }
    const double sampleRate = decodeExtended(rate);
    if (channels < 1 || !AudioFile::isSampleRateAccepted(sampleRate)) {
        owner->setError(AudioFile::kErrorDamaged, "The AIFF common chunk names no channels or no sample rate.");
        return false;
    }
    if (sampleSize < 1 || sampleSize > 32) {
        char text[96];
        std::snprintf(text, sizeof(text), "%d-bit samples are not supported.", int(sampleSize));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    // The float readers take frames of at most 32 bytes.
    const int32_t frameSize = (sampleSize + 7) / 8 * channels;
    if (frameSize > 32) {
        char text[96];
        std::snprintf(text, sizeof(text), "AIFF files of %d channels of %d bits are not supported.", int(channels),
                      int(sampleSize));
        owner->setError(AudioFile::kErrorUnsupported, text);
        return false;
    }
    if (floatMarked && sampleSize == 32)
        kind = AudioFile::kKindFloat;
    owner->setChannelCount(channels);
    owner->setFrameCount(frames);
    owner->setBitsPerSample(sampleSize);
    owner->setFrameSize(int16_t(frameSize));
    owner->setSampleRate(float(sampleRate));
    owner->setSampleKind(kind);
    return true;
}

void AIFFFileHandler::readApplication(uint32_t size, bool& floatMarked, bool commonRead)
{
    VstFileStream& in = *stream;
    uint32_t signature = 0;
    if (size < 4 || !in.readUInt32(&signature))
        return;
    if (signature == kCVst || signature == kCvst) {
        floatMarked = true;
        if (commonRead && owner->getBitsPerSample() == 32)
            owner->setSampleKind(AudioFile::kKindFloat);
        return;
    }
    if (signature != kRex || size < 14)
        return;
    uint32_t tag = 0;
    int16_t version = 0;
    int32_t unused = 0;
    uint16_t count = 0;
    if (!in.readUInt32(&tag) || tag != kRexTag || !in.readInt16(&version) || !in.readInt32(&unused) ||
        !in.readUInt16(&count) || count == 0)
        return;
    int32_t tempo = 0;
    if (size < 1018 + 12 || !in.readInt32(&tempo) || in.seek(1000, 1) < 0)
        return;
    // Only the slices the chunk really holds.
    const uint32_t present = (size - 1018) / 12;
    slices.clear();
    slices.hasSlices = 1;
    slices.tempo = tempo / 1000.0;
    for (uint32_t i = 0; i < count && i < present; ++i) {
        int32_t offset = 0, length = 0, position = 0;
        if (!in.readInt32(&offset) || !in.readInt32(&length) || !in.readInt32(&position))
            break;
        if (!slices.append(offset, length, position))
            break;
    }
}

void AIFFFileHandler::readMarkers(int64_t position, uint32_t size, const uint8_t instrument[20])
{
    VstFileStream& in = *stream;
    AudioKeyInfo& info = owner->getKeyInfo();
    const int16_t sustainMode = instWord(instrument, 8);
    const int16_t sustainBegin = instWord(instrument, 10);
    const int16_t sustainEnd = instWord(instrument, 12);
    const int16_t releaseMode = instWord(instrument, 14);
    const int16_t releaseBegin = instWord(instrument, 16);
    const int16_t releaseEnd = instWord(instrument, 18);
    info.sustainLoopMode = sustainMode >= 0 && sustainMode <= 2 ? sustainMode : 0;
    info.releaseLoopMode = releaseMode >= 0 && releaseMode <= 2 ? releaseMode : 0;

    uint16_t count = 0;
    const int64_t end = position + size;
    if (size < 2 || in.seek(position, 0) != position || !in.readUInt16(&count))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        int16_t id = 0;
        uint32_t at = 0;
        uint8_t nameLength = 0;
        if (in.tell() + 7 > end || !in.readInt16(&id) || !in.readUInt32(&at) || !in.readUInt8(&nameLength))
            break;
        const int32_t frame = int32_t(std::min<uint32_t>(at, 0x7FFFFFFF));
        if (id == sustainBegin)
            info.sustainLoopStart = frame;
        if (id == sustainEnd)
            info.sustainLoopEnd = frame;
        if (id == releaseBegin)
            info.releaseLoopStart = frame;
        if (id == releaseEnd)
            info.releaseLoopEnd = frame;
        // The name, padded so that count byte and text are even.
        const int64_t skip = nameLength + ((nameLength + 1) & 1);
        if (in.seek(skip, 1) < 0)
            break;
    }
}

bool AIFFFileHandler::readHeader()
{
    if (!stream)
        return false;
    VstFileStream& in = *stream;
    owner->getKeyInfo().reset();
    const int64_t fileSize = in.getSize();
    in.rewind();
    in.setByteSwapped(true);
    owner->setByteOrder(1);
    owner->setSampleKind(AudioFile::kKindSigned);
    owner->setReservedValue(0);

    uint32_t formType = 0;
    bool form = false, common = false, sound = false, markers = false, instrument = false;
    bool floatMarked = false;
    uint8_t instBytes[20] = {};
    int64_t markPosition = 0;
    uint32_t markSize = 0;
    int64_t dataOffset = 0;
    int64_t soundEnd = 0;
    int64_t position = 0;
    while (position + 8 <= fileSize) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (in.seek(position, 0) != position || !in.readUInt32(&id) || !in.readUInt32(&size))
            break;
        if (position == 0 && id != kForm)
            break;
        uint64_t advance = size;
        bool stop = false;
        switch (id) {
        case kForm:
            if (form || !in.readUInt32(&formType) || (formType != kAiff && formType != kAifc)) {
                stop = true;
                break;
            }
            form = true;
            advance = 4;
            break;
        case kComm:
            if (common || !readCommon(size, formType == kAifc, floatMarked))
                stop = true;
            else
                common = true;
            break;
        case kAppl:
            readApplication(size, floatMarked, common);
            break;
        case kInst:
            if (!instrument && size >= 20 && in.readAll(instBytes, 20))
                instrument = true;
            break;
        case kMark:
            if (!markers) {
                markers = true;
                markPosition = position + 8;
                markSize = size;
            }
            break;
        case kSsnd: {
            uint32_t offset = 0;
            if (sound || size < 8 || position + 16 > fileSize || !in.readUInt32(&offset)) {
                stop = true;
                break;
            }
            sound = true;
            // An offset that leads out of the file counts as none.
            if (position + 16 + int64_t(offset) > fileSize)
                offset = 0;
            dataOffset = position + 16 + offset;
            soundEnd = position + 8 + int64_t(size);
            break;
        }
        default:
            break;
        }
        if (stop || (common && sound && markers && instrument))
            break;
        position += 8 + int64_t(advance) + int64_t(advance & 1);
    }

    if (!form) {
        owner->setError(AudioFile::kErrorNotRecognised, "The file is not an AIFF file.");
        return false;
    }
    if (!common || !sound) {
        owner->setError(AudioFile::kErrorDamaged,
                        common ? "The AIFF file has no sample data." : "The AIFF file has no usable common chunk.");
        return false;
    }
    // Frames the sound chunk and the file really hold, whatever the common chunk counts.
    const int64_t end = std::min(soundEnd, fileSize);
    const int64_t present = std::max<int64_t>(end - dataOffset, 0) / owner->getFrameSize();
    owner->setFrameCount(std::min<int64_t>(owner->getFrameCount(), present));
    owner->setDataOffset(dataOffset);

    if (instrument) {
        AudioKeyInfo& info = owner->getKeyInfo();
        info.rootKey = int8_t(instBytes[0]);
        info.detune = int8_t(instBytes[1]);
        info.lowKey = int8_t(instBytes[2]);
        info.highKey = int8_t(instBytes[3]);
        info.lowVelocity = int8_t(instBytes[4]);
        info.highVelocity = int8_t(instBytes[5]);
        info.gain = instWord(instBytes, 6);
        if (markers)
            readMarkers(markPosition, std::min<int64_t>(markSize, std::max<int64_t>(fileSize - markPosition, 0)),
                        instBytes);
        info.clampLoops(owner->getFrameCount());
        info.hasInfo = 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Writing

bool AIFFFileHandler::isFloat() const
{
    return owner->getBitsPerSample() == 32 && owner->getSampleKind() == AudioFile::kKindFloat;
}

int64_t AIFFFileHandler::dataOffsetToWrite(bool aifc, bool markers) const
{
    int64_t offset = 54;
    if (aifc)
        offset += 26;
    if (markers)
        offset += 70;
    if (slices.hasSlices)
        offset += 1028 + 12 * slices.getCount();
    return offset;
}

bool AIFFFileHandler::writeHeader()
{
    if (!stream)
        return false;
    VstFileStream& out = *stream;
    out.rewind();
    out.setByteSwapped(true);
    owner->setByteOrder(1);
    owner->setReservedValue(0);

    const AudioKeyInfo& info = owner->getKeyInfo();
    const bool markers = info.writeInfo && info.hasLoop();
    const bool aifc = isFloat();
    const int64_t dataOffset = dataOffsetToWrite(aifc, markers);
    uint8_t rate[10];
    encodeExtended(owner->getSampleRate(), rate);

    bool ok = out.writeUInt32(kForm) && out.writeUInt32(uint32_t(dataOffset)) && out.writeUInt32(aifc ? kAifc : kAiff);
    ok = ok && out.writeUInt32(kComm) && out.writeUInt32(aifc ? 44 : 18) && out.writeInt16(owner->getChannelCount()) &&
         out.writeUInt32(uint32_t(owner->getFrameCount())) && out.writeInt16(owner->getBitsPerSample()) &&
         out.writeAll(rate, 10);
    if (aifc)
        ok = ok && out.writeUInt32(kFl32) && out.writeUInt8(uint8_t(sizeof(kFloatName) - 1)) &&
             out.writeAll(kFloatName, sizeof(kFloatName) - 1);
    if (markers) {
        const int32_t positions[4] = {info.sustainLoopStart, info.sustainLoopEnd, info.releaseLoopStart,
                                      info.releaseLoopEnd};
        ok = ok && out.writeUInt32(kMark) && out.writeUInt32(34) && out.writeUInt16(4);
        for (int16_t i = 0; i < 4; ++i)
            ok = ok && out.writeInt16(int16_t(i + 1)) && out.writeUInt32(uint32_t(positions[i])) &&
                 out.writeUInt8(0) && out.writeUInt8(0);
        const uint8_t head[8] = {60, 0, 0, 127, 1, 127, 0, 0};
        ok = ok && out.writeUInt32(kInst) && out.writeUInt32(20) && out.writeAll(head, 8) && out.writeInt16(1) &&
             out.writeInt16(1) && out.writeInt16(2) && out.writeInt16(1) && out.writeInt16(3) && out.writeInt16(4);
    }
    if (slices.hasSlices) {
        const int32_t count = slices.getCount();
        static const uint8_t zeros[1000] = {};
        ok = ok && out.writeUInt32(kAppl) && out.writeUInt32(uint32_t(1020 + 12 * count)) && out.writeUInt32(kRex) &&
             out.writeUInt32(kRexTag) && out.writeInt16(1) && out.writeInt32(0) && out.writeUInt16(uint16_t(count)) &&
             out.writeInt32(int32_t(slices.tempo * 1000.0)) && out.writeAll(zeros, 1000);
        for (AIFFSlice* slice = slices.first; slice; slice = slice->next)
            ok = ok && out.writeInt32(slice->sampleOffset) && out.writeInt32(slice->sampleLength) &&
                 out.writeInt32(slice->position);
    }
    ok = ok && out.writeUInt32(kSsnd) && out.writeUInt32(8) && out.writeUInt32(0) && out.writeUInt32(0);
    owner->setDataOffset(dataOffset);
    return ok;
}

bool AIFFFileHandler::updateHeader()
{
    if (!stream)
        return false;
    VstFileStream& io = *stream;
    io.rewind();
    io.setByteSwapped(true);
    const AudioKeyInfo& info = owner->getKeyInfo();
    const int64_t dataBytes = owner->getFrameCount() * owner->getFrameSize();
    const int64_t dataOffset = owner->getDataOffset();
    const int64_t fileSize = io.getSize();
    uint32_t formType = 0;
    bool form = false, common = false, sound = false, instrument = false, markers = false, ok = true;
    int64_t position = 0;
    while (position + 8 <= fileSize) {
        uint32_t id = 0;
        uint32_t size = 0;
        if (io.seek(position, 0) != position || !io.readUInt32(&id) || !io.readUInt32(&size))
            break;
        if (position == 0 && id != kForm)
            break;
        uint32_t advance = size;
        if (id == kForm) {
            if (form || !io.readUInt32(&formType) || (formType != kAiff && formType != kAifc))
                break;
            form = true;
            ok = ok && io.seek(4, 0) == 4 && io.writeUInt32(uint32_t(dataOffset + dataBytes - 8));
            advance = 4;
        } else if (id == kComm) {
            if (common)
                break;
            common = true;
            uint8_t rate[10];
            encodeExtended(owner->getSampleRate(), rate);
            ok = ok && io.writeInt16(owner->getChannelCount()) && io.writeUInt32(uint32_t(owner->getFrameCount())) &&
                 io.writeInt16(owner->getBitsPerSample()) && io.writeAll(rate, 10);
            if (formType == kAifc) {
                const bool isFl = isFloat();
                const char* name = isFl ? kFloatName : kNoneName;
                const uint8_t length = uint8_t(std::strlen(name));
                ok = ok && io.writeUInt32(isFl ? kFl32 : kNone) && io.writeUInt8(length) && io.writeAll(name, length);
                if (!(length & 1))
                    ok = ok && io.writeUInt8(0);
            }
        } else if (id == kInst) {
            if (instrument)
                break;
            instrument = true;
            if (info.writeInfo && info.hasLoop())
                ok = ok && io.seek(8, 1) >= 0 && io.writeInt16(1) && io.writeInt16(1) && io.writeInt16(2) &&
                     io.writeInt16(1) && io.writeInt16(3) && io.writeInt16(4);
        } else if (id == kMark) {
            if (markers)
                break;
            markers = true;
            uint16_t count = 0;
            const int32_t positions[4] = {info.sustainLoopStart, info.sustainLoopEnd, info.releaseLoopStart,
                                          info.releaseLoopEnd};
            if (io.readUInt16(&count)) {
                for (uint16_t i = 0; i < count; ++i) {
                    uint8_t nameLength = 0;
                    if (!io.writeInt16(int16_t(i + 1)) || !io.writeUInt32(uint32_t(i < 4 ? positions[i] : 0)) ||
                        !io.readUInt8(&nameLength) || io.seek(nameLength + ((nameLength + 1) & 1), 1) < 0)
                        break;
                }
            }
        } else if (id == kSsnd) {
            if (sound)
                break;
            sound = true;
            const int64_t offset = dataOffset - position - 16;
            ok = ok && io.seek(position + 4, 0) == position + 4 &&
                 io.writeUInt32(uint32_t(offset + dataBytes + 8)) && io.writeUInt32(uint32_t(offset)) &&
                 io.writeUInt32(0);
        }
        if (common && sound)
            break;
        position += 8 + int64_t(advance) + int64_t(advance & 1);
    }
    io.flush();
    return ok && form && common && sound;
}
