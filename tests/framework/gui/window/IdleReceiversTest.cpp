// The idle pass's receivers and handlers: who a pass calls when the lists change during it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ControllerTestSupport.h"

#include "framework/foundation/FMessage.h"

namespace {

std::string calls;

class Receiver : public CmObject
{
public:
    explicit Receiver(char name) : name(name) {}
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Idle"))
            return CmObject::notify(message);
        calls += name;
        if (onPass)
            onPass();
        return 0;
    }
    char name;
    std::function<void()> onPass;
};

class Handler : public IIdleHandler
{
public:
    explicit Handler(char name) : name(name) {}
    void onIdle() override
    {
        calls += name;
        if (onPass)
            onPass();
    }
    char name;
    std::function<void()> onPass;
};

class IdleReceivers : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        calls.clear();
    }
    void TearDown() override
    {
        for (Receiver* r : {&a, &b, &c, &d})
            controller->removeIdleReceiver(r);
        for (Handler* h : {&x, &y})
            controller->removeIdleHandler(h);
        ControllerFixture::TearDown();
    }
    std::string pass()
    {
        calls.clear();
        controller->onIdle(false);
        return calls;
    }

public:
    // What `who` does once in the first pass, and what the two passes call,
    // from a, b, c (and the handler x, when listed) each time.
    struct Case
    {
        const char* what;
        std::function<void(UController*, IdleReceivers*)> change;
        const char* first;
        const char* second;
    };
    void runCases(std::initializer_list<Case> cases, Receiver& who, bool withHandler)
    {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.what);
            TearDown();
            SetUp();
            for (Receiver* r : {&a, &b, &c})
                controller->addIdleReceiver(r);
            if (withHandler)
                controller->addIdleHandler(&x);
            bool once = true;
            who.onPass = [&] {
                if (std::exchange(once, false)) // before the change: its passes call `who` again
                    test.change(controller, this);
            };
            EXPECT_EQ(pass(), test.first);
            EXPECT_EQ(pass(), test.second);
            who.onPass = nullptr;
        }
    }

    Receiver a{'a'}, b{'b'}, c{'c'}, d{'d'};
    Handler x{'x'}, y{'y'};
};

// Each case: what the first receiver does in the first pass, and what the two passes call.
TEST_F(IdleReceivers, APassCallsOnlyThoseStillListedAndTheNextOneSeesTheChange)
{
    runCases(
        {
            {"nothing", [](UController*, IdleReceivers*) {}, "abcx", "abcx"},
            {"removes a later receiver", [](UController* u, IdleReceivers* t) { u->removeIdleReceiver(&t->c); },
             "abx", "abx"},
            {"removes itself", [](UController* u, IdleReceivers* t) { u->removeIdleReceiver(&t->a); }, "abcx", "bcx"},
            {"adds a receiver", [](UController* u, IdleReceivers* t) { u->addIdleReceiver(&t->d); }, "abcx",
             "abcdx"},
            {"removes the handler", [](UController* u, IdleReceivers* t) { u->removeIdleHandler(&t->x); }, "abc",
             "abc"},
            {"adds a handler", [](UController* u, IdleReceivers* t) { u->addIdleHandler(&t->y); }, "abcx", "abcxy"},
        },
        a, true);
}

// A receiver that gives the idle up and runs passes of its own inside the
// pass, the lists changed before each: every inner pass calls from its own
// copy of the lists, the outer one goes on from its own where it was (those
// removed meanwhile left out, those added left to the next pass).
TEST_F(IdleReceivers, PassesInsideAPassCallFromTheirOwnListsAndLeaveTheOuterOneItsOwn)
{
    // Inside b's call the idle is given up for the inner passes.
    const auto inside = [](const std::function<void(UController*, IdleReceivers*)>& passes) {
        return [passes](UController* u, IdleReceivers* t) {
            const bool was = u->setInProgress(false);
            passes(u, t);
            u->setInProgress(was);
        };
    };
    runCases(
        {
            {"one pass, c removed before it", inside([](UController* u, IdleReceivers* t) {
                 u->removeIdleReceiver(&t->c);
                 u->onIdle(false);
             }),
             "abab", "ab"},
            {"two passes, c removed before the first and d added before the second",
             inside([](UController* u, IdleReceivers* t) {
                 u->removeIdleReceiver(&t->c);
                 u->onIdle(false);
                 u->addIdleReceiver(&t->d);
                 u->onIdle(false);
             }),
             "abababd", "abd"},
        },
        b, false);
}

// "CurrentTicks" is each pass's tick count, whatever a receiver did to the
// message of the pass before: took the attribute out, set it, added others.
TEST_F(IdleReceivers, EachPassTellsItsOwnTicksWhateverAReceiverDidToTheMessage)
{
    std::vector<int64_t> seen;
    std::function<void(FMessage&)> change;
    class Reader : public CmObject
    {
    public:
        std::vector<int64_t>* seen = nullptr;
        std::function<void(FMessage&)>* change = nullptr;
        int32_t notify(FMessage& message) override
        {
            if (!message.isNamed("Idle"))
                return CmObject::notify(message);
            seen->push_back(message.hasAttribute("CurrentTicks") ? message.getIntAttribute("CurrentTicks") : -1);
            if (*change)
                (*change)(message);
            return 0;
        }
    } reader;
    reader.seen = &seen;
    reader.change = &change;
    controller->addIdleReceiver(&reader);
    const std::vector<std::function<void(FMessage&)>> changes = {
        nullptr,
        [](FMessage& m) { m.removeAttribute("CurrentTicks"); },
        [](FMessage& m) { m.setIntAttribute("CurrentTicks", 7); },
        [](FMessage& m) { m.setIntAttribute("Other", 1); },
        [](FMessage& m) { m.removeAttribute("Other"); },
        nullptr,
    };
    std::vector<int64_t> ticks;
    for (const auto& each : changes) {
        platform::advanceClock(20);
        ticks.push_back(int64_t(platform::tickCount()));
        change = each;
        controller->onIdle(false);
    }
    controller->removeIdleReceiver(&reader);
    EXPECT_EQ(seen, ticks);
}

} // namespace
