#pragma once
// The arithmetic stages of the render kernels, one small inline function
// each, in the exact order of float operations the sound depends on. The
// kernel family (KernelFamily.h) strings them together per layout and filter.

#include <atomic>
#include <cstdint>

namespace render {

// How a block interpolates, resolved once per block from the quality code
// and the frames a refill keeps: a quality that would read frames the window
// does not hold falls back to one that reads fewer.
enum class Interp : int32_t { Hold, Linear, ThreePoint, Cubic };

inline Interp resolveInterp(int32_t quality, int32_t keptFrames)
{
    Interp wanted = quality == 0 ? Interp::Linear : quality == 2 ? Interp::Cubic : Interp::ThreePoint;
    // Frames read beyond the current one: linear 1, three-point 2, cubic 3.
    if (wanted == Interp::Cubic && keptFrames < 3)
        wanted = Interp::ThreePoint;
    if (wanted == Interp::ThreePoint && keptFrames < 2)
        wanted = Interp::Linear;
    if (wanted == Interp::Linear && keptFrames < 1)
        wanted = Interp::Hold;
    return wanted;
}

// One channel at frame k plus fraction f of a window whose frames lie
// `stride` floats apart.
inline float interpolateAt(const float* w, int32_t stride, int32_t k, float f, Interp mode)
{
    const float x0 = w[k * stride];
    switch (mode) {
    case Interp::Hold:
        return x0;
    case Interp::Linear: {
        const float x1 = w[(k + 1) * stride];
        return (x1 - x0) * f + x0;
    }
    case Interp::ThreePoint: {
        const float x1 = w[(k + 1) * stride];
        const float x2 = w[(k + 2) * stride];
        const float a = (f - 1.0f) * 0.5f;
        const float b = f - 2.0f;
        return (x2 * a - x1 * b) * f + (a * b) * x0;
    }
    case Interp::Cubic:
    default: {
        const float x1 = w[(k + 1) * stride];
        const float x2 = w[(k + 2) * stride];
        const float x3 = w[(k + 3) * stride];
        const float d20 = x2 - x0;
        const float d30 = x3 - x0;
        const float d12 = x1 - x2;
        const float c1 = float(0.5 * double(d20));
        const float c2 = float(((double(x0) - 2.5 * double(x1)) + 2.0 * double(x2)) - 0.5 * double(x3));
        const float c3 = float(0.5 * double(d30) + 1.5 * double(d12));
        return ((c3 * f + c2) * f + c1) * f + x1;
    }
    }
}

// One step of the gain smoothing of current value q toward target g at rate r.
inline float smoothToward(float g, float q, float r)
{
    if (g == q)
        return g;
    if (g > q + r) {
        const float d = g - q;
        if (double(d) > 1.2857)
            return float(double(q) + 0.1);
        return float(((4.5 - double(d) * 3.5) * double(r)) * double(d) + double(q));
    }
    if (g < q - r) {
        const float d = q - g;
        if (double(d) > 1.2857)
            return float(double(q) - 0.1);
        return float(double(q) - ((4.5 - double(d) * 3.5) * double(r)) * double(d));
    }
    return g;
}

// The waveshaper coefficients of a block.
struct Shaper
{
    float stateCoef = 0.0f; // fatness × 0.025
    float mixCoef = 0.0f;   // fatness × 0.5
    float invDrive = 0.0f;  // 1 − fatness
    float gainCoef = 0.0f;  // (1 − fatness) + 0.5
    const float* table = nullptr;
};

inline float shape(const Shaper& sh, float x, float& memory)
{
    const int32_t index = int32_t(float((double(x) + 1.0) * 2046.0 + 1.0)) & 4095;
    // The editor's thread may rewrite the table meanwhile, entry by entry.
    const float t = std::atomic_ref<float>(const_cast<float&>(sh.table[index])).load(std::memory_order_relaxed);
    memory = float(double(memory) * 0.996 + double(t));
    return (sh.gainCoef * t + sh.stateCoef * memory) * sh.mixCoef + x * sh.invDrive;
}

// The two-pole state-variable stage of one channel: all four taps every
// sample; the caller picks the heard one.
inline void twoPoleStep(float x, float f, float q, float& band, float& low, float& notch, float& high)
{
    notch = x - band;
    high = notch * q - low;
    band = high * f + band;
    low = band * f + low;
}

inline float clampTwoPoleCutoff(float c)
{
    if (c < 0.0f)
        c = 0.0f;
    if (c > 1.2f)
        c = 1.2f;
    return c;
}

inline float clampUnit(float d)
{
    if (d < 0.0f)
        d = 0.0f;
    if (d > 1.0f)
        d = 1.0f;
    return d;
}

// The four-pole ladder's shared coefficients.
struct LadderCoefficients
{
    float pole = 1.0f;         // c = 1 − 1.4 f
    float gain = 0.0f;         // g = (1 − c) / 1.3
    float feedbackGain = 0.0f; // k ≥ 0
};

inline void ladderCoefficients(float f, float r, LadderCoefficients& out)
{
    const float d = float(double(f) * 0.7246376811594204);
    const float d5 = (((d * d) * d) * d) * d;
    float k = float((6.75 / (double(f) + 1.0) - 2.25) * double(r) - double(d5));
    if (k < 0.0f)
        k = 0.0f;
    out.feedbackGain = k;
    out.pole = float(1.0 - double(f) * 1.4);
    out.gain = float((1.0 - double(out.pole)) * 0.7692307692307692);
}

inline float clampLadderCutoff(float c)
{
    if (c < 0.0f)
        c = 0.0f;
    if (c > 1.0f)
        c = 1.0f;
    return c;
}

inline float clampLadderResonance(float r)
{
    if (r < 0.0f)
        r = 0.0f;
    if (r > 0.875f)
        r = 0.875f;
    return r;
}

// One channel of the ladder: prevIn[0] the first stage's last input,
// prevIn[1..3] the last outputs of stages 1 to 3 as the next stages' last
// inputs, out[0..3] the stage outputs, feedback the clipped old fourth stage.
struct LadderChannel
{
    float prevIn[4];
    float out[4];
    float feedback;
};

inline float ladderStage(float prevIn, float in, float prevOut, float g, float c)
{
    return float((double(prevIn) * 0.3 + double(in)) * double(g) + double(prevOut * c));
}

inline float ladderStep(float x, const LadderCoefficients& k, LadderChannel& s)
{
    const float u = x - k.feedbackGain * s.feedback;
    const float y1 = ladderStage(s.prevIn[0], u, s.out[0], k.gain, k.pole);
    const float y2 = ladderStage(s.prevIn[1], y1, s.out[1], k.gain, k.pole);
    const float y3 = ladderStage(s.prevIn[2], y2, s.out[2], k.gain, k.pole);
    const float y4 = ladderStage(s.prevIn[3], y3, s.out[3], k.gain, k.pole);
    const float old = s.out[3];
    s.feedback = old > 1.0f ? 1.0f : old < -1.0f ? -1.0f : old;
    s.prevIn[0] = u;
    s.prevIn[1] = y1;
    s.prevIn[2] = y2;
    s.prevIn[3] = y3;
    s.out[0] = y1;
    s.out[1] = y2;
    s.out[2] = y3;
    s.out[3] = y4;
    return y4;
}

// The feedback value a ladder channel starts a note with (the float nearest 1/3).
inline constexpr float kLadderStartFeedback = 0.33333334f;

inline void clearLadder(LadderChannel& s)
{
    for (int32_t i = 0; i < 4; ++i)
        s.prevIn[i] = s.out[i] = 0.0f;
    s.feedback = kLadderStartFeedback;
}

} // namespace render
