#pragma once
// Octaves to frequency ratio by table: 65536 steps per 12 octaves, no
// interpolation, the last entry beyond ±12 octaves. Shared by all voices;
// built once before the first reader.

#include <cstdint>

inline constexpr int32_t kPitchTableSize = 65536;

void buildPitchRatioTables();
const float* getPitchTableUp();
const float* getPitchTableDown();

// With the two tables at hand, for loops that take many ratios.
inline float pitchRatio(float octaves, const float* up, const float* down)
{
    constexpr float kStepsPerOctave = float(65536.0 / 12.0);
    const bool below = octaves < 0.0f;
    const float i = below ? octaves * -kStepsPerOctave : octaves * kStepsPerOctave;
    const float* table = below ? down : up;
    // NaN takes the last entry too, so no index is ever formed from it.
    if (!(i < float(kPitchTableSize)))
        return table[kPitchTableSize - 1];
    return table[int32_t(i)];
}

inline float pitchRatio(float octaves)
{
    return pitchRatio(octaves, getPitchTableUp(), getPitchTableDown());
}
