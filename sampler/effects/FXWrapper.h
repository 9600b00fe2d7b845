// Adapts one FX object to the effect-slot interface: shows only the FX
// parameters that have a name and passes the host tempo on.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/VsEffect.h"

#include <atomic>
#include <cstdint>

class FXWrapper : public VsEffect
{
public:
    // Takes ownership of fx (which may be null: then the wrapper does nothing).
    explicit FXWrapper(FX* fx);
    ~FXWrapper() override;

    int32_t getNumParameters() override;
    float getParameter(int32_t index) override;
    // The value is clamped to 0 .. 1; an index out of range is refused. What
    // the FX derives from the value is recomputed on the thread that processes
    // it, before its next block, so the audio thread never sees half an update.
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    // Not while the effect is processed on another thread: the slots hand the
    // effect over for this.
    void setSampleRate(float rate, int32_t blockSize) override;
    void process(float** buffers, int32_t frames, double tempo, double songPosition) override;

    FX* getFX() const { return fx; }
    // The FX parameter index of visible parameter index, or -1.
    int32_t mapIndex(int32_t index) const { return index >= 0 && index < paramCount ? paramMap[index] : -1; }

private:
    void applyPending();

    FX* fx;
    int32_t paramCount = 0;
    uint8_t paramMap[FX::kNumParams] = {};
    double tempo = 120.0;
    float invSampleRate = 0.0f;
    // FX parameters whose stored value changed since they were last applied.
    std::atomic<uint32_t> pending{0};
};
