// A gated ("non-linear") reverb: a diffuser feeds five lines that integrate
// the difference between the diffused signal and its delayed copy, so every
// burst leaves a dense tail that stops after the gate time.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_NonLinRev : public FX
{
public:
    FX_NonLinRev();
    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    // Visible for tests: the gate taps of the next block (line 1 to 5).
    void gateTaps(int32_t taps[5]) const;

private:
    // Clears lines and states and applies the parameters again; allocates nothing.
    void restart(float rate);

    int32_t diffLength = 0, lineLength = 0;
    FxBuffer diffuser, lines[5];
    int32_t diffWrite = 0, gateWrite = 0;
    float s1 = 0, s2 = 0;
    float mix = 0.5f, lowCut = 0, highCut = 0, diffBase = 0;
    int32_t gateStep = 1;
    bool reinit = false;
};
