// Value proxies: binding takeover, weak proxies, aliases, selectors and chains.

#include <gtest/gtest.h>

#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValueContainer.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

using valuetest::RecordingDependent;
using valuetest::RecordingTarget;

namespace {

// Checks how a value proxy stands in for another value: reads and writes pass through to the
// proxied value, while target and tag are taken over from it or, for an alias, kept apart. The
// tests bind a proxy with setProxiedValue, act on one side and look at the other, using recording
// targets and dependents to see what was announced. Reference counts are compared before and after
// each binding, clone and release, because strong proxies hold a reference and weak ones do not.
// The fixture adds nothing to the controller setup it inherits.
class ValueProxies : public controllertest::ControllerFixture
{
};

TEST_F(ValueProxies, TakesOverTheBindingAndAnnouncesOnlyRealChanges)
{
    RecordingTarget zoneTarget;
    auto* zone = new UIntValue(0, 127);
    zone->setTarget(&zoneTarget, 7, false);
    auto* proxy = new UValueProxy;
    // A proxy that was never bound has tag -1; after it takes over a value without a target, as
    // further down, the tag is 0.
    EXPECT_EQ(-1, proxy->getTag());
    RecordingDependent control;
    proxy->addDependent(&control);

    proxy->setProxiedValue(zone);
    EXPECT_EQ(&zoneTarget, proxy->getTarget());
    EXPECT_EQ(7, proxy->getTag());
    // One reference belongs to the creator, the other to the proxy.
    EXPECT_EQ(2, zone->getRefCount());
    EXPECT_EQ(std::vector<int32_t>{kChanged}, control.codes);

    // The same value again: announced only when the binding had drifted.
    proxy->setProxiedValue(zone);
    EXPECT_EQ(1u, control.codes.size());
    // The qualified call changes only the proxy's own binding, so its tag is 3 while the zone
    // still has 7. Setting the same value again then finds a difference, takes the binding over
    // once more and announces it.
    proxy->UValue::setTarget(nullptr, 3, false);
    proxy->setProxiedValue(zone);
    EXPECT_EQ(2u, control.codes.size());
    EXPECT_EQ(7, proxy->getTag());

    // A write through the face reaches the proxied value and its target.
    proxy->getIValue2()->setValue(64);
    EXPECT_EQ(64, zone->getValue());
    EXPECT_EQ("update", zoneTarget.joined());
    // The value's own change reaches the proxy's dependents.
    zone->setImmediateNotify(true);
    zone->setValue(10);
    EXPECT_EQ(10, proxy->getValue());
    EXPECT_EQ(3u, control.codes.size());

    // A new value: the old one is let go and the binding cleared first.
    auto* other = new UIntValue(0, 3);
    proxy->setProxiedValue(other);
    EXPECT_EQ(1, zone->getRefCount());
    EXPECT_EQ(nullptr, proxy->getTarget());
    EXPECT_EQ(0, proxy->getTag());
    EXPECT_EQ(3, proxy->getMax());

    // The dependent lives on the stack and is taken off before the proxy is released.
    proxy->removeDependent(&control);
    proxy->release();
    EXPECT_EQ(1, other->getRefCount());
    other->release();
    zone->release();
}

TEST_F(ValueProxies, AnswersOfAnEmptyProxy)
{
    UValueProxy proxy;
    // With nothing proxied, writes to value and minimum are dropped: both still read 0.
    proxy.setValue(1);
    proxy.setMin(5);
    EXPECT_EQ(0, proxy.getValue());
    EXPECT_EQ(0, proxy.getMin());
    EXPECT_EQ(1, proxy.getMax());
    EXPECT_TRUE(proxy.isStepped());
    EXPECT_FALSE(proxy.isEditing());
    EXPECT_FALSE(proxy.isEnabled());
    EXPECT_EQ(0, proxy.getKind());
    // Bounding gives 0 here, not the maximum of 1 that the empty proxy reports.
    EXPECT_EQ(0, proxy.bound(50));
    EXPECT_EQ(0, proxy.getIValue2()->getValueType());
    EXPECT_FLOAT_EQ(0.0f, proxy.getIValue2()->getNormalized());
    EXPECT_FALSE(proxy.getIValue2()->resetToDefault());
    // Tag and notify flag are kept in the proxy itself, so they can be set without a proxied
    // value.
    proxy.setTag(12);
    EXPECT_EQ(12, proxy.getTag());
    proxy.setNotify(false);
    EXPECT_TRUE(proxy.getFlags() & UValue::kNotifyOff);
    void* object = nullptr;
    EXPECT_EQ(kNoInterface, proxy.queryInterface(IEditListener::kIID, &object));
    ASSERT_EQ(kResultOk, proxy.queryInterface(IValue2::kIID, &object));
    EXPECT_EQ(proxy.getIValue2(), object);
}

TEST_F(ValueProxies, FaceSetValueTellsTheProxysTargetWhenTheValueHasNone)
{
    RecordingTarget proxyTarget;
    auto* plain = new UIntValue(0, 10);
    UValueProxy proxy(plain);
    // Set after binding, so the proxy has a target while the plain value has none; the "update"
    // below can only come through the proxy.
    proxy.UValue::setTarget(&proxyTarget, 1, false);
    proxy.getIValue2()->setValue(4);
    EXPECT_EQ(4, plain->getValue());
    EXPECT_EQ("update", proxyTarget.joined());
    // Normalized 1.0 is the top of the range 0 to 10, so the value becomes 10.
    proxy.getIValue2()->setNormalized(1.0f, false);
    EXPECT_EQ(10, plain->getValue());
    // Gives back the proxy's reference, leaving the creator's for the release that follows.
    proxy.setProxiedValue(nullptr);
    plain->release();
}

TEST_F(ValueProxies, WeakProxyForgetsAValueThatGoesAway)
{
    RecordingTarget target;
    auto* value = new UIntValue(0, 5);
    value->setTarget(&target, 4, false);
    auto* weak = new UWeakValueProxy(value);
    EXPECT_EQ(1, value->getRefCount());
    // The weak kind reports the strong proxy's class name and record, so class information cannot
    // tell the two apart.
    EXPECT_STREQ("UValueProxy", weak->getClassName());
    EXPECT_EQ(&UValueProxy::classRecord, weak->getClassRecord());
    EXPECT_EQ(&target, weak->getTarget());

    // Its clone is a strong proxy holding its own reference.
    auto* copy = static_cast<UValueProxy*>(weak->clone());
    EXPECT_EQ(value, copy->getProxiedValue());
    EXPECT_EQ(2, value->getRefCount());
    copy->release();
    EXPECT_EQ(1, value->getRefCount());

    value->release(); // announces its end: the weak proxy lets go without releasing
    EXPECT_EQ(nullptr, weak->getProxiedValue());
    EXPECT_EQ(nullptr, weak->getTarget());
    EXPECT_EQ(0, weak->getValue());
    weak->release();
}

TEST_F(ValueProxies, StrongProxyDropsAValueDeletedUnderIt)
{
    // A value owned elsewhere and deleted directly still tells the proxy.
    auto* proxy = new UValueProxy;
    {
        // An automatic object is destroyed at the end of its block although its count is still 2,
        // so the proxy has to forget it before its own release.
        UIntValue member(0, 3);
        proxy->setProxiedValue(&member);
        EXPECT_EQ(2, member.getRefCount());
    }
    EXPECT_EQ(nullptr, proxy->getProxiedValue());
    proxy->release();
}

TEST_F(ValueProxies, AliasKeepsItsOwnBinding)
{
    RecordingTarget valueTarget, aliasTarget;
    auto* value = new UIntValue(0, 9);
    value->setTarget(&valueTarget, 2, false);
    auto* alias = new UAliasValue;
    // Bound before the value is set, to show that setProxiedValue leaves an alias's target and tag
    // alone where a plain proxy would take over the value's.
    alias->UValue::setTarget(&aliasTarget, 5, false);
    alias->setProxiedValue(value);
    EXPECT_EQ(&aliasTarget, alias->getTarget());
    EXPECT_EQ(5, alias->getTag());
    alias->setTag(6);
    EXPECT_EQ(2, value->getTag());
    alias->setValue(3);
    EXPECT_EQ(3, value->getValue());

    // Binding the alias's target binds only the value.
    RecordingTarget third;
    alias->setProxiedTarget(&third, 8);
    EXPECT_EQ(&third, value->getTarget());
    EXPECT_EQ(&aliasTarget, alias->getTarget());

    auto* copy = static_cast<UAliasValue*>(alias->clone());
    EXPECT_STREQ("UAliasValue", copy->getClassName());
    EXPECT_EQ(value, copy->getProxiedValue());
    // Three holders: the creator, the alias and its copy.
    EXPECT_EQ(3, value->getRefCount());
    copy->release();
    alias->release();
    EXPECT_EQ(1, value->getRefCount());
    value->release();
}

TEST_F(ValueProxies, SelectorFollowsItsIndex)
{
    auto* a = new UIntValue(0, 1);
    auto* b = new UIntValue(0, 2);
    auto* selector = new UValueSelector;
    EXPECT_STREQ("UValueSelector", selector->getClassName());
    EXPECT_TRUE(selector->isTypeOf("UValueProxy"));
    EXPECT_EQ(&UValueProxy::classRecord, selector->getClassRecord());

    selector->addValue(a);
    selector->addValue(b);
    selector->addValue(nullptr);
    EXPECT_EQ(nullptr, selector->getProxiedValue()); // adding does not choose
    // The null candidate is not counted: two values give the index range 0 to 1.
    EXPECT_EQ(1, selector->getIndex()->getMax());
    EXPECT_EQ(2, a->getRefCount());

    struct Case { int32_t index; UValue* expected; };
    for (const Case& c : {Case{1, b}, Case{0, a}, Case{1, b}}) {
        selector->getIndex()->setValue(c.index);
        // The selector follows its index through the change notice, so pending notices are
        // delivered before the choice is checked.
        valuetest::flushChanges();
        EXPECT_EQ(c.expected, selector->getProxiedValue()) << c.index;
    }
    // An index past the candidates proxies nothing.
    selector->getIndex()->setMax(5);
    selector->getIndex()->setValue(4);
    valuetest::flushChanges();
    EXPECT_EQ(nullptr, selector->getProxiedValue());

    auto* copy = static_cast<UValueSelector*>(selector->clone());
    // The copy shares the index object, so one index steers both selectors. Each selector holds
    // its own reference to the candidates: with the creator's, that makes 3 for the first value.
    EXPECT_EQ(selector->getIndex(), copy->getIndex());
    EXPECT_EQ(3, a->getRefCount());
    copy->release();
    selector->release();
    EXPECT_EQ(1, a->getRefCount());
    EXPECT_EQ(1, b->getRefCount());
    a->release();
    b->release();
}

TEST_F(ValueProxies, InnermostValueEndsAChain)
{
    auto* value = new UIntValue(0, 1);
    auto* inner = new UValueProxy(value);
    auto* alias = new UAliasValue(inner);
    auto* outer = new UValueProxy(alias);
    // The search passes through proxies of either kind, here outer, alias and inner, while
    // getProxiedValue goes one step only.
    EXPECT_EQ(value, outer->getInnermostValue());
    EXPECT_EQ(value, alias->getInnermostValue());
    EXPECT_EQ(alias, outer->getProxiedValue());
    UValueProxy empty;
    EXPECT_EQ(nullptr, empty.getInnermostValue());
    // A typed interface of the innermost value is reachable through the chain.
    void* face = nullptr;
    ASSERT_EQ(kResultOk, outer->queryInterface(IValue::kIID, &face));
    // The answer is the outer proxy's own face, so calls through it still pass along the chain.
    EXPECT_EQ(outer->getIValue2(), face);
    // Released twice: once for the reference the successful query added, once for the creation.
    outer->release();
    outer->release();
    alias->release();
    inner->release();
    value->release();
}

TEST_F(ValueProxies, ContainerMakesRealProxies)
{
    UValueContainer container;
    UValue* proxy = container.addValueProxy(nullptr, 9, "Zone");
    UValue* alias = container.addValueProxy2(nullptr, 10, "Slot");
    ASSERT_NE(nullptr, proxy);
    ASSERT_NE(nullptr, alias);
    EXPECT_STREQ("UValueProxy", proxy->getClassName());
    EXPECT_STREQ("UAliasValue", alias->getClassName());
    EXPECT_EQ(proxy, container.getValueProxy(9));
    auto* value = new UIntValue(0, 4);
    static_cast<UValueProxy*>(proxy)->setProxiedValue(value);
    value->setValue(3);
    // Looked up by name, the container hands out the proxy, which reads the 3 written to the value
    // behind it.
    EXPECT_EQ(3, container.getValue("Zone")->getValue());
    // The container's proxy lets go first, so the release below gives up the last reference.
    static_cast<UValueProxy*>(proxy)->setProxiedValue(nullptr);
    value->release();
}

} // namespace
