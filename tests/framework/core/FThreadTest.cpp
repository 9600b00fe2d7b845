/*
 * Exercises threads, locks, events, semaphores, a barrier and a thread list against the real
 * scheduler of the machine. Most thread bodies are lambdas run through a small FThread subclass;
 * they report back through atomics and are held at a known point by an FEvent, so the test can
 * inspect a live thread before it releases and joins it. Checks that need privilege first ask
 * whether nice values may be lowered, and are skipped or relaxed where they may not. The last test
 * lets a body throw in a child process and reads the crash log that the child leaves behind.
 */
#include "tests/platform/StateDeadline.h"
#include "framework/core/FThread.h"
#include "platform/Crash.h"

#include "platform/System.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A thread whose body is a function given by the test.
class TestThread : public FThread
{
public:
    // Without a body the std::function is empty and run() returns 0, which suits tests that never
    // start the thread or don't care what it does.
    explicit TestThread(std::function<uint32_t()> body = {}) : body(std::move(body)) {}
    uint32_t run() override { return body ? body() : 0; }

private:
    std::function<uint32_t()> body;
};

// On Linux the nice value belongs to the thread, and a who of 0 means the caller, so this has to
// run on the thread being measured.
int currentNice()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, 0);
}

bool canRaisePriority()
{
    // Lowering the nice value needs privilege; find out without side effects
    // on this thread.
    bool allowed = false;
    // The nice value changed here dies with the temporary thread. The join comes before allowed is
    // read, so the plain bool needs no atomic.
    std::thread([&] { allowed = setpriority(PRIO_PROCESS, 0, -1) == 0; }).join();
    return allowed;
}

} // namespace

TEST(FThread, StartsWithDefaults)
{
    TestThread thread;
    EXPECT_EQ(thread.getPriority(), 2);
    EXPECT_EQ(thread.getProcessor(), -1);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_STREQ(thread.getName(), "");
    // The argument is a timeout in milliseconds: 0 only polls and -1 waits without limit. Neither
    // may block when there is no thread.
    EXPECT_TRUE(thread.waitForEnd(0)) << "a thread that never started counts as ended";
    EXPECT_TRUE(thread.waitForEnd(-1));
}

TEST(FThread, RunsBodyOnItsOwnThreadUnderItsName)
{
    std::atomic<uint32_t> bodyThread{0};
    FEvent release;
    // The body parks on release, so the checks below meet a thread that is surely still alive.
    TestThread thread([&] {
        bodyThread = platform::currentThreadId();
        release.wait();
        return 7u;
    });
    thread.start(0, "TesselDS: StreamingScheduler");
    EXPECT_TRUE(thread.isRunning());
    EXPECT_STREQ(thread.getName(), "TesselDS: StreamingScheduler") << "the full name is kept";
    // Fatal on null, because the next line dereferences the handle.
    ASSERT_NE(thread.getHandle(), nullptr);
    EXPECT_EQ(thread.getThreadId(), thread.getHandle()->id());
    // The body is still parked, so this wait has to run out its 30 ms and report failure.
    EXPECT_FALSE(thread.waitForEnd(30));

    release.signal();
    EXPECT_TRUE(thread.waitForEnd(-1));
    EXPECT_EQ(bodyThread.load(), thread.getThreadId());
    EXPECT_NE(bodyThread.load(), platform::currentThreadId());
    // The handle outlives the thread's end, and the body's return value is read from it as the
    // exit code.
    EXPECT_EQ(thread.getHandle()->exitCode(), 7u);
    EXPECT_TRUE(thread.isRunning()) << "the running flag is never cleared";
}

TEST(FThread, LevelIsAppliedBeforeTheBodyRuns)
{
    // The body reads its own priority as its first act: the level set before
    // start is already in force.
    struct Case
    {
        int32_t level;
        int nice;
    };
    const bool raise = canRaisePriority();
    for (const Case& c : {Case{0, 19}, Case{1, 5}, Case{2, 0}, Case{3, -5}, Case{4, -10}, Case{5, -20}}) {
        // Levels 3 to 5 map to negative nice values, which an unprivileged process can't set;
        // levels 0 to 2 are checked everywhere.
        if (c.nice < 0 && !raise)
            continue;
        // Nice values lie between -20 and 19, so 100 shows up as a failure if the body never ran.
        std::atomic<int> seen{100};
        TestThread thread([&] {
            seen = currentNice();
            return 0u;
        });
        EXPECT_TRUE(thread.setPriority(c.level)) << "before start the level is only stored";
        thread.start(0, "FThread");
        thread.waitForEnd(-1);
        EXPECT_EQ(seen.load(), c.nice) << "level " << c.level;
    }
}

TEST(FThread, PriorityFollowsTheProcessClass)
{
    // Carries the measured nice value out of the thread and doubles as its stop signal: -100 can't
    // be a real nice value, so the body takes it as the order to return.
    std::atomic<int> seen{100};
    FEvent go;
    FEvent measured;
    // One thread is reused for all the measurements. Both events reset themselves, so each go
    // yields exactly one reading and one measured, and the two sides stay in step.
    TestThread thread([&] {
        for (;;) {
            go.wait();
            if (seen.load() == -100)
                return 0u;
            seen = currentNice();
            measured.signal();
        }
    });
    thread.start(0, "FThread");
    // The level is set before go is signalled, so the reading that follows already sees it.
    // Waiting for measured keeps seen from being read too early.
    const auto niceAt = [&](int32_t level) {
        EXPECT_TRUE(thread.setPriority(level));
        go.signal();
        measured.wait();
        return seen.load();
    };
    EXPECT_EQ(niceAt(1), 5);
    if (canRaisePriority()) {
        EXPECT_TRUE(FThread::setProcessPriority(true));
        EXPECT_EQ(niceAt(1), 0) << "level 1 in a high-class process";
        EXPECT_EQ(niceAt(2), -5) << "level 2 in a high-class process is below its normal";
        EXPECT_EQ(niceAt(5), -20);
        // The class applies to the whole process, so it is put back before the remaining checks;
        // level 2 then reads 0 again instead of -5.
        EXPECT_TRUE(FThread::setProcessPriority(false));
        EXPECT_EQ(niceAt(2), 0);
    }

    // An invalid level is stored but changes nothing on the running thread.
    EXPECT_TRUE(thread.setPriority(0));
    EXPECT_FALSE(thread.setPriority(7));
    EXPECT_EQ(thread.getPriority(), 7);
    go.signal();
    measured.wait();
    EXPECT_EQ(seen.load(), 19);

    // The stop value is written before go. The other way round, the body could wake, miss it,
    // overwrite it with a reading and wait again, and the join below would never return.
    seen = -100;
    go.signal();
    EXPECT_TRUE(thread.waitForEnd(-1));
}

TEST(FThread, InvalidStoredLevelLeavesTheNewThreadNormal)
{
    std::atomic<int> seen{100};
    TestThread thread([&] {
        seen = currentNice();
        return 0u;
    });
    EXPECT_TRUE(thread.setPriority(7));
    thread.start(0, "FThread");
    thread.waitForEnd(-1);
    // A new Linux thread inherits the nice value of its creator, so the test thread's own value is
    // the one to expect when no level was applied.
    EXPECT_EQ(seen.load(), currentNice());
}

TEST(FThread, StartUsesTheOverriddenSetPriority)
{
    // Leaves run() alone, so the base class body is used; only the calls to setPriority are of
    // interest.
    class Recording : public FThread
    {
    public:
        std::vector<int32_t> levels;
        bool setPriority(int32_t level) override
        {
            levels.push_back(level);
            return FThread::setPriority(level);
        }
    };
    Recording thread;
    thread.setPriority(1);
    thread.start(0, "FThread");
    thread.waitForEnd(-1);
    // The first 1 comes from the direct call above, the second from start, which passes the stored
    // level through the virtual method. The vector is read only after the thread has ended.
    EXPECT_EQ(thread.levels, (std::vector<int32_t>{1, 1}));
}

TEST(FThread, Affinity)
{
    uint64_t processMask = 0;
    ASSERT_TRUE(platform::processAffinityMask(processMask));

    FEvent release;
    TestThread thread([&] {
        release.wait();
        return 0u;
    });
    // The call fails for want of a thread, yet the processor number is stored, as the next line
    // shows.
    EXPECT_FALSE(thread.setAffinity(0)) << "no thread yet";
    EXPECT_EQ(thread.getProcessor(), 0);
    thread.start(0, "FThread");

    EXPECT_FALSE(thread.setAffinity(-2));
    EXPECT_EQ(thread.getProcessor(), -2);
    EXPECT_TRUE(thread.setAffinity(-1));
    // A processor of -1 means no restriction: the thread gets the full mask of the process.
    EXPECT_EQ(thread.getHandle()->affinity(), processMask);
    // 64 wraps to processor 0, whose mask is 1. That can only succeed where the process itself may
    // use processor 0.
    if (processMask & 1) {
        EXPECT_TRUE(thread.setAffinity(64)) << "processor numbers wrap at 64";
        EXPECT_EQ(thread.getHandle()->affinity(), 1u);
    }
    // Runs only where processor 63 is outside the process mask; on a machine that offers it, the
    // call could rightly succeed.
    if (~processMask & (uint64_t{1} << 63)) {
        EXPECT_FALSE(thread.setAffinity(63)) << "a processor the process may not use";
    }
    release.signal();
    thread.waitForEnd(-1);
}

TEST(FThread, ProAudioActsOnTheCallingThread)
{
    TestThread never;
    EXPECT_FALSE(never.setProAudio(false, false)) << "nothing to undo";

    std::atomic<int> policyInside{-1};
    std::atomic<int> policyAfter{-1};
    std::atomic<bool> granted{false};
    std::atomic<bool> undone{false};
    // The body needs the thread object it runs on, which doesn't exist yet while the lambda is
    // being built. The pointer is captured by reference and must be filled in before start.
    FThread* self = nullptr;
    TestThread audio([&] {
        granted = self->setProAudio(true, true);
        // Linux may report the reset-on-fork flag as an extra bit on top of the policy, so it is
        // masked off before the comparison with SCHED_FIFO.
        policyInside = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        undone = self->setProAudio(false, false);
        policyAfter = sched_getscheduler(0);
        return 0u;
    });
    self = &audio;
    audio.start(0, "audio");
    audio.waitForEnd(-1);
    // The system may refuse real-time scheduling; that is no error.
    if (granted) {
        EXPECT_EQ(policyInside.load(), SCHED_FIFO);
        EXPECT_TRUE(undone.load());
    } else {
        EXPECT_EQ(policyInside.load(), SCHED_OTHER);
        EXPECT_FALSE(undone.load());
    }
    EXPECT_EQ(policyAfter.load(), SCHED_OTHER);
}

TEST(FThread, KillEndsABlockedThread)
{
    // The killed thread still unwinds through its wait after kill returned:
    // it holds the event itself, so the event lasts until it is done with it.
    auto never = std::make_shared<FEvent>();
    std::atomic<bool> entered{false};
    TestThread thread([never, &entered] {
        const std::shared_ptr<FEvent> held = never;
        entered = true;
        held->wait();
        return 1u;
    });
    thread.start(0, "FThread");
    // Kill must meet a thread that is already inside its body and holds its own reference to the
    // event.
    while (!entered.load())
        FThread::sleep(1);
    platform::Thread* handle = thread.getHandle();
    ASSERT_NE(handle, nullptr);
    // The id is copied now because kill drops the handle; it is the only way left to look for the
    // thread afterwards.
    const platform::ThreadId id = handle->id();
    thread.kill();
    EXPECT_EQ(thread.getHandle(), nullptr);
    EXPECT_TRUE(thread.waitForEnd(0)) << "no handle left to wait for";

    // The thread itself is gone soon after.
    bool gone = false;
    // The end of the thread is not immediate, so it is polled until the id can no longer be opened
    // or the deadline passes.
    for (const statedeadline::Deadline limit; !limit.passed() && !gone;) {
        gone = platform::Thread::open(id) == nullptr;
        if (!gone)
            FThread::sleep(2);
    }
    EXPECT_TRUE(gone);
}

TEST(FThread, ClassOperations)
{
    EXPECT_FALSE(FThread::setPriorityBoost(true));
    // The steady clock can't be set back, so the measured span is never shortened by a change of
    // the system time.
    const auto start = std::chrono::steady_clock::now();
    FThread::sleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

// ---------------------------------------------------------------------------

TEST(FLock, ScopedLockHoldsForTheScope)
{
    FLock lock;
    // The attempt has to come from another thread: the lock is re-entrant, so its owner would
    // always succeed. A successful attempt unlocks again and leaves the lock as it was.
    const auto otherCanLock = [&] {
        bool got = false;
        std::thread([&] {
            got = lock.tryLock();
            if (got)
                lock.unlock();
        }).join();
        return got;
    };
    {
        FScopedLock outer(lock);
        {
            FScopedLock inner(lock); // re-entrant for its owner
            EXPECT_FALSE(otherCanLock());
        }
        // Leaving the inner scope takes the hold count from 2 to 1, so the lock still belongs to
        // this thread.
        EXPECT_FALSE(otherCanLock());
    }
    EXPECT_TRUE(otherCanLock());

    FRecursiveLock recursive;
    recursive.lock();
    EXPECT_TRUE(recursive.tryLock());
    recursive.unlock();
    recursive.unlock();
}

TEST(FRwLock, WriterExcludesReaders)
{
    FRwLock lock;
    EXPECT_TRUE(lock.isValid());
    lock.beginRead();
    // Read holds nest, and each needs its own endRead before the write lock below can be had.
    lock.beginRead();
    lock.endRead();
    lock.endRead();

    lock.beginWrite();
    lock.beginRead(); // the writer may read inside its write lock
    lock.endRead();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.beginRead();
        readerIn = true;
        lock.endRead();
    });
    // Gives the reader time to reach beginRead and block there; it can enter only after endWrite.
    FThread::sleep(30);
    EXPECT_FALSE(readerIn.load());
    lock.endWrite();
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST(FEvent, AutoResetWithTimeoutAndPulse)
{
    FEvent event;
    EXPECT_FALSE(event.waitFor(0)) << "unsignalled at creation";
    event.signal();
    EXPECT_TRUE(event.waitFor(0));
    EXPECT_FALSE(event.waitFor(20)) << "auto-reset";
    event.signal();
    // Reset takes back a signal that nobody has consumed.
    event.reset();
    EXPECT_FALSE(event.waitFor(0));
    event.pulse();
    EXPECT_FALSE(event.waitFor(0)) << "a pulse with nobody waiting is lost";

    std::thread signaller([&] {
        FThread::sleep(20);
        event.signal();
    });
    // Works in either order: a signal sent before this wait begins stays set until the wait
    // consumes it.
    event.wait();
    signaller.join();
}

TEST(FSemaphore, WaitAndRelease)
{
    FSemaphore semaphore(1);
    EXPECT_TRUE(semaphore.isValid());
    EXPECT_TRUE(semaphore.wait(0));
    // The single unit was taken by the wait above, so the count is 0 and this times out.
    EXPECT_FALSE(semaphore.wait(10));
    std::thread releaser([&] {
        FThread::sleep(20);
        semaphore.release(2);
    });
    EXPECT_TRUE(semaphore.wait(-1));
    // After the join the release of 2 is complete. One unit went to the wait above, the next wait
    // takes the other, and the last finds none.
    releaser.join();
    EXPECT_TRUE(semaphore.wait(0));
    EXPECT_FALSE(semaphore.wait(0));

    // The count starts at the largest signed 32-bit value, so one more would overflow and is
    // refused.
    FSemaphore full(0x7fffffff);
    EXPECT_FALSE(full.release(1));
}

TEST(FBarrier, ReleasesAllPartiesTogetherCycleAfterCycle)
{
    constexpr int kParties = 4;
    FBarrier barrier(kParties);
    for (int cycle = 0; cycle < 3; ++cycle) {
        std::atomic<int> arrived{0};
        std::atomic<int> early{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kParties; ++i) {
            threads.emplace_back([&, i] {
                // Staggers the arrivals at 0, 5, 10 and 15 ms, so a barrier that let threads
                // through early would be caught.
                FThread::sleep(static_cast<uint32_t>(i * 5));
                ++arrived;
                barrier.sync();
                // Each thread counts itself before sync, so whoever gets past the barrier must see
                // all 4. The same barrier serves three cycles, which also checks that it re-arms
                // itself.
                if (arrived.load() != kParties)
                    ++early;
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(early.load(), 0) << "cycle " << cycle;
    }
}

TEST(FThreadList, FindsThreadsStartedBetweenSnapshots)
{
    // A runtime's helper thread (a sanitizer's) may start with the process's
    // first thread: let it start before the snapshot.
    std::thread([] {}).join();
    FThreadList list;
    ASSERT_TRUE(list.collectProcessThreads());
    EXPECT_GT(list.recordedCount, 0);

    list.findNewThreads();
    EXPECT_EQ(list.newCount, 0) << "no more threads than at the snapshot";
    // Valid indexes run from 0 to newCount - 1, so with nothing found even 0 gives null.
    EXPECT_EQ(list.openThread(0), nullptr);

    FEvent release;
    TestThread thread([&] {
        release.wait();
        return 0u;
    });
    thread.start(0, "service");
    list.findNewThreads();
    ASSERT_EQ(list.newCount, 1);
    EXPECT_EQ(static_cast<uint32_t>(list.newIds[0]), thread.getThreadId());
    std::unique_ptr<platform::Thread> opened = list.openThread(0);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->setPriority(platform::ThreadPriority::Lowest));
    EXPECT_EQ(list.openThread(1), nullptr);
    EXPECT_EQ(list.openThread(-1), nullptr);

    // Every call appends again, up to the limit, until clear.
    for (int i = 0; i < 40; ++i)
        list.findNewThreads();
    EXPECT_EQ(list.newCount, FThreadList::kMaxNew);
    list.clear();
    EXPECT_EQ(list.newCount, 0);
    EXPECT_EQ(list.recordedCount, 0);

    int32_t ids[FThreadList::kMaxRecorded];
    const int32_t count = FThreadList::listProcessThreads(ids);
    // At least the test thread and the parked service thread exist, so this has to come before the
    // release.
    EXPECT_GT(count, 1);

    release.signal();
    thread.waitForEnd(-1);
}

// ---------------------------------------------------------------------------
// A failing body ends the process with a report and is not run again.

namespace {

// Parent and child must build the same path. For parent 4242 and an unset or empty TMPDIR it is
// /tmp/tessel-fthread-crash-4242.
std::string crashFolder(pid_t parent)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/tessel-fthread-crash-" + std::to_string(parent);
}

void failInThread()
{
    // The dying child runs the test again from its start; its per-user folder
    // is named after the parent so that the parent finds the log.
    setenv("QUILLMARK_HOME", crashFolder(getppid()).c_str(), 1);
    // As a program of ours does at its start.
    platform::installCrashHandler();
    // Static, so the captureless lambda can use it and the count spans repeated runs of the body.
    static std::atomic<int> runs{0};
    TestThread thread([] {
        if (++runs > 1)
            std::_Exit(0); // run again: the test sees a clean exit and fails
        throw std::runtime_error("stream table broken");
        // Never reached; it gives the lambda its unsigned return type, since without a return
        // statement it would yield void and not fit the std::function.
        return 0u;
    });
    thread.start(0, "Worker Thread");
    thread.waitForEnd(-1);
    // Keeps the child alive should the wait return first, so that the abort ends it and not a
    // normal return.
    FThread::sleep(5000);
}

} // namespace

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(FThreadDeathTest, FailingBodyEndsProcessWithCrashLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = crashFolder(getpid());
    EXPECT_EXIT(failInThread(), testing::KilledBySignal(SIGABRT),
                "Fatal error: unhandled exception: stream table broken(.|\n)*\"Worker Thread\"");

    std::ifstream in(folder + "/crash.log");
    std::stringstream text;
    text << in.rdbuf();
    // A log that is missing reads as empty text and fails here.
    EXPECT_NE(text.str().find("stream table broken"), std::string::npos);
    std::remove((folder + "/crash.log").c_str());
    // A folder can only be removed once it is empty, so the log goes first.
    std::remove(folder.c_str());
}
