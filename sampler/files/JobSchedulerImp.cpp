/*
 * Runs queued jobs on executer threads, each serving a half-open range of priority words. addJob
 * files a record in the job list, the key map and the priority map under tableLock, then wakes a
 * covering executer. The executer's loop enters the execution lock, takes the most urgent job
 * through fetchNextJob, executes it, and sleeps once its range is empty. Methods call each other
 * with tableLock held, so the lock has to be recursive. refCount counts outside users, while
 * coreCount decides when the object is deleted and is also held by running threads.
 */
#include "sampler/files/JobSchedulerImp.h"

#include <chrono>
#include <cstdio>
#include <list>

namespace synthcommon {
namespace Scheduler {

JobExecutionLock JobSchedulerImp::gLockToStopExecution;

// ---------------------------------------------------------------------------
// JobExecutionLock

bool JobExecutionLock::tryEnter()
{
    // Counting in before reading paused mirrors pause(), which raises paused before reading
    // inside. In sequentially consistent order at least one side sees the other, so no job slips
    // in unnoticed.
    inside.fetch_add(1, std::memory_order_seq_cst);
    if (paused.load(std::memory_order_seq_cst) > 0) {
        leave();
        return false;
    }
    return true;
}

void JobExecutionLock::pause()
{
    paused.fetch_add(1, std::memory_order_seq_cst);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPauseWaitMs);
    while (inside.load(std::memory_order_seq_cst) > 0 && std::chrono::steady_clock::now() < deadline)
        FThread::sleep(1);
}

void JobExecutionLock::resume()
{
    int32_t current = paused.load();
    // The count stops at zero, so a surplus resume changes nothing; two pauses need two resumes.
    while (current > 0 && !paused.compare_exchange_weak(current, current - 1)) {
    }
}

// ---------------------------------------------------------------------------
// JobExecuter

JobExecuter::JobExecuter(JobSchedulerImp* owner, uint32_t low, uint32_t high)
    : scheduler(owner), rangeLow(low), rangeHigh(high)
{
    wakeEvent.reset();
}

JobExecuter::~JobExecuter() = default;

JobExecuter* JobExecuter::create(JobSchedulerImp* scheduler, uint32_t rangeLow, uint32_t rangeHigh)
{
    return new (std::nothrow) JobExecuter(scheduler, rangeLow, rangeHigh);
}

bool JobExecuter::wake()
{
    int32_t expected = 0;
    // A burst of adds costs one signal: the flag stays 1 until run() finds its range empty and
    // clears it.
    if (!wakePending.compare_exchange_strong(expected, 1))
        return false;
    wakeEvent.signal();
    return true;
}

void JobExecuter::requestStop()
{
    stopRequest.store(true);
    wakeEvent.signal();
}

void JobExecuter::startThread()
{
    bool expected = false;
    if (!started.compare_exchange_strong(expected, true))
        return;
    // Both references are taken before the thread exists, because run() drops them itself and may
    // do so before start returns.
    addRef();
    scheduler->holdCore();
    // Set here and not in run(), so that stopExecuters also waits for a thread that has not
    // reached its body yet.
    active.store(true);
    char name[64];
    std::snprintf(name, sizeof name, "TesselDS: JobExecuter %d", static_cast<int>(rangeLow));
    start(0, name);
    if (!getHandle()) {
        active.store(false);
        scheduler->releaseCore();
        release();
    }
}

uint32_t JobExecuter::run()
{
    JobExecutionLock& gate = JobSchedulerImp::gLockToStopExecution;
    while (!stopRequest.load()) {
        if (!gate.tryEnter()) {
            // Paused by a load: look again now and then, and at every wake-up.
            wakeEvent.waitFor(20);
            continue;
        }
        IJob* job = scheduler->fetchNextJob(rangeLow, rangeHigh);
        if (job) {
            job->execute(rangeLow);
            gate.leave();
            job->release();
            continue;
        }
        gate.leave();
        int32_t expected = 1;
        // A wake-up may have come after the empty fetch. Clearing the flag and fetching once more
        // keeps the thread from sleeping while that job is queued.
        if (wakePending.compare_exchange_strong(expected, 0))
            continue;
        wakeEvent.wait();
    }
    active.store(false);
    // The thread's own references go last: the executer (and the scheduler)
    // may be freed by them, on this thread.
    JobSchedulerImp* owner = scheduler;
    // No member may be touched after this call, which is why the scheduler pointer was copied to
    // owner.
    release();
    owner->releaseCore();
    return 0;
}

// ---------------------------------------------------------------------------
// JobSchedulerImp

JobSchedulerImp::JobSchedulerImp() = default;

JobSchedulerImp::~JobSchedulerImp()
{
    for (JobRecord* record : jobList) {
        record->key->release();
        record->job->release();
        delete record;
    }
    for (JobExecuter* executer : executers)
        executer->release();
}

uint32_t JobSchedulerImp::release()
{
    const uint32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        if (runCount.load() > 0) {
            // Outstanding starts collapse into one: with runCount at 3, the single stop() below
            // still reaches zero and drains the queue.
            runCount.store(1);
            stop();
        }
        // Needed for executers that were added but never started, when stop() is skipped; after a
        // stop the list is already empty.
        stopExecuters();
        releaseCore();
    }
    return left;
}

void JobSchedulerImp::releaseCore()
{
    if (coreCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void JobSchedulerImp::addJob(IJob* job, Priority priority)
{
    if (!job)
        return;
    FScopedLock table(tableLock);
    // The key comes with a reference: a new record keeps it, and the merge branch gives it back.
    IKey* key = job->getKey();
    if (!key)
        return;
    auto found = keyMap.find(key);
    if (found != keyMap.end()) {
        JobRecord* record = found->second;
        record->job->merge(job);
        // reprioritize deletes this record and files a new one, so record must not be used
        // afterwards.
        if (!(record->priority == priority))
            reprioritize(key, priority);
        key->release();
    } else {
        auto* record = new JobRecord{priority, key, job->retain()};
        jobList.push_front(record);
        record->place = jobList.begin();
        priorityMap[priority.word].emplace(priority.position, record);
        keyMap.emplace(key, record);
    }
    refreshQueueSnapshot();
    wakeExecuterFor(priority.word);
}

void JobSchedulerImp::wakeExecuterFor(uint32_t word)
{
    for (JobExecuter* executer : executers) {
        // An executer whose wake-up is already pending returns false, and the search moves on to
        // the next one covering the word.
        if (executer->covers(word) && executer->wake())
            return;
    }
}

void JobSchedulerImp::reprioritize(IKey* key, Priority priority)
{
    FScopedLock table(tableLock);
    auto found = keyMap.find(key);
    if (found == keyMap.end())
        return;
    // This reference keeps the job alive between removal and re-adding. Removing it first makes
    // addJob take its insert branch; otherwise the job would be merged with itself.
    IJob* job = found->second->job->retain();
    removeJob(key);
    addJob(job, priority);
    job->release();
}

void JobSchedulerImp::removeJob(IKey* key)
{
    FScopedLock table(tableLock);
    auto found = keyMap.find(key);
    if (found == keyMap.end())
        return;
    JobRecord* record = found->second;
    keyMap.erase(found);
    PositionMap& positions = priorityMap[record->priority.word];
    auto range = positions.equal_range(record->priority.position);
    for (auto it = range.first; it != range.second; ++it) {
        // Several records can share a position, so the pointer identifies the right one.
        if (it->second == record) {
            positions.erase(it);
            break;
        }
    }
    dropRecord(record);
}

void JobSchedulerImp::dropRecord(JobRecord* record)
{
    jobList.erase(record->place);
    record->key->release();
    record->job->release();
    delete record;
}

IJob* JobSchedulerImp::fetchNextJob(uint32_t rangeLow, uint32_t rangeHigh)
{
    FScopedLock table(tableLock);
    IJob* job = nullptr;
    for (uint32_t word = rangeLow; word < rangeHigh && !job; ++word) {
        // The lookup leaves an empty entry for a word not seen before, and countQueued goes by the
        // presence of such entries.
        PositionMap& positions = priorityMap[word];
        if (positions.empty())
            continue;
        auto last = std::prev(positions.end()); // largest position, of equals the last added
        JobRecord* record = last->second;
        positions.erase(last);
        // The map compares through the key, so this must come before dropRecord releases it.
        keyMap.erase(record->key);
        job = record->job->retain();
        dropRecord(record);
        taken.fetch_add(1);
    }
    refreshQueueSnapshot();
    return job;
}

// Keeps a peak queue length per priority word: after three adds and two fetches the figure is
// still 3. When priorityMap gains a word, the snapshot is rebuilt and the peaks restart from the
// current lengths. Callers hold tableLock.
void JobSchedulerImp::refreshQueueSnapshot()
{
    if (queueSnapshot.size() != priorityMap.size()) {
        snapshotLock.beginWrite();
        queueSnapshot.clear();
        for (const auto& word : priorityMap)
            queueSnapshot.emplace(word.first, 0);
        snapshotLock.endWrite();
    }
    for (const auto& word : priorityMap) {
        uint64_t& count = queueSnapshot[word.first];
        if (word.second.size() > count)
            count = word.second.size();
    }
}

uint32_t JobSchedulerImp::countQueued(uint32_t level)
{
    // The priority map changes under the table lock, so it is read under it too.
    FScopedLock table(tableLock);
    snapshotLock.beginRead();
    uint64_t sum = 0;
    // Sums one level over the volumes from 0 up to the first without an entry; volume 2 at level 1
    // is word 0x20001.
    for (uint32_t volume = 0; volume < 65536; ++volume) {
        const uint32_t word = volume << 16 | level;
        if (priorityMap.find(word) == priorityMap.end())
            break;
        auto counted = queueSnapshot.find(word);
        if (counted != queueSnapshot.end()) {
            sum += counted->second;
            // Reading resets the peak, so the next call reports only what was queued since.
            counted->second = 0;
        }
    }
    snapshotLock.endRead();
    return static_cast<uint32_t>(sum);
}

void JobSchedulerImp::start()
{
    int32_t expected = 0;
    // Starts nest. Only the step from 0 to 1 creates the executer for volume 0 and starts the
    // threads, including those of executers added earlier.
    if (!runCount.compare_exchange_strong(expected, 1)) {
        runCount.fetch_add(1);
        return;
    }
    FScopedLock table(tableLock);
    if (JobExecuter* executer = JobExecuter::create(this, 0, 3)) {
        executer->setPriority(1);
        executers.push_back(executer);
    }
    for (JobExecuter* executer : executers)
        executer->startThread();
}

void JobSchedulerImp::addExecuter(uint16_t volume)
{
    FScopedLock table(tableLock);
    const uint32_t low = static_cast<uint32_t>(volume) << 16;
    // The upper bound is exclusive: volume 2 gets words 0x20000 to 0x20002.
    JobExecuter* executer = JobExecuter::create(this, low, low | 3);
    if (!executer)
        return;
    executer->setPriority(1);
    executers.push_back(executer);
    // If start() reaches the same executer at the same time, the started flag lets only one call
    // create the thread.
    if (runCount.load() > 0)
        executer->startThread();
}

bool JobSchedulerImp::anyExecuterCovers(uint32_t word)
{
    for (JobExecuter* executer : executers) {
        if (executer->isActive() && executer->covers(word))
            return true;
    }
    return false;
}

void JobSchedulerImp::stop()
{
    int32_t current = runCount.load();
    do {
        if (current <= 0)
            return;
    } while (!runCount.compare_exchange_weak(current, current - 1));
    if (current - 1 != 0)
        return;

    // Drain the queue while the executers make progress. Jobs that no running
    // executer covers, a paused execution, or a queue that has not moved for a
    // long time would otherwise keep this waiting for ever; such jobs stay
    // queued for the next start.
    int32_t lastTaken = taken.load();
    auto stallStart = std::chrono::steady_clock::now();
    for (;;) {
        bool runnable = false;
        {
            // Held for the scan only, since the executers need this lock to fetch the jobs being
            // waited for.
            FScopedLock table(tableLock);
            for (JobRecord* record : jobList) {
                if (anyExecuterCovers(record->priority.word)) {
                    runnable = true;
                    break;
                }
            }
        }
        if (!runnable || gLockToStopExecution.isPaused())
            break;
        const int32_t now = taken.load();
        // Each job taken restarts the stall timer, so a long queue may drain for longer than
        // drainStallWaitMs in total.
        if (now != lastTaken) {
            lastTaken = now;
            stallStart = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stallStart > std::chrono::milliseconds(drainStallWaitMs)) {
            break;
        }
        FThread::sleep(10);
    }
    stopExecuters();
}

void JobSchedulerImp::stopExecuters()
{
    std::vector<JobExecuter*> stopping;
    {
        FScopedLock table(tableLock);
        // The waiting below happens without the lock, because a thread still in its loop may need
        // it in fetchNextJob.
        stopping.swap(executers);
    }
    for (JobExecuter* executer : stopping)
        executer->requestStop();
    for (JobExecuter* executer : stopping) {
        if (executer->isActive())
            executer->waitForEnd(executerStopWaitMs);
        // A thread that has not ended keeps its own reference and ends later.
        executer->release();
    }
}

int32_t JobSchedulerImp::getExecuterCount()
{
    FScopedLock table(tableLock);
    return static_cast<int32_t>(executers.size());
}

int32_t JobSchedulerImp::getQueuedJobCount()
{
    FScopedLock table(tableLock);
    return static_cast<int32_t>(jobList.size());
}

} // namespace Scheduler
} // namespace synthcommon

void pauseJobExecution()
{
    synthcommon::Scheduler::JobSchedulerImp::gLockToStopExecution.pause();
}

void resumeJobExecution()
{
    synthcommon::Scheduler::JobSchedulerImp::gLockToStopExecution.resume();
}

bool compareExchange64(std::atomic<uint64_t>* address, uint64_t expected, uint64_t replacement)
{
    // expected is a copy, so the value found on failure is not passed back; a caller that retries
    // has to load it again.
    return address->compare_exchange_strong(expected, replacement);
}

double getTimeNanoseconds()
{
    // A double holds whole nanoseconds exactly up to 2^53, about 104 days of clock time; larger
    // values are rounded.
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
