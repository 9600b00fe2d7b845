#pragma once
// A stereo delay line with a damped feedback path, free or tempo-synced
// time, in three variants: plain, dual-buffer (the echo alternates between
// two buffers and the two channels) and LFO-modulated.

#include "sampler/effects/FxDsp.h"
#include "sampler/effects/LFO.h"

#include <atomic>
#include <cstdint>

class FxDelayLine
{
public:
    static constexpr int32_t kSyncNoteCount = 14;
    // Note lengths in beats (a quarter note is one beat).
    static const double kSyncNotes[kSyncNoteCount];
    static constexpr double kDefaultMaxTime = 2000.0;

    // Maximum time in ms; 0 or less takes 2000. Allocates at 44100 Hz.
    explicit FxDelayLine(double maxTimeMs = 0.0);
    virtual ~FxDelayLine();
    FxDelayLine(const FxDelayLine&) = delete;
    FxDelayLine& operator=(const FxDelayLine&) = delete;

    // A new rate reallocates the buffer for the same maximum time.
    virtual void setSampleRate(double rate);
    // Not while a block runs on another thread: the buffer is replaced.
    virtual void allocate(double maxTimeMs);
    // The fraction 0 .. 1 of the buffer the echo waits for; also picks the sync note.
    void setTime(float x);
    virtual void reset();
    void setFeedback(float x) { feedbackTarget = x; }
    void setDamping(float x) { damping = x; }
    void setLevel(float x) { level = x; }
    void setPan(float x) { pan = x; }
    void setWet(float x) { wet = x; }
    void setDry(float x) { dry = x; }
    // In sync mode, with a tempo above 0, the delay is one sync note long.
    void setSync(bool on) { sync = on; }
    void setSyncNote(float x);
    void setSyncBeats(double beats);
    // 0 time, 1 feedback, 2 damping, 3 pan, 4 wet, 5 level, 6 sync as 1 or 0, others 0.
    virtual float getParameter(int32_t index) const;
    // Tempo in beats per minute. Returns at once without output while the line
    // is being reallocated or reset, or has no buffer.
    virtual void processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);
    virtual void processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);

    double getSampleRate() const { return sampleRate; }
    double getMaxTime() const { return maxTime; }
    int32_t getSize() const { return size; }
    int32_t getDelay() const { return delay; }
    int32_t getReadPosition() const { return readPosition; }
    int32_t getWritePosition() const { return writePosition; }
    double getSyncNote() const { return syncNote; }

    // Input gains of the two channels, ramped to over one block.
    float leftGainTarget = 0.5f, rightGainTarget = 0.5f;

protected:
    template <class>
    friend class FxBlockRamp;
    template <bool Mix>
    void run(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);
    // Whether a block may run; applies the tempo to the delay in sync mode.
    bool prepare(double tempo);
    // Sets write = read + delay, wrapped into the buffer.
    void placeWritePosition();
    void advance(int32_t& position) const
    {
        if (++position >= size)
            position = 0;
    }

    double sampleRate = 44100.0;
    double syncNote = 1.0;
    float time = 0.0f;
    float feedbackTarget = 0.0f, feedback = 0.0f;
    float damping = 0.0f;
    float level = 1.0f;
    float pan = 0.5f;
    float lowpass = 0.0f;
    float leftGain = 0.5f, rightGain = 0.5f;
    float wet = 1.0f;
    float dry = 0.0f;
    float offset = 1e-9f;
    double maxTime = kDefaultMaxTime;
    int32_t size = 0;
    int32_t delay = 0;
    int32_t writePosition = 0;
    int32_t readPosition = 0;
    FxBuffer buffer;
    std::atomic<bool> busy{false};
    bool sync = false;
};

class FxDualDelayLine : public FxDelayLine
{
public:
    explicit FxDualDelayLine(double maxTimeMs = 0.0);
    ~FxDualDelayLine() override;
    void allocate(double maxTimeMs) override;
    void reset() override;
    void processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo) override;
    void processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo) override;

private:
    template <bool Mix>
    void runDual(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);

    FxBuffer buffer2;
};

class FxModDelayLine : public FxDelayLine
{
public:
    static constexpr int32_t kLfoChunk = 256;

    explicit FxModDelayLine(double maxTimeMs = 0.0);
    ~FxModDelayLine() override;
    // How far the LFO pulls the read position back, as a fraction of the delay (0 .. 1).
    void setDepth(float x);
    // The LFO's rate; its tempo and sample rate stay.
    void setRate(float x);
    void setSampleRate(double rate) override;
    void reset() override;
    // 6 the LFO's phase step, 7 depth, 8 sync, others as the plain line.
    float getParameter(int32_t index) const override;
    void processReplace(const float* const* inputs, float* const* outputs, int32_t frames, double tempo) override;
    void processMix(const float* const* inputs, float* const* outputs, int32_t frames, double tempo) override;

    LFO& getLfo() { return lfo; }

private:
    template <bool Mix>
    void runModulated(const float* const* inputs, float* const* outputs, int32_t frames, double tempo);

    LFO lfo;
    float depth = 0.5f;
    float lfoValues[kLfoChunk] = {};
};
