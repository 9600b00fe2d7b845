// Release zones: a note-off plays the zones its key names for the note-off,
// each at a level taken from the voice it follows.

#include "sampler/engine/PlayIf.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplerChannel.h"
#include "sampler/kernels/VstSamplerVoice.h"
#include "sampler/kernels/VstSamplerVoices.h"

bool VstSamplerVoices::playReleaseZones(int32_t part, int32_t key, int32_t velocity, int32_t frameOffset,
                                        double detune)
{
    const VstKeyMap* map = playedMap(part).getKeyMap();
    const KeyMapCell* cell = map ? map->getCell(key, velocity) : nullptr;
    if (!cell || !cell->zone)
        return false;
    const PlayIfPartState partState = playIfStateOf(part);
    bool found = false;
    HeldVoice seen;
    seen.detune = detune;
    for (; cell; cell = cell->next) {
        bool releaseSame = false;
        if (!cell->zone || !evaluatePlayIf(*cell->zone, partState, key, kPlayIfNoteOff, false, releaseSame))
            continue;
        if (!found) {
            if (VstSamplerVoice* voice = sameKeyVoice(part, key)) {
                found = true;
                // The voice's peak came through the master volume and its
                // zone's gain, which the release zone's own voice applies
                // again: the release follows the level of the note itself.
                const VstSample* held = voice->getZone();
                const double gains = shared.masterVolume * (held ? double(loadShared(held->outputGain)) : 1.0);
                seen.level = gains > 0.0 ? voice->level / gains : voice->level;
                seen.frames = voice->getFramesRendered();
                seen.envelope = voice->getAmpEnvelope().getValue();
                seen.detune = voice->detune;
                Voicer::noteOff(part, key, frameOffset, true);
            }
        }
        recordUsedZone(part, cell->zone);
        // The release sounds in the tuning of the note it ends.
        const double noteOffDetune = eventDetune;
        eventDetune = seen.detune;
        currentCell = cell;
        Voicer::noteOn(part, key, velocity, frameOffset, -1);
        currentCell = nullptr;
        eventDetune = noteOffDetune;
        auto* started = samplerVoice(getLastStarted());
        if (started && started->getState() == Voice::kActive && started->getZone() == cell->zone) {
            // The release zone starts its envelope again, at a level that
            // follows the voice it ends.
            const float scale = releaseLevelScale(*cell->zone, *started, velocity, found ? &seen : nullptr);
            started->getAmpEnvelope().start(0.0);
            started->renderState().levelScale = scale;
        }
        Voicer::noteOff(part, key, frameOffset, true);
    }
    return found;
}

float VstSamplerVoices::releaseLevelScale(const VstSample& zone, VstSamplerVoice& started, int32_t velocity,
                                          const HeldVoice* held)
{
    const double a = loadShared(zone.releaseAmount);
    switch (loadShared(zone.releaseMode)) {
    case 1: return held ? float(started.getAmpEnvelope().restart(held->frames) * a) : 0.0f;
    case 2: return held ? float(held->envelope * a) : 0.0f;
    case 3: {
        const double v = getValueTableEntry(velocity);
        return float(v * v * a);
    }
    case 4: return held ? float(held->level * 3.0 * a) : 0.0f;
    case 5: {
        const int32_t length = int32_t(loadShared(zone.keyOffDecay) * 10.0 * shared.sampleRate);
        if (!held || held->frames >= length)
            return 0.0f;
        const double x = 1.0 - double(held->frames) / length;
        return float(x * x * a);
    }
    default: return 1.0f;
    }
}
