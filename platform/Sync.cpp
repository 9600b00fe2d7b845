/*
 * Builds events, semaphores, a recursive lock and a reader-writer lock on pthread mutexes and
 * condition variables, and a one-sleeper wake-up on a Linux futex. In the event, semaphore and
 * reader-writer lock, state changes happen under the object's own mutex, and waiters test their
 * predicate again after each wake-up. Timed waits turn their milliseconds into one absolute
 * monotonic deadline up front, so repeated wake-ups do not lengthen them. The futex signal takes
 * no mutex and moves a single atomic word between quiet, rung and sleeping.
 */
#include "platform/Sync.h"

#include "platform/IdlePath.h"
#include "platform/Thread.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace platform {

namespace {

// Condition variables time their waits on the realtime clock by default. The clock set here must
// match the one Deadline reads, or the absolute times passed to pthread_cond_timedwait would mean
// something else.
void initMonotonicCond(pthread_cond_t& cond)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&cond, &attr);
    pthread_condattr_destroy(&attr);
}

// An absolute point on the monotonic clock, or no limit for a negative timeout, in which case the
// time stays zero and unread.
struct Deadline
{
    bool infinite;
    timespec at{};

    explicit Deadline(int32_t timeoutMs) : infinite(timeoutMs < 0)
    {
        if (infinite)
            return;
        clock_gettime(CLOCK_MONOTONIC, &at);
        at.tv_sec += timeoutMs / 1000;
        at.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        // One carry is enough, as both parts are below a second. At 10.7 s a timeout of 1500 ms
        // gives 11 s and 1200000000 ns, which becomes 12.2 s.
        if (at.tv_nsec >= 1000000000L) {
            at.tv_sec += 1;
            at.tv_nsec -= 1000000000L;
        }
    }
};

// One wait on the condition; false once the deadline has passed. Spurious
// wake-ups return true, so callers loop on their own predicate.
bool waitOnce(pthread_cond_t& cond, pthread_mutex_t& mutex, const Deadline& deadline)
{
    if (deadline.infinite) {
        pthread_cond_wait(&cond, &mutex);
        return true;
    }
    return pthread_cond_timedwait(&cond, &mutex, &deadline.at) != ETIMEDOUT;
}

// Scope guards rather than explicit unlocks: a thread cancelled inside a wait
// unwinds through them and must not leave the mutex held or a waiter counted.
struct Locked
{
    pthread_mutex_t& mutex;
    explicit Locked(pthread_mutex_t& m) : mutex(m) { pthread_mutex_lock(&mutex); }
    ~Locked() { pthread_mutex_unlock(&mutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

// Declared after a Locked in the same scope it is destroyed first, so the count goes down while
// the mutex is still held.
struct Counted
{
    uint32_t& count;
    explicit Counted(uint32_t& c) : count(c) { ++count; }
    ~Counted() { --count; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

} // namespace

// ---------------------------------------------------------------------------

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&mutex); }

TESSEL_IDLE_PATH void CriticalSection::enter() { pthread_mutex_lock(&mutex); }

TESSEL_IDLE_PATH void CriticalSection::leave() { pthread_mutex_unlock(&mutex); }

// Also succeeds when the calling thread is already inside, since the mutex is recursive; that
// entry needs its own leave.
bool CriticalSection::tryEnter() { return pthread_mutex_trylock(&mutex) == 0; }

// ---------------------------------------------------------------------------

Event::Event(Reset mode, bool initiallySet) : manual(mode == Reset::Manual), signaled(initiallySet)
{
    pthread_mutex_init(&mutex, nullptr);
    initMonotonicCond(cond);
}

Event::~Event()
{
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

// For an auto-reset event, waiters minus releases is the number of threads still without a grant.
// With two waiters, two sets raise releases to 2 and both leave; a third set before they wake
// finds nobody left to grant and is kept in signaled.
void Event::set()
{
    Locked lock(mutex);
    if (manual) {
        signaled = true;
        pthread_cond_broadcast(&cond);
    } else if (waiters > releases) {
        // Hand the set straight to one waiter: the event stays reset, and a
        // second set lets a second waiter go instead of collapsing into one.
        ++releases;
        pthread_cond_signal(&cond);
    } else {
        signaled = true;
    }
}

void Event::reset()
{
    Locked lock(mutex);
    // Releases already granted stay: a waiter that was let go still returns true after a reset.
    signaled = false;
}

void Event::pulse()
{
    Locked lock(mutex);
    signaled = false;
    if (manual) {
        if (waiters > 0) {
            // The waiters cannot rely on signaled, which is already false when they wake. Each
            // compares the generation with the one it noted before sleeping, so threads arriving
            // after the pulse keep waiting.
            ++generation;
            pthread_cond_broadcast(&cond);
        }
    } else if (waiters > releases) {
        ++releases;
        pthread_cond_signal(&cond);
    }
}

bool Event::wait(int32_t timeoutMs)
{
    Locked lock(mutex);
    if (signaled) {
        // An auto-reset event is used up by the one thread that finds it set.
        if (!manual)
            signaled = false;
        return true;
    }
    if (timeoutMs == 0)
        return false;

    const Deadline deadline(timeoutMs);
    // Noted under the same hold of the mutex that counts this thread as a waiter, so no pulse can
    // slip in between.
    const uint64_t myGeneration = generation;
    Counted counted(waiters);
    for (;;) {
        const bool inTime = waitOnce(cond, mutex, deadline);
        // Checked before the time-out: a release granted while this thread
        // was counted as waiting is its own and must not be lost.
        if (manual) {
            if (signaled || generation != myGeneration)
                return true;
        } else if (releases > 0) {
            // The grant belongs to no particular thread; whichever waiter wakes first takes it.
            // The waiter count drops under the same lock, which keeps the difference tested in set
            // and pulse right.
            --releases;
            return true;
        }
        if (!inTime)
            return false;
    }
}

// ---------------------------------------------------------------------------

Semaphore::Semaphore(int32_t initialCount, int32_t maximumCount)
    : value(initialCount < 0 ? 0 : initialCount), maximum(maximumCount < 1 ? 1 : maximumCount)
{
    // Together with the clamps above this establishes 0 <= value <= maximum, which wait and
    // release both preserve.
    if (value > maximum)
        value = maximum;
    pthread_mutex_init(&mutex, nullptr);
    initMonotonicCond(cond);
}

Semaphore::~Semaphore()
{
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

bool Semaphore::wait(int32_t timeoutMs)
{
    Locked lock(mutex);
    if (value == 0 && timeoutMs != 0) {
        const Deadline deadline(timeoutMs);
        while (value == 0) {
            if (!waitOnce(cond, mutex, deadline))
                break;
        }
    }
    // The value decides, not the time-out: a unit released just as the time ran out is still
    // taken.
    if (value == 0)
        return false;
    --value;
    return true;
}

bool Semaphore::release(int32_t count, int32_t* previous)
{
    Locked lock(mutex);
    // Compared by subtraction because value + count could overflow. With a maximum of 5 and a
    // value of 3, a count of 3 exceeds the remaining 2 and is refused.
    if (count < 1 || count > maximum - value)
        return false;
    if (previous)
        *previous = value;
    value += count;
    if (count == 1)
        pthread_cond_signal(&cond);
    else
        pthread_cond_broadcast(&cond);
    return true;
}

int32_t Semaphore::count() const
{
    Locked lock(mutex);
    return value;
}

// ---------------------------------------------------------------------------

void WakeSignal::ring()
{
    // The exchange marks the ring and tells whether a sleeper was there. From quiet or rung no
    // system call is needed, as the next wait finds the mark.
    if (state.exchange(kRung, std::memory_order_acq_rel) == kSleeping)
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool WakeSignal::wait(int32_t timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        uint32_t seen = kRung;
        // On failure seen receives the actual state, which the next test uses. After a spurious
        // wake-up that is kSleeping, and the thread goes straight back to waiting.
        if (state.compare_exchange_strong(seen, kQuiet, std::memory_order_acq_rel))
            return true;
        if (seen == kQuiet && !state.compare_exchange_strong(seen, kSleeping, std::memory_order_acq_rel))
            continue; // rung meanwhile
        timespec left{};
        if (timeoutMs >= 0) {
            const auto rest = deadline - std::chrono::steady_clock::now();
            if (rest <= std::chrono::steady_clock::duration::zero()) {
                // Going back to quiet only succeeds if no ring came in. Otherwise the ring is
                // consumed and reported, though the time is up.
                uint32_t sleeping = kSleeping;
                if (state.compare_exchange_strong(sleeping, kQuiet, std::memory_order_acq_rel))
                    return false;
                state.store(kQuiet, std::memory_order_release); // rung at the last moment
                return true;
            }
            // FUTEX_WAIT takes a relative time, so the remainder is worked out afresh in each
            // round: 2.5 s left becomes 2 s and 500000000 ns.
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(rest).count();
            left.tv_sec = time_t(ns / 1000000000);
            left.tv_nsec = long(ns % 1000000000);
        }
        // Returns at once when the state is no longer "sleeping".
        ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&state), FUTEX_WAIT_PRIVATE, kSleeping,
                  timeoutMs >= 0 ? &left : nullptr, nullptr, 0);
    }
}

// ---------------------------------------------------------------------------

RwLock::RwLock()
{
    pthread_mutex_init(&mutex, nullptr);
    initMonotonicCond(cond);
}

RwLock::~RwLock()
{
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

void RwLock::beginRead()
{
    const uint32_t self = currentThreadId();
    Locked lock(mutex);
    // The writer itself passes, since waiting for its own write lock to end would never finish.
    while (writeDepth > 0 && writer != self)
        pthread_cond_wait(&cond, &mutex);
    ++readerCount;
}

void RwLock::endRead()
{
    Locked lock(mutex);
    if (readerCount == 0)
        return; // unbalanced; nothing to give back
    // Only the last reader to leave can make a writer's condition true. Readers and writers share
    // one condition variable, hence the broadcast.
    if (--readerCount == 0)
        pthread_cond_broadcast(&cond);
}

void RwLock::beginWrite()
{
    const uint32_t self = currentThreadId();
    Locked lock(mutex);
    if (writeDepth > 0 && writer == self) {
        // Re-entry still needs a moment without readers, as the first entry did.
        while (readerCount > 0)
            pthread_cond_wait(&cond, &mutex);
        ++writeDepth;
        return;
    }
    // Writer and readers are tested together after each wake-up, because another thread may have
    // got in first.
    while (writeDepth > 0 || readerCount > 0)
        pthread_cond_wait(&cond, &mutex);
    writer = self;
    writeDepth = 1;
}

bool RwLock::endWrite()
{
    const uint32_t self = currentThreadId();
    Locked lock(mutex);
    if (writeDepth == 0 || writer != self)
        return false;
    // Inner levels only count down. A read lock taken inside the write lock stays counted after
    // the last level ends, so other writers still wait for it.
    if (--writeDepth == 0) {
        writer = 0;
        pthread_cond_broadcast(&cond);
    }
    return true;
}

int32_t RwLock::readers() const
{
    Locked lock(mutex);
    return readerCount;
}

} // namespace platform
