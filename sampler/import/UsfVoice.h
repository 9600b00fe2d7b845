#pragma once
// What a zone plays: one mono or interleaved-stereo sample, or a left and a
// right mono sample, with overrides of the samples' values.

#include <cstdint>

class UsfSamp;

class UsfVoice
{
public:
    static constexpr int32_t kNoTune = 9999;

    UsfVoice() = default;
    virtual ~UsfVoice();
    UsfVoice(const UsfVoice&) = delete;
    UsfVoice& operator=(const UsfVoice&) = delete;

    // Destroys the samples without a folder, forgets the others and the overrides.
    void clear();
    // A new sample owned by the voice, or null when the voice holds two.
    UsfSamp* newSample();
    // Answers the count before the call; a third sample is refused.
    int32_t addSample(UsfSamp* sample);
    // Closes the gap; the sample is not destroyed.
    void removeSample(int32_t position);
    int32_t getSampleCount() const { return count; }
    UsfSamp* getSample(int32_t position) const;
    int32_t getChannelCount() const;
    bool isStereo() const { return getChannelCount() == 2; }
    bool isPlayableStereo() const;

    void setRootKey(int32_t key) { rootKey = key; }
    void setTune(int32_t cents) { tune = cents; }
    void setSampleStart(int32_t frame) { sampleStart = frame; }
    void setSampleEnd(uint32_t frame) { sampleEnd = frame; }
    void setLoop(int32_t start, int32_t end) { loopStart = start, loopEnd = end; }
    void setLoopFade(uint32_t value) { loopFade = value; }
    void setLoopMode(int32_t mode) { loopMode = mode; }
    void setLoopFadeType(uint32_t value) { loopFadeSetting = value; }

    int32_t getRootKey() const;
    int32_t getTune() const;
    // Per channel (-1 for the voice): the override when set, else the sample's.
    uint32_t getSampleStart(int32_t channel) const;
    uint32_t getSampleEnd(int32_t channel) const;
    uint32_t getLoopStart(int32_t channel) const;
    uint32_t getLoopEnd(int32_t channel) const;
    uint32_t getLoopFade(int32_t channel) const;
    int32_t getLoopMode(int32_t channel) const;
    // With -1 the longest of the samples.
    uint32_t getLength(int32_t channel) const;
    uint32_t getLoopFadeType() const { return loopFadeSetting; }
    uint32_t getSampleRate() const;
    int32_t getBitsPerSample() const;
    bool isLooped() const { return getLoopMode(-1) > 0; }
    bool isExternalFile() const;

    // The overrides and the same samples (shared, not copied).
    void copyFrom(const UsfVoice& other);
    // A file name for one channel (-1 for the voice); answers its length.
    int32_t makeSampleName(int32_t channel, char* buffer, int32_t size) const;

private:
    const UsfSamp* channelSample(int32_t channel) const;
    bool channelOutOfRange(int32_t channel) const;

    UsfSamp* samples[2] = {nullptr, nullptr};
    int32_t count = 0;
    int32_t rootKey = -1;
    int32_t sampleStart = -1;
    uint32_t sampleEnd = 0;
    int32_t loopStart = -1;
    int32_t loopEnd = -1;
    uint32_t loopFade = 0;
    int32_t loopMode = 0;
    int32_t tune = kNoTune;
    uint32_t loopFadeSetting = 0;
};
