#pragma once
// Octaves to frequency ratio by table: 65536 steps per 12 octaves, no
// interpolation, the last entry beyond ±12 octaves. Shared by all voices;
// built once before the first reader.

#include <cstdint>

inline constexpr int32_t kPitchTableSize = 65536;

void buildPitchRatioTables();
const float* getPitchTableUp();
const float* getPitchTableDown();

inline float pitchRatio(float octaves)
{
    constexpr float kStepsPerOctave = float(65536.0 / 12.0);
    const bool down = octaves < 0.0f;
    const float i = down ? octaves * -kStepsPerOctave : octaves * kStepsPerOctave;
    const float* table = down ? getPitchTableDown() : getPitchTableUp();
    // NaN takes the last entry too, so no index is ever formed from it.
    if (!(i < float(kPitchTableSize)))
        return table[kPitchTableSize - 1];
    return table[int32_t(i)];
}
