#include "sampler/files/SampleAudioStream.h"

#include <algorithm>
#include <cstring>

#include "framework/core/FThread.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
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

SampleAudioStreamNewDs::SampleAudioStreamNewDs() = default;

SampleAudioStreamNewDs::~SampleAudioStreamNewDs()
{
    source = nullptr;
    letGoPage();
    if (file)
        file->release(); // not the audio thread: a direct release is fine
    file = nullptr;
}

void SampleAudioStreamNewDs::dropFile()
{
    letGoPage();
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
    plainEnd = -1;
    if (!source)
        return false;
    file = source->getAudioFile();
    if (file) {
        file->addRef();
        if (file->isReverse())
            nextRequestPage = file->getPageCount() - 1;
        channels = std::max<int32_t>(1, file->getChannels());
        framesPerPage = std::max<int32_t>(1, file->getFramesPerPage());
        CacheReadEpoch::Section section;
        requestAhead((file->isReverse() ? file->getZoneEnd() : file->getZoneStart()) / framesPerPage);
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

void SampleAudioStreamNewDs::letGoPage()
{
    if (held.cache)
        held.cache->unpinReader(held.pin);
    held = HeldPage{};
}

bool SampleAudioStreamNewDs::holdPage(int32_t page)
{
    letGoPage();
    // The manager's cache is always a CacheRS.
    auto* cache = static_cast<CacheRS*>(file->getCache());
    if (!cache)
        return false;
    PageKey key(SampleAudioFileNewDs::KeyData{file->getFileId(), page});
    CacheRS::ReaderPin pin;
    if (!cache->pinReader(&key, pin)) {
        SampleAudioFileNewDs::Manager::instance().signalPageMiss(1);
        return false;
    }
    // The cache of streaming files holds only page buffers.
    auto* data = static_cast<SampleAudioFileNewDs::SourceData*>(pin.data);
    held.cache = cache;
    held.pin = pin;
    held.bytes = data->getBuffer();
    held.page = page;
    held.frames = held.bytes ? data->getFrames() : 0;
    // A plain forward or backward read never comes back to a page it has
    // left: the cache may take it first. A loop comes back, so its pages stay.
    if (page != currentPage) {
        if (currentPage >= 0 && !(flags & kLooping))
            file->leavePage(currentPage);
        currentPage = page;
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

void SampleAudioStreamNewDs::requestMissing(int32_t page)
{
    const int32_t N = file->getPageCount();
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
        first = std::min(page + 1, N);
        end = std::max(page - c, 0);
    } else {
        first = page;
        end = std::min(page + 1 + c, N);
    }
    // Ahead of every look-ahead: a voice is waiting for this one.
    missPosted = file->requestPages(SampleAudioFileNewDs::makePriority(0, kMissPosition), first, end,
                                    SampleAudioFileNewDs::kModePrefetch, true);
}

struct SampleAudioStreamNewDs::ReadSection
{
    explicit ReadSection(SampleAudioStreamNewDs& reading) : stream(reading)
    {
        stream.sectionTicket = CacheReadEpoch::enter();
    }
    ~ReadSection() { CacheReadEpoch::leave(stream.sectionTicket); }
    ReadSection(const ReadSection&) = delete;
    ReadSection& operator=(const ReadSection&) = delete;

    SampleAudioStreamNewDs& stream;
};

bool SampleAudioStreamNewDs::awaitPage(int32_t position)
{
    if (!source || !source->waitsForData() || waitGaveUp)
        return false;
    // Offline the host waits for the render: wait for the disk instead of
    // playing silence, but never for ever on a file that cannot be read (a
    // stream that waited in vain once does not wait again).
    const int32_t page = position / framesPerPage;
    for (int32_t waited = 0; waited < kOfflineWaitMs; ++waited) {
        // Asleep outside the read section: a job that puts a page in the
        // cache may first wait for every section to end, this one's too.
        // Nothing the section guarded is held across it (no page is pinned).
        CacheReadEpoch::leave(sectionTicket);
        FThread::sleep(1);
        sectionTicket = CacheReadEpoch::enter();
        holdPage(page);
        if (holds(position))
            return true;
        requestMissing(page);
    }
    waitGaveUp = true;
    return false;
}

bool SampleAudioStreamNewDs::missFrame(int32_t position)
{
    requestMissing(position / framesPerPage);
    if (awaitPage(position))
        return true;
    SampleAudioFileNewDs::Manager::instance().signalPageMiss(1);
    missed = true;
    return false;
}

int32_t SampleAudioStreamNewDs::readFrames(float* output, int32_t position, int32_t frames)
{
    missed = false;
    if (!file || frames <= 0)
        return 0;
    const int32_t k = channels;
    const int32_t F = framesPerPage;
    int32_t q = position;
    const int32_t start = position;
    if (!file->isReverse()) {
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(q) + frames, file->getFrames()));
        while (q < end) {
            const int32_t page = q / F;
            if (page >= nextRequestPage)
                requestAhead(page);
            if (!holds(q)) {
                // Frames taken as they are must leave the page before its pin goes.
                keepRawFirst();
                holdPage(page);
                if (!holds(q) && !missFrame(q))
                    break;
            }
            const int32_t offset = q - page * F;
            const int32_t m = std::min(held.frames - offset, end - q);
            if (rawOutput) {
                takeRaw(held.bytes + static_cast<size_t>(offset) * 2 * k, m);
            } else {
                file->convertFrames(held.bytes, offset, m, output);
                output += static_cast<size_t>(m) * k;
            }
            q += m;
        }
        return q - start;
    }
    if (rawOutput)
        return 0; // frames as they are come in file order only
    const int32_t low = std::max(q - frames, 0);
    while (q > low) {
        const int32_t page = q / F;
        if (!holds(q)) {
            requestAhead(page);
            holdPage(page);
            if (!holds(q) && !missFrame(q))
                break;
        }
        // Frames q, q - 1, ... down to the page's first: converted in file
        // order, then turned round in place.
        const int32_t offset = q - page * F;
        const int32_t m = std::min(offset + 1, q - low);
        file->convertFrames(held.bytes, offset - m + 1, m, output);
        for (int32_t j = 0, r = m - 1; j < r; ++j, --r) {
            for (int32_t c = 0; c < k; ++c)
                std::swap(output[j * k + c], output[r * k + c]);
        }
        q -= m;
        output += static_cast<size_t>(m) * k;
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
        std::memset(output, 0, sizeof(float) * static_cast<size_t>(frames) * channels);
    return false;
}

void SampleAudioStreamNewDs::takeRaw(const uint8_t* at, int32_t frames)
{
    // The first stretch stays where it is: a read inside one page needs no copy.
    if (!rawFirst && rawCopied == 0) {
        rawFirst = at;
        rawFirstFrames = frames;
        return;
    }
    keepRawFirst();
    std::memcpy(rawOutput + static_cast<size_t>(rawCopied) * channels, at, sizeof(int16_t) * static_cast<size_t>(frames) * channels);
    rawCopied += frames;
}

void SampleAudioStreamNewDs::keepRawFirst()
{
    if (!rawOutput || !rawFirst)
        return;
    std::memcpy(rawOutput, rawFirst, sizeof(int16_t) * static_cast<size_t>(rawFirstFrames) * channels);
    rawCopied = rawFirstFrames;
    rawFirst = nullptr;
}

bool SampleAudioStreamNewDs::plainRead(float* output, int32_t position, int32_t frames)
{
    const int32_t got = readFrames(output, position, frames);
    lastGot = got;
    if (got < frames) {
        // Frames that did not arrive are silence, never what the buffer held.
        std::memset(output + static_cast<size_t>(std::max(got, 0)) * channels, 0,
                    sizeof(float) * static_cast<size_t>(frames - std::max(got, 0)) * channels);
    }
    if (missed)
        return false; // late data: silence for now, the note plays on
    if (got == 0) {
        flags |= kFailed;
        return false;
    }
    return true;
}

void SampleAudioStreamNewDs::checkHeldPage()
{
    const int32_t perPage = std::max<int32_t>(1, file->getFramesPerPage());
    if (held.cache && (held.cache != file->getCache() || perPage != framesPerPage))
        letGoPage();
    framesPerPage = perPage;
}

const int16_t* SampleAudioStreamNewDs::readInPageFormat(float* output, int16_t* seam, int32_t position,
                                                        int32_t frames, int32_t before, const int16_t* kept)
{
    const int32_t k = channels;
    // What read would do outside a plain forward read; the zone's last frames
    // fade, so they are never plain.
    const bool candidate = frames > 0 && before >= 0 && seam && !(flags & kFailed) && source && file &&
                           !(flags & kLooping) && k <= 2 && file->getChannels() == k && !file->isReverse() &&
                           file->getFrameSize() == 2 * k && file->getSampleFormat() == 0 && position >= loopOffset &&
                           static_cast<int64_t>(position - loopOffset) + frames < static_cast<int64_t>(file->getZoneEnd()) - 66;
    if (!candidate) {
        read(output, position, frames);
        return nullptr;
    }
    ReadSection section(*this);
    checkHeldPage();
    readEnd = position + frames;
    loopTuning = 0.0;
    const int32_t e = position - loopOffset;
    // The frames before are the last ones of the previous read.
    const bool follows = before == 0 || (plainEnd == e && e - plainStart >= before);
    plainEnd = -1;
    rawOutput = seam + static_cast<size_t>(before) * k;
    rawFirst = nullptr;
    rawCopied = 0;
    const int32_t got = readFrames(nullptr, e, frames);
    rawOutput = nullptr;
    const int16_t* first = reinterpret_cast<const int16_t*>(rawFirst);
    int16_t* const frames16 = seam + static_cast<size_t>(before) * k;
    if (got == frames && !missed) {
        plainStart = e;
        plainEnd = e + frames;
        if (follows) {
            // The frames before lie in the page too: the page holds the whole window.
            if (first && e - held.page * framesPerPage >= before)
                return first - static_cast<size_t>(before) * k;
            if (kept || before == 0) {
                if (first)
                    std::memcpy(frames16, first, sizeof(int16_t) * static_cast<size_t>(frames) * k);
                if (before > 0)
                    std::memcpy(seam, kept, sizeof(int16_t) * static_cast<size_t>(before) * k);
                return seam;
            }
        }
    }
    // The reader takes floats: the frames converted as read converts them,
    // the missing ones silence.
    if (got > 0)
        file->convertFrames(reinterpret_cast<const uint8_t*>(first ? first : frames16), 0, got, output);
    if (got < frames)
        std::memset(output + static_cast<size_t>(std::max(got, 0)) * k, 0,
                    sizeof(float) * static_cast<size_t>(frames - std::max(got, 0)) * k);
    if (!missed && got == 0)
        flags |= kFailed;
    return nullptr;
}

bool SampleAudioStreamNewDs::read(float* output, int32_t position, int32_t frames)
{
    plainEnd = -1;
    if (frames <= 0)
        return !(flags & kFailed);
    ReadSection section(*this);
    if ((flags & kFailed) || !source || !file)
        return fail(output, frames);
    // A page of a replaced cache, or of another page size, is let go.
    checkHeldPage();
    const int32_t k = channels;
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
        if (!(flags & kLooping)) {
            const bool complete = plainRead(output, e, n);
            if (lastGot == n && !missed) {
                plainStart = e;
                plainEnd = e + n;
            }
            return complete;
        }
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
        // Taken first: a wait for the disk in readFrames leaves the read
        // section, and the loop may be replaced meanwhile.
        const int32_t loopStart = loop->getStart();
        const double tuning = loop->getTuning();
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
        if (e >= loopStart)
            loopTuning = tuning;
        n -= m;
        output += static_cast<size_t>(m) * k;
    }
    return complete;
}

} // namespace SampleAudioStream
