#include "framework/foundation/FWorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the jobs of one test did, in order: "run A", "cancel B", "release A".
class Journal
{
public:
    void note(const std::string& entry)
    {
        std::lock_guard<std::mutex> guard(mutex);
        entries.push_back(entry);
        changed.notify_all();
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return entries;
    }
    bool waitFor(const std::string& entry, std::chrono::milliseconds limit = 2000ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] {
            for (const std::string& e : entries)
                if (e == entry)
                    return true;
            return false;
        });
    }
    bool has(const std::string& entry) { return waitFor(entry, 0ms); }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
};

// A job that may hold the worker until it is let go, and that may keep
// running for a while after it was cancelled.
class Job : public IWorkerJob
{
public:
    Job(Journal& journal, std::string name) : journal(journal), name(std::move(name)) {}

    void run(intptr_t) override
    {
        journal.note("run " + name);
        bool wasCancelled = false;
        {
            // The flags change on other threads: read them under the lock.
            std::unique_lock<std::mutex> lock(mutex);
            gate.wait(lock, [&] { return !holding || cancelled; });
            wasCancelled = cancelled;
        }
        if (wasCancelled)
            std::this_thread::sleep_for(lingerAfterCancel);
        journal.note("done " + name);
    }
    void release() override { journal.note("release " + name); }
    void cancel() override
    {
        journal.note("cancel " + name);
        std::lock_guard<std::mutex> guard(mutex);
        cancelled = true;
        gate.notify_all();
    }
    void letGo()
    {
        std::lock_guard<std::mutex> guard(mutex);
        holding = false;
        gate.notify_all();
    }

    bool holding = false;
    std::chrono::milliseconds lingerAfterCancel{0};

private:
    Journal& journal;
    std::string name;
    std::mutex mutex;
    std::condition_variable gate;
    bool cancelled = false;
};

std::vector<std::string> runs(const std::vector<std::string>& entries)
{
    std::vector<std::string> result;
    for (const std::string& e : entries)
        if (e.rfind("run ", 0) == 0)
            result.push_back(e.substr(4));
    return result;
}

} // namespace

TEST(FWorkerThreadTest, RunsJobsInQueueOrderAndPostFirstJumpsAhead)
{
    Journal journal;
    Job gate(journal, "gate"), a(journal, "A"), b(journal, "B"), c(journal, "C");
    gate.holding = true;
    auto* worker = new FWorkerThread("Name Server", 0);
    EXPECT_STREQ(worker->getName(), "Name Server");
    ASSERT_TRUE(worker->post(&gate, 0));
    ASSERT_TRUE(journal.waitFor("run gate"));
    worker->post(&a, 0);
    worker->post(&b, 0);
    worker->postFirst(&c, 0);
    gate.letGo();
    ASSERT_TRUE(journal.waitFor("release B"));
    EXPECT_EQ(runs(journal.snapshot()), (std::vector<std::string>{"gate", "C", "A", "B"}));
    // Each job is released after its run, before the next one starts.
    const std::vector<std::string> entries = journal.snapshot();
    EXPECT_EQ(entries[2], "release gate");
    EXPECT_EQ(entries[3], "run C");
    worker->terminate();
}

TEST(FWorkerThreadTest, TerminatingAnUnstartedWorkerTouchesNothing)
{
    auto* worker = new FWorkerThread(nullptr, 2);
    EXPECT_STREQ(worker->getName(), "");
    EXPECT_FALSE(worker->isRunning());
    worker->terminate();
}

TEST(FWorkerThreadTest, TerminateCancelsEverythingAndJoinsTheThread)
{
    Journal journal;
    Job busy(journal, "busy"), waiting1(journal, "W1"), waiting2(journal, "W2");
    busy.holding = true;
    // The job under way keeps running a while after its cancel; the worker
    // must wait for it instead of ending the thread under it.
    busy.lingerAfterCancel = 150ms;
    auto* worker = new FWorkerThread("worker", 2);
    worker->post(&busy, 0);
    ASSERT_TRUE(journal.waitFor("run busy"));
    worker->post(&waiting1, 0);
    worker->post(&waiting2, 0);
    worker->terminate();

    const std::vector<std::string> entries = journal.snapshot();
    EXPECT_EQ(entries, (std::vector<std::string>{"run busy", "cancel busy", "cancel W1", "release W1", "cancel W2",
                                                 "release W2", "done busy", "release busy"}));
}

TEST(FWorkerThreadTest, PauseHoldsTheNextJobUntilResume)
{
    Journal journal;
    Job first(journal, "first"), second(journal, "second");
    first.holding = true;
    auto* worker = new FWorkerThread("worker", 2);
    worker->post(&first, 0);
    ASSERT_TRUE(journal.waitFor("run first"));
    worker->pause();
    EXPECT_TRUE(worker->isPaused());
    worker->post(&second, 0);
    first.letGo();
    ASSERT_TRUE(journal.waitFor("release first"));
    EXPECT_FALSE(journal.waitFor("run second", 100ms));
    worker->resume();
    EXPECT_TRUE(journal.waitFor("release second"));
    worker->terminate();
}

TEST(FWorkerThreadTest, TerminateWakesAPausedWorker)
{
    Journal journal;
    Job only(journal, "only"), held(journal, "held");
    auto* worker = new FWorkerThread("worker", 2);
    worker->pause();
    worker->post(&only, 0);
    // A paused worker still runs the job that woke it, then waits.
    ASSERT_TRUE(journal.waitFor("release only"));
    worker->post(&held, 0);
    worker->terminate(); // would hang if the paused worker were not woken
    EXPECT_EQ(runs(journal.snapshot()), std::vector<std::string>{"only"});
    EXPECT_TRUE(journal.has("cancel held"));
    EXPECT_TRUE(journal.has("release held"));
}
