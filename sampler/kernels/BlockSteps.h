#pragma once
// The steps every render routine takes once per block: the checks before a
// stretch, the block gains and amounts, the modulators' block renders, the
// first-block set-up and the end check.
// The per-sample pieces are in SampleSteps.h.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sampler/kernels/SampleSteps.h"
#include "sampler/kernels/VoiceRenderState.h"

namespace render {

// False when the stretch cannot be rendered safely: no shared data or block
// buffers (their allocation failed), no zone or window, or more frames than
// a block buffer holds. The voice then renders nothing this stretch.
bool canRender(const VoiceRenderState& v, int32_t frames);

// Base gains of the block from the note level, master volume, zone gain,
// level scale, velocity term, pan gains and the zone's pan.
void blockGains(VoiceRenderState& v);

// What the boost alone gives a side at the centre, +36 dB.
inline constexpr double kLoudestSide = (64.0 + 1.0) * 0.5;

// Whether both sides of the voice land on one output (a mono bus takes a
// stereo voice's two sides).
inline bool sidesShareOutput(const VoiceRenderState& v)
{
    return v.channels <= 2 && v.outputIndex[0] == v.outputIndex[1];
}

// The gain settings a host may automate (master gain, the zone's volume, DCA
// amount and boost, its pan and spread, a release zone's level) multiply:
// together they never take a side, or the one output both sides share, past
// the loudest one of them gives alone, the boost's +36 dB at the centre.
// The factor (1 where they stay below) that holds them there.
inline double gainCeilingScale(double gains, double pan, const float panGain[2], bool oneOutput)
{
    const double left = double(panGain[0]) * (1.0 - pan), right = double(panGain[1]) * pan;
    const double side = gains * (oneOutput ? left + right : left > right ? left : right);
    return side > kLoudestSide ? kLoudestSide / side : 1.0;
}

// Modulation rows onto the volume and the pan multiply the block gains
// further: the targets are held to the voice's ceiling, their balance kept.
inline void limitGainTargets(const VoiceRenderState& v, float& left, float& right)
{
    const float l = std::fabs(left), r = std::fabs(right);
    const float side = v.oneOutput ? l + r : l > r ? l : r;
    // A rounding over the ceiling is no excess: the block gains sit on it.
    if (side > v.gainCeiling * 1.000001f) {
        const float scale = v.gainCeiling / side;
        left *= scale;
        right *= scale;
    }
}

// The waveshaper's running memory and a filter's resonance lift a wave far
// over its input: the processed sample times its gain is held to what the
// gain ceiling gives a full-scale sample, or the input where that is louder,
// so neither takes a note past what the gain settings give alone. Below the
// ceiling nothing changes. `gain` is the larger side's gain, or both sides'
// sum on one output.
inline float roomOf(float inputPeak, float ceiling) { return (inputPeak > 1.0f ? inputPeak : 1.0f) * ceiling; }

inline float sideGain(float left, float right, bool oneOutput)
{
    const float l = std::fabs(left), r = std::fabs(right);
    return oneOutput ? l + r : l > r ? l : r;
}

inline float limitProcessed(float processed, float input, float gain, float ceiling)
{
    const float room = roomOf(std::fabs(input), ceiling);
    if (!(std::fabs(processed) * gain > room))
        return processed;
    return std::copysign(room / gain, processed);
}

// The same over a chunk: the peak of its input frames (right null for one
// channel), then the processed frames held with their gains. The check runs
// four frames at a time; only a chunk past the room is mended frame by frame.
inline float chunkPeak(const float* left, const float* right, int32_t n)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 top = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        top = _mm_max_ps(top, _mm_and_ps(_mm_loadu_ps(left + i), magnitude));
        if (right)
            top = _mm_max_ps(top, _mm_and_ps(_mm_loadu_ps(right + i), magnitude));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, top);
    float peak = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    for (; i < n; ++i) {
        peak = std::max(peak, std::fabs(left[i]));
        if (right)
            peak = std::max(peak, std::fabs(right[i]));
    }
    return peak;
}

inline void limitProcessedFrames(float* left, float* right, const float* gainL, const float* gainR, int32_t n,
                                 float room, bool oneOutput)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 limit = _mm_set1_ps(room);
    __m128 over = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 l = _mm_and_ps(_mm_loadu_ps(gainL + i), magnitude);
        const __m128 r = _mm_and_ps(_mm_loadu_ps(gainR + i), magnitude);
        const __m128 g = oneOutput ? _mm_add_ps(l, r) : _mm_max_ps(l, r);
        over = _mm_or_ps(over, _mm_cmpgt_ps(_mm_mul_ps(_mm_and_ps(_mm_loadu_ps(left + i), magnitude), g), limit));
        if (right)
            over = _mm_or_ps(over, _mm_cmpgt_ps(_mm_mul_ps(_mm_and_ps(_mm_loadu_ps(right + i), magnitude), g), limit));
    }
    bool mend = _mm_movemask_ps(over) != 0;
    for (int32_t j = i; j < n && !mend; ++j) {
        const float g = sideGain(gainL[j], gainR[j], oneOutput);
        mend = std::fabs(left[j]) * g > room || (right && std::fabs(right[j]) * g > room);
    }
    if (!mend)
        return;
    for (int32_t j = 0; j < n; ++j) {
        const float g = sideGain(gainL[j], gainR[j], oneOutput);
        if (std::fabs(left[j]) * g > room)
            left[j] = std::copysign(room / g, left[j]);
        if (right && std::fabs(right[j]) * g > room)
            right[j] = std::copysign(room / g, right[j]);
    }
}

// Amount control j at its block value from the zone's modulation range.
void blockAmount(VoiceRenderState& v, int32_t j);

// Every routing target cleared, then each routing adds its product.
inline void routingPassOf(VoiceRenderState& v) { routingPass(v); }

// The modulator blocks and buses that the block start hands to the sample loop.
struct BlockSources
{
    const float* noise = nullptr;  // null without noise
    const float* lfo1 = nullptr;   // null when the zone does not read LFO 1
    const float* lfo2 = nullptr;
    const float* modEnvelope = nullptr;
    const float* ampEnvelope = nullptr;
    const float* stepEnvelope = nullptr;
    bool shaperOn = false;
    float shaper[4] = {}; // c1..c4
    float* busA = nullptr;
    float* busB = nullptr;
};

// Block start of a full routine (pitch, shaper, modulator blocks,
// release, gains, amounts, buses, first block); the routine then runs its
// sample loop from `v.position`.
BlockSources startBlock(VoiceRenderState& v, float* const* outputs, int32_t frames);

// Block end: the routine asks the voice to finish when the stream has
// ended or the amplitude envelope is idle.
void endBlock(VoiceRenderState& v);

} // namespace render
