#include "sampler/effects/FX_Distort.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Distort::FX_Distort()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[2] = kFxKindDepth;
    paramKinds[4] = kFxKindDepth;
    paramValues[4] = 0.0f;
    paramKinds[5] = kFxKindNone;
    paramValues[5] = 0.0f;
    applyAllParameters();
}

FX_Distort::~FX_Distort() = default;

void FX_Distort::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    lp[0] = lp[1] = 0.0f;
    applyAllParameters();
}

void FX_Distort::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        drive = expf(6.9f * v);
        break;
    case 3:
        beta = 4.0f * v - 1.0f;
        break;
    case 4:
        out = 0.5f * (v * v);
        break;
    case 5:
        if (v > 0.51f) {
            const float t = v - 0.51f;
            highPass = true;
            k = 1.0f - expf(-(t * t * t * 50000.0f + 50.0f) / sampleRate);
        } else if (v >= 0.49f) {
            highPass = false;
            k = 1.0f; // the middle does not filter
        } else {
            highPass = false;
            k = 1.0f - expf(-(v * v * v * 300000.0f + 500.0f) / sampleRate);
        }
        break;
    default:
        break;
    }
}

void FX_Distort::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Drive", "Bias", "Out", "Tone"};
    if (index == -1)
        std::strcpy(text, "Distortion");
    else
        std::strcpy(text, index >= 0 && index < 6 ? names[index] : "");
}

void FX_Distort::getParameterDisplay(int32_t index, char* text)
{
    if (index == 3 || index == 5)
        fxPrint(text, "%+.0f %%", double(200.0f * value(index) - 100.0f));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Distort::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    if (m == 0.0f)
        return;
    const float eps = denormalOffset;
    const float D = drive;
    const float b = beta;
    const float O = out;
    const float kk = k;
    const bool hp = highPass;
    float* io[2] = {buffers[0], buffers[1]};
    // Both channels in one pass: their filter recursions overlap.
    float state[2] = {lp[0], lp[1]};
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = io[ch][i] + eps;
            state[ch] += (x - state[ch]) * kk;
            const float z = hp ? state[ch] - x : state[ch];
            const float d = fxClamp(z * D, -1.0f, 1.0f);
            const float d3 = d * d * d;
            const float y = ((d - d3) * b + d3) * O;
            io[ch][i] = x + (y - x) * m;
        }
    }
    lp[0] = state[0];
    lp[1] = state[1];
    denormalOffset = -eps;
}
