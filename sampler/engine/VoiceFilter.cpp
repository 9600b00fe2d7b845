#include "sampler/engine/VoiceFilter.h"

#include <algorithm>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;

inline float clip(float v)
{
    return v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
}

} // namespace

VoiceFilter::VoiceFilter()
{
    piOverSampleRate = kPi / 44100.0f;
    clearStates();
    selectRoutine();
    const float cutoff = 1000.0f < 0.41f * sampleRate ? 1000.0f : 0.41f * sampleRate;
    // Twice, so the glide step ends at its resting value.
    setCutoff(cutoff);
    setCutoff(cutoff);
    resonance = 0.0f;
    flags = 1;
    damping = 1.0f;
    updateCoefficients();
    clearStates();
    coef = targetCoef;
    countdown = 0;
    denormalOffset = 1e-9f;
}

void VoiceFilter::clearStates()
{
    for (int32_t i = 0; i < 8; ++i)
        left[i] = right[i] = 0.0f;
}

void VoiceFilter::setSampleRate(float rate, float reciprocal)
{
    sampleRate = rate;
    piOverSampleRate = reciprocal * kPi;
}

void VoiceFilter::setType(int32_t t)
{
    type = t;
    clearStates();
    restartSmoothing();
    selectRoutine();
}

void VoiceFilter::setTwoStage(bool on)
{
    twoStage = on ? 1 : 0;
    clearStates();
    restartSmoothing();
    selectRoutine();
}

float VoiceFilter::setCutoff(float hz)
{
    const float top = 0.41f * sampleRate;
    if (!(hz >= 0.0f))
        hz = 0.0f;
    if (hz > top)
        hz = top;
    const float next = 2.0f * std::sin(hz * piOverSampleRate);
    const float d = targetCoef - next;
    smoothingStep = d * d * 0.1f + 0.008f;
    targetCoef = next;
    return next;
}

float VoiceFilter::setResonance(float r)
{
    if (!(r >= 0.0f))
        r = 0.0f;
    if (r > 1.0f)
        r = 1.0f;
    resonance = r;
    const float s = (1.0f - r) * (1.0f - r);
    damping = s * s;
    return damping;
}

void VoiceFilter::restartSmoothing()
{
    flags &= ~2;
    countdown = 0;
    coef = coef2 = targetCoef;
}

void VoiceFilter::reset()
{
    clearStates();
    restartSmoothing();
}

void VoiceFilter::updateCoefficients()
{
    countdown = kUpdateInterval;
    const float d = targetCoef - coef;
    if ((flags & 2) && std::fabs(d) < 1e-4f)
        return;
    flags |= 2;
    const float f = coef + d * smoothingStep;
    coef = f;
    coef2 = f;
    q2 = 2.0f - f;
    q = (2.0f - f) * damping;
    float g;
    if (type == 1 || type == 3) {
        g = (4.0f - f * f) * 0.25f;
        if (twoStage) {
            g = g * g;
            if (f > 1.0f) {
                coef2 = 1.0f;
                q2 = 1.0f;
            }
        }
        if (type == 1) {
            b0 = g;
            b1 = -2.0f * g;
            b2 = g;
        }
    } else if (type == 2) {
        g = (2.0f - f) * 0.5f;
        b0 = g * f;
        b2 = -(g * f);
    } else {
        g = 0.5f;
        b1 = f * f;
        b0 = b2 = f * f * 0.5f;
    }
    gain = g;
    inputGain = g * 0.36f;
    const float p = 1.0f - coef2;
    a1 = 2.0f * p;
    a2 = -(p * p);
}

template <int32_t Type, bool TwoStage>
void VoiceFilter::run(VoiceFilter& v, float& x, float* s)
{
    const float f = v.coef;
    float u;
    if constexpr (Type == 0) {
        const float xs = v.inputGain * x;
        s[3] = clip(s[3] + f * (xs + 2.0f * s[0] + s[1] - s[2] - v.q * s[3]));
        s[2] += f * s[3];
        s[1] = s[0];
        s[0] = xs;
        u = s[2];
    } else if constexpr (Type == 1) {
        const float hp = v.inputGain * x - s[2] - v.q * s[3];
        s[3] = clip(s[3] + f * hp);
        s[2] += f * s[3];
        u = hp;
    } else if constexpr (Type == 2) {
        const float xs = v.inputGain * x;
        s[3] = clip(s[3] + f * (xs + s[0] - s[2] - v.q * s[3]));
        s[2] += f * s[3];
        s[0] = xs;
        u = s[3];
    } else {
        const float hp = v.inputGain * x + 0.18f * s[0] + 0.09f * s[1] - (v.q * s[3] + s[2]);
        s[3] = clip(s[3] + f * hp);
        s[2] += f * s[3];
        s[1] = s[0];
        s[0] = x;
        u = s[2] + hp;
    }
    if constexpr (!TwoStage) {
        x = u;
    } else if constexpr (Type == 0) {
        const float y = v.a1 * s[6] + v.a2 * s[7] + v.b2 * s[5] + v.b1 * s[4] + v.b0 * u;
        s[5] = s[4];
        s[4] = u;
        s[7] = s[6];
        s[6] = y;
        x = y;
    } else if constexpr (Type == 1) {
        const float hp2 = u * v.gain - s[6] - v.q2 * s[7];
        s[7] += v.coef2 * hp2;
        s[6] += v.coef2 * s[7];
        x = hp2;
    } else if constexpr (Type == 2) {
        const float y = v.a1 * s[6] + v.a2 * s[7] + v.b2 * s[5] + v.b0 * u;
        s[5] = s[4];
        s[4] = u;
        s[7] = s[6];
        s[6] = y;
        x = y;
    } else {
        const float hp2 = u * v.gain + 0.25f * s[5] + 0.5f * s[4] - (v.q2 * s[7] + s[6]);
        s[7] += v.coef2 * hp2;
        s[6] += v.coef2 * s[7];
        s[5] = s[4];
        s[4] = u;
        x = s[6] + hp2;
    }
}

template <int32_t Type, bool TwoStage>
void VoiceFilter::runMany(VoiceFilter& v, float* l, float* r, int32_t count)
{
    int32_t i = 0;
    while (i < count) {
        if (--v.countdown < 1)
            v.updateCoefficients();
        // This sample and the countdown's next ones share the coefficients:
        // they run on a copy of the filter, whose state the compiler keeps
        // in registers (the samples cannot alias it).
        const int32_t end = count - i < v.countdown ? count : i + v.countdown;
        v.countdown -= end - i - 1;
        VoiceFilter f = v;
        for (; i < end; ++i) {
            run<Type, TwoStage>(f, l[i], f.left);
            if (r)
                run<Type, TwoStage>(f, r[i], f.right);
        }
        std::copy(f.left, f.left + 8, v.left);
        std::copy(f.right, f.right + 8, v.right);
    }
}

void VoiceFilter::selectRoutine()
{
    static constexpr Routine kRoutines[4][2] = {
        {&run<0, false>, &run<0, true>},
        {&run<1, false>, &run<1, true>},
        {&run<2, false>, &run<2, true>},
        {&run<3, false>, &run<3, true>},
    };
    static constexpr RunRoutine kRunRoutines[4][2] = {
        {&runMany<0, false>, &runMany<0, true>},
        {&runMany<1, false>, &runMany<1, true>},
        {&runMany<2, false>, &runMany<2, true>},
        {&runMany<3, false>, &runMany<3, true>},
    };
    // An unknown type keeps the routine chosen before.
    if (type >= 0 && type < 4) {
        processSample = kRoutines[type][twoStage ? 1 : 0];
        processRun = kRunRoutines[type][twoStage ? 1 : 0];
    } else if (!processSample) {
        processSample = kRoutines[0][twoStage ? 1 : 0];
        processRun = kRunRoutines[0][twoStage ? 1 : 0];
    }
}
