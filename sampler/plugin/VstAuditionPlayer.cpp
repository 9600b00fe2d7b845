/*
 * Hands preview buffers from the GUI thread to the audio thread through one atomic pointer and
 * takes them back the same way. A buffer is filled between prepare and startPrepared, while only
 * the GUI side knows it. Once published, it is freed only after the pointer has been swapped and
 * the epoch has synchronized.
 */
#include "sampler/plugin/VstAuditionPlayer.h"

#include "sampler/engine/AudioEpoch.h"

VstAuditionPlayer::~VstAuditionPlayer()
{
    withdraw();
}

void VstAuditionPlayer::withdraw()
{
    // The order matters: first no new block can pick the buffer up, then the running ones are
    // waited for, then it is freed. Without a buffer there is no wait.
    AuditionBuffer* old = playing.exchange(nullptr, std::memory_order_acq_rel);
    if (!old)
        return;
    epoch.synchronize();
    delete old;
}

void VstAuditionPlayer::play(std::unique_ptr<AuditionBuffer> buffer)
{
    AuditionBuffer* old = playing.exchange(buffer.release(), std::memory_order_acq_rel);
    if (old) {
        epoch.synchronize();
        delete old;
    }
}

void VstAuditionPlayer::stop()
{
    withdraw();
    prepared.reset();
}

void VstAuditionPlayer::stopPlaying()
{
    withdraw();
}

float* VstAuditionPlayer::prepare(int32_t values)
{
    // Also drops an earlier prepared buffer, so pointers from a previous prepare are invalid from
    // here on.
    stop();
    if (values <= 0)
        return nullptr;
    auto buffer = std::make_unique<AuditionBuffer>();
    buffer->samples.assign(size_t(values), 0.0f);
    buffer->length = values;
    prepared = std::move(buffer);
    return prepared->samples.data();
}

bool VstAuditionPlayer::startPrepared(int32_t channels, int32_t position, int32_t loopStart, int32_t loopEnd)
{
    if (!prepared || channels <= 0)
        return false;
    // The prepared length counts values; the frames are what the channels make of them.
    prepared->channels = channels;
    // Whole frames only: 9 values on 2 channels make 4 frames.
    prepared->length = int32_t(prepared->samples.size() / size_t(channels));
    prepared->position.store(position, std::memory_order_relaxed);
    prepared->loopStart = loopStart;
    prepared->loopEnd = loopEnd;
    prepared->loop = loopStart < loopEnd;
    play(std::move(prepared));
    return true;
}

int32_t VstAuditionPlayer::getPosition() const
{
    // Only the GUI thread frees buffers, so the one read here stays alive.
    const AuditionBuffer* buffer = playing.load(std::memory_order_acquire);
    return buffer ? buffer->position.load(std::memory_order_relaxed) : 0;
}

int32_t VstAuditionPlayer::getLength() const
{
    const AuditionBuffer* buffer = playing.load(std::memory_order_acquire);
    return buffer ? buffer->length : 0;
}

bool VstAuditionPlayer::hasEnded() const
{
    const AuditionBuffer* buffer = playing.load(std::memory_order_acquire);
    // The position may lie well past the length, because mix counts on to the end of its block:
    // from 96 of 100 frames, a block of 64 stores 160.
    return buffer && !buffer->loop && buffer->position.load(std::memory_order_relaxed) >= buffer->length;
}

void VstAuditionPlayer::mix(float* left, float* right, int32_t frames)
{
    AuditionBuffer* buffer = playing.load(std::memory_order_acquire);
    if (!buffer || !left || !right)
        return;
    int32_t position = buffer->position.load(std::memory_order_relaxed);
    const int32_t length = buffer->length;
    // Wraps before the range test below; with loopEnd equal to the length, a block that stopped
    // exactly there would otherwise silence the loop.
    if (buffer->loop && position >= buffer->loopEnd)
        position = buffer->loopStart;
    if (position < 0 || position >= length)
        return;
    const int32_t channels = buffer->channels;
    const float* samples = buffer->samples.data();
    for (int32_t i = 0; i < frames; ++i) {
        // A buffer withdrawn during the block ends the mixing at once.
        if (playing.load(std::memory_order_relaxed) != buffer)
            return;
        if (buffer->loop && position >= buffer->loopEnd)
            position = buffer->loopStart;
        if (position >= 0 && position < length) {
            const float* frame = samples + size_t(position) * size_t(channels);
            left[i] += frame[0];
            // A mono buffer feeds both sides; channels past the second are not heard.
            right[i] += channels >= 2 ? frame[1] : frame[0];
        }
        ++position;
    }
    buffer->position.store(position, std::memory_order_relaxed);
}
