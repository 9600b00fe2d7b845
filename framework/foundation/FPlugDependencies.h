#pragma once
// Dependents of objects known only through FUnknown: plug-in style objects
// that are no CmObject, and their watchers. One library-wide service; what
// concerns CmObjects goes to FDependencies, which in turn calls this service
// when it announces, defers or flushes, so one object can be watched through
// both mechanisms at once.
//
// Lock order: the FDependencies lock before this service's lock. The service
// never calls into FDependencies, nor any dependent, while it holds its lock.
// Dependents are called without the lock; removing a dependent waits until
// notifications running on other threads are no longer inside its update, so
// its owner may destroy it once removeDependent returns.

#include "framework/core/CmObject.h"
#include "framework/core/CmTContainer.h"
#include "framework/core/FThread.h"

#include <atomic>
#include <cstdint>
#include <thread>

// A watcher of interface objects.
class IPlugDependent : public FUnknown
{
public:
    virtual void update(FUnknown* changedObject, int32_t code) = 0;

protected:
    ~IPlugDependent() = default;
};

class IPlugDependencies : public FUnknown
{
public:
    static constexpr FUID kIID{0xF5246D56, 0x86544D60, 0xB026AFB5, 0x7B697B37};

    // 1 when the object has no identity; else 0.
    virtual tresult addDependent(FUnknown* object, IPlugDependent* dependent) = 0;
    virtual tresult removeDependent(FUnknown* object, IPlugDependent* dependent) = 0;
    // Announces now; a CmObject announces through its own changed().
    virtual tresult changed(FUnknown* object, int32_t code) = 0;
    // Queued for the next flush of all deferred changes.
    virtual tresult deferChanged(FUnknown* object, int32_t code) = 0;

protected:
    ~IPlugDependencies() = default;
};

// A relation: the identity key of the watched object and its watcher.
struct FPlugDependencyPair
{
    uintptr_t key = 0;
    IPlugDependent* dependent = nullptr;
};

struct FPlugDependencyPairTraits
{
    static bool equal(const FPlugDependencyPair& a, const FPlugDependencyPair& b) { return a.key == b.key; }
    static int32_t compare(const FPlugDependencyPair& a, const FPlugDependencyPair& b)
    {
        return a.key < b.key ? -1 : (b.key < a.key ? 1 : 0);
    }
};

// A queued change; the queue holds one reference on the object per entry.
struct FPlugDeferredChange
{
    FUnknown* key = nullptr;
    int32_t code = 0;
};

struct FPlugDeferredChangeTraits
{
    static bool equal(const FPlugDeferredChange& a, const FPlugDeferredChange& b) { return a.key == b.key; }
    static int32_t compare(const FPlugDeferredChange& a, const FPlugDeferredChange& b)
    {
        return CmTElementTraits<FUnknown*>::compare(a.key, b.key);
    }
};

// A notification that is calling its dependents right now; it lives on the
// notifying thread's stack. Removers clear their entries in its buffer so it
// skips them, and wait while it is inside the removed dependent's update.
struct FPlugActiveNotification
{
    uintptr_t key = 0;
    IPlugDependent** dependents = nullptr;
    int32_t count = 0;
    std::thread::id thread;
    std::atomic<IPlugDependent*> inCall{nullptr};
};

class FPlugDependencies : public IPlugDependencies
{
public:
    static constexpr int32_t kBucketCount = 16;
    // One notification calls at most this many dependents.
    static constexpr int32_t kMaxNotified = 5000;

    // The service, made on first use (once, whichever threads ask); null only
    // when memory runs out.
    static FPlugDependencies* instance();
    // Destroys the service if it exists (shut-down): queued changes are dropped
    // undelivered and keep their references, since the objects may be gone.
    static void destroyInstance();

    // The identity of an object: the CmObject behind it, or else the pointer
    // its FUnknown id answers; 0 when it answers neither.
    static uintptr_t identityKey(FUnknown* object);

    // Not reference counted: addRef and release answer 1.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    tresult addDependent(FUnknown* object, IPlugDependent* dependent) override;
    tresult removeDependent(FUnknown* object, IPlugDependent* dependent) override;
    tresult changed(FUnknown* object, int32_t code) override;
    tresult deferChanged(FUnknown* object, int32_t code) override;

    // Calls update(key, code) on the key's dependents in order of addition,
    // without the lock held. True when at least one was called.
    bool notify(uintptr_t key, int32_t code);
    bool hasDependents(uintptr_t key) const;
    // Delivers every queued change, also those queued meanwhile.
    void flushDeferred();

    FPlugDependencies(const FPlugDependencies&) = delete;
    FPlugDependencies& operator=(const FPlugDependencies&) = delete;

private:
    FPlugDependencies() = default;
    virtual ~FPlugDependencies();

    using Bucket = CmTSortedArray<FPlugDependencyPair, FPlugDependencyPairTraits>;
    using ChangeList = CmTLinkedList<FPlugDeferredChange, FPlugDeferredChangeTraits>;

    static int32_t bucketIndex(uintptr_t key) { return int32_t((key >> 8) & 0xF); }
    Bucket& bucketOf(uintptr_t key) { return buckets[bucketIndex(key)]; }
    const Bucket& bucketOf(uintptr_t key) const { return buckets[bucketIndex(key)]; }
    static int32_t firstPairIndex(const Bucket& bucket, uintptr_t key);
    // True while a notification on another thread is inside the dependent's update.
    bool isBeingCalled(uintptr_t key, IPlugDependent* dependent) const;

    mutable FLock lock{"FLock"};
    Bucket buckets[kBucketCount];
    ChangeList deferred;
    // Set under the lock with each change queued; cleared by a flush that found none.
    std::atomic<bool> queuedAny{false};
    CmTLinkedList<FPlugActiveNotification*> active;
};
