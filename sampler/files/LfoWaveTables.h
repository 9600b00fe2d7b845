#pragma once
// The ten LFO waveforms, one cycle of 4096 values each, shared by every
// sampler instance. The LFOs and voices read them on the audio thread; the
// build runs once per process, before the first reader, and the tables are
// only read afterwards.

#include <cstdint>

inline constexpr int32_t kLfoWaveTableSize = 4096;
inline constexpr int32_t kLfoWaveTableCount = 10;

// Numbered as the value type "LFOWaveForm" of the parameter structure.
enum LfoWaveForm : int32_t
{
    kLfoSine = 0,
    kLfoTriangle,
    kLfoPulse,
    kLfoSawTooth,
    kLfoSawPulse25,
    kLfoPulse15,
    kLfoPulse30,
    kLfoSineComplex,
    kLfoLogPos,
    kLfoLogNeg,
};

// Fills all ten tables; later calls leave them as they are.
void buildLfoWaveTables();
// The table of a waveform number (0 to 9), built on first use; null for any other number.
const float* getLfoWaveTable(int32_t waveForm);
// "Sine", "Triangle", …; null outside 0 to 9.
const char* getLfoWaveFormName(int32_t waveForm);
