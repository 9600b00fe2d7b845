// Stereo width: re-shapes the image from mid and side signals; a short delay
// and three bands of the side (or mid) signal are added back with weights.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Stereo : public FX
{
public:
    FX_Stereo();
    ~FX_Stereo() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    enum Mode { kAdjust = 0, kSwap, kComb, kHaas };

private:
    float outputGain = 0.5f;
    int32_t delay = 0; // samples
    float width = 2.0f;
    float lowWeight = 0.0f;
    float midWeight = 0.0f;
    float highWeight = 0.0f;
    float lowCoefficient = 0.0f;
    float highCoefficient = 0.0f;
    int32_t mode = kAdjust;

    FxBuffer buffer;
    int32_t length = 0;
    int32_t writePos = 0;
    float lp1 = 0.0f;
    float lp2 = 0.0f;
};
