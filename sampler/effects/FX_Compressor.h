// Compressor: a stereo-linked peak envelope whose release starts slowly and
// speeds up, and a gain curve set by threshold and ratio.
#pragma once

#include "sampler/effects/FX.h"

class FX_Compressor : public FX
{
public:
    FX_Compressor();
    ~FX_Compressor() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float threshold() const { return theta; }
    float slope() const { return s; }
    float outputGain() const { return Gc; }

private:
    float Gc = 1.0f, theta = 0.3f, s = 0.15f, kA = 0.0f, rho = 1.0f;
    float e = 0.0f, h = 0.0f;
};
