#pragma once
// A stream over interleaved frames in memory for the kernel tests, kept
// apart from the zone's header (both declare the stream source interface).

#include <cstdint>
#include <vector>

namespace SampleAudioStream {
class ISampleAudioStream;
}

namespace kerneltest {

// Reading past the end without a loop gives silence and sets the end flag;
// with loopEnd > loopStart >= 0 frames from loopEnd on repeat the loop.
SampleAudioStream::ISampleAudioStream* makeMemoryStream(const std::vector<float>& data, int32_t channels,
                                                        int32_t loopStart, int32_t loopEnd);
void destroyMemoryStream(SampleAudioStream::ISampleAudioStream* stream);

} // namespace kerneltest
