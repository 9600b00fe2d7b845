/*
 * Adds two scaled signals to the input: a filtered treble part made per channel, and a bass part
 * made from both channels together. setParameter precomputes the depths and filter coefficients,
 * and process carries the filter state in locals that it stores back after the loop. The
 * coefficients divide by sampleRate, so setSampleRate sets the rate before it applies the
 * parameters again. With both depths at zero the output is the input plus the tiny denormal
 * offset.
 */
#include "sampler/effects/FX_Enhancer.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Enhancer::FX_Enhancer()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[4] = kFxKindNone;
    paramValues[4] = 0.0f;
    applyAllParameters();
}

FX_Enhancer::~FX_Enhancer() = default;

void FX_Enhancer::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.5f * sampleRate);
    // The high filter's tuning needs the room above 17 kHz.
    bypass = sampleRate < 34000.0f;
    for (int32_t c = 0; c < 2; ++c)
        band[c] = low[c] = prev[c] = 0.0f;
    lp1 = lp2 = 0.0f;
    applyAllParameters();
}

void FX_Enhancer::setParameter(int32_t index, float v)
{
    // A refused value leaves the coefficients as they were.
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        // Zero depth gives exactly zero gain; full depth gives e - 1, about 1.72.
        dH = expf(v) - 1.0f;
        break;
    case 2:
        t = 1.0f - v;
        kH = (45000.0f * v + 15000.0f) / sampleRate;
        // Damping falls as the tuning rises: 1.8 at v = 0, 0.9 at 0.5 and 0.6 at 1.
        qH = (1.0f - v) * (1.0f - v) * 1.2f + 0.6f;
        break;
    case 3:
        dL = expf(1.6f * v) - 1.0f;
        break;
    case 4:
        kL = (1600.0f * v * v + 400.0f) / sampleRate;
        break;
    default:
        break;
    }
}

void FX_Enhancer::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Hi Depth", "", "Hi Tune", "Lo Depth", "Lo Tune"};
    if (index == -1)
        std::strcpy(text, "Enhancer");
    else
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
}

void FX_Enhancer::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
    case 3:
        fxPrint(text, "%+.1f dB", double(18.0f * v));
        break;
    case 2:
        fxPrint(text, "%.0f kHz", double(10.0f * v + 2.0f));
        break;
    case 4:
        fxPrint(text, "%.0f Hz", double(80.0f * v + 40.0f));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Enhancer::process(float** buffers, int32_t frames, double)
{
    if (bypass)
        return;
    float* io[2] = {buffers[0], buffers[1]};
    const float twoT = 2.0f * t;
    float eps = denormalOffset;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float bd[2] = {band[0], band[1]}, lw[2] = {low[0], low[1]}, pv[2] = {prev[0], prev[1]};
    float s1 = lp1, s2 = lp2;
    for (int32_t i = 0; i < frames; ++i) {
        // Uses the low-pass state from before this sample, so the bass part lags by one sample and
        // is equal in both channels.
        const float lowPart = (s2 - 0.15f * s1) * dL;
        // Both inputs are saved first because the loop overwrites them and the bass filter below
        // still needs the dry values.
        const float in[2] = {io[0][i], io[1][i]};
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = in[ch] + eps;
            const float d = x + pv[ch] - lw[ch] - qH * bd[ch];
            pv[ch] = x;
            bd[ch] += kH * d;
            lw[ch] += kH * bd[ch];
            // t blends two filter mixes: at t = 0 the bracket is just d, at t = 1 it is 2x - lw -
            // 2bd.
            io[ch][i] = x + ((2.0f * x - lw[ch] - d) * t + d - twoT * bd[ch]) * dH + lowPart;
        }
        s1 += ((in[0] + eps) + (in[1] + eps) - s1) * kL;
        s2 += (s1 - s2) * kL;
    }
    for (int32_t ch = 0; ch < 2; ++ch) {
        band[ch] = bd[ch];
        low[ch] = lw[ch];
        prev[ch] = pv[ch];
    }
    lp1 = s1;
    lp2 = s2;
    denormalOffset = -eps;
}
