#pragma once
// The effects' modulation oscillator: the voice LFO with two rate setters of
// its own. In sync mode a rate of 0 .. 1 picks one of 18 note lengths and one
// cycle lasts that many beats.

#include "sampler/files/VsLFO.h"

class LFO : public VsLFO
{
public:
    ~LFO() override;

    // Keeps the sample rate (and step base) when rate is 0 or unchanged.
    void setRateAndSampleRate(double value, double newSampleRate);
    void setRate(double value);
    using VsLFO::setRate;

    // The phase advance per sample, in table steps.
    double getPhaseStep() const { return increment; }
    double getTempo() const { return tempo; }
    double getSampleRate() const { return sampleRate; }

    static constexpr int32_t kSyncNoteCount = 18;
    static const float kSyncNotes[kSyncNoteCount];
};
