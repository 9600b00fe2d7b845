/*
 * Splits each channel into three bands with two one-pole low-passes in series, turns each band
 * down by an envelope common to both channels, and adds the bands again. The knobs reach process
 * as band gains, a compression strength s and two envelope coefficients. A new sample rate clears
 * filters and envelopes and derives the coefficients again.
 */
#include "sampler/effects/FX_MultiBand.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_MultiBand::FX_MultiBand()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 6; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    setSampleRate(sampleRate);
}

FX_MultiBand::~FX_MultiBand() = default;

void FX_MultiBand::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 10000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    // A one-pole step must stay below 2 or the filter diverges; at 10 kHz this one is 1.8.
    kS = 18000.0f / sampleRate;
    k250 = 250.0f / sampleRate;
    controlInterval = int32_t(0.5f * sampleRate);
    for (int32_t c = 0; c < 2; ++c)
        sp[c] = lo[c] = 0.0f;
    eL = eM = eH = 0.0f;
    applyAllParameters();
}

void FX_MultiBand::updateGains()
{
    const float B = expf(4.6f * value(0) + 2.4f * value(2) - 2.3f);
    gH = 2.0f * B * value(3);
    // Low and high share 2B, so the Lo/Hi knob shifts weight between them: 0.5 gives B to each, 1
    // leaves the low band silent.
    gL = 2.0f * B - gH;
    gM = B * value(4);
}

void FX_MultiBand::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    // updateGains reads the knobs through value() instead of v, so the base class has to take the
    // new value first.
    FX::setParameter(index, v);
    switch (index) {
    case 2:
        s = 30.0f * (v * v * v);
        updateGains();
        break;
    case 0:
    case 3:
    case 4:
        updateGains();
        break;
    case 5:
        // The rate runs from about 8100 per second at v = 0 (0.12 ms) to 148 at v = 1 (6.7 ms).
        // Release below spans roughly 27 to 370 ms.
        kA = 1.0f - expf(-expf(9.0f - 4.0f * v) / sampleRate);
        break;
    case 6:
        kR = 1.0f - expf(-expf(3.6f - 2.6f * v) / sampleRate);
        break;
    default:
        break;
    }
}

void FX_MultiBand::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Drive", "Lo/Hi", "Mid", "Attack", "Release"};
    if (index == -1)
        std::strcpy(text, "Multiband Comp");
    else
        std::strcpy(text, index >= 0 && index < 7 ? names[index] : "");
}

void FX_MultiBand::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    switch (index) {
    case 0:
        fxPrint(text, "%+.1f dB", double(40.0f * v - 20.0f));
        break;
    case 2:
        fxPrint(text, "%+.1f dB", double(30.0f * v));
        break;
    case 3:
        fxPrint(text, "%.0f : %.0f", double(100.0f - 100.0f * v), double(100.0f * v));
        break;
    case 4:
    case 5:
    case 6:
        fxPrint(text, "%.0f %%", double(100.0f * v));
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_MultiBand::process(float** buffers, int32_t frames, double)
{
    float* left = buffers[0];
    float* right = buffers[1];
    float eps = denormalOffset;
    // Locals: the buffers might alias the members as far as the compiler knows.
    float spL = sp[0], spR = sp[1], loL = lo[0], loR = lo[1];
    float envL = eL, envM = eM, envH = eH;
    for (int32_t i = 0; i < frames; ++i) {
        const float L = left[i];
        const float R = right[i];
        spL += (L + eps - spL) * kS;
        loL += (spL - loL) * k250;
        spR += (R + eps - spR) * kS;
        loR += (spR - loR) * k250;

        // The detector takes the magnitude of the channels' sum: equal channels count double,
        // opposite ones cancel and leave the gain at gH.
        const float high = std::fabs((R - spR) + (L - spL));
        envH += (high - envH) * (envH < high ? kA : kR);
        // There is no threshold. With gH = 1 and s = 3.75, an envelope of 0 gives 1 and an
        // envelope of 1 gives about 0.21. Neither s nor the envelope is negative, so the divisor
        // is at least 1.
        const float hH = gH / (s * envH + 1.0f);

        const float mid = std::fabs((spR - loR) + (spL - loL));
        envM += (mid - envM) * (envM < mid ? kA : kR);
        const float hM = gM / (s * envM + 1.0f);

        const float low = std::fabs(loR + loL);
        envL += (low - envL) * (envL < low ? kA : kR);
        const float hL = gL / (s * envL + 1.0f);

        // The three bands add up to L exactly in principle, so equal gains only scale the input.
        left[i] = (L - spL) * hH + (spL - loL) * hM + loL * hL;
        right[i] = (R - spR) * hH + (spR - loR) * hM + loR * hL;
    }
    sp[0] = spL;
    sp[1] = spR;
    lo[0] = loL;
    lo[1] = loR;
    eL = envL;
    eM = envM;
    eH = envH;
    denormalOffset = -eps;
}
