#include "sampler/effects/FX_StereoDel.h"

#include "sampler/effects/FX_Delay.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},          {1, "Sync", kFxKindSync, 0.0f},  {2, "Delay", kFxKindRate, 0.5f},
    {3, "Feedback", kFxKindFeedback, 0.75f}, {4, "Balance", kFxKindNone, 0.5f}, {5, "HF Damp", kFxKindHFDamp, 1.0f},
};
constexpr int32_t kSpecCount = int32_t(sizeof kSpecs / sizeof kSpecs[0]);

} // namespace

FX_StereoDel::FX_StereoDel()
{
    defineParameters(kSpecs, kSpecCount);
}

void FX_StereoDel::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    write = 0;
    stateL = stateR = 0;
    timeFraction = 0;
    const int32_t n = int32_t(rate * 1.5f);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(2 * n);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_StereoDel::setTempo(float, float beatsPerSample)
{
    samplesPerBeat = 1.0f / beatsPerSample;
    setParameter(2, value(2));
}

void FX_StereoDel::updateDelays()
{
    if (length < 2) {
        delayL = delayR = 0;
        return;
    }
    const float a = fxDelaySamples(value(1), value(2), samplesPerBeat, length, &timeFraction);
    fxBalanceDelays(a, value(4), &delayL, &delayR);
}

void FX_StereoDel::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 1:
    case 2:
    case 4:
        updateDelays();
        break;
    case 3:
        feedback = v * 1.98f - 0.99f;
        break;
    case 5:
        damping = v >= 0.98f ? 1.0f : fxOnePoleCoefficient(v * v * v * 95000.0f + 5000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_StereoDel::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Stereo Delay");
    else if (!specName(kSpecs, kSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_StereoDel::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, 1.0f - v);
        else
            fxPrint(text, "%.3f s", double((v * v * 0.999f + 0.001f) * 1.5f));
        break;
    case 3:
        if (v >= 0.5f)
            fxPrint(text, "L/R %.0f%%", double((v - 0.5f) * 200.0f));
        else
            fxPrint(text, "R/L %.0f%%", double((0.5f - v) * 200.0f));
        break;
    case 4:
        if (v < 0.5f)
            fxPrint(text, "L x %.2f", double(v + 0.5f));
        else
            fxPrint(text, "R x %.2f", double(1.5f - v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_StereoDel::process(float** buffers, int32_t frames, double)
{
    if (!buffer)
        return;
    const int32_t n = length;
    int32_t tl = fxBehind(write, delayL, n);
    int32_t tr = fxBehind(write, delayR, n);
    float* const buf = buffer.data;
    const float m = mix, dry = 1.0f - m * m, wet = 2.0f * m - m * m;
    const float e = feedback, ae = std::fabs(e), damp = damping, den = denormalOffset;
    const bool own = e > 0.0f;
    float sl = stateL, sr = stateR;
    int32_t w = write;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        const float lineL = buf[2 * tl];
        const float lineR = buf[2 * tr + 1];
        const float a = own ? lineL : lineR;
        const float b = own ? lineR : lineL;
        sl = (a * ae + l - sl) * damp + sl;
        buf[2 * w] = sl + den;
        sr = (b * ae + r - sr) * damp + sr;
        buf[2 * w + 1] = sr + den;
        left[i] = a * wet + l * dry;
        right[i] = b * wet + r * dry;
        w = fxDown(w, n);
        tl = fxDown(tl, n);
        tr = fxDown(tr, n);
    }
    write = w;
    stateL = sl;
    stateR = sr;
    denormalOffset = -denormalOffset;
}
