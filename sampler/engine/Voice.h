#pragma once
// The generic voice that the allocator manages: what every voice needs
// whatever makes its sound (channel and key, the channel's values taken at
// note start, gains, list links, state flags). A plain Voice renders nothing;
// the sampler's voice derives from it.

#include <cstdint>

#include "sampler/files/NoiseGenerator.h"

class AudioEffectX;
class Voicer;
class VstSample;

class Voice
{
public:
    enum State : int32_t
    {
        kFree = 0,
        kActive = 1,
        kFinished = 2, // the voice asks to be freed
    };

    Voice(AudioEffectX* plugin, int32_t channel);
    virtual ~Voice();

    // Adds the block's sound into the outputs, which the allocator has
    // already advanced to `offset` frames into the block.
    virtual void renderBlock(float** inputs, float** outputs, int32_t frames, int32_t offset);
    virtual void setVoicer(Voicer* owner);
    virtual void startNote(int32_t key, int32_t velocity, VstSample* zone);
    // True when the voice goes on sounding into its release; false asks the
    // caller to free it at once.
    virtual bool release(double value);
    // True when the voice fades out on its own; false asks the caller to free it at once.
    virtual bool steal();
    // The allocator frees the voice.
    virtual void stop();
    virtual void setVolume(double value);
    virtual void setPan(double value);
    virtual void setPitchBend(double value);
    virtual void setModWheel(double value);
    virtual void setController(int32_t number, int32_t value);
    virtual void setAftertouch(double value);
    virtual void setRandomPanDepth(double depth);
    virtual void setReleased(bool on);
    virtual void setSustained(bool on);
    virtual void setStartOffset(int32_t offset);
    virtual void setReleaseOffset(int32_t offset);

    void updateGains();
    void setGainOptions(bool gainsOn, bool velocityInGain, bool randomPan);

    int32_t getChannel() const { return channel; }
    int32_t getState() const { return state; }
    Voice* getNext() const { return next; }
    Voice* getPrev() const { return prev; }
    int32_t getKey() const { return key; }
    bool isReleased() const { return released; }
    bool isNoteOffPending() const { return noteOffPending; }
    bool isStolen() const { return stolen; }
    int32_t getStartOffset() const { return startOffset; }
    int32_t getReleaseOffset() const { return releaseOffset; }
    int32_t getId() const { return id; }

    double volume = 0.75;
    double pan = 0.5;
    double velocity = 0.5;
    double pitchBend = 0.0;
    double modWheel = 0.0;
    double gainLeft = 0.5;
    double gainRight = 0.5;
    double randomPanDepth = 0.0;
    double randomPanValue = 0.0;
    double releaseVelocity = 0.0;
    double detune = 0.0;
    // Kept up to date by the derived voice; the stealing modes compare it.
    double level = 1.0;
    VoiceRandomTable noise;
    Voice* next = nullptr;
    Voice* prev = nullptr;
    Voicer* voicer = nullptr;
    AudioEffectX* plugin = nullptr;
    int32_t startOffset = 0;
    // 0 = no release pending in this block.
    int32_t releaseOffset = 0;
    int32_t velocityIndex = 0;
    int32_t startTime = 0;
    int32_t id = 0;
    uint8_t key = 54;
    uint8_t program = 0;
    uint8_t channel = 0;
    int32_t state = kFree;
    bool released = false;
    bool stolen = false;
    bool gainsOn = false;
    bool velocityInGain = false;
    bool randomPan = false;
    bool sustained = false;
    bool noteOffPending = false;
    bool sostenutoHeld = false;
};
