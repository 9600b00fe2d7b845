#pragma once
// The zone as its stream's source. Kept apart from the zone's own header:
// the stream and the zone each declare a source interface of the same name.

#include <cstdint>

class SampleAudioFile;
namespace SampleAudioStream {
class ISampleAudioStream;
}

class VoiceStreamSource;

VoiceStreamSource* createVoiceStreamSource();
void destroyVoiceStreamSource(VoiceStreamSource* source);
// The stream of a voice; null when it cannot be made.
SampleAudioStream::ISampleAudioStream* createVoiceStream();
void releaseVoiceStream(SampleAudioStream::ISampleAudioStream* stream);
// Opens the stream on the file; false when the file is no streaming file,
// has no frames or more channels than `maxChannels`, or the open fails.
bool openVoiceStream(SampleAudioStream::ISampleAudioStream* stream, VoiceStreamSource* source, SampleAudioFile* file,
                     int32_t channels, int32_t maxChannels);
void closeVoiceStream(SampleAudioStream::ISampleAudioStream* stream);
bool isVoiceStreamOpen(SampleAudioStream::ISampleAudioStream* stream);
void leaveVoiceStreamLoop(SampleAudioStream::ISampleAudioStream* stream);
