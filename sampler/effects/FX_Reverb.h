// A plain reverb: a diffuser feeding four cross-coupled feedback lines. No
// effect id creates it.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Reverb : public FX
{
public:
    FX_Reverb();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    int32_t diffLength = 0, lineLength = 0;
    FxBuffer diffuser, lines[4];
    int32_t diffWrite = 0, lineWrite = 0;
    float s1 = 0, s2 = 0, y[4] = {};
    float mix = 0.5f, feedback = 0.535f, lowCut = 0, highCut = 0, diffBase = 0, lineBase = 0;
};
