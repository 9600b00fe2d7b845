// Limiter: drive, then a stereo-linked peak envelope with separate attack and
// release; the gain is divided by the envelope wherever it exceeds 1.
#pragma once

#include "sampler/effects/FX.h"

class FX_Limiter : public FX
{
public:
    FX_Limiter();
    ~FX_Limiter() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    float Gl = 0.5f, drive = 2.0f, kA = 0.0f, kR = 0.0f;
    float e = 0.0f;
};
