// Three taps on phase-shifted sines with a faster shimmer on top, mixed into
// a widened stereo pair.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Ensemble : public FX
{
public:
    FX_Ensemble();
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
    FxModTap taps[3];
    float theta = 0;
    int32_t counter = 1;
    float mix = 0.5f, rate = 1, step = 0, amp = 0.071f, shimmer = 0, width = 0;
};
