#pragma once
// The periodic modulation source of a voice: a table-lookup LFO over the
// shared waveforms, with a free or tempo-synced rate and a fade-in or fade-out
// at note start. Outputs are unipolar (0..1); the kernels make them bipolar.

#include <cstdint>

#include "sampler/files/LfoWaveTables.h"
#include "sampler/files/VstPlugObject.h"

class VsLFO : public VstPlugObject
{
    CM_DECLARE_CLASS(VsLFO, VstPlugObject)

public:
    VsLFO();
    ~VsLFO() override = default;

    virtual void start();
    virtual void setSampleRate(double rate) { sampleRate = rate; }
    virtual void setRate(double value, double newTempo, double newSampleRate);
    virtual double getRate() const { return rate; }
    // Shapes above the last table play the last one: a stored zone may hold any number.
    virtual void setShape(int32_t index);
    virtual int32_t getShape() const { return shape; }
    virtual void setFade(double value) { fade = value; }
    virtual double getFade() const { return fade; }
    virtual void setTempo(double bpm) { setRate(rate, bpm, 0.0); }
    virtual void setRetrigger(bool on) { retrigger = on; }
    virtual void render(float* out, int32_t n);

    void setFreeRate(double hz);

    double getIncrement() const { return increment; }
    double getPhase() const { return phase; }

    static constexpr int32_t kSyncFactorCount = 14;
    static const double kSyncFactors[kSyncFactorCount];

protected:
    double sampleRate = 44100.0;
    double rate = 3.0;
    double phase = 0.0;
    double increment = 3.0 * 4096.0 / 44100.0;
    double tableScale = 4096.0 / 44100.0;
    double fade = 0.5;
    double fadeIncrement = 0.0;
    double fadeGain = 1.0;
    double tempo = 0.0;
    const float* tables[kLfoWaveTableCount] = {};
    const float* table = nullptr;
    int32_t fadeCount = 0;
    uint16_t shape = 0;
    bool retrigger = true;
};
