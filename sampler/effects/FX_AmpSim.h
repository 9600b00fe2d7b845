// Guitar amplifier and cabinet: an asymmetric clipping preamp, a pre-filter,
// a cabinet of two short echo taps and two resonant filters from eight
// models, a treble control, and a feedback loop whose delay can follow the
// pitch of the note being played. Works on the mono sum or on each channel.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_AmpSim : public FX
{
public:
    FX_AmpSim();
    ~FX_AmpSim() override;

    void setSampleRate(float rate) override;
    // record[0]: the played note's pitch as ln(frequency / 16.351599 Hz); -9 or below: no note.
    void setMeter(float* record) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    int32_t model() const { return modelIndex; }
    int32_t feedbackDistance() const { return dB; }
    float cancelFactor() const { return cancel; }
    bool isReady() const { return bufA[0] && bufA[1] && bufB; }

private:
    struct Channel
    {
        float band1 = 0.0f, low1 = 0.0f;
        float a2 = 0.0f, b2 = 0.0f, prevD = 0.0f;
        float a3 = 0.0f, b3 = 0.0f;
    };
    struct Cabinet
    {
        float k1, q1;
        int32_t tap1;
        float gain1;
        int32_t tap2;
        float gain2;
        float k2, q2, k3;
    };
    void readPitch();
    // Cabinet stages 2 and 3 of one channel on D; returns the channel's output y.
    float cabinetStages(Channel& ch, float D, float eps, bool stereo);

    float mix = 0.5f;
    int32_t modelIndex = 3;
    Cabinet cab{};
    float drive = 1.0f;
    float feedback = 0.0f;
    float treble = 0.0f;
    bool stereo = false;

    Channel channel[2];
    FxBuffer bufA[2];
    int32_t LA = 0;
    int32_t wA = 0;
    FxBuffer bufB;
    int32_t LB = 0;
    int32_t wB = 0;
    int32_t dB = 1;
    float fraction = 0.0f;
    float sm = 0.0f;
    float ks = 0.0f;

    float* pitch = nullptr;
    float lastPitch = 0.0f;
    float cancel = 0.0f;
};
