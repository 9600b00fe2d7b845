// A stereo four-stage phaser with feedback; the coefficient follows the
// square of a sawtooth, the right channel at an adjustable phase offset.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Phaser : public FX
{
public:
    FX_Phaser();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    struct Channel
    {
        float coef = 0, increment = 0, s[4] = {}, y = 0;
    };
    float mix = 0.5f, step = 0, depth = 0, feedback = 0, offset = 1.0f, centre = 0;
    float phase = 0;
    int32_t counter = 1;
    Channel ch[2];
};
