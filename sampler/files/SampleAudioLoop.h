#pragma once
// One loop of a zone (the sustain or the release loop) as streams play it:
// where to jump back and, when the zone asks for one, a precomputed crossfade
// of the frames around the loop end with those around the loop start. A loop
// is set up once and never changed after; a changed record makes a new loop.

#include <cstdint>

#include "sampler/files/SampleAudioFile.h"
#include "sampler/files/VstPlugObject.h"

class SampleAudioLoop : public VstPlugObject
{
public:
    static constexpr int32_t kMaxCrossfade = 0xC000;
    static constexpr uint32_t kActive = 0x1;
    static constexpr uint32_t kReverse = 0x2;
    static constexpr uint32_t kOnce = 0x4;

    SampleAudioLoop() = default;
    SampleAudioLoop(const SampleAudioLoop&) = delete;
    SampleAudioLoop& operator=(const SampleAudioLoop&) = delete;
    ~SampleAudioLoop() override;

    // Sets the loop from a record (null: inactive) of the sample at the path;
    // false when the crossfade could not be made (the loop is then inactive).
    bool setup(int32_t index, const SampleLoopRecord* record, const VstPath& path);
    bool matches(const SampleLoopRecord& record) const;
    // Fills the crossfade buffer from the reader.
    bool computeCrossfade(AudioFile& reader);

    bool isActive() const { return (flags & kActive) != 0; }
    bool isReverse() const { return (flags & kReverse) != 0; }
    bool isOnce() const { return (flags & kOnce) != 0; }
    int32_t getStart() const { return start; }
    int32_t getEnd() const { return end; }
    int32_t getLength() const { return length; }
    int32_t getCrossfadeSourceStart() const { return crossfadeSourceStart; }
    int32_t getCrossfadeStart() const { return crossfadeStart; }
    int32_t getJumpPoint() const { return jumpPoint; }
    int32_t getCrossfadeLength() const { return crossfadeLength; }
    int32_t getIndex() const { return index; }
    int32_t getMode() const { return mode; }
    double getTuning() const { return tuning; }
    uint32_t getFlags() const { return flags; }
    // crossfade length + 1 frames of interleaved floats; null without a crossfade.
    const float* getCrossfadeBuffer() const { return crossfadeBuffer; }
    int32_t getChannels() const { return channels; }

private:
    void freeBuffer();

    int32_t start = 0;
    int32_t end = 0;
    int32_t length = 0;
    int32_t crossfadeSourceStart = 0;
    int32_t crossfadeStart = 0;
    int32_t jumpPoint = 0;
    int32_t crossfadeLength = 0;
    int32_t index = 0;
    float* crossfadeBuffer = nullptr;
    int32_t mode = 0;
    double tuning = 0.0;
    uint32_t flags = 0;
    int32_t channels = 0;
};
