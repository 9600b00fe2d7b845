// Every sample type the engine writes, against golden values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/app/AsioEngine.h"

using namespace asio;

namespace {

// Each sample type is checked by converting the same seven inputs and comparing the bytes with
// values written out by hand. The format is looked up first and the conversion then works from it,
// so the last test can also pass on the format of a failed lookup and require that nothing is
// written. Integer types must limit loud input and turn NaN into 0, while float types must pass
// both through unchanged. The inputs are addressed by position, so their order ties them to the
// expected values and the byte offsets in the tests.
const float kInputs[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f, 1.0001f, NAN};

struct IntegerCase
{
    ASIOSampleType type;
    int32_t width;
    bool bigEndian;
    // -1, -0.5, 0, 0.5, 1, just over 1, NaN
    int64_t expected[7];
};

// The negative side reaches one step further than the positive one, as in -32768 against 32767,
// except in the full 32-bit types, which are symmetric at 2147483647. The types with fewer bits in
// a 4-byte container expect small numbers, so their values sit at the low end of the container.
const IntegerCase kIntegerCases[] = {
    {ASIOSTInt16LSB, 2, false, {-32768, -16384, 0, 16383, 32767, 32767, 0}},
    {ASIOSTInt16MSB, 2, true, {-32768, -16384, 0, 16383, 32767, 32767, 0}},
    {ASIOSTInt24LSB, 3, false, {-8388608, -4194304, 0, 4194303, 8388607, 8388607, 0}},
    {ASIOSTInt24MSB, 3, true, {-8388608, -4194304, 0, 4194303, 8388607, 8388607, 0}},
    {ASIOSTInt32LSB, 4, false, {-2147483647, -1073741823, 0, 1073741823, 2147483647, 2147483647, 0}},
    {ASIOSTInt32MSB, 4, true, {-2147483647, -1073741823, 0, 1073741823, 2147483647, 2147483647, 0}},
    {ASIOSTInt32LSB16, 4, false, {-32768, -16384, 0, 16383, 32767, 32767, 0}},
    {ASIOSTInt32MSB16, 4, true, {-32768, -16384, 0, 16383, 32767, 32767, 0}},
    {ASIOSTInt32LSB18, 4, false, {-131072, -65536, 0, 65535, 131071, 131071, 0}},
    {ASIOSTInt32MSB18, 4, true, {-131072, -65536, 0, 65535, 131071, 131071, 0}},
    {ASIOSTInt32LSB20, 4, false, {-524288, -262144, 0, 262143, 524287, 524287, 0}},
    {ASIOSTInt32MSB20, 4, true, {-524288, -262144, 0, 262143, 524287, 524287, 0}},
    {ASIOSTInt32LSB24, 4, false, {-8388608, -4194304, 0, 4194303, 8388607, 8388607, 0}},
    {ASIOSTInt32MSB24, 4, true, {-8388608, -4194304, 0, 4194303, 8388607, 8388607, 0}},
};

std::vector<uint8_t> convert(ASIOSampleType type, int32_t width)
{
    AsioSampleFormat format;
    EXPECT_TRUE(asioSampleFormat(type, format)) << type;
    // Four guard bytes follow the samples: at width 3 the samples fill bytes 0 to 20 and bytes 21
    // to 24 must stay 0xEE.
    std::vector<uint8_t> out(7 * size_t(width) + 4, 0xEE);
    convertToDriver(kInputs, out.data(), 7, format);
    // Nothing is written past the last sample.
    for (size_t i = 7 * size_t(width); i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << type;
    return out;
}

} // namespace

TEST(AsioConversion, IntegerTypesLimitScaleAndSilenceNaN)
{
    for (const IntegerCase& c : kIntegerCases) {
        const std::vector<uint8_t> out = convert(c.type, c.width);
        for (int i = 0; i < 7; ++i) {
            // Read the sample in its byte order, sign-extended from its width.
            uint64_t raw = 0;
            for (int b = 0; b < c.width; ++b) {
                // The most significant byte is taken first in either order. For 0.5 as Int16LSB
                // the bytes are FF 3F, so index 1 is read before index 0 and raw becomes 0x3FFF,
                // which is 16383.
                const int at = c.bigEndian ? b : c.width - 1 - b;
                raw = raw << 8 | out[size_t(i * c.width + at)];
            }
            // At width 3 the shift is 40, which puts the sample's sign bit at bit 63 so that
            // shifting back extends it. The whole container counts: -32768 in a 4-byte type must
            // be stored as FFFF8000, with the sign carried into the upper bytes.
            const int shift = 64 - 8 * c.width;
            const int64_t value = int64_t(raw << shift) >> shift;
            EXPECT_EQ(value, c.expected[i]) << "type " << c.type << " input " << kInputs[i];
        }
    }
}

TEST(AsioConversion, TheEdgeCasesOfTheFormats)
{
    // 1.0 as Int24MSB is the bytes 7F FF FF; 0.5 as Int16LSB is 0x3FFF.
    const std::vector<uint8_t> msb24 = convert(ASIOSTInt24MSB, 3);
    // Input 4 is 1.0, and at three bytes a sample it starts at byte 12.
    EXPECT_EQ(msb24[12], 0x7F);
    EXPECT_EQ(msb24[13], 0xFF);
    EXPECT_EQ(msb24[14], 0xFF);
    const std::vector<uint8_t> lsb16 = convert(ASIOSTInt16LSB, 2);
    // Input 3 is 0.5, and at two bytes a sample it starts at byte 6, low byte first.
    EXPECT_EQ(lsb16[6], 0xFF);
    EXPECT_EQ(lsb16[7], 0x3F);
    // -1.5 is limited like -1.
    AsioSampleFormat format;
    asioSampleFormat(ASIOSTInt32LSB, format);
    const float loud[2] = {1.5f, -1.5f};
    int32_t out[2];
    convertToDriver(loud, out, 2, format);
    EXPECT_EQ(out[0], 2147483647);
    EXPECT_EQ(out[1], -2147483647);
}

TEST(AsioConversion, FloatTypesCopyUnlimited)
{
    for (ASIOSampleType type : {ASIOSTFloat32LSB, ASIOSTFloat32MSB, ASIOSTFloat64LSB, ASIOSTFloat64MSB}) {
        const bool wide = type == ASIOSTFloat64LSB || type == ASIOSTFloat64MSB;
        const bool big = type == ASIOSTFloat32MSB || type == ASIOSTFloat64MSB;
        const int32_t width = wide ? 8 : 4;
        std::vector<uint8_t> out = convert(type, width);
        for (int i = 0; i < 7; ++i) {
            uint8_t* p = out.data() + i * width;
            // Reversed in place, the bytes have the order memcpy needs on a little-endian machine.
            if (big)
                std::reverse(p, p + width);
            double value = 0.0;
            if (wide) {
                std::memcpy(&value, p, 8);
            } else {
                float f = 0.0f;
                std::memcpy(&f, p, 4);
                value = f;
            }
            // NaN equals nothing, itself included, so it needs a test of its own.
            if (std::isnan(kInputs[i]))
                EXPECT_TRUE(std::isnan(value)) << type;
            else
                EXPECT_EQ(value, double(kInputs[i])) << "type " << type << " input " << kInputs[i];
        }
    }
}

TEST(AsioConversion, UnknownTypesWriteNothing)
{
    AsioSampleFormat format;
    EXPECT_FALSE(asioSampleFormat(5, format));
    // A failed lookup must leave a width of zero, which the conversion below then receives.
    EXPECT_EQ(format.containerBits, 0);
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    convertToDriver(kInputs, out, 2, format);
    for (uint8_t b : out)
        EXPECT_EQ(b, 0xEE);
}
