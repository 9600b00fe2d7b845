/*
 * Resets, saves and loads the pattern state of four key-switched cycles. What goes to the stream
 * is the enabled word and the four sets of transpose, key, start and end. The running step and its
 * direction are not stored, so readBinary has refresh derive them from the sets it has just
 * loaded.
 */
#include "sampler/engine/PitchPattern.h"

#include "sampler/files/VstFileStream.h"

void PitchPattern::reset()
{
    for (ActiveNote& entry : activeNotes) {
        entry.note = -1;
        entry.transposed = 0;
    }
    activeCount = 0;
    pattern = 0;
    static const uint8_t defaultKeys[4] = {24, 25, 26, 27};
    static const int8_t defaultStart[4] = {0, 0, 1, 1};
    static const int8_t defaultEnd[4] = {1, 0, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        transpose[i] = 0;
        keys[i] = defaultKeys[i];
        start[i] = defaultStart[i];
        end[i] = defaultEnd[i];
    }
    enabled = false;
}

void PitchPattern::refresh()
{
    // The mask keeps the index within 0..3 whatever pattern holds.
    const int32_t p = pattern & 3;
    value = start[p];
    const int32_t d = end[p] - start[p];
    // Reduced to one step of -1, 0 or 1: start 1 and end 0 give -1, equal ends give 0.
    direction = int8_t(d > 1 ? 1 : d < -1 ? -1 : d);
}

bool PitchPattern::writeBinary(VstFileStream& stream)
{
    if (!stream.writeInt32(1))
        return false;
    stream.writeInt16(enabled ? 1 : 0);
    for (int32_t i = 0; i < 4; ++i) {
        stream.writeInt8(transpose[i]);
        stream.writeUInt8(keys[i]);
        stream.writeInt8(start[i]);
        stream.writeInt8(end[i]);
    }
    return true;
}

bool PitchPattern::readBinary(VstFileStream& stream)
{
    const int64_t mark = stream.tell();
    int32_t version = 0;
    int16_t word = -1;
    const bool headerRead = stream.readInt32(&version) && stream.readInt16(&word);
    // The 16 bytes are four sets of four one-byte fields; checking them before the first store
    // means a short stream leaves the sets untouched.
    if (headerRead && version >= 1 && (word == 0 || word == 1) && stream.getSize() - stream.tell() >= 16) {
        enabled = word == 1;
        for (int32_t i = 0; i < 4; ++i) {
            stream.readInt8(&transpose[i]);
            stream.readUInt8(&keys[i]);
            stream.readInt8(&start[i]);
            stream.readInt8(&end[i]);
        }
        refresh();
        return true;
    }
    enabled = false;
    // Back to where the caller stood, so the same bytes can be read as something else.
    stream.seek(mark, 0);
    return false;
}
