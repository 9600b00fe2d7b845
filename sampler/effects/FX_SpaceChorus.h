// One buffer per channel fed with the signal above a crossover; each output
// mixes the other side's tap minus its own. No effect id creates it.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_SpaceChorus : public FX
{
public:
    FX_SpaceChorus();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    int32_t length = 0;
    FxBuffer bufL, bufR;
    int32_t write = 0;
    FxModTap tapL, tapR;
    float phase = 0;
    int32_t counter = 1;
    float bandL = 0, lowL = 0, bandR = 0, lowR = 0;
    float mix = 0.5f, step = 0, amp = 0, predelay = 1, crossover = 0;
};
