// A tape echo: four playback heads on one tape, a record path with filters,
// an envelope that tames the feedback, and a flutter ring that lets the
// recorded signal wander by a few samples at random.
#pragma once

#include "sampler/effects/FX.h"
#include "sampler/effects/FxDsp.h"

class FX_TapeDel : public FX
{
public:
    FX_TapeDel();
    void setSampleRate(float rate) override;
    void setTempo(float bpm, float beatsPerSample) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    int32_t tapeLength() const { return length; }
    int32_t headOffset(int32_t k) const { return heads[k]; }
    float delayTime() const { return delay; }
    float maxFlutter() const { return flutterMax; }

private:
    void updateTime();
    void updateHeads();

    static constexpr int32_t kRing = 256;
    static constexpr int32_t kChunk = 256; // frames per chunk of process
    static constexpr int32_t kLag = 8;     // samples the record step runs behind the filters
    int32_t length = 0;
    FxBuffer tape, ring;
    int32_t write = 0;
    int32_t heads[4] = {};
    float delay = 0, beatsPerNote = 1, samplesPerBeat = 0;
    bool sync = false;
    float mix = 0.5f, feedbackAmount = 0.0625f, pan = 0.5f, volume34 = 0;
    float lpCoef = 0, hpCoef = 0, envCoef = 0, flutterDepth = 0, flutterMax = 0;
    float sA = 0, sB = 0, envelope = 1;
    int32_t ringWrite = 0, readInt = 0;
    float readFrac = 0, readStep = 0;
};
