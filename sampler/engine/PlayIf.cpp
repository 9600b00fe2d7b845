/*
 * Decides whether a zone plays for a note event. Four conditions are first turned into booleans,
 * with rangeEntry handling those that compare a controller, held keys, the key switch or the same
 * key with a range. Three operators then join them under the bracketing the zone selects. All four
 * are worked out before any joining, so a same-key condition can request a release even where the
 * whole expression comes out false.
 */
#include "sampler/engine/PlayIf.h"

#include "sampler/engine/ParameterMapping.h"
#include "sampler/engine/VstSample.h"

namespace {

constexpr int32_t kSustainController = 64;
constexpr int32_t kSourceHeldKey = 121;
constexpr int32_t kSourceKeySwitch = 122;
constexpr int32_t kSourceSameKey = 123;

bool op(int32_t which, bool a, bool b)
{
    if (which == 0)
        return a && b;
    if (which == 1)
        return a || b;
    // And-not is the one operator where the order of the operands matters.
    return a && !b;
}

bool rangeEntry(const VstSampleParameters& zone, int32_t r, const PlayIfPartState& part, bool sameKeySounding,
                bool& releaseSameKey)
{
    const int32_t source = loadShared(zone.triggerController[r]);
    // The bounds are stored normalised; 0.5 becomes floor(63.5 + 0.99999) = 64.
    const int32_t lo = normalizedToInt(loadShared(zone.triggerLow[r]), 0, 127);
    const int32_t hi = normalizedToInt(loadShared(zone.triggerHigh[r]), 0, 127);
    if (source <= 120) {
        // Without controller values each controller counts as 0, so a range starting at 0 still
        // matches.
        const int32_t value = part.controllers ? part.controllers[source] : 0;
        return lo <= value && value <= hi;
    }
    if (source == kSourceHeldKey) {
        if (!part.noteVelocities)
            return false;
        // Stored bounds may lie outside the keys.
        const int32_t first = lo < 0 ? 0 : lo;
        const int32_t last = hi > 127 ? 127 : hi;
        for (int32_t k = first; k <= last; ++k)
            if (part.noteVelocities[k] != 0)
                return true;
        return false;
    }
    // A part without a key switch holds -1, which is below a range starting at 0 and does not
    // match.
    if (source == kSourceKeySwitch)
        return lo <= part.keySwitchValue && part.keySwitchValue <= hi;
    if (source == kSourceSameKey) {
        if (sameKeySounding) {
            // The low bound picks the sense of the test: above 0 the condition wants the key
            // sounding and asks for its release, at 0 it wants the key silent.
            if (lo > 0) {
                releaseSameKey = true;
                return true;
            }
            return false;
        }
        return lo == 0;
    }
    return false;
}

} // namespace

bool evaluatePlayIf(const VstSampleParameters& zone, const PlayIfPartState& part, int32_t /*key*/, int32_t event,
                    bool sameKeySounding, bool& releaseSameKey)
{
    // Cleared ahead of the mute test, so a muted zone never leaves an earlier request standing.
    releaseSameKey = false;
    if (loadShared(zone.mute) & 1)
        return false;
    // The host or a controller may change the conditions while notes start.
    const int32_t logic = loadShared(zone.triggerLogic);
    // Each operator is loaded once into a local, so the neutral values and the final join use the
    // same one even if it is edited in between.
    const int32_t b0 = loadShared(zone.triggerBoolean[0]);
    const int32_t b1 = loadShared(zone.triggerBoolean[1]);
    const int32_t b2 = loadShared(zone.triggerBoolean[2]);

    // The operator that joins each entry, for the neutral value of an empty one.
    int32_t joining[4] = {-1, b0, b1, b2};
    switch (logic) {
    // Entries 1 and 2 form the inner pair here, so b1 is the operator next to both of them; the
    // other cases follow their own brackets in the same way.
    case 1:
    case 2:
        joining[1] = b1;
        joining[2] = b1;
        joining[3] = b2;
        break;
    case 3:
        joining[1] = b1;
        joining[2] = b2;
        joining[3] = b2;
        break;
    case 4:
        joining[1] = b0;
        joining[2] = b2;
        joining[3] = b2;
        break;
    default:
        break;
    }
    const int32_t sustain = part.controllers ? part.controllers[kSustainController] : 0;

    bool r[4];
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t type = loadShared(zone.triggerCondition[i]);
        switch (type) {
        case 0:
            // An empty entry is true beside an and, false beside an or, so it leaves the result to
            // its partner. An empty first entry is always false: four empty entries joined by and
            // do not play.
            r[i] = i != 0 && logic <= 4 && joining[i] != 1;
            break;
        case 1:
            r[i] = event == kPlayIfNoteOn;
            break;
        case 2:
            r[i] = event == kPlayIfNoteOff;
            break;
        case 3:
            r[i] = sustain != 0;
            break;
        case 4:
            r[i] = sustain == 0;
            break;
        case 5:
        case 6:
        case 7:
            // Types 5, 6 and 7 select range 0, 1 and 2, whichever of the four entries uses them.
            r[i] = rangeEntry(zone, type - 5, part, sameKeySounding, releaseSameKey);
            break;
        default:
            r[i] = false;
            break;
        }
    }

    switch (logic) {
    case 1:
        // The bracketed pair is the left operand, so with b0 as and-not this reads (r1, r2) and
        // not r0.
        return op(b2, op(b0, op(b1, r[1], r[2]), r[0]), r[3]);
    case 2:
        return op(b0, op(b2, op(b1, r[1], r[2]), r[3]), r[0]);
    case 3:
        return op(b0, op(b1, op(b2, r[2], r[3]), r[1]), r[0]);
    case 4: {
        const bool t = op(b2, r[2], r[3]);
        const bool u = op(b0, r[1], r[0]);
        return b1 == 1 ? (t || u) : (t && u);
    }
    default:
        return op(b2, op(b1, op(b0, r[0], r[1]), r[2]), r[3]);
    }
}
