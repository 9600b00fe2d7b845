// Noise gate with hysteresis, a 50 ms hold and a closed level set by its range.
#pragma once

#include "sampler/effects/FX.h"

class FX_Gate : public FX
{
public:
    FX_Gate();
    ~FX_Gate() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float threshold() const { return theta; }
    float gain() const { return g; }
    int32_t holdLength() const { return H; }

private:
    float Gg = 1.0f, theta = 0.1f, Gz = 0.5f, kA = 0.0f, kR = 0.0f;
    float p = 0.0f, g = 0.0f;
    int32_t c = 0;
    int32_t H = 2205;
};
