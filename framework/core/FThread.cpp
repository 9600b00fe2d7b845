#include "framework/core/FThread.h"

#include "platform/System.h"

namespace {

using platform::ThreadPriority;

// Thread priority by level, in a process of normal priority class and in one
// of a higher class.
constexpr ThreadPriority kNormalClassPriorities[6] = {
    ThreadPriority::Idle,        ThreadPriority::BelowNormal, ThreadPriority::Normal,
    ThreadPriority::AboveNormal, ThreadPriority::Highest,     ThreadPriority::TimeCritical,
};
constexpr ThreadPriority kOtherClassPriorities[6] = {
    ThreadPriority::Idle,   ThreadPriority::Lowest,      ThreadPriority::BelowNormal,
    ThreadPriority::Normal, ThreadPriority::AboveNormal, ThreadPriority::TimeCritical,
};

} // namespace

// ---------------------------------------------------------------------------
// FThread

FThread::FThread() = default;

FThread::~FThread() = default;

uint32_t FThread::threadEntry(void* self)
{
    // A fault or an escaping exception ends the process; the program installs
    // its crash handler (a plug-in lives in a host's process and leaves the
    // host's handlers alone).
    return static_cast<FThread*>(self)->run();
}

void FThread::start(int32_t /*option*/, const char* threadName)
{
    running.store(true);
    name = threadName ? threadName : "";

    handle = platform::Thread::create(&FThread::threadEntry, this, name.c_str(), true);
    if (!handle)
        return;
    threadId = handle->id();
    // Applied before the body runs, through the virtual so that an override
    // takes part.
    setPriority(priorityLevel.load());
    handle->resume();
}

bool FThread::setPriority(int32_t level)
{
    priorityLevel.store(level);
    if (!handle)
        return true; // start applies it
    if (level < 0 || level > 5)
        return false;
    const platform::PriorityClass priorityClass = platform::processPriorityClass();
    const ThreadPriority priority = priorityClass == platform::PriorityClass::Normal ? kNormalClassPriorities[level]
                                                                                     : kOtherClassPriorities[level];
    return handle->setPriority(priority, priorityClass);
}

bool FThread::setAffinity(int32_t requested)
{
    processor.store(requested);
    if (!handle)
        return false;
    uint64_t processMask = 0;
    if (!platform::processAffinityMask(processMask))
        return false;
    uint64_t mask = 0;
    if (requested >= 0)
        mask = uint64_t{1} << (requested % 64);
    else if (requested == -1)
        mask = processMask;
    else
        return false;
    if ((mask & processMask) == 0)
        return false;
    return handle->setAffinity(mask);
}

bool FThread::setProAudio(bool enable, bool critical)
{
    bool reverted = false;
    if (schedulerTask) {
        reverted = schedulerTask->leave();
        schedulerTask.reset();
    }
    if (!enable)
        return reverted;
    schedulerTask = platform::RealtimeScheduling::enter(critical);
    return schedulerTask != nullptr;
}

bool FThread::waitForEnd(int32_t milliseconds)
{
    if (!running.load() || !handle)
        return true;
    return handle->wait(milliseconds < 0 ? platform::kInfinite : milliseconds);
}

void FThread::kill()
{
    if (!handle)
        return;
    handle->terminate();
    handle.reset();
}

bool FThread::setProcessPriority(bool high)
{
    platform::setProcessPriorityClass(high ? platform::PriorityClass::High : platform::PriorityClass::Normal);
    return true;
}

bool FThread::setPriorityBoost(bool /*enabled*/)
{
    return false;
}

void FThread::sleep(uint32_t milliseconds)
{
    platform::sleepMs(milliseconds);
}

// ---------------------------------------------------------------------------
// Locks and events

FLock::FLock(const char* /*name*/) {}

FRwLock::FRwLock(const char* /*name*/) {}

FEvent::FEvent(const char* /*name*/) : event(platform::Event::Reset::Auto, false) {}

FSemaphore::FSemaphore(int32_t initialCount) : semaphore(initialCount, platform::Semaphore::kMaxCount) {}

FBarrier::FBarrier(int32_t count) : parties(count) {}

void FBarrier::sync()
{
    if (inside.fetch_add(1) + 1 == parties)
        released.set();
    else
        released.wait(platform::kInfinite);
    if (inside.fetch_sub(1) == 1)
        released.reset();
}

// ---------------------------------------------------------------------------
// FThreadList

void FThreadList::clear()
{
    recordedCount = 0;
    newCount = 0;
}

int32_t FThreadList::listProcessThreads(int32_t* ids)
{
    platform::ThreadId found[kMaxRecorded];
    const int count = platform::listProcessThreads(found, kMaxRecorded);
    for (int i = 0; i < count; ++i)
        ids[i] = static_cast<int32_t>(found[i]);
    return count;
}

bool FThreadList::collectProcessThreads()
{
    recordedCount = listProcessThreads(recordedIds);
    return recordedCount >= 0;
}

void FThreadList::findNewThreads()
{
    int32_t fresh[kMaxRecorded];
    const int32_t freshCount = listProcessThreads(fresh);
    if (freshCount <= recordedCount)
        return;
    for (int32_t i = 0; i < freshCount && newCount < kMaxNew; ++i) {
        bool known = false;
        for (int32_t j = 0; j < recordedCount && !known; ++j)
            known = recordedIds[j] == fresh[i];
        if (!known)
            newIds[newCount++] = fresh[i];
    }
}

std::unique_ptr<platform::Thread> FThreadList::openThread(int32_t index) const
{
    if (index < 0 || index >= newCount)
        return nullptr;
    return platform::Thread::open(static_cast<platform::ThreadId>(newIds[index]));
}
