/*
 * Runs posted jobs on one thread: callers put records into a locked queue and signal an event, and
 * run() pops them one by one, waiting on that event when the queue is empty. Pausing parks the
 * thread on a second event between jobs. terminate() sets the stop flag, cancels what is left,
 * wakes both waits, joins the thread and deletes the object, so no call may follow it.
 */
#include "framework/foundation/FWorkerThread.h"

#include <new>

FWorkerThread::FWorkerThread(const char* name, int32_t priorityLevel) : level(priorityLevel), workerName(name)
{
    setPriority(priorityLevel);
}

FWorkerThread::~FWorkerThread()
{
    while (FWorkerJobRecord* record = queue.popFront())
        delete record;
}

bool FWorkerThread::post(IWorkerJob* job, intptr_t value)
{
    return enqueue(job, value, false);
}

bool FWorkerThread::postFirst(IWorkerJob* job, intptr_t value)
{
    return enqueue(job, value, true);
}

bool FWorkerThread::enqueue(IWorkerJob* job, intptr_t value, bool atFront)
{
    if (!job || stopRequested.load())
        return false;
    auto* record = new (std::nothrow) FWorkerJobRecord{job, value};
    if (!record)
        return false;
    if (!(atFront ? queue.prependJob(record) : queue.appendJob(record))) {
        delete record;
        return false;
    }
    if (notStarted.load()) {
        std::lock_guard<std::mutex> guard(controlLock);
        // Two first posts at once start one thread.
        if (notStarted.exchange(false)) {
            // start applies the stored level before the body runs.
            start(0, kThreadName);
            if (!atFront)
                setPriority(level);
        }
    }
    postedEvent.signal();
    return true;
}

void FWorkerThread::pause()
{
    std::lock_guard<std::mutex> guard(controlLock);
    if (paused.load())
        return;
    // Reset before the flag is set: a worker that sees the flag must not run through its wait on a
    // signal left by an earlier resume.
    resumeEvent.reset();
    paused.store(true);
}

void FWorkerThread::resume()
{
    std::lock_guard<std::mutex> guard(controlLock);
    if (!paused.load())
        return;
    paused.store(false);
    resumeEvent.signal();
}

void FWorkerThread::terminate()
{
    {
        std::lock_guard<std::mutex> guard(controlLock);
        stopRequested.store(true);
        paused.store(false);
    }
    {
        FScopedLock scope(queue.getLock());
        if (current)
            current->job->cancel();
        while (FWorkerJobRecord* record = queue.popFront()) {
            record->job->cancel();
            record->job->release();
            delete record;
        }
    }
    postedEvent.signal();
    // Straight to the event: the paused flag is already clear, so resume()
    // would not wake a worker that is waiting for it.
    resumeEvent.signal();
    waitForEnd(-1);
    delete this;
}

uint32_t FWorkerThread::run()
{
    while (!stopRequested.load()) {
        FWorkerJobRecord* record = nullptr;
        {
            // Popping and setting current under one lock means terminate finds the record either
            // in the queue or in current, so its job does not miss the cancel.
            FScopedLock scope(queue.getLock());
            record = queue.popFront();
            current = record;
        }
        if (record) {
            // The queue's lock is free while the job runs; terminate needs it to cancel this very
            // job.
            record->job->run(record->value);
            {
                // Released under the lock, so terminate cannot call cancel on a job that is
                // already gone.
                FScopedLock scope(queue.getLock());
                if (current) {
                    current->job->release();
                    delete current;
                    current = nullptr;
                }
            }
            if (paused.load() && !stopRequested.load())
                resumeEvent.wait();
        } else if (!stopRequested.load()) {
            postedEvent.wait();
        }
    }
    return 0;
}
