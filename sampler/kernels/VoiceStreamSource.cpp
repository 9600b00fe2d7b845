/*
 * Ties a voice to its audio stream: a small source object carries the file and channel count, and
 * free functions create, open, close and release the stream. openVoiceStream fills the source
 * first and then opens the stream with it. The stream functions accept null.
 */
#include "sampler/kernels/VoiceStreamSource.h"

#include <new>

#include "sampler/files/SampleAudioStream.h"

class VoiceStreamSource final : public ISampleAudioStreamSource
{
public:
    SampleAudioFileNewDs* getAudioFile() override { return file; }
    int32_t getChannelCount() override { return channels; }

    SampleAudioFileNewDs* file = nullptr;
    int32_t channels = 1;
};

VoiceStreamSource* createVoiceStreamSource()
{
    // Gives null when memory runs out, which openVoiceStream answers with false.
    return new (std::nothrow) VoiceStreamSource;
}

void destroyVoiceStreamSource(VoiceStreamSource* source)
{
    delete source;
}

SampleAudioStream::ISampleAudioStream* createVoiceStream()
{
    return SampleAudioStream::createSampleAudioStream();
}

void releaseVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream)
        stream->release();
}

bool openVoiceStream(SampleAudioStream::ISampleAudioStream* stream, VoiceStreamSource* source, SampleAudioFile* file,
                     int32_t channels, int32_t maxChannels)
{
    if (!stream || !source)
        return false;
    // A null file and one of another type both give null here and are refused below.
    auto* streaming = dynamic_cast<SampleAudioFileNewDs*>(file);
    // The window is sized for the zone's channels; a file with another
    // count would be read past it.
    if (!streaming || streaming->getChannels() != channels || channels < 1 || channels > maxChannels) {
        // A refused file also ends what the stream had open; the source keeps its former values.
        stream->close();
        return false;
    }
    // Set before open(), which gets the source and can ask it for both.
    source->file = streaming;
    source->channels = channels;
    return stream->open(source) && stream->isOpen();
}

void closeVoiceStream(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->close();
}

bool isVoiceStreamOpen(SampleAudioStream::ISampleAudioStream* stream)
{
    return stream && stream->isOpen();
}

void leaveVoiceStreamLoop(SampleAudioStream::ISampleAudioStream* stream)
{
    if (stream && stream->isOpen())
        stream->releaseNote();
}
