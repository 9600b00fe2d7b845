// Early reflections: input filters and an all-pass cascade in one buffer
// whose two last sections, fed in parallel, give the two channels.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_EarlyRef : public FX
{
public:
    FX_EarlyRef();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    // Visible for tests: the distances between taps t0..t5 of the next block.
    void tapSteps(int32_t steps[5]) const;

private:
    int32_t length = 0;
    FxBuffer buffer;
    int32_t write = 0;
    float s1 = 0, s2 = 0;
    float mix = 0.5f, baseLength = 10, gain = 0.7f, lowCut = 0, highCut = 0;
};
