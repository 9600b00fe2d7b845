#include "sampler/effects/FxPhaserCore.h"

#include <algorithm>

#include "sampler/effects/FxBlockRamp.h"

FxPhaserCore::FxPhaserCore()
{
    for (FxAllPassStage& stage : stages)
        stage.clear();
    updateCoefficients();
    LFO::setRate(0.5);
}

FxPhaserCore::~FxPhaserCore() = default;

void FxPhaserCore::setSampleRate(double x)
{
    audioRate = float(x);
    setRateAndSampleRate(getRate(), x);
    updateCoefficients();
}

void FxPhaserCore::setFrequencies(float minimum, float maximum)
{
    minFrequency = minimum;
    maxFrequency = maximum;
    updateCoefficients();
}

void FxPhaserCore::updateCoefficients()
{
    minBase = minFrequency / (audioRate * 0.5f);
    maxBase = maxFrequency / (audioRate * 0.5f);
}

void FxPhaserCore::reset()
{
    busy.store(true, std::memory_order_release);
    lowpass = 0.0f;
    start();
    feedback = feedbackTarget;
    leftGain = leftGainTarget;
    rightGain = rightGainTarget;
    busy.store(false, std::memory_order_release);
}

float FxPhaserCore::processSample(float x, float c)
{
    const float a = (1.0f - c) / (1.0f + c);
    float y = feedback * lastOutput + x;
    for (FxAllPassStage& stage : stages) {
        stage.a = a;
        y = stage.process(y);
    }
    lastOutput = y;
    return y;
}

float FxPhaserCore::getParameter(int32_t index) const
{
    switch (index) {
    case 0: return float(getPhaseStep());
    case 1: return feedbackTarget;
    case 2: return damping;
    case 3: return position;
    case 4: return spread;
    case 5: return wet;
    case 6: return sync ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

template <bool Mix>
void FxPhaserCore::run(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    if (busy.load(std::memory_order_acquire) || frames <= 0)
        return;
    setTempo(sync ? tempo : 0.0);
    FxBlockRamp ramp(*this, frames);
    const float* inLeft = inputs[0];
    const float* inRight = inputs[1];
    float* outLeft = outputs[0];
    float* outRight = outputs[1];
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t k = i % kLfoChunk;
        if (k == 0)
            render(lfoValues, std::min(kLfoChunk, frames - i));
        const float A = lfoValues[k];
        const float l = inLeft[i];
        const float r = inRight[i];
        const float phased = processSample(l * leftGain + r * rightGain + offset, minBase + (maxBase - minBase) * A);
        lowpass = phased * (1.0f - damping) + damping * lowpass;
        float leftWeight, rightWeight;
        if (spread > 0.0f) {
            const float j = std::min((A - 0.5f) * spread + position, 1.0f);
            leftWeight = (1.0f - j) * wet;
            rightWeight = j * wet;
        } else {
            leftWeight = (1.0f - (position + spread)) * wet;
            rightWeight = (position + spread) * wet;
        }
        const float left = lowpass * leftWeight + l * dry;
        const float right = lowpass * rightWeight + r * dry;
        fxPut<Mix>(outLeft, outRight, i, left, right);
        ramp.step();
    }
}

void FxPhaserCore::processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    run<false>(inputs, outputs, frames, tempo);
}

void FxPhaserCore::processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo)
{
    run<true>(inputs, outputs, frames, tempo);
}
