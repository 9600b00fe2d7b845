// The idle pass's receivers and handlers: who a pass calls when the lists change during it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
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
    Receiver a{'a'}, b{'b'}, c{'c'}, d{'d'};
    Handler x{'x'}, y{'y'};
};

// Each case: what the first receiver does in the first pass, and what the two passes call.
TEST_F(IdleReceivers, APassCallsOnlyThoseStillListedAndTheNextOneSeesTheChange)
{
    struct Case
    {
        const char* what;
        std::function<void(UController*, IdleReceivers*)> change;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"nothing", [](UController*, IdleReceivers*) {}, "abcx", "abcx"},
        {"removes a later receiver", [](UController* u, IdleReceivers* t) { u->removeIdleReceiver(&t->c); }, "abx",
         "abx"},
        {"removes itself", [](UController* u, IdleReceivers* t) { u->removeIdleReceiver(&t->a); }, "abcx", "bcx"},
        {"adds a receiver", [](UController* u, IdleReceivers* t) { u->addIdleReceiver(&t->d); }, "abcx", "abcdx"},
        {"removes the handler", [](UController* u, IdleReceivers* t) { u->removeIdleHandler(&t->x); }, "abc",
         "abc"},
        {"adds a handler", [](UController* u, IdleReceivers* t) { u->addIdleHandler(&t->y); }, "abcx", "abcxy"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        TearDown();
        SetUp();
        for (Receiver* r : {&a, &b, &c})
            controller->addIdleReceiver(r);
        controller->addIdleHandler(&x);
        bool once = true;
        a.onPass = [&] {
            if (once)
                test.change(controller, this);
            once = false;
        };
        EXPECT_EQ(pass(), test.first);
        EXPECT_EQ(pass(), test.second);
        a.onPass = nullptr;
    }
}

// A receiver that gives the idle up and runs a pass of its own inside the
// pass: the inner pass calls everyone once, the outer goes on where it was.
TEST_F(IdleReceivers, APassInsideAPassLeavesTheOuterOneItsList)
{
    for (Receiver* r : {&a, &b, &c})
        controller->addIdleReceiver(r);
    bool nested = true;
    b.onPass = [&] {
        if (!nested)
            return;
        nested = false;
        const bool was = controller->setInProgress(false);
        controller->removeIdleReceiver(&c);
        controller->onIdle(false);
        controller->setInProgress(was);
    };
    EXPECT_EQ(pass(), "abab"); // c went inside: neither pass calls it
    controller->addIdleReceiver(&c);
    EXPECT_EQ(pass(), "abc");
}

// Two passes inside one, the lists changed before each: every inner pass
// calls from its own copy of the lists, and the outer one still goes on from
// its own (those removed meanwhile left out, those added left to the next).
TEST_F(IdleReceivers, PassesInsideAPassEachCallFromTheirOwnLists)
{
    for (Receiver* r : {&a, &b, &c})
        controller->addIdleReceiver(r);
    bool nested = true;
    b.onPass = [&] {
        if (!nested)
            return;
        nested = false;
        const bool was = controller->setInProgress(false);
        controller->removeIdleReceiver(&c);
        controller->onIdle(false);
        controller->addIdleReceiver(&d);
        controller->onIdle(false);
        controller->setInProgress(was);
    };
    EXPECT_EQ(pass(), "abababd");
    EXPECT_EQ(pass(), "abd");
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
