/*
 * Turns packed file samples, integer or float in either byte order, into floats and back. Whole
 * blocks go through the abstract converter table, whose slots each fix one layout; single samples
 * go through the inline helpers below it. Reading assembles the bytes into a signed integer or raw
 * bits, then scales by a power of two, with full scale at 1.0; float bits pass a range check
 * instead of the scaling. Writing runs the other way: scale up, replace NaN by 0, saturate, round.
 * The helpers keep no state, so they can be called in any order and from any thread.
 */
#pragma once
// Conversion kernels between the integer and float sample forms of audio
// files and the 32-bit floats voices and effects work on. The slot order of
// IntFloatConverter is a binary interface: the optional optimisation module
// implements the same table, so slots are never reordered or inserted.

#include <cmath>
#include <cstdint>
#include <cstring>

// The root of the converter interfaces.
class BaseModule
{
public:
    // Destroys the object.
    virtual void release() = 0;
    // These two slots sit between release and the first conversion, so removing either would shift
    // the position of every conversion slot.
    virtual int32_t query1() = 0;
    virtual int32_t query2() = 0;

protected:
    // Protected and non-virtual: a delete through this type does not compile, which leaves release
    // as the way to end an object, and no destructor entries appear in the function table.
    ~BaseModule() = default;
};

// The file side of each slot is an untyped pointer, since a 24-bit sample has no C++ type of its
// own. Nothing in a call reveals the real layout, so the caller must pick the slot that matches
// the data.
class IntFloatConverter : public BaseModule
{
public:
    // ---- To float. Mono: (source, destination, count, gain); pair: two
    // channels of frames of two samples into two buffers.
    virtual void s8ToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    // The count is in frames, not samples: 100 frames read 200 source bytes here and put 100
    // floats into each destination. Each channel has its own gain.
    virtual void s8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void u8ToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void u8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void s16leToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void s16lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void s16beToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void s16bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void s24leToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void s24lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void s24beToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void s24bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    // The integer 32-bit slots, here and in the from-float half, take a trailing shift that the
    // other widths lack. Code that picks a slot by format therefore cannot treat them all as one
    // signature.
    virtual void s32leToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift) = 0;
    virtual void s32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2,
                                  int32_t shift) = 0;
    virtual void s32beToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift) = 0;
    virtual void s32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2,
                                  int32_t shift) = 0;
    virtual void f32leToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void f32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;
    virtual void f32beToFloat(const void* src, float* dst, int32_t count, float gain) = 0;
    virtual void f32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) = 0;

    // ---- From float. Mono: (source, destination, count, end gain, gain step,
    // start peak, clear flag); the peak. Mix: two sources with their own gain
    // ramps summed into both destinations; the peak. Interleaved: two sources
    // into frames of two samples, a peak per channel through the pointers.
    virtual float floatToF32leClamped(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                                      int32_t clear) = 0;
    // The source pointer is not const in the from-float slots, unlike in the to-float ones, so
    // read-only sample data cannot be passed directly. The peak goes in as a start value and comes
    // back as the result, which lets a caller carry it from one block to the next.
    virtual float floatToF32beClamped(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                                      int32_t clear) = 0;
    virtual float mixToF32leClamped(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                                    float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float mixToF32beClamped(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                                    float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToS8(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                            int32_t clear) = 0;
    virtual float mixToS8(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                          float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToU8(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                            int32_t clear) = 0;
    virtual float mixToU8(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                          float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToS16le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;
    virtual float floatToS16be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;
    virtual float mixToS16le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float mixToS16be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToS24le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;
    virtual float floatToS24be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;
    virtual float mixToS24le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float mixToS24be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToS32le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear, int32_t shift) = 0;
    virtual float floatToS32be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear, int32_t shift) = 0;
    virtual float mixToS32le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear, int32_t shift) = 0;
    virtual float mixToS32be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear, int32_t shift) = 0;
    // The peaks travel through pointers here because there are two results, one per channel. This
    // group has no integer 32-bit member, and its float members exist only in the clamped form.
    virtual void interleaveToS8(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                                float step1, float step2, float* peak1, float* peak2, int32_t clear) = 0;
    virtual void interleaveToU8(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                                float step1, float step2, float* peak1, float* peak2, int32_t clear) = 0;
    virtual void interleaveToS16le(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                   float endGain2, float step1, float step2, float* peak1, float* peak2,
                                   int32_t clear) = 0;
    virtual void interleaveToS16be(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                   float endGain2, float step1, float step2, float* peak1, float* peak2,
                                   int32_t clear) = 0;
    virtual void interleaveToS24le(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                   float endGain2, float step1, float step2, float* peak1, float* peak2,
                                   int32_t clear) = 0;
    virtual void interleaveToS24be(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                   float endGain2, float step1, float step2, float* peak1, float* peak2,
                                   int32_t clear) = 0;
    virtual void interleaveToF32leClamped(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                          float endGain2, float step1, float step2, float* peak1, float* peak2,
                                          int32_t clear) = 0;
    virtual void interleaveToF32beClamped(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                          float endGain2, float step1, float step2, float* peak1, float* peak2,
                                          int32_t clear) = 0;
    // The float slots without clamping stand at the end of the table, apart from their clamped
    // counterparts, and the mix pair comes before the mono pair. The position of a slot cannot be
    // worked out from the pattern of the earlier groups.
    virtual float mixToF32le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float mixToF32be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                             float endGain2, float step1, float step2, float peak, int32_t clear) = 0;
    virtual float floatToF32le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;
    virtual float floatToF32be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                               int32_t clear) = 0;

protected:
    ~IntFloatConverter() = default;
};

// ---- Single samples, shared by the kernels and the audio file's readers.

inline constexpr float kScale8 = 1.0f / 128.0f;
// A power of two only changes a float's exponent, so the scaling loses nothing: -32768 becomes
// exactly -1.0 and 32767 becomes 32767/32768, just below 1.0.
inline constexpr float kScale16 = 1.0f / 32768.0f;
inline constexpr float kScale24 = 1.0f / 8388608.0f;
inline constexpr float kScale32 = 1.0f / 2147483648.0f;

// The narrowing to 16 bits and the signed cast extend the sign: bytes 00 80 give 0x8000, which
// becomes -32768.
inline int32_t readS16le(const uint8_t* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
inline int32_t readS16be(const uint8_t* p) { return int16_t(uint16_t(p[1] | (p[0] << 8))); }
// The three bytes are placed in the top of a 32-bit word, so that the arithmetic shift down by 8
// copies the sign bit: FF FF FF becomes 0xFFFFFF00, which is -256, and then -1. The top byte is
// widened to unsigned first, because shifting a value of 0x80 or more by 24 would overflow an int.
inline int32_t readS24le(const uint8_t* p) { return int32_t(uint32_t(p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) >> 8; }
inline int32_t readS24be(const uint8_t* p) { return int32_t(uint32_t(p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24)) >> 8; }
// Returns unsigned raw bits because the caller decides whether they are an integer or a float.
// Bytes 00 00 80 3F give 0x3F800000, which is 1.0 when taken as a float.
inline uint32_t readU32le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t readU32be(const uint8_t* p)
{
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline float bitsToFloat(uint32_t bits)
{
    float value;
    // Copying the bytes reinterprets them without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&value, &bits, 4);
    return value;
}

// A float read from a file may hold anything. What reaches a voice is a
// number within 24 dB above full scale: NaN and infinities become silence,
// larger values are clipped, so no file plays a non-finite or runaway sample.
inline constexpr float kFloatSampleLimit = 16.0f;
inline float boundedSample(float value)
{
    // NaN fails both comparisons, so it falls through to the check below together with the
    // infinities and the oversized values.
    if (value >= -kFloatSampleLimit && value <= kFloatSampleLimit)
        return value;
    // Must come before the sign test, which would turn NaN into -16 and an infinity into a full 16
    // instead of silence.
    if (!std::isfinite(value))
        return 0.0f;
    return value > 0.0f ? kFloatSampleLimit : -kFloatSampleLimit;
}
// For example, 0x41A00000 is 20.0 and comes out as 16.0, while the NaN pattern 0x7FC00000 comes
// out as 0.
inline float fileFloat(uint32_t bits) { return boundedSample(bitsToFloat(bits)); }

// One sample of `bytes` (1 to 4) bytes as a float; kind 0 is unsigned 8-bit,
// kind 2 marks 32-bit floats.
inline float sampleToFloat(const uint8_t* p, int32_t bytes, bool bigEndian, int32_t kind)
{
    // The kind matters only for one and four bytes; 16-bit and 24-bit samples are taken as signed
    // integers whatever it says.
    switch (bytes) {
    case 1:
        // Unsigned samples have their silence at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives
        // 127/128. The signed form needs no offset, only the sign from the cast.
        return kind == 0 ? float(int32_t(p[0]) - 128) * kScale8 : float(int8_t(p[0])) * kScale8;
    case 2:
        return float(bigEndian ? readS16be(p) : readS16le(p)) * kScale16;
    case 3:
        return float(bigEndian ? readS24be(p) : readS24le(p)) * kScale24;
    case 4: {
        const uint32_t bits = bigEndian ? readU32be(p) : readU32le(p);
        // A float keeps 24 significant bits, so large integers are rounded here: 0x7FFFFFFF
        // becomes 2^31 and yields exactly 1.0, which the narrower widths never reach.
        return kind == 2 ? fileFloat(bits) : float(int32_t(bits)) * kScale32;
    }
    // An unsupported width yields silence, and no byte is read.
    default:
        return 0.0f;
    }
}

// Halves away from zero; exact for any float scaled by a power of two.
inline int64_t roundHalfAway(double value)
{
    // The two branches mirror each other: 2.5 becomes 3 and -2.5 becomes -3, where floor alone
    // would give -2. The value must be finite and fit 64 bits, so callers remove NaN and saturate
    // first.
    return int64_t(value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5));
}

// A float as a 24-bit sample: scaled to 32 bits, saturated two float steps
// below 2^31, rounded and shifted down by 8.
inline int32_t floatToInt24(float value)
{
    // Double leaves room for the added half: in float, 8388609 + 0.5 would become 8388610 and
    // round wrongly.
    const double scaled = double(value) * 2147483648.0;
    if (scaled != scaled)
        return 0;
    // The limit is 2^31 - 256, which shifted down by 8 is already 0x7FFFFF, so saturating causes
    // no jump. It also keeps the cast below within 32 bits.
    if (scaled >= 2147483392.0)
        return 0x7FFFFF;
    if (scaled < -2147483648.0)
        return -0x800000;
    // The shift rounds down, not to nearest: a scaled 255 gives 0 and a scaled -1 gives -1.
    // Samples read from 24 bits come back unchanged, because they scale to exact multiples of 256.
    return int32_t(roundHalfAway(scaled)) >> 8;
}

// Rounds to the nearest step, unlike the 24-bit form: 1/65536 scales to 0.5 and becomes 1. A
// sample read from 16 bits returns to the same value.
inline int32_t floatToInt16(float value)
{
    const double scaled = double(value) * 32768.0;
    // NaN would pass both limit tests and reach the integer cast, whose result would be undefined.
    if (scaled != scaled)
        return 0;
    // 1.0 scales to 32768, one more than 16 bits can hold, so it ends at 32767; positive infinity
    // stops here too.
    if (scaled >= 32767.0)
        return 32767;
    // Exactly -32768 is allowed through and rounds to itself, so -1.0 keeps its full value.
    if (scaled < -32768.0)
        return -32768;
    return int32_t(roundHalfAway(scaled));
}
