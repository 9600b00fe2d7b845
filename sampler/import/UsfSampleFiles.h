#pragma once
// The sample file of an imported voice: its frames written as a WAV file
// into the import's samples folder, a file already there that holds the
// same frames, or the outside file that the source plays in place; then
// the zone's sample range and loops. Ping-pong loops are unrolled into the
// written file.

#include <cstdint>
#include <string>
#include <vector>

class UsfImportContext;
class UsfSamp;
class UsfStream;
class UsfVoice;
class VstSample;

// The voice's range in frames (ends are the last frame included), with a
// ping-pong loop unrolled: the backward pass follows the forward one.
struct UsfVoiceRange
{
    int64_t start = 0;
    int64_t end = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int32_t loopMode = 0;
};
UsfVoiceRange readUsfVoiceRange(const UsfVoice& voice, int32_t channel);

// Makes (or finds) the file of `sample` for the zone; false when the zone
// has no file in place. `stereo` writes the voice's two channels.
bool makeUsfSampleFile(UsfImportContext& context, VstSample* zone, const UsfVoice& voice, UsfSamp* sample,
                       bool stereo, UsfVoiceRange& range);
// The zone's file, sample range and loops.
void setUsfZoneRange(VstSample* zone, const UsfVoice& voice, UsfSamp* sample, const UsfVoiceRange& range);

// Frames a to b (inclusive) of the voice into `buffer`, interleaved with two
// streams; 16-bit values, or floats for 24-bit voices. Frames the streams
// do not hold are zero. Answers the frames delivered.
int32_t readUsfVoiceFrames(const UsfVoice& voice, UsfStream* left, UsfStream* right, std::vector<uint8_t>& buffer,
                           int64_t first, int64_t last);

// Whether a sample file can be written with the rate: a header's 0 or
// 0xFFFFFFFF names no rate any player runs at.
constexpr uint32_t kUsfLowestRate = 1;
constexpr uint32_t kUsfHighestRate = 1000000;
inline bool isUsfWritableRate(uint32_t rate)
{
    return rate >= kUsfLowestRate && rate <= kUsfHighestRate;
}
// Why the sample of that name is left out of its program, as the user is told.
std::string usfRateRefusal(const char* sampleName, uint32_t rate);

// Plays the voice for audition from `position` (0..1) of its range.
bool previewUsfVoice(UsfImportContext& context, UsfVoice* voice, float position, float volume, bool loop);
