#pragma once
// Key names ("C  3" is key 60) and the conversion between keys and frequencies.

#include <cstdint>

inline constexpr int32_t kNoNoteName = 0xFFFF;

// The name of a key: note name and octave (key / 12 - 2) with "%s%2d"; "?"
// for a negative key. The buffer holds at least 8 bytes.
void getNoteName(int32_t key, char* buffer);
// A key number ("60") or a note name ("C3", "c 3", "C#-1", "A8"); 0xFFFF when empty or out of range.
int32_t parseNoteName(const char* text);
// The first key number (numeric, 1 to 127) or the first note name found in a
// text such as a sample's file name ("Piano_C#3.wav"); -1 when there is none.
int32_t parseKeyText(const char* text, bool numeric);

struct PitchTable
{
    float baseFrequency; // key 0: 8.1758 Hz
    float referenceA;
    float semitoneLog; // ln 2 / 12

    PitchTable();
    float keyToFrequency(float key) const;
    // The nearest key, and what the frequency lies above (below) it in Hz; -1
    // for frequencies below key 0.
    int32_t frequencyToKey(float frequency, float* remainder = nullptr) const;
};
