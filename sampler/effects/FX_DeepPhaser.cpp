/*
 * Sends the sum of both channels through a chain of all-pass stages whose coefficients sweep, and
 * mixes the result with the dry signal. Every 32 frames process advances the sweep, updates the
 * envelope and sets new coefficient targets; the frames between ramp linearly towards them. The
 * left output is the end of the twelve-stage chain, while the right one branches off after the
 * eleventh stage into a twelfth stage of its own.
 */
#include "sampler/effects/FX_DeepPhaser.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kDeepPhaserSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},          {2, "Rate", kFxKindRate, 0.5f},   {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Feedback", kFxKindFeedback, 0.0f}, {5, "Centre", kFxKindNone, 0.5f}, {6, "Env Mod", kFxKindNone, 0.5f},
    {7, "Env Rate", kFxKindNone, 0.0f},
};
constexpr int32_t kDeepPhaserSpecCount = int32_t(sizeof kDeepPhaserSpecs / sizeof kDeepPhaserSpecs[0]);

} // namespace

FX_DeepPhaser::FX_DeepPhaser()
{
    defineParameters(kDeepPhaserSpecs, kDeepPhaserSpecCount);
}

void FX_DeepPhaser::setSampleRate(float rate)
{
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    phase = 0;
    counter = 1;
    coefL = incL = coefR = incR = 0;
    for (float& s : sL)
        s = 0;
    sR = y = sum = envelope = 0;
    // Target that a positive Env Mod pulls the left coefficient towards; it depends on the rate
    // alone, so no parameter sets it.
    upper = 20000.0f / rate;
    applyAllParameters();
}

void FX_DeepPhaser::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // phase spans 2 units per cycle and moves once per 32 frames, so 2 * 32 = 64 makes the
        // sweep run at fxModRate(v) cycles per second.
        step = 64.0f * fxModRate(v) / fs;
        break;
    case 3: {
        const float x = 160.0f * v;
        depth = x * x / fs;
        break;
    }
    case 4:
        feedback = 0.8f * v;
        break;
    case 5: {
        const float x = 29.5f * v;
        centre = (x * x * x + 500.0f) / fs - 1.0f;
        break;
    }
    case 6:
        envMod = v - 0.5f;
        break;
    case 7:
        // Higher values make the follower slower: the speed falls from 5010 at v = 0 to 10 at v =
        // 1. The coefficient is applied once per 32 frames, not per frame.
        envRate = 1.0f - expf(-(5000.0f * (1.0f - v) * (1.0f - v) + 10.0f) / fs);
        break;
    default:
        break;
    }
}

void FX_DeepPhaser::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Deep Phaser");
    else if (!specName(kDeepPhaserSpecs, kDeepPhaserSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_DeepPhaser::getParameterDisplay(int32_t index, char* text)
{
    const float v = value(index);
    if (index == 5 || index == 7)
        fxPrint(text, "%.0f %%", double(100.0f * v));
    else if (index == 6)
        fxPrint(text, "%.0f %%", double(200.0f * v - 100.0f));
    else
        FX::getParameterDisplay(index, text);
}

void FX_DeepPhaser::process(float** buffers, int32_t frames, double)
{
    const float m = mix, dry = 1.0f - m * m, wet = m - m * m * 0.5f, fb = feedback;
    float* left = buffers[0];
    float* right = buffers[1];
    for (int32_t i = 0; i < frames; ++i) {
        if (counter == 1) {
            phase += step;
            if (phase > 1.0f)
                phase -= 2.0f;
            // sum holds |l + r| added up over the previous 32 frames, not their mean: a steady 0.5
            // gives 16. It has to be used before it is cleared.
            envelope += (sum - envelope) * envRate;
            sum = 0;
            const float b = depth * phase * phase + centre;
            const float e = envMod;
            // With envMod at 0 both forms return b. As the envelope grows, a positive value draws
            // b towards upper and a negative one towards -1.
            const float targetL = e >= 0.0f ? (b - upper) * expf(-e * envelope) + upper : (b + 1.0f) * expf(e * envelope) - 1.0f;
            // The right sweep runs half a cycle away: when phase is 0 and the left parabola is at
            // its bottom, psi is 1 and the right one is at its top.
            float psi = phase + 1.0f;
            if (psi > 1.0f)
                psi -= 2.0f;
            const float targetR = depth * psi * psi + centre;
            incL = (targetL - coefL) / 32.0f;
            incR = (targetR - coefR) / 32.0f;
            counter = 32;
        } else {
            --counter;
        }
        const float l = left[i];
        const float r = right[i];
        sum += std::fabs(l + r);
        coefL += incL;
        // y is still the previous frame's chain output here, which gives the feedback loop its
        // one-sample delay.
        float x = l + r - fb * y;
        float eleventh = 0;
        for (int32_t k = 0; k < 12; ++k) {
            x = fxAllPass(x, coefL, sL[k]);
            if (k == 10)
                eleventh = x;
        }
        y = x;
        left[i] = l * dry + y * wet;
        coefR += incR;
        // The right channel shares the first eleven stages, so the left sweep and its envelope
        // bend are heard in it too.
        const float z = fxAllPass(eleventh, coefR, sR);
        right[i] = r * dry + z * wet;
    }
}
