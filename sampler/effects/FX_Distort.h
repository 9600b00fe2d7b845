// Distortion: a tone filter (low-pass or high-pass), hard clipping and a
// cubic shaper with adjustable bias.
#pragma once

#include "sampler/effects/FX.h"

class FX_Distort : public FX
{
public:
    FX_Distort();
    ~FX_Distort() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float toneCoefficient() const { return k; }
    bool isHighPass() const { return highPass; }

private:
    float mix = 0.5f, drive = 1.0f, beta = 1.0f, out = 0.0f;
    float k = 1.0f;
    bool highPass = false;
    float lp[2] = {};
};
