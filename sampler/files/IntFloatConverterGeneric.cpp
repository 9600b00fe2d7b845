/*
 * Converts audio samples between packed 8-, 16-, 24- and 32-bit formats and floats, in both
 * directions. On the way in, a reader type given as template argument turns bytes into a value,
 * which toFloat or pairToFloat multiplies by the format's scale and the gain; the 32-bit formats
 * have loops of their own. On the way out, an encoder object handed to fromFloat, mixFromFloat or
 * interleaveFromFloat stores each sample and supplies the scaled value that feeds the peak. The
 * member functions further down pick the reader or encoder. Nothing is kept between calls, so a
 * gain ramp or a peak continues only through the values the caller passes in again.
 */
#include "sampler/files/IntFloatConverterGeneric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---------------------------------------------------------------------------
// To float. A reader turns the sample at a byte address into its integer or
// float value before the scale.

struct S8 { static constexpr int kBytes = 1; static float read(const uint8_t* p) { return float(int8_t(p[0])); } };
// Unsigned bytes have their middle at 128: 0 reads as -128, 128 as 0 and 255 as 127. That is the
// range of S8, so both share kScale8.
struct U8 { static constexpr int kBytes = 1; static float read(const uint8_t* p) { return float(int32_t(p[0]) - 128); } };
struct S16le
{
    static constexpr int kBytes = 2;
    static float read(const uint8_t* p)
    {
        int16_t value;
        // A copy instead of a cast pointer, since a sample may start at an odd address.
        std::memcpy(&value, p, 2);
        // The copied bytes are in file order, so a big-endian host has to swap them to get the
        // value.
        if constexpr (std::endian::native == std::endian::big)
            value = int16_t(__builtin_bswap16(uint16_t(value)));
        return float(value);
    }
};
// This reader has no special round in toFloat and takes the plain loops there.
struct S16be { static constexpr int kBytes = 2; static float read(const uint8_t* p) { return float(readS16be(p)); } };
// In toFloat this reader serves just the zero to three samples left after the word rounds;
// pairToFloat uses it for every sample.
struct S24le { static constexpr int kBytes = 3; static float read(const uint8_t* p) { return float(readS24le(p)); } };
// A 24-bit integer fits the 24-bit significand of a float, so the value is exact until the scale
// and gain are applied.
struct S24be { static constexpr int kBytes = 3; static float read(const uint8_t* p) { return float(readS24be(p)); } };

// Four samples a round, then the rest one by one. Every round reads its
// samples before it writes, and a source lying in the tail of the
// destination's area is never overtaken.
inline uint32_t loadLE32(const uint8_t* p)
{
    uint32_t word;
    // Packed 24-bit samples can begin at any byte address, so the word is copied; a cast pointer
    // would demand alignment.
    std::memcpy(&word, p, 4);
    // The shifts in the 24-bit rounds count on p[0] being the lowest byte of the word, which the
    // swap restores on a big-endian host.
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap32(word);
    return word;
}

// The index i runs on through the loops below, each starting where the one before stopped. Ten
// S24le samples, for example, take two word rounds (i = 0 and 4), skip the general rounds because
// 8 + 4 > 10, and leave samples 8 and 9 to the last loop. A count of zero or less writes nothing.
template <class R>
void toFloat(const void* source, float* dst, int32_t count, float scale, float gain)
{
    const auto* src = static_cast<const uint8_t*>(source);
    int32_t i = 0;
    if constexpr (std::is_same_v<R, S24le>) {
        // Four packed samples are three words: three loads instead of twelve.
        for (; i + 4 <= count; i += 4) {
            // Twelve bytes, exactly four samples, so the three loads never reach past the samples
            // of this round.
            const uint8_t* p = src + 3 * i;
            const uint32_t w0 = loadLE32(p);
            const uint32_t w1 = loadLE32(p + 4);
            const uint32_t w2 = loadLE32(p + 8);
            // Bytes 0 to 2. The left shift drops byte 3 and puts the sample's sign bit at bit 31;
            // the signed right shift then spreads it. Bytes FF FF FF give 0xFFFFFF00 and then -1.
            const float a = float(int32_t(w0 << 8) >> 8);
            // Bytes 3 to 5: byte 3 comes from the top of w0, bytes 4 and 5 from the bottom of w1.
            // Byte 2 is still in the low eight bits and falls out in the shift by 8.
            const float b = float(int32_t(w0 >> 16 | w1 << 16) >> 8);
            // Bytes 6 to 8: two from the top of w1 and one from the bottom of w2, with byte 5
            // shifted out.
            const float c = float(int32_t(w1 >> 8 | w2 << 24) >> 8);
            // Bytes 9 to 11 already fill the upper 24 bits of w2, so shifting out byte 8 is
            // enough.
            const float d = float(int32_t(w2) >> 8);
            dst[i + 0] = a * scale * gain;
            dst[i + 1] = b * scale * gain;
            dst[i + 2] = c * scale * gain;
            dst[i + 3] = d * scale * gain;
        }
    }
#if defined(__SSE2__)
    // Little-endian hosts only, because the vector load takes the words in memory order without a
    // swap.
    if constexpr (std::is_same_v<R, S16le> && std::endian::native == std::endian::little) {
        // The same rounds of four in SSE2: the streams of 16-bit files
        // convert every window refill of every voice through here.
        const __m128 s = _mm_set1_ps(scale);
        const __m128 g = _mm_set1_ps(gain);
        for (; i + 4 <= count; i += 4) {
            // Loads eight bytes, the four samples of this round and no more, from an address of
            // any alignment.
            const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + 2 * i));
            // Pairing each word with itself fills both halves of a 32-bit lane, and the arithmetic
            // shift leaves the upper copy sign-extended: 0xFFFE becomes 0xFFFEFFFE, then
            // 0xFFFFFFFE, which is -2.
            const __m128i values = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
            // Scale first, then gain, as in the scalar loops, so a sample rounds the same way
            // whichever loop it falls into. The unaligned store puts no demand on dst.
            _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_mul_ps(_mm_cvtepi32_ps(values), s), g));
        }
    }
#endif
    // After a special round above, fewer than four samples remain and this loop does not run.
    for (; i + 4 <= count; i += 4) {
        // All four reads must stay ahead of the writes. With eight 16-bit samples in the tail of a
        // 32-byte area, the source starts at byte 16; the second round reads bytes 24 to 31 and
        // then writes 16 to 31, so a read placed after the first writes could meet a float instead
        // of a sample.
        const float a = R::read(src + (i + 0) * R::kBytes);
        const float b = R::read(src + (i + 1) * R::kBytes);
        const float c = R::read(src + (i + 2) * R::kBytes);
        const float d = R::read(src + (i + 3) * R::kBytes);
        dst[i + 0] = a * scale * gain;
        dst[i + 1] = b * scale * gain;
        dst[i + 2] = c * scale * gain;
        dst[i + 3] = d * scale * gain;
    }
    // One sample is read and then written, so the leftovers keep the same overlap rule.
    for (; i < count; ++i)
        dst[i] = R::read(src + i * R::kBytes) * scale * gain;
}

// Splits interleaved frames into two arrays, each with its own gain. The second sample of a frame
// is read after the first float is written, so neither destination may cover source bytes still to
// be read; the overlap allowed in toFloat does not extend to this loop.
template <class R>
void pairToFloat(const void* source, float* dst1, float* dst2, int32_t frames, float scale, float gain1, float gain2)
{
    const auto* src = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < frames; ++i, src += 2 * R::kBytes) {
        dst1[i] = R::read(src) * scale * gain1;
        dst2[i] = R::read(src + R::kBytes) * scale * gain2;
    }
}

// Moves a sample held in the low bits up to full scale before converting. With shift 8, 0x00FFFFFF
// becomes 0xFFFFFF00, which is -256, the 24-bit value -1 in 32-bit units.
float s32Sample(uint32_t bits, int32_t shift)
{
    // The shift is done on unsigned bits, so what leaves at the top is simply dropped, and the
    // mask keeps the distance within 0 to 31: a shift of 32 acts as 0. Values with more than 24
    // significant bits are rounded by the float conversion.
    return float(int32_t(bits << (shift & 31))) * kScale32;
}

// The byte order is a template argument, so it is settled at compile time and not tested per
// sample. Source and float have the same size, and each sample is read before its float is
// written, so converting in place works.
template <bool kBig>
void s32ToFloat(const void* source, float* dst, int32_t count, float gain, int32_t shift)
{
    const auto* src = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < count; ++i, src += 4)
        dst[i] = s32Sample(kBig ? readU32be(src) : readU32le(src), shift) * gain;
}

// A frame is eight bytes, the second channel at offset 4; one shift applies to both channels.
template <bool kBig>
void s32PairToFloat(const void* source, float* dst1, float* dst2, int32_t frames, float gain1, float gain2,
                    int32_t shift)
{
    const auto* src = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < frames; ++i, src += 8) {
        dst1[i] = s32Sample(kBig ? readU32be(src) : readU32le(src), shift) * gain1;
        dst2[i] = s32Sample(kBig ? readU32be(src + 4) : readU32le(src + 4), shift) * gain2;
    }
}

// No integer scale here: the file already holds float values, and fileFloat turns their 32 bits
// into a float.
template <bool kBig>
float f32Sample(const uint8_t* p)
{
    return fileFloat(kBig ? readU32be(p) : readU32le(p));
}

template <bool kBig>
void f32ToFloat(const void* source, float* dst, int32_t count, float gain)
{
    const auto* src = static_cast<const uint8_t*>(source);
    // A gain of exactly 1 bypasses the multiplication, so the value from fileFloat is stored as it
    // came.
    for (int32_t i = 0; i < count; ++i, src += 4)
        dst[i] = gain == 1.0f ? f32Sample<kBig>(src) : f32Sample<kBig>(src) * gain;
}

template <bool kBig>
void f32PairToFloat(const void* source, float* dst1, float* dst2, int32_t frames, float gain1, float gain2)
{
    const auto* src = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < frames; ++i, src += 8) {
        // Each channel tests its own gain, so one may pass unmultiplied while the other is scaled.
        dst1[i] = gain1 == 1.0f ? f32Sample<kBig>(src) : f32Sample<kBig>(src) * gain1;
        dst2[i] = gain2 == 1.0f ? f32Sample<kBig>(src + 4) : f32Sample<kBig>(src + 4) * gain2;
    }
}

// ---------------------------------------------------------------------------
// From float. An encoder scales a value (sample x gain), stores it saturated
// and tracks the peak in scaled units.

void putBytes(uint8_t* p, uint32_t value, int bytes, bool big)
{
    // Byte k of the value, counted from the lowest, goes to position k or to its mirror. 0x123456
    // in three bytes becomes 56 34 12, or 12 34 56 when big is set. Since the shifts work on the
    // value, host byte order and alignment play no part. Higher bytes are dropped, which is why
    // negative numbers can be passed as uint32_t.
    for (int k = 0; k < bytes; ++k)
        p[big ? bytes - 1 - k : k] = uint8_t(value >> (8 * k));
}

// Like the other encoders, it offers bytes, scale, scaled and store, which the templates below
// call by name without a base class. Here clamp affects only what is stored; scaled ignores it, so
// a clamped signal still reports a peak above 1.
struct EncF32
{
    bool big;
    bool clamp;
    int bytes() const { return 4; }
    double scale() const { return 1.0; }
    double scaled(float sample, float gain) const { return double(sample * gain); }
    void store(uint8_t* p, float sample, float gain) const
    {
        float value = sample * gain;
        // A NaN fails both comparisons and is stored as NaN, with or without clamp.
        if (clamp)
            value = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
        uint32_t bits;
        // Takes the float's bit pattern unchanged; putBytes then only has to order the bytes.
        std::memcpy(&bits, &value, 4);
        putBytes(p, bits, 4, big);
    }
};

struct EncS8
{
    int bytes() const { return 1; }
    double scale() const { return 128.0; }
    // Not limited to the byte range, so the peak shows how far a signal went over.
    double scaled(float sample, float gain) const { return double(sample * gain) * 128.0; }
    void store(uint8_t* p, float sample, float gain) const
    {
        // The cast below cuts towards zero: 0.5 gives 64, while scaled values between -1 and 1
        // give 0. Full scale, 1.0, gives 128 and is held at 127.
        const double value = scaled(sample, gain);
        int32_t out = 0;
        // The limits are tested before the cast because converting a double outside the int32_t
        // range is undefined. A NaN fails every test, including the comparison with itself, and
        // leaves out at 0.
        if (value >= 127.0)
            out = 127;
        else if (value < -128.0)
            out = -128;
        else if (value == value)
            out = int32_t(value);
        p[0] = uint8_t(out);
    }
};

// Unsigned bytes carry the offset inside the gain: (sample + 1) x gain x 128.
struct EncU8
{
    int bytes() const { return 1; }
    double scale() const { return 128.0; }
    // At gain 1 a sample of 0 gives 128 and a sample of 0.25 gives 160.
    double scaled(float sample, float gain) const { return double((sample + 1.0f) * gain) * 128.0; }
    void store(uint8_t* p, float sample, float gain) const
    {
        // Values of 255 and more end at 255, as a sample of 1.0 does with 256. Negative values and
        // NaN fail both tests and keep the 0.
        const double value = scaled(sample, gain);
        int32_t out = 0;
        if (value >= 255.0)
            out = 255;
        else if (value > 0.0)
            out = int32_t(value);
        p[0] = uint8_t(out);
    }
};

struct EncS16
{
    bool big;
    int bytes() const { return 2; }
    double scale() const { return 32768.0; }
    double scaled(float sample, float gain) const { return double(sample * gain) * 32768.0; }
    void store(uint8_t* p, float sample, float gain) const
    {
        // The integer comes from floatToInt16, so scaled serves the peak alone. Only the low two
        // bytes are written: a result of -2 becomes FE FF in little-endian order.
        putBytes(p, uint32_t(floatToInt16(sample * gain)), 2, big);
    }
};

struct EncS24
{
    bool big;
    int bytes() const { return 3; }
    // A full-scale factor of 2^31 although three bytes are stored: it is used for the peak alone,
    // where unscalePeak divides it out again.
    double scale() const { return 2147483648.0; }
    double scaled(float sample, float gain) const { return double(sample * gain) * 2147483648.0; }
    void store(uint8_t* p, float sample, float gain) const
    {
        putBytes(p, uint32_t(floatToInt24(sample * gain)), 3, big);
    }
};

struct EncS32
{
    bool big;
    int32_t shift;
    int bytes() const { return 4; }
    // Full scale for the bits that are used: shift 8 leaves 24 of them and gives 2^23 = 8388608.
    // It mirrors s32Sample, which shifts the same samples back up.
    double scale() const { return std::ldexp(1.0, 31 - (shift & 31)); }
    double scaled(float sample, float gain) const { return double(sample * gain) * scale(); }
    void store(uint8_t* p, float sample, float gain) const
    {
        // With shift 8, a value of 8388608 or more is stored as 0x7FFFFFFF >> 8 = 8388607 and one
        // below -8388608 as -8388608. The signed shift fills the unused upper bits with the sign.
        // A NaN is stored as 0.
        const double limit = scale();
        const double value = scaled(sample, gain);
        int32_t out = 0;
        if (value >= limit)
            out = int32_t(0x7FFFFFFF) >> (shift & 31);
        else if (value < -limit)
            out = int32_t(INT32_MIN) >> (shift & 31);
        else if (value == value)
            out = int32_t(roundHalfAway(value));
        putBytes(p, uint32_t(out), 4, big);
    }
};

// The peak as the caller sees it, from the tracked scaled value.
template <class E>
float unscalePeak(const E& enc, double tracked)
{
    return float(tracked / enc.scale());
}
// Being no template, this overload is preferred for EncU8 and also takes the offset off again: a
// peak of 0.5 goes in as 192, and 192 / 128 - 1 gives 0.5 back.
float unscalePeak(const EncU8&, double tracked)
{
    return float(tracked / 128.0 - 1.0);
}
// Puts the caller's peak into the units of the samples it will be compared with. For EncU8 a peak
// of 0 starts at 128, the level of silence.
template <class E>
double scalePeak(const E& enc, float peak)
{
    return std::fabs(enc.scaled(peak, 1.0f));
}

// Encodes one array under a linear gain ramp and returns the larger of the incoming peak and this
// block's peak, so passing the result to the next call gives a running maximum. The source is not
// const because clear may zero it.
template <class E>
float fromFloat(const E& enc, float* src, void* destination, int32_t count, float endGain, float step, float peak,
                int32_t clear)
{
    auto* dst = static_cast<uint8_t*>(destination);
    double tracked = scalePeak(enc, peak);
    // Works back from the end gain. With count 4, step 0.25 and end gain 1 this is 0, and the
    // samples get 0.25, 0.5, 0.75 and 1. A step of 0 holds the gain steady.
    float gain = endGain - float(count) * step;
    for (int32_t i = 0; i < count; ++i) {
        // Stepping before use makes the last sample land on endGain, up to float rounding, ready
        // for the next block to go on from there.
        gain += step;
        // The order of the arguments matters: std::max returns its first when the comparison
        // fails, so a NaN sample leaves the tracked peak alone.
        tracked = std::max(tracked, std::fabs(enc.scaled(src[i], gain)));
        enc.store(dst + i * enc.bytes(), src[i], gain);
    }
    // Clearing comes after encoding, so a destination sharing memory with src would be zeroed too.
    // The count test keeps a negative count from turning into a huge size_t.
    if (clear && count > 0)
        std::memset(src, 0, size_t(count) * sizeof(float));
    return unscalePeak(enc, tracked);
}

// Sums two sources under separate ramps and stores the same encoded value in up to two
// destinations. With both destinations null it still tracks the peak and clears the sources.
template <class E>
float mixFromFloat(const E& enc, float* src1, float* src2, void* destination1, void* destination2, int32_t count,
                   float endGain1, float endGain2, float step1, float step2, float peak, int32_t clear)
{
    auto* dst1 = static_cast<uint8_t*>(destination1);
    auto* dst2 = static_cast<uint8_t*>(destination2);
    double tracked = scalePeak(enc, peak);
    float gain1 = endGain1 - float(count) * step1;
    float gain2 = endGain2 - float(count) * step2;
    for (int32_t i = 0; i < count; ++i) {
        gain1 += step1;
        gain2 += step2;
        // The gains are already in the sum, so the encoder is called with gain 1. The limit
        // applies to the sum: 0.8 and 0.6 at gain 1 give a peak near 1.4, whatever the format can
        // store.
        const float value = gain1 * src1[i] + gain2 * src2[i];
        tracked = std::max(tracked, std::fabs(enc.scaled(value, 1.0f)));
        if (dst1)
            enc.store(dst1 + i * enc.bytes(), value, 1.0f);
        if (dst2)
            enc.store(dst2 + i * enc.bytes(), value, 1.0f);
    }
    if (clear && count > 0) {
        std::memset(src1, 0, size_t(count) * sizeof(float));
        std::memset(src2, 0, size_t(count) * sizeof(float));
    }
    return unscalePeak(enc, tracked);
}

// Keeps the two channels apart: separate ramps and peaks, with only the output shared. The peaks
// are in-out pointers, and a null one starts at 0 and is not written back.
template <class E>
void interleaveFromFloat(const E& enc, float* src1, float* src2, void* destination, int32_t frames, float endGain1,
                         float endGain2, float step1, float step2, float* peak1, float* peak2, int32_t clear)
{
    auto* dst = static_cast<uint8_t*>(destination);
    double tracked1 = scalePeak(enc, peak1 ? *peak1 : 0.0f);
    double tracked2 = scalePeak(enc, peak2 ? *peak2 : 0.0f);
    float gain1 = endGain1 - float(frames) * step1;
    float gain2 = endGain2 - float(frames) * step2;
    const int bytes = enc.bytes();
    for (int32_t i = 0; i < frames; ++i) {
        gain1 += step1;
        gain2 += step2;
        tracked1 = std::max(tracked1, std::fabs(enc.scaled(src1[i], gain1)));
        tracked2 = std::max(tracked2, std::fabs(enc.scaled(src2[i], gain2)));
        // For three-byte samples, frame 5 starts at byte 30 and its second channel at byte 33.
        enc.store(dst + (2 * i) * bytes, src1[i], gain1);
        enc.store(dst + (2 * i + 1) * bytes, src2[i], gain2);
    }
    if (peak1)
        *peak1 = unscalePeak(enc, tracked1);
    if (peak2)
        *peak2 = unscalePeak(enc, tracked2);
    if (clear && frames > 0) {
        std::memset(src1, 0, size_t(frames) * sizeof(float));
        std::memset(src2, 0, size_t(frames) * sizeof(float));
    }
}

} // namespace

void IntFloatConverterGeneric::convertToFloat(const void* src, float* dst, int32_t count, int32_t bytes,
                                              bool bigEndian, int32_t kind)
{
    // The width decides first; kind is looked at only for one and four bytes, and byte order only
    // for two and more. Any other width leaves dst untouched.
    switch (bytes) {
    case 1:
        if (kind == 0)
            toFloat<U8>(src, dst, count, kScale8, 1.0f);
        else
            toFloat<S8>(src, dst, count, kScale8, 1.0f);
        break;
    case 2:
        if (bigEndian)
            toFloat<S16be>(src, dst, count, kScale16, 1.0f);
        else
            toFloat<S16le>(src, dst, count, kScale16, 1.0f);
        break;
    case 3:
        if (bigEndian)
            toFloat<S24be>(src, dst, count, kScale24, 1.0f);
        else
            toFloat<S24le>(src, dst, count, kScale24, 1.0f);
        break;
    case 4:
        // Any kind except 2 is read as full-range integers, hence the shift of 0.
        if (kind == 2) {
            if (bigEndian)
                f32ToFloat<true>(src, dst, count, 1.0f);
            else
                f32ToFloat<false>(src, dst, count, 1.0f);
        } else if (bigEndian) {
            s32ToFloat<true>(src, dst, count, 1.0f, 0);
        } else {
            s32ToFloat<false>(src, dst, count, 1.0f, 0);
        }
        break;
    default:
        break;
    }
}

// ---- To float

void IntFloatConverterGeneric::s8ToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<S8>(src, dst, count, kScale8, gain);
}
void IntFloatConverterGeneric::s8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                                             float gain2)
{
    pairToFloat<S8>(src, dst1, dst2, frames, kScale8, gain1, gain2);
}
void IntFloatConverterGeneric::u8ToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<U8>(src, dst, count, kScale8, gain);
}
void IntFloatConverterGeneric::u8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                                             float gain2)
{
    pairToFloat<U8>(src, dst1, dst2, frames, kScale8, gain1, gain2);
}
void IntFloatConverterGeneric::s16leToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<S16le>(src, dst, count, kScale16, gain);
}
void IntFloatConverterGeneric::s16lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    pairToFloat<S16le>(src, dst1, dst2, frames, kScale16, gain1, gain2);
}
void IntFloatConverterGeneric::s16beToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<S16be>(src, dst, count, kScale16, gain);
}
void IntFloatConverterGeneric::s16bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    pairToFloat<S16be>(src, dst1, dst2, frames, kScale16, gain1, gain2);
}
void IntFloatConverterGeneric::s24leToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<S24le>(src, dst, count, kScale24, gain);
}
void IntFloatConverterGeneric::s24lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    pairToFloat<S24le>(src, dst1, dst2, frames, kScale24, gain1, gain2);
}
void IntFloatConverterGeneric::s24beToFloat(const void* src, float* dst, int32_t count, float gain)
{
    toFloat<S24be>(src, dst, count, kScale24, gain);
}
void IntFloatConverterGeneric::s24bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    pairToFloat<S24be>(src, dst1, dst2, frames, kScale24, gain1, gain2);
}
// The shift is passed on unmasked, since s32Sample limits it itself.
void IntFloatConverterGeneric::s32leToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    s32ToFloat<false>(src, dst, count, gain, shift);
}
void IntFloatConverterGeneric::s32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2, int32_t shift)
{
    s32PairToFloat<false>(src, dst1, dst2, frames, gain1, gain2, shift);
}
void IntFloatConverterGeneric::s32beToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift)
{
    s32ToFloat<true>(src, dst, count, gain, shift);
}
void IntFloatConverterGeneric::s32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2, int32_t shift)
{
    s32PairToFloat<true>(src, dst1, dst2, frames, gain1, gain2, shift);
}
void IntFloatConverterGeneric::f32leToFloat(const void* src, float* dst, int32_t count, float gain)
{
    f32ToFloat<false>(src, dst, count, gain);
}
void IntFloatConverterGeneric::f32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    f32PairToFloat<false>(src, dst1, dst2, frames, gain1, gain2);
}
void IntFloatConverterGeneric::f32beToFloat(const void* src, float* dst, int32_t count, float gain)
{
    f32ToFloat<true>(src, dst, count, gain);
}
void IntFloatConverterGeneric::f32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames,
                                                float gain1, float gain2)
{
    f32PairToFloat<true>(src, dst1, dst2, frames, gain1, gain2);
}

// ---- From float

#define MONO(name, encoder)                                                                                          \
    float IntFloatConverterGeneric::name(float* src, void* dst, int32_t count, float endGain, float step, float peak, \
                                         int32_t clear)                                                               \
    {                                                                                                                 \
        return fromFloat(encoder, src, dst, count, endGain, step, peak, clear);                                       \
    }
// The encoder expression is pasted into each generated body, so a fresh encoder is built per call
// and shared by nobody.
#define MIX(name, encoder)                                                                                           \
    float IntFloatConverterGeneric::name(float* src1, float* src2, void* dst1, void* dst2, int32_t count,            \
                                         float endGain1, float endGain2, float step1, float step2, float peak,        \
                                         int32_t clear)                                                               \
    {                                                                                                                 \
        return mixFromFloat(encoder, src1, src2, dst1, dst2, count, endGain1, endGain2, step1, step2, peak, clear);  \
    }
#define INTERLEAVE(name, encoder)                                                                                    \
    void IntFloatConverterGeneric::name(float* src1, float* src2, void* dst, int32_t frames, float endGain1,          \
                                        float endGain2, float step1, float step2, float* peak1, float* peak2,         \
                                        int32_t clear)                                                                \
    {                                                                                                                 \
        interleaveFromFloat(encoder, src1, src2, dst, frames, endGain1, endGain2, step1, step2, peak1, peak2, clear); \
    }

// The parentheses around EncF32 keep the preprocessor from splitting the argument at the comma
// inside the braces; encoders with one field or none do without. The first flag is the byte order
// and the second turns clamping on.
MONO(floatToF32leClamped, (EncF32{false, true}))
MONO(floatToF32beClamped, (EncF32{true, true}))
MIX(mixToF32leClamped, (EncF32{false, true}))
MIX(mixToF32beClamped, (EncF32{true, true}))
MONO(floatToS8, EncS8{})
MIX(mixToS8, EncS8{})
MONO(floatToU8, EncU8{})
MIX(mixToU8, EncU8{})
MONO(floatToS16le, EncS16{false})
MONO(floatToS16be, EncS16{true})
MIX(mixToS16le, EncS16{false})
MIX(mixToS16be, EncS16{true})
MONO(floatToS24le, EncS24{false})
MONO(floatToS24be, EncS24{true})
MIX(mixToS24le, EncS24{false})
MIX(mixToS24be, EncS24{true})
INTERLEAVE(interleaveToS8, EncS8{})
INTERLEAVE(interleaveToU8, EncU8{})
INTERLEAVE(interleaveToS16le, EncS16{false})
INTERLEAVE(interleaveToS16be, EncS16{true})
INTERLEAVE(interleaveToS24le, EncS24{false})
INTERLEAVE(interleaveToS24be, EncS24{true})
INTERLEAVE(interleaveToF32leClamped, (EncF32{false, true}))
INTERLEAVE(interleaveToF32beClamped, (EncF32{true, true}))
MIX(mixToF32le, (EncF32{false, false}))
MIX(mixToF32be, (EncF32{true, false}))
MONO(floatToF32le, (EncF32{false, false}))
MONO(floatToF32be, (EncF32{true, false}))

float IntFloatConverterGeneric::floatToS32le(float* src, void* dst, int32_t count, float endGain, float step,
                                             float peak, int32_t clear, int32_t shift)
{
    // Written out by hand because the macros' parameter lists have no shift, which the encoder
    // needs at run time.
    return fromFloat(EncS32{false, shift}, src, dst, count, endGain, step, peak, clear);
}
float IntFloatConverterGeneric::floatToS32be(float* src, void* dst, int32_t count, float endGain, float step,
                                             float peak, int32_t clear, int32_t shift)
{
    return fromFloat(EncS32{true, shift}, src, dst, count, endGain, step, peak, clear);
}
float IntFloatConverterGeneric::mixToS32le(float* src1, float* src2, void* dst1, void* dst2, int32_t count,
                                           float endGain1, float endGain2, float step1, float step2, float peak,
                                           int32_t clear, int32_t shift)
{
    // One encoder, and so one shift and byte order, serves both destinations.
    return mixFromFloat(EncS32{false, shift}, src1, src2, dst1, dst2, count, endGain1, endGain2, step1, step2, peak,
                        clear);
}
float IntFloatConverterGeneric::mixToS32be(float* src1, float* src2, void* dst1, void* dst2, int32_t count,
                                           float endGain1, float endGain2, float step1, float step2, float peak,
                                           int32_t clear, int32_t shift)
{
    return mixFromFloat(EncS32{true, shift}, src1, src2, dst1, dst2, count, endGain1, endGain2, step1, step2, peak,
                        clear);
}
