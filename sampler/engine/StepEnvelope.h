#pragma once
// A cyclic pattern of 2 to 32 levels used as a modulation source, at a free
// rate or synced to the tempo, and its per-voice runner, which slews each
// change of level over 5 ms.

#include <cstdint>

#include "sampler/engine/SharedFields.h"
#include "sampler/files/CPresetObject.h"

class VstFileStream;

class StepEnvelope : public CPresetObject
{
public:
    static constexpr int32_t kMaxSteps = 32;
    static constexpr int32_t kModeAbsolute = 0x1;
    static constexpr int32_t kModeSync = 0x2;
    static constexpr int32_t kModeTriplet = 0x4;

    StepEnvelope(int32_t count = 16, int32_t mode = kModeAbsolute | kModeSync);
    StepEnvelope(const StepEnvelope&) = default;
    StepEnvelope& operator=(const StepEnvelope&) = default;
    ~StepEnvelope() override = default;

    const char* getClassName() const override { return "StepEnvelope"; }
    bool restore(IPresetRestoreCallback& element) override;
    bool store(IPresetStoreCallback& writer) override;

    // 2..32.
    void setStepCount(int32_t n);
    // At least 1.
    void setDenominator(int32_t d);
    // Null outside the used steps. A pattern that voices may be copying is
    // changed through setStep and the other setters, not through this pointer.
    double* getStep(int32_t index);
    // Ignored outside the used steps.
    void setStep(int32_t index, double value);
    void setMode(int32_t value);
    void setFrequency(double value);
    void copyFrom(const StepEnvelope& other);
    bool writeBinary(VstFileStream& stream);
    // False (the envelope unchanged) when the stored step count is damaged.
    bool readBinary(VstFileStream& stream);

    // The "StepEnvelopes" preset section's factory: 16 steps, absolute and synced.
    static CPresetObject* createPreset(const char* elementName);

    double steps[kMaxSteps];
    int32_t stepCount;
    int32_t mode;
    int32_t denominator = 1;
    double frequency = 0.0;
    // Brackets the setters' stores, so a voice copying meanwhile takes a whole pattern.
    EditSequence edits;
};

// The per-voice runner; used on the audio thread only, allocates nothing.
class StepEnvelopeProcessor : public StepEnvelope
{
public:
    StepEnvelopeProcessor(const StepEnvelope* definition, double sampleRate, double tempo);

    void loadFrom(const StepEnvelope* definition);
    void restart() { position = 0; }
    void setSampleRate(double rate);
    void setTempo(double bpm);
    void render(float* out, int32_t n);

    double getCycleLength() const { return cycleLength; }
    int32_t getStepLength() const { return stepLength; }
    float getCurrent() const { return current; }

private:
    void recompute();

    double sampleRate;
    double tempo;
    double cycleLength = -1.0;
    int32_t stepLength = -1;
    float slewStep = 0.0f;
    float current = 0.0f;
    int32_t position = 0;
    float scale = 1.0f;
    float offset = 0.0f;
};
