#pragma once
// The library-wide dependents manager: holds every (object, dependent)
// relation and announces changes at once or deferred. Objects keep no list of
// their watchers; CmObject's dependents operations forward here.
//
// Dependents are called on the announcing (or flushing) thread without the
// manager's lock held, so they may call back into the manager. The manager
// holds no reference on anything it stores: dependents unregister before they
// are destroyed. A watched object that is destroyed drops its own pairs and
// deferred changes (CmObject's destructor sees the mark addDependent left).

#include "framework/core/CmObject.h"
#include "framework/core/CmTContainer.h"
#include "framework/core/FThread.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <thread>
#include <unordered_map>

struct FDeferredChange
{
    CmObject* object = nullptr;
    int32_t code = 0;
};

struct FDeferredChangeTraits
{
    static bool equal(const FDeferredChange& a, const FDeferredChange& b) { return a.object == b.object; }
    static int32_t compare(const FDeferredChange& a, const FDeferredChange& b)
    {
        return CmTElementTraits<CmObject*>::compare(a.object, b.object);
    }
};

// An announcement that is calling its dependents right now. The buffer lives
// in the announcing call; removers clear their entries in it.
struct FActiveNotification
{
    CmObject* object = nullptr;
    CmObject** dependents = nullptr;
    int32_t count = 0;
    // The dependent whose update runs right now, and the announcing thread:
    // a remover on another thread waits until that call has returned, so a
    // dependent is never called after its removal has completed.
    std::atomic<CmObject*>* calling = nullptr;
    std::thread::id thread;
};

struct FActiveNotificationTraits
{
    static bool equal(const FActiveNotification& a, const FActiveNotification& b)
    {
        return a.object == b.object && a.dependents == b.dependents;
    }
    static int32_t compare(const FActiveNotification& a, const FActiveNotification& b)
    {
        return CmTElementTraits<CmObject*>::compare(a.object, b.object);
    }
};

// The interface dependents service takes part in announcements, deferral and
// flushes once it has installed these entry points.
struct FPlugDependenciesHook
{
    bool (*notify)(CmObject* object, int32_t code) = nullptr;
    bool (*hasDependents)(CmObject* object) = nullptr;
    void (*flushDeferred)() = nullptr;
};

class FDependencies : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FDependencies, CmObject)

public:
    // One announcement calls at most this many dependents of its object.
    static constexpr int32_t kMaxNotified = 5000;

    FDependencies();
    // A new manager with copies of the relations and the deferred queue.
    FDependencies(const FDependencies& other);
    ~FDependencies() override;
    FDependencies& operator=(const FDependencies&) = delete;

    // The library-wide manager, made on first use; null once it was destroyed
    // at unload.
    static FDependencies* getInstance();

    // Installs (or with null removes) the interface dependents service's
    // entry points. The hook must stay valid while it is installed.
    static void setPlugDependenciesHook(const FPlugDependenciesHook* hook);

    // How many deferred changes (this manager's and the interface service's)
    // were delivered so far: a reader that saw the same count twice knows
    // no deferred change reached a dependent in between.
    static uint64_t deliveredDeferred();
    static void noteDeliveredDeferred();

    // False for a null argument or when the table cannot grow. The same pair
    // may be added more than once; it is then called once per copy.
    bool addDependent(CmObject* object, CmObject* dependent);
    // A null object removes the dependent everywhere; a null dependent removes
    // every dependent of the object. An object left without dependents loses
    // its deferred changes. False only when both are null.
    bool removeDependent(CmObject* object, CmObject* dependent);
    // Calls update(object, code) on each dependent in the order of addition.
    // True when at least one dependent (or interface dependent) was called.
    bool notifyDependents(CmObject* object, int32_t code);
    // Queues the change for the next flush, once per (object, code); an
    // object without dependents gets its onChanged at once instead.
    void queueDeferred(CmObject* object, int32_t code);
    // Delivers the queued changes of one object, or of all objects for null.
    // A change of an object that is announcing right now waits for the next
    // flush.
    void flushDeferred(CmObject* object = nullptr);
    void cancelDeferred(CmObject* object);
    // The object is being destroyed: its pairs and deferred changes go, and
    // a running announcement of it calls no further dependent.
    void objectDestroyed(CmObject* object);

    // The manager announces nothing about itself.
    void deferChanged(int32_t code = kChanged) override;

private:
    // The dependents of one object in the order of addition (copies kept),
    // and where each dependent's copies stand: adding and removing one take
    // the same time however many dependents the object has.
    struct Dependents
    {
        std::list<CmObject*> order;
        std::unordered_multimap<CmObject*, std::list<CmObject*>::iterator> places;
    };

    bool isBeingCalledElsewhere(CmObject* dependent) const;
    bool isAnnouncing(CmObject* object) const;
    // Under the lock.
    bool append(uintptr_t object, CmObject* dependent);
    bool hasDependents(const CmObject* object) const;
    void dropPairsOf(CmObject* object);
    void deliver(const FDeferredChange& change);
    void requeue(CmTLinkedList<FDeferredChange, FDeferredChangeTraits>& postponed);

    mutable FLock lock{"FLock"};
    std::unordered_map<uintptr_t, Dependents> watched;
    CmTLinkedList<FDeferredChange, FDeferredChangeTraits> deferred;
    // Set under the lock with each change queued; cleared by a flush that found none.
    std::atomic<bool> queuedAny{false};
    CmTLinkedList<FActiveNotification, FActiveNotificationTraits> active;
};
