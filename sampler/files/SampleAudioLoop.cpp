/*
 * Turns a loop record into the positions a stream reader needs and, if asked, mixes the crossfade
 * in advance so that playback only copies it. setup derives the positions, then has
 * computeCrossfade read both sides of the seam from the file and blend them into a buffer the loop
 * owns. Only a loop that gets through all of this is marked active.
 */
#include "sampler/files/SampleAudioLoop.h"

#include "sampler/files/SampleMemory.h"

SampleAudioLoop::~SampleAudioLoop()
{
    freeBuffer();
}

void SampleAudioLoop::freeBuffer()
{
    if (crossfadeBuffer)
        SampleMemory::instance().freeSampleBuffer(crossfadeBuffer);
    crossfadeBuffer = nullptr;
}

bool SampleAudioLoop::setup(int32_t loopIndex, const SampleLoopRecord* record, const VstPath& path)
{
    flags = 0;
    length = 0;
    crossfadeLength = 0;
    tuning = 0.0;
    crossfadeSourceStart = crossfadeStart = jumpPoint = 0;
    index = loopIndex;
    // Comes before the early returns, so a loop without a crossfade never keeps an old buffer.
    freeBuffer();
    if (!record) {
        start = end = mode = 0;
        return true;
    }
    start = static_cast<int32_t>(record->start);
    end = static_cast<int32_t>(record->end);
    mode = record->mode;
    // Only loop 0 can carry the reverse mark; it has no region and stays inactive.
    if (loopIndex == 0 && mode == 4) {
        start = end = 0;
        flags |= kReverse;
        return true;
    }
    if (mode != 1 && mode != 2)
        return true;
    length = end - start;
    if (length <= 0) {
        length = 0;
        return true;
    }

    bool result = true;
    int32_t requested = record->crossfadeLength;
    int32_t effective = 0;
    if (requested >= 1) {
        // Keeps the source start from going below frame 0: with start 100 and 300 requested, 150
        // exceeds 100, so 200 is used and the source begins at 0.
        effective = requested / 2 > start ? 2 * start : requested;
        if (effective > kMaxCrossfade)
            effective = kMaxCrossfade;
        if (effective > length)
            effective = length;
    }
    if (effective < 1) {
        crossfadeSourceStart = start;
        crossfadeStart = end;
        jumpPoint = end;
    } else {
        AudioFile* reader = new AudioFile(path, 1);
        if (!reader || !reader->isOpen()) {
            if (reader)
                reader->release();
            crossfadeLength = 0;
            crossfadeSourceStart = start;
            crossfadeStart = end;
            jumpPoint = end;
            result = false;
        } else {
            // The fade is centred on the loop end. With start 1000, end 5000 and 400 frames, the
            // source begins at 800, the fade at 4800 and the jump at 5200; going back 4000 lands
            // on 1200, just after the last source frame blended.
            const int32_t half = effective >> 1;
            crossfadeLength = effective;
            crossfadeSourceStart = start - half;
            crossfadeStart = end - half;
            jumpPoint = end + half;
            channels = reader->getChannelCount();
            crossfadeBuffer = SampleMemory::instance().allocSampleBuffer(
                static_cast<uint64_t>(effective + 1) * static_cast<uint64_t>(channels > 0 ? channels : 1));
            result = computeCrossfade(*reader);
            reader->release();
        }
    }
    tuning = record->tuning;
    // The stream leaves such a loop when it reaches the jump point a second time.
    if (mode == 2)
        flags |= kOnce;
    if (result)
        flags |= kActive;
    return result;
}

bool SampleAudioLoop::matches(const SampleLoopRecord& record) const
{
    return static_cast<int32_t>(record.start) == start && static_cast<int32_t>(record.end) == end &&
           record.mode == mode && record.tuning == tuning && record.crossfadeLength == crossfadeLength;
}

bool SampleAudioLoop::computeCrossfade(AudioFile& reader)
{
    const int32_t x = crossfadeLength;
    if (x == 0)
        return true;
    if (!crossfadeBuffer)
        return false;
    const int32_t k = reader.getChannelCount();
    if (k <= 0)
        return false;
    const uint64_t floats = static_cast<uint64_t>(x + 1) * static_cast<uint64_t>(k);
    // Frames the file does not hold read as silence.
    for (uint64_t i = 0; i < floats; ++i)
        crossfadeBuffer[i] = 0.0f;
    reader.seekFrame(crossfadeSourceStart);
    reader.readFloat(x + 1, crossfadeBuffer);

    float* other = SampleMemory::instance().allocSampleBuffer(floats);
    if (!other)
        return false;
    for (uint64_t i = 0; i < floats; ++i)
        other[i] = 0.0f;
    reader.seekFrame(crossfadeStart);
    reader.readFloat(x + 1, other);

    double fadeOut = 1.0;
    double fadeIn = 0.0;
    const double step = 1.0 / x;
    // Frame x is left unblended, so it holds the pure start side, where the fade would arrive.
    // With x = 4 the end side weighs 1, 0.75, 0.5 and 0.25.
    for (int32_t i = 0; i < x; ++i) {
        for (int32_t c = 0; c < k; ++c) {
            float& a = crossfadeBuffer[i * k + c];
            a = static_cast<float>(other[i * k + c] * fadeOut + a * fadeIn);
        }
        fadeOut -= step;
        fadeIn += step;
    }
    SampleMemory::instance().freeSampleBuffer(other);
    return true;
}
