/*
 * Fills a voice's sample window from its stream, as 16-bit frames where the stream gives them and
 * as floats otherwise. frames16 says which form is current: readWindowFrames sets it on each
 * refill, and useFloatWindow converts the frames and clears it.
 */
#include "sampler/kernels/VoiceRenderState.h"

#include <cstring>

#include "sampler/files/AudioFile.h"
#include "sampler/files/IntFloatConverterGeneric.h"
#include "sampler/files/SampleAudioStream.h"

bool VoiceRenderState::readStream(float* buffer, int32_t first, int32_t frames)
{
    // Asking for no frames succeeds even without an open stream.
    if (frames <= 0)
        return true;
    if (!stream || !stream->isOpen()) {
        std::memset(buffer, 0, sizeof(float) * size_t(frames) * size_t(channels));
        return false;
    }
    return stream->read(buffer, first, frames);
}

void VoiceRenderState::readWindowFrames(int32_t first, int32_t frames, int32_t before, const int16_t* kept)
{
    float* const to = window + before * channels;
    const int16_t* got = nullptr;
    if (frames > 0 && stream && stream->isOpen() && shared && shared->pageFormatReads)
        got = stream->readInPageFormat(to, seam(), first, frames, before, kept);
    else
        readStream(to, first, frames);
    // No 16-bit window came back, so the kept frames must join the new ones as floats. With before
    // = 2 and two channels, 4 values fill window[0] to window[3], right below `to`.
    if (!got && kept && before > 0)
        IntFloatConverterGeneric::convertToFloat(kept, window, before * channels, 2, false, AudioFile::kKindSigned);
    frames16 = got;
    frames16Count = got ? before + frames : 0;
}

void VoiceRenderState::useFloatWindow()
{
    if (!frames16)
        return;
    // The same conversion the stream gives float readers.
    IntFloatConverterGeneric::convertToFloat(frames16, window, frames16Count * channels, 2, false,
                                             AudioFile::kKindSigned);
    // Cleared so that a second call converts nothing.
    frames16 = nullptr;
    frames16Count = 0;
}

bool VoiceRenderState::streamEnded() const
{
    return !stream || !stream->isOpen() || stream->hasFailed();
}

double VoiceRenderState::getStreamRate() const
{
    return stream && stream->isOpen() ? stream->getLoopTuning() : 0.0;
}
