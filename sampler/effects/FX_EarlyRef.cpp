/*
 * Feeds the sum of both channels through two filters and a chain of delay sections, then
 * crossfades the result with the dry signal. setSampleRate sizes the delay memory and resets the
 * state, and setParameter turns raw values into lengths and coefficients that depend on that rate.
 * process rebuilds its taps from write and tapSteps at the start of a block, so a new Time value
 * takes effect with the next block.
 */
#include "sampler/effects/FX_EarlyRef.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kEarlyRefSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},
    {2, "Time", kFxKindRate, 0.5f},
    {3, "Low EQ", kFxKindDepth, 0.5f},
    {4, "High EQ", kFxKindHFDamp, 0.75f},
};
constexpr int32_t kEarlyRefSpecCount = int32_t(sizeof kEarlyRefSpecs / sizeof kEarlyRefSpecs[0]);

} // namespace

FX_EarlyRef::FX_EarlyRef()
{
    defineParameters(kEarlyRefSpecs, kEarlyRefSpecCount);
}

void FX_EarlyRef::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    s1 = s2 = 0;
    write = 0;
    // The five steps sum to about 3.3 times baseLength: at 44100 Hz and full Time that is some
    // 3670 of 8820 samples.
    const int32_t n = int32_t(rate * 0.2f);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_EarlyRef::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // At 44100 Hz, v = 0.5 gives floor(275.6) + 10 = 285 samples, which tapSteps turns into
        // 106, 80, 208, 285 and 260.
        baseLength = std::floor(v * sampleRate * v * 0.025f) + 10.0f;
        gain = 0.9f - 0.4f * v;
        break;
    case 3:
        lowCut = v * invSampleRate * 2000.0f;
        break;
    case 4:
        highCut = fxOnePoleCoefficient(v * v * v * 90000.0f + 10000.0f, sampleRate);
        break;
    default:
        break;
    }
}

void FX_EarlyRef::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Early Reflection");
    else if (!specName(kEarlyRefSpecs, kEarlyRefSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_EarlyRef::getParameterDisplay(int32_t index, char* text)
{
    if (index == 2) {
        const float v = value(2);
        fxPrint(text, "%.0f ms", double(v * v * 250.0f));
    } else {
        FX::getParameterDisplay(index, text);
    }
}

void FX_EarlyRef::tapSteps(int32_t steps[5]) const
{
    const float b = baseLength;
    steps[0] = int32_t(b * 0.3747f);
    steps[1] = int32_t(b * 0.2823f);
    steps[2] = int32_t(b * 0.7309f);
    steps[3] = int32_t(b);
    steps[4] = int32_t(b * 0.913f);
}

void FX_EarlyRef::process(float** buffers, int32_t frames, double)
{
    if (!buffer)
        return;
    const int32_t n = length;
    int32_t steps[5];
    tapSteps(steps);
    int32_t t[6];
    t[0] = write;
    for (int32_t k = 1; k <= 5; ++k)
        t[k] = fxBehind(t[k - 1], steps[k - 1] % n, n);

    float* const buf = buffer.data;
    const float a = gain, w = gain * 0.83333f, m = mix, lc = lowCut, hc = highCut;
    const float den = denormalOffset;
    float a1 = s1, a2 = s2;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        const float l = left[i];
        const float r = right[i];
        a1 = (r + l - a1) * hc + den + a1;
        const float h = a1 - a2;
        a2 = h * lc + a2 + den;
        // The sections lie end to end in the buffer, so a tap must be read as one section's output
        // before the next section stores its input there.
        const float A = buf[t[1]] - w * h;
        buf[t[0]] = w * A + den + h;
        const float B = buf[t[2]] - w * A;
        buf[t[1]] = w * B + den + A;
        const float C = buf[t[3]] - a * B;
        buf[t[2]] = a * C + den + B;
        const float D = buf[t[4]] - a * C;
        buf[t[3]] = a * D + den + C;
        // Takes C as the D section does: the channels share three sections and differ in the last.
        const float F = buf[t[5]] - a * C;
        buf[t[4]] = a * F + den + C;
        left[i] = l + (F - l) * m;
        right[i] = r + (D - r) * m;
        for (int32_t& p : t)
            p = fxDown(p, n);
    }
    write = t[0];
    s1 = a1;
    s2 = a2;
    // Flipping the sign keeps the offset from pushing the filters the same way block after block.
    denormalOffset = -denormalOffset;
}
