/*
 * Computes ten single-cycle waveforms, with values from 0 to 1, into one static array and hands
 * out pointers into it. Every table lookup passes through call_once, so concurrent first callers
 * wait until the fill is complete.
 */
#include "sampler/files/LfoWaveTables.h"

#include <cmath>
#include <mutex>

namespace {

float gTables[kLfoWaveTableCount][kLfoWaveTableSize];
std::once_flag gBuilt;

// The order must match the LfoWaveForm numbers, which index this array and gTables alike.
const char* const kNames[kLfoWaveTableCount] = {"Sine",    "Triangle", "Pulse",       "SawTooth", "SawPulse25",
                                                "Pulse15", "Pulse30",  "SineComplex", "LogPos",   "LogNeg"};

void fillTables()
{
    // The constants fix the values to the last bit: the phase step is the
    // double nearest 6.283185308 / 4096, a hair above 2π / 4096.
    constexpr double kPhaseStep = 0.0015339807880859375;
    constexpr double kStep = 0.000244140625;
    constexpr double kSawPulseStep = 0.00030517578125;
    constexpr double kWeight = 0.333333;

    double sawPulse = 0.0;
    for (int32_t j = 0; j < kLfoWaveTableSize; ++j) {
        const double theta = j * kPhaseStep;
        const double d = j * kStep;
        gTables[kLfoSine][j] = float(1.0 - (std::cos(theta) + 1.0) * 0.5);
        // The second half mirrors the first, which is already filled: entry 2048 copies entry
        // 2047, 0.9995.
        gTables[kLfoTriangle][j] = j < 2048 ? float(d * 2.0) : gTables[kLfoTriangle][4095 - j];
        gTables[kLfoPulse][j] = j < 2048 ? 0.0f : 1.0f;
        gTables[kLfoSawTooth][j] = float(d);
        if (j <= 819) {
            gTables[kLfoSawPulse25][j] = 0.0f;
        } else {
            // Silent for the first 820 entries, then a ramp in steps of 1 / 3276.8: entry 820 is 0
            // and entry 4095 is 3275 steps, about 0.9995.
            gTables[kLfoSawPulse25][j] = float(sawPulse);
            sawPulse += kSawPulseStep;
        }
        gTables[kLfoPulse15][j] = j <= 614 ? 0.0f : 1.0f;
        gTables[kLfoPulse30][j] = j <= 1228 ? 0.0f : 1.0f;
        // The weight is just under a third, so entry 0 comes out near 0.0000005 instead of exactly
        // 0.
        const double sum = std::cos(2.0 * theta) * kWeight + std::cos(theta) * kWeight + std::cos(3.0 * theta) * kWeight;
        gTables[kLfoSineComplex][j] = float(1.0 - (sum + 1.0) * 0.5);
        gTables[kLfoLogPos][j] = float(d * d * d);
    }
    // Needs its own loop: entry 0 reads the last LogPos entry, which exists only after the first
    // loop ends.
    for (int32_t k = 0; k < kLfoWaveTableSize; ++k)
        gTables[kLfoLogNeg][k] = 1.0f - gTables[kLfoLogPos][4095 - k];
}

} // namespace

void buildLfoWaveTables()
{
    std::call_once(gBuilt, fillTables);
}

const float* getLfoWaveTable(int32_t waveForm)
{
    // A reader that comes before any LFO must not see zeros; after the build
    // this is one acquire load.
    buildLfoWaveTables();
    return waveForm >= 0 && waveForm < kLfoWaveTableCount ? gTables[waveForm] : nullptr;
}

const char* getLfoWaveFormName(int32_t waveForm)
{
    return waveForm >= 0 && waveForm < kLfoWaveTableCount ? kNames[waveForm] : nullptr;
}
