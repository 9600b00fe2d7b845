// Two peaking bands on a state-variable filter whose frequency coefficient
// comes from a table that compensates for the band's width. Bands without
// gain are skipped; a band's gain glides per block.
#pragma once

#include "sampler/effects/FX.h"

class FX_ParaEQ : public FX
{
public:
    FX_ParaEQ();
    ~FX_ParaEQ() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    struct Band
    {
        float k = 0.0f; // gain factor: negative boosts, positive cuts
        float w = 0.0f; // damping
        float g = 0.0f; // frequency coefficient
        bool active = false;
    };
    // The coefficients of one band for its gain, frequency and width values at a rate.
    static Band computeBand(float gainValue, float frequencyValue, float widthValue, float rate);

    int32_t activeBands() const { return bandCount; }

private:
    void updateCoefficients();
    void clearFilters();

    float outputGain = 1.0f;
    int32_t changeCounter = 1;
    int32_t updatedCounter = 0;
    Band band[2];
    int32_t bandCount = 0;
    float k1s = 0.0f, k2s = 0.0f;
    // Per channel and band: band, low and previous input.
    float bandState[2][2] = {}, lowState[2][2] = {}, prevInput[2][2] = {};
};
