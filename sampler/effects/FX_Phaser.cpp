/*
 * Sends each channel through four all-pass stages in a feedback loop and mixes the result with the
 * input, so that notches form where the two cancel. Every 32 samples a shared phase advances and
 * sets a new coefficient target per channel; in between, the coefficients move linearly. The
 * phase, the countdown and both channels' filter states carry over between blocks. Rate, depth and
 * centre are stored already divided by the sample rate, so setSampleRate() must reapply them.
 */
#include "sampler/effects/FX_Phaser.h"

#include <cmath>
#include <cstring>

namespace {

const FxParamSpec kPhaserSpecs[] = {
    {0, "Mix", kFxKindMix, 0.5f},          {2, "Rate", kFxKindRate, 0.5f},  {3, "Depth", kFxKindDepth, 0.5f},
    {4, "Feedback", kFxKindFeedback, 0.0f}, {5, "Stereo", kFxKindPhase, 0.5f}, {6, "Centre", kFxKindNone, 0.5f},
};
constexpr int32_t kPhaserSpecCount = int32_t(sizeof kPhaserSpecs / sizeof kPhaserSpecs[0]);

} // namespace

FX_Phaser::FX_Phaser()
{
    defineParameters(kPhaserSpecs, kPhaserSpecCount);
}

void FX_Phaser::setSampleRate(float rate)
{
    if (rate < 20000.0f)
        rate = 20000.0f; // the sweep is laid out for at least this rate
    sampleRate = rate;
    invSampleRate = 1.0f / rate;
    phase = 0;
    counter = 1;
    ch[0] = Channel();
    ch[1] = Channel();
    applyAllParameters();
}

void FX_Phaser::setParameter(int32_t index, float v)
{
    FX::setParameter(index, v);
    const float fs = sampleRate;
    switch (index) {
    case 0:
        mix = v;
        break;
    case 2:
        // The phase spans 2 units and moves every 32 samples, hence 64.
        step = 64.0f * fxModRate(v) / fs;
        break;
    case 3: {
        const float x = 160.0f * v;
        depth = x * x / fs;
        break;
    }
    case 4:
        feedback = 0.97f * v;
        break;
    case 5:
        offset = 2.0f * v;
        break;
    case 6: {
        const float x = 29.5f * v;
        // The coefficient at phase 0, the lowest point of the sweep; depth is added in full at
        // phase 1 or -1. With both controls at 0.5 and a rate of 48000 it sweeps from about -0.923
        // to -0.789.
        centre = (x * x * x + 500.0f) / fs - 1.0f;
        break;
    }
    default:
        break;
    }
}

void FX_Phaser::getParameterName(int32_t index, char* text)
{
    if (index == -1)
        std::strcpy(text, "Phaser");
    else if (!specName(kPhaserSpecs, kPhaserSpecCount, index, text))
        FX::getParameterName(index, text);
}

void FX_Phaser::getParameterDisplay(int32_t index, char* text)
{
    if (index == 6)
        fxPrint(text, "%.0f %%", double(100.0f * value(6)));
    else
        FX::getParameterDisplay(index, text);
}

void FX_Phaser::process(float** buffers, int32_t frames, double)
{
    // Dry and wet overlap instead of crossing in a straight line: at m = 0.5 both are 0.75, while
    // 0 and 1 leave pure dry and pure wet.
    const float m = mix, dry = 1.0f - m * m, wet = 2.0f * m - m * m;
    const float fb = feedback, eps = denormalOffset;
    float* io[2] = {buffers[0], buffers[1]};
    for (int32_t i = 0; i < frames; ++i) {
        if (counter == 1) {
            phase += step;
            if (phase > 1.0f)
                phase -= 2.0f;
            float psi = phase + offset;
            if (psi > 1.0f)
                psi -= 2.0f;
            const float targetL = depth * phase * phase + centre;
            const float targetR = depth * psi * psi + centre;
            ch[0].increment = (targetL - ch[0].coef) / 32.0f;
            ch[1].increment = (targetR - ch[1].coef) / 32.0f;
            counter = 32;
        } else {
            --counter;
        }
        for (int32_t c = 0; c < 2; ++c) {
            Channel& k = ch[c];
            const float x = io[c][i] + eps;
            // The feedback uses the previous sample's output. It stays at 0.97 or less, and
            // all-pass stages do not raise the level, so the loop decays.
            float u = x + fb * k.y;
            k.coef += k.increment;
            const float a = k.coef;
            u = fxAllPass(u, a, k.s[0]);
            u = fxAllPass(u, a, k.s[1]);
            u = fxAllPass(u, a, k.s[2]);
            u = fxAllPass(u, a, k.s[3]);
            k.y = u;
            io[c][i] = x * dry + u * wet;
        }
    }
    denormalOffset = -denormalOffset;
}
