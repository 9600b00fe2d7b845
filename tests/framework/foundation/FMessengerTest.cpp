#include "framework/foundation/FMessenger.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "platform/Thread.h"
#include "tests/platform/BlockedThreads.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Counts live messages, so tests see that each one is given back once.
class CountedMessage : public FMessage
{
public:
    explicit CountedMessage(const char* name = nullptr) : FMessage(name) { ++live; }
    CountedMessage(const CountedMessage& other) : FMessage(other) { ++live; }
    ~CountedMessage() override { --live; }
    CmObject* clone() const override { return new CountedMessage(*this); }
    static inline std::atomic<int> live{0};
};

CountedMessage* message(const char* name, int64_t tag = 0)
{
    auto* made = new CountedMessage(name);
    made->setIntAttribute("Tag", tag);
    return made;
}

// A receiver that logs "receiver:message:tag" and can act from inside.
class Recorder : public CmObject
{
public:
    Recorder(const char* name, std::vector<std::string>* log) : name(name), log(log) {}
    int32_t notify(FMessage& received) override
    {
        if (log)
            log->push_back(name + ":" + received.getName() + ":" + std::to_string(received.getIntAttribute("Tag")));
        if (onNotify)
            onNotify(received);
        return 1;
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void(FMessage&)> onNotify;
};

// Both a receiver interface and a CmObject.
class InterfaceReceiver : public CmObject, public IMessageReceiver
{
public:
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (object && iid == IMessageReceiver::kIID) {
            addReference();
            *object = static_cast<IMessageReceiver*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, object);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    int32_t receive(IMessage* received) override
    {
        received_.push_back(std::string("receive:") + received->getName());
        return 1;
    }
    int32_t notify(FMessage& received) override
    {
        received_.push_back(std::string("notify:") + received.getName());
        return 1;
    }
    std::vector<std::string> received_;
};

class FMessengerTest : public testing::Test
{
protected:
    void SetUp() override { CountedMessage::live = 0; }
    void TearDown() override
    {
        messenger.reset();
        EXPECT_EQ(CountedMessage::live.load(), 0) << "messages leaked";
    }

    std::unique_ptr<FMessenger> messenger = std::make_unique<FMessenger>();
    std::vector<std::string> log;
    Recorder a{"a", &log};
    Recorder b{"b", &log};
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(FMessengerTest, DeliversInPostingOrderAndReleasesEachMessage)
{
    messenger->postMessage(&a, message("One", 1));
    messenger->postMessage(&b, message("Two", 2));
    messenger->postMessage(&a, message("Three", 3));
    messenger->postMessage(nullptr, message("Nobody"));
    EXPECT_TRUE(messenger->hasPostedMessages());
    EXPECT_TRUE(messenger->hasPostedMessages(&b));
    EXPECT_TRUE(log.empty()) << "posting never delivers";
    EXPECT_EQ(CountedMessage::live.load(), 4);

    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:One:1", "b:Two:2", "a:Three:3"}));
    EXPECT_EQ(CountedMessage::live.load(), 0);
    EXPECT_FALSE(messenger->hasPostedMessages());
    EXPECT_FALSE(messenger->hasPostedMessages(&a));
}

TEST_F(FMessengerTest, UniquePostsKeepTheWaitingMessage)
{
    messenger->postMessage(&a, message("Idle", 1), true);
    messenger->postMessage(&a, message("Idle", 2), true);
    EXPECT_EQ(CountedMessage::live.load(), 1) << "the second one is released at once";
    messenger->postMessage(&b, message("Idle", 3), true);
    messenger->postMessage(&a, message("Other", 4), true);
    messenger->postMessage(&a, message("Idle", 5), false);

    // While "Idle" is being delivered an equal unique post is queued anew.
    a.onNotify = [&](FMessage& received) {
        if (received.getIntAttribute("Tag") == 1)
            messenger->postMessage(&a, message("Idle", 6), true);
    };
    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:Idle:1", "b:Idle:3", "a:Other:4", "a:Idle:5"}));
    log.clear();
    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:Idle:6"})) << "posted during delivery: the next call delivers it";
}

TEST_F(FMessengerTest, BlockedAndSkippedCallsDeliverNothing)
{
    messenger->postMessage(&a, message("One", 1));
    messenger->postMessage(&a, message("Two", 2));
    EXPECT_FALSE(messenger->setBlocked(true));
    messenger->deliverMessages();
    EXPECT_TRUE(log.empty());

    messenger->skipNextDispatch();
    messenger->deliverMessages();
    EXPECT_TRUE(messenger->setBlocked(false));
    messenger->deliverMessages();
    EXPECT_TRUE(log.empty()) << "the skip survives the blocked calls and takes the first unblocked one";

    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:One:1", "a:Two:2"}));
}

TEST_F(FMessengerTest, CancelRemovesTheReceiversMessagesByName)
{
    struct Case
    {
        const char* what;
        const char* name; // null cancels all
        Log delivered;
    };
    const Case cases[] = {
        {"by name", "Idle", {"a:Draw:2", "b:Idle:3"}},
        {"all of them", nullptr, {"b:Idle:3"}},
    };
    for (const Case& c : cases) {
        log.clear();
        messenger->postMessage(&a, message("Idle", 1));
        messenger->postMessage(&a, message("Draw", 2));
        messenger->postMessage(&b, message("Idle", 3));
        messenger->postMessage(&a, message("Idle", 4));
        releaseObjectPointer probe(c.name ? new FMessage(c.name) : nullptr);
        messenger->cancelMessages(&a, static_cast<FMessage*>(probe.get()));
        messenger->deliverMessages();
        EXPECT_EQ(log, c.delivered) << c.what;
        EXPECT_EQ(CountedMessage::live.load(), 0) << c.what;
    }
}

TEST_F(FMessengerTest, ReceiverCancellingInsideTheBatchDropsItsUndeliveredRecords)
{
    a.onNotify = [&](FMessage&) {
        EXPECT_TRUE(messenger->hasPostedMessages(&b)) << "b's record is still in this batch";
        messenger->cancelMessages(&b);
        messenger->cancelMessages(&a);
    };
    messenger->postMessage(&a, message("First", 1));
    messenger->postMessage(&b, message("Second", 2));
    messenger->postMessage(&a, message("Third", 3));
    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:First:1"}));
    EXPECT_EQ(CountedMessage::live.load(), 0);
}

TEST_F(FMessengerTest, InterfaceReceiverGetsReceiveNotNotify)
{
    InterfaceReceiver receiver;
    messenger->postMessage(static_cast<IMessageReceiver*>(&receiver), message("Hello"));
    messenger->postMessage(static_cast<CmObject*>(&receiver), message("Again"));
    messenger->deliverMessages();
    EXPECT_EQ(receiver.received_, (Log{"receive:Hello", "receive:Again"}));
    EXPECT_EQ(receiver.getRefCount(), 1) << "the interface reference is given back";
}

TEST_F(FMessengerTest, InterfaceFacePostsOnlyMessages)
{
    void* found = nullptr;
    ASSERT_EQ(messenger->queryInterface(IMessenger::kIID, &found), kResultOk);
    auto* face = static_cast<IMessenger*>(found);
    EXPECT_EQ(face->addRef(), 1u);
    EXPECT_EQ(face->release(), 1u);

    face->postMessage(&a, static_cast<IMessage*>(message("ViaFace", 1)));
    Recorder notAMessage{"x", nullptr};
    face->postMessage(&a, &notAMessage);
    EXPECT_TRUE(face->hasPostedMessages(&a));
    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"a:ViaFace:1"}));

    messenger->postMessage(&a, message("Idle", 2));
    messenger->postMessage(&a, message("Draw", 3));
    face->cancelMessages(&a, &notAMessage);
    EXPECT_FALSE(face->hasPostedMessages(&a)) << "a non-message cancels everything";
}

TEST_F(FMessengerTest, NamedReceivers)
{
    std::vector<std::string> forwarded;
    static std::vector<std::string>* forwardLog;
    forwardLog = &forwarded;
    FMessenger::setForwarder([](const char* name, FMessage* forwardedMessage) {
        forwardLog->push_back(std::string(name) + ":" + forwardedMessage->getName());
    });

    EXPECT_TRUE(messenger->registerNamedReceiver("Editor", &a));
    EXPECT_FALSE(messenger->registerNamedReceiver("Editor", &b)) << "the name is taken";
    EXPECT_TRUE(messenger->registerNamedReceiver("Browser", &b));

    messenger->postToNamedReceiver("Nobody", message("Lost"));
    EXPECT_EQ(CountedMessage::live.load(), 0) << "released at once";

    messenger->postToNamedReceiver("Editor", message("Later", 1), true);
    CountedMessage* now = message("Now", 2);
    EXPECT_EQ(messenger->sendToNamedReceiver("Browser", now, true), 1);
    EXPECT_EQ(messenger->sendToNamedReceiver("Nobody", now), 0);
    now->removeReference();
    EXPECT_EQ(log, (Log{"b:Now:2"}));
    EXPECT_EQ(forwarded, (Log{"Editor:Later", "Browser:Now"}));

    messenger->postMessage(&a, message("Direct", 3));
    EXPECT_TRUE(messenger->unregisterNamedReceiver("Editor"));
    EXPECT_FALSE(messenger->unregisterNamedReceiver("Editor"));
    EXPECT_FALSE(messenger->hasPostedMessages(&a)) << "its posted messages went with the name";
    EXPECT_EQ(messenger->sendToNamedReceiver("Editor", now = message("Gone")), 0);
    now->removeReference();
    EXPECT_TRUE(messenger->registerNamedReceiver("Editor", &b)) << "the name is free again";
    FMessenger::setForwarder(nullptr);
}

TEST_F(FMessengerTest, GroupsAreNumberedByPosition)
{
    FMessage probe("Probe");
    EXPECT_FALSE(messenger->sendToGroup(1, &probe)) << "no group was ever created";
    EXPECT_FALSE(messenger->addToGroup(1, &a));
    EXPECT_FALSE(messenger->removeGroup(1));

    EXPECT_EQ(messenger->createGroup(), 1);
    EXPECT_EQ(messenger->createGroup(), 2);
    EXPECT_TRUE(messenger->addToGroup(1, &a));
    EXPECT_TRUE(messenger->addToGroup(2, &b));
    EXPECT_TRUE(messenger->addToGroup(2, &a));
    EXPECT_FALSE(messenger->addToGroup(3, &a));
    EXPECT_TRUE(messenger->sendToGroup(3, &probe)) << "groups exist, just not this one";

    messenger->postToGroup(2, message("Posted", 1));
    EXPECT_EQ(CountedMessage::live.load(), 2) << "one clone per member; the original is released";
    messenger->deliverMessages();
    EXPECT_EQ(log, (Log{"b:Posted:1", "a:Posted:1"}));

    EXPECT_TRUE(messenger->removeGroup(1));
    log.clear();
    probe.setIntAttribute("Tag", 9);
    EXPECT_TRUE(messenger->sendToGroup(1, &probe)) << "the former group 2";
    EXPECT_EQ(log, (Log{"b:Probe:9", "a:Probe:9"}));

    EXPECT_TRUE(messenger->removeFromGroup(1, &b));
    EXPECT_FALSE(messenger->removeFromGroup(1, &b));
    log.clear();
    messenger->postToGroup(5, message("Nowhere"));
    EXPECT_EQ(CountedMessage::live.load(), 0);
    messenger->sendToGroup(1, &probe);
    EXPECT_EQ(log, (Log{"a:Probe:9"}));
}

TEST_F(FMessengerTest, MemberRemovedBySendToGroupIsNotCalled)
{
    const int32_t group = messenger->createGroup();
    messenger->addToGroup(group, &a);
    messenger->addToGroup(group, &b);
    a.onNotify = [&](FMessage&) { messenger->removeFromGroup(group, &b); };
    FMessage probe("Probe");
    messenger->sendToGroup(group, &probe);
    EXPECT_EQ(log, (Log{"a:Probe:0"}));
}

TEST(FReceiverTest, NumbersAreUniqueAndGoBackOnceWhenTheLastCarrierGoes)
{
    auto* first = new FReceiver;
    EXPECT_GE(first->getNumber(), 1000);
    auto* copy = static_cast<FReceiver*>(first->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getNumber(), first->getNumber());
    EXPECT_EQ(copy->compare(first), 0);
    const int32_t number = first->getNumber();

    first->removeReference();
    auto* second = new FReceiver;
    EXPECT_NE(second->getNumber(), number) << "the clone still carries it";
    EXPECT_EQ(second->compare(copy), second->getNumber() > number ? 1 : -1);

    copy->removeReference();
    auto* third = new FReceiver;
    auto* fourth = new FReceiver;
    EXPECT_EQ(third->getNumber(), number) << "free again";
    EXPECT_NE(fourth->getNumber(), number);
    for (FReceiver* receiver : {second, third, fourth})
        receiver->removeReference();
}

TEST(FMessengerGlobalTest, LibraryMessengerIsAHostClassUntilTheGuiClearsIt)
{
    FMessenger* global = FMessenger::getInstance();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->addRef(), 1u);
    EXPECT_EQ(global->release(), 1u);
    runInitFunctions();
    EXPECT_EQ(createHostClassInstance(IMessenger::kIID), static_cast<FUnknown*>(global->getInterface()));

    // Clearing is for good, so it is watched in a child process.
    EXPECT_EXIT(
        {
            FMessenger::clearInstance();
            std::exit(FMessenger::getInstance() == nullptr && createHostClassInstance(IMessenger::kIID) == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Lock order. Each case runs an operation on one thread while a receiver,
// called by a delivery on another thread, runs a second operation; the
// first operation is given time to take what locks it takes before the
// receiver goes on. Waiting on each other would never end, so the test
// waits a bounded time and ends the process if they did.

namespace {

struct LockOrderCase
{
    const char* what;
    // Prepares the messenger; answers the operation for the other thread.
    std::function<std::function<void()>(FMessenger&)> setUp;
    // Runs inside a receiver during delivery.
    std::function<void(FMessenger&)> during;
};

class Flag
{
public:
    void set()
    {
        value.store(true);
    }
    bool waitFor(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!value.load()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    std::atomic<bool> value{false};
};

void runLockOrderCase(const LockOrderCase& c)
{
    // Leaked on purpose when the threads hang: nothing may touch it then.
    auto* messenger = new FMessenger;
    std::function<void()> other = c.setUp(*messenger);

    auto* inDelivery = new Flag;
    auto* otherStarted = new Flag;
    auto* deliveryDone = new Flag;
    auto* otherDone = new Flag;

    auto* gui = new Recorder("gui", nullptr);
    gui->onNotify = [=, during = c.during](FMessage&) {
        inDelivery->set();
        otherStarted->waitFor(30s);
        std::this_thread::sleep_for(100ms);
        during(*messenger);
    };
    messenger->postMessage(gui, new FMessage("Run"));

    std::thread deliverer([=] {
        messenger->deliverMessages();
        deliveryDone->set();
    });
    std::thread worker([=] {
        inDelivery->waitFor(30s);
        otherStarted->set();
        other();
        otherDone->set();
    });

    if (!deliveryDone->waitFor(30s) || !otherDone->waitFor(30s)) {
        ADD_FAILURE() << c.what << ": the two threads wait for each other";
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    deliverer.join();
    worker.join();
    delete messenger;
    gui->removeReference();
    delete inDelivery;
    delete otherStarted;
    delete deliveryDone;
    delete otherDone;
}

} // namespace

TEST(FMessengerLockOrderTest, NamedAndGroupOperationsDuringDeliveryDoNotDeadlock)
{
    static Recorder victim("victim", nullptr);
    static Recorder canceller("canceller", nullptr);
    canceller.onNotify = [](FMessage&) {};

    const LockOrderCase cases[] = {
        {"unregister on another thread, receiver posts to a name",
         [](FMessenger& m) {
             m.registerNamedReceiver("victim", &victim);
             m.registerNamedReceiver("target", &victim);
             return std::function<void()>([&m] { m.unregisterNamedReceiver("victim"); });
         },
         [](FMessenger& m) {
             m.postToNamedReceiver("target", new FMessage("Ping"));
             m.cancelMessages(&victim);
         }},
        {"unregister on another thread, receiver uses a group",
         [](FMessenger& m) {
             m.registerNamedReceiver("victim", &victim);
             m.createGroup();
             return std::function<void()>([&m] { m.unregisterNamedReceiver("victim"); });
         },
         [](FMessenger& m) { m.addToGroup(1, &victim); }},
        {"send to a name whose receiver cancels, receiver registers a name",
         [](FMessenger& m) {
             static FMessenger* current;
             current = &m;
             canceller.onNotify = [](FMessage&) { current->cancelMessages(&canceller); };
             m.registerNamedReceiver("canceller", &canceller);
             return std::function<void()>([&m] {
                 FMessage probe("Probe");
                 m.sendToNamedReceiver("canceller", &probe);
             });
         },
         [](FMessenger& m) { m.registerNamedReceiver("late", &victim); }},
        {"send to a group whose member tests its messages, receiver posts to the group",
         [](FMessenger& m) {
             static FMessenger* current;
             current = &m;
             canceller.onNotify = [](FMessage&) { current->hasPostedMessages(&canceller); };
             m.addToGroup(m.createGroup(), &canceller);
             return std::function<void()>([&m] {
                 FMessage probe("Probe");
                 m.sendToGroup(1, &probe);
             });
         },
         [](FMessenger& m) { m.postToGroup(1, new FMessage("Ping")); }},
    };
    for (const LockOrderCase& c : cases)
        runLockOrderCase(c);
}

TEST(FMessengerLockOrderTest, UnregisterWaitsForASendRunningOnAnotherThread)
{
    FMessenger messenger;
    Flag inside, release;
    std::atomic<bool> callReturned{false};
    Recorder receiver("r", nullptr);
    receiver.onNotify = [&](FMessage&) {
        inside.set();
        release.waitFor(30s);
        callReturned.store(true);
    };
    messenger.registerNamedReceiver("r", &receiver);
    std::thread sender([&] {
        FMessage probe("Probe");
        messenger.sendToNamedReceiver("r", &probe);
    });
    ASSERT_TRUE(inside.waitFor(30s));
    // Released once this thread waits inside the unregister for the call to return.
    const std::array<platform::ThreadId, 1> unregistering{platform::currentThreadId()};
    std::thread releaser([&] {
        EXPECT_TRUE(blockedthreads::await([&] { return blockedthreads::sleepsOn(unregistering[0]); }));
        release.set();
    });
    EXPECT_TRUE(messenger.unregisterNamedReceiver("r"));
    EXPECT_TRUE(callReturned.load()) << "the owner may destroy the receiver once unregister returns";
    sender.join();
    releaser.join();
}

// ---------------------------------------------------------------------------
// Several threads post while another delivers.

TEST(FMessengerStressTest, PostsFromManyThreadsArriveOnceAndInOrder)
{
    constexpr int kPosters = 4;
    constexpr int kPerPoster = 3000;
    constexpr int kReceivers = 3;
    CountedMessage::live = 0;

    FMessenger messenger;
    int batch = 0; // written and read on the delivering thread only
    int idleBatch = -1;
    int idleDeliveries = 0;
    int idleTwiceInABatch = 0;

    // seen[receiver][poster] = the sequence numbers in arrival order
    std::vector<std::vector<std::vector<int>>> seen(kReceivers, std::vector<std::vector<int>>(kPosters));
    std::vector<std::unique_ptr<Recorder>> receivers;
    for (int r = 0; r < kReceivers; ++r) {
        receivers.push_back(std::make_unique<Recorder>("data", nullptr));
        receivers.back()->onNotify = [&seen, r](FMessage& received) {
            seen[r][received.getIntAttribute("Poster")].push_back(int(received.getIntAttribute("Seq")));
        };
    }
    Recorder idle("idle", nullptr);
    idle.onNotify = [&](FMessage&) {
        ++idleDeliveries;
        if (idleBatch == batch)
            ++idleTwiceInABatch;
        idleBatch = batch;
    };
    Recorder doomed("doomed", nullptr);
    std::atomic<int> doomedDelivered{0};
    doomed.onNotify = [&](FMessage&) { ++doomedDelivered; };

    std::atomic<bool> postersDone{false};
    std::atomic<bool> finished{false};
    std::thread deliverer([&] {
        for (;;) {
            const bool last = postersDone.load();
            ++batch;
            messenger.deliverMessages();
            if (last && !messenger.hasPostedMessages())
                break;
        }
        finished.store(true);
    });

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPerPoster; ++i) {
                CountedMessage* data = message("Data");
                data->setIntAttribute("Poster", p);
                data->setIntAttribute("Seq", i);
                messenger.postMessage(receivers[size_t(i % kReceivers)].get(), data);
                messenger.postMessage(&idle, message("Idle"), true);
                messenger.postMessage(&doomed, message("Doomed"));
                if (i % 64 == 0)
                    messenger.cancelMessages(&doomed);
            }
        });
    }
    for (auto& poster : posters)
        poster.join();
    postersDone.store(true);

    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!finished.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    if (!finished.load()) {
        ADD_FAILURE() << "delivery did not finish";
        std::fflush(stdout);
        std::_Exit(1);
    }
    deliverer.join();

    for (int r = 0; r < kReceivers; ++r) {
        for (int p = 0; p < kPosters; ++p) {
            std::vector<int> expected;
            for (int i = r; i < kPerPoster; i += kReceivers)
                expected.push_back(i);
            EXPECT_EQ(seen[r][p], expected) << "receiver " << r << ", poster " << p;
        }
    }
    EXPECT_GE(idleDeliveries, 1);
    EXPECT_EQ(idleTwiceInABatch, 0) << "a unique message is in a batch once";
    EXPECT_LE(doomedDelivered.load(), kPosters * kPerPoster);
    EXPECT_EQ(CountedMessage::live.load(), 0) << "every message, delivered, merged or cancelled, is released";
}
