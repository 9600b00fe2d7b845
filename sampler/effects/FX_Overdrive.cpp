#include "sampler/effects/FX_Overdrive.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Overdrive::FX_Overdrive()
{
    paramKinds[1] = kFxKindNone;
    paramKinds[2] = kFxKindDepth;
    paramKinds[4] = kFxKindDepth;
    paramValues[4] = 0.0f;
    setSampleRate(sampleRate);
}

FX_Overdrive::~FX_Overdrive() = default;

void FX_Overdrive::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.1f * sampleRate);
    kDC = 1.0f - expf(-300.0f / sampleRate);
    dc[0] = dc[1] = 0.0f;
    applyAllParameters();
}

void FX_Overdrive::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        drive = expf(3.5f * v);
        break;
    case 3: {
        bias = v;
        // The known DC that the bias puts through the shaper.
        const float z = v * v - 0.5f;
        offset = z > 0.0f ? z - z * z : z;
        break;
    }
    case 4:
        out = v * v;
        break;
    default:
        break;
    }
}

void FX_Overdrive::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Mix", "", "Drive", "Bias", "Out"};
    if (index == -1)
        std::strcpy(text, "Overdrive");
    else
        std::strcpy(text, index >= 0 && index < 5 ? names[index] : "");
}

void FX_Overdrive::getParameterDisplay(int32_t index, char* text)
{
    if (index == 3)
        fxPrint(text, "%+.0f %%", double(200.0f * value(index) - 100.0f));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Overdrive::process(float** buffers, int32_t frames, double)
{
    const float m = mix;
    if (m == 0.0f)
        return;
    const float D = drive;
    const float b = bias;
    const float o = offset;
    const float O = out;
    const float k = kDC;
    float* io[2] = {buffers[0], buffers[1]};
    // Both channels in one pass: their tracker recursions overlap.
    float tracker[2] = {dc[0], dc[1]};
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t ch = 0; ch < 2; ++ch) {
            const float x = io[ch][i];
            const float u = x * D + b;
            float c = u * u - 0.5f;
            if (c > 0.0f)
                c = c > 0.5f ? 0.25f : c - c * c;
            c -= tracker[ch] + o;
            tracker[ch] += c * k;
            io[ch][i] = x + (c * O - x) * m;
        }
    }
    dc[0] = tracker[0];
    dc[1] = tracker[1];
}
