/*
 * Checks a thread object that calls its target's handler on a new thread and then posts a finish
 * message to the main thread. Target records messages under a lock, and Watched raises a flag from
 * its destructor so that a test can wait for the end of the thread object. The messenger queue is
 * shared by the tests, and a posted message reaches its target when deliverMessages is called, so
 * a message left undelivered would upset a later check for an empty queue.
 */
#include "framework/foundation/FNotifiyInThread.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The condition is tested before the clock, so it is evaluated at least once even with a limit of
// 0.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Seen
{
    std::string name;
    int64_t id;
    std::thread::id thread;
};

class Target : public CmObject
{
public:
    explicit Target(std::atomic<bool>* gone = nullptr) : gone(gone) {}
    ~Target() override
    {
        if (gone)
            gone->store(true);
    }
    int32_t notify(FMessage& message) override
    {
        {
            // The block ends the lock before removeReference below, because the mutex is a member
            // and must not be destroyed while it is held.
            std::lock_guard<std::mutex> guard(mutex);
            seen.push_back({message.getName(), message.getIntAttribute("id"), std::this_thread::get_id()});
        }
        if (message.isNamed("threadEntry") && dropSelf)
            removeReference(); // the last reference goes while the handler runs
        // Touches no member, since the object may already be destroyed here.
        return 1;
    }
    std::vector<Seen> snapshot()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return seen;
    }
    std::atomic<bool>* gone;
    bool dropSelf = false;
    std::mutex mutex;
    std::vector<Seen> seen;
};

// Tells when the thread object has destroyed itself.
class Watched : public FNotifiyInThread
{
public:
    // Passes true to defer the start: a thread started by the base constructor could finish and
    // delete the object before ended is set.
    Watched(CmObject* target, int32_t id, std::atomic<bool>* ended)
        : FNotifiyInThread(target, "scan", id, true), ended(ended)
    {
    }
    ~Watched() override { ended->store(true); }
    std::atomic<bool>* ended;
};

} // namespace

TEST(FNotifiyInThreadTest, HandlerRunsOnItsOwnThreadAndFinishIsPostedToTheMainThread)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);
    Target target;
    std::atomic<bool> ended{false};
    auto* job = new Watched(&target, 42, &ended);
    EXPECT_STREQ(job->getName(), "scan");
    EXPECT_TRUE(job->isTypeOf("FNotifiyInThread"));
    job->start(0, "FThread");

    ASSERT_TRUE(waitUntil([&] { return ended.load(); })) << "the object ends itself on its thread";
    ASSERT_TRUE(messenger->hasPostedMessages(&target));
    std::vector<Seen> seen = target.snapshot();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "threadEntry");
    EXPECT_EQ(seen[0].id, 42);
    EXPECT_NE(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(target.getRefCount(), 1) << "its reference on the target is given back";

    // Until this call threadFinished waits in the queue. Delivery runs notify on the calling
    // thread, so the second record carries this thread's id.
    messenger->deliverMessages();
    seen = target.snapshot();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, "threadFinished");
    EXPECT_EQ(seen[1].id, 42);
    EXPECT_EQ(seen[1].thread, std::this_thread::get_id());
}

TEST(FNotifiyInThreadTest, NothingIsPostedWithoutATargetOrOnceTheTargetIsGone)
{
    FMessenger* messenger = FMessenger::getInstance();
    ASSERT_NE(messenger, nullptr);

    std::atomic<bool> ended{false};
    (new Watched(nullptr, 1, &ended))->start(0, "FThread");
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
    // Asks about the whole queue, not one target, so messages of an earlier test must have been
    // delivered by now.
    EXPECT_FALSE(messenger->hasPostedMessages());

    std::atomic<bool> targetGone{false};
    // The test must not touch target after start: the handler gives up the reference that came
    // from new, and the separate flag reports the end.
    auto* target = new Target(&targetGone);
    target->dropSelf = true;
    ended = false;
    (new Watched(target, 2, &ended))->start(0, "FThread");
    ASSERT_TRUE(waitUntil([&] { return ended.load(); }));
    EXPECT_TRUE(targetGone.load());
    EXPECT_FALSE(messenger->hasPostedMessages()) << "no threadFinished for a target that is gone";
}

TEST(FNotifiyInThreadTest, StartsAtOnceUnlessDeferred)
{
    Target target;
    new FNotifiyInThread(&target, nullptr, 3); // owns itself from here on
    // There is no Watched flag here, so the posted finish message is the sign that the handler has
    // run.
    ASSERT_TRUE(waitUntil([&] { return FMessenger::getInstance()->hasPostedMessages(&target); }));
    FMessenger::getInstance()->deliverMessages();
    std::vector<Seen> seen = target.snapshot();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].name, "threadFinished");

    // This one may live on the stack because it is not started; a started one deletes itself.
    FNotifiyInThread deferred(&target, "named", 4, true);
    EXPECT_FALSE(deferred.isRunning());
    EXPECT_STREQ(deferred.getName(), "named");
    releaseObjectPointer copy(deferred.clone());
    auto* clone = static_cast<FNotifiyInThread*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getTarget(), &target);
    EXPECT_EQ(clone->getID(), 4);
    EXPECT_FALSE(clone->isRunning()) << "a clone starts nothing";
}
