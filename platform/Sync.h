#pragma once
// Synchronisation objects with the semantics the framework was written
// against: a re-entrant critical section, auto- and manual-reset events,
// counting semaphores and a reader-writer lock whose writer may re-enter.
// Every timed wait measures its time on the monotonic clock, so changes of the
// wall clock neither shorten nor stretch a timeout.

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace platform {

// Wait times are in milliseconds; any negative value waits without limit.
constexpr int32_t kInfinite = -1;

// A mutex that the thread holding it may enter again; each enter needs its
// leave.
class CriticalSection
{
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter();
    void leave();
    bool tryEnter(); // true when entered without waiting

private:
    pthread_mutex_t mutex;
};

class Event
{
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset mode = Reset::Auto, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Auto-reset: releases one waiting thread, or the next one to wait, and
    // resets itself then. Manual-reset: stays set and releases every waiter
    // until reset.
    void set();
    void reset();
    // Releases the threads waiting right now (manual: all, auto: one) and
    // leaves the event reset; nobody waiting means nothing happens.
    void pulse();
    // True when the event was obtained, false when the time ran out.
    bool wait(int32_t timeoutMs = kInfinite);

    bool isManualReset() const { return manual; }

private:
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool manual;
    bool signaled;
    uint32_t waiters = 0;
    uint32_t releases = 0;   // auto-reset: waiting threads let go but not yet gone
    uint64_t generation = 0; // manual-reset: a pulse lets go the waiters of one generation
};

class Semaphore
{
public:
    static constexpr int32_t kMaxCount = 0x7fffffff;

    explicit Semaphore(int32_t initialCount = 0, int32_t maximumCount = kMaxCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // True when a unit was taken, false when the time ran out.
    bool wait(int32_t timeoutMs = kInfinite);
    // Adds count units. Fails, changing nothing, for a count below 1 or one
    // that would pass the maximum. previous receives the count before.
    bool release(int32_t count = 1, int32_t* previous = nullptr);
    int32_t count() const;

private:
    mutable pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t value;
    int32_t maximum;
};

// A wake-up that a real-time thread may give: ring never blocks, allocates
// or takes a lock (an atomic exchange, and a futex wake only when the sleeper
// is asleep). One thread waits for it. A ring while nobody waits is kept for
// the next wait; rings before that wait count as one.
class WakeSignal
{
public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void ring();
    // True when rung (the ring is used up), false when the time ran out.
    bool wait(int32_t timeoutMs = kInfinite);

private:
    static constexpr uint32_t kQuiet = 0, kRung = 1, kSleeping = 2;
    std::atomic<uint32_t> state{kQuiet};
};

// Many readers or one writer. No preference for writers: readers that arrive
// while a writer waits for the readers to leave are still let in. The writer
// may take further write locks and read locks inside its write lock; a thread
// that holds a read lock must not ask for the write lock.
class RwLock
{
public:
    RwLock();
    ~RwLock();
    RwLock(const RwLock&) = delete;
    RwLock& operator=(const RwLock&) = delete;

    void beginRead();
    void endRead();
    void beginWrite();
    // False (and nothing changes) when the calling thread does not hold the
    // write lock.
    bool endWrite();

    int32_t readers() const;

private:
    mutable pthread_mutex_t mutex;
    pthread_cond_t cond;
    int32_t readerCount = 0;
    uint32_t writer = 0; // thread id of the writer, 0 when none
    int32_t writeDepth = 0;
};

} // namespace platform
