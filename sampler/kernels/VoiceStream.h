#pragma once
// The voice's audio stream: what the voice hands its stream and the few
// operations the note start, the render and the note end share.

#include <new>

#include "sampler/files/SampleAudioStream.h"

// What a voice hands its stream: the file and channel count it started
// with, so the zone changing its file meanwhile cannot reach the stream.
class VoiceStreamSource final : public ISampleAudioStreamSource
{
public:
    SampleAudioFileNewDs* getAudioFile() override { return file; }
    int32_t getChannelCount() override { return channels; }
    bool waitsForData() override { return waitFlag && *waitFlag; }

    SampleAudioFileNewDs* file = nullptr;
    int32_t channels = 1;
    // The voices' own flag, set per block while the host renders offline.
    const bool* waitFlag = nullptr;
};

namespace voicestream {

inline VoiceStreamSource* createVoiceStreamSource()
{
    return new (std::nothrow) VoiceStreamSource;
}

inline void destroyVoiceStreamSource(VoiceStreamSource* source)
{
    delete source;
}

inline SampleAudioStream::ISampleAudioStream* createVoiceStream()
{
    return SampleAudioStream::createSampleAudioStream();
}

inline void releaseVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream)
        stream->release();
}

inline bool openVoiceStream(SampleAudioStream::ISampleAudioStream* stream, VoiceStreamSource* source, SampleAudioFile* file,
                     int32_t channels, int32_t maxChannels, const bool* waitFlag = nullptr)
{
    if (!stream || !source)
        return false;
    auto* streaming = dynamic_cast<SampleAudioFileNewDs*>(file);
    // The window is sized for the zone's channels; a file with another
    // count would be read past it.
    if (!streaming || streaming->getChannels() != channels || channels < 1 || channels > maxChannels) {
        stream->close();
        return false;
    }
    source->file = streaming;
    source->channels = channels;
    source->waitFlag = waitFlag;
    return stream->open(source) && stream->isOpen();
}

inline void closeVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->close();
}

inline bool isVoiceStreamOpen(SampleAudioStream::ISampleAudioStream* stream)
{
    return stream && stream->isOpen();
}

inline void leaveVoiceStreamLoop(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->releaseNote();
}

// A modulo that never gives a negative index.
inline int32_t wrapIndex(int32_t index, int32_t count)
{
    const int32_t r = index % count;
    return r < 0 ? r + count : r;
}

} // namespace voicestream
