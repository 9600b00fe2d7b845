#pragma once
// The editor's preview of a sample, mixed by the audio thread into outputs 1
// and 2. The GUI thread builds a buffer and publishes it with one pointer
// swap; a withdrawn buffer is freed only after the audio thread has left
// every block that may still mix it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioEpoch;

struct AuditionBuffer
{
    std::vector<float> samples; // interleaved by the channel count
    int32_t channels = 1;
    int32_t length = 0; // frames
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    bool loop = false;
    // Written by the audio thread only; others may read it.
    std::atomic<int32_t> position{0};
};

class VstAuditionPlayer
{
public:
    explicit VstAuditionPlayer(AudioEpoch& epoch) : epoch(epoch) {}
    ~VstAuditionPlayer();
    VstAuditionPlayer(const VstAuditionPlayer&) = delete;
    VstAuditionPlayer& operator=(const VstAuditionPlayer&) = delete;

    // GUI thread.
    void play(std::unique_ptr<AuditionBuffer> buffer);
    // Withdraws the playing buffer and frees the prepared one.
    void stop();
    // Withdraws the playing buffer only.
    void stopPlaying();
    // A buffer of `values` floats for the caller to fill; the current preview stops.
    float* prepare(int32_t values);
    // Plays the prepared buffer; false without one.
    bool startPrepared(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd);
    bool isPlaying() const { return playing.load(std::memory_order_acquire) != nullptr; }
    // The playing buffer's position and length in frames, 0 when none plays.
    int32_t getPosition() const;
    int32_t getLength() const;
    // The playing buffer ran to its end (a looping one never does).
    bool hasEnded() const;

    // Audio thread, inside an epoch block: adds the preview into the two outputs.
    void mix(float* left, float* right, int32_t frames);

private:
    void withdraw();

    AudioEpoch& epoch;
    std::atomic<AuditionBuffer*> playing{nullptr};
    std::unique_ptr<AuditionBuffer> prepared;
};
