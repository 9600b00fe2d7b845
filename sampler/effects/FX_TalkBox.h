// Talk box: two resonant state-variable filters per channel on the first two
// formants of a vowel, chosen from a cyclic table that an LFO and the input
// envelope move through.
#pragma once

#include "sampler/effects/FX.h"

class FX_TalkBox : public FX
{
public:
    FX_TalkBox();
    ~FX_TalkBox() override;

    void setSampleRate(float rate) override;
    void setTempo(float bpm, float beatsPerSample) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    // A vowel position of the cyclic formant table brought to 0 <= x (the
    // integer part modulo 18 and the fraction then choose the pair).
    static float wrapPosition(float x);
    float formant1() const { return c1; }
    float formant2() const { return c2; }

private:
    void updateRate();

    float formants[19][2];

    float mix = 0.5f;
    bool synced = false;
    float freeStep = 0.0f;
    float syncFactor = 0.0f;
    float lfoDepth = 0.0f;
    float vowel = 0.0f;
    float envDepth = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;

    float phi = 0.0f;
    float envelope = 0.0f;
    float sum = 0.0f;
    float c1 = 0.0f, c2 = 0.0f;
    float b32 = 0.0f;
    // Per channel: low and band states of the two filters.
    float low1[2] = {}, band1[2] = {}, low2[2] = {}, band2[2] = {};
};
