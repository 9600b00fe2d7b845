/*
 * Declares the plain implementation of the IntFloatConverter interface, covering both directions.
 * Functions with a const source turn file bytes into floats under a fixed gain; the others turn
 * floats into bytes while the gain moves by a step per sample and a peak is carried along. Pair
 * functions split interleaved frames into two arrays, mix functions add two sources, and
 * interleave functions write two sources as frames. The static convertToFloat does its work
 * without an object. For an object, release must be the last call.
 */
#pragma once
// Every conversion kernel in plain code: the converter used when no
// optimisation module supplies a faster one. It holds no state, so one object
// serves the streaming and audio threads at once.

#include "sampler/files/IntFloatConverter.h"

// Concurrent calls are independent as long as their buffers are: one call must not write what
// another is using. With clear set, the float sources count as written buffers too.
class IntFloatConverterGeneric : public IntFloatConverter
{
public:
    IntFloatConverterGeneric() = default;
    // Copying is ruled out, so an object is handled through its pointer and ended by one release.
    IntFloatConverterGeneric(const IntFloatConverterGeneric&) = delete;
    IntFloatConverterGeneric& operator=(const IntFloatConverterGeneric&) = delete;

    // `count` samples of `bytes` bytes (1 to 4) to floats with gain 1, by the
    // byte order and sample kind of an audio file (kind 0 unsigned 8-bit,
    // 2 float). The source may lie in the tail of the destination's area.
    static void convertToFloat(const void* src, float* dst, int32_t count, int32_t bytes, bool bigEndian,
                               int32_t kind);

    // Requires an object created with new. The pointer is dead once this returns, so a second call
    // on it is undefined.
    void release() override { delete this; }
    // Both queries answer with a constant 0 and look at nothing in the object.
    int32_t query1() override { return 0; }
    int32_t query2() override { return 0; }

    // The gain is constant for the whole call here; a caller wanting a ramp on this side has to
    // split the block.
    void s8ToFloat(const void* src, float* dst, int32_t count, float gain) override;
    // Counts frames, not samples: src holds 2 * frames samples, and each destination receives
    // frames floats.
    void s8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) override;
    // Byte 128 is silence and converts to 0 at any finite gain.
    void u8ToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void u8PairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2) override;
    void s16leToFloat(const void* src, float* dst, int32_t count, float gain) override;
    // Reads four bytes per frame.
    void s16lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;
    void s16beToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void s16bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;
    // Samples are packed in three bytes with no padding; a 24-bit sample inside a four-byte
    // container belongs to the s32 functions, with a shift.
    void s24leToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void s24lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;
    void s24beToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void s24bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;
    // Here shift says how many upper bits of the container are unused: 0 for full 32-bit samples,
    // 8 for 24-bit samples in the low bits. Only its low five bits count.
    void s32leToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void s32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2,
                          int32_t shift) override;
    void s32beToFloat(const void* src, float* dst, int32_t count, float gain, int32_t shift) override;
    void s32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1, float gain2,
                          int32_t shift) override;
    // Unlike the integer formats, no scale is applied besides the gain.
    void f32leToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void f32lePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;
    void f32beToFloat(const void* src, float* dst, int32_t count, float gain) override;
    void f32bePairToFloat(const void* src, float* dst1, float* dst2, int32_t frames, float gain1,
                          float gain2) override;

    // Stored values are held to -1 to 1, while the returned peak is taken before that and can be
    // larger. The first sample already has one step added, and the last one gets endGain.
    float floatToF32leClamped(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                              int32_t clear) override;
    float floatToF32beClamped(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                              int32_t clear) override;
    // Either destination may be null and is then skipped. Both sources need count floats, even
    // where a gain is 0.
    float mixToF32leClamped(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                            float endGain2, float step1, float step2, float peak, int32_t clear) override;
    float mixToF32beClamped(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1,
                            float endGain2, float step1, float step2, float peak, int32_t clear) override;
    // Fractions are cut towards zero, not rounded. Like its siblings, it returns the incoming
    // peak's magnitude when count is 0.
    float floatToS8(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                    int32_t clear) override;
    float mixToS8(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                  float step1, float step2, float peak, int32_t clear) override;
    // The returned peak has the offset of the unsigned format removed, so it is in sample units
    // like the others.
    float floatToU8(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                    int32_t clear) override;
    float mixToU8(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                  float step1, float step2, float peak, int32_t clear) override;
    // The destination needs two bytes per sample and no particular alignment, as it is written
    // byte by byte.
    float floatToS16le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;
    float floatToS16be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;
    // The sum is formed in float before it is converted, so two sources that cancel each other do
    // not clip on the way.
    float mixToS16le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    float mixToS16be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    // Writes exactly three bytes per sample.
    float floatToS24le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;
    float floatToS24be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;
    float mixToS24le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    float mixToS24be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    // Takes the same shift as the reading functions: a file read with shift 8 is written with
    // shift 8, the sample again in the low 24 bits.
    float floatToS32le(float* src, void* dst, int32_t count, float endGain, float step, float peak, int32_t clear,
                       int32_t shift) override;
    float floatToS32be(float* src, void* dst, int32_t count, float endGain, float step, float peak, int32_t clear,
                       int32_t shift) override;
    // The shift applies to both destinations alike.
    float mixToS32le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear, int32_t shift) override;
    float mixToS32be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear, int32_t shift) override;
    // The peaks are read at the start and replaced at the end; either pointer may be null. The
    // destination needs 2 * frames bytes.
    void interleaveToS8(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                        float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    void interleaveToU8(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                        float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    void interleaveToS16le(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                           float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    void interleaveToS16be(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                           float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    // Six bytes per frame, the sample from src1 first.
    void interleaveToS24le(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                           float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    void interleaveToS24be(float* src1, float* src2, void* dst, int32_t frames, float endGain1, float endGain2,
                           float step1, float step2, float* peak1, float* peak2, int32_t clear) override;
    // Clamping works per channel on the stored value, so each peak can still exceed 1.
    void interleaveToF32leClamped(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                  float endGain2, float step1, float step2, float* peak1, float* peak2,
                                  int32_t clear) override;
    void interleaveToF32beClamped(float* src1, float* src2, void* dst, int32_t frames, float endGain1,
                                  float endGain2, float step1, float step2, float* peak1, float* peak2,
                                  int32_t clear) override;
    // Without clamping, sums beyond 1 are kept in the output, and a later stage can bring them
    // down again without loss from clipping.
    float mixToF32le(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    float mixToF32be(float* src1, float* src2, void* dst1, void* dst2, int32_t count, float endGain1, float endGain2,
                     float step1, float step2, float peak, int32_t clear) override;
    // The counterpart of f32leToFloat: the product of sample and gain is stored as it is.
    float floatToF32le(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;
    float floatToF32be(float* src, void* dst, int32_t count, float endGain, float step, float peak,
                       int32_t clear) override;

protected:
    // Protected, so outside code can neither delete the object directly nor create one as a local
    // variable; both fail to compile. Being virtual, it lets release destroy a derived object
    // completely.
    virtual ~IntFloatConverterGeneric() = default;
};
