// Overdrive: an asymmetric square-law shaper with a soft ceiling and a
// tracking DC blocker.
#pragma once

#include "sampler/effects/FX.h"

class FX_Overdrive : public FX
{
public:
    FX_Overdrive();
    ~FX_Overdrive() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    float mix = 0.5f, drive = 1.0f, bias = 0.5f, offset = 0.0f, out = 0.0f;
    float kDC = 0.0f;
    float dc[2] = {};
};
