// Three-band compressor: bands split by one-pole filters, each with its own
// stereo-linked envelope and a soft gain reduction.
#pragma once

#include "sampler/effects/FX.h"

class FX_MultiBand : public FX
{
public:
    FX_MultiBand();
    ~FX_MultiBand() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float lowGain() const { return gL; }
    float midGain() const { return gM; }
    float highGain() const { return gH; }

private:
    void updateGains();

    float s = 3.75f, kA = 0.0f, kR = 0.0f;
    float gL = 0.0f, gM = 0.0f, gH = 0.0f;
    float kS = 0.0f, k250 = 0.0f;
    float sp[2] = {}, lo[2] = {};
    float eL = 0.0f, eM = 0.0f, eH = 0.0f;
};
