/*
 * Tests the registry that links objects to their dependents and carries change codes to them, at
 * once through notifyDependents or later through queueDeferred and flushDeferred. Watcher records
 * the updates it receives and can call back into the manager from inside one. Watched counts
 * onChanged, which tells a completed change from a mere announcement. The fixture tests work on
 * managers of their own, while later ones reach the shared instance through CmObject's methods. A
 * dependent has to be removed before it is destroyed, unless the object it watches has gone first.
 */
#include "framework/core/FDependencies.h"

#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// One update as a dependent received it. The defaulted comparison lets a test compare whole logs,
// order included; the pointers are compared as addresses and never followed.
struct Call
{
    const CmObject* dependent;
    const CmObject* sender;
    int32_t code;
    bool operator==(const Call&) const = default;
};

// A dependent that logs its updates and can act from inside them.
class Watcher : public CmObject
{
public:
    // Without a log the watcher only counts, which suits tests with several threads, since the
    // vector has no lock.
    explicit Watcher(std::vector<Call>* log = nullptr) : log(log) {}
    void update(CmObject* sender, int32_t code) override
    {
        ++updates;
        if (log)
            log->push_back({this, sender, code});
        // Runs after the logging, so updates caused from inside the callback appear in the log
        // behind the one that triggered them.
        if (onUpdate)
            onUpdate(sender, code);
    }
    std::vector<Call>* log;
    std::function<void(CmObject*, int32_t)> onUpdate;
    // Atomic because announcements on several threads can update the same watcher at once.
    std::atomic<int> updates{0};
};

// The object being watched. Its counter shows how often a change was completed through onChanged,
// which notifyDependents alone does not call.
class Watched : public CmObject
{
public:
    void onChanged() override { ++changes; }
    std::atomic<int> changes{0};
};

// Gives each test a fresh manager, so pairs and queued changes cannot leak from one test into
// another.
class FDependenciesTest : public testing::Test
{
protected:
    std::unique_ptr<FDependencies> manager = std::make_unique<FDependencies>();
    std::vector<Call> log;
};

} // namespace

TEST_F(FDependenciesTest, DependentsAreCalledInOrderOfAdditionOncePerCopy)
{
    Watched object;
    Watcher a(&log), b(&log);
    EXPECT_TRUE(manager->addDependent(&object, &a));
    EXPECT_TRUE(manager->addDependent(&object, &b));
    // Adding a pair again is accepted and makes a second entry at the end, so one announcement
    // calls a, b and a again.
    EXPECT_TRUE(manager->addDependent(&object, &a));

    EXPECT_TRUE(manager->notifyDependents(&object, 1000));
    EXPECT_EQ(log, (std::vector<Call>{{&a, &object, 1000}, {&b, &object, 1000}, {&a, &object, 1000}}));
    EXPECT_EQ(object.changes.load(), 0) << "onChanged is the announcer's business";

    log.clear();
    EXPECT_TRUE(manager->removeDependent(&object, &a));
    EXPECT_TRUE(manager->notifyDependents(&object, 1));
    EXPECT_EQ(log, (std::vector<Call>{{&b, &object, 1}})) << "every copy of the pair goes";

    manager->removeDependent(&object, &b);
    // With no dependent left to call, the result is false.
    EXPECT_FALSE(manager->notifyDependents(&object, 1));
}

// The processor time of this thread, so a busy machine does not count.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

TEST_F(FDependenciesTest, ManyDependentsOfOneObjectComeAndGoQuickly)
{
    // Views built from a skin put tens of thousands of dependents on one value
    // and leave from the first on, the costliest order for a sorted array.
    constexpr int kCount = 50000;
    Watched object;
    auto watchers = std::make_unique<Watcher[]>(kCount);
    const double start = threadSeconds();
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(manager->addDependent(&object, &watchers[i]));
    // Removes the watchers with even indexes, front to back, which leaves the 25000 odd ones.
    for (int i = 0; i < kCount; i += 2)
        manager->removeDependent(&object, &watchers[i]);
    const double spent = threadSeconds() - start;

    // Those left keep their order.
    for (int i = 0; i < kCount; ++i)
        watchers[i].log = &log;
    EXPECT_TRUE(manager->notifyDependents(&object, 1));
    // Although 25000 dependents remain, one announcement stops at the limit.
    ASSERT_EQ(log.size(), size_t(FDependencies::kMaxNotified));
    // Entry i must belong to watcher 2 * i + 1: the first call goes to watcher 1, the second to
    // watcher 3. Any reordering during the removals breaks this.
    for (size_t i = 0; i < log.size(); ++i)
        ASSERT_EQ(log[i].dependent, &watchers[2 * i + 1]) << i;

    // The clock restarts here so that the announcement and the checks above do not count towards
    // the limit of one second.
    const double again = threadSeconds();
    for (int i = 1; i < kCount; i += 2)
        manager->removeDependent(&object, &watchers[i]);
    EXPECT_LT(spent + threadSeconds() - again, 1.0);
    EXPECT_FALSE(manager->notifyDependents(&object, 2));
}

TEST_F(FDependenciesTest, NullArguments)
{
    Watched object;
    Watcher dependent;
    EXPECT_FALSE(manager->addDependent(nullptr, &dependent));
    EXPECT_FALSE(manager->addDependent(&object, nullptr));
    // A null argument to removeDependent is a wildcard: no dependent means all dependents of the
    // object, no object means the dependent everywhere. Only both null at once is refused. The two
    // wildcard calls below succeed even though nothing was registered.
    EXPECT_FALSE(manager->removeDependent(nullptr, nullptr));
    EXPECT_TRUE(manager->removeDependent(&object, nullptr));
    EXPECT_TRUE(manager->removeDependent(nullptr, &dependent));
    EXPECT_FALSE(manager->notifyDependents(nullptr, 1));
    // These three return nothing to check; the test passes if they come back from a null object.
    manager->queueDeferred(nullptr, 1);
    manager->cancelDeferred(nullptr);
    manager->flushDeferred(nullptr);
}

TEST_F(FDependenciesTest, ObjectsInOnePageShareABucketButStayApart)
{
    // Two objects 64 bytes apart in one 4 KB page: same bucket, different keys.
    // The second is added between dependents of the first to mix the bucket.
    alignas(4096) static unsigned char page[4096];
    Watched* low = new (page) Watched;
    Watched* high = new (page + 64) Watched;
    Watcher a(&log), b(&log), c(&log);
    manager->addDependent(high, &a);
    manager->addDependent(low, &b);
    manager->addDependent(high, &c);
    manager->addDependent(low, &a);

    manager->notifyDependents(high, 1);
    manager->notifyDependents(low, 2);
    EXPECT_EQ(log, (std::vector<Call>{{&a, high, 1}, {&c, high, 1}, {&b, low, 2}, {&a, low, 2}}));

    log.clear();
    // Clears all dependents of low. Watcher a also watches high, and that pair must survive
    // although both objects share a bucket.
    manager->removeDependent(low, nullptr);
    manager->notifyDependents(high, 3);
    EXPECT_FALSE(manager->notifyDependents(low, 4));
    EXPECT_EQ(log, (std::vector<Call>{{&a, high, 3}, {&c, high, 3}}));
    // Objects built with placement new in a static array are not destroyed by the compiler, so
    // their destructors are called by hand.
    low->~Watched();
    high->~Watched();
}

TEST_F(FDependenciesTest, OneAnnouncementCallsAtMost5000Dependents)
{
    Watched object;
    std::vector<std::unique_ptr<Watcher>> watchers;
    // One watcher more than the limit, so that exactly the last one added is left out.
    for (int i = 0; i < FDependencies::kMaxNotified + 1; ++i) {
        watchers.push_back(std::make_unique<Watcher>());
        ASSERT_TRUE(manager->addDependent(&object, watchers.back().get()));
    }
    EXPECT_TRUE(manager->notifyDependents(&object, 1));
    EXPECT_EQ(watchers.front()->updates.load(), 1);
    EXPECT_EQ(watchers[FDependencies::kMaxNotified - 1]->updates.load(), 1);
    EXPECT_EQ(watchers.back()->updates.load(), 0) << "the 5001st added is beyond the limit";
}

TEST_F(FDependenciesTest, RunningAnnouncementSkipsLeaversAndIgnoresNewcomers)
{
    Watched object;
    Watcher first(&log), leaver(&log), newcomer(&log);
    // Changes the list while it is being announced. The leaver was registered at the start but is
    // gone before its turn, so it is skipped; the newcomer joins too late and is first called by
    // the next announcement.
    first.onUpdate = [&](CmObject*, int32_t) {
        manager->removeDependent(&object, &leaver);
        manager->addDependent(&object, &newcomer);
    };
    manager->addDependent(&object, &first);
    manager->addDependent(&object, &leaver);

    manager->notifyDependents(&object, 1);
    EXPECT_EQ(log, (std::vector<Call>{{&first, &object, 1}}));

    log.clear();
    // The callback must go before the second announcement, or it would add the newcomer once more.
    first.onUpdate = nullptr;
    manager->notifyDependents(&object, 2);
    EXPECT_EQ(log, (std::vector<Call>{{&first, &object, 2}, {&newcomer, &object, 2}}));
}

TEST_F(FDependenciesTest, RemovingADependentEverywhere)
{
    Watched x, y;
    Watcher d(&log), other(&log);
    // d leaves everything from inside an announcement of x: the rest of that
    // announcement skips it, its pairs with y go, queued changes stay.
    other.onUpdate = [&](CmObject* sender, int32_t) {
        if (sender == &x)
            manager->removeDependent(nullptr, &d);
    };
    // The order matters: other comes before d, so d is removed before its turn in the announcement
    // of x.
    manager->addDependent(&x, &other);
    manager->addDependent(&x, &d);
    manager->addDependent(&y, &d);
    manager->addDependent(&y, &other);
    // This change belongs to y, which keeps other as a dependent, so the removal of d must not
    // discard it.
    manager->queueDeferred(&y, 1000);

    manager->notifyDependents(&x, 1);
    EXPECT_EQ(log, (std::vector<Call>{{&other, &x, 1}}));

    log.clear();
    other.onUpdate = nullptr;
    manager->flushDeferred(&y);
    EXPECT_EQ(log, (std::vector<Call>{{&other, &y, 1000}})) << "the queued change survived, d is gone";
    EXPECT_EQ(y.changes.load(), 1);
}

TEST_F(FDependenciesTest, LastDependentLeavingDropsQueuedChanges)
{
    // Each case queues one change, performs one removal and flushes. The change survives only
    // while a dependent remains: with two registered and a leaving, b still gets it.
    struct Case
    {
        const char* what;
        int dependents;  // of the object before the removal
        bool removeAll;  // removeDependent(object, null)
        bool keepsQueue; // deferred change still delivered afterwards
    };
    const Case cases[] = {
        {"one of two leaves", 2, false, true},
        {"the only one leaves", 1, false, false},
        {"all leave at once", 2, true, false},
        {"a stranger leaves an object without dependents", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FDependencies deps;
        Watched object;
        Watcher a, b, stranger;
        Watcher* members[] = {&a, &b};
        for (int i = 0; i < c.dependents; ++i)
            deps.addDependent(&object, members[i]);
        if (c.dependents > 0) {
            deps.queueDeferred(&object, 1000);
        } else {
            // No dependents: only the interface service could make it queue.
            FPlugDependenciesHook hook;
            // Claims a dependent for every object, so queueDeferred queues the change instead of
            // completing it at once.
            hook.hasDependents = [](CmObject*) { return true; };
            FDependencies::setPlugDependenciesHook(&hook);
            deps.queueDeferred(&object, 1000);
            // The hook is a local of this block, so the pointer to it has to be withdrawn before
            // the block ends.
            FDependencies::setPlugDependenciesHook(nullptr);
        }

        if (c.removeAll)
            deps.removeDependent(&object, nullptr);
        else
            deps.removeDependent(&object, c.dependents > 0 ? &a : &stranger);

        deps.flushDeferred(nullptr);
        // In the first case a leaves, so b is the one whose update proves delivery.
        EXPECT_EQ(b.updates.load(), c.keepsQueue ? 1 : 0);
        EXPECT_EQ(object.changes.load(), c.keepsQueue ? 1 : 0);
    }
}

TEST_F(FDependenciesTest, DeferredChangesAreQueuedOnceAndDeliveredInOrder)
{
    Watched lonely;
    manager->queueDeferred(&lonely, 1);
    EXPECT_EQ(lonely.changes.load(), 1) << "nobody watches: complete at once";
    manager->flushDeferred(nullptr);
    EXPECT_EQ(lonely.changes.load(), 1) << "and nothing was queued";

    Watched object;
    Watcher watcher(&log);
    manager->addDependent(&object, &watcher);
    manager->queueDeferred(&object, 1);
    // The same object and code are queued only once, while code 1000 counts as a change of its
    // own. Three calls thus give two updates and two onChanged calls.
    manager->queueDeferred(&object, 1);
    manager->queueDeferred(&object, 1000);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(object.changes.load(), 0);

    manager->flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &object, 1}, {&watcher, &object, 1000}}));
    EXPECT_EQ(object.changes.load(), 2);

    log.clear();
    // The previous flush emptied the queue, so nothing is delivered twice.
    manager->flushDeferred(nullptr);
    EXPECT_TRUE(log.empty());

    manager->queueDeferred(&object, 5);
    manager->cancelDeferred(&object);
    manager->flushDeferred(nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(FDependenciesTest, FlushOfOneObjectLeavesTheOthersQueued)
{
    Watched x, y;
    Watcher watcher(&log);
    manager->addDependent(&x, &watcher);
    manager->addDependent(&y, &watcher);
    // y is queued first, so flushing x has to pick its changes from behind an entry that stays.
    manager->queueDeferred(&y, 1);
    manager->queueDeferred(&x, 2);
    manager->queueDeferred(&x, 3);

    manager->flushDeferred(&x);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &x, 2}, {&watcher, &x, 3}}));
    log.clear();
    manager->flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &y, 1}}));
}

TEST_F(FDependenciesTest, FlushPostponesChangesOfAnAnnouncingObject)
{
    // While x announces, its dependent flushes: x's queued change must wait
    // for the next flush instead of re-entering x's announcement.
    for (bool flushAll : {true, false}) {
        SCOPED_TRACE(flushAll ? "flush all" : "flush one");
        FDependencies deps;
        Watched x, y;
        std::vector<Call> calls;
        Watcher watcher(&calls);
        deps.addDependent(&x, &watcher);
        deps.addDependent(&y, &watcher);
        deps.queueDeferred(&x, 1000);
        deps.queueDeferred(&y, 1001);
        watcher.onUpdate = [&](CmObject* sender, int32_t code) {
            // Only the direct announcement with code 1 triggers the nested flush; the later
            // delivery of 1000 must not start another.
            if (sender == &x && code == 1) {
                // In the single-object variant the flush of x delivers nothing, and y is then
                // flushed separately. Both variants therefore produce the same log.
                deps.flushDeferred(flushAll ? nullptr : &x);
                if (!flushAll)
                    deps.flushDeferred(&y);
            }
        };

        deps.notifyDependents(&x, 1);
        EXPECT_EQ(calls, (std::vector<Call>{{&watcher, &x, 1}, {&watcher, &y, 1001}}));

        calls.clear();
        deps.flushDeferred(nullptr);
        EXPECT_EQ(calls, (std::vector<Call>{{&watcher, &x, 1000}})) << "delivered at the next flush";
        // Only the deferred change calls onChanged; the direct announcement with code 1 leaves the
        // counter alone.
        EXPECT_EQ(x.changes.load(), 1);
    }
}

TEST_F(FDependenciesTest, ChangeQueuedDuringAFlushIsDeliveredByIt)
{
    Watched x, y;
    Watcher watcher(&log);
    manager->addDependent(&x, &watcher);
    manager->addDependent(&y, &watcher);
    // The delivery for x queues a change for y while the flush is running. The flush has to look
    // at the queue again after each delivery, not work from a list fixed at its start.
    watcher.onUpdate = [&](CmObject* sender, int32_t) {
        if (sender == &x)
            manager->queueDeferred(&y, 7);
    };
    manager->queueDeferred(&x, 1);
    manager->flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &x, 1}, {&watcher, &y, 7}}));
    EXPECT_EQ(y.changes.load(), 1);
}

TEST_F(FDependenciesTest, InterfaceServiceTakesPart)
{
    // Static so that the lambdas below can use it without a capture. It outlives the test, hence
    // the clearing when the test runs again in the same process.
    static std::vector<std::string> hookCalls;
    hookCalls.clear();
    FPlugDependenciesHook hook;
    hook.notify = [](CmObject*, int32_t code) {
        hookCalls.push_back("notify " + std::to_string(code));
        // Answers true for code 42 alone, which lets the test see the hook's answer come back
        // through notifyDependents when no pairs exist.
        return code == 42;
    };
    hook.hasDependents = [](CmObject*) {
        hookCalls.push_back("has");
        return true;
    };
    hook.flushDeferred = [] { hookCalls.push_back("flush"); };
    FDependencies::setPlugDependenciesHook(&hook);

    Watched object;
    EXPECT_TRUE(manager->notifyDependents(&object, 42)) << "interface dependents were called";
    EXPECT_FALSE(manager->notifyDependents(&object, 1));
    manager->queueDeferred(&object, 5); // no pairs, but interface dependents
    EXPECT_EQ(object.changes.load(), 0);
    // Delivers the queued 5 through the hook's notify but does not call its flushDeferred; the
    // next call, with null, does.
    manager->flushDeferred(&object); // the service is flushed only with all objects
    manager->flushDeferred(nullptr);
    // Withdrawn before the local hook goes out of scope, since the setting is static and would
    // reach other managers too.
    FDependencies::setPlugDependenciesHook(nullptr);

    EXPECT_EQ(hookCalls, (std::vector<std::string>{"notify 42", "notify 1", "has", "notify 5", "flush"}));
    EXPECT_EQ(object.changes.load(), 0) << "notify 5 answered false: no onChanged";
}

TEST_F(FDependenciesTest, AnnouncementsOfSeveralThreadsEachRemoveTheirOwnRecord)
{
    Watched shared;
    std::vector<std::unique_ptr<Watcher>> steady;
    for (int i = 0; i < 4; ++i) {
        steady.push_back(std::make_unique<Watcher>());
        manager->addDependent(&shared, steady.back().get());
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                manager->notifyDependents(&shared, 1);
        });
    }
    // Dependents come and go while the announcements run; removal happens
    // before the dependent is destroyed, as the protocol asks.
    threads.emplace_back([&] {
        // Ends after 500 rounds or as soon as the announcing threads have finished, whichever
        // comes first.
        for (int i = 0; i < 500 && !stop.load(); ++i) {
            auto passer = std::make_unique<Watcher>();
            manager->addDependent(&shared, passer.get());
            std::this_thread::yield();
            manager->removeDependent(&shared, passer.get());
        }
    });
    // The announcing threads are joined first; only then is the fourth told to stop, so the list
    // keeps changing while they run.
    for (int t = 0; t < 3; ++t)
        threads[size_t(t)].join();
    stop = true;
    threads.back().join();

    // Dependents that stay must be called by every announcement, 3 * 2000 = 6000 times, however
    // often the list changes around them.
    for (const auto& w : steady)
        EXPECT_EQ(w->updates.load(), 3 * 2000);
    // No announcement record is left behind: a flush of the object delivers
    // instead of postponing.
    manager->queueDeferred(&shared, 9);
    manager->flushDeferred(&shared);
    // notifyDependents never raised this counter, so the single count comes from the flush.
    EXPECT_EQ(shared.changes.load(), 1);
}

TEST(FDependenciesGlobal, CmObjectForwardsToTheLibraryManager)
{
    FDependencies* global = FDependencies::getInstance();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(FDependencies::getInstance(), global);
    EXPECT_TRUE(global->isTypeOf("FDependencies"));
    EXPECT_TRUE(global->isTypeOf("CmObject"));
    EXPECT_STREQ(global->getClassName(), "FDependencies");

    std::vector<Call> log;
    Watched object;
    Watcher watcher(&log);
    object.addDependent(&watcher);
    // changed does both parts: it updates the dependents and calls onChanged.
    object.changed(3);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &object, 3}}));
    EXPECT_EQ(object.changes.load(), 1);

    object.deferChanged(4);
    object.deferChanged(4);
    // The two deferrals of code 4 have merged and wait; the log still holds only the update for
    // code 3.
    EXPECT_EQ(log.size(), 1u);
    global->flushDeferred(&object);
    EXPECT_EQ(log.back(), (Call{&watcher, &object, 4}));
    EXPECT_EQ(object.changes.load(), 2);

    object.removeDependent(&watcher);
    object.changed(5);
    EXPECT_EQ(log.size(), 2u);
    // With no dependent left the log does not grow, yet onChanged still runs.
    EXPECT_EQ(object.changes.load(), 3);

    // The manager itself announces nothing deferred.
    global->deferChanged(1);
    global->flushDeferred(global);
}

TEST(FDependenciesGlobal, CloneCopiesRelationsAndQueue)
{
    FDependencies original;
    Watched object;
    std::vector<Call> log;
    Watcher watcher(&log);
    original.addDependent(&object, &watcher);
    original.queueDeferred(&object, 8);

    CmObject* copy = original.clone();
    ASSERT_NE(copy, nullptr);
    auto* manager = cmCast<FDependencies>(copy);
    ASSERT_NE(manager, nullptr);
    // The copy refers to the same object and watcher as the original, so its flush reaches the
    // watcher declared above.
    manager->flushDeferred(nullptr);
    EXPECT_EQ(log, (std::vector<Call>{{&watcher, &object, 8}}));
    EXPECT_NE(FDependencies::getInstance(), manager);
    // The clone comes with a reference that belongs to the test.
    copy->removeReference();
}

// An allocator hands a freed block to the next object; one buffer does the
// same here. A watched object destroyed without its dependents leaving must
// leave neither its pairs nor its queued changes to the next one.
TEST(FDependenciesGlobal, AnObjectAtTheAddressOfADestroyedOneInheritsNothing)
{
    alignas(Watched) unsigned char place[sizeof(Watched)];
    std::vector<Call> log;
    auto* first = new (place) Watched;
    auto* leftBehind = new Watcher(&log);
    first->addDependent(leftBehind);
    first->deferChanged(7);
    // Ends the object while its dependent and a queued change are still registered; its
    // destruction has to clear both.
    first->~Watched();
    delete leftBehind; // a call on it now is a use after free

    auto* second = new (place) Watched;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    Watcher fresh(&log);
    second->addDependent(&fresh);
    second->changed(3);
    // If the old change with code 7 were still filed under this address, this flush would deliver
    // it.
    FDependencies::getInstance()->flushDeferred(second);
    EXPECT_EQ(log, (std::vector<Call>{{&fresh, second, 3}})) << "neither the old dependent nor the old change";
    EXPECT_EQ(second->changes.load(), 1);
    second->removeDependent(&fresh);
    second->~Watched();
}

TEST(FDependenciesGlobal, AnObjectDestroyedWhileAnnouncingCallsNoFurtherDependent)
{
    std::vector<Call> log;
    auto* object = new Watched;
    Watcher releaser(&log), later(&log);
    // Drops the only reference from inside the update, so the object is destroyed while its
    // announcement is still running.
    releaser.onUpdate = [](CmObject* sender, int32_t) { sender->release(); };
    object->addDependent(&releaser);
    object->addDependent(&later);
    FDependencies::getInstance()->notifyDependents(object, 1);
    // Compares only the address of the destroyed object, without reading from it.
    EXPECT_EQ(log, (std::vector<Call>{{&releaser, object, 1}}));
}

// After the manager is gone at unload, objects still complete their changes.
namespace {

// Uses the dependency calls from its destructor and reports the outcome. Without a manager,
// changed and deferChanged must each complete at once, which gives two onChanged calls, and
// addDependent must simply return.
class LateObject : public CmObject
{
public:
    void onChanged() override { ++changes; }
    ~LateObject() override
    {
        const bool gone = FDependencies::getInstance() == nullptr;
        // Called from this class's own destructor body, where virtual calls still reach its
        // onChanged; in the base destructor they no longer would.
        changed(kDestroyed);
        deferChanged(1);
        addDependent(this);
        const std::string text = "late: manager gone " + std::to_string(gone) + ", onChanged " + std::to_string(changes) + "\n";
        // The death test matches its pattern against what the child process writes to standard
        // error.
        ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        (void)written;
    }
    int changes = 0;
};

void exitWithLateObject()
{
    // Made before the manager, so destroyed after it at exit.
    static LateObject late;
    FDependencies::getInstance();
    // exit runs the destructors of static objects, which is the moment under test.
    std::exit(0);
}

} // namespace

TEST(FDependenciesDeathTest, ObjectsOutlivingTheManagerStillCompleteTheirChanges)
{
    // This style runs the binary again for the child, so earlier tests cannot have created the
    // manager there already. Otherwise the late object could be made after the manager and
    // destroyed before it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithLateObject(), testing::ExitedWithCode(0), "late: manager gone 1, onChanged 2");
}
