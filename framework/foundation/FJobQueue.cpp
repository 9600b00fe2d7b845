/*
 * Runs each list operation under the queue's own lock. In both pops the emptiness test and the
 * removal share one hold, so no other thread can take the last record in between.
 */
#include "framework/foundation/FJobQueue.h"

bool FJobQueue::appendJob(FWorkerJobRecord* record)
{
    FScopedLock scope(lock);
    return jobs.append(record);
}

bool FJobQueue::prependJob(FWorkerJobRecord* record)
{
    FScopedLock scope(lock);
    return jobs.prepend(record);
}

FWorkerJobRecord* FJobQueue::popFront()
{
    FScopedLock scope(lock);
    return jobs.isEmpty() ? nullptr : jobs.popFront();
}

FWorkerJobRecord* FJobQueue::popBack()
{
    FScopedLock scope(lock);
    return jobs.isEmpty() ? nullptr : jobs.popBack();
}

int32_t FJobQueue::count()
{
    FScopedLock scope(lock);
    return jobs.count();
}
