/*
 * Steps a phase through a shared wave table, one increment per sample, and scales the result by a
 * linear fade. setRate and setFreeRate turn a rate into the increment, start() prepares phase and
 * fade for a note, and render() consumes both, carrying them from block to block.
 */
#include "sampler/files/VsLFO.h"

#include <cmath>

const double VsLFO::kSyncFactors[kSyncFactorCount] = {0.125, 0.1666666666666, 0.25, 0.3333333333333, 0.375,
                                                      0.5,   0.6666666666666, 0.75, 1.0,             1.333333333333,
                                                      1.5,   2.0,             3.0,  4.0};

VsLFO::VsLFO()
{
    buildLfoWaveTables();
    for (int32_t i = 0; i < kLfoWaveTableCount; ++i)
        tables[i] = getLfoWaveTable(i);
    table = tables[0];
}

void VsLFO::start()
{
    if (retrigger)
        phase = 0.0;
    const double f = fade;
    if (f >= 0.48 && f <= 0.52) {
        fadeCount = 0;
        fadeGain = 1.0;
        return;
    }
    // The distance from 0.5 sets the length, up to 3 seconds at either end: a fade of 0.25 fades
    // out over 0.5 * 3 = 1.5 seconds, 66150 samples at 44100.
    const double samples = (f < 0.48 ? 0.5 - f : f - 0.5) * 2.0 * sampleRate * 3.0;
    fadeCount = samples > 0.0 && samples < 2147483647.0 ? int32_t(samples) : 0;
    if (f < 0.48) {
        fadeGain = 1.0;
        fadeIncrement = fadeCount > 0 ? -1.0 / fadeCount : 0.0;
        if (fadeCount == 0)
            fadeGain = 0.0;
    } else {
        fadeGain = fadeCount > 0 ? 0.0 : 1.0;
        fadeIncrement = fadeCount > 0 ? 1.0 / fadeCount : 0.0;
    }
}

void VsLFO::setRate(double value, double newTempo, double newSampleRate)
{
    if (newTempo >= 0.0)
        tempo = newTempo;
    if (newSampleRate != 0.0 && newSampleRate != sampleRate) {
        sampleRate = newSampleRate;
        tableScale = 4096.0 / newSampleRate;
    }
    rate = value;
    if (tempo > 0.0) {
        // A selector outside [0, 1] takes the nearest end of the factor list.
        const double scaled = value * 14.0;
        int32_t index = scaled >= 13.0 ? 13 : scaled > 0.0 ? int32_t(scaled) : 0;
        // The factors are cycles per beat. At tempo 120 a value of 0.6 scales to 8.4, index 8,
        // factor 1.0, hence 2 cycles per second.
        increment = (tempo / 60.0) * tableScale * kSyncFactors[index];
    } else {
        increment = value * tableScale;
    }
}

void VsLFO::setShape(int32_t index)
{
    if (index < 0)
        index = 0;
    if (index >= kLfoWaveTableCount)
        index = kLfoWaveTableCount - 1;
    shape = uint16_t(index);
    table = tables[index];
}

void VsLFO::setFreeRate(double hz)
{
    rate = hz;
    // Zero tempo keeps later setRate calls with a negative tempo in free mode.
    tempo = 0.0;
    increment = hz * tableScale;
}

namespace {

inline int32_t tableIndex(double phase)
{
    // The phase grows without bound; reduce it so truncation never overflows.
    if (!(phase < 1e15) || !(phase > -1e15))
        return 0;
    const int64_t whole = int64_t(phase);
    // The mask needs a power-of-two table size; it also wraps negative positions.
    return int32_t(whole & (kLfoWaveTableSize - 1));
}

} // namespace

void VsLFO::render(float* out, int32_t n)
{
    if (fadeCount > 0) {
        for (int32_t i = 0; i < n; ++i) {
            out[i] = float(double(table[tableIndex(phase)]) * fadeGain);
            phase += increment;
            if (fadeCount != 0) {
                fadeGain += fadeIncrement;
                --fadeCount;
            }
        }
        return;
    }
    // A finished fade-out stays silent, and the phase rests meanwhile.
    if (fade < 0.48) {
        for (int32_t i = 0; i < n; ++i)
            out[i] = 0.0f;
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        out[i] = table[tableIndex(phase)];
        phase += increment;
    }
}
