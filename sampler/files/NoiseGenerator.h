#pragma once
// Readers over shared tables of precomputed random values: the voice's noise
// source and the random table that every voice of the allocator embeds for
// its random pan. The tables are filled once, by the first reader made, and
// only read afterwards; reading noise is a block copy.

#include <cstdint>

inline constexpr int32_t kNoiseTableSize = 16384;

class NoiseGenerator
{
public:
    NoiseGenerator();
    ~NoiseGenerator() {}

    // n values from the read position on, wrapping after the table's end;
    // nothing for n <= 0.
    void render(float* out, int32_t n);

    const float* getTable() const { return table; }
    int32_t getMask() const { return mask; }
    int32_t getPosition() const { return position; }

    // The shared table: 16384 values uniform in [0, 1].
    static const float* sharedTable();

private:
    const float* table;
    int32_t mask = kNoiseTableSize - 1;
    int32_t position = 0;
};

class VoiceRandomTable
{
public:
    VoiceRandomTable();
    // The voice gives its table back when it dies; the tables are shared.
    void release() {}

    // The smoothed table when asked for it, else the white one.
    static const float* selectTable(bool smoothed);

    const float* table;
    int32_t position = kNoiseTableSize - 1;
    bool direction = false;
};
