#include "sampler/effects/FX_Delay.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},         {1, "Sync", kFxKindSync, 0.0f},  {2, "Delay", kFxKindRate, 0.5f},
    {3, "Feedback", kFxKindFeedback, 0.5f}, {4, "Balance", kFxKindNone, 0.5f}, {5, "HF Damp", kFxKindHFDamp, 1.0f},
};
constexpr int32_t kSpecCount = int32_t(sizeof kSpecs / sizeof kSpecs[0]);

} // namespace

float fxDelaySamples(float sync, float time, float samplesPerBeat, int32_t n, float* fraction)
{
    float a;
    if (sync <= 0.5f) {
        const float c = time * time * 0.999f + 0.001f;
        if (fraction)
            *fraction = c;
        a = float(n - 1) * c;
    } else {
        a = samplesPerBeat / fxTempoFactor(1.0f - time);
        if (!std::isfinite(a) || a < 0.0f)
            a = 0.0f; // no tempo yet
        while (a > float(n - 1))
            a *= 0.5f;
    }
    return a;
}

void fxBalanceDelays(float a, float balance, int32_t* left, int32_t* right)
{
    if (balance > 0.5f) {
        *left = int32_t(a);
        *right = int32_t((1.5f - balance) * a);
    } else {
        *right = int32_t(a);
        *left = int32_t((balance + 0.5f) * a);
    }
}

FX_Delay::FX_Delay()
{
    defineParameters(kSpecs, kSpecCount);
}

void FX_Delay::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    write = 0;
    state = 0;
    timeFraction = 0;
    samplesPerBeat = 0;
    const int32_t n = int32_t(rate * maxTime);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_Delay::setTempo(float, float beatsPerSample)
{
    samplesPerBeat = 1.0f / beatsPerSample;
    setParameter(2, value(2));
}

void FX_Delay::updateDelays()
{
    if (length < 2) {
        delayL = delayR = 0;
        return;
    }
    const float a = fxDelaySamples(value(1), value(2), samplesPerBeat, length, &timeFraction);
    fxBalanceDelays(a, value(4), &delayL, &delayR);
}

void FX_Delay::setParameter(int32_t index, float v)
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
        feedback = v * 0.995f;
        break;
    case 5:
        damping = v >= 0.98f ? 1.0f : fxOnePoleCoefficient(v * v * v * 95000.0f + 5000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_Delay::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Delay");
    else if (!specName(kSpecs, kSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Delay::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 2:
        if (value(1) > 0.5f)
            fxTempoLabel(text, 1.0f - v);
        else
            fxPrint(text, "%.3f s", double((v * v * 0.999f + 0.001f) * maxTime));
        break;
    case 4:
        if (v >= 0.5f)
            fxPrint(text, "R x %.2f", double(1.5f - v));
        else
            fxPrint(text, "L x %.2f", double(v + 0.5f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Delay::process(float** buffers, int32_t frames, double)
{
    if (!buffer)
        return;
    const int32_t n = length;
    int32_t tl = fxBehind(write, delayL, n);
    int32_t tr = fxBehind(write, delayR, n);
    const bool sourceIsLeft = delayL > delayR;
    float* const buf = buffer.data;
    const float m = mix, dry = 1.0f - m * m, wet = 2.0f * m - m * m;
    const float fb = feedback, damp = damping, den = denormalOffset;
    float s = state;
    int32_t w = write;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        const float yl = buf[tl];
        const float yr = buf[tr];
        left[i] = l * dry + yl * wet;
        right[i] = r * dry + yr * wet;
        const float src = sourceIsLeft ? yl : yr;
        s = (src * fb + (l + r) * 0.5f - s) * damp + s;
        buf[w] = s + den;
        w = fxDown(w, n);
        tl = fxDown(tl, n);
        tr = fxDown(tr, n);
    }
    write = w;
    state = s;
    denormalOffset = -denormalOffset;
}

void FX_LongDel::setSampleRate(float rate)
{
    maxTime = 4.01f;
    FX_Delay::setSampleRate(rate);
}

void FX_LongDel::getParameterName(int32_t index, char* text)
{
    if (index < 0)
        std::strcpy(text, "Long Delay");
    else
        FX_Delay::getParameterName(index, text);
}
