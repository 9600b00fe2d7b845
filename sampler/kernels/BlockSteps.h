#pragma once
// The steps every render routine takes once per block: the checks before a
// stretch, the block gains and amounts, the modulators' block renders, the
// first-block set-up and the end check.
// The per-sample pieces are in SampleSteps.h.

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
// gain ceiling gives a full-scale sample, or the input's recent peak where
// that is louder (`peak`, followed here), so neither takes a note past what
// the gain settings give alone. Below the ceiling nothing changes. `gain` is
// the larger side's gain, or both sides' sum on one output.
inline constexpr float kPeakHold = 0.99995f; // per frame: held over the slowest waves the octaves reach

inline float roomOf(float peak, float ceiling) { return (peak > 1.0f ? peak : 1.0f) * ceiling; }

inline float sideGain(float left, float right, bool oneOutput)
{
    const float l = std::fabs(left), r = std::fabs(right);
    return oneOutput ? l + r : l > r ? l : r;
}

inline float limitProcessed(float processed, float input, float gain, float ceiling, float& peak)
{
    const float a = std::fabs(input), held = peak * kPeakHold;
    peak = a > held ? a : held;
    const float room = roomOf(peak, ceiling);
    if (!(std::fabs(processed) * gain > room))
        return processed;
    return std::copysign(room / gain, processed);
}

// The same over a chunk: the follower moved over the input frames (right
// null for one channel), then the processed frames held with their gains.
inline float followPeak(float peak, const float* left, const float* right, int32_t n)
{
    float top = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float l = std::fabs(left[i]);
        top = l > top ? l : top;
        if (right) {
            const float r = std::fabs(right[i]);
            top = r > top ? r : top;
        }
    }
    const float held = peak * std::pow(kPeakHold, float(n));
    return top > held ? top : held;
}

inline void limitProcessedFrames(float* left, float* right, const float* gainL, const float* gainR, int32_t n,
                                 float room, bool oneOutput)
{
    for (int32_t i = 0; i < n; ++i) {
        const float g = sideGain(gainL[i], gainR[i], oneOutput);
        if (std::fabs(left[i]) * g > room)
            left[i] = std::copysign(room / g, left[i]);
        if (right && std::fabs(right[i]) * g > room)
            right[i] = std::copysign(room / g, right[i]);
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
