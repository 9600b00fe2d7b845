#include "sampler/kernels/VoiceRenderState.h"

#include <cstring>

#include "sampler/files/SampleAudioStream.h"

bool VoiceRenderState::readStream(float* buffer, int32_t first, int32_t frames)
{
    if (frames <= 0)
        return true;
    if (!stream || !stream->isOpen()) {
        std::memset(buffer, 0, sizeof(float) * size_t(frames) * size_t(channels));
        return false;
    }
    return stream->read(buffer, first, frames);
}

bool VoiceRenderState::streamEnded() const
{
    return !stream || !stream->isOpen() || stream->hasFailed();
}

double VoiceRenderState::getStreamRate() const
{
    return stream && stream->isOpen() ? stream->getLoopTuning() : 0.0;
}
