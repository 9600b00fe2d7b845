#pragma once
// The play-if expression of a zone: up to four conditions (note-on, note-off,
// sustain pedal, controller and key ranges, key switch, same key sounding)
// joined by three operators under one of five bracketings. Evaluated on the
// audio thread at every note-on and note-off for each zone of the key map cell.

#include <cstdint>

class VstSampleParameters;

// What the conditions read of the part at the moment of the event.
struct PlayIfPartState
{
    const uint8_t* controllers = nullptr;    // 128 stored controller values
    const uint8_t* noteVelocities = nullptr; // 128 held-note velocities, 0 = not held
    int32_t keySwitchValue = -1;
};

enum PlayIfEvent : int32_t
{
    kPlayIfNoteOn = 1,
    kPlayIfNoteOff = 2,
};

// True when the zone plays for this event. `releaseSameKey` is set when a
// same-key condition asks the caller to release the voice already sounding.
bool evaluatePlayIf(const VstSampleParameters& zone, const PlayIfPartState& part, int32_t key, int32_t event,
                    bool sameKeySounding, bool& releaseSameKey);
