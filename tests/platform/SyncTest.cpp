/*
 * Exercises the locks and signals of platform/Sync.h from several threads. Tests that need a
 * blocked thread share one pattern: the thread publishes its id in an atomic just before it waits,
 * and awaitAsleep holds the test until that thread sleeps on the object's condition. Only then
 * does the test set, release or unlock, so the outcome does not hang on how fast threads start.
 * Results are read after a join or through atomics, and many waits have a time limit so that a
 * lost wake-up shows as a failed check.
 */
#include "platform/Sync.h"

#include "tests/platform/BlockedThreads.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace platform;
using Clock = std::chrono::steady_clock;
using blockedthreads::awaitAsleep;
using blockedthreads::conditionOf;

namespace {

int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads)
{
    CriticalSection section;
    section.enter();
    section.enter();
    // Starts as true so that the check fails unless the thread really was refused. A plain bool is
    // enough because each thread is joined before it is read.
    bool otherGotIn = true;
    std::thread([&] { otherGotIn = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIn);

    section.leave();
    std::thread([&] { otherGotIn = section.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIn) << "one leave for two enters must keep it held";

    section.leave();
    std::thread([&] {
        // The thread that got in has to leave again itself, since the section belongs to the
        // thread that entered it.
        otherGotIn = section.tryEnter();
        if (otherGotIn)
            section.leave();
    }).join();
    EXPECT_TRUE(otherGotIn);
}

TEST(CriticalSection, SerialisesUpdates)
{
    CriticalSection section;
    // Deliberately not atomic: the section alone protects it, and a lost update would leave the
    // total below 4 * 20000 = 80000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                section.enter();
                ++counter;
                section.leave();
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(Event, ResetModes)
{
    Event autoEvent(Event::Reset::Auto, true);
    EXPECT_TRUE(autoEvent.wait(0));
    EXPECT_FALSE(autoEvent.wait(0)) << "an auto-reset event resets when one wait obtains it";
    autoEvent.set();
    autoEvent.set();
    EXPECT_TRUE(autoEvent.wait(0));
    EXPECT_FALSE(autoEvent.wait(0)) << "sets without a waiter do not add up";

    Event manualEvent(Event::Reset::Manual, false);
    EXPECT_FALSE(manualEvent.wait(0));
    manualEvent.set();
    EXPECT_TRUE(manualEvent.wait(0));
    EXPECT_TRUE(manualEvent.wait(0));
    manualEvent.reset();
    EXPECT_FALSE(manualEvent.wait(0));
}

TEST(Event, TimedWaitRunsOutAndInfiniteWaitIsReleased)
{
    // A default event starts unset; the tests below also rely on it being auto-reset.
    Event event;
    const auto start = Clock::now();
    EXPECT_FALSE(event.wait(60));
    const int64_t waited = msSince(start);
    EXPECT_GE(waited, 60);
    // Were the 60 taken as seconds, the wait would last 60000 ms and break this bound.
    EXPECT_LT(waited, 10000) << "the time-out must not be read in coarser units";

    std::atomic<bool> released{false};
    std::array<std::atomic<ThreadId>, 1> waiting{};
    std::thread waiter([&] {
        waiting[0] = currentThreadId();
        released = event.wait(kInfinite);
    });
    // Without this, the check that nothing was released could pass merely because the thread had
    // not reached its wait yet.
    ASSERT_TRUE(awaitAsleep(waiting, conditionOf(event)));
    EXPECT_FALSE(released.load());
    event.set();
    waiter.join();
    EXPECT_TRUE(released.load());
}

TEST(Event, AutoResetSetsReleaseOneWaiterEach)
{
    // Two sets for two waiting threads release both of them, not one.
    Event event;
    std::array<std::atomic<ThreadId>, 2> waiting{};
    std::atomic<int> released{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            waiting[i] = currentThreadId();
            // The limit turns a lost set into a count below 2 instead of a join that never
            // returns.
            if (event.wait(30000))
                ++released;
        });
    }
    // Both threads must be asleep before the first set, because sets without a waiter collapse
    // into one, as ResetModes shows.
    ASSERT_TRUE(awaitAsleep(waiting, conditionOf(event)));
    event.set();
    event.set();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_FALSE(event.wait(0));
}

TEST(Event, PulseReleasesWaitersAndLeavesEventReset)
{
    struct Case
    {
        Event::Reset mode;
        int expectedReleased;
    };
    // A pulse frees all three waiters of a manual event but just one of an auto-reset event.
    for (const Case& c : {Case{Event::Reset::Manual, 3}, Case{Event::Reset::Auto, 1}}) {
        Event event(c.mode);
        event.pulse(); // nobody waits: no effect
        EXPECT_FALSE(event.wait(0));

        std::array<std::atomic<ThreadId>, 3> waiting{};
        std::array<std::atomic<bool>, 3> done{};
        std::atomic<int> released{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i) {
            threads.emplace_back([&, i] {
                waiting[i] = currentThreadId();
                if (event.wait(30000)) {
                    // Set before the count goes up, so once the test sees the expected count, the
                    // flags of those threads are already true.
                    done[i] = true;
                    ++released;
                }
            });
        }
        ASSERT_TRUE(awaitAsleep(waiting, conditionOf(event)));
        event.pulse();
        EXPECT_FALSE(event.wait(0));
        ASSERT_TRUE(blockedthreads::await([&] { return released.load() >= c.expectedReleased; }));
        // Those the pulse left waiting are asleep again and stay so.
        std::vector<ThreadId> left;
        for (int i = 0; i < 3; ++i)
            if (!done[i])
                left.push_back(waiting[i]);
        // Manual leaves 3 - 3 = 0 threads waiting, auto-reset 3 - 1 = 2.
        EXPECT_EQ(int(left.size()), 3 - c.expectedReleased);
        EXPECT_TRUE(awaitAsleep(left, conditionOf(event)));
        EXPECT_EQ(released.load(), c.expectedReleased);
        // One set for each sleeper left. In the manual case the loop does not run, which keeps
        // that event unset for the last check.
        for (size_t i = 0; i < left.size(); ++i)
            event.set();
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(released.load(), 3);
        EXPECT_FALSE(event.wait(0));
    }
}

TEST(Semaphore, CountsAndLimits)
{
    // Starts at 2 with a maximum of 3, so two waits succeed and the third finds 0.
    Semaphore semaphore(2, 3);
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));

    int32_t previous = -1;
    EXPECT_TRUE(semaphore.release(2, &previous));
    EXPECT_EQ(previous, 0);
    // A release that does not fit is refused whole: 2 + 2 would be 4, and the count stays at 2
    // instead of being filled up to 3.
    EXPECT_FALSE(semaphore.release(2)) << "would pass the maximum of 3";
    EXPECT_FALSE(semaphore.release(0));
    EXPECT_FALSE(semaphore.release(-1));
    EXPECT_EQ(semaphore.count(), 2);
    EXPECT_TRUE(semaphore.release(1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_FALSE(semaphore.release(1));
}

TEST(Semaphore, WaitTimesOutOrIsReleased)
{
    Semaphore semaphore;
    const auto start = Clock::now();
    EXPECT_FALSE(semaphore.wait(40));
    EXPECT_GE(msSince(start), 40);

    // The roles are swapped here: this thread is the sleeper, so its id is taken before the
    // releaser starts and watches for it.
    const std::array<ThreadId, 1> waiter{currentThreadId()};
    std::thread releaser([&] {
        EXPECT_TRUE(awaitAsleep(waiter, conditionOf(semaphore)));
        semaphore.release(1);
    });
    EXPECT_TRUE(semaphore.wait(kInfinite));
    releaser.join();
    // The wait consumed the single unit that was released.
    EXPECT_EQ(semaphore.count(), 0);
}

TEST(RwLock, ReadersShareWritersExclude)
{
    RwLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    std::atomic<int> arrived{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            lock.beginRead();
            const int now = ++inside;
            int seen = maxInside.load();
            // Raises the maximum to now unless another reader has already stored a higher one. A
            // failed exchange reloads seen, so the loop compares against the current value.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
            }
            ++arrived;
            // Stay inside until all readers are in together (or give up).
            blockedthreads::await([&] { return arrived.load() >= 3; });
            --inside;
            lock.endRead();
        });
    }
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(maxInside.load(), 3);

    lock.beginWrite();
    std::atomic<bool> readerIn{false};
    std::array<std::atomic<ThreadId>, 1> readerId{};
    std::thread reader([&] {
        readerId[0] = currentThreadId();
        lock.beginRead();
        readerIn = true;
        lock.endRead();
    });
    EXPECT_TRUE(awaitAsleep(readerId, conditionOf(lock)));
    // The reader is known to be asleep on the lock here, so a false flag means it was kept out,
    // not that it was late.
    EXPECT_FALSE(readerIn.load()) << "a reader must wait while the writer is inside";
    EXPECT_TRUE(lock.endWrite());
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST(RwLock, WriterReentersAndReadsInside)
{
    RwLock lock;
    lock.beginWrite();
    lock.beginWrite();
    // The thread that holds the write lock may also read; a lock that made it wait for itself
    // would hang here.
    lock.beginRead();
    EXPECT_EQ(lock.readers(), 1);
    lock.endRead();

    bool foreignEnd = true;
    // The refused call must also leave the lock as it was, since the two endWrite calls by the
    // owner below still have to succeed.
    std::thread([&] { foreignEnd = lock.endWrite(); }).join();
    EXPECT_FALSE(foreignEnd) << "only the writer can end its write lock";

    // True means the caller owned the lock, not that the lock is now free: one of the two
    // beginWrite calls is still open.
    EXPECT_TRUE(lock.endWrite());
    std::atomic<bool> otherWriterIn{false};
    std::array<std::atomic<ThreadId>, 1> otherId{};
    std::thread other([&] {
        otherId[0] = currentThreadId();
        lock.beginWrite();
        otherWriterIn = true;
        lock.endWrite();
    });
    EXPECT_TRUE(awaitAsleep(otherId, conditionOf(lock)));
    EXPECT_FALSE(otherWriterIn.load()) << "one endWrite for two beginWrites keeps it held";
    EXPECT_TRUE(lock.endWrite());
    other.join();
    EXPECT_TRUE(otherWriterIn.load());
    // With no write lock held, endWrite reports false.
    EXPECT_FALSE(lock.endWrite());
}

TEST(RwLock, WaitingWriterDoesNotHoldOffNewReaders)
{
    RwLock lock;
    lock.beginRead(); // reader A (this thread)

    std::atomic<bool> writerIn{false};
    std::array<std::atomic<ThreadId>, 1> writerId{};
    std::thread writer([&] {
        writerId[0] = currentThreadId();
        lock.beginWrite();
        writerIn = true;
        lock.endWrite();
    });
    EXPECT_TRUE(awaitAsleep(writerId, conditionOf(lock)));
    EXPECT_FALSE(writerIn.load());

    std::atomic<bool> readerBIn{false};
    std::thread readerB([&] {
        lock.beginRead();
        readerBIn = true;
        lock.endRead();
    });
    // Reader A still holds the lock and leaves only after this join, so B can finish only if it
    // gets in past the waiting writer.
    readerB.join();
    EXPECT_TRUE(readerBIn.load());
    EXPECT_FALSE(writerIn.load());

    // The last reader leaving is what lets the writer in.
    lock.endRead();
    writer.join();
    EXPECT_TRUE(writerIn.load());
    EXPECT_EQ(lock.readers(), 0);
}

TEST(WakeSignal, KeepsOneRingForTheNextWaitAndTimesOut)
{
    WakeSignal signal;
    EXPECT_FALSE(signal.wait(0));
    signal.ring();
    // The second ring has no effect of its own: the signal remembers that it was rung, not how
    // often.
    signal.ring();
    EXPECT_TRUE(signal.wait(0)) << "a ring before the wait is kept";
    EXPECT_FALSE(signal.wait(0)) << "rings before a wait count as one";
    const auto start = Clock::now();
    EXPECT_FALSE(signal.wait(30));
    EXPECT_GE(msSince(start), 30);
}

TEST(WakeSignal, NoRingIsLostBetweenTwoThreads)
{
    // Each side rings the other and waits for its answer: a ring lost between
    // the sleeper's check and its sleep would stop the exchange.
    WakeSignal toWorker, toTest;
    constexpr int kRounds = 20000;
    std::atomic<int> answered{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            // If a ring is lost, the worker gives up after 10 seconds and the test's own wait runs
            // out too, so both sides end and the join returns.
            if (!toWorker.wait(10000))
                return;
            answered.fetch_add(1);
            toTest.ring();
        }
    });
    int rounds = 0;
    for (; rounds < kRounds; ++rounds) {
        toWorker.ring();
        if (!toTest.wait(10000))
            break;
    }
    worker.join();
    // A round counts only once its answer has come back, so a broken exchange leaves rounds at the
    // index of the round that failed.
    EXPECT_EQ(rounds, kRounds);
    EXPECT_EQ(answered.load(), kRounds);
}
