// Two delay lines in one frame buffer; negative feedback crosses the echoes
// between the channels.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_StereoDel : public FX
{
public:
    FX_StereoDel();
    void setSampleRate(float rate) override;
    void setTempo(float bpm, float beatsPerSample) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    int32_t leftDelay() const { return delayL; }
    int32_t rightDelay() const { return delayR; }
    int32_t bufferFrames() const { return length; }

private:
    void updateDelays();

    int32_t length = 0; // frames of a left and a right sample
    FxBuffer buffer;
    int32_t write = 0;
    int32_t delayL = 0, delayR = 0;
    float feedback = 0.495f, damping = 1.0f, stateL = 0, stateR = 0, mix = 0.5f, timeFraction = 0, samplesPerBeat = 0;
};
