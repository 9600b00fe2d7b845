#pragma once
// A thread of its own that runs posted jobs one after another, in queue
// order. The thread starts with the first post. A client can pause the worker
// after the job under way, resume it, and finally terminate it: what waits is
// cancelled, the job under way is asked to stop, and the thread is joined.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "framework/core/FString.h"
#include "framework/core/FThread.h"
#include "framework/foundation/FJobQueue.h"

class IWorkerJob
{
public:
    // Does the work, on the worker thread.
    virtual void run(intptr_t value) = 0;
    // The worker is done with the job: it destroys itself or drops a reference.
    virtual void release() = 0;
    // Asks the job to stop as soon as it can. May come from another thread
    // while run is under way, or for a job that never ran (release follows).
    virtual void cancel() = 0;

protected:
    ~IWorkerJob() = default;
};

class IWorkerQueue
{
public:
    // True when the job was queued; false leaves the job with the caller.
    virtual bool post(IWorkerJob* job, intptr_t value) = 0;
    // Ends and destroys the worker; the caller must not use it afterwards.
    virtual void terminate() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

protected:
    ~IWorkerQueue() = default;
};

// A queued job and the value handed to it when it runs.
struct FWorkerJobRecord
{
    IWorkerJob* job;
    intptr_t value;
};

class FWorkerThread : public FThread, public IWorkerQueue
{
public:
    static constexpr const char* kThreadName = "Worker Thread";

    // Nothing starts yet; the level (0..5) is applied when the thread starts.
    FWorkerThread(const char* name, int32_t priorityLevel);

    // At the end of the queue.
    bool post(IWorkerJob* job, intptr_t value) override;
    // At the front of the queue, ahead of every job waiting.
    virtual bool postFirst(IWorkerJob* job, intptr_t value);
    // Takes effect after the job under way.
    void pause() override;
    void resume() override;
    // Cancels the current job and every waiting one (those get release too and
    // never run), then waits for the thread to end however long the current
    // job takes: a thread killed mid-job could leave any lock it holds taken.
    // Not to be called from one of the worker's own jobs.
    void terminate() override;

    const char* getName() const override { return workerName.text(); }
    bool isPaused() const { return paused.load(); }

protected:
    // Only terminate destroys a worker. Records still queued are freed
    // without calling their jobs.
    ~FWorkerThread() override;

    uint32_t run() override;

private:
    bool enqueue(IWorkerJob* job, intptr_t value, bool atFront);

    FEvent postedEvent;
    FEvent resumeEvent;
    FJobQueue queue;
    std::mutex controlLock; // one start; pause and resume in turn
    std::atomic<bool> notStarted{true};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> paused{false};
    int32_t level;
    FWorkerJobRecord* current = nullptr; // guarded by the queue's lock
    FString workerName;
};
