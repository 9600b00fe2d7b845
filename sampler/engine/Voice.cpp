/*
 * Keeps the state common to voices and turns volume, pan, velocity and random pan into two output
 * gains. The volume and pan setters end in updateGains, so gainLeft and gainRight are stored ready
 * for use. Rendering, release and stealing are stubs for derived voices to override.
 */
#include "sampler/engine/Voice.h"

#include <algorithm>

Voice::Voice(AudioEffectX* plugin, int32_t channel)
    : plugin(plugin), program(uint8_t(channel)), channel(uint8_t(channel & 0x0F))
{
}

Voice::~Voice()
{
    noise.release();
}

void Voice::renderBlock(float**, float**, int32_t, int32_t) {}

void Voice::setVoicer(Voicer* owner)
{
    voicer = owner;
}

void Voice::startNote(int32_t, int32_t, VstSample*)
{
    if (gainsOn && randomPan) {
        // Walk the shared table back and forth so neighbouring voices differ.
        const int32_t i = noise.position;
        // The position counts down in both directions and only the index is mirrored, so the entry
        // at a turning point is read twice in a row.
        randomPanValue = noise.table[noise.direction ? kNoiseTableSize - 1 - i : i];
        if (--noise.position < 0) {
            noise.position = kNoiseTableSize - 1;
            noise.direction = !noise.direction;
        }
    }
    updateGains();
}

bool Voice::release(double)
{
    return false;
}

bool Voice::steal()
{
    return false;
}

void Voice::stop() {}

void Voice::setVolume(double value)
{
    volume = value;
    updateGains();
}

void Voice::setPan(double value)
{
    pan = value;
    updateGains();
}

void Voice::setPitchBend(double) {}

void Voice::setModWheel(double) {}

void Voice::setController(int32_t, int32_t) {}

void Voice::setAftertouch(double) {}

void Voice::setRandomPanDepth(double depth)
{
    randomPanDepth = depth;
    if (randomPan)
        updateGains();
}

void Voice::setReleased(bool on)
{
    released = on;
}

void Voice::setSustained(bool on)
{
    sustained = on;
}

void Voice::setStartOffset(int32_t offset)
{
    startOffset = offset;
}

void Voice::setReleaseOffset(int32_t offset)
{
    releaseOffset = offset;
}

void Voice::updateGains()
{
    if (!gainsOn)
        return;
    double right = pan;
    // Scaling by the distance to the nearer side keeps the result within 0 to 1 for depths up to 1
    // and table values from -1 to 1: pan 0.25 at depth 1 swings between 0 and 0.5.
    if (randomPan && randomPanDepth >= 1e-5)
        right = randomPanDepth * std::min(pan, 1.0 - pan) * randomPanValue + pan;
    double left = 1.0 - right;
    if (velocityInGain) {
        left *= velocity;
        right *= velocity;
    }
    gainLeft = volume * left;
    gainRight = volume * right;
}

// Does not recompute the gains; the options take effect at the next updateGains, such as the one
// in startNote.
void Voice::setGainOptions(bool gains, bool velocityGain, bool random)
{
    gainsOn = gains;
    velocityInGain = velocityGain;
    randomPan = random;
}
