/*
 * Carries page requests from the threads that post them to a background thread that turns them
 * into jobs. post and postRelease push into a bounded ring without a lock; run pops, and dispatch
 * cuts the page range into jobs with priorities for the job scheduler. A request holds a reference
 * on its file from push until run has dispatched it or the ring is destroyed. Releases that find
 * the ring full go through a linked list, which run empties on its passes. After stop, post drops
 * requests until the next start.
 */
#include "sampler/files/StreamingScheduler.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// RequestRing

std::atomic<RequestRing::PushHook> RequestRing::pushHook{nullptr};

RequestRing::RequestRing() : slots(new Slot[kCapacity])
{
    // A slot's sequence tells its state: p means free for the push at position p, p + 1 filled, p
    // + kCapacity free for the next round.
    for (uint32_t i = 0; i < kCapacity; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

RequestRing::~RequestRing()
{
    // Requests that were not popped still hold their file reference; pop clears its slot, so
    // nothing is released twice.
    for (uint32_t i = 0; i < kCapacity; ++i) {
        if (slots[i].request.file)
            slots[i].request.file->release();
    }
    delete[] slots;
}

bool RequestRing::push(const StreamRequest& request)
{
    uint32_t position = writePosition.load(std::memory_order_relaxed);
    for (;;) {
        // A position read before the reader moved on is behind it: not full.
        if (int32_t(position - readPosition.load(std::memory_order_acquire)) >= int32_t(kCapacity - kReserve))
            return false;
        const uint32_t sequence = slots[position & (kCapacity - 1)].sequence.load(std::memory_order_acquire);
        step(kPushLooked);
        // The signed difference stays right when the 32-bit positions wrap: sequence 0 against
        // position 0xFFFFFFFF gives 1, just ahead, not far behind.
        const int32_t lag = int32_t(sequence - position);
        if (lag == 0) {
            if (writePosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        } else if (lag < 0) {
            return false; // the slot's last request is not taken yet
        } else {
            position = writePosition.load(std::memory_order_relaxed); // another push took it
        }
    }
    step(kPushTookSlot);
    Slot& slot = slots[position & (kCapacity - 1)];
    slot.request = request;
    if (request.file)
        request.file->addRef();
    // Publishes the slot. The reference has to be taken before this, since a pop may hand the
    // request on at once.
    slot.sequence.store(position + 1, std::memory_order_release);
    return true;
}

StreamRequest RequestRing::pop()
{
    StreamRequest result;
    uint32_t position = readPosition.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots[position & (kCapacity - 1)];
        const int32_t lag = int32_t(slot.sequence.load(std::memory_order_acquire) - (position + 1));
        if (lag == 0) {
            if (readPosition.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                result = slot.request;
                // The slot's reference passes to the caller, who has to release it.
                slot.request = StreamRequest();
                slot.sequence.store(position + kCapacity, std::memory_order_release);
                return result;
            }
        } else if (lag < 0) {
            return result; // none, or the oldest push has not finished
        } else {
            position = readPosition.load(std::memory_order_relaxed);
        }
    }
}

uint32_t RequestRing::getQueued() const
{
    const int32_t queued = int32_t(writePosition.load() - readPosition.load());
    return queued > 0 ? uint32_t(queued) : 0;
}

// ---------------------------------------------------------------------------
// StreamingScheduler

using synthcommon::Scheduler::JobSchedulerImp;
using synthcommon::Scheduler::Priority;

SampleAudioFileNewDs::StreamingScheduler::StreamingScheduler()
    : ring(new RequestRing), jobScheduler(new JobSchedulerImp)
{
}

SampleAudioFileNewDs::StreamingScheduler::~StreamingScheduler()
{
    enabled.store(false);
    // A thread that outlived the stop still takes from the ring: the ring
    // goes only after it.
    if (!stop())
        waitForEnd(-1);
    releaseDeferred();
    jobScheduler->release();
    delete ring;
}

void SampleAudioFileNewDs::StreamingScheduler::start()
{
    jobScheduler->start();
    stopFlag.store(false);
    setPriority(1);
    bool expected = false;
    // A second start while the thread runs makes no other one. If no handle came back, the mark is
    // reset so a later start can try again.
    if (threadActive.compare_exchange_strong(expected, true)) {
        FThread::start(0, "TesselDS: StreamingScheduler");
        if (!getHandle())
            threadActive.store(false);
    }
    enabled.store(true);
}

bool SampleAudioFileNewDs::StreamingScheduler::stop(int32_t waitMs)
{
    enabled.store(false);
    bool ended = true;
    if (threadActive.load()) {
        stopFlag.store(true);
        // Wakes a sleeping thread so that it sees the flag. run looks at the flag only when the
        // ring is empty, so queued requests are still dispatched; the job scheduler is therefore
        // stopped after the wait.
        wake.ring();
        ended = waitForEnd(waitMs);
    }
    jobScheduler->stop();
    return ended;
}

bool SampleAudioFileNewDs::StreamingScheduler::post(uint64_t priority, SampleAudioFileNewDs* file, int32_t firstPage,
                                                    int32_t endPage, int32_t mode, bool nearestFirst)
{
    // A request dropped here reports success; false means only that the ring had no room.
    if (!enabled.load(std::memory_order_acquire))
        return true;
    StreamRequest request;
    request.file = file;
    request.firstPage = static_cast<uint32_t>(firstPage);
    request.endPage = static_cast<uint32_t>(endPage);
    // Bits 32 to 47 are the class and the low 32 bits the position: 0x200000064 gives class 2,
    // position 100.
    request.priorityClass = static_cast<uint32_t>(priority >> 32) & 0xFFFF;
    request.priorityPosition = static_cast<uint32_t>(priority);
    request.mode = mode;
    request.nearestFirst = nearestFirst;
    const bool queued = ring->push(request);
    wake.ring();
    return queued;
}

bool SampleAudioFileNewDs::StreamingScheduler::postRelease(SampleAudioFileNewDs* file)
{
    // Does not look at enabled as post does: after stop, the reference waits in the ring or the
    // list until the thread runs again or the destructor drops it.
    StreamRequest request;
    request.file = file;
    request.mode = 0; // an empty range: no job, only the reference
    if (ring->push(request)) {
        wake.ring();
        return true;
    }
    // Full ring: the reference joins the list instead, once per file; a count
    // on the file says how many references the list holds.
    file->addRef();
    // Only the release that finds the count at 0 links the file: three in a row leave one link and
    // a count of 3.
    if (file->deferredReleases.fetch_add(1, std::memory_order_acq_rel) == 0) {
        SampleAudioFileNewDs* head = deferred.load(std::memory_order_relaxed);
        do {
            file->nextDeferred = head;
        } while (!deferred.compare_exchange_weak(head, file, std::memory_order_release, std::memory_order_relaxed));
    }
    wake.ring();
    return true;
}

void SampleAudioFileNewDs::StreamingScheduler::releaseDeferred()
{
    SampleAudioFileNewDs* file = deferred.exchange(nullptr, std::memory_order_acquire);
    while (file) {
        // The link is read before the count is taken: a release handed over
        // after that links the file anew.
        SampleAudioFileNewDs* next = file->nextDeferred;
        // The last of these releases may destroy the file, so it is not touched afterwards.
        for (int32_t count = file->deferredReleases.exchange(0, std::memory_order_acq_rel); count > 0; --count)
            file->release();
        file = next;
    }
}

void SampleAudioFileNewDs::StreamingScheduler::dispatch(const StreamRequest& request)
{
    SampleAudioFileNewDs* file = request.file;
    // A forward request from 10 to 14 and a backward one from 14 to 10 both cover pages 10 to 13;
    // equal ends give no job.
    const uint32_t lo = std::min(request.firstPage, request.endPage);
    const uint32_t hi = std::max(request.firstPage, request.endPage);
    const bool backward = request.endPage < request.firstPage;
    const uint32_t classWord =
        request.priorityClass | (static_cast<uint32_t>(file->getVolumeIndex()) & 0xFFFF) * 65536u;
    uint32_t position = request.priorityPosition;
    // Positions move by 32 with each job of up to 32 pages. For 70 pages at position 1000, forward
    // jobs get 1000, 968 and 936; backward ones get 930, 962 and 994, so the highest pages come
    // out on top.
    if (backward && !request.nearestFirst)
        position -= hi - lo;
    const uint32_t step = request.nearestFirst ? 1 : 32;
    // Only reads are worth advice.
    const bool reads = request.mode != SampleAudioFileNewDs::kModeUnpin && request.mode != SampleAudioFileNewDs::kModeForget;
    if (request.nearestFirst && reads && hi > lo)
        file->adviseWillNeed(static_cast<int32_t>(lo), static_cast<int32_t>(hi - lo));
    for (uint32_t page = lo; page < hi; page += step) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(hi - page, step));
        if (request.nearestFirst) {
            // The page nearest to the voice keeps the request's position.
            const uint32_t distance = backward ? hi - 1 - page : page - lo;
            position = request.priorityPosition - distance;
        }
        if (synthcommon::IJob* job = file->newJob(static_cast<int32_t>(page), request.mode, count)) {
            if (reads && !request.nearestFirst)
                file->adviseWillNeed(static_cast<int32_t>(page), count);
            jobScheduler->addJob(job, Priority{classWord, position});
            job->release();
        }
        if (!request.nearestFirst)
            position = backward ? position + 32 : position - 32;
    }
}

uint32_t SampleAudioFileNewDs::StreamingScheduler::run()
{
    int32_t emptyPolls = 0;
    for (;;) {
        releaseDeferred();
        // Raised before the pop and lowered once the jobs are added, so a request that has left
        // the ring but is not yet with the job scheduler still shows.
        dispatching.fetch_add(1);
        StreamRequest request = ring->pop();
        if (!request.file) {
            dispatching.fetch_sub(1);
            if (stopFlag.load())
                break;
            // An idle instance's thread sleeps until something is posted: a
            // ring kept from a post since the last look returns at once.
            if (emptyPolls < kPollsBeforeSleep) {
                ++emptyPolls;
                FThread::sleep(1);
            } else {
                // emptyPolls stays up until a request arrives, so a wake that brings none leads
                // straight back to waiting.
                wake.wait();
            }
            continue;
        }
        emptyPolls = 0;
        dispatch(request);
        dispatching.fetch_sub(1);
        request.file->release();
    }
    threadActive.store(false);
    return 0;
}

uint32_t SampleAudioFileNewDs::StreamingScheduler::getStatistics(int32_t* scale, uint32_t* counts,
                                                                 int32_t countSlots)
{
    scaleLock.beginRead();
    const int32_t scaleRead = displayScale;
    scaleLock.endRead();
    uint32_t total = 0;
    for (uint32_t level = 0; level < 3; ++level) {
        const uint32_t count = jobScheduler->countQueued(level);
        if (counts && static_cast<int32_t>(level) < countSlots)
            counts[level] = count;
        total += count;
    }
    if (scale)
        *scale = scaleRead;
    // The caller gets the scale from before this update. With 620 queued against a scale of 500 it
    // is given 500, and 720 is stored for the next call; a scale that is large enough stays until
    // the queue is empty, then returns to 500.
    if (static_cast<uint32_t>(scaleRead) < total || total == 0) {
        scaleLock.beginWrite();
        displayScale = static_cast<uint32_t>(scaleRead) < total ? static_cast<int32_t>(total) + 100 : 500;
        scaleLock.endWrite();
    }
    return total;
}

int32_t SampleAudioFileNewDs::StreamingScheduler::getExecuterCount()
{
    return jobScheduler->getExecuterCount();
}
