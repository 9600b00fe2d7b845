/*
 * Tests a service that tells watchers about changes of objects known to it by interface. Watchers
 * are stored under an object's identity; changed tells them at once, while deferChanged queues the
 * change until FDependencies flushes it. PlugObject counts its references and PlugWatcher logs its
 * updates, so the tests can see who was told, in which order, and what the queue still holds. The
 * service is one object shared by the tests while the watchers are local, so a test must remove
 * what it added before they go out of scope.
 */
#include "framework/foundation/FPlugDependencies.h"

#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace fplugdependenciestest {

namespace {

constexpr FUID kOtherFaceIID{0x11111111, 0x22222222, 0x33333333, 0x44444444};

// A second interface derived from FUnknown, so PlugObject contains two FUnknown parts at different
// addresses.
class IOtherFace : public FUnknown
{
public:
    virtual int32_t value() = 0;

protected:
    // Protected and not virtual, so outside code can't delete an object through this face.
    ~IOtherFace() = default;
};

class IMainFace : public FUnknown
{
protected:
    ~IMainFace() = default;
};

// A plug-in style object: no CmObject, two faces, one identity.
class PlugObject : public IMainFace, public IOtherFace
{
public:
    // Whichever face is asked, kFUnknownIID yields the same IMainFace pointer. That constant
    // answer is the object's identity; if it depended on the face, watchers of one object would
    // end up under two keys.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == kFUnknownIID) {
            *object = unknown();
        } else if (iid == kOtherFaceIID) {
            *object = static_cast<IOtherFace*>(this);
        } else {
            *object = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    // Deletes nothing, since the tests keep the object on the stack and read count afterwards.
    uint32_t release() override { return uint32_t(--count); }
    int32_t value() override { return 7; }

    // The cast names one base, because a direct conversion to FUnknown would be ambiguous.
    FUnknown* unknown() { return static_cast<IMainFace*>(this); }
    IOtherFace* other() { return static_cast<IOtherFace*>(this); }

    std::atomic<int32_t> count{1};
};

// Answers no interface at all: it has no identity.
class Faceless : public FUnknown
{
public:
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
};

struct Update
{
    // Untyped, so that both kinds of watcher fit into one log.
    const void* dependent;
    const FUnknown* object;
    int32_t code;
    bool operator==(const Update&) const = default;
};

// The reference counts are constant, so a reference does not keep a watcher alive. It has to be
// removed from the service before it is destroyed.
class PlugWatcher final : public IPlugDependent
{
public:
    explicit PlugWatcher(std::vector<Update>* log = nullptr) : log(log) {}
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void update(FUnknown* changedObject, int32_t code) override
    {
        ++updates;
        if (log)
            log->push_back({this, changedObject, code});
        // Runs after the log entry is written, so a callback that removes watchers or queues
        // changes can't disturb the order of the log.
        if (onUpdate)
            onUpdate();
    }
    std::vector<Update>* log;
    std::function<void()> onUpdate;
    // Atomic because several threads may notify the same watcher at once.
    std::atomic<int> updates{0};
};

class CmWatcher : public CmObject
{
public:
    explicit CmWatcher(std::vector<Update>* log) : log(log) {}
    void update(CmObject* sender, int32_t code) override { log->push_back({this, sender, code}); }
    std::vector<Update>* log;
};

class Watched : public CmObject
{
public:
    // Counts runs of the object's own hook, apart from what its watchers are told.
    void onChanged() override { ++changes; }
    int changes = 0;
};

class FPlugDependenciesTest : public testing::Test
{
protected:
    FPlugDependencies* service = FPlugDependencies::instance();
    std::vector<Update> log;
};

} // namespace

TEST_F(FPlugDependenciesTest, ServiceIsOneUncountedObjectReachableByItsId)
{
    ASSERT_NE(service, nullptr);
    // The constant 1 shows that no count is kept.
    EXPECT_EQ(service->addRef(), 1u);
    EXPECT_EQ(service->release(), 1u);

    void* face = nullptr;
    EXPECT_EQ(service->queryInterface(IPlugDependencies::kIID, &face), kResultOk);
    EXPECT_EQ(face, static_cast<IPlugDependencies*>(service));
    EXPECT_EQ(service->queryInterface(kFUnknownIID, &face), kResultOk);
    EXPECT_EQ(service->queryInterface(kOtherFaceIID, &face), kNoInterface);
    EXPECT_EQ(face, nullptr);

    // Registration is one of the start-up steps, so runAll must come before the service is
    // requested by its id.
    EXPECT_TRUE(FInitializer::runAll());
    FUnknown* made = createHostClassInstance(IPlugDependencies::kIID);
    EXPECT_EQ(made, static_cast<FUnknown*>(service)) << "registered as host class at start-up";

    std::vector<std::thread> threads;
    // The threads write to separate elements and the vector keeps its size, so no lock is needed;
    // the joins come before the elements are read.
    std::vector<FPlugDependencies*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = FPlugDependencies::instance(); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<FPlugDependencies*>(seen.begin(), seen.end()), std::set<FPlugDependencies*>{service});
}

TEST_F(FPlugDependenciesTest, AnyFaceOfAnObjectReachesItsDependents)
{
    PlugObject object;
    PlugWatcher a(&log), b(&log);
    // Registered through different faces, both watchers land under one key, so a change announced
    // through either face reaches both.
    EXPECT_EQ(service->addDependent(object.other(), &a), kResultOk);
    EXPECT_EQ(service->addDependent(object.unknown(), &b), kResultOk);
    EXPECT_EQ(object.count.load(), 1) << "identity queries give their reference back";

    EXPECT_EQ(service->changed(object.other(), 5), kResultOk);
    // Watchers receive the identity pointer, not the face the caller used, in the order in which
    // they were added.
    EXPECT_EQ(log, (std::vector<Update>{{&a, object.unknown(), 5}, {&b, object.unknown(), 5}}));

    log.clear();
    EXPECT_EQ(service->removeDependent(object.unknown(), &a), kResultOk);
    // notify takes the key itself and returns whether anyone was there to tell: true while b is
    // left, false once it is removed.
    EXPECT_TRUE(service->notify(FPlugDependencies::identityKey(object.other()), 1));
    EXPECT_EQ(log, (std::vector<Update>{{&b, object.unknown(), 1}}));

    service->removeDependent(object.unknown(), &b);
    EXPECT_FALSE(service->notify(FPlugDependencies::identityKey(object.unknown()), 1));
}

TEST_F(FPlugDependenciesTest, ObjectWithoutIdentityIsRefused)
{
    Faceless object;
    PlugWatcher watcher;
    // Key 0 means no identity, and the calls below refuse such an object with kResultFalse;
    // addDependent treats a null object the same way.
    EXPECT_EQ(FPlugDependencies::identityKey(&object), 0u);
    EXPECT_EQ(service->addDependent(&object, &watcher), kResultFalse);
    EXPECT_EQ(service->removeDependent(&object, &watcher), kResultFalse);
    EXPECT_EQ(service->changed(&object, 1), kResultFalse);
    EXPECT_EQ(service->deferChanged(&object, 1), kResultFalse);
    EXPECT_EQ(service->addDependent(nullptr, &watcher), kResultFalse);

    PlugObject plug;
    EXPECT_EQ(service->addDependent(plug.unknown(), nullptr), kResultFalse) << "a null watcher is not stored";
    EXPECT_FALSE(service->hasDependents(FPlugDependencies::identityKey(plug.unknown())));
}

TEST_F(FPlugDependenciesTest, CmObjectIsWatchedThroughBothManagers)
{
    Watched object;
    CmWatcher cmWatcher(&log);
    PlugWatcher plugWatcher(&log);
    FDependencies* manager = FDependencies::getInstance();
    ASSERT_NE(manager, nullptr);
    manager->addDependent(&object, &cmWatcher);
    EXPECT_EQ(service->addDependent(&object, &plugWatcher), kResultOk);
    // For a CmObject the key is its own address.
    EXPECT_TRUE(service->hasDependents(reinterpret_cast<uintptr_t>(&object)));

    // Announced through the service: the object's own changed runs.
    EXPECT_EQ(service->changed(&object, 3), kResultOk);
    EXPECT_EQ(log, (std::vector<Update>{{&cmWatcher, &object, 3}, {&plugWatcher, &object, 3}}));
    EXPECT_EQ(object.changes, 1);

    // Deferred through the service: queued by the manager, told to both at the flush.
    log.clear();
    // With this watcher gone, the service's watcher is the one reason left to keep the deferred
    // change.
    manager->removeDependent(&object, &cmWatcher);
    EXPECT_EQ(service->deferChanged(&object, 4), kResultOk);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object.changes, 1) << "an interface dependent keeps the change queued";
    manager->flushDeferred();
    EXPECT_EQ(log, (std::vector<Update>{{&plugWatcher, &object, 4}}));
    EXPECT_EQ(object.changes, 2);

    service->removeDependent(&object, &plugWatcher);
}

TEST_F(FPlugDependenciesTest, DeferredChangesQueueOncePerCodeAndHoldTheirObject)
{
    PlugObject object;
    PlugWatcher watcher(&log);

    // The result is still kResultOk, although nothing is stored and no reference is taken.
    EXPECT_EQ(service->deferChanged(object.unknown(), 1), kResultOk);
    EXPECT_EQ(object.count.load(), 1) << "nobody watches: nothing queued";

    service->addDependent(object.unknown(), &watcher);
    // The first two calls reach one object through two faces with the same code, so they make one
    // entry; code 2 makes another. The count is then 1 + 2 = 3.
    service->deferChanged(object.unknown(), 1);
    service->deferChanged(object.other(), 1);
    service->deferChanged(object.unknown(), 2);
    EXPECT_EQ(object.count.load(), 3) << "one reference per queued change";
    EXPECT_TRUE(log.empty());

    // Flushing the manager also empties the service's queue, in the order in which the changes
    // were queued.
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(log, (std::vector<Update>{{&watcher, object.unknown(), 1}, {&watcher, object.unknown(), 2}}));
    EXPECT_EQ(object.count.load(), 1);

    service->removeDependent(object.unknown(), &watcher);
}

// Removing the last watcher drops the queued changes along with their references, so the count
// falls from 1 + 2 = 3 back to 1. Otherwise the object would stay held by changes that nobody is
// waiting for.
TEST_F(FPlugDependenciesTest, QueuedChangesGoWithTheLastDependent)
{
    PlugObject object;
    PlugWatcher a(&log), b(&log);
    service->addDependent(object.unknown(), &a);
    service->addDependent(object.unknown(), &b);
    service->deferChanged(object.unknown(), 1);
    service->deferChanged(object.unknown(), 2);
    ASSERT_EQ(object.count.load(), 3);

    service->removeDependent(object.unknown(), &a);
    EXPECT_EQ(object.count.load(), 3) << "b still watches";
    service->removeDependent(object.unknown(), &b);
    EXPECT_EQ(object.count.load(), 1) << "references given back";

    FDependencies::getInstance()->flushDeferred();
    EXPECT_TRUE(log.empty());
}

TEST_F(FPlugDependenciesTest, ChangesQueuedDuringTheFlushAreDeliveredByIt)
{
    PlugObject object;
    PlugWatcher watcher(&log);
    int rounds = 0;
    // The update queues the very code that is being delivered. The entry being delivered must not
    // count as still queued, or the rule of one entry per code would swallow the new one. Updates
    // 1 and 2 queue another change and update 3 does not, so a single flush makes three rounds.
    watcher.onUpdate = [&] {
        if (++rounds < 3)
            service->deferChanged(object.unknown(), 1);
    };
    service->addDependent(object.unknown(), &watcher);
    service->deferChanged(object.unknown(), 1);
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(object.count.load(), 1);
    service->removeDependent(object.unknown(), &watcher);
}

TEST_F(FPlugDependenciesTest, DependentRemovedDuringANotificationIsSkipped)
{
    PlugObject object;
    PlugWatcher first(&log), second(&log);
    // first was added earlier, so it is told earlier and removes second while the same
    // notification is under way. A notification that relied on a list taken at its start would
    // still call second.
    first.onUpdate = [&] { service->removeDependent(object.unknown(), &second); };
    service->addDependent(object.unknown(), &first);
    service->addDependent(object.unknown(), &second);
    service->changed(object.unknown(), 1);
    EXPECT_EQ(log, (std::vector<Update>{{&first, object.unknown(), 1}}));
    service->removeDependent(object.unknown(), &first);
}

TEST_F(FPlugDependenciesTest, OneNotificationCallsAtMostTheFirst5000)
{
    PlugObject object;
    std::vector<std::unique_ptr<PlugWatcher>> watchers;
    // One watcher more than the limit: indexes 0 to kMaxNotified - 1 are told, and the last one,
    // at index kMaxNotified, is not.
    for (int i = 0; i < FPlugDependencies::kMaxNotified + 1; ++i) {
        // Held by pointer, because the service is given the address and a growing vector would
        // move watchers stored by value.
        watchers.push_back(std::make_unique<PlugWatcher>());
        service->addDependent(object.unknown(), watchers.back().get());
    }
    service->changed(object.unknown(), 1);
    EXPECT_EQ(watchers.front()->updates.load(), 1);
    EXPECT_EQ(watchers[FPlugDependencies::kMaxNotified - 1]->updates.load(), 1);
    EXPECT_EQ(watchers.back()->updates.load(), 0);
    // The limit applies to notifying, not to registering, so the last watcher has to be removed as
    // well.
    for (auto& watcher : watchers)
        service->removeDependent(object.unknown(), watcher.get());
    EXPECT_FALSE(service->hasDependents(FPlugDependencies::identityKey(object.unknown())));
}

TEST_F(FPlugDependenciesTest, RemovalWaitsForAnUpdateRunningOnAnotherThread)
{
    PlugObject object;
    PlugWatcher watcher;
    std::atomic<bool> inside{false}, release{false}, returned{false};
    // Holds the update open on the notifier thread until release is set. Setting returned is its
    // last act, so a removal that came back too early would find it false.
    watcher.onUpdate = [&] {
        inside = true;
        while (!release)
            std::this_thread::yield();
        returned = true;
    };
    service->addDependent(object.unknown(), &watcher);
    std::thread notifier([&] { service->changed(object.unknown(), 1); });
    // Removal has to begin while the update is running. Without this wait it could come first, and
    // there would be nothing to wait for.
    while (!inside)
        std::this_thread::yield();
    // Another thread must end the update, since this one is blocked in removeDependent. The 50 ms
    // give the removal time to start waiting.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    EXPECT_EQ(service->removeDependent(object.unknown(), &watcher), kResultOk);
    EXPECT_TRUE(returned.load()) << "the owner may destroy the dependent once removal returns";
    // Both threads use locals of this test, so they are joined before those go out of scope.
    notifier.join();
    releaser.join();
}

TEST_F(FPlugDependenciesTest, DependentsComingAndGoingDuringNotificationsAreNeverCalledAfterRemoval)
{
    PlugObject object;
    PlugWatcher steady;
    service->addDependent(object.unknown(), &steady);
    std::vector<std::thread> threads;
    // Three threads announce changes while a fourth adds and removes short-lived watchers of the
    // same object.
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                service->changed(object.unknown(), 1);
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 500; ++i) {
            // Destroyed right after removal: a late call would touch freed memory.
            auto passer = std::make_unique<PlugWatcher>();
            service->addDependent(object.unknown(), passer.get());
            // Gives the notifying threads a chance to reach passer while it is registered.
            std::this_thread::yield();
            service->removeDependent(object.unknown(), passer.get());
        }
    });
    for (auto& thread : threads)
        thread.join();
    // steady stays registered throughout, so none of the 3 * 2000 = 6000 changes may be lost or
    // doubled while the list changes around it. The count is final because the joins come first.
    EXPECT_EQ(steady.updates.load(), 3 * 2000);
    service->removeDependent(object.unknown(), &steady);
}

} // namespace fplugdependenciestest
