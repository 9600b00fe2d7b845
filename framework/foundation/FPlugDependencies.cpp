/*
 * Announces changes of objects known only by an interface pointer to the watchers registered for
 * them, either at once or queued until a flush. An object is reduced to an address key, the key
 * picks one of sixteen sorted buckets, and the pairs with that key name the watchers. A
 * notification copies those watchers to its own stack, publishes a record of itself and calls them
 * unlocked; removal edits the copies through that record and waits on it. Buckets, queue and
 * records share one lock, while a global pointer and a hook table connect the service to
 * FDependencies.
 */
#include "framework/foundation/FPlugDependencies.h"

#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Constant-initialised: valid before any static constructor runs.
std::atomic<FPlugDependencies*> gService{nullptr};
std::mutex gServiceCreation;

// Entries of a running notification's buffer are read by the notifying
// thread without the lock while removers on other threads clear them under
// it. Sequentially consistent, paired with the notification's in-call mark:
// either the notifier sees the cleared entry, or the remover sees the mark.
IPlugDependent* loadEntry(IPlugDependent** entry)
{
    return std::atomic_ref<IPlugDependent*>(*entry).load(std::memory_order_seq_cst);
}

void clearEntry(IPlugDependent** entry)
{
    std::atomic_ref<IPlugDependent*>(*entry).store(nullptr, std::memory_order_seq_cst);
}

template <class List, class Visit>
void forEach(const List& list, Visit visit)
{
    std::unique_ptr<typename List::Iterator> it(list.newIterator());
    while (it && !it->atEnd())
        visit(*it->next());
}

CmObject* asCmObject(FUnknown* object)
{
    CmObject* cm = cmObjectOf(object);
    return cm && cm->isTypeOf("CmObject") ? cm : nullptr;
}

// The entry points FDependencies calls; they reach the service only while it
// exists.
bool hookNotify(CmObject* object, int32_t code)
{
    // Acquire pairs with the release store in instance(), so a caller that sees the pointer also
    // sees the finished service. Once destroyInstance has put null there, the hook answers false.
    FPlugDependencies* service = gService.load(std::memory_order_acquire);
    return service && service->notify(reinterpret_cast<uintptr_t>(object), code);
}

bool hookHasDependents(CmObject* object)
{
    FPlugDependencies* service = gService.load(std::memory_order_acquire);
    return service && service->hasDependents(reinterpret_cast<uintptr_t>(object));
}

void hookFlushDeferred()
{
    if (FPlugDependencies* service = gService.load(std::memory_order_acquire))
        service->flushDeferred();
}

constexpr FPlugDependenciesHook kHook{&hookNotify, &hookHasDependents, &hookFlushDeferred};

FUnknown* createService()
{
    return FPlugDependencies::instance();
}

bool registerService()
{
    registerHostClass(IPlugDependencies::kIID, &createService);
    return true;
}

bool destroyService()
{
    FPlugDependencies::destroyInstance();
    return true;
}

FInitializer serviceInitializer(&registerService, "FPlugDependencies");
FTerminator serviceTerminator(&destroyService, "FPlugDependencies");

} // namespace

FPlugDependencies* FPlugDependencies::instance()
{
    if (FPlugDependencies* service = gService.load(std::memory_order_acquire))
        return service;
    std::lock_guard<std::mutex> guard(gServiceCreation);
    // Second look under the mutex: two threads may both have read null above, and the later one
    // must find the service the earlier one made instead of making another.
    if (FPlugDependencies* service = gService.load(std::memory_order_acquire))
        return service;
    auto* service = new (std::nothrow) FPlugDependencies;
    if (!service)
        return nullptr;
    gService.store(service, std::memory_order_release);
    // Set after the pointer is published, because the hook functions look the service up through
    // gService and would answer false before that.
    FDependencies::setPlugDependenciesHook(&kHook);
    return service;
}

void FPlugDependencies::destroyInstance()
{
    std::lock_guard<std::mutex> guard(gServiceCreation);
    FPlugDependencies* service = gService.exchange(nullptr, std::memory_order_acq_rel);
    if (!service)
        return;
    FDependencies::setPlugDependenciesHook(nullptr);
    delete service;
}

FPlugDependencies::~FPlugDependencies() = default;

// An object may hand out different pointers for different interfaces, but must answer the same one
// for kFUnknownIID, so the key is equal whichever interface the caller holds.
uintptr_t FPlugDependencies::identityKey(FUnknown* object)
{
    if (!object)
        return 0;
    if (CmObject* cm = asCmObject(object))
        return reinterpret_cast<uintptr_t>(cm);
    void* unknown = nullptr;
    if (object->queryInterface(kFUnknownIID, &unknown) == kResultOk && unknown) {
        // The query added a reference, given back at once: the key is a bare address and does not
        // keep the object alive.
        object->release();
        return reinterpret_cast<uintptr_t>(unknown);
    }
    return 0;
}

tresult FPlugDependencies::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == IPlugDependencies::kIID) {
        *object = static_cast<IPlugDependencies*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// Binary search lands on some match, then walks left to the first, since callers read on from
// there until the key changes. With keys 5, 7, 7, 7, 9 and key 7 the first mid is 2, a match, and
// the walk stops at 1. -1 means the key is absent.
int32_t FPlugDependencies::firstPairIndex(const Bucket& bucket, uintptr_t key)
{
    const int32_t count = bucket.count();
    if (count == 0)
        return -1;
    const FPlugDependencyPair* pairs = bucket.at(0);
    int32_t lo = 0;
    int32_t hi = count - 1;
    while (lo <= hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (pairs[mid].key == key) {
            while (mid > 0 && pairs[mid - 1].key == key)
                --mid;
            return mid;
        }
        if (pairs[mid].key > key)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

tresult FPlugDependencies::addDependent(FUnknown* object, IPlugDependent* dependent)
{
    const uintptr_t key = identityKey(object);
    if (!key)
        return kResultFalse;
    // A null watcher could only crash the next notification.
    if (!dependent)
        return kResultFalse;
    FScopedLock guard(lock);
    // A bucket that cannot grow loses the pair; the answer stays 0.
    bucketOf(key).add(FPlugDependencyPair{key, dependent});
    return kResultOk;
}

// Blanks the dependent in the copies that running notifications hold, takes its pair out of the
// bucket, then waits unlocked for an update in progress. The caller must not hold a lock that this
// update needs, or the wait never ends.
tresult FPlugDependencies::removeDependent(FUnknown* object, IPlugDependent* dependent)
{
    const uintptr_t key = identityKey(object);
    if (!key)
        return kResultFalse;

    ChangeList dropped;
    {
        FScopedLock guard(lock);
        forEach(active, [&](FPlugActiveNotification* record) {
            if (record->key != key)
                return;
            for (int32_t i = 0; i < record->count; ++i) {
                if (loadEntry(&record->dependents[i]) == dependent)
                    clearEntry(&record->dependents[i]);
            }
        });

        // Bits 8 to 11 of the key choose the bucket: 0x12340 shifted right by 8 is 0x123, whose
        // last hex digit gives bucket 3.
        Bucket& bucket = bucketOf(key);
        const int32_t first = firstPairIndex(bucket, key);
        if (first >= 0) {
            for (int32_t i = first; i < bucket.count() && bucket.at(i)->key == key; ++i) {
                if (bucket.at(i)->dependent == dependent) {
                    bucket.removeAt(i);
                    break;
                }
            }
        }
        // Nobody left to tell: the queued changes of the object have no audience.
        if (firstPairIndex(bucket, key) < 0) {
            // Runs backwards so that removeAt does not shift entries still to be looked at.
            // Prepending restores queue order: entries at 1 and 4 are released as 1, then 4.
            for (int32_t i = deferred.count() - 1; i >= 0; --i) {
                const FPlugDeferredChange change = *deferred.at(i);
                if (reinterpret_cast<uintptr_t>(change.key) == key) {
                    deferred.removeAt(i);
                    dropped.prepend(change);
                }
            }
        }
    }
    // Given back outside the lock: a release may destroy the object.
    while (!dropped.isEmpty())
        dropped.removeFirst().key->release();

    // An update already under way on another thread is let finish.
    for (int32_t spins = 0; isBeingCalled(key, dependent); ++spins) {
        if (spins < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return kResultOk;
}

// Passes over records of the calling thread: a dependent that removes itself from inside its own
// update would otherwise wait for itself forever.
bool FPlugDependencies::isBeingCalled(uintptr_t key, IPlugDependent* dependent) const
{
    const std::thread::id self = std::this_thread::get_id();
    bool busy = false;
    FScopedLock guard(lock);
    forEach(active, [&](FPlugActiveNotification* record) {
        busy = busy || (record->key == key && record->thread != self &&
                        record->inCall.load(std::memory_order_seq_cst) == dependent);
    });
    return busy;
}

tresult FPlugDependencies::changed(FUnknown* object, int32_t code)
{
    if (CmObject* cm = asCmObject(object)) {
        cm->changed(code);
        return kResultOk;
    }
    const uintptr_t key = identityKey(object);
    if (!key)
        return kResultFalse;
    notify(key, code);
    return kResultOk;
}

bool FPlugDependencies::notify(uintptr_t key, int32_t code)
{
    if (!key)
        return false;

    // Filled under the lock; only the first count entries are used.
    IPlugDependent* buffer[kMaxNotified];
    // The buffer above takes 5000 pointers, 40,000 bytes of stack with 8-byte pointers, and a
    // nested notification started from inside an update adds as much again.
    FPlugActiveNotification record;
    record.key = key;
    record.dependents = buffer;
    record.thread = std::this_thread::get_id();
    {
        FScopedLock guard(lock);
        const Bucket& bucket = bucketOf(key);
        const int32_t first = firstPairIndex(bucket, key);
        if (first >= 0) {
            const FPlugDependencyPair* pairs = bucket.at(0);
            for (int32_t i = first; i < bucket.count() && pairs[i].key == key && record.count < kMaxNotified; ++i)
                buffer[record.count++] = pairs[i].dependent;
            // Without the record (no memory) the notification still runs,
            // only unprotected against dependents that leave meanwhile.
            active.prepend(&record);
        }
    }

    auto* changedObject = reinterpret_cast<FUnknown*>(key);
    // Dependents added during the round are not in the copy and hear only later changes.
    for (int32_t i = 0; i < record.count; ++i) {
        IPlugDependent* dependent = loadEntry(&buffer[i]);
        if (!dependent)
            continue;
        record.inCall.store(dependent, std::memory_order_seq_cst);
        // Removed between the two reads: its owner may already be destroying it.
        if (loadEntry(&buffer[i]) == dependent)
            dependent->update(changedObject, code);
        record.inCall.store(nullptr, std::memory_order_seq_cst);
    }

    if (record.count > 0) {
        // The list holds the address of a stack object, so the record must leave it before this
        // function returns. A count above 0 is exactly the case in which it was prepended.
        FScopedLock guard(lock);
        active.remove(&record);
    }
    return record.count > 0;
}

bool FPlugDependencies::hasDependents(uintptr_t key) const
{
    FScopedLock guard(lock);
    return firstPairIndex(bucketOf(key), key) >= 0;
}

tresult FPlugDependencies::deferChanged(FUnknown* object, int32_t code)
{
    if (CmObject* cm = asCmObject(object)) {
        if (FDependencies* manager = FDependencies::getInstance())
            manager->queueDeferred(cm, code);
        else
            cm->onChanged();
        return kResultOk;
    }
    const uintptr_t key = identityKey(object);
    if (!key)
        return kResultFalse;

    FScopedLock guard(lock);
    if (firstPairIndex(bucketOf(key), key) < 0)
        return kResultOk;
    // The same key and code wait only once: code 3 deferred twice is delivered once, while codes 3
    // and 4 make two entries.
    bool queued = false;
    forEach(deferred, [&](const FPlugDeferredChange& change) {
        queued = queued || (reinterpret_cast<uintptr_t>(change.key) == key && change.code == code);
    });
    if (queued)
        return kResultOk;
    // Taken before the append so that the entry has its reference from the start. flushDeferred or
    // removeDependent gives it back, or the release below when the queue cannot grow.
    object->addRef();
    if (!deferred.append(FPlugDeferredChange{reinterpret_cast<FUnknown*>(key), code}))
        object->release();
    else
        queuedAny.store(true, std::memory_order_release);
    return kResultOk;
}

void FPlugDependencies::flushDeferred()
{
    // Most flushes find nothing queued: the lock only after something was.
    while (queuedAny.load(std::memory_order_acquire)) {
        FPlugDeferredChange change;
        {
            FScopedLock guard(lock);
            if (deferred.isEmpty()) {
                // Cleared under the same lock that covers queueing, so a change cannot slip in
                // between the empty check and the clear and be left unnoticed.
                queuedAny.store(false, std::memory_order_relaxed);
                return;
            }
            // Taken out one at a time, as delivery runs unlocked and a dependent may queue or drop
            // changes meanwhile.
            change = deferred.removeFirst();
        }
        FDependencies::noteDeliveredDeferred();
        changed(change.key, change.code);
        change.key->release();
    }
}
