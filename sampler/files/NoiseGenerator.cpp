/*
 * Fills three static random tables on demand and serves them to readers that keep only a pointer
 * and a position. The noise table has its own once-flag; the white and smoothed tables are filled
 * together under a second one.
 */
#include "sampler/files/NoiseGenerator.h"

#include "sampler/files/VstRandom.h"

#include <cstring>
#include <mutex>

namespace {

float gNoise[kNoiseTableSize];
float gWhite[kNoiseTableSize];
float gSmoothed[kNoiseTableSize];
std::once_flag gNoiseFilled;
std::once_flag gWhiteFilled;

void fillNoise()
{
    VstRandom random;
    for (float& value : gNoise)
        value = float(random.next()) * (1.0f / 32767.0f);
}

void fillWhite()
{
    // The draws after those of the noise table, as one generator filling
    // both would give them, whichever reader is made first.
    VstRandom random;
    random.skip(kNoiseTableSize);
    float previous = 0.0f;
    for (int32_t i = 0; i < kNoiseTableSize; ++i) {
        gWhite[i] = float(random.next()) * 2.0f / 32767.0f - 1.0f;
        // A one-pole low-pass with a steady-state gain of 0.45 / (1 - 0.75) = 1.8, so smoothed
        // values can go beyond -1 to 1.
        previous = 0.45f * gWhite[i] + 0.75f * previous;
        gSmoothed[i] = previous;
    }
}

} // namespace

const float* NoiseGenerator::sharedTable()
{
    std::call_once(gNoiseFilled, fillNoise);
    return gNoise;
}

NoiseGenerator::NoiseGenerator() : table(sharedTable()) {}

void NoiseGenerator::render(float* out, int32_t n)
{
    while (n > 0) {
        const int32_t run = n < kNoiseTableSize - position ? n : kNoiseTableSize - position;
        std::memcpy(out, table + position, size_t(run) * sizeof(float));
        out += run;
        n -= run;
        // The mask wraps because the size is a power of two: from position 16380, n = 10 copies 4
        // values, wraps to 0 and copies 6 more.
        position = (position + run) & mask;
    }
}

const float* VoiceRandomTable::selectTable(bool smoothed)
{
    std::call_once(gWhiteFilled, fillWhite);
    return smoothed ? gSmoothed : gWhite;
}

VoiceRandomTable::VoiceRandomTable() : table(selectTable(false)) {}
