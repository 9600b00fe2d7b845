// Tremolo and auto-pan: two gain envelopes shaped from one triangle LFO, the
// right one at an adjustable phase offset (0 degrees tremolo, 180 auto-pan).
#pragma once

#include "sampler/effects/FX.h"

class FX_PanTrem : public FX
{
public:
    FX_PanTrem();
    ~FX_PanTrem() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

private:
    void reset();

    // Derived from the parameters.
    float mix = 0.5f;   // modulation amount
    float step = 0.0f;  // LFO phase step per control update (phase range 2)
    float offset = 1.0f; // right channel's phase offset
    float shape = -1.5f;

    // State.
    float phase = 0.0f;
    float gain[2] = {};
    float increment[2] = {};
};
