/*
 * Checks how a pattern such as "Gain %gain dB" turns into text and keeps up with the values it
 * names. A small controller maps names to values, and a pattern value asks it for each name when
 * it expands. Changes travel as deferred notifications, so the tests set a source, flush and then
 * read the text. The later tests settle lifetimes: who holds a reference on a source, and what
 * happens when controller, pattern value or clone goes first.
 */
#include "framework/gui/controls/UPatternValue.h"

#include "framework/core/FDependencies.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace patternvaluetest {

// Holds a reference on each of its values until it lets them go.
class ValueController : public IController
{
public:
    ~ValueController() override { clear(); }

    // The controller keeps the reference; the returned pointer is lent and ends with clear() or
    // with a second value of the same name, unless someone else holds the value.
    UIntValue* addInt(const std::string& name, int32_t value)
    {
        auto* held = new UIntValue(-100000, 100000);
        held->setValue(value);
        put(name, held);
        return held;
    }
    UStringValue* addString(const std::string& name, const char* text)
    {
        auto* held = new UStringValue(text);
        put(name, held);
        return held;
    }
    UValue* getParameter(const char* name) override
    {
        // Uses find and not operator[], which would store a null entry for an unknown name that
        // clear() would then try to release.
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second;
    }
    void clear()
    {
        for (auto& entry : values)
            entry.second->release();
        // Emptying the map lets a test call clear() itself: the destructor's second call finds
        // nothing to release.
        values.clear();
    }

private:
    void put(const std::string& name, UValue* value)
    {
        // A value replaced under the same name loses the controller's reference here, otherwise it
        // would leak.
        if (values.count(name))
            values[name]->release();
        values[name] = value;
    }

    std::map<std::string, UValue*> values;
};

void flushChanges()
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->flushDeferred();
}

std::string textOf(const UValue& value)
{
    FString text;
    value.toString(text);
    return text.text();
}

// Counts notifications, whoever sends them.
class Dependent : public CmObject
{
public:
    int32_t updates = 0;
    void update(CmObject*, int32_t) override { ++updates; }
};

} // namespace patternvaluetest

using namespace patternvaluetest;

TEST(PatternValueTest, ExpansionTable)
{
    ValueController controller;
    controller.addInt("gain", 3);
    // 3909 seconds are 1 * 3600 + 5 * 60 + 9, hence 1:05:09. Likewise 309 is 5:09, and the verbose
    // form of 3909 drops the 9 seconds.
    controller.addInt("long", 3909);
    controller.addInt("medium", 309);
    controller.addInt("short", 9);
    controller.addInt("minute", 59);
    controller.addInt("hour", 3900);
    controller.addInt("mix.level", 12);
    // Holds the name of another value: in "%timeSegments(%which)" the inner name first becomes
    // "long", which is then looked up.
    controller.addString("which", "long");
    struct Case
    {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"Gain %gain dB", "Gain 3 dB"},
        {"gain=%gain%_dB", "gain=3dB"},
        {"100%%", "100%"},
        {"%_after", "after"},
        {"[%nothing]", "[]"},
        {"%mix.level%%", "12%"},
        {"%timeSegments(long)", "1:05:09"},
        {"%TIMESEGMENTS[long]", "1:05:09"},
        {"%timeSegments{medium}", "5:09"},
        {"%timeSegments(short)", "9"},
        {"%timeSegments(%which)", "1:05:09"},
        {"%timeVerbose(minute)", "59 seconds"},
        {"%timeVerbose(hour)", "1 hour, 5 minutes"},
        {"%timeVerbose(long)", "1 hour, 5 minutes"},
        {"%timeSegments(missing)", "missing"},
        {"%timeSegments long", " long"},
        {"%timeSegments(long", ""},
        {"%1gain", "1gain"},
    };
    for (const Case& c : cases) {
        auto* value = new UPatternValue(c.pattern, &controller);
        // Read straight after construction without a flush, so the first expansion must happen in
        // the constructor or on reading.
        EXPECT_EQ(textOf(*value), c.expected) << c.pattern;
        value->release();
    }
}

TEST(PatternValueTest, FollowsItsSources)
{
    ValueController controller;
    UIntValue* gain = controller.addInt("gain", 3);
    UIntValue* length = controller.addInt("length", 9);
    auto* value = new UPatternValue("%gain dB, %gain, %timeSegments(length)", &controller);
    Dependent dependent;
    value->addDependent(&dependent);
    // gain appears twice in the pattern but counts as one source; length is the other.
    EXPECT_EQ(value->getSourceCount(), 2);
    EXPECT_TRUE(value->isEnabled());

    gain->setValue(7);
    flushChanges();
    EXPECT_EQ(textOf(*value), "7 dB, 7, 9");
    // At least one, because the number of notifications for a change is not fixed.
    EXPECT_GE(dependent.updates, 1);
    length->setValue(3909);
    flushChanges();
    EXPECT_EQ(textOf(*value), "7 dB, 7, 1:05:09");

    // Disabled while any source is.
    length->setEnabled(false);
    flushChanges();
    EXPECT_FALSE(value->isEnabled());
    length->setEnabled(true);
    flushChanges();
    EXPECT_TRUE(value->isEnabled());

    // The dependent lives on the stack, so it is taken off before the value is released.
    value->removeDependent(&dependent);
    value->release();
    // A released pattern value hears nothing more.
    gain->setValue(8);
    // Nothing is compared here: a registration left behind would be delivered to the deleted value
    // in this flush.
    flushChanges();
}

TEST(PatternValueTest, PlainTextNeverChanges)
{
    ValueController controller;
    auto* value = new UPatternValue("just text", &controller);
    EXPECT_EQ(textOf(*value), "just text");
    EXPECT_EQ(value->getSourceCount(), 0);
    EXPECT_TRUE(value->isEnabled());
    // Called by hand with no sender, which a pattern without sources must also bear.
    value->update(nullptr, kChanged);
    EXPECT_EQ(textOf(*value), "just text");
    value->release();
}

// The controller may let its values go before the pattern value: the pattern
// value keeps them alive until it stops watching them.
TEST(PatternValueTest, SourceReleasedFirst)
{
    ValueController controller;
    UIntValue* gain = controller.addInt("gain", 3);
    auto* value = new UPatternValue("%gain", &controller);
    // One reference is the controller's, the other the pattern value's.
    EXPECT_EQ(gain->getRefCount(), 2);
    gain->setValue(4);
    flushChanges();
    EXPECT_EQ(textOf(*value), "4");
    controller.clear();
    EXPECT_EQ(gain->getRefCount(), 1);
    // Still watched; the controller knows the name no more.
    gain->setValue(5);
    flushChanges();
    // The expansion asks the controller again, which now returns null, and an unknown name expands
    // to nothing.
    EXPECT_EQ(textOf(*value), "");
    value->release();
}

TEST(PatternValueTest, CloneSharesSourcesWithoutWatching)
{
    ValueController controller;
    UIntValue* gain = controller.addInt("gain", 3);
    auto* value = new UPatternValue("<%gain>", &controller);
    auto* copy = static_cast<UPatternValue*>(value->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTypeOf("UStringValue"));
    EXPECT_STREQ(copy->getClassName(), "UPatternValue");
    EXPECT_EQ(copy->getSourceCount(), 1);
    EXPECT_EQ(textOf(*copy), "<3>");
    value->release();

    gain->setValue(5);
    flushChanges();
    // The notification does not reach the copy, so it keeps the text it was cloned with until its
    // update is called by hand.
    EXPECT_EQ(textOf(*copy), "<3>");
    copy->update(nullptr, kChanged);
    EXPECT_EQ(textOf(*copy), "<5>");
    controller.clear();
    copy->release();
}
