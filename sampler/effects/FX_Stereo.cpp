#include "sampler/effects/FX_Stereo.h"

#include "sampler/effects/FxInputGuard.h"

#include <cmath>
#include <cstring>

FX_Stereo::FX_Stereo()
{
    paramKinds[1] = kFxKindNone;
    for (int32_t i = 4; i <= 7; ++i) {
        paramKinds[i] = kFxKindNone;
        paramValues[i] = 0.0f;
    }
    applyAllParameters();
}

FX_Stereo::~FX_Stereo() = default;

void FX_Stereo::setSampleRate(float rate)
{
    sampleRate = fxSafeRate(rate, 1000.0f, sampleRate);
    invSampleRate = 1.0f / sampleRate;
    controlInterval = int32_t(0.05f * sampleRate);
    length = int32_t(0.02f * sampleRate);
    if (!buffer.resize(length))
        length = 0;
    buffer.clear();
    writePos = 0;
    lp1 = lp2 = 0.0f;
    applyAllParameters();
}

void FX_Stereo::setParameter(int32_t index, float v)
{
    if (!fxAcceptParameter(index, v))
        return;
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        outputGain = expf(2.77588f * v - 2.07944f);
        break;
    case 2:
        delay = int32_t(v * v * sampleRate * 0.016f);
        break;
    case 3:
        width = 4.0f * v;
        break;
    case 4:
        lowWeight = v;
        lowCoefficient = 1.0f - expf(-2000.0f / sampleRate);
        break;
    case 5:
        midWeight = v;
        highCoefficient = 1.0f - expf(-15000.0f / sampleRate);
        break;
    case 6:
        highWeight = v;
        break;
    case 7:
        mode = int32_t(3.9f * v);
        break;
    default:
        break;
    }
}

void FX_Stereo::getParameterName(int32_t index, char* text)
{
    static const char* const names[] = {"Output", "", "Delay", "Width", "Low", "Mid", "High", "Mode"};
    if (index == -1)
        std::strcpy(text, "Stereo Width");
    else
        std::strcpy(text, index >= 0 && index < 8 ? names[index] : "");
}

void FX_Stereo::getParameterDisplay(int32_t index, char* text)
{
    static const char* const modes[] = {"Adjust", "Swap", "Comb", "Haas"};
    const float v = value(index);
    switch (index) {
    case 0:
        fxPrint(text, "%+.1f dB", double(24.0f * v - 12.0f));
        break;
    case 2:
        // The applied delay: v squared times 16 ms.
        fxPrint(text, "%.3f ms", double(16.0f * v * v));
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        fxPrint(text, "%.0f %%", double(200.0f * v));
        break;
    case 7:
        std::strcpy(text, modes[int32_t(3.9f * v)]);
        break;
    default:
        FX::getParameterDisplay(index, text);
        break;
    }
}

void FX_Stereo::process(float** buffers, int32_t frames, double)
{
    if (!buffer || length <= 0)
        return;
    float* left = buffers[0];
    float* right = buffers[1];
    const int32_t len = length;
    const float e = mode == kSwap ? -width : width;
    const float eL = e * lowWeight;
    const float eM = e * midWeight;
    const float eH = e * highWeight;
    const float G = outputGain;
    const float kL = lowCoefficient;
    const float kH = highCoefficient;
    const bool sideIn = mode == kAdjust || mode == kSwap;
    const bool haas = mode == kHaas;
    float eps = denormalOffset;
    int32_t w = writePos;
    int32_t r = w + (delay < len ? delay : len - 1);
    if (r > len - 1)
        r -= len;
    // Locals: the compiler cannot know that the buffers do not alias the members.
    float* buf = buffer.data;
    float f1 = lp1, f2 = lp2;
    for (int32_t i = 0; i < frames; ++i) {
        const float L = left[i];
        const float R = right[i];
        const float S = L - R;
        const float Mm = L + R;
        buf[w] = eps + (sideIn ? S : Mm);
        if (--w < 0)
            w = len - 1;
        const float z = buf[r];
        if (--r < 0)
            r = len - 1;
        f1 += (z - f1) * kH;
        f2 += (f1 - f2) * kL;
        const float high = z - f1;
        const float mid = f1 - f2;
        const float low = f2;
        const float y = high * eH + mid * eM + low * eL;
        if (haas) {
            left[i] = Mm * G;
            right[i] = y * G;
        } else {
            left[i] = (Mm + y) * G;
            right[i] = (Mm - y) * G;
        }
    }
    writePos = w;
    lp1 = f1;
    lp2 = f2;
    denormalOffset = -eps;
}
