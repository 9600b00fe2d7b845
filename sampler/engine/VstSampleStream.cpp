// The zone's record in program and bank chunks and in memory copies: the
// current length-delimited form and the older fixed forms. Every index and
// count read from a record is checked against its table and against the
// bytes the record really holds.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Text.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/SampleAudioFile.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"

namespace {

// Versions from 4105 up to but not including 4111 go to the old-form reader, and 4111 and later
// are length-delimited. A version below 4105 is refused. Both readers test these bounds, so moving
// one changes which layout the same bytes are read with.
constexpr int32_t kOldestVersion = 4105;
constexpr int32_t kLengthDelimitedVersion = 4111;
constexpr int32_t kOldRecordSize = 4096;

// These small readers start from zero, so a value the stream cannot supply reads as zero and the
// field sequence carries on. The failure is not reported here. When the stream is a RecordStream,
// it notes the short read and wasCut() tells the caller afterwards.
int32_t readInt(VstFileStream& s)
{
    int32_t v = 0;
    s.readInt32(&v);
    return v;
}

int16_t readShort(VstFileStream& s)
{
    int16_t v = 0;
    s.readInt16(&v);
    return v;
}

int8_t readByteValue(VstFileStream& s)
{
    int8_t v = 0;
    s.readInt8(&v);
    return v;
}

float readFloatValue(VstFileStream& s)
{
    float v = 0.0f;
    s.readFloat(&v);
    return v;
}

double readDoubleValue(VstFileStream& s)
{
    double v = 0.0;
    s.readInt64(&v);
    return v;
}

// A position beyond the end gives zero rather than a negative count, so comparisons against it
// need no sign check of their own.
int64_t streamBytesLeft(VstFileStream& s)
{
    const int64_t left = s.getSize() - s.tell();
    return left > 0 ? left : 0;
}

// An index from a record: kept when it names an entry of its table, else the fallback.
int32_t inTable(int32_t value, int32_t count, int32_t fallback = 0)
{
    // The fallback replaces the value instead of clamping to the nearest entry: with a count of
    // 12, both 12 and -1 become 0, while 11 stays 11.
    return value >= 0 && value < count ? value : fallback;
}

int32_t clampInt(int32_t value, int32_t lo, int32_t hi)
{
    return value < lo ? lo : value > hi ? hi : value;
}

float streamClamp01(float v)
{
    // The negated comparison is also true for a value that is no number, so NaN becomes 0 here.
    // Written as v < 0.0f, the test would let NaN through.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

double nonNegative(double v)
{
    // NaN fails the comparison and gives 0.0, just as a negative value does. Infinity passes and
    // is left to the range checks that follow.
    return v >= 0.0 ? v : 0.0;
}

void writeFlag(VstFileStream& s, bool on)
{
    s.writeInt32(on ? 1 : 0);
}

// The old forms carry no usable length: read from a stream that is no
// memory stream, at most this much of what follows is taken for one record.
constexpr int64_t kOldRecordWindow = 1 << 20;

// A record's bytes as a stream that remembers a value running past their
// end. Values are read 1 to 8 bytes at a time (typed values in place); a
// path field is read whole and cut back to its text, so longer reads do not
// count.
class RecordStream : public VstMemoryStream
{
public:
    // The base class wants a writable pointer, hence the const_cast. The streams built in this
    // file are only read from, and one of them may look straight into the caller's own memory, so
    // writing through such a stream would change the source record.
    RecordStream(const uint8_t* data, int64_t size, bool byteSwapped)
        : VstMemoryStream(const_cast<uint8_t*>(data), size)
    {
        // The byte order comes from the stream the record was found in. Without it the view would
        // decode the same bytes differently from the outer stream.
        setByteSwapped(byteSwapped);
    }

    int64_t read(void* data, int64_t count) override
    {
        const int64_t got = VstMemoryStream::read(data, count);
        // A four-byte value with two bytes left returns 2 and sets the flag. A 64-byte field that
        // comes back short does not, so code reading such a field must test the returned count
        // itself.
        if (got < count && count <= 8)
            shortRead = true;
        return got;
    }

    // The flag set by read() is never cleared, so one question after the last field covers the
    // whole record. The second test covers typed values, which are taken in place and need not
    // pass through read().
    bool wasCut() const { return shortRead || valueRanPastEnd(); }

private:
    bool shortRead = false;
};

// A multi-point envelope of either binary form; false when its counts do not fit the bytes.
bool readEnvelope(MultiPointEnvelope& envelope, VstFileStream& s)
{
    // The version is only peeked at. The position is put back because both binary readers expect
    // to start on the version field themselves.
    const int64_t at = s.tell();
    int32_t version = -1;
    if (!s.readInt32(&version) || version < 0)
        return false;
    s.seek(at, 0);
    return version < 2 ? envelope.readBinaryV1(s) : envelope.readBinary(s);
}

// A count of entries of `entrySize` bytes that the rest of the record holds.
bool countFits(int32_t count, int64_t entrySize, VstFileStream& s)
{
    // The product is formed in 64 bits, so a large count cannot wrap round and appear to fit.
    // Twelve rows of 12 bytes need 144 bytes left, and a count of zero fits even at the end of the
    // record.
    return count >= 0 && int64_t(count) * entrySize <= streamBytesLeft(s);
}

// A zone that only takes a record's fields to see whether they all read;
// the zone that keeps them reads the same bytes after it.
struct ScratchZone
{
    // The zone takes its engine rate and block size from the zone being read. Allocation does not
    // throw, so the pointer may be null and each user tests it before reading.
    explicit ScratchZone(const VstSample& like) : zone(new (std::nothrow) VstSample(nullptr, like.engineRate, like.blockSize)) {}
    ~ScratchZone()
    {
        // The zone is reference counted and is given up by dropping its reference, not by delete.
        // Copying is disabled because two holders would drop the same reference twice.
        if (zone)
            zone->removeReference();
    }
    ScratchZone(const ScratchZone&) = delete;
    ScratchZone& operator=(const ScratchZone&) = delete;

    VstSample* zone;
};

} // namespace

// The order and width of the fields written here are the contract with readFields(), which takes
// them back one by one without names or markers. A field added in the middle shifts everything
// behind it for existing readers, so a new one needs either a higher version with a test in the
// reader or a place at the very end.
bool VstSample::write(VstFileStream& stream)
{
    // The host's audio thread may automate the zone meanwhile: its values are read shared.
    if (!stream.writeUInt32(kRecordTag))
        return false;
    // The length counts from the version field onwards and leaves out the tag and itself.
    // readRecord() relies on this when it works out where the record ends and how many bytes
    // follow the version.
    VstStreamSizeField size(stream);
    size.beginWrite();
    stream.writeInt32(kRecordVersion);
    stream.writeInt32(mute);
    // An empty text is no path: written as one, its lone zero would read
    // back as an old file-location record and take the next fields with it.
    if (path && !path->isEmpty())
        path->writeToStream(stream);
    else
        stream.writeString("C:/", true);
    stream.writeString(name, true);
    stream.writeDouble(loadShared(volume));
    stream.writeDouble(loadShared(pan));
    stream.writeFloat(loadShared(spread));
    // This constant keeps a place in the layout. The reader takes four bytes here and drops them,
    // as it does for the -1 written a few fields further on.
    stream.writeFloat(1.0f);
    stream.writeInt32(channelCount);
    stream.writeFloat(loadShared(boost36));
    stream.writeInt32(-1);
    stream.writeInt32(rootKey);
    stream.writeInt32(octave);
    stream.writeInt32(tuneCoarse);
    stream.writeFloat(loadShared(tuneFine));
    // The masked bit becomes a bool on the way into writeFlag(), so the record holds 0 or 1
    // whatever the bit's position. The reader accepts any value other than zero as set.
    writeFlag(stream, flagsNow() & kNoTranspose);
    writeFlag(stream, flagsNow() & kRawPlay);
    filterEnvelope->writeBinary(stream);
    stream.writeFloat(dcfAmount);
    writeFlag(stream, flagsNow() & kFilterEnvelopeBypass);
    writeFlag(stream, flagsNow() & kFilterBypass);
    stream.writeFloat(loadShared(dcfVelocity));
    ampEnvelope->writeBinary(stream);
    stream.writeFloat(loadShared(dcaAmount));
    writeFlag(stream, flagsNow() & kAmpEnvelopeBypass);
    writeFlag(stream, flagsNow() & kAmpBypass);
    stream.writeFloat(loadShared(velocityAmount));
    stepEnvelope->writeBinary(stream);
    // The row count goes in front of the rows so that a reader with a different table size can
    // still step over all of them.
    stream.writeInt16(12);
    for (int32_t row = 0; row < 12; ++row) {
        stream.writeInt32(routeSource[row]);
        stream.writeInt32(routeAmount[row]);
        stream.writeInt32(routeTarget[row]);
    }
    stream.writeInt16(12);
    for (int32_t i = 0; i < 12; ++i) {
        stream.writeFloat(loadShared(modValue[i]));
        stream.writeFloat(loadShared(modValueLow[i]));
        stream.writeFloat(loadShared(modValueHigh[i]));
    }
    for (int32_t i = 0; i < 4; ++i) {
        stream.writeInt32(loadShared(controllerNumber[i]));
        stream.writeFloat(loadShared(controllerModOffset[i]));
        stream.writeFloat(loadShared(controllerModRange[i]));
        stream.writeInt32(loadShared(controllerModShape[i]));
    }
    // Entry 4 is left out here and written near the end of the record, where only versions above
    // 4112 have it. The reader walks the same list, so both must change together.
    static const int32_t directOrder[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (const int32_t entry : directOrder) {
        stream.writeFloat(loadShared(directMod[entry].offset));
        stream.writeFloat(loadShared(directMod[entry].range));
        stream.writeInt32(loadShared(directModShape[entry]));
    }
    stream.writeFloat(loadShared(cutoff));
    stream.writeFloat(loadShared(resonance));
    stream.writeFloat(filterSlope);
    stream.writeInt32(loadShared(filterType));
    stream.writeInt32(filterVendor);
    stream.writeFloat(fatness);
    stream.writeInt16(4);
    for (const VstSampleLoop& loop : loops)
        loop.write(stream);
    stream.writeDouble(sampleStart);
    // Start, end and range follow the loops because the reader fits the loops into the range only
    // once all of these have been read.
    stream.writeDouble(sampleEnd);
    stream.writeInt32(startRange);
    stream.writeInt32(voiceGroup);
    stream.writeFloat(glide);
    stream.writeFloat(loadShared(voicePriority));
    stream.writeInt32(loadShared(output));
    stream.writeInt32(keyLow);
    stream.writeInt32(keyHigh);
    stream.writeInt32(velocityLow);
    stream.writeInt32(velocityHigh);
    stream.writeFloat(loadShared(lfo1Frequency));
    stream.writeInt32(loadShared(lfo1Waveform));
    stream.writeFloat(loadShared(lfo1Delay));
    stream.writeFloat(loadShared(lfo1Sync));
    stream.writeFloat(loadShared(lfo2Frequency));
    stream.writeInt32(loadShared(lfo2Waveform));
    stream.writeFloat(loadShared(lfo2Delay));
    stream.writeFloat(loadShared(lfo2Sync));
    stream.writeInt32(keyFadeLow);
    stream.writeInt32(keyFadeHigh);
    stream.writeInt32(velocityFadeLow);
    stream.writeInt32(velocityFadeHigh);
    for (int32_t i = 0; i < 3; ++i) {
        stream.writeFloat(triggerLow[i]);
        stream.writeFloat(triggerHigh[i]);
        stream.writeInt32(triggerController[i]);
    }
    for (int32_t i = 0; i < 4; ++i)
        stream.writeInt32(triggerCondition[i]);
    for (int32_t i = 0; i < 3; ++i)
        stream.writeInt32(triggerBoolean[i]);
    stream.writeInt32(loadShared(releaseMode));
    stream.writeFloat(loadShared(releaseAmount));
    stream.writeFloat(loadShared(keyOffDecay));
    // The number of curves must precede them, so the slots in use are counted first. Slots without
    // a curve are skipped, and each curve therefore carries its index: curves in slots 2 and 7
    // give a count of 2, then index 2 with its data, then index 7 with its data.
    int16_t curves = 0;
    for (const XFadeEnvelope* curve : modCurve)
        if (curve)
            ++curves;
    stream.writeInt16(curves);
    for (int16_t k = 0; k < 13; ++k) {
        if (!modCurve[k])
            continue;
        stream.writeInt16(k);
        stream.writeInt16(modTable[k] ? 1 : 0);
        modCurve[k]->writeToStream(stream);
    }
    writeFlag(stream, flagsNow() & kSelected);
    writeFlag(stream, flagsNow() & kControllerInRelease);
    // From here on some fields are one or two bytes wide instead of four, and the reader must
    // match each width exactly.
    stream.writeInt8((state & kStateReverse) ? 1 : 0);
    stream.writeInt8((state & kStateLfoBypass) ? 1 : 0);
    stream.writeInt16(int16_t(legato));
    stream.writeInt32(keyVoiceLimit);
    stream.writeFloat(loadShared(directMod[4].offset));
    stream.writeFloat(loadShared(directMod[4].range));
    stream.writeInt32(loadShared(directModShape[4]));
    stream.writeInt16(4);
    // A zone without send levels still writes four zeros, which keeps the fields behind them at
    // the place the count promises.
    for (int32_t i = 0; i < 4; ++i)
        stream.writeFloat(sendLevels ? sendLevels[i] : 0.0f);
    stream.writeInt8((state & kStateReleased) ? 1 : 0);
    stream.writeInt32(triggerLogic);
    // The active loop set rides behind the last field: readers that do not
    // know it skip it with the rest of the record.
    stream.writeInt32(loopSet);
    // The size field is closed only after the last field, since whatever is written later would
    // lie outside the record's length.
    size.endWrite();
    return true;
}

// The path is consumed from the stream in either case. Skipping the read when it is not wanted
// would leave its bytes to be taken for the name.
void VstSample::takeReadPath(VstFileStream& stream, bool keep)
{
    VstPath readPath;
    readPath.readFromStream(stream);
    if (!keep)
        return;
    // A path that was read without any text is handed on as a null pointer, not as an empty path
    // object.
    takePath(readPath.getTextPointer() ? &readPath : nullptr);
}

void VstSample::readName(VstFileStream& stream, bool keep)
{
    // At most 64 bytes, up to and with the zero byte.
    char text[65] = {};
    int32_t length = 0;
    // The terminating zero is consumed but not stored. A name that fills all 64 bytes has none,
    // and the loop then stops without taking a further byte, so the next field starts in the right
    // place in both cases.
    for (; length < 64; ++length) {
        char c = 0;
        if (!stream.readChar(&c))
            break;
        if (c == 0)
            break;
        text[length] = c;
    }
    // The length can reach 64, which is the last element of the 65-byte array.
    text[length] = 0;
    if (keep)
        platform::copyUtf8Field(name, sizeof name, text);
}

bool VstSample::readCurves(VstFileStream& stream, int32_t count)
{
    // A count that is negative or names curves the record does not hold is damage.
    if (count < 0)
        return false;
    // A curve whose index has no slot is read into this one and dropped. Its bytes still have to
    // be consumed, or the next index would be read from the middle of its data.
    XFadeEnvelope scratchCurve(4);
    for (int32_t i = 0; i < count; ++i) {
        // Index and table marker take two bytes each, so fewer than four left means the count
        // promised more curves than there are.
        if (streamBytesLeft(stream) < 4)
            return false;
        // Read as unsigned, a negative index turns into a large one: -1 becomes 65535. The single
        // upper test then sends it to the scratch curve, and no separate test for negative values
        // is needed.
        const uint16_t index = uint16_t(readShort(stream));
        const int16_t hasTable = readShort(stream);
        if (index <= 12) {
            XFadeEnvelope* curve = getModulationCurve(index, true);
            if (!curve || !curve->readFromStream(stream))
                return false;
            // A shape that is no number would make every drawn level undefined.
            if (!std::isfinite(curve->curveIn))
                curve->curveIn = 0.0f;
            if (!std::isfinite(curve->curveOut))
                curve->curveOut = 0.0f;
            // The table follows the marker in both directions: a curve stored without one also
            // drops a table left from the zone's earlier settings.
            if (hasTable > 0)
                setModulationCurveTable(index, true);
            else
                dropModTable(index);
        } else if (!scratchCurve.readFromStream(stream)) {
            return false;
        }
    }
    return true;
}

void VstSample::adjustLoopsToRange()
{
    // The range is made sound before the loops are fitted into it, so a
    // record read twice gives the same loops.
    if (!(sampleStart >= 0.0) || !std::isfinite(sampleStart))
        storeShared(sampleStart, 0.0);
    if (!(sampleEnd >= 0.0) || !std::isfinite(sampleEnd))
        storeShared(sampleEnd, 0.0);
    // An end of zero stands for no stored end, so the furthest loop end is used. With loop ends of
    // 0, 500 and 44100 the sample end becomes 44100. If no loop has a positive end it stays 0.
    if (sampleEnd == 0.0) {
        for (const VstSampleLoop& loop : loops)
            if (loop.end > sampleEnd)
                storeShared(sampleEnd, loop.end);
    }
    // For a range of 100 to 1000, a loop from 50 to 2000 becomes 100 to 1000. This must follow the
    // repair above, because with the end still at zero each loop's end would be cut to zero.
    for (VstSampleLoop& loop : loops) {
        if (loop.start < sampleStart)
            storeShared(loop.start, sampleStart);
        if (loop.end > sampleEnd)
            storeShared(loop.end, sampleEnd);
    }
}

// Older records express a start range, with a sign, that later ones express through a modulation
// row. The sign moves into the row's amount and the range itself becomes positive.
void VstSample::startRangeConversion()
{
    if (startRange == 0)
        return;
    for (int32_t row = 0; row < 12; ++row) {
        // A row counts as free when both its target and its amount are 0; its source is not looked
        // at. If all twelve are taken, no row is added and only the sign of the range is dropped.
        if (routeTarget[row] != 0 || routeAmount[row] != 0)
            continue;
        storeShared(routeSource[row], 3);
        // With row 2 as the first free one and a range of -500, the row gets source 3, target 21
        // and amount 24, modValue[2] becomes 0.0, and the range ends up as 500. A range of +500
        // differs only in modValue[2], which becomes 1.0.
        storeShared(routeTarget[row], 21);
        // The converted row reads the amount it sets.
        storeShared(routeAmount[row], uint8_t(22 + row));
        storeShared(modValue[row], startRange > 0 ? 1.0f : 0.0f);
        storeShared(modValueLow[row], 0.0f);
        storeShared(modValueHigh[row], 1.0f);
        break;
    }
    // INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it
    // becomes INT32_MAX.
    storeShared(startRange, startRange < 0 ? (startRange == INT32_MIN ? INT32_MAX : -startRange) : startRange);
}

void VstSample::checkStartRange()
{
    // A negative range becomes 0 here. Records with a meaningful sign must therefore pass through
    // startRangeConversion() first, or a stored -500 would be lost.
    int32_t r = startRange < 0 ? 0 : startRange > kMaxStartRange ? kMaxStartRange : startRange;
    if (!(sampleStart >= 0.0) || !std::isfinite(sampleStart))
        storeShared(sampleStart, 0.0);
    if (!(sampleEnd >= 0.0) || !std::isfinite(sampleEnd))
        storeShared(sampleEnd, 0.0);
    // A range that was already within limits, or a zone without an audio file, needs nothing more.
    // The code below runs only when the range had to be changed and there is a file to measure the
    // sample's bounds against.
    if (r == startRange || !audioFile) {
        storeShared(startRange, r);
        return;
    }
    const int64_t n = fileFrameCount();
    // The end is remembered before it is cut to the file, because the range is limited by the end
    // as the record gave it.
    const double endAsRead = sampleEnd;
    // Frames count from zero, so the last one in a file of 1000 frames is 999, and an end of 1000
    // or more is brought back to that.
    if (sampleEnd >= double(n))
        storeShared(sampleEnd, double(n - 1));
    if (sampleStart >= sampleEnd) {
        storeShared(sampleStart, 0.0);
        storeShared(sampleEnd, double(n - 1));
    }
    // The cast fits into 32 bits: the remembered end is not negative and is smaller than r, which
    // is itself an int32_t.
    if (double(r) > endAsRead)
        r = int32_t(endAsRead);
    storeShared(startRange, r);
    // The reload comes last so that it works with the corrected start, end and range.
    if (loaded)
        loadSample(true);
}

void VstSample::clampStoredValues()
{
    // A stored value reaches the voices as the host's value of its parameter
    // would: kept inside that parameter's range, and a value that is no
    // number takes the zone's default. Out of range, fatness, resonance or a
    // gain drive the output to infinity.
    struct Value
    {
        // A pointer to member lets one loop treat all the plain float parameters alike. Another
        // float parameter with a range starting at 0 needs only a row here; volume and pan are
        // doubles and are handled separately below.
        float VstSampleParameters::* field;
        float high;
        float fallback;
    };
    static const Value values[] = {
        {&VstSampleParameters::cutoff, 1.0f, 1.0f},
        {&VstSampleParameters::resonance, 1.0f, 0.0f},
        {&VstSampleParameters::dcfAmount, 1.0f, 0.5f},
        {&VstSampleParameters::fatness, 1.0f, 0.0f},
        {&VstSampleParameters::filterSlope, 1.0f, 0.0f},
        {&VstSampleParameters::dcfVelocity, 1.0f, 0.0f},
        {&VstSampleParameters::dcaAmount, 1.0f, 1.0f},
        {&VstSampleParameters::tuneFine, 1.0f, 0.5f},
        {&VstSampleParameters::spread, 1.0f, 0.0f},
        {&VstSampleParameters::velocityAmount, 1.0f, 0.5f},
        {&VstSampleParameters::glide, 1.0f, 0.0f},
        {&VstSampleParameters::lfo1Frequency, 1.0f, 0.22566667f},
        {&VstSampleParameters::lfo1Delay, 1.0f, 0.5f},
        {&VstSampleParameters::lfo1Sync, 1.0f, 0.0f},
        {&VstSampleParameters::lfo2Frequency, 1.0f, 0.25f},
        {&VstSampleParameters::lfo2Delay, 1.0f, 0.5f},
        {&VstSampleParameters::lfo2Sync, 1.0f, 0.0f},
        {&VstSampleParameters::boost36, 1.0f, 0.0f},
        {&VstSampleParameters::keyOffDecay, 1.0f, 0.0f},
        {&VstSampleParameters::voicePriority, 1.0f, 0.0f},
        {&VstSampleParameters::releaseAmount, 1.0f, 1.0f},
    };
    auto bound = [](float v, float high, float fallback) {
        // Only NaN differs from itself. It has to be caught first, since it would fail both
        // comparisons below and be returned unchanged. With a high of 1, 1.7 becomes 1 and -0.2
        // becomes 0.
        if (v != v)
            return fallback;
        return v < 0.0f ? 0.0f : v > high ? high : v;
    };
    for (const Value& value : values)
        storeShared(this->*value.field, bound(this->*value.field, value.high, value.fallback));
    // The volume parameter is half the volume.
    storeShared(volume, volume != volume ? 1.0 : volume < 0.0 ? 0.0 : volume > 2.0 ? 2.0 : volume);
    // Pan runs from 0 to 1 and falls back to 0.5, the middle of its range, when the stored value
    // is no number.
    storeShared(pan, pan != pan ? 0.5 : pan < 0.0 ? 0.0 : pan > 1.0 ? 1.0 : pan);
    for (int32_t i = 0; i < 12; ++i) {
        storeShared(modValue[i], bound(modValue[i], 1.0f, 0.5f));
        storeShared(modValueLow[i], bound(modValueLow[i], 1.0f, 0.0f));
        storeShared(modValueHigh[i], bound(modValueHigh[i], 1.0f, 1.0f));
        // Held to one value, the pair takes the full span as a stored equal pair does.
        if (modValueLow[i] == modValueHigh[i]) {
            // Two different stored values can become equal through the clamping: 1.5 and 2.0 both
            // end at 1.0. The equality test in the field readers has already run by then, so it is
            // repeated here.
            storeShared(modValueLow[i], 0.0f);
            storeShared(modValueHigh[i], 1.0f);
        }
    }
    for (DirectModulation& mod : directMod) {
        storeShared(mod.offset, bound(mod.offset, 1.0f, 0.5f));
        storeShared(mod.range, bound(mod.range, 1.0f, 1.0f));
    }
    for (int32_t i = 0; i < 4; ++i) {
        storeShared(controllerModOffset[i], bound(controllerModOffset[i], 1.0f, 0.5f));
        storeShared(controllerModRange[i], bound(controllerModRange[i], 1.0f, 1.0f));
    }
    for (int32_t i = 0; i < 3; ++i) {
        storeShared(triggerLow[i], bound(triggerLow[i], 1.0f, 0.0f));
        storeShared(triggerHigh[i], bound(triggerHigh[i], 1.0f, 1.0f));
    }
    // A send level scales the voice into a send bus, as the host's value does.
    if (sendLevels)
        for (int32_t i = 0; i < 4; ++i)
            storeShared(sendLevels[i], bound(sendLevels[i], 1.0f, 0.0f));
}

// The field readers store most floats as they come and rely on this last step to bound them. The
// clamping must run first, because the updates after it derive their state from the stored values.
// A new field reader has to end with this call too.
void VstSample::finishRead()
{
    clampStoredValues();
    gainUpdate();
    setFatness(fatness);
    updateActiveRoutings();
    updateModulationState();
}

void VstSample::readCrossfades(VstFileStream& stream)
{
    // Each value is cut to its low eight bits before it is compared, so 300 arrives as 44.
    storeShared(keyFadeLow, uint8_t(readInt(stream)));
    storeShared(keyFadeHigh, uint8_t(readInt(stream)));
    storeShared(velocityFadeLow, uint8_t(readInt(stream)));
    storeShared(velocityFadeHigh, uint8_t(readInt(stream)));
    // A fade needs its high value above its low one. Otherwise, as with 40 and 40, the pair is
    // cleared to 0 and 0. The velocity pair is judged separately, so one damaged pair does not
    // cost the other.
    if (keyFadeHigh <= keyFadeLow) {
        storeShared(keyFadeLow, 0);
        storeShared(keyFadeHigh, 0);
    }
    if (velocityFadeHigh <= velocityFadeLow) {
        storeShared(velocityFadeLow, 0);
        storeShared(velocityFadeHigh, 0);
    }
    updateCrossfadeState();
}

void VstSample::normaliseOutput()
{
    // Without a pool, 18 outputs are assumed. An output past the count wraps round: with 18
    // outputs, 20 becomes 2. Negative values are not wrapped but held at -9, and the test for a
    // positive count also guards the remainder against division by zero.
    const int32_t count = pool ? int32_t(pool->getOutputCount()) : 18;
    int32_t o = output;
    if (count > 0 && o >= count)
        o %= count;
    if (o < -9)
        o = -9;
    // Notes starting on the audio thread read it.
    storeShared(output, o);
}

void VstSample::readRanges(VstFileStream& stream, bool keep)
{
    // Each declarator is completed before the next begins, so the four values are read from left
    // to right. Passed as arguments of a single call, their order would be unspecified.
    const int32_t kl = readInt(stream), kh = readInt(stream), vl = readInt(stream), vh = readInt(stream);
    if (!keep)
        return;
    storeShared(keyLow, clampInt(kl, 0, 127));
    // The upper limit is clamped against the lower one already stored, so the range cannot be
    // reversed: a stored 60 and 40 gives 60 to 60. The velocity pair works the same way.
    storeShared(keyHigh, clampInt(kh, keyLow, 127));
    storeShared(velocityLow, clampInt(vl, 0, 127));
    storeShared(velocityHigh, clampInt(vh, velocityLow, 127));
}

// The result is true only for a length-delimited record. An old form that was read completely also
// returns false here, so a caller that wants to know whether anything was read must use
// readWhole().
bool VstSample::read(VstFileStream& outer, bool settingsOnly)
{
    return readRecord(outer, settingsOnly) == RecordForm::current;
}

bool VstSample::readWhole(VstFileStream& outer, bool settingsOnly)
{
    return readRecord(outer, settingsOnly) != RecordForm::refused;
}

// This leaves out the trial run for length-delimited records, so a record refused halfway leaves
// the fields read so far in the zone. It suits only a zone that is thrown away on failure. Old
// forms get their trial run even here.
bool VstSample::readIntoNewZone(VstFileStream& outer)
{
    return readRecord(outer, false, false) != RecordForm::refused;
}

// The stream must stand on the tag. The version decides the path: old forms start again from the
// tag, while the current form is copied out and read from the copy. After a length-delimited
// record that is present in full, the outer stream stands behind it even when the fields are
// refused, so a caller can go on to the next record.
VstSample::RecordForm VstSample::readRecord(VstFileStream& outer, bool settingsOnly, bool trial)
{
    const int64_t p = outer.tell();
    uint32_t tag = 0;
    if (!outer.readUInt32(&tag) || tag != kRecordTag)
        return RecordForm::refused;
    uint32_t length = 0;
    if (!outer.readUInt32(&length))
        return RecordForm::refused;
    // Both values are taken before the version is read, because the length includes it. For a
    // record at position 0 with a length of 100, the stream stands at 8 here, the record ends at
    // 108, and 96 bytes follow the version.
    const int64_t recordEnd = outer.tell() + int64_t(length);
    const int64_t available = streamBytesLeft(outer);
    int32_t version = 0;
    // If nothing can be read the version stays 0, which is below the oldest one and is refused
    // just below.
    outer.readInt32(&version);
    if (version < kOldestVersion)
        return RecordForm::refused;
    if (version < kLengthDelimitedVersion) {
        // The old forms carry no usable length; they are read field by field.
        outer.seek(p, 0);
        return readOldRecord(outer, settingsOnly) ? RecordForm::old : RecordForm::refused;
    }
    if (length < 4 || int64_t(length) > available) {
        // A record longer than the bytes present is damage: nothing of it is
        // taken, and the reader moves past what there is.
        outer.seek(0, 2);
        return RecordForm::refused;
    }

    // The fields are read from a copy of exactly the record, so no sub-record
    // can read past its end.
    std::vector<uint8_t> bytes(size_t(length - 4));
    if (!bytes.empty() && outer.read(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) {
        outer.seek(recordEnd, 0);
        return RecordForm::refused;
    }
    outer.seek(recordEnd, 0);
    // A damaged record leaves the zone as it was: the fields are first read
    // into a scratch zone, and only when all of them read are they read here.
    if (trial) {
        ScratchZone scratch(*this);
        if (!scratch.zone)
            return RecordForm::refused;
        // The trial reads with settingsOnly set, so the scratch zone does not take the path, name
        // or sample range. The same bytes are consumed either way, which makes the outcome valid
        // for the real read. Reading also has to stay within the record, hence the second test.
        RecordStream tried(bytes.data(), int64_t(bytes.size()), outer.isByteSwapped());
        if (!scratch.zone->readFields(tried, version, true) || tried.wasCut())
            return RecordForm::refused;
    }
    // The real read needs a stream of its own, since the one used for the trial has moved on to
    // the end of the fields.
    RecordStream stream(bytes.data(), int64_t(bytes.size()), outer.isByteSwapped());
    return readFields(stream, version, settingsOnly) && !stream.wasCut() ? RecordForm::current : RecordForm::refused;
}

// Returning false partway leaves the fields read so far in the zone, which is why readRecord()
// normally tries the bytes on a scratch zone. Whatever is not kept must still be read, because
// each field is found only by the position the previous one left behind.
bool VstSample::readFields(VstFileStream& stream, int32_t version, bool settingsOnly)
{
    // The zone may be playing: a note starting meanwhile takes each group
    // of its settings as it was or as read, never half of one.
    EditScope play(playEdits), modulation(modEdits), settings(paramEdits);
    // With settingsOnly, the zone keeps its own path, name, channel count, root key, loops, sample
    // range, and key and velocity limits. These tie it to its sample and its place on the
    // keyboard; the sound settings are still taken over.
    const bool keep = !settingsOnly;
    const int32_t v = version;

    storeShared(mute, readInt(stream));
    // The field is present in these versions too and has to be read, but its value is not used.
    if (v <= 4112)
        storeShared(mute, 0);
    takeReadPath(stream, keep);
    readName(stream, keep);
    storeShared(volume, readDoubleValue(stream));
    storeShared(pan, readDoubleValue(stream));
    storeShared(spread, readFloatValue(stream));
    readFloatValue(stream);
    const int32_t channels = readInt(stream);
    if (keep)
        storeShared(channelCount, channels < 0 ? 0 : channels);
    storeShared(boost36, readFloatValue(stream));
    readInt(stream);
    const int32_t root = readInt(stream);
    if (keep)
        storeShared(rootKey, clampInt(root, 0, 127));
    storeShared(octave, clampInt(readInt(stream), 0, 10));
    storeShared(tuneCoarse, clampInt(readInt(stream), -11, 11));
    storeShared(tuneFine, readFloatValue(stream));
    setFlag(kNoTranspose, readInt(stream) != 0);
    setFlag(kRawPlay, readInt(stream) != 0);
    if (!readEnvelope(*filterEnvelope, stream))
        return false;
    storeShared(dcfAmount, readFloatValue(stream));
    setFlag(kFilterEnvelopeBypass, readInt(stream) != 0);
    setFlag(kFilterBypass, readInt(stream) != 0);
    storeShared(dcfVelocity, readFloatValue(stream));
    if (!readEnvelope(*ampEnvelope, stream))
        return false;
    storeShared(dcaAmount, readFloatValue(stream));
    setFlag(kAmpEnvelopeBypass, readInt(stream) != 0);
    setFlag(kAmpBypass, readInt(stream) != 0);
    storeShared(velocityAmount, readFloatValue(stream));
    if (!stepEnvelope->readBinary(stream))
        return false;

    // Every count is measured against the bytes of the record: one that
    // does not fit is damage, and the fields behind it would be misread.
    const int32_t rows = readShort(stream);
    if (!countFits(rows, 12, stream))
        return false;
    // The loop runs over the stored count, not over twelve. Rows beyond the table are read and
    // dropped, which keeps the fields behind them aligned.
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t source = uint8_t(readInt(stream));
        const int32_t amount = uint8_t(readInt(stream));
        const int32_t target = uint8_t(readInt(stream));
        if (row < 12) {
            storeShared(routeSource[row], uint8_t(inTable(source, kSourceCount)));
            storeShared(routeAmount[row], uint8_t(inTable(amount, kSourceCount)));
            storeShared(routeTarget[row], uint8_t(inTable(target, kTargetCount)));
        }
    }
    const int32_t amounts = readShort(stream);
    if (!countFits(amounts, 12, stream))
        return false;
    for (int32_t i = 0; i < amounts; ++i) {
        const float value = readFloatValue(stream);
        float low = readFloatValue(stream);
        float high = readFloatValue(stream);
        if (i >= 12)
            continue;
        storeShared(modValue[i], streamClamp01(value));
        if (low == high) {
            low = 0.0f;
            high = 1.0f;
        }
        storeShared(modValueLow[i], low);
        storeShared(modValueHigh[i], high);
    }
    for (int32_t i = 0; i < 4; ++i) {
        storeShared(controllerNumber[i], uint8_t(inTable(uint8_t(readInt(stream)), 128)));
        // A version 4111 record holds only the controller number here, 4 bytes per entry instead
        // of 16. The zone keeps its other three values in that case.
        if (v > 4111) {
            storeShared(controllerModOffset[i], readFloatValue(stream));
            storeShared(controllerModRange[i], readFloatValue(stream));
            storeShared(controllerModShape[i], uint8_t(inTable(uint8_t(readInt(stream)), kShapeCount)));
        }
    }
    static const int32_t directOrder[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (const int32_t entry : directOrder) {
        storeShared(directMod[entry].offset, readFloatValue(stream));
        storeShared(directMod[entry].range, readFloatValue(stream));
        storeShared(directModShape[entry], uint8_t(inTable(uint8_t(readInt(stream)), kShapeCount)));
    }
    storeShared(cutoff, readFloatValue(stream));
    storeShared(resonance, readFloatValue(stream));
    storeShared(filterSlope, readFloatValue(stream));
    storeShared(filterType, inTable(readInt(stream), kFilterTypeCount));
    storeShared(filterVendor, inTable(readInt(stream), kFilterVendorCount));
    storeShared(fatness, readFloatValue(stream));

    const int32_t loopCount = readShort(stream);
    if (!countFits(loopCount, 48, stream))
        return false;
    // Loops that are not kept go into this spare one. The conditional below yields the loop
    // itself, not a copy, so the read lands directly in the zone's own loop.
    VstSampleLoop scratchLoop;
    for (int32_t i = 0; i < loopCount; ++i)
        (keep && i < 4 ? loops[i] : scratchLoop).read(stream);
    const double start = readDoubleValue(stream);
    const double end = readDoubleValue(stream);
    const int32_t range = readInt(stream);
    if (keep) {
        storeShared(sampleStart, start);
        storeShared(sampleEnd, end);
        storeShared(startRange, range);
        // The order matters: the loops are fitted into the range first, then an old signed range
        // is converted, and only then is the range checked, since that check would turn a negative
        // range into 0.
        adjustLoopsToRange();
        if (v <= 4112)
            startRangeConversion();
        checkStartRange();
    }

    const int32_t group = readInt(stream);
    // With a group above 1000000, nothing behind this field is read and the zone keeps the
    // settings it had for it. The final clamping still runs on all values.
    if (group <= 1000000) {
        storeShared(voiceGroup, inTable(group, kVoiceGroupCount));
        storeShared(glide, readFloatValue(stream));
        // A glide below one ten-millionth, negative ones included, is treated as none.
        if (glide < 1e-7f)
            storeShared(glide, 0.0f);
        storeShared(voicePriority, readFloatValue(stream));
        storeShared(output, readInt(stream));
        normaliseOutput();
        readRanges(stream, keep);
        storeShared(lfo1Frequency, readFloatValue(stream));
        storeShared(lfo1Waveform, inTable(readInt(stream), kWaveformCount));
        storeShared(lfo1Delay, readFloatValue(stream));
        storeShared(lfo1Sync, readFloatValue(stream));
        storeShared(lfo2Frequency, readFloatValue(stream));
        storeShared(lfo2Waveform, inTable(readInt(stream), kWaveformCount));
        storeShared(lfo2Delay, readFloatValue(stream));
        storeShared(lfo2Sync, readFloatValue(stream));
        readCrossfades(stream);
        for (int32_t i = 0; i < 3; ++i) {
            storeShared(triggerLow[i], readFloatValue(stream));
            storeShared(triggerHigh[i], readFloatValue(stream));
            storeShared(triggerController[i], uint8_t(inTable(uint8_t(readInt(stream)), 124)));
        }
        for (int32_t i = 0; i < 4; ++i)
            storeShared(triggerCondition[i], uint8_t(inTable(uint8_t(readInt(stream)), kConditionCount)));
        for (int32_t i = 0; i < 3; ++i)
            storeShared(triggerBoolean[i], uint8_t(inTable(uint8_t(readInt(stream)), kBooleanCount)));
        updateCrossfadeState();
        storeShared(releaseMode, inTable(readInt(stream), kReleaseModeCount));
        storeShared(releaseAmount, readFloatValue(stream));
        storeShared(keyOffDecay, readFloatValue(stream));
        // The count is read while the arguments are evaluated, so the curves start right behind
        // it. It is a signed 16-bit value, which is why readCurves() has to refuse negative
        // counts.
        if (!readCurves(stream, readShort(stream)))
            return false;
        setFlag(kSelected, readInt(stream) != 0);
        setFlag(kControllerInRelease, readInt(stream) != 0);
        if (v <= 4112) {
            // Versions up to 4112 end with two integers that have no use here. The fields below
            // exist only from 4113 on.
            readInt(stream);
            readInt(stream);
        } else {
            // The reverse bit is set before the reload, so that loadSample() runs with the
            // record's value and not with the earlier one.
            setStateBit(kStateReverse, readByteValue(stream) != 0);
            if (audioFile && loaded)
                loadSample(true);
            if (readByteValue(stream) != 0) {
                // The state bit and lfoBypass say the same thing and must change together, as must
                // usage and its shared copy. Bypassing clears the two lowest usage bits, while the
                // other branch has the modulation state worked out again.
                state |= kStateLfoBypass;
                storeShared(lfoBypass, 1);
                usage &= ~0x3u;
                storeShared(usageCopy, usage);
            } else {
                state &= ~kStateLfoBypass;
                storeShared(lfoBypass, 0);
                updateModulationState();
            }
            storeShared(legato, inTable(readShort(stream), 3));
            storeShared(keyVoiceLimit, inTable(readInt(stream), 10));
            storeShared(directMod[4].offset, readFloatValue(stream));
            storeShared(directMod[4].range, readFloatValue(stream));
            storeShared(directModShape[4], uint8_t(inTable(uint8_t(readInt(stream)), kShapeCount)));
            // Levels beyond the fourth, or all of them when the zone has no send levels, are read
            // and dropped so that the following fields stay aligned.
            const int32_t sends = readShort(stream);
            if (!countFits(sends, 4, stream))
                return false;
            for (int32_t i = 0; i < sends; ++i) {
                const float level = readFloatValue(stream);
                if (i < 4 && sendLevels)
                    storeShared(sendLevels[i], level);
            }
            if (v > 4113)
                setStateBit(kStateReleased, readByteValue(stream) > 0);
            if (v > 4116)
                storeShared(triggerLogic, uint8_t(inTable(readInt(stream), kLogicCount)));
            // Fewer than four bytes left means the record ends without this field, and the zone
            // keeps its loop set. A value other than 0 or 1 is ignored, and the set already in use
            // is not applied again.
            if (streamBytesLeft(stream) >= 4) {
                const int32_t set = readInt(stream);
                if (keep && (set == 0 || set == 1) && set != loopSet)
                    setLoopSet(set);
            }
        }
    }
    finishRead();
    return true;
}

// The outcome is dropped here. A caller that needs to know whether the record was accepted has to
// use readWhole().
void VstSample::readOldForm(VstFileStream& stream, bool settingsOnly)
{
    readOldRecord(stream, settingsOnly);
}

bool VstSample::readOldRecord(VstFileStream& outer, bool settingsOnly)
{
    // The old forms are read field by field from the tag on; the oldest is
    // exactly kOldRecordSize bytes long. They are read from a view of what
    // follows, so nothing reads past the data, and a scratch zone reads them
    // first, so a damaged record leaves the zone as it was.
    const int64_t p = outer.tell();
    const int64_t left = outer.getSize() - p;
    // Tag, length and version.
    uint8_t head[12] = {};
    if (left < 12 || outer.read(head, 12) != 12) {
        outer.seek(0, 2);
        return false;
    }
    outer.seek(p, 0);
    RecordStream fields(head, 12, outer.isByteSwapped());
    uint32_t length = 0;
    int32_t version = 0;
    // The tag occupies the first four bytes; the length lies at 4 and the version at 8.
    fields.seek(4, 0);
    fields.readUInt32(&length);
    fields.readInt32(&version);
    // Only the oldest form has a known size. For the others everything up to the end of the stream
    // is offered, and the fields themselves show where the record stops.
    int64_t span = version == kOldestVersion ? kOldRecordSize : left;
    if (length == 0 || span > left) {
        outer.seek(0, 2);
        return false;
    }
    std::vector<uint8_t> copy;
    const uint8_t* bytes = nullptr;
    // A memory stream already holds the bytes, so they are viewed in place from the record's
    // start. Any other stream is copied first, because the record is read twice, once for the
    // trial and once for the zone.
    auto* memory = dynamic_cast<VstMemoryStream*>(&outer);
    if (memory && memory->getData()) {
        bytes = memory->getData() + p;
    } else {
        // For a version with no fixed size, a 5 MB file would otherwise be copied whole for a
        // single zone. The window holds it to 1048576 bytes.
        if (span > kOldRecordWindow)
            span = kOldRecordWindow;
        try {
            copy.resize(size_t(span));
        } catch (const std::bad_alloc&) {
            outer.seek(0, 2);
            return false;
        }
        if (outer.read(copy.data(), span) != span) {
            outer.seek(0, 2);
            return false;
        }
        bytes = copy.data();
    }
    {
        // The inner block gives the scratch zone back before the real read begins. On damage the
        // outer stream goes to its end, since without a usable length there is no telling where a
        // next record would start.
        ScratchZone scratch(*this);
        RecordStream trial(bytes, span, outer.isByteSwapped());
        if (!scratch.zone || !scratch.zone->readOldFields(trial, true) || trial.wasCut()) {
            outer.seek(0, 2);
            return false;
        }
    }
    RecordStream stream(bytes, span, outer.isByteSwapped());
    const bool read = readOldFields(stream, settingsOnly) && !stream.wasCut();
    // The view begins at the record, so its position is added to the record's start. This moves
    // the outer stream just behind the fields that were read, not behind the whole span offered.
    outer.seek(p + stream.tell(), 0);
    return read;
}

bool VstSample::readOldFields(VstFileStream& stream, bool settingsOnly)
{
    EditScope play(playEdits), modulation(modEdits), settings(paramEdits);
    const int64_t p = stream.tell();
    const bool keep = !settingsOnly;
    readInt(stream); // tag
    readInt(stream); // length
    const int32_t v = readInt(stream);
    readInt(stream);
    // The old layout has no mute field, and only versions from 4109 on have a boost. Both are
    // reset first so that the zone's earlier values do not survive.
    storeShared(mute, 0);
    storeShared(boost36, 0.0f);
    if (v < kOldestVersion || v >= kLengthDelimitedVersion)
        return false;
    if (v == kOldestVersion) {
        VstPath readPath;
        if (!readPath.readFixed(stream))
            return false;
        if (keep)
            takePath(readPath.getTextPointer() ? &readPath : nullptr);
        char text[65] = {};
        // The name is a fixed field of 64 bytes here, whatever its text length. A read this long
        // is not noted by RecordStream when it falls short, so the count is tested directly. The
        // 65th byte keeps the text terminated.
        if (stream.read(text, 64) != 64)
            return false;
        if (keep)
            platform::copyUtf8Field(name, sizeof name, text);
    } else {
        takeReadPath(stream, keep);
        readName(stream, keep);
    }
    VstSampleLoop scratchLoop;
    for (int32_t i = 0; i < 4; ++i)
        (keep ? loops[i] : scratchLoop).read(stream);
    if (!readEnvelope(*filterEnvelope, stream) || !readEnvelope(*ampEnvelope, stream))
        return false;
    // The old layout splits the rows: the first six stand here, and the other six follow only
    // after all the modulation amounts. One helper reads both parts.
    auto readRows = [&](int32_t first, int32_t count) {
        for (int32_t row = first; row < first + count; ++row) {
            storeShared(routeSource[row], uint8_t(inTable(uint8_t(readInt(stream)), kSourceCount)));
            storeShared(routeAmount[row], uint8_t(inTable(uint8_t(readInt(stream)), kSourceCount)));
            storeShared(routeTarget[row], uint8_t(inTable(uint8_t(readInt(stream)), kTargetCount)));
        }
    };
    readRows(0, 6);
    storeShared(volume, readDoubleValue(stream));
    storeShared(pan, readDoubleValue(stream));
    readFloatValue(stream);
    readInt(stream);
    storeShared(filterVendor, 0);
    readDoubleValue(stream);
    storeShared(tuneFine, readFloatValue(stream));
    storeShared(velocityAmount, readFloatValue(stream));
    storeShared(cutoff, readFloatValue(stream));
    storeShared(resonance, readFloatValue(stream));
    // The stored amount covers twice the span around the centre: 1.0 becomes 0.75, 0.0 becomes
    // 0.25, and 0.5 stays where it is.
    storeShared(dcfAmount, (readFloatValue(stream) - 0.5f) * 0.5f + 0.5f);
    storeShared(dcaAmount, readFloatValue(stream));
    storeShared(spread, readFloatValue(stream));
    storeShared(fatness, readFloatValue(stream));
    const double start = readDoubleValue(stream);
    const double end = readDoubleValue(stream);
    if (keep) {
        storeShared(sampleStart, nonNegative(start));
        storeShared(sampleEnd, nonNegative(end));
        adjustLoopsToRange();
    }
    storeShared(voiceGroup, inTable(readInt(stream), kVoiceGroupCount));
    storeShared(glide, readFloatValue(stream));
    const int32_t channels = readInt(stream);
    if (keep)
        storeShared(channelCount, channels < 0 ? 0 : channels);
    storeShared(output, readInt(stream));
    normaliseOutput();
    const int32_t subVersion = readInt(stream);
    readRanges(stream, keep);
    storeShared(octave, clampInt(readInt(stream), 0, 10));
    storeShared(filterType, inTable(readInt(stream), kFilterTypeCount));
    setFlag(kSelected, readInt(stream) != 0);
    const int32_t root = readInt(stream);
    if (keep)
        storeShared(rootKey, clampInt(root, 0, 127));
    storeShared(lfo1Frequency, readFloatValue(stream));
    storeShared(lfo2Frequency, readFloatValue(stream));
    storeShared(lfo1Waveform, inTable(readInt(stream), kWaveformCount));
    storeShared(lfo2Waveform, inTable(readInt(stream), kWaveformCount));
    // Only the first four amounts are stored here. The other eight follow the low and high limits
    // further down.
    for (int32_t i = 0; i < 4; ++i)
        storeShared(modValue[i], streamClamp01(readFloatValue(stream)));
    storeShared(lfo1Delay, readFloatValue(stream));
    storeShared(lfo2Delay, readFloatValue(stream));
    storeShared(lfo1Sync, readFloatValue(stream));
    storeShared(lfo2Sync, readFloatValue(stream));
    setFlag(kNoTranspose, readInt(stream) != 0);
    storeShared(filterSlope, readFloatValue(stream));
    storeShared(tuneCoarse, clampInt(readInt(stream), -11, 11));
    for (int32_t i = 0; i < 4; ++i)
        storeShared(controllerNumber[i], uint8_t(inTable(uint8_t(readInt(stream)), 128)));
    // The old layout keeps these five flags together and in this order, whereas the current one
    // spreads them among the filter and amplifier fields.
    static const uint32_t oldFlags[5] = {kRawPlay, kFilterEnvelopeBypass, kAmpEnvelopeBypass, kFilterBypass, kAmpBypass};
    for (const uint32_t bit : oldFlags)
        setFlag(bit, readInt(stream) != 0);
    // The range is only stored for now. Its conversion looks for a free modulation row and fills
    // in that row's amount and limits, so it has to wait until all twelve rows and their values
    // have been read; otherwise the later reads would overwrite what it sets.
    const int32_t range = readInt(stream);
    if (keep)
        storeShared(startRange, range);
    readCrossfades(stream);
    for (int32_t i = 0; i < 12; ++i) {
        float low = readFloatValue(stream);
        float high = readFloatValue(stream);
        if (low == high) {
            low = 0.0f;
            high = 1.0f;
        }
        storeShared(modValueLow[i], low);
        storeShared(modValueHigh[i], high);
    }
    for (int32_t i = 4; i < 12; ++i)
        storeShared(modValue[i], streamClamp01(readFloatValue(stream)));
    readRows(6, 6);
    if (keep) {
        startRangeConversion();
        checkStartRange();
    }
    storeShared(dcfVelocity, readFloatValue(stream));
    static const int32_t directOrder[8] = {0, 1, 2, 3, 5, 6, 7, 8};
    for (const int32_t entry : directOrder) {
        storeShared(directMod[entry].offset, readFloatValue(stream));
        storeShared(directMod[entry].range, readFloatValue(stream));
    }
    // The shapes stand in a block of their own behind all the offset and range pairs. In the
    // current form each shape follows its own pair.
    for (const int32_t entry : directOrder)
        storeShared(directModShape[entry], uint8_t(inTable(uint8_t(readInt(stream)), kShapeCount)));
    // The envelopes were read much earlier without these bends, eight for each. A bend is held
    // between -1 and 1, and one that is no number becomes 0.
    for (MultiPointEnvelope* envelope : {filterEnvelope, ampEnvelope}) {
        for (int32_t i = 0; i < 8; ++i) {
            double bend = readDoubleValue(stream);
            bend = bend < -1.0 ? -1.0 : bend > 1.0 ? 1.0 : (bend == bend ? bend : 0.0);
            envelope->setBend(i, bend);
        }
    }
    if (v >= 4107) {
        for (int32_t i = 0; i < 3; ++i) {
            storeShared(triggerLow[i], readFloatValue(stream));
            storeShared(triggerHigh[i], readFloatValue(stream));
            storeShared(triggerController[i], uint8_t(inTable(uint8_t(readInt(stream)), 124)));
        }
        for (int32_t i = 0; i < 3; ++i)
            storeShared(triggerCondition[i], uint8_t(inTable(uint8_t(readInt(stream)), kConditionCount)));
        for (int32_t i = 0; i < 2; ++i)
            storeShared(triggerBoolean[i], uint8_t(inTable(uint8_t(readInt(stream)), kBooleanCount)));
        storeShared(triggerBoolean[2], 0);
        storeShared(triggerLogic, 0);
    } else {
        // Versions before 4107 hold no trigger settings, so fixed ones are put in. The value
        // ranges are fully open from 0 to 1, and only the first condition is set.
        static const uint8_t controllers[3] = {1, 2, 11};
        for (int32_t i = 0; i < 3; ++i) {
            storeShared(triggerLow[i], 0.0f);
            storeShared(triggerHigh[i], 1.0f);
            storeShared(triggerController[i], controllers[i]);
            storeShared(triggerBoolean[i], 0);
        }
        storeShared(triggerCondition[0], 1);
        for (int32_t i = 1; i < 4; ++i)
            storeShared(triggerCondition[i], 0);
        storeShared(triggerLogic, 0);
    }
    updateCrossfadeState();
    if (v >= 4109) {
        storeShared(boost36, readFloatValue(stream));
        storeShared(keyOffDecay, readFloatValue(stream));
        storeShared(voicePriority, readFloatValue(stream));
    }
    if (v >= 4110 && !readCurves(stream, readShort(stream)))
        return false;
    // The fields of the oldest form can end before its fixed size does. Moving to byte 4096 makes
    // the caller continue behind the padding.
    if (v == kOldestVersion)
        stream.seek(p + kOldRecordSize, 0);
    // Records below this sub-version store the offsets on a scale from -1 to 1, which is moved to
    // 0 to 1: -1 becomes 0, 0 becomes 0.5 and 1 stays 1. A range of 0 turns into the full range,
    // except for entry 8. This must happen before finishRead(), which would cut the negative
    // offsets to 0.
    if (subVersion < 8226) {
        for (int32_t i = 0; i < 8; ++i) {
            const int32_t entry = directOrder[i];
            if (entry != 8 && directMod[entry].range == 0.0f)
                storeShared(directMod[entry].range, 1.0f);
            storeShared(directMod[entry].offset, directMod[entry].offset * 0.5f + 0.5f);
        }
    }
    // From here on, settings the old forms do not have get fixed values. Without this a zone that
    // was in use before would keep its earlier reverse, bypass, legato and send settings next to
    // the record's own.
    storeFlag(kControllerInRelease, true);
    state &= ~kStateReverse;
    if (audioFile && loaded)
        loadSample(true);
    state &= ~kStateLfoBypass;
    storeShared(lfoBypass, 0);
    updateModulationState();
    storeShared(legato, 0);
    storeShared(directMod[4].offset, 0.5f);
    storeShared(directMod[4].range, 1.0f);
    storeShared(directModShape[4], 0);
    if (sendLevels)
        for (int32_t i = 0; i < 4; ++i)
            storeShared(sendLevels[i], 0.0f);
    finishRead();
    return true;
}
