/*
 * Turns a rate into the oscillator's phase advance per sample. Above tempo 0 the rate picks a note
 * length from the table; otherwise it scales the advance directly.
 */
#include "sampler/effects/LFO.h"

// Straight, triplet and dotted values, in beats per cycle.
const float LFO::kSyncNotes[kSyncNoteCount] = {4.0f,       2.0f,       1.0f,        0.5f,       0.25f,       0.125f,
                                               2.6666667f, 1.3333334f, 0.6666667f,  0.33333334f, 0.16666667f, 0.083333336f,
                                               6.0f,       3.0f,       1.5f,        0.75f,       0.375f,      0.1875f};

LFO::~LFO() = default;

void LFO::setRateAndSampleRate(double value, double newSampleRate)
{
    if (newSampleRate != 0.0 && newSampleRate != sampleRate) {
        sampleRate = newSampleRate;
        tableScale = 4096.0 / newSampleRate;
    }
    // Runs after tableScale is renewed, because both branches of setRate multiply by it.
    setRate(value);
}

void LFO::setRate(double value)
{
    rate = value;
    if (tempo > 0.0) {
        // Out-of-range and NaN selectors take the nearest end of the table.
        const double scaled = value * double(kSyncNoteCount);
        const int32_t index = scaled >= double(kSyncNoteCount - 1) ? kSyncNoteCount - 1 : scaled > 0.0 ? int32_t(scaled) : 0;
        // At tempo 120 a rate of 0.2 gives 3.6, so index 3, half a beat: 2 beats per second make 4
        // cycles.
        increment = tempo / 60.0 * tableScale / double(kSyncNotes[index]);
    } else {
        increment = value * tableScale;
    }
}
