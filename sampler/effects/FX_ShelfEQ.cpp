#include "sampler/effects/FX_ShelfEQ.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_ShelfEQ::FX_ShelfEQ()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.5f;
    }
    applyAllParameters();
}

FX_ShelfEQ::~FX_ShelfEQ() = default;

void FX_ShelfEQ::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.5f * sampleRate);
    for (int32_t c = 0; c < 2; ++c)
        lB[c] = lT[c] = 0.0f;
    applyAllParameters();
}

void FX_ShelfEQ::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    const float x = v - 0.5f;
    switch (index) {
    case 0:
        G = expf(2.7631f * v - 1.38155f);
        break;
    case 2:
        if (x > 0.0f) {
            kB = 700.2f / sampleRate;
            gB = 12.0f * (x * x);
        } else {
            kB = 3500.0f / sampleRate;
            gB = 1.9f * x;
        }
        break;
    case 3:
        if (x > 0.0f) {
            kT = 67000.0f / sampleRate;
            gT = 12.0f * (x * x);
        } else {
            kT = 17000.0f / sampleRate;
            gT = 1.8f * x;
        }
        if (kT > 1.6f)
            kT = 1.6f;
        break;
    default:
        break;
    }
}

void FX_ShelfEQ::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Bass", "Treble"};
    if (index == -1)
        std::strcpy(text, "Shelf EQ");
    else
        std::strcpy(text, index >= 0 && index < 4 ? names[index] : "");
}

void FX_ShelfEQ::getParameterDisplay(int32_t index, char* text)
{
    if (index == 0 || index == 2 || index == 3)
        fxPrint(text, "%+.1f dB", double(24.0f * value(index) - 12.0f));
    else
        FX::getParameterDisplay(index, text);
}

void FX_ShelfEQ::process(float** buffers, int32_t frames, double)
{
    float eps = denormalOffset;
    float* io[2] = {buffers[0], buffers[1]};
    // Both channels in one pass: their filter recursions overlap.
    float bass[2] = {lB[0], lB[1]};
    float treble[2] = {lT[0], lT[1]};
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = io[ch][i];
            bass[ch] += (x - bass[ch]) * kB + eps;
            const float t = x - treble[ch];
            treble[ch] += (x - treble[ch]) * kT + eps;
            io[ch][i] = fxClamp((bass[ch] * gB + t * gT + x) * G, -1.0f, 1.0f);
        }
    }
    for (int32_t ch = 0; ch < 2; ++ch) {
        lB[ch] = bass[ch];
        lT[ch] = treble[ch];
    }
    denormalOffset = -eps;
}
