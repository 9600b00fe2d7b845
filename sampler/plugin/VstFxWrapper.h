#pragma once
// Lets an effect slot hold a VST 2.4 effect object of this module: the slot's
// calls go straight to the object's virtual operations, not through its
// dispatcher.

#include "sampler/effects/VsEffect.h"

#include <cstdint>

class AudioEffectX;

class VstFxWrapper : public VsEffect
{
public:
    // Takes ownership of the effect (which may be null: then the wrapper does nothing).
    explicit VstFxWrapper(AudioEffectX* effect);
    ~VstFxWrapper() override;
    VstFxWrapper(const VstFxWrapper&) = delete;
    VstFxWrapper& operator=(const VstFxWrapper&) = delete;

    int32_t getNumParameters() override;
    float getParameter(int32_t index) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    // The object's display text followed by its label.
    void getParameterDisplay(int32_t index, char* text) override;
    bool setParameterFromText(int32_t index, const char* text) override;
    // Suspends the object around the new block size and rate.
    void setSampleRate(float rate, int32_t blockSize) override;
    // In place; the object gets no tempo or song position.
    void process(float** buffers, int32_t frames, double tempo, double songPosition) override;
    bool setSpeakerArrangement(int32_t inputType, int32_t outputType) override;

    AudioEffectX* getEffect() const { return effect; }

private:
    AudioEffectX* effect;
};
