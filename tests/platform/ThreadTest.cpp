/*
 * Runs real threads and checks what the kernel reports about them: ids, names, nice values,
 * affinity, scheduling and the way they end. Most tests park a thread in blockingBody, inspect or
 * change it while it waits, then set the event and wait for its end before the Blocker on the
 * stack goes away. The death tests run a failing body in a child process and match its crash
 * report. The last test checks how code addresses are mapped to a module's load segments.
 */
#include "platform/Thread.h"

#include "tests/platform/BlockedThreads.h"

#include "platform/Crash.h"
#include "platform/Module.h"
#include "platform/Sync.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

using namespace platform;

namespace {

// Shared between a test and its thread, so it must outlive the thread. The event is manual-reset
// and stays set, which lets a test open it before the thread even starts.
struct Blocker
{
    Event go{Event::Reset::Manual};
    std::atomic<int> runs{0};
};

// Counts its start before it blocks, so a run count above 0 tells a test that the body has been
// entered. The result 42 shows up as the exit code only if the body returned normally.
uint32_t blockingBody(void* p)
{
    auto* blocker = static_cast<Blocker*>(p);
    ++blocker->runs;
    blocker->go.wait();
    return 42;
}

// Reads the name the kernel holds for the thread, not the one passed to create. If the thread is
// gone the file cannot be opened and the result is empty.
std::string threadComm(ThreadId id)
{
    std::ifstream in("/proc/self/task/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

// Each thread's id is its own, asked once; a forked child's thread is a new
// one with an id of its own, even where its parent had asked already.
TEST(Thread, EachThreadAndAForkedChildHaveTheirOwnIds)
{
    const ThreadId mine = currentThreadId();
    EXPECT_EQ(mine, ThreadId(syscall(SYS_gettid)));
    EXPECT_EQ(currentThreadId(), mine);
    ThreadId other = 0;
    std::thread([&] { other = currentThreadId(); }).join();
    EXPECT_NE(other, mine);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, as failed expectations in it would not reach the
    // parent. _exit skips the exit handlers and buffered output copied from the parent.
    if (child == 0)
        _exit(currentThreadId() == ThreadId(syscall(SYS_gettid)) && currentThreadId() != mine ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's thread kept its parent's id";
}

TEST(Thread, RunsBodyAndReportsItsEnd)
{
    Blocker blocker;
    auto thread = Thread::create(blockingBody, &blocker, "runner", false);
    ASSERT_TRUE(thread);
    EXPECT_NE(thread->id(), 0u);
    EXPECT_NE(thread->id(), currentThreadId());
    // The event is not set yet, so this wait has to run out after 30 ms and return false.
    EXPECT_FALSE(thread->wait(30));
    EXPECT_FALSE(thread->hasEnded());

    blocker.go.set();
    EXPECT_TRUE(thread->wait(kInfinite));
    EXPECT_TRUE(thread->wait(0)) << "an ended thread stays ended";
    EXPECT_TRUE(thread->hasEnded());
    EXPECT_EQ(thread->exitCode(), 42u);
    EXPECT_EQ(blocker.runs.load(), 1);
}

TEST(Thread, SuspendedThreadWaitsForResume)
{
    Blocker blocker;
    // With the event already set the body would run straight through, so a run count of 0 below
    // can only come from the suspension.
    blocker.go.set();
    auto thread = Thread::create(blockingBody, &blocker, "suspended", true);
    ASSERT_TRUE(thread);
    const std::atomic<ThreadId> id{thread->id()};
    ASSERT_TRUE(blockedthreads::awaitAsleep(id)) << "a suspended thread waits for its resume";
    EXPECT_EQ(blocker.runs.load(), 0);
    thread->resume();
    EXPECT_TRUE(thread->wait(30000));
    EXPECT_EQ(blocker.runs.load(), 1);
}

TEST(Thread, OsNameIsCutAtCharacterBoundary)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // The kernel keeps 15 bytes plus a terminator. The fourth name is eight two-byte letters, 16
    // bytes; a cut at 15 would split the last one, so seven letters, 14 bytes, remain.
    const Case cases[] = {
        {"Worker Thread", "Worker Thread"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"TesselDS: StreamingScheduler", "TesselDS: Strea"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osThreadName(c.name), c.expected) << c.name;

    Blocker blocker;
    blocker.go.set();
    // Created suspended, so the thread cannot end before its name is read, and the name must
    // already be set while it waits.
    auto thread = Thread::create(blockingBody, &blocker, "TesselDS: JobExecuter 0", true);
    ASSERT_TRUE(thread);
    EXPECT_EQ(threadComm(thread->id()), "TesselDS: JobEx");
    thread->resume();
    thread->wait(kInfinite);
}

TEST(Thread, PriorityBecomesNiceValue)
{
    struct Case
    {
        ThreadPriority priority;
        PriorityClass priorityClass;
        int nice;
    };
    // The High class shifts the middle levels by -10, so BelowNormal goes from 5 to -5. Idle and
    // TimeCritical stay at the ends of the nice range, 19 and -20, in both classes.
    const Case cases[] = {
        {ThreadPriority::Idle, PriorityClass::Normal, 19},
        {ThreadPriority::Lowest, PriorityClass::Normal, 10},
        {ThreadPriority::BelowNormal, PriorityClass::Normal, 5},
        {ThreadPriority::Normal, PriorityClass::Normal, 0},
        {ThreadPriority::AboveNormal, PriorityClass::Normal, -5},
        {ThreadPriority::Highest, PriorityClass::Normal, -10},
        {ThreadPriority::TimeCritical, PriorityClass::Normal, -20},
        {ThreadPriority::Idle, PriorityClass::High, 19},
        {ThreadPriority::BelowNormal, PriorityClass::High, -5},
        {ThreadPriority::Normal, PriorityClass::High, -10},
        {ThreadPriority::TimeCritical, PriorityClass::High, -20},
    };
    Blocker blocker;
    auto thread = Thread::create(blockingBody, &blocker, "priorities", false);
    ASSERT_TRUE(thread);
    int before = 0;
    ASSERT_TRUE(thread->niceValue(before));
    for (const Case& c : cases) {
        EXPECT_EQ(niceValueFor(c.priority, c.priorityClass), c.nice);
        // Read afresh for each case, because the thread carries over what the previous case left.
        int current = 0;
        ASSERT_TRUE(thread->niceValue(current));
        // Raising needs privilege; without it the call still succeeds and the
        // thread keeps what it had.
        EXPECT_TRUE(thread->setPriority(c.priority, c.priorityClass));
        int now = 0;
        ASSERT_TRUE(thread->niceValue(now));
        // A higher nice value is a lower priority and needs no privilege, so it must take effect.
        // After Idle has set 19, a request for 10 is a raise: the result is 10 with the privilege
        // and still 19 without it.
        if (c.nice >= current)
            EXPECT_EQ(now, c.nice);
        else
            EXPECT_TRUE(now == c.nice || now == current);
    }
    blocker.go.set();
    thread->wait(kInfinite);
    EXPECT_FALSE(thread->setPriority(ThreadPriority::Normal)) << "an ended thread's id may name another";
    int mine = 0;
    ASSERT_TRUE(Thread::open(currentThreadId())->niceValue(mine));
    EXPECT_EQ(mine, before) << "priorities of other threads must not leak into this one";
}

TEST(Thread, AffinityBindsToProcessors)
{
    uint64_t processMask = 0;
    ASSERT_TRUE(processAffinityMask(processMask));
    ASSERT_NE(processMask, 0u);
    // Adding 1 to the inverted mask gives its negative, and the AND keeps the lowest set bit: 1100
    // becomes 0100. This picks one processor that the process may really use.
    const uint64_t first = processMask & (~processMask + 1);

    Blocker blocker;
    auto thread = Thread::create(blockingBody, &blocker, "affinity", false);
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->setAffinity(first));
    EXPECT_EQ(thread->affinity(), first);
    EXPECT_TRUE(thread->setAffinity(processMask));
    EXPECT_EQ(thread->affinity(), processMask);
    // An empty set would leave the thread nowhere to run, so it is refused.
    EXPECT_FALSE(thread->setAffinity(0));
    blocker.go.set();
    thread->wait(kInfinite);
}

TEST(Thread, ListsAndOpensThreadsOfTheProcess)
{
    Blocker blocker;
    auto thread = Thread::create(blockingBody, &blocker, "listed", false);
    ASSERT_TRUE(thread);

    ThreadId ids[256];
    const int count = listProcessThreads(ids, 256);
    // At least the calling thread and the blocked one exist; the test program may have more.
    ASSERT_GE(count, 2);
    EXPECT_NE(std::find(ids, ids + count, currentThreadId()), ids + count);
    EXPECT_NE(std::find(ids, ids + count, thread->id()), ids + count);
    // With room for one id, one is written and counted, however many threads there are.
    EXPECT_EQ(listProcessThreads(ids, 1), 1);

    auto opened = Thread::open(thread->id());
    ASSERT_TRUE(opened);
    // The change is made through the opened object and read through the creating one, which shows
    // that both refer to the same thread.
    EXPECT_TRUE(opened->setPriority(ThreadPriority::Lowest));
    int nice = 0;
    ASSERT_TRUE(thread->niceValue(nice));
    EXPECT_EQ(nice, 10);
    opened.reset();
    EXPECT_FALSE(Thread::open(0));

    blocker.go.set();
    thread->wait(kInfinite);
}

TEST(Thread, TerminateEndsABlockedThread)
{
    Blocker blocker;
    auto thread = Thread::create(blockingBody, &blocker, "victim", false);
    ASSERT_TRUE(thread);
    const std::atomic<ThreadId> id{thread->id()};
    // The thread must first have entered the body and then be asleep; sleep alone could also be
    // seen before the body starts.
    ASSERT_TRUE(blockedthreads::await([&] { return blocker.runs.load() > 0; }));
    ASSERT_TRUE(blockedthreads::awaitAsleep(id));
    thread->terminate();
    EXPECT_TRUE(thread->wait(30000));
    // The body would have returned 42, so 0 shows that it was ended inside its wait.
    EXPECT_EQ(thread->exitCode(), 0u);
}

TEST(Thread, RealtimeSchedulingIsTakenAndGivenBackOrRefused)
{
    // Uses a thread of its own, so a changed scheduling policy never touches the one running the
    // tests.
    std::thread worker([] {
        auto realtime = RealtimeScheduling::enter(true);
        if (!realtime) {
            // Refused by the system: the thread simply keeps its scheduling.
            EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
            return;
        }
        // The kernel may report the reset-on-fork flag together with the policy, so it is masked
        // out before comparing.
        EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_FIFO);
        EXPECT_TRUE(realtime->leave());
        // Compared without the mask: leaving must clear the flag as well as the policy. A second
        // leave has nothing to give back and returns false.
        EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
        EXPECT_FALSE(realtime->leave());
    });
    worker.join();
}

TEST(Thread, SleepWaitsAtLeastTheTime)
{
    const auto start = std::chrono::steady_clock::now();
    sleepMs(25);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
}

// ---------------------------------------------------------------------------
// Faults end the process after a report.

namespace {

uint32_t throwingBody(void* p)
{
    auto* runs = static_cast<std::atomic<int>*>(p);
    if (++*runs > 1)
        _exit(0); // run again after the fault: the test sees a clean exit
    throw std::runtime_error("body gave up");
}

uint32_t faultingBody(void*)
{
    // Address 16 lies in the unmapped lowest page, so the write raises SIGSEGV, and the report
    // must show it as 0x10. The volatile access keeps the compiler from dropping the write.
    volatile int* address = reinterpret_cast<int*>(uintptr_t{16});
    *address = 1;
    return 0;
}

// Installs the handler before the thread exists, so the fault cannot come first. The name "doomed"
// is what the reports are searched for. Should the wait return before the process has gone down,
// the sleep leaves time for that.
void runToDeath(Thread::Entry entry, void* argument)
{
    installCrashHandler();
    auto thread = Thread::create(entry, argument, "doomed", false);
    thread->wait(kInfinite);
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

} // namespace

TEST(CrashDeathTest, EscapedExceptionEndsProcessWithReport)
{
    // This style starts the test program afresh for the child instead of continuing in a bare
    // fork, which suits a statement that creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::atomic<int> runs{0};
    // The process must die by SIGABRT, so the clean exit of a body that ran twice fails the test.
    // The pattern allows any lines between the message, the thread name and the backtrace.
    EXPECT_EXIT(runToDeath(throwingBody, &runs), testing::KilledBySignal(SIGABRT),
                "Fatal error: unhandled exception: body gave up(.|\n)*thread [0-9]+ \"doomed\"(.|\n)*Backtrace");
}

TEST(CrashDeathTest, FaultWritesLogFileAndEndsProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from the start, so the log path is
    // made from the parent's process id, which both sides know.
    const auto logPath = [](pid_t parent) {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/tessel-crash-" + std::to_string(parent) + ".log";
    };
    const std::string log = logPath(getpid());
    // Removes a file left by an earlier run with the same process id, so the text read below comes
    // from this child.
    std::remove(log.c_str());
    EXPECT_DEATH(
        {
            setCrashLogFile(logPath(getppid()).c_str());
            runToDeath(faultingBody, nullptr);
        },
        "Fatal error: signal: SIGSEGV \\(invalid memory access\\) at address 0x0000000000000010");

    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("SIGSEGV"), std::string::npos);
    EXPECT_NE(text.str().find("\"doomed\""), std::string::npos);
    EXPECT_NE(text.str().find("Backtrace:"), std::string::npos);
    std::remove(log.c_str());
}

// The module read before any fault places addresses of its own code by load
// segment and offset, carries the build-id of its ELF note, and places
// nothing outside it.
TEST(CrashModuleTest, PlacesOnlyAddressesOfItsOwnModule)
{
    CrashModule module;
    // The function is part of the test program, so the module found must have the program's own
    // path.
    const auto* code = reinterpret_cast<const void*>(&faultingBody);
    ASSERT_TRUE(readCrashModule(code, module));
    EXPECT_STREQ(module.path, programPath().c_str());
    // The build-id is a 20-byte value written as 40 lower-case hex digits.
    EXPECT_EQ(std::strlen(module.buildId), 40u) << module.buildId;
    EXPECT_EQ(std::strspn(module.buildId, "0123456789abcdef"), 40u) << module.buildId;

    int number = 0;
    uintptr_t offset = 0;
    ASSERT_TRUE(locateInCrashModule(module, reinterpret_cast<uintptr_t>(code), number, offset));
    // Segment numbers start at 1, hence the minus 1 when indexing. Segment start plus offset must
    // lead back to the exact address.
    ASSERT_GE(number, 1);
    ASSERT_LE(number, module.segmentCount);
    EXPECT_EQ(module.segments[number - 1].start + offset, reinterpret_cast<uintptr_t>(code));

    // A stack address belongs to no load segment, so it can neither be placed in this module nor
    // be used to read one.
    int onStack = 0;
    EXPECT_FALSE(locateInCrashModule(module, reinterpret_cast<uintptr_t>(&onStack), number, offset));
    CrashModule none;
    EXPECT_FALSE(readCrashModule(&onStack, none));
}
