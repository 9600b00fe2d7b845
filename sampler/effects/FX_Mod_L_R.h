// Modulate L->R: the left input modulates the right (carrier) by ring
// modulation, envelope, ducking or an eight-octave channel vocoder; the result
// goes to both outputs over a dry signal routed from the left, both or the right.
#pragma once

#include "sampler/effects/FX.h"

class FX_Mod_L_R : public FX
{
public:
    FX_Mod_L_R();
    ~FX_Mod_L_R() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    enum Mode { kRingMod = 0, kEnvMod, kEnvDuck, kVocoder };
    enum Thru { kThruLeft = 0, kThruStereo, kThruRight };

    int32_t vocoderCounter() const { return counter; }

private:
    void clearRecords();

    float mix = 0.5f;
    float dryGain = 0.75f;
    int32_t mode = kEnvMod;
    float k1 = 0.0f, k2 = 0.0f, kV = 0.0f;
    float driveGain = 10.0f;
    int32_t thru = kThruStereo;

    int32_t modeInUse = kEnvMod;
    float e = 0.0f; // envelope; in the vocoder the previous carrier sample
    int32_t counter = 0;
    // Record 0: current inputs (s3 modulator, s7 carrier); 1 to 8: stages 0 to 7; 9 stays 0.
    float records[10][12] = {};
};
