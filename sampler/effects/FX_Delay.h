// A mono delay line with two taps (left and right), optionally synced to the
// host tempo; FX_LongDel is the same with a longer line.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

// Delay in samples (at most n - 1) of a Sync value, a Delay value and the
// samples per beat: a fraction of the line, or the note value of the tempo
// halved until it fits. The free fraction goes to *fraction when given.
float fxDelaySamples(float sync, float time, float samplesPerBeat, int32_t n, float* fraction);
// Left and right delays of a Balance value: the far side gets the full delay.
void fxBalanceDelays(float a, float balance, int32_t* left, int32_t* right);

class FX_Delay : public FX
{
public:
    FX_Delay();
    void setSampleRate(float rate) override;
    void setTempo(float bpm, float beatsPerSample) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    // Visible for tests.
    int32_t leftDelay() const { return delayL; }
    int32_t rightDelay() const { return delayR; }
    int32_t bufferLength() const { return length; }

protected:
    void updateDelays();

    float maxTime = 1.51f;
    int32_t length = 0;
    FxBuffer buffer;
    int32_t write = 0;
    int32_t delayL = 0, delayR = 0;
    float feedback = 0.4975f, damping = 1.0f, state = 0, mix = 0.5f, timeFraction = 0, samplesPerBeat = 0;
};

class FX_LongDel : public FX_Delay
{
public:
    void setSampleRate(float rate) override;
    void getParameterName(int32_t index, char* text) override;
};
