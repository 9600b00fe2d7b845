#pragma once
// The queue of jobs waiting for a worker thread: a doubly linked list of job
// records with a lock of its own, so posting threads and the worker never see
// a half-linked node.

#include <cstdint>

#include "framework/core/FThread.h"
#include "framework/foundation/CmTDLinkedList.h"

struct FWorkerJobRecord;

class FJobQueue
{
public:
    FJobQueue() : lock("FLock") {}
    // Frees the nodes still queued, not the records they point to.
    ~FJobQueue() = default;
    FJobQueue(const FJobQueue&) = delete;
    FJobQueue& operator=(const FJobQueue&) = delete;

    // False, with the queue unchanged, when no node can be allocated.
    bool appendJob(FWorkerJobRecord* record);
    bool prependJob(FWorkerJobRecord* record);
    // The record taken out of that end; null when the queue is empty.
    FWorkerJobRecord* popFront();
    FWorkerJobRecord* popBack();

    int32_t count();

    // Re-entrant: a holder may call the operations above.
    FLock& getLock() { return lock; }

private:
    CmTDLinkedList<FWorkerJobRecord*> jobs;
    FLock lock;
};
