// Wah pedal: a resonant state-variable low-pass with a soft saturation inside,
// whose frequency follows a pedal, the input envelope or an LFO (free or in
// time with the host).
#pragma once

#include "sampler/effects/FX.h"

class FX_Wah : public FX
{
public:
    FX_Wah();
    ~FX_Wah() override;

    void setSampleRate(float rate) override;
    void setTempo(float bpm, float beatsPerSample) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    enum Mode { kAutoWah = 0, kPedalWah, kModWah };

    float filterCoefficient() const { return F; }
    float lfoPhase() const { return theta; }
    float baseCoefficient() const { return fB; }
    float rangeCoefficient() const { return fR; }

private:
    void updateRate();

    float mix = 0.5f;
    bool synced = false;
    float freeStep = 0.0f; // LFO step per control update, free running
    float syncFactor = 0.0f;
    float depth = 0.0f;
    float pedal = 0.0f;
    int32_t mode = kAutoWah;
    float damping = 0.415f;
    float tracking = -1.5f;
    float releaseCoefficient = 0.0f;
    float syncOffset = 0.0f;

    // Fixed by the sample rate.
    float fB = 0.0f, fR = 0.0f, kS = 0.0f, kP = 0.0f;

    float env = 0.0f;
    float energy = 0.0f;
    float theta = 0.0f;
    float F = 0.1f;
    float b32 = 0.0f;
    float lp[2] = {};
    float s[2] = {};
    float u[2] = {};
};
