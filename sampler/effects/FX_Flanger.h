// A stereo flanger: a sine-modulated delay of up to 24 ms with negative
// feedback, its wet signal subtracted from the dry.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Flanger : public FX
{
public:
    FX_Flanger();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    int32_t length = 0; // interleaved floats (two per frame)
    FxBuffer buffer;
    int32_t write = 1, read = 1;
    float readFrac = 0, readStep = 0, theta = 0;
    int32_t counter = 1;
    float lastL = 0, lastR = 0;
    float mix = 0.5f, step = 0, depth = 0, feedback = 0, predelay = 0;
};
