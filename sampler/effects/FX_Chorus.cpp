/*
 * Mixes both channels with a moving echo of their sum, read by two taps from one delay line.
 * setParameter turns the controls into sample counts and per-update steps, so setSampleRate has to
 * store the rate before it applies all parameters again. process re-aims both taps once every 256
 * frames and, on every frame, reads and moves them before it writes the new sum.
 */
#include "sampler/effects/FX_Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kChorusSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},
    {2, "Rate", kFxKindRate, 0.5f},
    {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Pre Del", kFxKindNone, 0.0f},
};
constexpr int32_t kChorusSpecCount = int32_t(sizeof kChorusSpecs / sizeof kChorusSpecs[0]);
constexpr float kChorusTwoPi = 6.2831855f;

} // namespace

FX_Chorus::FX_Chorus()
{
    defineParameters(kChorusSpecs, kChorusSpecCount);
}

void FX_Chorus::setSampleRate(float r)
{
    sampleRate = r;
    invSampleRate = 1.0f / r;
    counter = 1;
    write = 0;
    tapL.reset();
    tapR.reset();
    thetaL = thetaR = 0;
    // The line must outlast the longest delay: 1 + 0.024 r of pre-delay plus a sweep of at most
    // 0.024 r. At 44100 that is about 2118 of the 2205 samples held here.
    const int32_t n = int32_t(0.05f * r);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n, 2);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_Chorus::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        rate = fxModRate(v);
        step = 677.2988f * rate / fs;
        [[fallthrough]];
    // A new rate falls through to here because amp depends on it: above a rate of about 0.83 the
    // 0.02 / rate term wins and faster sweeps get shallower. The 0.5 makes up for sin + 1 reaching
    // 2.
    case 3: {
        const float d = value(3);
        amp = std::min(0.02f / rate, 0.024f) * fs * d * d * 0.5f;
        break;
    }
    case 4:
        predelay = 1.0f + 0.024f * fs * v;
        break;
    default:
        break;
    }
}

void FX_Chorus::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Chorus");
    else if (!specName(kChorusSpecs, kChorusSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Chorus::getParameterDisplay(int32_t index, char* text)
{
    if (index == 4)
        fxPrint(text, "%4.1f ms", double(24.0f * value(4)));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Chorus::process(float** buffers, int32_t frames, double)
{
    if (!buffer || length < 2)
        return;
    const int32_t n = length;
    float* const buf = buffer.data;
    // A mix of 0.5 gives g = 0.375 and h = 0.75. The wet gain is halved because the line holds l +
    // r, not their mean.
    const float m = mix, g = (2.0f * m - m * m) * 0.5f, h = 1.0f - m * m;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        // The counter starts at 1, so the first frame steers the taps. The 256 given to steer is
        // also the distance between updates, so both have to change together.
        if (counter == 1) {
            thetaL += step;
            if (thetaL > kChorusTwoPi)
                thetaL -= kChorusTwoPi;
            tapL.steer(predelay + (sinf(thetaL) + 1.0f) * amp, write, n, 256.0f);
            thetaR += 1.41f * step;
            if (thetaR > kChorusTwoPi)
                thetaR -= kChorusTwoPi;
            tapR.steer(predelay + (cosf(thetaR) + 1.0f) * amp, write, n, 256.0f);
            counter = 256;
        } else {
            --counter;
        }
        const float l = left[i];
        const float r = right[i];
        left[i] = tapL.read(buf) * g + l * h;
        tapL.move(n);
        right[i] = tapR.read(buf) * g + r * h;
        tapR.move(n);
        fxModWrite(buf, write, n, l + r);
    }
}
