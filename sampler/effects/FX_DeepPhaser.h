// A twelve-stage phaser on the mono sum with negative feedback and an
// envelope follower that bends the sweep. No effect id creates it.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_DeepPhaser : public FX
{
public:
    FX_DeepPhaser();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    float mix = 0.5f, step = 0, depth = 0, feedback = 0, centre = 0, envMod = 0, envRate = 0, upper = 0;
    float phase = 0;
    int32_t counter = 1;
    float coefL = 0, incL = 0, coefR = 0, incR = 0;
    float sL[12] = {}, sR = 0, y = 0, sum = 0, envelope = 0;
};
