/*
 * Checks how controllers answer questions by name, pass messages on and hold references, and how
 * containers, linkers and activators store, spread and switch values. Lists, groups and the proxy
 * work on Counted objects, whose release only lowers a number, so the reference balance can be
 * read after each step. Values that notify in deferred mode need flushChanges before their effects
 * can be checked.
 */
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/FControllerGroup.h"
#include "framework/gui/window/FControllerList.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValueContainer.h"
#include "framework/gui/value/UValueLinker.h"

#include <cstring>
#include <string>
#include <vector>

using namespace valuetest;

namespace {

// Stand-ins for built views: only their identity matters here.
UView* fakeView(int n)
{
    // The addresses are distinct but no object lives there, so these pointers may be passed on and
    // compared but must not be dereferenced.
    return reinterpret_cast<UView*>(uintptr_t(0x1000 * n));
}

// A page controller as the editor writes them: values in a container,
// conditions of its own, sub-controllers in a list.
class PageController : public CmValueContainer
{
public:
    FControllerList parts;
    bool stereo = true;
    std::vector<std::string> questions;

    // Each question is recorded before it is answered, unknown names included. Only "stereo" can
    // be true, and only while the flag is set.
    bool checkCondition(const char* name) override
    {
        questions.push_back(std::string("condition ") + name);
        return std::strcmp(name, "stereo") == 0 && stereo;
    }
    IController* getController(const char* name) override
    {
        questions.push_back(std::string("controller ") + name);
        return parts.getController(name);
    }
};

// Lives on the stack: addRef and release count from 0 and delete nothing, so refs is the number of
// references others hold at that moment. A set verified view replaces the one passed to
// verifyView; otherwise the view goes through unchanged.
class Counted : public IController
{
public:
    int refs = 0;
    int32_t answer = 0;
    UView* verified = nullptr;
    UValue* parameter = nullptr;
    std::vector<std::string>* log = nullptr;
    const char* name = "";

    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    int32_t notify(FMessage&) override
    {
        if (log)
            log->push_back(name);
        return answer;
    }
    UValue* getParameter(const char*) override { return parameter; }
    UView* verifyView(UView* view, UIViewElement*) override { return verified ? verified : view; }
};

} // namespace

// The questions of a skin build, in the builder's order, answered from values,
// conditions and a dotted path of sub-controllers.
TEST(ControllerTest, AnswersASkinBuild)
{
    auto* page = new PageController;
    auto* target = new RecordingTarget;
    page->addFloatValue(target, 1, "Gain", 0, 1, 0.5f);
    page->addIntValue(target, 2, "Mode", 0, 3);
    page->addStringValue(nullptr, 3, "Name");

    // This object and the list after it outlast the page, which is given up at the end of the
    // body, so the entries the page's list refers to stay valid throughout.
    Counted amp;
    FControllerList envelopes;
    envelopes.addController("Amp", &amp);
    page->parts.addController("Envelopes", &envelopes);
    page->parts.setDottedPaths(true);

    EXPECT_EQ(nullptr, page->createView(nullptr, nullptr));
    // Blanks around the dot do not count: the path splits into "Envelopes", which finds the inner
    // list, and "Amp", which that list resolves.
    EXPECT_EQ(&amp, page->getController("Envelopes . Amp"));
    // Finding the first part is not enough; an unknown last part makes the whole path null.
    EXPECT_EQ(nullptr, page->getController("Envelopes.Filter"));
    UValue* gain = page->getParameter("Gain");
    ASSERT_NE(nullptr, gain);
    EXPECT_EQ(1, gain->getTag());
    EXPECT_EQ(target, gain->getTarget());
    EXPECT_EQ(nullptr, page->getParameter("gain")); // names are case-sensitive
    EXPECT_TRUE(page->checkCondition("stereo"));
    EXPECT_FALSE(page->checkCondition("mono"));
    EXPECT_EQ(fakeView(1), page->verifyView(fakeView(1), nullptr));
    page->viewsCreated(fakeView(1), nullptr);

    // Interface-only code reaches the values through the host face.
    EXPECT_EQ(nullptr, page->getObject());
    page->removeReference();
    target->removeReference();
}

TEST(ControllerTest, DottedPathsNeedTheFlag)
{
    // Controllers outlive the lists that refer to them.
    Counted second;
    Counted whole;
    FControllerList inner;
    FControllerList outer;
    inner.addController("second", &second);
    outer.addController("first", &inner);
    // One text, two readings. With the flag off it is compared as a whole and finds this entry.
    // With the flag on it is split at the dot and goes through "first" to the inner list's
    // "second", although the entry with the full name is still there.
    outer.addController("first.second", &whole);
    EXPECT_EQ(&whole, outer.getController("first.second"));
    outer.setDottedPaths(true);
    EXPECT_EQ(&second, outer.getController("first.second"));
    EXPECT_EQ(nullptr, outer.getController(""));
    EXPECT_EQ(nullptr, outer.getController(nullptr));
    // Each entry holds a reference of its own.
    EXPECT_EQ(1, second.refs);
    // Removing by pointer gives back the list's reference, so the count falls from 1 to 0. Only
    // the inner list remains, and index 1 gives null.
    outer.removeController(&whole);
    EXPECT_EQ(0, whole.refs);
    EXPECT_EQ(&inner, outer.getControllerAt(0));
    EXPECT_EQ(nullptr, outer.getControllerAt(1));
}

TEST(ControllerTest, ListDistributesMessagesOnce)
{
    struct Case
    {
        int32_t first, second, expected;
        const char* reached;
    } cases[] = {{2, 1, 1, "ab"}, {2, 0, 2, "ab"}, {1, 2, 1, "a"}, {0, 0, 0, "ab"}};
    // An answer of 1 ends the round, so {1, 2} reaches only a. After 0 or 2 the message goes on:
    // {2, 1} returns the 1 from b, while {2, 0} still returns 2, because a later 0 does not
    // replace an earlier answer.
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Counted a, b;
        FControllerList list;
        a.answer = c.first, a.log = &log, a.name = "a";
        b.answer = c.second, b.log = &log, b.name = "b";
        list.addController("a", &a);
        list.addController("b", &b);
        FMessage message("Test");
        EXPECT_EQ(c.expected, list.notify(message));
        std::string reached;
        for (const auto& entry : log)
            reached += entry;
        EXPECT_EQ(c.reached, reached);
    }

    // A controller that sends the message to the list again does not get it twice.
    struct Echo : public IController
    {
        FControllerList* list = nullptr;
        int calls = 0;
        int32_t inner = -1;
        int32_t notify(FMessage& message) override
        {
            ++calls;
            // The list is still busy with this message, so the nested call returns 0 without
            // coming back here. Without that guard the two would call each other endlessly.
            inner = list->notify(message);
            return 1;
        }
        UValue* getParameter(const char*) override { return nullptr; }
    } echo;
    // Declared after echo and so destroyed before it, which keeps the list's entry valid to the
    // end.
    FControllerList list;
    echo.list = &list;
    list.addController("echo", &echo);
    FMessage message("Again");
    EXPECT_EQ(1, list.notify(message));
    EXPECT_EQ(1, echo.calls);
    EXPECT_EQ(0, echo.inner);
}

TEST(ControllerTest, DefaultsProxyAndGroup)
{
    // Implements a single method, so what the checks below see are the interface's own defaults:
    // false, null and the view handed back unchanged.
    struct OnlyValues : public IController
    {
        UValue* getParameter(const char*) override { return nullptr; }
    } only;
    EXPECT_FALSE(only.checkCondition("any"));
    EXPECT_EQ(nullptr, only.getController("any"));
    EXPECT_EQ(fakeView(2), only.verifyView(fakeView(2), nullptr));

    FControllerProxy proxy;
    FMessage message("Test");
    // A proxy without a target behaves like those defaults. With one it passes the message on, and
    // the target's 2 comes back as the result.
    EXPECT_EQ(0, proxy.notify(message));
    EXPECT_EQ(nullptr, proxy.getParameter("x"));
    EXPECT_EQ(fakeView(3), proxy.verifyView(fakeView(3), nullptr));
    Counted target;
    target.answer = 2;
    proxy.setTarget(&target);
    EXPECT_EQ(2, proxy.notify(message));
    // The target was declared after the proxy and is destroyed first, so the proxy must let go of
    // it here.
    proxy.setTarget(nullptr);

    Counted a, b, c;
    b.verified = fakeView(5);
    c.verified = fakeView(6);
    // The group starts with a as its first member. Adding null later is ignored, so the count is 3
    // and not 4.
    auto* group = new FControllerGroup(&a, true);
    group->add(&b);
    group->add(&c);
    group->add(nullptr);
    EXPECT_EQ(3, group->count());
    // a lets view 4 through and b replaces it with view 5, which is the result although c would
    // offer view 6: the first replacement wins. With b and c removed, view 4 comes back unchanged.
    EXPECT_EQ(fakeView(5), group->verifyView(fakeView(4), nullptr));
    group->remove(&b);
    group->remove(&c);
    EXPECT_EQ(0, b.refs);
    EXPECT_EQ(fakeView(4), group->verifyView(fakeView(4), nullptr));
    group->release(); // deletes the group, releasing the rest once
    EXPECT_EQ(0, a.refs);

    // The count must end at 0 for a group made with false as well: neither 1 from a release left
    // out nor -1 from one too many.
    auto* unheld = new FControllerGroup(&a, false);
    unheld->release();
    EXPECT_EQ(0, a.refs);
}

TEST(ControllerTest, HostFaceAnswersValuesWithAReference)
{
    // Holds the one reference that comes from new and gives it up in the destructor. getParameter
    // returns the plain pointer without adding one, so any further count seen below comes from the
    // host face.
    struct Host : public FController
    {
        UIntValue* value = new UIntValue(0, 9);
        ~Host() override { value->removeReference(); }
        UValue* getParameter(const char* name) override
        {
            return std::strcmp(name, "Level") == 0 ? value : nullptr;
        }
    };
    auto* host = new Host;
    void* face = nullptr;
    ASSERT_EQ(kResultOk, host->queryInterface(IHostController::kIID, &face));
    auto* hostFace = static_cast<IHostController*>(face);
    // A miss leaves the count at 1. A hit raises it to 2 on the caller's behalf, so whoever asks
    // through the host face must release the value it gets.
    EXPECT_EQ(nullptr, hostFace->getHostParameter("Other"));
    EXPECT_EQ(1, host->value->getRefCount());
    IValue2* level = hostFace->getHostParameter("Level");
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(2, host->value->getRefCount());
    level->release();
    // queryInterface handed out a reference of its own, which is returned here, apart from the
    // host's first reference given up at the end.
    hostFace->release();
    EXPECT_EQ(host, host->getObject());
    host->removeReference();
}

TEST(UValueContainerTest, LookupsAndAccessorDefaults)
{
    UValueContainer container;
    UValue* first = container.addIntValue(nullptr, 1, "Same", 0, 10);
    container.addIntValue(nullptr, 2, "Same", 0, 10);
    container.addValue(nullptr, 3, "");
    container.addFloatRangeValue(nullptr, 4, "Float", 0, 2);
    EXPECT_EQ(first, container.getValue("Same"));
    // An unnamed value cannot be looked up by name. The entry with tag 3 is at index 2, and the
    // two accessors differ on it: getNameAt gives null, getNameOf an empty string.
    EXPECT_EQ(nullptr, container.getValue(""));
    EXPECT_EQ(nullptr, container.getNameAt(2));
    EXPECT_STREQ("", container.getNameOf(container.getValueByTag(3)));
    EXPECT_STREQ("Float", container.getNameOfTag(4));
    // Tag 99 does not exist and tag 1 is an integer value; by tag both give -1. The accessor by
    // name gives 0 for the same two kinds of failure, so there a caller cannot tell a miss from a
    // real 0.
    EXPECT_FLOAT_EQ(-1.0f, container.getFloatValueOf(99));
    EXPECT_FLOAT_EQ(-1.0f, container.getFloatValueOf(1));
    EXPECT_FLOAT_EQ(0.0f, container.getValueFloat("Missing"));
    EXPECT_FLOAT_EQ(0.0f, container.getValueFloat("Same"));
    // 5 lies above the value's range of 0 to 2 and is held at 2.
    container.setFloatValueOf(4, 5.0f);
    EXPECT_FLOAT_EQ(2.0f, container.getFloatValueOf(4));
    container.toggleValueOf(3);
    EXPECT_EQ(1, container.getIntValueOf(3));
    container.setValueText("Same", "7");
    EXPECT_EQ(7, container.getValueNumber("Same"));
    // Proxies come from the controls layer; without it nothing is registered.
    const int32_t before = container.countValues();
    container.addValueProxy(nullptr, 9, "Proxy");
    EXPECT_EQ(before, container.countValues());
}

TEST(UValueContainerTest, RestoreStopsAtTheFirstMissingKey)
{
    UValueContainer container;
    container.addIntValue(nullptr, 1, "One", 0, 100);
    container.addStringValue(nullptr, 2, "Two");
    container.addFloatRangeValue(nullptr, 3, "Three", 0, 1);
    container.addIntValue(nullptr, 4, "Four", 0, 100);
    FDefaults defaults("Test");
    defaults.setInt("One", 42);
    defaults.setString("Two", "text");
    defaults.setInt("Four", 9);
    // Values are restored in the order they were added, up to "Three", which has no key yet. By
    // then "One" and "Two" have changed, while "Four" keeps 0 although 9 is stored for it. So
    // false can mean a partly restored container, not an untouched one.
    EXPECT_FALSE(container.restoreValues(defaults));
    EXPECT_EQ(42, container.getIntValueOf(1));
    FString text;
    container.getValueTextOf(2, text);
    EXPECT_STREQ("text", text.text());
    EXPECT_EQ(0, container.getIntValueOf(4));

    // 0.25 is exact in both float and double, so the stored number can be compared as a double
    // below. Storing also overwrites the 9 under "Four" with the current 0, which is why that
    // value is still 0 after the second, complete restore.
    container.setFloatValueOf(3, 0.25f);
    EXPECT_TRUE(container.storeValues(defaults));
    double stored = 0;
    EXPECT_TRUE(defaults.findFloat("Three", stored));
    EXPECT_DOUBLE_EQ(0.25, stored);
    EXPECT_TRUE(container.restoreValues(defaults));
    EXPECT_EQ(0, container.getIntValueOf(4));
    EXPECT_FALSE(container.storeValue("Unknown", defaults));
    EXPECT_FALSE(container.restoreValue("One", defaults, ""));

    FAttributes attributes;
    container.storeValuesToAttributes(attributes);
    UValueContainer other;
    other.addIntValue(nullptr, 1, "One", 0, 100);
    other.addFloatRangeValue(nullptr, 3, "Three", 0, 1);
    other.addIntValue(nullptr, 5, "Absent", 0, 100);
    // Matching goes by name and not by position: "Three" is third in the source and second here,
    // yet gets its 0.25. The text value has no counterpart in this container and is simply not
    // used.
    other.restoreValuesFromAttributes(attributes);
    EXPECT_EQ(42, other.getIntValueOf(1));
    EXPECT_FLOAT_EQ(0.25f, other.getFloatValueOf(3));
}

// Two linkers, each with the other's master among its values, keep the two
// in step and come to rest.
TEST(UValueLinkerTest, KeepsValuesInStepWithoutLoops)
{
    // Both ways of notifying must end in the same values, so the whole scenario runs once for
    // each.
    for (bool immediate : {false, true}) {
        SCOPED_TRACE(immediate ? "immediate" : "deferred");
        auto* coarse = new UIntValue(0, 3);
        auto* fine = new UIntValue(0, 10);
        auto* smooth = new UFloatValue(0, 1);
        for (UValue* v : {static_cast<UValue*>(coarse), static_cast<UValue*>(fine), static_cast<UValue*>(smooth)})
            v->setImmediateNotify(immediate);
        auto* forward = new UValueLinker;
        auto* backward = new UValueLinker;
        forward->setMaster(fine);
        forward->addValue(coarse);
        forward->addValue(smooth);
        forward->addValue(coarse); // once only
        EXPECT_EQ(2, forward->countValues());
        backward->setMaster(smooth);
        backward->addValue(fine);

        fine->setValue(5);
        // A flush can make a linker set another value, which may then wait for a flush of its own.
        // Ten rounds leave the chain ample room to settle, and values that kept pushing each other
        // would show up in the checks.
        for (int i = 0; i < 10; ++i)
            flushChanges();
        // 5 of 10 is half the range: half of 0 to 3 is 1.5, which becomes 2, and half of 0 to 1 is
        // 0.5. The way back from 0.5 gives 5 again, so the coarser value does not disturb the
        // master.
        EXPECT_EQ(2, coarse->getValue());
        EXPECT_FLOAT_EQ(0.5f, smooth->getFloat());
        EXPECT_EQ(5, fine->getValue());

        // This change passes through both linkers: 0.1 of the range 0 to 10 makes fine 1, and a
        // tenth of 0 to 3 is 0.3, which leaves coarse at 0.
        smooth->setFloat(0.1f);
        for (int i = 0; i < 10; ++i)
            flushChanges();
        EXPECT_EQ(1, fine->getValue());
        EXPECT_EQ(0, coarse->getValue());

        // The master's destruction reaches the linker.
        fine->removeReference();
        EXPECT_EQ(nullptr, forward->getMaster());
        forward->removeReference();
        backward->removeReference();
        coarse->removeReference();
        smooth->removeReference();
    }
}

// Each case: which of three values start disabled, the setActive calls in
// order, then the enabled states after the last call and after restore.
TEST(UValueLinkerTest, ActivatorRestoresOnlyWhatItChanged)
{
    struct Case
    {
        const char* name;
        bool startEnabled[3];
        std::vector<bool> calls;
        bool afterCalls[3];
        bool afterRestore[3];
    };
    // Restore undoes only the last setActive call, because each call notes afresh which values it
    // switched. In "off twice" the second call switches nothing, so nothing comes back. In "off
    // then on" the second call switches all three on, so restore turns all three off, even the two
    // that were enabled at the start.
    const Case cases[] = {
        {"one already off", {true, false, true}, {false}, {false, false, false}, {true, false, true}},
        {"off twice", {true, true, true}, {false, false}, {false, false, false}, {false, false, false}},
        {"restore alone", {true, false, true}, {}, {true, false, true}, {true, false, true}},
        {"on over mixed", {false, true, false}, {true}, {true, true, true}, {false, true, false}},
        {"off then on", {true, false, true}, {false, true}, {true, true, true}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UValueContainer container;
        UValue* v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = container.addValue(nullptr, i, ("v" + std::to_string(i)).c_str());
            v[i]->setEnabled(c.startEnabled[i]);
        }
        UValueActivator activator;
        activator.addValues(container);
        ASSERT_EQ(3, activator.countValues());
        for (bool on : c.calls)
            activator.setActive(on);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.afterCalls[i], v[i]->isEnabled()) << i;
        activator.restore();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.afterRestore[i], v[i]->isEnabled()) << i;
    }
}

// A copy made after setActive restores what the original switched; the
// original keeps its own bits.
TEST(UValueLinkerTest, ActivatorCopyCarriesItsChangedValues)
{
    // This one starts enabled and the other is already off, so setActive(false) switches only this
    // one, and only this one may be turned on again by a restore.
    auto* a = new UValue;
    auto* b = new UValue;
    b->setEnabled(false);
    UValueActivator activator;
    activator.addValue(a);
    activator.addValue(b);
    activator.setActive(false);
    UValueActivator copy(activator);
    EXPECT_FALSE(copy.getState());
    copy.restore();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    // Switched off by hand so that the original's restore has something to undo. That it comes on
    // again shows the copy's restore did not use up the original's note.
    a->setEnabled(false);
    activator.restore();
    EXPECT_TRUE(a->isEnabled());
    for (UValue* x : {a, b})
        x->removeReference();
}
