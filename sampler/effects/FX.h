// The base of every effect class: twelve normalised parameters of ten kinds,
// the sample rate and the offset that keeps feedback paths out of denormals.
#pragma once

#include <atomic>
#include <cstdint>

// Parameter kinds: each gives a parameter its default name and display text.
enum FxParamKind : int32_t {
    kFxKindNone = 0,
    kFxKindMix = 1,
    kFxKindSync = 2,
    kFxKindRate = 3,
    kFxKindDepth = 4,
    kFxKindDelay = 5,
    kFxKindGain = 6,
    kFxKindFeedback = 7,
    kFxKindPhase = 8,
    kFxKindHFDamp = 9,
};

// One parameter as an effect class declares it: its index, the name the class
// answers, its kind and its default value.
struct FxParamSpec
{
    int32_t index;
    const char* name;
    int32_t kind;
    float value;
};

class FX
{
public:
    static constexpr int32_t kNumParams = 12;

    FX();
    virtual ~FX();

    // Effect classes store the rate and its inverse, size and clear their
    // buffers, and finish with applyAllParameters.
    virtual void setSampleRate(float rate);
    // An outside display record (a float array); nothing attaches one.
    virtual void setMeter(float* record);
    virtual void setTempo(float bpm, float beatsPerSample);
    // In place on buffers[0] (left) and buffers[1] (right), dry and wet mixed.
    virtual void process(float** buffers, int32_t frames, double songPosition);
    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // Index -1 names the effect itself (in the classes). Texts hold 100 bytes.
    virtual void getParameterName(int32_t index, char* text);
    virtual void getParameterDisplay(int32_t index, char* text);

    // Runs setParameter over all twelve stored values, so that everything
    // derived from them follows a new sample rate.
    void applyAllParameters();

    // The parameter value as stored; 0 outside 0 .. 11.
    float value(int32_t index) const
    {
        return index >= 0 && index < kNumParams ? paramValues[index].load(std::memory_order_relaxed) : 0.0f;
    }

    // Sets every kind to 0 (hidden) and then the declared kinds and defaults.
    void defineParameters(const FxParamSpec* specs, int32_t count);
    // The declared name of a parameter into text; false when none declares the index.
    static bool specName(const FxParamSpec* specs, int32_t count, int32_t index, char* text);

    int32_t controlCounter = 0;
    int32_t controlInterval = 200000;
    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    int32_t paramKinds[kNumParams] = {};
    // Written by the editor thread while the audio thread may read them.
    std::atomic<float> paramValues[kNumParams] = {};
    float denormalOffset = 1e-8f;
    // The class limits its own input as fxGuardInput does, in its first pass
    // over the block, so the adapter leaves that to it.
    bool guardsInput = false;
};

// The default name of a parameter kind (empty for kinds without a name).
void fxKindName(int32_t kind, char* text);
// The default display text of a value of a parameter kind.
void fxKindDisplay(int32_t kind, float v, char* text);

// A tempo-sync parameter as a note value in cycles per beat (a quarter note is one beat).
float fxTempoFactor(float v);
// The label of the same note value ("1/4", "1/8T", ...).
void fxTempoLabel(char* text, float v);
// Random numbers of the effects: [0, 1) and [-1, 1), from the classic generator.
float fxRandomUnipolar();
float fxRandomBipolar();
// Restarts the generator (tests that compare outputs need the same draws).
void fxSeedRandom(uint32_t seed);
// A note's name ("C3" for 60); nameOnly leaves out the octave.
void fxNoteName(char* text, int32_t note, int32_t nameOnly);

// printf into an effect's 100-byte text buffer, independent of the process locale.
void fxPrint(char* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The degree sign in our 8-bit code page (UTF-8).
inline constexpr const char* kFxDegreeSign = "\xC2\xB0";
