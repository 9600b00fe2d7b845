/*
 * Stores twelve effect parameters as atomic values with a kind each, and turns kinds and values
 * into names, display texts and tempo ratios. The audio, tempo, meter and rate hooks are empty
 * here, so a plain object leaves the sound as it is. A class built on it overrides setParameter to
 * derive its own values, and applyAllParameters replays the stored values through that virtual
 * call. The random functions are separate from the objects and draw from one state shared by all
 * instances.
 */
#include "sampler/effects/FX.h"

#include "platform/Text.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

// Sync keeps the 0 its array starts with and so reads OFF. Slots 4 and up keep kind 0, whose empty
// name makes FXWrapper leave them out.
FX::FX()
{
    paramKinds[0] = kFxKindMix;
    paramValues[0] = 0.5f;
    paramKinds[1] = kFxKindSync;
    paramKinds[2] = kFxKindRate;
    paramValues[2] = 0.5f;
    paramKinds[3] = kFxKindDepth;
    paramValues[3] = 0.5f;
}

FX::~FX() = default;

void FX::setSampleRate(float) {}

void FX::setMeter(float*) {}

void FX::setTempo(float, float) {}

void FX::process(float**, int32_t, double) {}

void FX::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kNumParams)
        paramValues[index].store(value, std::memory_order_relaxed);
}

float FX::getParameter(int32_t index)
{
    return value(index);
}

void FX::getParameterName(int32_t index, char* text)
{
    if (index >= 0 && index < kNumParams)
        fxKindName(paramKinds[index], text);
    else
        text[0] = 0;
}

void FX::getParameterDisplay(int32_t index, char* text)
{
    if (index >= 0 && index < kNumParams)
        fxKindDisplay(paramKinds[index], value(index), text);
    else
        text[0] = 0;
}

void FX::applyAllParameters()
{
    for (int32_t i = 0; i < kNumParams; ++i)
        setParameter(i, value(i));
}

// Defaults are stored directly, not through setParameter, so derived values agree only after
// applyAllParameters. A parameter without a spec loses its kind but keeps its value; of two specs
// with one index the later wins.
void FX::defineParameters(const FxParamSpec* specs, int32_t count)
{
    for (int32_t& kind : paramKinds)
        kind = kFxKindNone;
    for (int32_t i = 0; i < count; ++i) {
        const FxParamSpec& spec = specs[i];
        // An entry at -1, for instance, takes no slot here, yet specName can still find it.
        if (spec.index < 0 || spec.index >= kNumParams)
            continue;
        paramKinds[spec.index] = spec.kind;
        paramValues[spec.index].store(spec.value, std::memory_order_relaxed);
    }
}

// The first match wins; without one, text is left untouched.
bool FX::specName(const FxParamSpec* specs, int32_t count, int32_t index, char* text)
{
    for (int32_t i = 0; i < count; ++i) {
        if (specs[i].index == index) {
            std::strcpy(text, specs[i].name);
            return true;
        }
    }
    return false;
}

void fxPrint(char* text, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    platform::formatTextV(text, 100, format, args);
    va_end(args);
}

void fxKindName(int32_t kind, char* text)
{
    static const char* const names[] = {"", "Mix", "Sync", "Rate", "Depth", "Delay", "Gain", "Feedback", "Phase", "HF Damp"};
    const char* name = kind >= 0 && kind < int32_t(sizeof names / sizeof names[0]) ? names[kind] : "";
    std::strcpy(text, name);
}

void fxKindDisplay(int32_t kind, float v, char* text)
{
    // ln 400: the rate runs from 1/20 to 20 around 1 at the middle.
    const float ln400 = 5.9914646f;
    switch (kind) {
    case kFxKindSync:
        std::strcpy(text, v > 0.5f ? "ON" : "OFF");
        break;
    // 1 shows 20.00 Hz, 0.5 shows 1.00 s and 0 shows 20.00 s: the lower half is given as a period.
    case kFxKindRate:
        if (v > 0.5f)
            fxPrint(text, "%.2f Hz", double(expf((v - 0.5f) * ln400)));
        else
            fxPrint(text, "%.2f s", double(expf((0.5f - v) * ln400)));
        break;
    // The square gives short times more of the range: 0.5 is 10.0 ms, 1 is 40.0 ms.
    case kFxKindDelay:
        fxPrint(text, "%.1f ms", double(v * v * 40.0f));
        break;
    case kFxKindGain:
        fxPrint(text, "%.1f dB", double(v * 36.0f - 18.0f));
        break;
    case kFxKindPhase:
        fxPrint(text, "%.0f%s", double(v * 360.0f), kFxDegreeSign);
        break;
    // Runs backwards: a value of 0.25 shows 75 %.
    case kFxKindHFDamp:
        fxPrint(text, "%.0f %%", double((1.0f - v) * 100.0f));
        break;
    default:
        fxPrint(text, "%.0f %%", double(v * 100.0f));
        break;
    }
}

namespace {

// Indexed by the same step as the labels: step 6 is 0.375 and "4/4T". Step 20 has no entry;
// fxTempoFactor answers it with 16.
const float kTempoFactors[20] = {0.125f, 0.142857f, 0.166667f, 0.2f, 0.25f, 0.333333f, 0.375f,
                                 0.5f, 0.666667f, 0.75f, 1.0f, 1.333333f, 1.5f, 2.0f,
                                 2.6666667f, 3.0f, 4.0f, 5.3333335f, 6.0f, 8.0f};

// 21 cells of six characters, blank-padded.
const char kTempoLabels[] = "8/4   7/4   6/4   5/4   4/4   3/4   4/4T  2/4   1/4D  1/2T  "
                            "1/4   1/8D  1/4T  1/8   1/16D 1/8T  1/16  1/32D 1/16T 1/32  1/64  ";

int32_t tempoStep(float v)
{
    // A factor just below 21 keeps v = 1 on the last step, since 20.9 truncates to 20; v = 0.5
    // gives 10.45, step 10, a quarter note.
    const float scaled = v * 20.9f;
    if (!(scaled > -1.0f && scaled < 1e6f)) // NaN and far-out values give an invalid step
        return -1;
    return int32_t(scaled);
}

std::atomic<uint32_t> randomState{1};

int32_t nextRandom()
{
    // Only the audio threads draw; a lost update between two instances is harmless.
    uint32_t x = randomState.load(std::memory_order_relaxed);
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the next state is 2745024, and its bits
    // 16 to 30 give 41.
    x = x * 214013u + 2531011u;
    randomState.store(x, std::memory_order_relaxed);
    return int32_t((x >> 16) & 0x7fff);
}

} // namespace

float fxTempoFactor(float v)
{
    const int32_t step = tempoStep(v);
    // Invalid steps also end up at 16, while fxTempoLabel leaves their text empty.
    return step >= 0 && step < 20 ? kTempoFactors[step] : 16.0f;
}

void fxTempoLabel(char* text, float v)
{
    const int32_t step = tempoStep(v);
    text[0] = 0;
    if (step < 0 || step > 20)
        return;
    const char* cell = kTempoLabels + step * 6;
    int32_t n = 0;
    // Stops at the padding or after six characters, so text needs at most seven bytes.
    while (n < 6 && static_cast<unsigned char>(cell[n]) > 32) {
        text[n] = cell[n];
        ++n;
    }
    text[n] = 0;
}

float fxRandomUnipolar()
{
    return float(nextRandom()) * (1.0f / 32768.0f);
}

float fxRandomBipolar()
{
    // The largest draw, 32767, gives 0.99994, so 1 is not reached.
    return float(nextRandom()) * (1.0f / 16384.0f) - 1.0f;
}

void fxSeedRandom(uint32_t seed)
{
    randomState.store(seed, std::memory_order_relaxed);
}

void fxNoteName(char* text, int32_t note, int32_t nameOnly)
{
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // The second modulo brings negative remainders back into the table: -1 becomes 11, "B".
    const char* name = names[((note % 12) + 12) % 12];
    if (nameOnly != 0) {
        std::strcpy(text, name);
        return;
    }
    if (note > 127) {
        std::strcpy(text, "OFF");
        return;
    }
    fxPrint(text, "%s%d", name, note / 12 - 2);
}
