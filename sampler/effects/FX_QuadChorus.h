// Four taps on two triangle LFOs, with a tone filter and negative feedback in
// the buffer's input. No effect id creates it.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_QuadChorus : public FX
{
public:
    FX_QuadChorus();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    int32_t length = 0;
    FxBuffer buffer;
    int32_t write = 0;
    FxModTap taps[4];
    float phase1 = 0, phase2 = 0;
    int32_t counter = 1;
    float band = 0, low = 0;
    bool highPass = false;
    float mix = 0.5f, step = 0, amp = 0, predelay = 1, tone = 0, feedback = -0.01f;
};
