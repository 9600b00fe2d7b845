/*
 * Turns four points and two shapes into levels over 128 positions, and carries such curves to and
 * from a binary stream and preset attributes. renderTable16 fills the table segment by segment
 * through level and shape, and renderTable7 narrows its result. Positions are clamped on entry
 * from outside and again when rendering, because the members are public. The point count limits
 * assign, the stream layout and the pushing in setPoint, while presets, attributes and rendering
 * use all four points.
 */
#include "sampler/files/XFadeEnvelope.h"

#include "platform/Text.h"
#include "sampler/files/VstFileStream.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

struct PresetShape
{
    uint8_t x[4];
    uint16_t y[4];
    float curveIn;
    float curveOut;
};

// The row number is the preset number. Row 5 stays at 0 up to position 20, climbs to 32767 by 70,
// holds to 74 and is back at 0 by 118.
constexpr PresetShape kPresets[XFadeEnvelope::kPresetCount] = {
    {{0, 0, 0, 127}, {0, 0, 0, 65535}, 0.0f, 0.0f},
    {{0, 0, 0, 127}, {65535, 65535, 65535, 0}, 0.0f, 0.0f},
    {{0, 30, 30, 110}, {32767, 32767, 32767, 0}, 0.0f, 0.1f},
    {{30, 110, 110, 127}, {0, 32767, 32767, 32767}, -0.1f, 0.0f},
    {{0, 30, 30, 70}, {32767, 32767, 32767, 0}, 0.0f, 0.1f},
    {{20, 70, 74, 118}, {0, 32767, 32767, 0}, -0.1f, 0.1f},
    {{60, 118, 118, 127}, {0, 32767, 32767, 32767}, -0.1f, 0.0f},
    {{0, 20, 20, 60}, {32767, 32767, 32767, 0}, 0.0f, 0.1f},
    {{20, 50, 58, 90}, {0, 32767, 32767, 0}, -0.1f, 0.1f},
    {{50, 88, 88, 123}, {0, 32767, 32767, 0}, -0.1f, 0.1f},
    {{80, 118, 118, 127}, {0, 32767, 32767, 32767}, -0.1f, 0.0f},
    {{0, 0, 0, 127}, {0, 0, 0, 65535}, 0.0f, 0.4f},
};

const char* const kPositionNames[4] = {"x0", "x1", "x2", "x3"};
const char* const kLevelNames[4] = {"y0", "y1", "y2", "y3"};

// The cast truncates, so adding 0.5 rounds a non-negative sum to the nearest level: delta 65535,
// base 0, curve 0 and t 0.5 give 32768.0, hence 32768.
int32_t level(int32_t delta, float curve, double t, int32_t base)
{
    return int32_t(delta * XFadeEnvelope::shape(curve, t) + base + 0.5);
}

// Positions read from outside (or set by hand) never reach past the table.
// A shape from a file that is not a finite number would make every level undefined.
float finiteShape(float shape)
{
    return std::isfinite(shape) ? shape : 0.0f;
}

int32_t clampPosition(int32_t position)
{
    return position < 0 ? 0 : position > 127 ? 127 : position;
}

} // namespace

XFadeEnvelope::XFadeEnvelope(int32_t pointCount)
    : x{0, 0, 0, 127}, y{0, 0, 0, 65535}, count(pointCount == 2 ? 2 : 4)
{
}

// Both branches run from 0 to 1, and curve 0 gives t itself. At t = 0.5, curve 0.1 gives about
// 0.38 and curve -0.1 about 0.62. Keep t within 0 to 1: beyond it pow can meet a negative base
// with a fractional exponent and return NaN.
double XFadeEnvelope::shape(float curve, double t)
{
    if (curve > 0.0f)
        return std::pow(t, 4.0 * curve + 1.0);
    return 1.0 - std::pow(1.0 - t, 1.0 - 4.0 * curve);
}

// The target's own count decides: with two points, its points 2 and 3 keep their values.
void XFadeEnvelope::assign(const XFadeEnvelope& other)
{
    for (int32_t i = 0; i < count; ++i) {
        x[i] = other.x[i];
        y[i] = other.y[i];
    }
    curveIn = other.curveIn;
    curveOut = other.curveOut;
}

// Moving point 1 of the positions 0, 30, 30, 110 to 50 drags point 2 along: 0, 50, 50, 110. A
// point outside 0 to 3 changes nothing and answers 0.
int32_t XFadeEnvelope::setPoint(int32_t point, int32_t position, int32_t newLevel, bool keepOrder)
{
    if (point < 0 || point > 3)
        return 0;
    position = clampPosition(position);
    if (keepOrder) {
        if (point < count - 1 && x[point + 1] < position) {
            // Stored before the push, so the neighbour's check back finds an equal position and
            // does not return here.
            x[point] = uint8_t(position);
            setPoint(point + 1, position, -1, true);
        }
        if (newLevel != -1 && (point == 1 || point == 2))
            y[point == 1 ? 2 : 1] = uint16_t(newLevel);
        if (point > 0 && position < x[point - 1]) {
            x[point] = uint8_t(position);
            setPoint(point - 1, position, -1, true);
        }
    }
    x[point] = uint8_t(position);
    if (newLevel != -1)
        y[point] = uint16_t(newLevel);
    return x[point];
}

int32_t XFadeEnvelope::apply(bool fadeIn, float t) const
{
    if (fadeIn)
        return level(int32_t(y[1]) - int32_t(y[0]), curveIn, t, y[0]);
    return level(int32_t(y[3]) - int32_t(y[2]), curveOut, t, y[2]);
}

void XFadeEnvelope::renderTable16(uint16_t* table) const
{
    const int32_t x0 = clampPosition(x[0]), x1 = clampPosition(x[1]);
    const int32_t x2 = clampPosition(x[2]), x3 = clampPosition(x[3]);
    for (int32_t i = 0; i <= x0; ++i)
        table[i] = y[0];
    if (x1 != x0) {
        // The n entries from x0 to x1 - 1 spread over t = 0 to 1, so the fade is complete one step
        // before x1: from 20 to 70, entry 69 has t = 49 / 49. A width of 1 is kept apart because n
        // - 1 would be a zero divisor.
        const int32_t n = x1 - x0;
        if (n == 1)
            table[x1] = y[1];
        for (int32_t j = 0; n > 1 && j < n; ++j)
            table[x0 + j] = uint16_t(level(int32_t(y[1]) - int32_t(y[0]), curveIn, double(j) / (n - 1), y[0]));
    }
    for (int32_t i = x1; i <= x2; ++i)
        table[i] = y[1];
    if (x3 != x2) {
        const int32_t n = x3 - x2;
        if (n == 1)
            table[x3] = y[3];
        for (int32_t j = 0; n > 1 && j < n; ++j)
            table[x2 + j] = uint16_t(level(int32_t(y[3]) - int32_t(y[2]), curveOut, double(j) / (n - 1), y[2]));
    }
    for (int32_t i = x3; i < 128; ++i)
        table[i] = y[3];
}

void XFadeEnvelope::renderTable7(uint8_t* table) const
{
    uint16_t levels[128];
    renderTable16(levels);
    // Dropping nine bits maps 65535 to 127 and 32767 to 63.
    for (int32_t i = 0; i < 128; ++i)
        table[i] = uint8_t(levels[i] >> 9);
}

// The point count is not written, so the envelope that reads must have been built with the same
// one.
bool XFadeEnvelope::writeToStream(VstFileStream& stream) const
{
    bool ok = stream.writeInt32(1);
    for (int32_t i = 0; i < count; ++i)
        ok = stream.writeUInt8(x[i]) && ok;
    for (int32_t i = 0; i < count; ++i)
        ok = stream.writeUInt16(y[i]) && ok;
    ok = stream.writeFloat(curveIn) && ok;
    ok = stream.writeFloat(curveOut) && ok;
    return ok;
}

// Values read before a failure stay, so false can mean a partly replaced envelope.
bool XFadeEnvelope::readFromStream(VstFileStream& stream)
{
    int32_t version = 0;
    bool ok = stream.readInt32(&version);
    for (int32_t i = 0; ok && i < count; ++i) {
        uint8_t position = 0;
        ok = stream.readUInt8(&position);
        if (ok)
            x[i] = uint8_t(clampPosition(position));
    }
    for (int32_t i = 0; ok && i < count; ++i)
        ok = stream.readUInt16(&y[i]);
    ok = ok && stream.readFloat(&curveIn) && stream.readFloat(&curveOut);
    curveIn = finiteShape(curveIn);
    curveOut = finiteShape(curveOut);
    return ok;
}

// Text that does not parse counts as absent. Levels are clamped before they are narrowed: 70000
// becomes 65535, where a bare cast would give 4464.
bool XFadeEnvelope::restore(IPresetRestoreCallback& element)
{
    for (int32_t i = 0; i < 4; ++i) {
        int32_t value = 0;
        if (const char* text = element.findValue(kPositionNames[i]);
            text && platform::parseInt32(text, value).consumed > 0)
            x[i] = uint8_t(clampPosition(value));
        if (const char* text = element.findValue(kLevelNames[i]);
            text && platform::parseInt32(text, value).consumed > 0)
            y[i] = uint16_t(value < 0 ? 0 : value > 65535 ? 65535 : value);
    }
    double value = 0.0;
    if (const char* text = element.findValue("curveIn"); text && platform::parseDouble(text, value).consumed > 0)
        curveIn = finiteShape(float(value));
    if (const char* text = element.findValue("curveOut"); text && platform::parseDouble(text, value).consumed > 0)
        curveOut = finiteShape(float(value));
    return true;
}

bool XFadeEnvelope::store(IPresetStoreCallback& writer)
{
    return storeAs(writer, getClassName(), 0);
}

bool XFadeEnvelope::storeAs(IPresetStoreCallback& writer, const char* elementName, int32_t index) const
{
    std::string texts[11];
    texts[0] = platform::formatInt(index);
    for (int32_t i = 0; i < 4; ++i) {
        texts[1 + 2 * i] = platform::formatInt(x[i]);
        texts[2 + 2 * i] = platform::formatInt(y[i]);
    }
    texts[9] = platform::formatDouble(curveIn, 'f', 6);
    texts[10] = platform::formatDouble(curveOut, 'f', 6);
    const char* const names[11] = {"idx", "x0", "y0", "x1", "y1", "x2", "y2", "x3", "y3", "curveIn", "curveOut"};
    // Filled once every string is final, since a later change could move its text; the pointers
    // last only until this call returns.
    const char* values[11];
    for (int32_t i = 0; i < 11; ++i)
        values[i] = texts[i].c_str();
    writer.writeElement(elementName, 11, names, values);
    return true;
}

void XFadeEnvelope::setPreset(int32_t preset)
{
    const PresetShape& shapeOf = kPresets[preset >= 0 && preset < kPresetCount ? preset : kPresetCount - 1];
    std::memcpy(x, shapeOf.x, sizeof x);
    std::memcpy(y, shapeOf.y, sizeof y);
    curveIn = shapeOf.curveIn;
    curveOut = shapeOf.curveOut;
}

void XFadeEnvelope::makePresetTable(XFadeEnvelope* envelopes)
{
    for (int32_t i = 0; i < kPresetCount; ++i) {
        envelopes[i] = XFadeEnvelope(4);
        envelopes[i].setPreset(i);
    }
}

// Copies all four points whatever the counts, unlike assign; the target keeps its count.
void XFadeEnvelope::setEnvelope(XFadeEnvelope* envelopes, int32_t index, const XFadeEnvelope& source)
{
    XFadeEnvelope& target = envelopes[index];
    std::memcpy(target.x, source.x, sizeof target.x);
    std::memcpy(target.y, source.y, sizeof target.y);
    target.curveIn = source.curveIn;
    target.curveOut = source.curveOut;
}
