#include "sampler/files/SampleAudioStream.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FThread.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/StreamingScheduler.h"

namespace SampleAudioStream {

tresult SampleAudioStreamBase::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == ISampleAudioStream::iid) {
        addRef();
        *object = static_cast<ISampleAudioStream*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t SampleAudioStreamBase::release()
{
    const uint32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

ISampleAudioStream* createSampleAudioStream()
{
    auto* stream = new (std::nothrow) SampleAudioStreamNewDs;
    if (!stream)
        return nullptr;
    void* face = nullptr;
    if (stream->queryInterface(ISampleAudioStream::iid, &face) != kResultOk) {
        stream->release();
        return nullptr;
    }
    stream->release();
    return static_cast<ISampleAudioStream*>(face);
}

// ---------------------------------------------------------------------------

SampleAudioStreamNewDs::SampleAudioStreamNewDs()
{
    window.buffer = SampleMemory::instance().allocSampleBuffer(kWindowFloats);
    window.dataEnd = window.buffer;
    for (;;) {
        window.destination = new (std::nothrow) SampleAudioFileNewDs::DestData;
        if (window.destination || !raiseResourceOverload(synthcommon::kOverloadMemory))
            break;
    }
}

SampleAudioStreamNewDs::~SampleAudioStreamNewDs()
{
    source = nullptr;
    if (file)
        file->release(); // not the audio thread: a direct release is fine
    file = nullptr;
    if (window.destination)
        window.destination->release();
    if (window.buffer)
        SampleMemory::instance().freeSampleBuffer(window.buffer);
}

void SampleAudioStreamNewDs::dropFile()
{
    if (!file)
        return;
    // The streaming thread takes over a reference, so this release is never
    // the file's last one here on the audio thread.
    SampleAudioFileNewDs::StreamingScheduler* scheduler = SampleAudioFileNewDs::Manager::instance().getScheduler();
    if (scheduler)
        scheduler->postRelease(file);
    file->release();
    file = nullptr;
}

void SampleAudioStreamNewDs::close()
{
    source = nullptr;
    dropFile();
}

bool SampleAudioStreamNewDs::open(ISampleAudioStreamSource* from)
{
    close();
    source = from;
    flags = 0;
    loopTuning = 0.0;
    loopOffset = 0;
    passCount = 0;
    activeLoop = 0;
    readEnd = 0;
    nextRequestPage = 0;
    missPage = -1;
    missRetry = 0;
    missPosted = false;
    currentPage = -1;
    waitGaveUp = false;
    if (!source)
        return false;
    file = source->getAudioFile();
    if (file) {
        file->addRef();
        if (file->isReverse())
            nextRequestPage = file->getPageCount() - 1;
    }
    if (file && hasWindow()) {
        window.channels = static_cast<int16_t>(std::max<int32_t>(1, file->getChannels()));
        window.capacity = kWindowFloats / window.channels;
        window.destination->init(file, window.buffer, kWindowFloats, 0);
    }
    window.firstFrame = window.endFrame = 0;
    window.dataEnd = window.buffer;
    if (file) {
        CacheReadEpoch::Section section;
        const int32_t perPage = std::max<int32_t>(1, file->getFramesPerPage());
        requestAhead((file->isReverse() ? file->getZoneEnd() : file->getZoneStart()) / perPage);
        SampleAudioLoop* sustain = file->getLoop(0);
        SampleAudioLoop* release = file->getLoop(1);
        if (sustain && sustain->isActive()) {
            flags |= kLooping;
        } else if (release && release->isActive()) {
            activeLoop = 1;
            flags |= kLooping;
        }
    }
    return true;
}

void SampleAudioStreamNewDs::requestAhead(int32_t page)
{
    const int32_t c = 2 * file->getLookAheadPages();
    const int32_t N = file->getPageCount();
    const bool reverse = file->isReverse();
    if (!reverse && page < nextRequestPage)
        return;
    int32_t first;
    int32_t end;
    if (reverse && page > 0) {
        first = page - 1;
        end = std::max(page - 1 - c, 0);
    } else {
        first = std::min(page + 1, N);
        end = std::min(page + 1 + c, N);
    }
    // Once: a full ring drops it, and the next request page stays where it
    // was so that the next refill asks again.
    const int32_t previous = nextRequestPage;
    if (!reverse || page <= 0)
        nextRequestPage = first + (end - first) / 2;
    if (!file->requestPages(SampleAudioFileNewDs::makePriority(0, kLookAheadPosition), first, end,
                            SampleAudioFileNewDs::kModePrefetch, true))
        nextRequestPage = previous;
}

void SampleAudioStreamNewDs::requestMissing(int32_t windowIndex)
{
    const int32_t F = std::max<int32_t>(1, file->getFramesPerPage());
    const int32_t N = file->getPageCount();
    const int32_t page = windowIndex * window.capacity / F;
    // Asked again now and then while the page stays away (a request may have
    // been dropped, or its page evicted before it was read).
    if (page == missPage && missPosted && ++missRetry % kMissRetryReads != 0)
        return;
    if (page != missPage)
        missRetry = 0;
    missPage = page;
    const int32_t c = 2 * file->getLookAheadPages();
    int32_t first;
    int32_t end;
    if (file->isReverse()) {
        first = std::min(page + 2, N); // the window may reach into the page above
        end = std::max(page - c, 0);
    } else {
        first = page;
        end = std::min(page + 1 + c, N);
    }
    // Ahead of every look-ahead: a voice is waiting for this one.
    missPosted = file->requestPages(SampleAudioFileNewDs::makePriority(0, kMissPosition), first, end,
                                    SampleAudioFileNewDs::kModePrefetch, true);
}

bool SampleAudioStreamNewDs::awaitWindow(int32_t position)
{
    if (!source || !source->waitsForData() || waitGaveUp)
        return false;
    // Offline the host waits for the render: wait for the disk instead of
    // playing silence, but never for ever on a file that cannot be read (a
    // stream that waited in vain once does not wait again).
    const int32_t C = window.capacity;
    for (int32_t waited = 0; waited < kOfflineWaitMs; ++waited) {
        FThread::sleep(1);
        fillWindow(position / C);
        if (holds(position))
            return true;
        requestMissing(position / C);
    }
    waitGaveUp = true;
    return false;
}

bool SampleAudioStreamNewDs::missWindow(int32_t position)
{
    requestMissing(position / window.capacity);
    if (awaitWindow(position))
        return true;
    SampleAudioFileNewDs::Manager::instance().signalPageMiss(1);
    missed = true;
    return false;
}

bool SampleAudioStreamNewDs::fillWindow(int32_t windowIndex)
{
    const int32_t C = window.capacity;
    const int32_t F = std::max<int32_t>(1, file->getFramesPerPage());
    const int32_t first = windowIndex * C;
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(first + C, file->getFrames()));
    int32_t f = first;
    int32_t filled = 0;
    bool result = false;
    while (f < end) {
        window.destination->setWritten(filled);
        window.destination->setPageOffset(f % F);
        const int32_t n = file->readPageInto(f / F, window.destination);
        if (n <= 0) {
            SampleAudioFileNewDs::Manager::instance().signalPageMiss(1);
            result = false;
            break;
        }
        window.firstFrame = first;
        f += n;
        window.endFrame = f;
        window.dataEnd = window.buffer + static_cast<size_t>(f - first) * window.channels;
        filled += n;
        result = true;
    }
    // A plain forward or backward read never comes back to a page it has
    // left: the cache may take it first. A loop comes back, so its pages stay.
    const int32_t page = first / F;
    if (result && page != currentPage) {
        if (currentPage >= 0 && !(flags & kLooping))
            file->leavePage(currentPage);
        currentPage = page;
    }
    if (file->isReverse() && filled > 1) {
        const int32_t k = window.channels;
        for (int32_t j = 0, m = filled - 1; j < m; ++j, --m) {
            for (int32_t c = 0; c < k; ++c)
                std::swap(window.buffer[j * k + c], window.buffer[m * k + c]);
        }
    }
    return result;
}

int32_t SampleAudioStreamNewDs::readFrames(float* output, int32_t position, int32_t frames)
{
    missed = false;
    if (!file || !hasWindow() || frames <= 0)
        return 0;
    const int32_t k = window.channels;
    const int32_t C = window.capacity;
    const int32_t F = std::max<int32_t>(1, file->getFramesPerPage());
    int32_t q = position;
    const int32_t start = position;
    if (!file->isReverse()) {
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(q) + frames, file->getFrames()));
        while (q < end) {
            if (holds(q)) {
                const int32_t m = std::min(window.endFrame - q, end - q);
                if (m <= 0)
                    break;
                std::memcpy(output, window.buffer + static_cast<size_t>(q - window.firstFrame) * k,
                            sizeof(float) * static_cast<size_t>(m) * k);
                q += m;
                output += static_cast<size_t>(m) * k;
            } else {
                const int32_t page = q / F;
                if (page >= nextRequestPage)
                    requestAhead(page);
                // A window cut short by a missing second page still serves
                // the frames it holds; only a window without q is a miss.
                fillWindow(q / C);
                if (!holds(q) && !missWindow(q))
                    break;
            }
        }
        return q - start;
    }
    const int32_t low = std::max(q - frames, 0);
    while (q > low) {
        if (holds(q)) {
            const int32_t m = std::min(q - window.firstFrame + 1, q - low);
            std::memcpy(output, window.buffer + static_cast<size_t>(window.endFrame - 1 - q) * k,
                        sizeof(float) * static_cast<size_t>(m) * k);
            q -= m;
            output += static_cast<size_t>(m) * k;
        } else {
            requestAhead(q / F);
            fillWindow(q / C);
            if (!holds(q) && !missWindow(q))
                break;
        }
    }
    return start - q;
}

void SampleAudioStreamNewDs::fadeOut(float* output, int32_t channels, int32_t frames, int32_t steps)
{
    for (int32_t i = 0; i < frames; ++i) {
        const float gain = static_cast<float>(steps - i) / kFadeFrames;
        for (int32_t c = 0; c < channels; ++c)
            output[i * channels + c] *= gain;
    }
}

bool SampleAudioStreamNewDs::fail(float* output, int32_t frames)
{
    flags |= kFailed;
    if (frames > 0)
        std::memset(output, 0, sizeof(float) * static_cast<size_t>(frames) * window.channels);
    return false;
}

bool SampleAudioStreamNewDs::plainRead(float* output, int32_t position, int32_t frames)
{
    const int32_t got = readFrames(output, position, frames);
    if (got < frames) {
        // Frames that did not arrive are silence, never what the buffer held.
        std::memset(output + static_cast<size_t>(std::max(got, 0)) * window.channels, 0,
                    sizeof(float) * static_cast<size_t>(frames - std::max(got, 0)) * window.channels);
    }
    if (missed)
        return false; // late data: silence for now, the note plays on
    if (got == 0) {
        flags |= kFailed;
        return false;
    }
    return true;
}

bool SampleAudioStreamNewDs::read(float* output, int32_t position, int32_t frames)
{
    if (frames <= 0)
        return !(flags & kFailed);
    CacheReadEpoch::Section section;
    if ((flags & kFailed) || !source || !file || !hasWindow())
        return fail(output, frames);
    const int32_t k = window.channels;
    int32_t n = frames;
    readEnd = position + n;
    int32_t e = position - loopOffset;
    const int32_t Z = file->getZoneEnd();
    const bool reverse = file->isReverse();
    // A reverse file reads the sample position e at Z + start - e - 1.
    auto filePosition = [&](int32_t samplePosition) {
        return reverse ? Z + file->getZoneStart() - samplePosition - 1 : samplePosition;
    };

    if (e > Z || (e == Z && !(flags & kLooping)))
        return fail(output, n);

    // The last 64 frames before the zone end fade to silence.
    if (!(flags & kLooping) && static_cast<int64_t>(e) + n >= static_cast<int64_t>(Z) - 66) {
        const int32_t r = Z - e;
        int32_t steps = r;
        if (r > kFadeFrames) {
            const int32_t m = std::min(r - kFadeFrames, n);
            const int32_t got = readFrames(output, filePosition(e), m);
            if (got < m)
                std::memset(output + static_cast<size_t>(std::max(got, 0)) * k, 0,
                            sizeof(float) * static_cast<size_t>(m - std::max(got, 0)) * k);
            e += m;
            output += static_cast<size_t>(m) * k;
            n -= m;
            steps = kFadeFrames;
        }
        if (n == 0)
            return true;
        const int32_t m = std::min(n, steps);
        const int32_t got = readFrames(output, filePosition(e), m);
        if (got < m)
            std::memset(output + static_cast<size_t>(std::max(got, 0)) * k, 0,
                        sizeof(float) * static_cast<size_t>(m - std::max(got, 0)) * k);
        fadeOut(output, k, m, steps);
        if (n > m)
            std::memset(output + static_cast<size_t>(m) * k, 0, sizeof(float) * static_cast<size_t>(n - m) * k);
        return true;
    }

    loopTuning = 0.0;
    if (reverse) {
        const int32_t at = filePosition(e);
        if (at <= 0)
            return fail(output, n);
        return plainRead(output, at, n);
    }

    bool complete = true;
    while (n > 0) {
        if (!(flags & kLooping))
            return plainRead(output, e, n);
        SampleAudioLoop* loop = file->getLoop(activeLoop);
        if (!loop || !loop->isActive()) {
            flags &= ~kLooping;
            loopTuning = 0.0;
            return plainRead(output, e, n);
        }
        int32_t target = -1;
        if ((flags & kReleased) && !(flags & kInCrossfade)) {
            if (e < loop->getEnd()) {
                target = loop->getEnd();
            } else if (e == loop->getEnd()) {
                flags &= ~kReleased;
                activeLoop = 1;
                SampleAudioLoop* releaseLoop = file->getLoop(1);
                if (releaseLoop && releaseLoop->isActive() && releaseLoop->getEnd() >= e)
                    passCount = 0;
                else
                    flags &= ~kLooping;
                loopTuning = 0.0;
                continue;
            }
        }
        if (target < 0 && e >= loop->getJumpPoint()) {
            flags &= ~kInCrossfade;
            if (loop->isOnce() && passCount != 0) {
                if (activeLoop == 1) {
                    flags &= ~kLooping;
                    loopTuning = 0.0;
                    return plainRead(output, e, n);
                }
                activeLoop = 1;
                SampleAudioLoop* releaseLoop = file->getLoop(1);
                if (releaseLoop && releaseLoop->isActive() && releaseLoop->getEnd() >= e) {
                    passCount = 0;
                    continue;
                }
                flags &= ~kLooping;
                return plainRead(output, e, n);
            }
            e -= loop->getLength();
            loopOffset += loop->getLength();
            ++passCount;
            loopTuning = loop->getTuning();
            continue;
        }
        if (target < 0 && loop->getCrossfadeLength() > 0 && loop->getCrossfadeBuffer() &&
            e >= loop->getCrossfadeStart()) {
            loopTuning = loop->getTuning();
            flags |= kInCrossfade;
            const int32_t m = std::min(loop->getJumpPoint() - e, n);
            const int32_t loopChannels = std::max<int32_t>(1, loop->getChannels());
            const float* from = loop->getCrossfadeBuffer() + static_cast<size_t>(e - loop->getCrossfadeStart()) * loopChannels;
            if (loopChannels == k) {
                std::memcpy(output, from, sizeof(float) * static_cast<size_t>(m) * k);
            } else {
                for (int32_t i = 0; i < m; ++i)
                    for (int32_t c = 0; c < k; ++c)
                        output[i * k + c] = from[i * loopChannels + std::min(c, loopChannels - 1)];
            }
            e += m;
            n -= m;
            output += static_cast<size_t>(m) * k;
            continue;
        }
        if (target < 0) {
            flags &= ~kInCrossfade;
            target = loop->getCrossfadeStart();
        }
        const int32_t m = std::min(target - e, n);
        const int32_t got = readFrames(output, e, m);
        if (got < m) {
            // What arrived stays; the frames that did not are silence.
            const int32_t kept = std::max(got, 0);
            std::memset(output + static_cast<size_t>(kept) * k, 0, sizeof(float) * static_cast<size_t>(m - kept) * k);
            if (!missed) {
                // Past the file's end: the sample is over.
                std::memset(output + static_cast<size_t>(m) * k, 0, sizeof(float) * static_cast<size_t>(n - m) * k);
                flags |= kFailed;
                return false;
            }
            complete = false;
        }
        e += m;
        if (e >= loop->getStart())
            loopTuning = loop->getTuning();
        n -= m;
        output += static_cast<size_t>(m) * k;
    }
    return complete;
}

} // namespace SampleAudioStream
