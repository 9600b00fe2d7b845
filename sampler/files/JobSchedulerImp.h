#pragma once
// The job scheduler of disk streaming: a queue of read jobs ordered by a
// priority pair, run by executer threads, one per disk volume, so reads from
// one disk run one after the other, most urgent first, and different disks
// are read in parallel. Jobs with equal keys are merged instead of queued
// twice. A process-wide execution lock lets program loads pause all job
// execution.

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "framework/core/FThread.h"
#include "sampler/files/IKey.h"

namespace synthcommon {
namespace Scheduler {

// Priority pair: the priority word (volume << 16 | level, lower runs first)
// and the position word (within one priority word, larger runs first).
struct Priority
{
    uint32_t word = 0;
    uint32_t position = 0;
    bool operator==(const Priority& other) const { return word == other.word && position == other.position; }
};

class IScheduler : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A51, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D31};

    virtual void addJob(IJob* job, Priority priority) = 0;
    virtual void reprioritize(IKey* key, Priority priority) = 0;
    virtual void removeJob(IKey* key) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual uint32_t countQueued(uint32_t level) = 0;
    virtual ~IScheduler() = default;
};

// A framework thread that is also reference counted.
class FUnknownThread : public FThread, public FUnknown
{
public:
    static constexpr FUID iid = kFUnknownIID;
};

class JobSchedulerImp;

// Lets executers in while execution is not paused, and lets a pause wait for
// the jobs that are running. Pause and resume may come from different threads
// (a load may end on another thread than it began), which a reader-writer
// lock owned by the pausing thread would not allow.
class JobExecutionLock
{
public:
    // How long a pause waits for running jobs before it goes on regardless.
    static constexpr int32_t kPauseWaitMs = 10000;

    // Executer side: false while paused (nothing entered).
    bool tryEnter();
    void leave() { inside.fetch_sub(1, std::memory_order_seq_cst); }
    // The first pause stops new jobs; every pause waits for running ones to end.
    void pause();
    void resume();
    bool isPaused() const { return paused.load(std::memory_order_seq_cst) > 0; }
    int32_t getInside() const { return inside.load(); }

private:
    std::atomic<int32_t> paused{0};
    std::atomic<int32_t> inside{0};
};

class JobExecuter final : public FUnknownImplementation<FUnknownThread>
{
public:
    static JobExecuter* create(JobSchedulerImp* scheduler, uint32_t rangeLow, uint32_t rangeHigh);

    uint32_t run() override;
    // Wakes the executer when no wake-up is pending; true when it signalled.
    bool wake();
    void requestStop();
    // The thread is inside its body (started and not yet ended).
    bool isActive() const { return active.load(); }
    uint32_t getRangeLow() const { return rangeLow; }
    uint32_t getRangeHigh() const { return rangeHigh; }
    bool covers(uint32_t word) const { return word >= rangeLow && word < rangeHigh; }
    // Starts the thread named after its range; the running thread holds a
    // reference on the executer and on the scheduler until it ends, so a stop
    // that gives up waiting for it never frees what it still uses.
    void startThread();

private:
    JobExecuter(JobSchedulerImp* scheduler, uint32_t low, uint32_t high);
    ~JobExecuter() override;

    std::atomic<int32_t> wakePending{0};
    FEvent wakeEvent;
    JobSchedulerImp* scheduler;
    uint32_t rangeLow;
    uint32_t rangeHigh;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> active{false};
    std::atomic<bool> started{false};
};

class JobSchedulerImp final : public FUnknownImplementation<IScheduler>
{
public:
    // How long stop waits for one executer's thread to end.
    static constexpr int32_t kExecuterStopWaitMs = 10000;
    // Tests shorten the waits.
    void setStopWaits(int32_t executerMs, int32_t drainStallMs)
    {
        executerStopWaitMs = executerMs;
        drainStallWaitMs = drainStallMs;
    }
    // How long stop waits for the queue to drain without any job being taken.
    static constexpr int32_t kDrainStallMs = 10000;

    JobSchedulerImp();

    // The last external release stops the scheduler; the object itself goes
    // when the last executer thread has ended too.
    uint32_t release() override;

    void addJob(IJob* job, Priority priority) override;
    void reprioritize(IKey* key, Priority priority) override;
    void removeJob(IKey* key) override;
    void start() override;
    void stop() override;
    uint32_t countQueued(uint32_t level) override;

    // An executer for the priority words of a volume (volume << 16 to | 3).
    void addExecuter(uint16_t volume);
    // One job with a reference, or null.
    IJob* fetchNextJob(uint32_t rangeLow, uint32_t rangeHigh);

    int32_t getExecuterCount();
    int32_t getQueuedJobCount();
    int32_t getRunCount() const { return runCount.load(); }

    // Held by executer threads while they run.
    void holdCore() { coreCount.fetch_add(1); }
    void releaseCore();

    // The process-wide execution lock: executers are inside it while they
    // fetch and run a job; loads pause execution through it.
    static JobExecutionLock gLockToStopExecution;

private:
    struct JobRecord
    {
        Priority priority;
        IKey* key = nullptr;
        IJob* job = nullptr;
        std::list<JobRecord*>::iterator place{};
    };
    struct KeyLess
    {
        bool operator()(IKey* a, IKey* b) const { return a->compare(b) > 0; }
    };
    using PositionMap = std::multimap<uint32_t, JobRecord*>;

    ~JobSchedulerImp() override;
    void refreshQueueSnapshot();
    void wakeExecuterFor(uint32_t word);
    void dropRecord(JobRecord* record);
    bool anyExecuterCovers(uint32_t word);
    void stopExecuters();

    std::map<uint32_t, PositionMap> priorityMap;
    FLock tableLock;
    std::vector<JobExecuter*> executers;
    std::list<JobRecord*> jobList; // new records at the front
    std::map<IKey*, JobRecord*, KeyLess> keyMap;
    std::map<uint32_t, uint64_t> queueSnapshot;
    FRwLock snapshotLock;
    std::atomic<int32_t> runCount{0};
    std::atomic<int32_t> taken{0}; // jobs fetched so far, to see a drain move
    std::atomic<int32_t> coreCount{1};
    int32_t executerStopWaitMs = kExecuterStopWaitMs;
    int32_t drainStallWaitMs = kDrainStallMs;

};

} // namespace Scheduler
} // namespace synthcommon

// Pause and resume of all job execution (program loads).
void pauseJobExecution();
void resumeJobExecution();

// The shared building blocks of disk streaming.
bool compareExchange64(std::atomic<uint64_t>* address, uint64_t expected, uint64_t replacement);
// Nanoseconds of a monotonic clock.
double getTimeNanoseconds();
