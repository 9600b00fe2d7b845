/*
 * Writes the mono sum into a short delay line and reads it back through three taps whose delays
 * swing slowly. A control step once in 32 samples moves the phase and steers the taps towards new
 * delays; between those steps they glide sample by sample. The counter, phase and tap positions
 * are members, so the sweep runs on unbroken across block borders.
 */
#include "sampler/effects/FX_Ensemble.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kEnsembleSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},      {2, "Rate", kFxKindRate, 0.5f},  {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Shimmer", kFxKindNone, 0.0f}, {5, "Width", kFxKindNone, 0.0f},
};
constexpr int32_t kEnsembleSpecCount = int32_t(sizeof kEnsembleSpecs / sizeof kEnsembleSpecs[0]);
constexpr float kEnsembleTwoPi = 6.2831855f;

} // namespace

FX_Ensemble::FX_Ensemble()
{
    defineParameters(kEnsembleSpecs, kEnsembleSpecCount);
}

void FX_Ensemble::setSampleRate(float r)
{
    sampleRate = r;
    invSampleRate = 1.0f / r;
    // Starting at 1 makes the first sample run the control step, so the taps are steered before
    // their first read.
    counter = 1;
    write = 0;
    for (FxModTap& t : taps)
        t.reset();
    theta = 0;
    const int32_t n = int32_t(0.05f * r);
    if (n != length || !buffer) {
        length = n;
        buffer.resize(n, 2);
    }
    buffer.clear();
    applyAllParameters();
}

void FX_Ensemble::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        rate = fxModRate(v);
        step = 169.3247f * rate / fs;
        // The depth limit depends on rate, so a new rate must recompute amp too. That is why the
        // next case reads value(3) rather than v, which may hold the rate.
        [[fallthrough]];
    case 3: {
        const float d = value(3);
        // Above a rate of about 0.83 the first term is the smaller, so faster sweeps get
        // shallower. The cap makes amp at most 0.006 s; the largest factor below is 3, so delays
        // stay within 18 ms of the 50 ms line.
        amp = std::min(0.02f / rate, 0.024f) * fs * d * d * 0.25f;
        if (amp < 0.071f)
            amp = 0.071f;
        break;
    }
    case 4:
        shimmer = 0.25f * v * v;
        break;
    case 5:
        width = 1.2f * v;
        break;
    default:
        break;
    }
}

void FX_Ensemble::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Ensemble");
    else if (!specName(kEnsembleSpecs, kEnsembleSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Ensemble::getParameterDisplay(int32_t index, char* text)
{
    if (index == 4 || index == 5)
        fxPrint(text, "%.0f %%", double(100.0f * value(index)));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Ensemble::process(float** buffers, int32_t frames, double)
{
    if (!buffer || length < 2)
        return;
    const int32_t n = length;
    float* const buf = buffer.data;
    // At m = 0.5 the wet gain g is 0.15 and the dry gain h 0.75; at m = 1 the dry signal is gone.
    const float m = mix, g = (2.0f * m - m * m) * 0.2f, h = 1.0f - m * m, s = shimmer, a = amp, w = width;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        if (counter == 1) {
            theta += step;
            if (theta > kEnsembleTwoPi)
                theta -= kEnsembleTwoPi;
            // The sines run at whole multiples of theta, so subtracting a full turn causes no
            // jump. The added constants keep the delays from going negative.
            const float t1 = ((sinf(9.0f * theta) + 1.0f) * s + sinf(theta) + 1.5f) * a;
            const float t2 = ((sinf(8.0f * (theta + 2.0f)) + 1.0f) * s + sinf(theta + 2.0f) + 1.5f) * a;
            const float t3 = ((sinf(7.0f * (theta + 4.0f)) + 1.0f) * s + sinf(theta + 4.0f) + 1.0f) * a;
            taps[0].steer(t1, write, n, 32.0f);
            taps[1].steer(t2, write, n, 32.0f);
            taps[2].steer(t3, write, n, 32.0f);
            counter = 32;
        } else {
            --counter;
        }
        const float l = left[i];
        const float r = right[i];
        fxModWrite(buf, write, n, l + r);
        const float y1 = taps[0].read(buf), y2 = taps[1].read(buf), y3 = taps[2].read(buf);
        for (FxModTap& t : taps)
            t.move(n);
        const float sum = y1 + y2 + y3;
        // The third tap is left out, so it stays in the centre while width pulls the first two
        // apart.
        const float diff = (y1 - y2) * w;
        left[i] = (sum + diff) * g + l * h;
        right[i] = (sum - diff) * g + r * h;
    }
}
