// Rotating speaker: a horn (high band: Doppler delay, all-pass phase sweep,
// dirt) and a drum (low band: amplitude modulation), each rotor with its own
// speed, acceleration and inertia.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_Rotary : public FX
{
public:
    FX_Rotary();
    ~FX_Rotary() override;

    void setSampleRate(float rate) override;
    // The horn position (0 to 8, eighths of a turn) goes to record[1] at every block.
    void setMeter(float* record) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    enum Speed { kStop = 0, kSlow, kFast };

    float hornPhase() const { return phiH; }
    float hornSpeed() const { return speedH; }
    float hornTarget() const { return targetH; }
    float drumSpeed() const { return speedD; }
    float drumTarget() const { return targetD; }

private:
    void updateTargets();

    // Derived from the parameters.
    float a = 0.25f;       // wet amount (half the mix)
    int32_t speed = kSlow;
    float dirt = 0.5f;
    float kX = 0.0f;       // crossover coefficient
    float u = 0.0f;        // stereo offset in horn phase units
    float tH = 1.0f;
    float tD = 1.0f;
    float alphaH = 0.0f;
    float alphaD = 0.0f;
    float kT = 0.0f;       // tone coefficient

    // Fixed by the sample rate.
    float q = 0.0f;        // Doppler depth in samples
    float sweepCentre = 0.0f;
    float sweepDepth = 0.0f;

    // Rotors.
    float phiH = 0.0f, speedH = 0.0f, targetH = 0.0f;
    float phiD = 0.0f, speedD = 0.0f, targetD = 0.0f;
    int32_t startup = 2;

    // Filters.
    float coef[2] = {};
    float coefIncrement[2] = {};
    float allpass[2][5] = {};
    float A = 0.0f, B = 0.0f, C = 0.0f, E = 0.0f;
    float gL = 0.0f, gR = 0.0f;

    // Doppler delay.
    FxBuffer buffer;
    int32_t M = 0;
    int32_t writePos = 0;
    int32_t readPos = 0;
    float readFraction = 0.0f;

    float* meter = nullptr;
};
