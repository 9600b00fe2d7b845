/*
 * Keeps an envelope as a table of points and renders it sample by sample. A point holds the level
 * at which its segment starts, the segment's duration and bend, and the derived delta to the next
 * point's level, so changes to levels must end in update or computeDeltas. Edits run inside an
 * EditScope with shared stores, which lets copyWhileEdited take a consistent copy from another
 * thread. MPEProcessor plays its own copy: start or restart sets the position, render walks the
 * segments and holds at the sustain point, and release leads from the present value through the
 * remaining points.
 */
#include "sampler/engine/MultiPointEnvelope.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <new>
#include <string>

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"

namespace {

// Two curves over a segment. The first is the fifth power, flat at first and steep at the end;
// halfway it has reached only about 0.03. The second is its mirror image, steep at first, and
// about 0.97 halfway.
struct BendTables
{
    float up[MultiPointEnvelope::kBendTableSize];
    float down[MultiPointEnvelope::kBendTableSize];

    BendTables()
    {
        constexpr int32_t n = MultiPointEnvelope::kBendTableSize;
        for (int32_t i = 0; i < n; ++i)
            up[i] = float(std::pow(double(i) / double(n), 5.0));
        for (int32_t k = 0; k < n; ++k)
            down[k] = 1.0f - up[n - 1 - k];
    }
};

const BendTables& bendTables()
{
    // Built once on first use; the language guards this initialisation when several threads arrive
    // together.
    static const BendTables tables;
    return tables;
}

double clampTo(double value, double lo, double hi)
{
    // Written as a negated comparison so that a NaN, which fails every comparison, becomes the
    // lower limit.
    if (!(value >= lo))
        return lo;
    return value > hi ? hi : value;
}

// Stored points come from files: no value that could not be rendered gets in.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

void sanitize(MpPoint& point)
{
    // Durations and levels span 0..1 as in the preset form; a stored level
    // of 1e30 would carry the voice's output past every float.
    point.duration = clampTo(finiteOr(point.duration, 0.0), 0.0, 1.0);
    // An infinite level becomes 0, not 1, because the fallback is applied before the clamp.
    point.level = clampTo(finiteOr(point.level, 0.0), 0.0, 1.0);
    point.bend = clampTo(finiteOr(point.bend, 0.0), -1.0, 1.0);
}

// False when the attribute is absent or does not begin with a number; callers then leave the
// point's field as it was.
bool readDoubleAttribute(IPresetRestoreCallback& element, const char* name, double& value)
{
    const char* text = element.findValue(name);
    return text && platform::parseDouble(text, value).consumed > 0;
}

// Bytes still to read: damaged counts are measured against what is there.
int64_t bytesLeft(VstFileStream& stream)
{
    const int64_t left = stream.getSize() - stream.tell();
    return left > 0 ? left : 0;
}

} // namespace

// ---- MultiPointEnvelope ----

MultiPointEnvelope::MultiPointEnvelope(int32_t requestedCapacity)
    : capacity(requestedCapacity < 1 || requestedCapacity > kMaxPoints ? kMaxPoints : requestedCapacity)
{
    // Touching the tables here gets them built with the first envelope rather than in the middle
    // of rendering.
    bendTables();
    setDefaultShape();
}

CPresetObject* MultiPointEnvelope::createPreset(const char*)
{
    // Yields null when memory runs out instead of throwing.
    return new (std::nothrow) MultiPointEnvelope(kMaxPoints);
}

const float* MultiPointEnvelope::bendCurveTable(double bend)
{
    return bend >= 0.0 ? bendTables().up : bendTables().down;
}

// Each field is stored atomically but the point as a whole is not, so a reader could see a mix of
// old and new; the callers' EditScope lets such a reader notice. The index is not checked here.
void MultiPointEnvelope::storePoint(int32_t index, const MpPoint& point)
{
    MpPoint& to = points[index];
    storeShared(to.duration, point.duration);
    storeShared(to.level, point.level);
    storeShared(to.delta, point.delta);
    storeShared(to.bend, point.bend);
}

void MultiPointEnvelope::setDefaultShape()
{
    EditScope edit(edits);
    storeShared(count, 0);
    // Duration, level and bend of each point. The level jumps from 0 to 1, stays there for 0.25
    // and is held at the third point. That point's duration of 0 is raised to 0.0005 by update,
    // which gives the fall to zero a length.
    static const double shape[4][3] = {{0.0, 0.0, -0.5}, {0.25, 1.0, -0.5}, {0.0, 1.0, 0.0}, {0.0, 0.0, 0.5}};
    for (const auto& p : shape) {
        if (count >= capacity)
            break;
        const int32_t index = insertPoint(-1);
        MpPoint point;
        point.set(p[0], p[1], p[2]);
        storePoint(index, point);
    }
    // Set only after the insertions, since insertPoint pushes the sustain index and loop end along
    // as it appends.
    storeShared(sustainIndex, count > 2 ? 2 : 0);
    storeShared(loopStart, 1);
    storeShared(loopEnd, sustainIndex);
    update();
}

// Limits to the capacity, not to the present count, so an index may lie beyond the points in use.
int16_t MultiPointEnvelope::clampPointIndex(int32_t value) const
{
    if (value < 0)
        return 0;
    return int16_t(value >= capacity ? capacity - 1 : value);
}

int32_t MultiPointEnvelope::insertPoint(int32_t index)
{
    // A full table returns 0, which is also a valid index, so callers that must tell the two apart
    // check the count first.
    if (count >= capacity)
        return 0;
    if (index < 0 || index > count)
        index = count;
    EditScope edit(edits);
    // Runs from the end downwards, so each point is copied before its place is overwritten.
    for (int32_t i = count; i > index; --i)
        storePoint(i, points[i - 1]);
    storePoint(index, MpPoint());
    storeShared(count, count + 1);
    if (sustainIndex >= index) {
        // The loop end moves along only while it sits on the sustain point. This must be tested
        // before the sustain index itself moves.
        if (loopEnd == sustainIndex)
            storeShared(loopEnd, clampPointIndex(loopEnd + 1));
        storeShared(sustainIndex, clampPointIndex(sustainIndex + 1));
    }
    // Only the deltas are refreshed, not the limits of update: while a list is being built, its
    // last point for now must not have its level forced to zero.
    computeDeltas();
    return index;
}

void MultiPointEnvelope::removePoint(int32_t index)
{
    // The last point cannot be removed, as it closes the envelope.
    if (index < 0 || index >= count - 1)
        return;
    EditScope edit(edits);
    for (int32_t i = index; i < count - 1; ++i)
        storePoint(i, points[i + 1]);
    storeShared(count, count - 1);
    // Removing a point at or before the sustain point moves sustain one down. With sustain and
    // loop end both at 2, removing point 1 leaves both at 1.
    if (sustainIndex >= index) {
        if (loopEnd == sustainIndex)
            storeShared(loopEnd, clampPointIndex(loopEnd - 1));
        storeShared(sustainIndex, clampPointIndex(sustainIndex - 1));
    }
    update();
}

void MultiPointEnvelope::setPoint(int32_t index, const MpPoint& point)
{
    // Accepts indices beyond the count but inside the capacity. For points with a successor,
    // update replaces the delta passed in.
    if (index < 0 || index >= capacity)
        return;
    EditScope edit(edits);
    storePoint(index, point);
    update();
}

// An index out of range gives point 0, never a null. Whoever changes a level through the reference
// must call update afterwards, or the deltas keep the old slope.
MpPoint& MultiPointEnvelope::getPoint(int32_t index)
{
    if (index < 0 || index >= count)
        return points[0];
    return points[index];
}

// Adds the durations of the points from the first index up to but not including the second, cut to
// the points in use.
double MultiPointEnvelope::sumDurations(int32_t from, int32_t to) const
{
    double sum = 0.0;
    for (int32_t i = from < 0 ? 0 : from; i < to && i < count; ++i)
        sum += points[i].duration;
    return sum;
}

// Restores the rules that rendering builds on. The order counts: the count is limited before it
// serves as an index, and the last level is settled before the deltas are formed from the levels.
void MultiPointEnvelope::update()
{
    EditScope edit(edits);
    if (count < 0)
        storeShared(count, 0);
    if (count > capacity)
        storeShared(count, capacity);
    if (count < 2)
        return;
    if (lastLevelIsZero && points[count - 1].level != 0.0)
        storeShared(points[count - 1].level, 0.0);
    // The last segment runs from the last point but one; a tiny length keeps the closing fall from
    // being a zero-length jump.
    if (points[count - 2].duration < 0.0005)
        storeShared(points[count - 2].duration, 0.0005);
    computeDeltas();
}

void MultiPointEnvelope::computeDeltas()
{
    EditScope edit(edits);
    // The last point has no successor, so its delta is left untouched.
    for (int32_t i = 0; i + 1 < count && i + 1 < kMaxPoints; ++i)
        storeShared(points[i].delta, points[i + 1].level - points[i].level);
}

void MultiPointEnvelope::takeFields(const MultiPointEnvelope& other)
{
    const int32_t n = loadShared(other.count);
    // The source may have a larger capacity, so the count and all indices are cut to this
    // envelope's own.
    storeShared(count, n < 0 ? 0 : n > capacity ? capacity : n);
    for (int32_t i = 0; i < kMaxPoints; ++i) {
        const MpPoint& from = other.points[i];
        MpPoint point;
        point.duration = loadShared(from.duration);
        point.level = loadShared(from.level);
        point.delta = loadShared(from.delta);
        point.bend = loadShared(from.bend);
        storePoint(i, point);
    }
    storeShared(sustainIndex, clampPointIndex(loadShared(other.sustainIndex)));
    storeShared(loopStart, clampPointIndex(loadShared(other.loopStart)));
    storeShared(loopEnd, clampPointIndex(loadShared(other.loopEnd)));
    storeShared(flags, loadShared(other.flags));
}

// Makes a single pass without checking for concurrent edits; when another thread may be editing
// the source, copyWhileEdited is the one to use.
void MultiPointEnvelope::copyFrom(const MultiPointEnvelope& other)
{
    EditScope edit(edits);
    takeFields(other);
    update();
}

void MultiPointEnvelope::copyWhileEdited(const MultiPointEnvelope& other)
{
    EditScope edit(edits);
    for (int32_t tries = 0; tries < EditSequence::kReadTries; ++tries) {
        // The sequence is read before and after the copy, and a copy during which an edit ran is
        // taken again. The number of tries is limited, so a busy editor cannot hold the caller
        // here for good.
        const uint32_t begun = other.edits.readBegin();
        takeFields(other);
        if (other.edits.readEnd(begun))
            break;
    }
    // A copy still mixed after every try is kept inside the table by the clamps.
    update();
}

void MultiPointEnvelope::copyBends(const MultiPointEnvelope& other)
{
    // Bends only correspond point by point when both have the same count; otherwise the whole
    // shape is taken.
    if (other.count != count) {
        copyFrom(other);
        return;
    }
    EditScope edit(edits);
    for (int32_t i = 0; i < count && i < kMaxPoints; ++i)
        storeShared(points[i].bend, other.points[i].bend);
    update();
}

void MultiPointEnvelope::setSustainIndex(int32_t index)
{
    EditScope edit(edits);
    storeShared(sustainIndex, clampPointIndex(index));
}

void MultiPointEnvelope::setLoopStart(int32_t value)
{
    EditScope edit(edits);
    // With sustain at 2, a value of 5 becomes 2, and 0 or less becomes 1. The loop start is thus
    // not set behind the sustain point unless sustain is 0 and the value is not positive.
    storeShared(loopStart, value > 0 ? clampPointIndex(value < sustainIndex ? value : sustainIndex) : 1);
}

void MultiPointEnvelope::setLoopEnd(int32_t value)
{
    EditScope edit(edits);
    storeShared(loopEnd, value > 0 ? clampPointIndex(value < sustainIndex ? value : sustainIndex) : 1);
}

void MultiPointEnvelope::setBend(int32_t index, double value)
{
    EditScope edit(edits);
    // Only a NaN differs from itself, so this turns a NaN into a straight segment.
    if (index >= 0 && index < kMaxPoints)
        storeShared(points[index].bend, value == value ? value : 0.0);
}

bool MultiPointEnvelope::writeBinary(VstFileStream& stream)
{
    // The count written is the count of points that follow.
    const int32_t n = count < 0 ? 0 : count > kMaxPoints ? kMaxPoints : count;
    // Layout version 2. Deltas are left out because reading ends in update, which derives them
    // from the levels.
    bool ok = stream.writeInt32(2);
    ok = stream.writeInt32(kMaxPoints) && ok;
    ok = stream.writeInt32(n) && ok;
    for (int32_t i = 0; i < n; ++i) {
        ok = stream.writeDouble(points[i].duration) && ok;
        ok = stream.writeDouble(points[i].level) && ok;
        ok = stream.writeDouble(points[i].bend) && ok;
    }
    ok = stream.writeInt32(sustainIndex) && ok;
    ok = stream.writeInt32(flags) && ok;
    ok = stream.writeInt16(loopStart) && ok;
    ok = stream.writeInt16(loopEnd) && ok;
    return stream.writeInt32(-1) && ok;
}

bool MultiPointEnvelope::readBinary(VstFileStream& stream)
{
    EditScope edit(edits);
    int32_t version = -1;
    if (!stream.readInt32(&version) || version < 0)
        return false;
    if (version < 2) {
        // The version 1 reader reads the version word itself, so the stream steps back over its
        // four bytes.
        stream.seek(-4, 1);
        readBinaryV1(stream);
        return false;
    }
    int32_t storedCapacity = 0;
    int32_t n = -1;
    stream.readInt32(&storedCapacity);
    // A negative count or more points than the bytes hold is damage: the
    // envelope keeps its shape rather than reading garbage.
    if (!stream.readInt32(&n) || n < 0 || int64_t(n) * 24 + 16 > bytesLeft(stream))
        return false;
    // Read into a playing zone too: every field is stored shared.
    storeShared(count, n < capacity ? n : capacity);
    for (int32_t i = 0; i < n; ++i) {
        double duration = 0.0, level = 0.0, bend = 0.0;
        stream.readInt64(&duration);
        stream.readInt64(&level);
        stream.readInt64(&bend);
        // Points beyond the capacity are still read, so that the fields behind them are found in
        // the right place.
        if (i < capacity) {
            MpPoint point = points[i];
            point.set(duration, level, bend);
            sanitize(point);
            storePoint(i, point);
        }
    }
    int32_t sustain = 0, storedFlags = flags;
    int16_t start = 1, end = 0;
    int32_t endWord = 0;
    stream.readInt32(&sustain);
    stream.readInt32(&storedFlags);
    stream.readInt16(&start);
    stream.readInt16(&end);
    stream.readInt32(&endWord);
    storeShared(flags, storedFlags);
    // A sustain index outside the table falls back to 2, the place it has in the default shape, or
    // to 0 when the capacity is too small for that.
    storeShared(sustainIndex, sustain < 0 || sustain >= capacity ? (capacity > 2 ? 2 : 0) : sustain);
    storeShared(loopStart, clampPointIndex(start));
    storeShared(loopEnd, clampPointIndex(end));
    update();
    return true;
}

// This layout has a fixed eight points of duration and level; bends, flags and loop points have no
// place in it.
bool MultiPointEnvelope::writeBinaryV1(VstFileStream& stream)
{
    bool ok = stream.writeInt32(1);
    ok = stream.writeInt32(count) && ok;
    ok = stream.writeInt32(capacity) && ok;
    ok = stream.writeInt32(8) && ok;
    for (int32_t i = 0; i < 8; ++i) {
        ok = stream.writeDouble(points[i].duration) && ok;
        ok = stream.writeDouble(points[i].level) && ok;
    }
    ok = stream.writeInt32(sustainIndex) && ok;
    for (int32_t i = 0; i < 3; ++i)
        ok = stream.writeInt32(0) && ok;
    return ok;
}

bool MultiPointEnvelope::readBinaryV1(VstFileStream& stream)
{
    EditScope edit(edits);
    int32_t version = 0, storedCount = 0, storedCapacity = 0, n = -1;
    stream.readInt32(&version);
    stream.readInt32(&storedCount);
    stream.readInt32(&storedCapacity);
    // Sixteen bytes for each point and sixteen for the sustain index and three spare words. The
    // 64-bit product cannot overflow for a huge damaged count.
    if (!stream.readInt32(&n) || n < 0 || int64_t(n) * 16 + 16 > bytesLeft(stream))
        return false;
    capacity = kMaxPoints;
    // The layout holds eight points, so a stored count of 12 becomes 8 and a negative one 0.
    storeShared(count, storedCount < 0 ? 0 : storedCount > 8 ? 8 : storedCount);
    for (int32_t i = 0; i < n; ++i) {
        double duration = 0.0, level = 0.0;
        stream.readInt64(&duration);
        stream.readInt64(&level);
        if (i < kMaxPoints) {
            MpPoint point = points[i];
            point.duration = duration;
            point.level = level;
            sanitize(point);
            storePoint(i, point);
        }
    }
    int32_t sustain = 0, ignored = 0;
    stream.readInt32(&sustain);
    storeShared(sustainIndex, sustain < 0 || sustain >= kMaxPoints ? 0 : sustain);
    for (int32_t i = 0; i < 3; ++i)
        stream.readInt32(&ignored);
    update();
    return true;
}

bool MultiPointEnvelope::store(IPresetStoreCallback& writer)
{
    for (int32_t i = 0; i < count && i < kMaxPoints; ++i) {
        const std::string duration = platform::formatText("%lf", points[i].duration);
        const std::string level = platform::formatText("%lf", points[i].level);
        const std::string bend = platform::formatText("%lf", points[i].bend);
        const char* names[3] = {"duration", "level", "bend"};
        const char* values[3] = {duration.c_str(), level.c_str(), bend.c_str()};
        // The sustain point is marked by its element name alone, so the order of the elements
        // carries the indices.
        writer.writeElement(i == sustainIndex ? "Sustain" : "MpPoint", 3, names, values);
    }
    std::string mode;
    // A synchronised triplet loop gives "synctloop". restore looks for the parts inside the text,
    // which works because neither "sync" nor "loop" contains a "t".
    if (flags & kFlagSync)
        mode += "sync";
    if (flags & kFlagTriplet)
        mode += "t";
    if (flags & kFlagLoop)
        mode += "loop";
    const std::string loopS = platform::formatInt(loopStart);
    const std::string loopE = platform::formatInt(loopEnd);
    const char* names[3] = {"mode", "loopS", "loopE"};
    const char* values[3] = {mode.c_str(), loopS.c_str(), loopE.c_str()};
    writer.writeElement("Params", 3, names, values);
    return true;
}

// Called once for each element, in order. The first one clears the old shape, each point element
// appends a point and the parameter element sets the loop and the flags. Elements with other names
// are passed over and still count as success.
bool MultiPointEnvelope::restore(IPresetRestoreCallback& element)
{
    EditScope edit(edits);
    if (element.getIndex() == 0) {
        count = 0;
        sustainIndex = 0;
        loopStart = 1;
        loopEnd = 0;
        flags = 0;
    }
    const char* name = element.getName();
    if (!name)
        return true;
    const bool isSustain = std::strcmp(name, "Sustain") == 0;
    if (isSustain || std::strcmp(name, "MpPoint") == 0) {
        // Points beyond the capacity are dropped, not written over point 0.
        if (count >= capacity)
            return true;
        const int32_t index = insertPoint(-1);
        MpPoint& point = points[index];
        double value = 0.0;
        if (readDoubleAttribute(element, "duration", value))
            point.duration = clampTo(value, 0.0, 1.0);
        if (readDoubleAttribute(element, "level", value))
            point.level = clampTo(value, 0.0, 1.0);
        if (readDoubleAttribute(element, "bend", value))
            point.bend = clampTo(value, -1.0, 1.0);
        // The insertion formed the deltas with the new point's default level; they are formed
        // again now that its own level is known.
        computeDeltas();
        if (isSustain) {
            // Appending may have pushed the sustain index past the new point, so it is set after
            // the insertion. Points appended later lie behind it and leave it alone.
            sustainIndex = index;
            if (loopEnd == 0)
                loopEnd = int16_t(index);
        }
    } else if (std::strcmp(name, "Params") == 0) {
        int32_t value = 0;
        if (const char* text = element.findValue("loopS"); text && platform::parseInt32(text, value).consumed > 0)
            loopStart = clampPointIndex(value);
        if (const char* text = element.findValue("loopE"); text && platform::parseInt32(text, value).consumed > 0)
            loopEnd = clampPointIndex(value);
        if (const char* mode = element.findValue("mode")) {
            if (std::strstr(mode, "sync"))
                flags |= kFlagSync;
            // A triplet implies synchronisation, so both flags are set even if "sync" is missing.
            if (std::strstr(mode, "t"))
                flags |= kFlagSync | kFlagTriplet;
            if (std::strstr(mode, "loop"))
                flags |= kFlagLoop;
        }
    }
    return true;
}

// ---- MPEProcessor ----

MPEProcessor::MPEProcessor(double rate) : sampleRate(rate), envelope(MultiPointEnvelope::kMaxPoints) {}

// Playing from a private copy means that later edits to the definition do not reach a sounding
// note until this is called again.
void MPEProcessor::setEnvelope(const MultiPointEnvelope& definition)
{
    envelope.copyWhileEdited(definition);
    attackScale = 1.0f;
    releaseScale = 1.0f;
    state = kIdle;
    frozen = false;
}

void MPEProcessor::copyState(const MPEProcessor& other)
{
    // A copied processor ignores start until restart or release clears this, so the state taken
    // over is not thrown away.
    frozen = true;
    envelope.copyFrom(other.envelope);
    value = other.value;
    sampleRate = other.sampleRate;
    timeRange = other.timeRange;
    tempo = other.tempo;
    position = other.position;
    segmentStart = other.segmentStart;
    attackScale = other.attackScale;
    releaseScale = other.releaseScale;
    releaseSegment = other.releaseSegment;
    // A segment beyond the table is replaced by -1, the idle mark, which keeps render from
    // indexing past the points.
    segment = other.segment < MultiPointEnvelope::kMaxPoints ? other.segment : -1;
    state = other.state;
    releasing = other.releasing;
    looped = other.looped;
}

void MPEProcessor::setAttackTimeScale(float x)
{
    // Negative values count back from one: -0.25 gives a factor of 0.75, while 0.5 stays 0.5.
    attackScale = x < 0.0f ? x + 1.0f : x;
}

void MPEProcessor::setReleaseTimeScale(float x)
{
    if (x < 0.0f)
        x += 1.0f;
    // Sums such as -1 + 1 may leave a tiny rest; anything under 1e-7 is taken as an immediate
    // release.
    releaseScale = double(x) < 1e-7 ? 0.0f : x;
}

// Adds the whole of the present segment and those after it, without subtracting what has already
// played. An idle envelope starts the sum at the end and gets the floor of 0.001, so the result is
// always positive.
double MPEProcessor::getRemainingTime() const
{
    double seconds = 0.0;
    for (int32_t i = segment < 0 ? envelope.count : segment; i < envelope.count; ++i)
        seconds += double(releaseScale) * envelope.points[i].duration * 10.0;
    return seconds <= 0.0 ? 0.001 : seconds;
}

// Samples that a duration of 1.0 lasts. With sync the length follows the tempo: at 60 it doubles,
// at 240 it halves. A tempo of zero keeps the plain length and avoids the division.
double MPEProcessor::samplesPerUnit() const
{
    double unit = timeRange * sampleRate;
    if ((envelope.flags & MultiPointEnvelope::kFlagSync) && tempo > 0.0)
        unit = unit * 120.0 / tempo;
    return unit;
}

// Level at e samples into a segment of len samples: the bend's size blends the table curve with
// the straight line. Bend 0.5, level 0 and delta 1 give about 0.016 + 0.25 = 0.266 halfway.
double MPEProcessor::curveAt(const MpPoint& record, double e, double len)
{
    const double slope = len == 0.0 ? 0.0 : record.delta / len;
    if (record.bend == 0.0 || slope == 0.0)
        return record.level + e * slope;
    double x = len == 0.0 ? 0.0 : e / len;
    // Stays just below one so that the table index cannot reach the table's size.
    if (x > 0.999999999999)
        x = 0.999999999999;
    if (x < 0.0)
        x = 0.0;
    const double b = std::fabs(record.bend);
    const float* table = MultiPointEnvelope::bendCurveTable(record.bend);
    if (!(x >= 0.0))
        x = 0.0;
    return table[int32_t(x * MultiPointEnvelope::kBendTableSize)] * b * record.delta + (1.0 - b) * e * slope +
           record.level;
}

// Begins at an offset in samples by walking the segments until one contains it. With segments of
// 100 and 200 samples, an offset of 150 lands 50 samples into the second. Zero, negative and NaN
// offsets begin at the first point.
void MPEProcessor::start(double offset)
{
    if (envelope.count <= 0 || frozen)
        return;
    releasing = false;
    looped = false;
    segmentStart = 0.0;
    value = envelope.points[0].level;
    if (!(offset > 0.0)) {
        segment = 0;
        position = 0.0;
        // With sustain on the very first point there is nothing to run through, so its level is
        // held at once.
        state = envelope.sustainIndex != 0 ? kRunning : kSustaining;
        return;
    }
    const double unit = samplesPerUnit();
    position = 0.0;
    state = kRunning;
    for (int32_t i = 0; i < envelope.count; ++i) {
        segment = i;
        segmentStart = position;
        const MpPoint& point = envelope.points[i];
        if (i == envelope.sustainIndex) {
            state = kSustaining;
            value = point.level;
            // Position 0 tells release that nothing has been played, so a start that lands
            // directly on the sustain point is given another value.
            if (position == 0.0)
                position = 1.0;
            return;
        }
        double len = unit * point.duration;
        if (i == 0)
            len *= attackScale;
        // A segment shorter than a sample is stretched to one, while a true zero length stays zero
        // and is stepped over by the test below.
        if (len > 0.0 && len < 1.0)
            len = 1.0;
        if (offset < position + len) {
            position = offset;
            value = curveAt(point, offset - segmentStart, len);
            return;
        }
        position += len;
    }
}

double MPEProcessor::restart(double offset)
{
    if (envelope.count <= 0)
        return 0.0;
    // Must come before start, which does nothing while frozen.
    frozen = false;
    start(offset);
    position = 0.0;
    return value;
}

void MPEProcessor::release(bool fast)
{
    frozen = false;
    // A second ordinary release would restart the fall, so it is ignored; a fast one still cuts
    // in.
    if (envelope.count <= 0 || (!fast && state == kReleased))
        return;
    const int32_t s = envelope.sustainIndex;
    const MpPoint& sustain = envelope.points[s];
    if (position == 0.0)
        value = sustain.level;
    // The release leaves from the value last reached, not from the sustain level, so it needs its
    // own start level and delta in releaseSegment. Releasing at 0.4 towards a next level of 0.1
    // gives a delta of -0.3.
    segment = s;
    state = kReleased;
    releasing = true;
    position = 0.0;
    segmentStart = 0.0;
    releaseSegment.duration = double(releaseScale) * sustain.duration;
    releaseSegment.bend = sustain.bend;
    if (fast) {
        // Standing on the last point means that no further segment follows, and the delta below
        // leads straight to zero.
        segment = envelope.count - 1;
        releaseSegment.duration = 0.001;
    }
    releaseSegment.level = value;
    if (releaseSegment.duration == 0.0)
        releaseSegment.delta = 0.0;
    else if (segment < envelope.count - 1)
        releaseSegment.delta = envelope.points[segment + 1].level - value;
    else
        releaseSegment.delta = -value;
}

// Fills n samples and returns true while the envelope lives, including the call in which it ends;
// the next call returns false. Whatever lies behind the end is filled with zeros.
bool MPEProcessor::render(float* out, int32_t n)
{
    if (n <= 0)
        return segment >= 0;
    if (segment < 0) {
        std::memset(out, 0, sizeof(float) * size_t(n));
        return false;
    }
    if (state == kSustaining) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = float(value);
        return true;
    }
    const double unit = samplesPerUnit();
    // Just after a release the special segment stands in for the table's sustain point.
    const MpPoint* record = releasing ? &releaseSegment : &envelope.points[segment];
    double elapsed = position - segmentStart;
    double len = unit * record->duration;
    if (segment == 0)
        len *= attackScale;
    else if (segment >= envelope.sustainIndex)
        len *= releaseScale;
    if (len > 0.0 && len < 1.0)
        len = 1.0;
    double slope = len == 0.0 ? 0.0 : record->delta / len;

    while (n > 0) {
        const double remaining = len - elapsed;
        // The length is formed anew on each call, for instance from the tempo, so the position can
        // already lie past it; the envelope then goes idle.
        if (remaining < 0.0) {
            state = kIdle;
            segment = -1;
            std::memset(out, 0, sizeof(float) * size_t(n));
            return false;
        }
        // A segment that ends inside this call ends exactly at its length, so
        // rounding never leaves a sliver that takes no sample.
        const bool ends = remaining <= double(n);
        const double k = ends ? remaining : double(n);
        // Only whole samples are written: with 10.6 remaining, ten come out while the position
        // still moves to the exact end.
        const int32_t kk = int32_t(k);
        if (ends)
            position = segmentStart + len;
        else
            position += k;

        if (kk > 0) {
            if (record->bend == 0.0 || slope == 0.0) {
                // Each sample is computed from the start value, so rounding does not build up
                // within the run.
                for (int32_t j = 0; j < kk; ++j)
                    out[j] = float(value + double(j) * slope);
                value += double(kk) * slope;
            } else {
                const double b = std::fabs(record->bend);
                const float* table = MultiPointEnvelope::bendCurveTable(record->bend);
                const double inverse = len == 0.0 ? 0.0 : 1.0 / len;
                double x = elapsed * inverse;
                if (x > 0.999999999999)
                    x = 0.999999999999;
                double index = x * MultiPointEnvelope::kBendTableSize;
                const double indexStep = MultiPointEnvelope::kBendTableSize * inverse;
                double lin = slope * elapsed;
                const double depth = b * record->delta;
                double sample = value;
                int32_t j = 0;
                if (kk >= 2) {
                    // Two frames at a time: the index and the line run on frame
                    // by frame as below, the curve is read and formed for both
                    // at once in the same double operations. minpd and maxpd
                    // give the clamps of the index (a NaN takes entry 0 too).
                    const __m128d top = _mm_set1_pd(double(MultiPointEnvelope::kBendTableSize - 1));
                    const __m128d zero = _mm_setzero_pd();
                    const __m128d depths = _mm_set1_pd(depth);
                    const __m128d straight = _mm_set1_pd(1.0 - b);
                    const __m128d levels = _mm_set1_pd(record->level);
                    __m128d both = zero;
                    // Five samples are done as two pairs here and one in the plain loop below,
                    // which continues from the same index and line.
                    for (; j + 2 <= kk; j += 2) {
                        const double index1 = index + indexStep;
                        const double lin1 = lin + slope;
                        const __m128d at = _mm_min_pd(_mm_max_pd(_mm_setr_pd(index, index1), zero), top);
                        // Truncates like the cast in the plain loop, so both read the same entry.
                        const __m128i whole = _mm_cvttpd_epi32(at);
                        const int32_t i0 = _mm_cvtsi128_si32(whole);
                        const int32_t i1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1));
                        const __m128d curve = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(table + i0), _mm_load_ss(table + i1)));
                        both = _mm_add_pd(_mm_add_pd(_mm_mul_pd(curve, depths), _mm_mul_pd(straight, _mm_setr_pd(lin, lin1))),
                                          levels);
                        // Writes exactly two floats, so the last pair does not run past the
                        // buffer.
                        _mm_storel_pi(reinterpret_cast<__m64*>(out + j), _mm_cvtpd_ps(both));
                        index = index1 + indexStep;
                        lin = lin1 + slope;
                    }
                    // The upper lane holds the later sample of the last pair.
                    sample = _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
                }
                for (; j < kk; ++j) {
                    int32_t i = index >= 0.0 ? (index < MultiPointEnvelope::kBendTableSize ? int32_t(index)
                                                                                           : MultiPointEnvelope::kBendTableSize - 1)
                                              : 0;
                    sample = table[i] * depth + (1.0 - b) * lin + record->level;
                    out[j] = float(sample);
                    index += indexStep;
                    lin += slope;
                }
                // Remembered so that a release can leave from the level last written.
                value = sample;
            }
            out += kk;
            n -= kk;
        }
        if (!ends)
            break;

        // Taken before segment and len are replaced, as the next segment begins exactly here.
        const double segmentEnd = segmentStart + len;
        ++segment;
        // The first pass runs up to the sustain point, later ones only to the loop end. With loop
        // start 1, loop end 2 and sustain 3, segments 0, 1, 2 play once and then 1 repeats. A
        // release leaves the running state and so ends the loop.
        if (state == kRunning && (envelope.flags & MultiPointEnvelope::kFlagLoop)) {
            if (looped && segment == envelope.loopEnd) {
                segment = envelope.loopStart;
            } else if (!looped && segment >= envelope.sustainIndex) {
                looped = true;
                segment = envelope.loopStart;
            }
        }
        releasing = false;
        // The last point only marks the end level and has no segment of its own, so reaching it
        // finishes the envelope.
        if (segment >= envelope.count - 1) {
            state = kIdle;
            segment = -1;
            if (n > 0)
                std::memset(out, 0, sizeof(float) * size_t(n));
            return true;
        }
        segmentStart = segmentEnd;
        record = &envelope.points[segment];
        // A released envelope must run on through the points behind sustain, so only an unreleased
        // one is held here.
        if (state != kReleased && segment >= envelope.sustainIndex) {
            state = kSustaining;
            value = record->level;
            for (int32_t j = 0; j < n; ++j)
                out[j] = float(value);
            return true;
        }
        elapsed = position - segmentStart;
        len = unit * record->duration;
        if (segment >= envelope.sustainIndex)
            len *= releaseScale;
        // Here even a zero length becomes one sample. Each segment thus uses up a frame, without
        // which a loop over zero-length points would never end.
        if (len < 1.0)
            len = 1.0;
        value = record->level;
        slope = record->delta / len;
    }
    return true;
}
