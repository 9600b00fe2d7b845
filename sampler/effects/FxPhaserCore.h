#pragma once
// A first-order all-pass stage and a phaser core: six stages swept together
// by the core's own LFO between two corner frequencies, with feedback, a
// one-pole damping filter and a stereo placement of the mono result.

#include "sampler/effects/FxDsp.h"
#include "sampler/effects/LFO.h"

#include <atomic>
#include <cstdint>

class FxAllPassStage
{
public:
    // The coefficient of a normalised frequency x: (1 - x) / (1 + x).
    void setCoefficient(float x) { a = (1.0f - x) / (1.0f + x); }
    // y = s - a x, s = a y + x: the effects' shared section with the
    // coefficient's sign turned, which gives the same bits.
    float process(float x) { return fxAllPass(x, -a, s); }
    void clear()
    {
        a = 0.0f;
        s = 0.0f;
    }

    float a = 0.0f;
    float s = 0.0f;
};

class FxPhaserCore : public LFO
{
public:
    static constexpr int32_t kStages = 6;
    // LFO values are rendered this many at a time.
    static constexpr int32_t kLfoChunk = 256;

    FxPhaserCore();
    ~FxPhaserCore() override;

    // Also passed to the LFO, which keeps its rate.
    void setSampleRate(double rate) override;
    // The sweep's corners in Hz.
    void setFrequencies(float minimum, float maximum);
    void updateCoefficients();
    void reset();
    // One sample through the feedback path and the six stages at a
    // normalised frequency c (a fraction of half the sample rate).
    float processSample(float x, float c);
    // 0 phase step, 1 feedback, 2 damping, 3 stereo position, 4 spread,
    // 5 wet, 6 sync as 1 or 0, others 0.
    float getParameter(int32_t index) const;
    // Tempo in beats per minute; it sets the LFO's sync rate when sync is on.
    void processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);
    void processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);

    // The settings, read by the next block. Gains and feedback move to their
    // targets in a ramp over one block.
    FxAllPassStage stages[kStages];
    float minBase = 0.0f, maxBase = 0.0f;
    float minFrequency = 440.0f, maxFrequency = 1600.0f;
    float feedbackTarget = 0.7f, feedback = 0.7f;
    float position = 0.5f;
    float spread = 0.0f;
    float damping = 0.0f;
    float dry = 0.0f;
    float wet = 1.0f;
    float leftGainTarget = 0.5f, leftGain = 0.5f;
    float rightGainTarget = 0.5f, rightGain = 0.5f;
    float audioRate = 44100.0f;
    float lastOutput = 0.0f;
    float lowpass = 0.0f;
    float offset = 1e-7f;
    bool sync = false;

private:
    template <bool Mix>
    void run(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);

    std::atomic<bool> busy{false};
    float lfoValues[kLfoChunk] = {};
};
