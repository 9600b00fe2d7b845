// A hall reverb: pre-delay, input filters, a four-section diffuser and six
// damped combs whose outputs alternate between the channels.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_HallRev : public FX
{
public:
    FX_HallRev();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    // Visible for tests: delays in samples as the next block uses them.
    int32_t combDelay(int32_t k) const;
    int32_t diffuserDelay(int32_t k) const;
    int32_t preDelay() const { return predelay; }
    int32_t bufferLength() const { return length; }

private:
    bool ready() const;

    int32_t length = 0; // L: samples of the diffuser and each comb
    FxBuffer pre, diffuser, combs[6];
    int32_t preWrite = 0, write = 0;
    float s1 = 0, s2 = 0, damped[6] = {};
    float mix = 0.5f, base = 0, combGain = -0.78f, combDamp = 0, lowCut = 0, highCut = 0;
    int32_t predelay = 0;
};
