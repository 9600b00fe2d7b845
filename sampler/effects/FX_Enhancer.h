// Enhancer: a tuned high-frequency emphasis per channel and a low-frequency
// boost from the mono sum. Below 34 kHz it passes audio through.
#pragma once

#include "sampler/effects/FX.h"

class FX_Enhancer : public FX
{
public:
    FX_Enhancer();
    ~FX_Enhancer() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    bool isBypassed() const { return bypass; }

private:
    float dH = 0.0f, t = 0.5f, kH = 0.0f, qH = 0.9f;
    float dL = 0.0f, kL = 0.0f;
    float band[2] = {}, low[2] = {}, prev[2] = {};
    float lp1 = 0.0f, lp2 = 0.0f;
    bool bypass = false;
};
