// A two-tap chorus on the mono sum: the left tap follows a sine, the right a
// cosine at 1.41 times the rate.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Chorus : public FX
{
public:
    FX_Chorus();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float amplitude() const { return amp; }

private:
    int32_t length = 0;
    FxBuffer buffer;
    int32_t write = 0;
    FxModTap tapL, tapR;
    float thetaL = 0, thetaR = 0;
    int32_t counter = 1;
    float mix = 0.5f, rate = 1, step = 0, amp = 0, predelay = 1;
};
