#pragma once
// The voice's multi-type filter: a state-variable filter (low-pass,
// high-pass, band-pass, band-reject) with an optional second stage for a
// steeper slope, and a cutoff glide that recomputes coefficients every 32
// samples. One object filters a mono channel or a stereo pair.

#include <cstdint>

class VoiceFilter
{
public:
    VoiceFilter();

    void setSampleRate(float rate, float reciprocal);
    void setType(int32_t t);
    void setTwoStage(bool on);
    float setCutoff(float hz);
    float setResonance(float r);
    void restartSmoothing();
    void reset();
    // Whether its memory holds numbers only: one NaN or infinity there would
    // stay for the rest of the note.
    bool isFinite() const;

    void processMono(float& sample)
    {
        if (--countdown < 1)
            updateCoefficients();
        processSample(*this, sample, left);
    }
    void processStereo(float& l, float& r)
    {
        if (--countdown < 1)
            updateCoefficients();
        processSample(*this, l, left);
        processSample(*this, r, right);
    }

    // Runs of samples, each sample exactly as processMono / processStereo
    // takes it, without a call per sample.
    void processMonoRun(float* samples, int32_t count) { processRun(*this, samples, nullptr, count); }
    void processStereoRun(float* l, float* r, int32_t count) { processRun(*this, l, r, count); }
    // The runs of two filters (r null: mono) in one loop, each sample exactly
    // as its own run takes it. One filter's chain of dependent steps leaves
    // the processor idle most of the time; a second chain beside it fills that.
    static void processRunPair(VoiceFilter& a, float* al, float* ar, VoiceFilter& b, float* bl, float* br,
                               int32_t count);
    // The mono runs of `n` filters (1 to 4) in one loop, filter k on
    // samples[k], each sample exactly as its own run takes it: four chains
    // fill the register's lanes.
    static void processMonoRuns(VoiceFilter* const filters[4], float* const samples[4], int32_t n, int32_t count);

    bool isConstructed() const { return (flags & 1) != 0; }

    int32_t getType() const { return type; }
    float getCoefficient() const { return coef; }
    float getTargetCoefficient() const { return targetCoef; }
    float getDamping() const { return damping; }

    static constexpr int32_t kUpdateInterval = 32;

private:
    using Routine = void (*)(VoiceFilter&, float&, float*);
    // A run of one channel (r null) or of a stereo pair.
    using RunRoutine = void (*)(VoiceFilter&, float* l, float* r, int32_t count);
    using PairRoutine = void (*)(VoiceFilter&, float*, float*, VoiceFilter&, float*, float*, int32_t count);
    using MonoRunsRoutine = void (*)(VoiceFilter* const*, float* const*, int32_t n, int32_t count);

    void updateCoefficients();
    void selectRoutine();
    void clearStates();

    template <int32_t Type, bool TwoStage>
    static void run(VoiceFilter& f, float& x, float* s);
    template <int32_t Type, bool TwoStage>
    static void runMany(VoiceFilter& f, float* l, float* r, int32_t count);
    template <int32_t Type, bool TwoStage, bool Stereo>
    static void runPair(VoiceFilter& a, float* al, float* ar, VoiceFilter& b, float* bl, float* br, int32_t count);
    template <int32_t Type, bool TwoStage>
    static void runMonoRuns(VoiceFilter* const* filters, float* const* samples, int32_t n, int32_t count);
    // The channels of up to four filters in the lanes of one register: lane k
    // filters samples[k] (null: an idle lane) by the coefficients of
    // owner[k] on the state state[k]; the `counted` filters of `counting`
    // are those whose coefficients the run updates.
    template <int32_t Type, bool TwoStage>
    static void runLanes(VoiceFilter* const* counting, int32_t counted, VoiceFilter* const owner[4],
                         float* const samples[4], float* const state[4], int32_t count);

    Routine processSample = nullptr;
    RunRoutine processRun = nullptr;
    // Mono and stereo.
    PairRoutine processPair[2] = {};
    MonoRunsRoutine processMonoRunsOf = nullptr;
    float sampleRate = 44100.0f;
    float piOverSampleRate = 0.0f;
    float denormalOffset = 0.0f;
    float targetCoef = 0.0f;
    float damping = 1.0f;
    float smoothingStep = 0.0f;
    float resonance = 0.0f;
    float coef = 0.0f;
    float q = 0.0f;
    float inputGain = 0.0f;
    float coef2 = 0.0f;
    float q2 = 0.0f;
    float gain = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    int32_t type = 0;
    int32_t twoStage = 0;
    int32_t countdown = 0;
    int32_t flags = 0;
    float left[8] = {};
    float right[8] = {};
};
