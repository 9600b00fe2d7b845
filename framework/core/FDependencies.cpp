#include "framework/core/FDependencies.h"

#include "framework/core/CmClassRecord.h"
#include "platform/IdlePath.h"

#include <atomic>
#include <iterator>
#include <memory>
#include <new>

CM_REGISTER_CLASS(FDependencies);

namespace {

// Constant-initialised, so valid before any static constructor runs. The
// manager itself is made on first use: the order in which the statics of
// different files are built is not defined.
std::atomic<FDependencies*> gInstance{nullptr};
std::atomic<bool> gInstanceGone{false};
std::atomic<const FPlugDependenciesHook*> gPlugHook{nullptr};
std::atomic<uint64_t> gDeliveredDeferred{0};

using ChangeList = CmTLinkedList<FDeferredChange, FDeferredChangeTraits>;

// Entries of an announcement's buffer are read by the announcing thread
// without the lock while removers on other threads clear them under it.
CmObject* loadEntry(CmObject** entry)
{
    return std::atomic_ref<CmObject*>(*entry).load(std::memory_order_acquire);
}

void clearEntry(CmObject** entry)
{
    std::atomic_ref<CmObject*>(*entry).store(nullptr, std::memory_order_seq_cst);
}

// Visits every element of a typed list in order.
template <class List, class Visit>
void forEach(const List& list, Visit visit)
{
    std::unique_ptr<typename List::Iterator> it(list.newIterator());
    while (it && !it->atEnd())
        visit(*it->next());
}

} // namespace

FDependencies::FDependencies() = default;

FDependencies::FDependencies(const FDependencies& other) : CmObject(other)
{
    FScopedLock guard(other.lock);
    for (const auto& [object, dependents] : other.watched)
        for (CmObject* dependent : dependents.order)
            append(object, dependent);
    forEach(other.deferred, [this](const FDeferredChange& change) { deferred.append(change); });
    queuedAny.store(true, std::memory_order_release);
}

FDependencies::~FDependencies()
{
    // From here on every CmObject takes the path without a manager. Queued
    // changes are dropped undelivered and no dependent is told.
    FDependencies* self = this;
    if (gInstance.compare_exchange_strong(self, nullptr))
        gInstanceGone.store(true);
}

TESSEL_IDLE_PATH FDependencies* FDependencies::getInstance()
{
    if (FDependencies* manager = gInstance.load(std::memory_order_acquire))
        return manager;
    if (gInstanceGone.load(std::memory_order_acquire))
        return nullptr; // destroyed at unload; never made again
    static FDependencies* const made = [] {
        static FDependencies global;
        gInstance.store(&global, std::memory_order_release);
        return &global;
    }();
    (void)made;
    return gInstance.load(std::memory_order_acquire);
}

TESSEL_IDLE_PATH uint64_t FDependencies::deliveredDeferred() { return gDeliveredDeferred.load(std::memory_order_relaxed); }

void FDependencies::noteDeliveredDeferred() { gDeliveredDeferred.fetch_add(1, std::memory_order_relaxed); }

void FDependencies::setPlugDependenciesHook(const FPlugDependenciesHook* hook)
{
    gPlugHook.store(hook, std::memory_order_release);
}

void FDependencies::deferChanged(int32_t) {}

bool FDependencies::append(uintptr_t object, CmObject* dependent)
{
    Dependents* dependents = nullptr;
    try {
        dependents = &watched[object];
        dependents->order.push_back(dependent);
    } catch (const std::bad_alloc&) {
        if (dependents && dependents->order.empty())
            watched.erase(object);
        return false;
    }
    try {
        dependents->places.emplace(dependent, std::prev(dependents->order.end()));
    } catch (const std::bad_alloc&) {
        dependents->order.pop_back();
        if (dependents->order.empty())
            watched.erase(object);
        return false;
    }
    return true;
}

bool FDependencies::hasDependents(const CmObject* object) const
{
    return watched.find(reinterpret_cast<uintptr_t>(object)) != watched.end();
}

bool FDependencies::isAnnouncing(CmObject* object) const
{
    bool found = false;
    forEach(active, [&](const FActiveNotification& record) { found = found || record.object == object; });
    return found;
}

bool FDependencies::addDependent(CmObject* object, CmObject* dependent)
{
    if (!object || !dependent)
        return false;
    FScopedLock guard(lock);
    object->objectFlags.fetch_or(CmObject::kWatchedFlag, std::memory_order_relaxed);
    return append(reinterpret_cast<uintptr_t>(object), dependent);
}

bool FDependencies::removeDependent(CmObject* object, CmObject* dependent)
{
    if (!object && !dependent)
        return false;
    FScopedLock guard(lock);

    // Running announcements skip the dependent from now on. One of them may
    // be inside the dependent's update on another thread: the caller may
    // destroy the dependent once this returns, so wait for that call to end.
    // The lock is let go meanwhile, since the update may need the manager
    // itself; an announcement that began meanwhile copied the pair, which is
    // still there, so its entry is cleared too before the pair goes.
    for (;;) {
        forEach(active, [&](const FActiveNotification& record) {
            if (object && record.object != object)
                return;
            for (int32_t i = 0; i < record.count; ++i) {
                if (loadEntry(&record.dependents[i]) == dependent)
                    clearEntry(&record.dependents[i]);
            }
        });
        if (!dependent || !isBeingCalledElsewhere(dependent))
            break;
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }

    if (!object) {
        // Everywhere; queued changes stay.
        for (auto it = watched.begin(); it != watched.end();) {
            Dependents& dependents = it->second;
            const auto [first, last] = dependents.places.equal_range(dependent);
            for (auto place = first; place != last; ++place)
                dependents.order.erase(place->second);
            dependents.places.erase(first, last);
            it = dependents.order.empty() ? watched.erase(it) : std::next(it);
        }
        return true;
    }

    if (!dependent) {
        dropPairsOf(object);
        cancelDeferred(object);
        return true;
    }

    bool othersRemain = false;
    if (auto it = watched.find(reinterpret_cast<uintptr_t>(object)); it != watched.end()) {
        Dependents& dependents = it->second;
        const auto [first, last] = dependents.places.equal_range(dependent);
        for (auto place = first; place != last; ++place)
            dependents.order.erase(place->second);
        dependents.places.erase(first, last);
        othersRemain = !dependents.order.empty();
        if (!othersRemain)
            watched.erase(it);
    }
    // Nobody left to tell: the object's deferred changes have no audience.
    if (!othersRemain)
        cancelDeferred(object);
    return true;
}

bool FDependencies::isBeingCalledElsewhere(CmObject* dependent) const
{
    const std::thread::id self = std::this_thread::get_id();
    bool found = false;
    forEach(active, [&](const FActiveNotification& record) {
        found = found || (record.thread != self && record.calling &&
                          record.calling->load(std::memory_order_seq_cst) == dependent);
    });
    return found;
}

bool FDependencies::notifyDependents(CmObject* object, int32_t code)
{
    if (!object)
        return false;

    // Filled under the lock; no zeroing, only the first count entries are used.
    CmObject* buffer[kMaxNotified];
    int32_t count = 0;
    std::atomic<CmObject*> calling{nullptr};
    {
        FScopedLock guard(lock);
        if (auto it = watched.find(reinterpret_cast<uintptr_t>(object)); it != watched.end()) {
            for (CmObject* dependent : it->second.order) {
                if (count == kMaxNotified)
                    break;
                buffer[count++] = dependent;
            }
            // Without the record (no memory) the announcement still runs,
            // only unprotected against dependents that leave meanwhile.
            active.prepend(FActiveNotification{object, buffer, count, &calling, std::this_thread::get_id()});
        }
    }

    for (int32_t i = 0; i < count; ++i) {
        CmObject* dependent = loadEntry(&buffer[i]);
        if (!dependent)
            continue;
        // Announce the call, then look again: a remover clears the entry
        // before it looks at `calling`, so one of the two sees the other.
        calling.store(dependent, std::memory_order_seq_cst);
        if (std::atomic_ref<CmObject*>(buffer[i]).load(std::memory_order_seq_cst) == dependent)
            dependent->update(object, code);
        calling.store(nullptr, std::memory_order_seq_cst);
    }

    if (count > 0) {
        FScopedLock guard(lock);
        active.remove(FActiveNotification{object, buffer, count, nullptr, {}});
    }

    bool plugCalled = false;
    if (const FPlugDependenciesHook* hook = gPlugHook.load(std::memory_order_acquire); hook && hook->notify)
        plugCalled = hook->notify(object, code);
    return count > 0 || plugCalled;
}

void FDependencies::queueDeferred(CmObject* object, int32_t code)
{
    if (!object)
        return;
    {
        FScopedLock guard(lock);
        bool heard = hasDependents(object);
        if (!heard) {
            const FPlugDependenciesHook* hook = gPlugHook.load(std::memory_order_acquire);
            heard = hook && hook->hasDependents && hook->hasDependents(object);
        }
        if (heard) {
            bool queued = false;
            forEach(deferred, [&](const FDeferredChange& change) {
                queued = queued || (change.object == object && change.code == code);
            });
            if (!queued) {
                deferred.append(FDeferredChange{object, code});
                queuedAny.store(true, std::memory_order_release);
            }
            return;
        }
    }
    // Nobody watches: the change is complete at once.
    object->onChanged();
}

void FDependencies::deliver(const FDeferredChange& change)
{
    if (notifyDependents(change.object, change.code))
        change.object->onChanged();
}

void FDependencies::requeue(ChangeList& postponed)
{
    if (postponed.isEmpty())
        return;
    FScopedLock guard(lock);
    while (!postponed.isEmpty()) {
        const FDeferredChange change = postponed.removeFirst();
        // Keep the queue free of duplicates: the same change may have been
        // queued again while it waited.
        bool queued = false;
        forEach(deferred, [&](const FDeferredChange& other) {
            queued = queued || (other.object == change.object && other.code == change.code);
        });
        if (!queued) {
            deferred.append(change);
            queuedAny.store(true, std::memory_order_release);
        }
    }
}

TESSEL_IDLE_PATH void FDependencies::flushDeferred(CmObject* object)
{
    ChangeList postponed;
    // Most flushes find nothing queued: the lock only after something was.
    for (bool look = queuedAny.load(std::memory_order_acquire); look;) {
        FDeferredChange change;
        bool busy = false;
        {
            FScopedLock guard(lock);
            if (object) {
                const int32_t index = deferred.indexOf(FDeferredChange{object, 0});
                if (index < 0)
                    break;
                change = *deferred.at(index);
                deferred.removeAt(index);
            } else {
                if (deferred.isEmpty()) {
                    queuedAny.store(false, std::memory_order_relaxed);
                    break;
                }
                change = deferred.removeFirst();
            }
            // An object in the middle of announcing gets this change after
            // that announcement, at the next flush.
            busy = isAnnouncing(change.object);
        }
        if (busy) {
            postponed.append(change);
        } else {
            noteDeliveredDeferred();
            deliver(change);
        }
    }

    if (!object) {
        if (const FPlugDependenciesHook* hook = gPlugHook.load(std::memory_order_acquire); hook && hook->flushDeferred)
            hook->flushDeferred();
    }
    requeue(postponed);
}

void FDependencies::cancelDeferred(CmObject* object)
{
    if (!object)
        return;
    FScopedLock guard(lock);
    while (deferred.remove(FDeferredChange{object, 0})) {
    }
}

void FDependencies::objectDestroyed(CmObject* object)
{
    if (!object)
        return;
    FScopedLock guard(lock);
    // Nobody is told about the object any more; a call already running on
    // another thread is that caller's race with the destruction.
    forEach(active, [&](const FActiveNotification& record) {
        if (record.object != object)
            return;
        for (int32_t i = 0; i < record.count; ++i)
            clearEntry(&record.dependents[i]);
    });
    dropPairsOf(object);
    cancelDeferred(object);
}

void FDependencies::dropPairsOf(CmObject* object)
{
    watched.erase(reinterpret_cast<uintptr_t>(object));
}
