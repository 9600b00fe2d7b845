#pragma once
// Page requests of the voices (audio thread) and of the files' heads (GUI
// thread) go into a bounded lock-free ring; one thread empties it, cuts each
// request into read jobs of at most 32 pages and hands them to the job
// scheduler with a priority built from the file's volume, the request's class
// and the page position.

#include <atomic>
#include <cstdint>

#include "framework/core/FThread.h"
#include "platform/Sync.h"
#include "sampler/files/JobSchedulerImp.h"
#include "sampler/files/SampleAudioFileNewDs.h"

struct StreamRequest
{
    SampleAudioFileNewDs* file = nullptr; // one reference while in the ring
    uint32_t firstPage = 0;
    uint32_t endPage = 0; // below first: a backward request
    uint32_t priorityClass = 0;
    uint32_t priorityPosition = 0;
    int32_t mode = SampleAudioFileNewDs::kModePrefetch;
    // A voice's look-ahead: read a page at a time, nearest page first.
    bool nearestFirst = false;
};

class RequestRing
{
public:
    static constexpr uint32_t kCapacity = 8192;
    static constexpr uint32_t kReserve = 8; // slots always kept free

    RequestRing();
    ~RequestRing();
    RequestRing(const RequestRing&) = delete;
    RequestRing& operator=(const RequestRing&) = delete;

    // Any number of threads at once; never blocks or allocates. False when
    // full. The ring takes its own reference on the request's file.
    bool push(const StreamRequest& request);
    // The oldest request whose push has finished (the caller owns its file
    // reference), or one without a file when there is none.
    StreamRequest pop();
    // Requests pushed (or being pushed) and not yet taken.
    uint32_t getQueued() const;

    // Where a push may be held by a test: it has read a position and the
    // slot's state but not taken the slot, or it has taken the slot but not
    // filled it. A push held anywhere still ends with its request taken once.
    enum PushStep : int32_t { kPushLooked = 0, kPushTookSlot = 1 };
    using PushHook = void (*)(PushStep);
    static void setPushHook(PushHook hook) { pushHook.store(hook, std::memory_order_release); }

private:
    // Each slot carries the position it is ready for: a push owns position p
    // once the slot says p, publishes the request by setting p + 1, and the
    // pop that takes it hands the slot on to p + kCapacity. A stale position
    // never matches a slot that has come round again, so no push or pop acts
    // on a slot whose turn it has missed.
    struct Slot
    {
        std::atomic<uint32_t> sequence{0};
        StreamRequest request;
    };
    static void step(PushStep at)
    {
        if (PushHook hook = pushHook.load(std::memory_order_acquire))
            hook(at);
    }

    static std::atomic<PushHook> pushHook;
    Slot* slots;
    std::atomic<uint32_t> writePosition{0};
    std::atomic<uint32_t> readPosition{0};
};

class SampleAudioFileNewDs::StreamingScheduler : public FThread
{
public:
    // How long stop waits for the thread; it only moves requests into the job
    // queue, so it ends within a few milliseconds unless something is broken.
    static constexpr int32_t kStopWaitMs = 10000;

    // While requests come the thread looks at the ring every millisecond;
    // this many empty looks in a row and it sleeps until the next post.
    static constexpr int32_t kPollsBeforeSleep = 100;

    StreamingScheduler();
    ~StreamingScheduler() override;

    void start();
    // False when the thread did not end in time; it is then left running,
    // and destroying the object waits for it.
    bool stop(int32_t waitMs = kStopWaitMs);
    // While stopped, posts are accepted and dropped (true).
    // A nearest-first request becomes one job per page, each a step less
    // urgent than the page before it: the next page of every voice is read
    // before the far pages of any, however many voices ask at once.
    bool post(uint64_t priority, SampleAudioFileNewDs* file, int32_t firstPage, int32_t endPage, int32_t mode,
              bool nearestFirst = false);
    // Hands a file reference to the streaming thread, which drops it there:
    // a voice on the audio thread never runs a file's last release (which
    // closes the file and frees it). With the ring full the reference goes
    // to a list the thread empties as well; never blocks or allocates.
    bool postRelease(SampleAudioFileNewDs* file);
    uint32_t getStatistics(int32_t* scale, uint32_t* counts, int32_t countSlots);
    int32_t getExecuterCount();
    synthcommon::Scheduler::JobSchedulerImp* getJobScheduler() const { return jobScheduler; }
    RequestRing& getRing() { return *ring; }
    // Requests taken from the ring whose jobs are not queued yet. Counted
    // from before the take to after the jobs are added, so a reader that
    // looks at the ring, then this, then the job queue never misses one.
    int32_t getDispatching() const { return dispatching.load(); }
    bool isThreadActive() const { return threadActive.load(); }

    uint32_t run() override;
    // Turns one request into jobs (the thread's step, open for tests).
    void dispatch(const StreamRequest& request);

private:
    // The thread's (or, once it has ended, the owner's) side of postRelease's list.
    void releaseDeferred();

    RequestRing* ring;
    std::atomic<SampleAudioFileNewDs*> deferred{nullptr};
    FRwLock scaleLock;
    synthcommon::Scheduler::JobSchedulerImp* jobScheduler;
    int32_t displayScale = 1;
    std::atomic<bool> stopFlag{false};
    std::atomic<bool> enabled{true};
    std::atomic<bool> threadActive{false};
    std::atomic<int32_t> dispatching{0};
    // Posts ring it (never blocking the audio thread); an idle thread waits on it.
    platform::WakeSignal wake;
};
