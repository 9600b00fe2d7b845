// Two-voice pitch shifter: lowers the left channel and raises the right by up
// to about 50 cents, with two cross-faded read taps per voice.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Detune : public FX
{
public:
    FX_Detune();
    ~FX_Detune() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    int32_t window() const { return windowLength; }

private:
    float mix = 0.5f;
    float stepL = 0.0f;
    float stepR = 0.0f;
    int32_t windowLength = 1;

    FxBuffer buffer[2];
    int32_t length = 0;
    int32_t writePos = 0;
    float tap[2] = {};
};
