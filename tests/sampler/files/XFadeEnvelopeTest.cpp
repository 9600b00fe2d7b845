/*
 * Tests the envelope of up to four points that is rendered into tables of 128 entries: its
 * presets, moving its points, and storing it in a binary stream and as a preset element. Most
 * checks look at the rendered table or at the public x, y and curve fields. The reading tests feed
 * damaged or partial data and expect values inside the allowed range.
 */
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/XFadeEnvelope.h"

#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <vector>

namespace {

std::vector<uint16_t> render(const XFadeEnvelope& envelope)
{
    // Filled with a marker value so that an entry the render call skips stands out.
    std::vector<uint16_t> table(128, 0xBEEF);
    envelope.renderTable16(table.data());
    return table;
}

TEST(XFadeEnvelope, NewEnvelopeRendersAStraightRise)
{
    const std::vector<uint16_t> table = render(XFadeEnvelope());
    EXPECT_EQ(table[0], 0);
    // 63 is half of 126, and half of 65535 is 32767.5, expected as 32768. The full level is
    // reached at 126 and held at 127.
    EXPECT_EQ(table[63], 32768);
    EXPECT_EQ(table[126], 65535);
    EXPECT_EQ(table[127], 65535);
    for (int32_t i = 1; i < 128; ++i)
        EXPECT_GE(table[i], table[i - 1]) << i;

    uint8_t seven[128];
    XFadeEnvelope().renderTable7(seven);
    for (int32_t i = 0; i < 128; ++i)
        EXPECT_EQ(seven[i], table[i] >> 9) << i;
}

TEST(XFadeEnvelope, PresetShapes)
{
    XFadeEnvelope envelope;
    // This shape holds its level up to entry 30, falls from there and is silent from entry 109 on.
    envelope.setPreset(2);
    const std::vector<uint16_t> table = render(envelope);
    for (int32_t i = 0; i <= 30; ++i)
        EXPECT_EQ(table[i], 32767) << i;
    EXPECT_EQ(table[70], 20130);
    for (int32_t i = 31; i < 110; ++i)
        EXPECT_LE(table[i], table[i - 1]) << i;
    for (int32_t i = 109; i < 128; ++i)
        EXPECT_EQ(table[i], 0) << i;

    XFadeEnvelope presets[XFadeEnvelope::kPresetCount];
    XFadeEnvelope::makePresetTable(presets);
    EXPECT_EQ(presets[5].x[2], 74);
    EXPECT_EQ(presets[5].y[3], 0);
    EXPECT_FLOAT_EQ(presets[5].curveIn, -0.1f);
    EXPECT_FLOAT_EQ(presets[11].curveOut, 0.4f);
    XFadeEnvelope other;
    // An index far too high is accepted and gives the same curveOut as preset 11.
    other.setPreset(99);
    EXPECT_FLOAT_EQ(other.curveOut, 0.4f);
    // Copies one element of the array over another, so slot 0 must afterwards render like preset
    // 9.
    XFadeEnvelope::setEnvelope(presets, 0, presets[9]);
    EXPECT_EQ(presets[0].x[1], 88);
    EXPECT_EQ(render(presets[0]), render(presets[9]));
}

TEST(XFadeEnvelope, SetPointKeepsTheOrder)
{
    XFadeEnvelope envelope;
    // Point 1 moves beyond point 2 and pushes it along to 100, while point 3 at 127 is not in the
    // way. The result is the position actually taken.
    EXPECT_EQ(envelope.setPoint(1, 100, -1, true), 100);
    EXPECT_EQ(envelope.x[2], 100);
    EXPECT_EQ(envelope.x[3], 127);
    // Points 1 and 2 now share position 100, so the level given to one is taken over by the other.
    envelope.setPoint(2, 100, 500, true);
    EXPECT_EQ(envelope.y[1], 500);
    EXPECT_EQ(envelope.y[2], 500);
    // Positions end at 127, so 200 is cut to that and the cut value is returned.
    EXPECT_EQ(envelope.setPoint(3, 200, -1, true), 127);
    envelope.setPoint(1, 10, -1, true);
    EXPECT_EQ(envelope.x[0], 0);
    // Moving the last point down to 5 drags points 2 and 1 along; point 0 is already lower and
    // stays.
    envelope.setPoint(3, 5, -1, true);
    EXPECT_EQ(envelope.x[2], 5);
    EXPECT_EQ(envelope.x[1], 5);
    EXPECT_EQ(envelope.x[0], 0);
    // Without keeping the order only the point moves.
    envelope.setPoint(0, 50, -1, false);
    EXPECT_EQ(envelope.x[1], 5);
    // Point 0 now stands at 50 behind point 1 at 5, and position 0 must still give the level of
    // the first point.
    EXPECT_EQ(envelope.apply(true, 0.0f), envelope.y[0]);
}

TEST(XFadeEnvelope, StreamFormAndDamagedPositions)
{
    XFadeEnvelope curve(2);
    curve.x[0] = 3;
    curve.x[1] = 120;
    curve.y[0] = 0x1234;
    curve.y[1] = 0xFFFF;
    curve.curveIn = 0.25f;
    VstMemoryStream stream;
    stream.setByteSwapped(true);
    ASSERT_TRUE(curve.writeToStream(stream));
    // Four bytes for the leading number, one position byte and two level bytes for each of the two
    // points, and two floats: 4 + 6 + 8 = 18.
    EXPECT_EQ(stream.getSize(), 4 + 2 * 3 + 8);
    const uint8_t* bytes = stream.getData();
    // All positions come first, then all levels. With swapping on, the numbers appear highest byte
    // first.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), (std::vector<uint8_t>{0, 0, 0, 1, 3, 120, 0x12, 0x34, 0xFF, 0xFF}));

    stream.rewind();
    XFadeEnvelope read(2);
    ASSERT_TRUE(read.readFromStream(stream));
    EXPECT_EQ(read.x[1], 120);
    EXPECT_EQ(read.y[0], 0x1234);
    EXPECT_FLOAT_EQ(read.curveIn, 0.25f);

    // Positions beyond the table from a damaged stream stay inside it.
    XFadeEnvelope full;
    VstMemoryStream damaged;
    full.writeToStream(damaged);
    // The positions of the four points take bytes 4 to 7, so these two writes hit the first and
    // the last point.
    damaged.getData()[4] = 200;
    damaged.getData()[7] = 255;
    damaged.rewind();
    ASSERT_TRUE(full.readFromStream(damaged));
    EXPECT_EQ(full.x[0], 127);
    EXPECT_EQ(full.x[3], 127);
    // The table is not compared; the call shows that rendering copes with the corrected points.
    render(full);

    // Shapes that are no finite number would make every level undefined: they read as straight.
    XFadeEnvelope shaped;
    shaped.curveIn = std::numeric_limits<float>::quiet_NaN();
    shaped.curveOut = std::numeric_limits<float>::infinity();
    VstMemoryStream nonFinite;
    shaped.writeToStream(nonFinite);
    nonFinite.rewind();
    XFadeEnvelope readShapes;
    ASSERT_TRUE(readShapes.readFromStream(nonFinite));
    EXPECT_EQ(readShapes.curveIn, 0.0f);
    EXPECT_EQ(readShapes.curveOut, 0.0f);
    render(readShapes);

    // A stream that ends early is reported.
    VstMemoryStream shortStream;
    // Five bytes are there, but four points need 4 + 4 * 3 + 8 = 24.
    shortStream.writeInt32(1);
    shortStream.writeUInt8(4);
    shortStream.rewind();
    EXPECT_FALSE(XFadeEnvelope().readFromStream(shortStream));
}

TEST(XFadeEnvelope, PresetElementRoundTrip)
{
    XFadeEnvelope envelope;
    envelope.setPreset(8);
    VstMemoryStream stream;
    PresetWriter writer(stream, "\t");
    envelope.storeAs(writer, "ParamCurve", 3);
    const std::string line(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    EXPECT_EQ(line, "\t<ParamCurve idx=\"3\" x0=\"20\" y0=\"0\" x1=\"50\" y1=\"32767\" x2=\"58\" y2=\"32767\" x3=\"90\" "
                    "y3=\"0\" curveIn=\"-0.100000\" curveOut=\"0.100000\"/>\n");

    // Passes the attributes of each start element to restore. The target is held by reference and
    // must outlive the parser.
    class One : public FxmlParser
    {
    public:
        One(const std::string& text, XFadeEnvelope& target) : FxmlParser(text.c_str(), int32_t(text.size())), target(target) {}
        bool characterData(const char*) override { return true; }
        bool startElement(const char* name, bool, int32_t count, const char* const* names,
                          const char* const* values) override
        {
            XmlAttributes attributes(0, name, count, names, values);
            return target.restore(attributes);
        }
        XFadeEnvelope& target;
    };
    XFadeEnvelope restored;
    One(line, restored).parse(nullptr);
    // Compares the tables rather than the fields, so the curve values only have to survive their
    // six decimals well enough to give the same levels.
    EXPECT_EQ(render(restored), render(envelope));

    // Only what the element holds changes.
    XFadeEnvelope partial;
    partial.setPreset(2);
    // Both point values are out of range and are expected at the nearest limit: -5 becomes 0 and
    // 70000 becomes 65535. The values checked after them, curveOut and x3, keep what preset 2
    // gave.
    const std::string onlyCurve = "<XFadeEnvelope curveIn=\"0.3\" x1=\"-5\" y2=\"70000\"/>";
    One(onlyCurve, partial).parse(nullptr);
    EXPECT_FLOAT_EQ(partial.curveIn, 0.3f);
    EXPECT_FLOAT_EQ(partial.curveOut, 0.1f);
    EXPECT_EQ(partial.x[1], 0);
    EXPECT_EQ(partial.y[2], 65535);
    EXPECT_EQ(partial.x[3], 110);
}

} // namespace
