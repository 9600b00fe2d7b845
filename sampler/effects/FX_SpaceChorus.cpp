#include "sampler/effects/FX_SpaceChorus.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kSpaceChorusSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},      {2, "Rate", kFxKindRate, 0.5f},      {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Pre Del", kFxKindNone, 0.0f}, {5, "Crossover", kFxKindNone, 0.0f},
};
constexpr int32_t kSpaceChorusSpecCount = int32_t(sizeof kSpaceChorusSpecs / sizeof kSpaceChorusSpecs[0]);

} // namespace

FX_SpaceChorus::FX_SpaceChorus()
{
    defineParameters(kSpaceChorusSpecs, kSpaceChorusSpecCount);
}

void FX_SpaceChorus::setSampleRate(float r)
{
    sampleRate = r;
    invSampleRate = 1.0f / r;
    counter = 1;
    write = 0;
    tapL.reset();
    tapR.reset();
    phase = 0;
    bandL = lowL = bandR = lowR = 0;
    const int32_t n = int32_t(0.1f * r);
    if (n != length || !bufL || !bufR) {
        length = n;
        bufL.resize(n, 2);
        bufR.resize(n, 2);
    }
    bufL.clear();
    bufR.clear();
    applyAllParameters();
}

void FX_SpaceChorus::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        step = 116.352f * fxModRate(v) / fs;
        [[fallthrough]];
    case 3: {
        const float d = value(3);
        amp = (0.048f - 0.032f * value(2)) * fs * d * d;
        break;
    }
    case 4:
        predelay = 1.0f + 0.024f * fs * v;
        break;
    case 5:
        crossover = (10000.0f * v * v + 50.0f) / fs;
        break;
    default:
        break;
    }
}

void FX_SpaceChorus::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Space Chorus");
    else if (!specName(kSpaceChorusSpecs, kSpaceChorusSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_SpaceChorus::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    if (index == 4)
        fxPrint(text, "%4.1f ms", double(24.0f * v));
    else if (index == 5)
        fxPrint(text, "%.0f %%", double(100.0f * v));
    else
        FX::getParameterDisplay(index, text);
}

void FX_SpaceChorus::process(float** buffers, int32_t frames, double)
{
    if (!bufL || !bufR || length < 2)
        return;
    const int32_t n = length;
    float* const bl = bufL.data;
    float* const br = bufR.data;
    const float m = mix, dry = 1.0f - m * m, a = amp, p = predelay, k = crossover;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        if (counter == 1) {
            phase += step;
            if (phase > 2.0f)
                phase -= 2.0f;
            tapL.steer(p + a * fxTriangle(phase), write, n, 256.0f);
            tapR.steer(p + a - a * fxTriangle(phase), write, n, 256.0f);
            counter = 256;
        } else {
            --counter;
        }
        const float l = left[i];
        const float r = right[i];
        const float yl = tapL.read(bl);
        const float yr = tapR.read(br);
        tapL.move(n);
        tapR.move(n);
        float x = l - lowL - bandL;
        bandL += k * x;
        lowL += k * bandL;
        bl[write] = x;
        left[i] = (yr - yl + lowL) * m + l * dry;
        x = r - lowR - bandR;
        bandR += k * x;
        lowR += k * bandR;
        br[write] = x;
        right[i] = (yl - yr + lowR) * m + r * dry;
        if (--write < 0) {
            bl[n] = bl[0];
            br[n] = br[0];
            write = n - 1;
        }
    }
}
