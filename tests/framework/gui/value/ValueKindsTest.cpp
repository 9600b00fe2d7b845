// Set, get, normalised and text round trips of every kind of value.

#include "ValueTestSupport.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/CmTime.h"
#include "framework/gui/value/GCommandValue.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UDateValue.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/URationalValue.h"
#include "framework/gui/value/UStringValue.h"

#include <cmath>

using namespace valuetest;

namespace {

// Returns a copy of the characters, so the result outlives the local FString.
std::string textOf(const UValue& value)
{
    FString text;
    value.toString(text);
    return text.text();
}

// Holds the creation reference of a new value and drops it at the end of the scope, so a failed
// ASSERT does not leak the value. A target owned by the value can go with it, so read its events
// inside that scope. Arguments are taken by value, which lets an array of strings arrive as a
// plain pointer.
template <class T>
struct Held
{
    T* value;
    template <class... A>
    explicit Held(A... args) : value(new T(args...))
    {
    }
    ~Held() { value->removeReference(); }
    T* operator->() const { return value; }
    T& operator*() const { return *value; }
};

} // namespace

TEST(UIntValueTest, RangeNormalizedAndEnds)
{
    Held<UIntValue> value(0, 10);
    // Positions round to the nearest number: 0.96 of 10 is 9.6 and gives 10, while 0.94 is 9.4 and
    // gives 9. Positions outside 0 to 1 are clamped to the ends.
    struct Case
    {
        float position;
        int32_t expected;
    } cases[] = {{0.96f, 10}, {0.94f, 9}, {0.0f, 0}, {1.0f, 10}, {-3.0f, 0}, {7.0f, 10}};
    for (const Case& c : cases) {
        value->setNormalized(c.position);
        EXPECT_EQ(c.expected, value->getValue()) << c.position;
    }
    value->setValue(1000);
    EXPECT_EQ(10, value->getValue());
    value->setValue(-1000);
    EXPECT_EQ(0, value->getValue());
    value->setValue(5);
    EXPECT_FLOAT_EQ(0.5f, value->getNormalized());

    // The text of another position, without a visible change.
    auto* watcher = new RecordingDependent;
    value->addDependent(watcher);
    // Empties the queue first, so that a code recorded later could come from nothing but the text
    // query.
    flushChanges();
    FString other;
    // 0.8 of the range 0 to 10 is 8, while the value itself stays at 5.
    value->getTextForNormalized(0.8f, other);
    EXPECT_STREQ("8", other.text());
    EXPECT_EQ(5, value->getValue());
    flushChanges();
    EXPECT_TRUE(watcher->codes.empty());
    // The value outlives the watcher here, so the watcher has to be detached before it is
    // released.
    value->removeDependent(watcher);
    watcher->removeReference();

    value->setMin(7);
    EXPECT_EQ(7, value->getValue());
    // A maximum below the minimum is accepted: the minimum stays at 7 and the value follows the
    // new maximum down to 3.
    value->setMax(3);
    EXPECT_EQ(3, value->getMax());
    EXPECT_EQ(3, value->getValue());
    EXPECT_EQ(7, value->getMin());

    // The whole int32 range does not overflow.
    Held<UIntValue> wide(INT32_MIN, INT32_MAX);
    // The width of this range, 4294967295, does not fit an int32, and the float nearest to
    // INT32_MAX lies one above it, so converting back must still land on the exact end.
    wide->setNormalized(1.0f);
    EXPECT_EQ(INT32_MAX, wide->getValue());
    EXPECT_FLOAT_EQ(1.0f, wide->getNormalized());
}

TEST(UIntValueTest, TextEntryTable)
{
    // A trailing operator applies the number to the current value: from 5, "2*" gives 10 and "3-"
    // gives 2. A leading minus is a sign, so "-5" sets -5. A comma works as a decimal point and
    // the fraction is cut, not rounded: "3,7" gives 3. Refused text leaves the start value in
    // place.
    struct Case
    {
        int32_t start;
        const char* text;
        int32_t expected;
    } cases[] = {
        {5, "3,7", 3}, {5, "2*", 10}, {5, "10+", 15}, {5, "3-", 2}, {5, "-5", -5}, {8, "2/", 4},
        {5, "/", 5},          // no number: refused
        {5, "0/", 5},         // division by 0
        {5, "", 5},           // nothing typed
        {5, "*", 5},          // an operator alone is no number
        {5, "abc", 5},        // not a number
        {5, "12abc", 5},      // trailing rubbish
        {5, " 7 ", 7},        // blanks around
        {5, "1e3", 100},      // clamped to the range
        {5, "99999999999", 100},
        {5, "nan", 5},        {5, "inf", 5},
    };
    for (const Case& c : cases) {
        // A new value for each row, because operator entries depend on the number already held.
        Held<UIntValue> value(-100, 100);
        value->setValue(c.start);
        value->getIValue2()->setText(c.text);
        EXPECT_EQ(c.expected, value->getValue()) << '"' << c.text << '"';
    }
}

TEST(UIntValueTest, TextReadingIgnoresTheProcessLocale)
{
    GermanLocale german;
    // Without the locale the C library would go on using a decimal point and the checks below
    // would prove nothing, so a missing locale is a failure and not a skip.
    if (!german.isActive())
        GTEST_FAIL() << "de_DE.UTF-8 is not installed (scripts/install-deps installs it)";
    Held<UFloatValue> value(0, 10);
    value->setPrecision(2);
    value->getIValue2()->setText("2.5");
    EXPECT_FLOAT_EQ(2.5f, value->getFloat());
    value->getIValue2()->setText("3,25");
    EXPECT_FLOAT_EQ(3.25f, value->getFloat());
    // The entry may use either separator, but the text comes out with a point even under a locale
    // that writes a comma.
    EXPECT_EQ("3.25", textOf(*value));
    Held<URationalValue> rational;
    // Both separators in one entry; each part is cut to its whole number, so 3.9 and 4.2 become 3
    // and 4.
    rational->getIValue2()->setText("3.9/4,2");
    EXPECT_EQ("3/4", textOf(*rational));
}

TEST(UFloatValueTest, TextAtPrecisions)
{
    // Precision -1 drops trailing zeros, so 1.0 reads "1", while 4 pads 0.5 to "0.5000". A tiny
    // negative loses its sign once it rounds to zero: -0.2 at precision 0 reads "0", but -0.5
    // there still reads "-0".
    struct Case
    {
        float value;
        int32_t precision;
        const char* expected;
    } cases[] = {{0.5f, 4, "0.5000"}, {0.5f, -1, "0.5"}, {1.0f, -1, "1"}, {0.25f, -1, "0.25"},
                 {-0.00001f, 2, "0.00"}, {-0.5f, 0, "-0"}, {-0.2f, 0, "0"}, {0.75f, 1, "0.8"}};
    for (const Case& c : cases) {
        Held<UFloatValue> value(-1, 1);
        value->setPrecision(c.precision);
        value->setFloat(c.value);
        EXPECT_EQ(c.expected, textOf(*value)) << c.value << " at " << c.precision;
    }
}

TEST(UFloatValueTest, StepsAndIntegerForms)
{
    Held<UFloatValue> value(0, 1);
    value->setPrecision(1);
    value->setFloat(0.95f);
    value->increment();
    // The step would pass the end of the range and stops at the maximum.
    EXPECT_FLOAT_EQ(1.0f, value->getFloat());
    value->setPrecision(3);
    value->setFloat(0.5f);
    value->decrement();
    // A single step goes from 0.5 down to the minimum even with three digits shown, so the step is
    // not one unit of the last digit.
    EXPECT_FLOAT_EQ(0.0f, value->getFloat());

    Held<UFloatValue> negative(-5, 5);
    negative->setFloat(-2.7f);
    // The integer form cuts toward zero: -2.7 gives -2, where rounding down would give -3.
    EXPECT_EQ(-2, negative->getValue());

    // A small range far from zero: a step the float cannot hold at this
    // magnitude still moves the value.
    Held<UFloatValue> far(1.0e8f, 1.0e8f + 64.0f);
    far->setPrecision(2);
    // Floats of this size are 8 apart, so this start is exact, but adding less than 4 would round
    // straight back to it.
    far->setFloat(1.0e8f + 16.0f);
    const float before = far->getFloat();
    far->increment();
    EXPECT_GT(far->getFloat(), before);
    far->decrement();
    // The first decrement may merely undo the increment; the second has to go below the start.
    far->decrement();
    EXPECT_LT(far->getFloat(), before);
}

TEST(UFloatValueTest, TextEntryAndNormalized)
{
    // The third argument, 2, is the default that getDefaultFloat() and resetToDefault() use
    // further down.
    Held<UFloatDefValue> value(0, 10, 2);
    value->setFloat(5);
    // Applied to the current 5, this gives 10. The two refused entries after it then have to leave
    // 10 untouched.
    value->getIValue2()->setText("2*");
    EXPECT_FLOAT_EQ(10.0f, value->getFloat());
    value->getIValue2()->setText("bogus");
    EXPECT_FLOAT_EQ(10.0f, value->getFloat());
    value->getIValue2()->setText("");
    EXPECT_FLOAT_EQ(10.0f, value->getFloat());
    value->getIValue2()->setNormalized(0.25f, false);
    EXPECT_FLOAT_EQ(2.5f, value->getFloat());
    EXPECT_FLOAT_EQ(0.25f, value->getIValue2()->getNormalized());
    // NaN compares false with both ends of the range, so clamping alone would not stop it; the old
    // 2.5 has to survive.
    value->setFloat(NAN);
    EXPECT_FLOAT_EQ(2.5f, value->getFloat());
    value->setFloat(1e30f);
    EXPECT_FLOAT_EQ(10.0f, value->getFloat());
    float def = 0;
    ASSERT_TRUE(value->getIValue2()->getDefaultFloat(&def));
    EXPECT_FLOAT_EQ(2.0f, def);
    EXPECT_TRUE(value->getIValue2()->resetToDefault());
    EXPECT_FLOAT_EQ(2.0f, value->getFloat());
    Held<UFloatValue> plain(0, 1);
    // A value without a default answers false to both calls.
    EXPECT_FALSE(plain->getIValue2()->getDefaultFloat(&def));
    EXPECT_FALSE(plain->getIValue2()->resetToDefault());
}

TEST(UFloatValueTest, RestoredValueIsReportedButIntegerIsNot)
{
    FAttributes attributes;
    attributes.setFloat("Value", 0.5);
    auto* target = new RecordingTarget;
    Held<UFloatValue> value(0, 1);
    value->setTarget(target, 0, true);
    value->restoreAttributes(attributes);
    // Restoring counts as a report for a float even though no edit took place.
    EXPECT_EQ("update", target->joined());
    auto* intTarget = new RecordingTarget;
    Held<UIntValue> number(0, 1);
    number->setTarget(intTarget, 0, true);
    FAttributes intAttributes;
    intAttributes.setInt("Value", 1);
    number->restoreAttributes(intAttributes);
    // The integer's target hears nothing, although the check below shows that the number was
    // restored.
    EXPECT_EQ("", intTarget->joined());
    EXPECT_EQ(1, number->getValue());
}

namespace {

// Maps position p to 20 * 1000^p, so 0 gives 20 and 1 gives 20000. The count starts at 1 for the
// test's own hold, and release() deletes nothing because the object lives on the stack.
class Frequency : public IFloatTransform
{
public:
    int32_t refs = 1;
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++refs); }
    uint32_t release() override { return uint32_t(--refs); }
    // The inverse of fromNormalized(), defined for positive v only because of the logarithm.
    float toNormalized(float v) override { return std::log(v / 20.0f) / std::log(1000.0f); }
    float fromNormalized(float p) override { return 20.0f * std::pow(1000.0f, p); }
};

} // namespace

TEST(UFloatValueTest, TransformGivesRangeAndPositions)
{
    Frequency transform;
    {
        Held<UFloatTransformValue> value(&transform);
        EXPECT_EQ(2, transform.refs);
        // No range is passed to the constructor; both ends come from the transform at positions 0
        // and 1.
        EXPECT_FLOAT_EQ(20.0f, value->getMinFloat());
        EXPECT_NEAR(20000.0f, value->getMaxFloat(), 0.1f);
        value->setNormalized(0.5f);
        // Halfway gives 20 times the square root of 1000, about 632.46, where a linear range would
        // give 10010.
        EXPECT_NEAR(632.46f, value->getFloat(), 0.1f);
        EXPECT_NEAR(0.5f, value->getNormalized(), 1e-5f);
        auto* copy = value->clone();
        // The clone takes its own reference, so the value and its copy can go in either order.
        EXPECT_EQ(3, transform.refs);
        copy->removeReference();
    }
    // The inner scope has destroyed the value while the transform still exists, which leaves just
    // the test's own hold.
    EXPECT_EQ(1, transform.refs);
}

TEST(UStringValueTest, TextAndTarget)
{
    auto* target = new RecordingTarget;
    Held<UStringValue> value("abc");
    value->setTarget(target, 0, true);
    // As a number, a string value is 1 when it has text and 0 when it is empty.
    EXPECT_EQ(1, value->getValue());
    EXPECT_EQ(3, value->getValueType());
    value->getIValue2()->setText("abc"); // same text: still told
    value->getIValue2()->setText("");
    EXPECT_EQ(0, value->getValue());
    EXPECT_EQ("update update", target->joined());
    // Setting the string directly leaves the target untold, unlike setText() above.
    value->setString("quiet");
    EXPECT_EQ("update update", target->joined());
    EXPECT_EQ("quiet", textOf(*value));
    FAttributes empty;
    // Without a stored entry the restore answers false and keeps the old text.
    EXPECT_FALSE(value->restoreAttributes(empty));
    EXPECT_EQ("quiet", textOf(*value));
}

TEST(UStringListValueTest, SelectionAndListOperations)
{
    const char* const texts[] = {"a", "b", "c", nullptr};
    auto* target = new RecordingTarget;
    Held<UStringListValue> list(texts);
    list->setTarget(target, 0, true);
    EXPECT_EQ(0, list->getMin());
    // The null entry ends the array and is not counted, so three strings give the indices 0 to 2.
    EXPECT_EQ(2, list->getMax());
    EXPECT_EQ("a", textOf(*list));
    list->getIValue2()->setText("c");
    EXPECT_EQ(2, list->getValue());
    EXPECT_EQ("update", target->joined());
    // Text that matches no entry changes nothing and is not added to the list.
    list->getIValue2()->setText("d");
    EXPECT_EQ(2, list->getValue());
    EXPECT_EQ(nullptr, list->getString(3));
    list->removeAll();
    // An empty list has -1 as minimum, maximum and selection, and reads as empty text.
    EXPECT_EQ(-1, list->getMin());
    EXPECT_EQ(-1, list->getMax());
    EXPECT_EQ(-1, list->getValue());
    EXPECT_EQ("", textOf(*list));

    list->addSorted("b");
    // The first string put into an empty list becomes the selected one.
    EXPECT_EQ(0, list->getValue());
    list->addSorted("c");
    list->addSorted("a");
    EXPECT_EQ("a", std::string(list->getString(0)) + "");
    EXPECT_STREQ("b", list->getString(1));
    EXPECT_STREQ("c", list->getString(2));

    Held<UStringListValue> two;
    two->append("a");
    two->append("b");
    two->setValue(1);
    two->prepend("z");
    // Inserting in front moves the index from 1 to 2, so the selection stays on "b".
    EXPECT_EQ(2, two->getValue());
    EXPECT_EQ("b", textOf(*two));
    Held<UStringListValue> empty;
    empty->prepend("only");
    EXPECT_EQ("only", textOf(*empty));
}

TEST(UStringListValueTest, RecentListKeepsNewestFirst)
{
    Held<URecentStringListValue> recent(3);
    recent->append("a");
    recent->append("b");
    recent->append("c");
    recent->append("d");
    auto listed = [&] {
        std::string text;
        for (int32_t i = 0; i < recent->getCount(); ++i)
            text += recent->getString(i);
        return text;
    };
    // Each append goes to the front, and with room for three the oldest entry, "a", falls off.
    EXPECT_EQ("dcb", listed());
    recent->getIStringList()->append("b");
    // Appending a string already listed moves it to the front instead of listing it twice.
    EXPECT_EQ("bdc", listed());
    recent->setMaxRecent(1);
    EXPECT_EQ("b", listed());
}

TEST(URationalValueTest, PartsTextsAndPackedForm)
{
    Held<URationalValue> value;
    value->setRational(-3, 4);
    EXPECT_EQ("-3/4", textOf(*value));
    // The sign moves to the numerator, so both ways of writing the fraction read "-3/4".
    value->setRational(3, -4);
    EXPECT_EQ("-3/4", textOf(*value));
    value->setOptions(URationalValue::kForcePositive);
    value->setRational(3, -4);
    // With kForcePositive the negative denominator becomes 1; its sign is not just dropped, which
    // would give 3/4.
    EXPECT_EQ("3/1", textOf(*value));
    value->setOptions(0);

    value->setRational(3, 4);
    // The packed form has the numerator in the upper 16 bits and the denominator in the lower: 3 *
    // 65536 + 4 = 196612.
    EXPECT_EQ(196612, value->getValue());
    value->setValue(196612);
    EXPECT_EQ("3/4", textOf(*value));
    value->setRational(-3, 4);
    value->setValue(value->getValue());
    EXPECT_EQ("-3/4", textOf(*value));

    // Parts too large for the packed form are clamped instead of mixing bits.
    value->setRational(100000, 70000);
    const int32_t packed = value->getValue();
    EXPECT_EQ(32767, packed >> 16);
    EXPECT_EQ(32767, packed & 0x7FFF);
    value->setRational(3, -40000);
    // The sign moves to the numerator first, giving -3 over 40000; then the denominator is clamped
    // to 32767.
    EXPECT_EQ(-3, value->getValue() >> 16);
    EXPECT_EQ(32767, value->getValue() & 0xFFFF);

    // The rows share one value, so their order matters: refused texts are expected to leave the
    // 2/3 of the row before them. A lone number gets the denominator 1, and "0" becomes 1/1.
    struct Case
    {
        const char* text;
        const char* expected;
    } cases[] = {{"3/4", "3/4"}, {"6", "6/1"}, {"0", "1/1"}, {"1/0", "1/1"}, {"2,5/ 3", "2/3"},
                 {"abc", "2/3"}, {"3/x", "2/3"}, {"", "2/3"}, {"/", "2/3"}};
    for (const Case& c : cases) {
        value->getIValue2()->setText(c.text);
        EXPECT_EQ(c.expected, textOf(*value)) << c.text;
    }
    value->setRational(1, 4);
    value->decrement();
    // A step changes the numerator and does not take it from 1 to 0. The step up then gives 2/4,
    // which is not reduced.
    EXPECT_EQ("1/4", textOf(*value));
    value->increment();
    EXPECT_EQ("2/4", textOf(*value));
}

TEST(URationalValueTest, FloatValueTakesTheTrueQuotient)
{
    Held<URationalValue> rational;
    rational->setRational(3, 2);
    Held<UFloatValue> value(0, 10);
    // Using the packed number would read 3 * 65536 + 2 and clamp to 10; the quotient 3/2 gives
    // 1.5.
    value->assign(rational.value);
    EXPECT_FLOAT_EQ(1.5f, value->getFloat());
}

TEST(UColorValueTest, HexAndDecimalTexts)
{
    Held<UColorValue> color;
    color->setValue(0x00FF80);
    EXPECT_EQ("#00FF80", textOf(*color));
    // The "#" marks hex, so "abc" without it is refused. The rows share one value: once "255" has
    // set it, each later row is refused and must leave 255. That includes "-1", which setValue()
    // would clamp to 0 instead.
    struct Case
    {
        const char* text;
        int32_t expected;
    } cases[] = {{"#ff8000", 0xFF8000}, {"255", 255}, {"abc", 255}, {"#", 255}, {"#12zz", 255},
                 {"", 255},             {"-1", 255},  {"#FFFFFFFF", 255}, {"#123456789", 255}, {"12 34", 255}};
    for (const Case& c : cases) {
        color->getIValue2()->setText(c.text);
        EXPECT_EQ(c.expected, color->getValue()) << c.text;
    }
}

TEST(UDateValueTest, TodayTextsAndSteps)
{
    GermanLocale german; // texts follow the framework's language, not the locale
    Held<UDateValue> date;
    CmDate today;
    today.setToday();
    // A new date value starts at today's date, held as a Julian day number, so one step is one
    // day.
    EXPECT_EQ(int32_t(today.getJulian()), date->getValue());
    EXPECT_TRUE(date->isStepped());
    FString expected;
    today.format(expected, 0);
    EXPECT_EQ(expected.text(), textOf(*date));
    date->increment();
    EXPECT_EQ(int32_t(today.getJulian()) + 1, date->getValue());

    const int32_t before = date->getValue();
    date->getIValue2()->setText("not a date");
    EXPECT_EQ(before, date->getValue());
    // The value stands at tomorrow by now, so reading today's text back is a real change.
    date->getIValue2()->setText(expected.text());
    EXPECT_EQ(int32_t(today.getJulian()), date->getValue());
}

TEST(USecondsValueTest, TimeOfDayRoundTrip)
{
    Held<USecondsValue> seconds;
    CmTime time(10, 30, 15);
    // 10:30:15 is 10 * 3600 + 30 * 60 + 15 = 37815 seconds.
    seconds->setValue(int32_t(time.getSeconds()));
    FString text;
    time.formatTime(text, true);
    EXPECT_EQ(text.text(), textOf(*seconds));
    // Moves away from the expected time first, so the next check can pass only if the text was
    // really read.
    seconds->setValue(0);
    seconds->getIValue2()->setText(text.text());
    EXPECT_EQ(int32_t(time.getSeconds()), seconds->getValue());
    seconds->getIValue2()->setText("half past");
    EXPECT_EQ(int32_t(time.getSeconds()), seconds->getValue());
}

namespace {

// Poses as a command by answering to the type name "GCommand", and counts the updates whose sender
// is a value other than 0. Setting the value back to 0 therefore does not fire it again.
class FakeCommand : public CmObject
{
public:
    int fired = 0;
    bool isTypeOf(const char* name) const override { return cmNameEquals(name, "GCommand") || CmObject::isTypeOf(name); }
    void update(CmObject* sender, int32_t) override
    {
        if (auto* value = cmCast<UValue>(sender); value && value->getValue() != 0)
            ++fired;
    }
};

// The finder is installed as a plain function pointer and can capture nothing, so it reaches the
// test's command through this variable.
FakeCommand* theCommand = nullptr;

CmObject* findTestCommand(const char* category, const char* name)
{
    return std::string(category) == "File" && std::string(name) == "Save" ? theCommand : nullptr;
}

} // namespace

TEST(GCommandValueTest, FiresItsCommand)
{
    FakeCommand command;
    theCommand = &command;
    setCommandFinder(&findTestCommand);
    Held<GCommandValue> value("File", "Save");
    EXPECT_EQ(&command, value->getCommand());
    value->getIValue2()->setValue(1);
    EXPECT_EQ(1, command.fired);
    value->getIValue2()->setValue(0);
    EXPECT_EQ(1, command.fired);
    Held<GCommandValue> missing("File", "Nothing");
    EXPECT_EQ(nullptr, missing->getCommand());
    missing->getIValue2()->setValue(1);
    // Without a command behind it the value still takes the number.
    EXPECT_EQ(1, missing->getValue());
    // The command lives on this test's stack, so both the finder and the pointer are cleared
    // before it goes.
    setCommandFinder(nullptr);
    theCommand = nullptr;
    // Both values still exist here, so a count of 1 shows that the value keeps no counted
    // reference to its command. They are declared after the command and so are destroyed before
    // it.
    EXPECT_EQ(1, command.getRefCount());
}

#include "framework/core/FArchive.h"
#include "framework/core/FMemoryStream.h"

TEST(UStringListValueTest, BinaryArchiveAppendsAndKeepsSelection)
{
    const char* const texts[] = {"one", "two", "three", nullptr};
    FMemoryStream stream;
    {
        Held<UStringListValue> list(texts);
        list->setValue(2);
        FObjectArchive archive(&stream, true);
        ASSERT_TRUE(list->save(archive));
    }
    // Writing left the position at the end; reading has to begin at the start.
    stream.seek(0, FStreamer::kSeekSet);
    Held<UStringListValue> loaded;
    FObjectArchive archive(&stream, false);
    ASSERT_TRUE(loaded->load(archive));
    EXPECT_EQ(3, loaded->getCount());
    EXPECT_EQ(2, loaded->getMax());
    // Loading appends to an empty list, and the -1 of its minimum and selection stays; the saved
    // selection 2 is not taken over. The text is nevertheless that of the first string.
    EXPECT_EQ(-1, loaded->getMin());
    EXPECT_EQ(-1, loaded->getValue());
    EXPECT_EQ("one", textOf(*loaded));

    // A count larger than what the stream holds fails without inventing strings.
    FMemoryStream damaged;
    // Writes a count of one million with no strings behind it.
    damaged.writeInt32(1000000);
    damaged.seek(0, FStreamer::kSeekSet);
    Held<UStringListValue> other;
    FObjectArchive damagedArchive(&damaged, false);
    EXPECT_FALSE(other->load(damagedArchive));
    EXPECT_EQ(0, other->getCount());
}

TEST(UStringValueTest, BinaryArchiveReportsTheLoadedText)
{
    FMemoryStream stream;
    {
        Held<UStringValue> value("saved text");
        FObjectArchive archive(&stream, true);
        ASSERT_TRUE(value->save(archive));
    }
    stream.seek(0, FStreamer::kSeekSet);
    auto* target = new RecordingTarget;
    Held<UStringValue> loaded;
    // Attached before loading, so that the single report made by load() is recorded.
    loaded->setTarget(target, 0, true);
    FObjectArchive archive(&stream, false);
    ASSERT_TRUE(loaded->load(archive));
    EXPECT_EQ("saved text", textOf(*loaded));
    EXPECT_EQ("update", target->joined());
}

TEST(ValueRangesTest, OutOfRangeNumbersAreClamped)
{
    Held<UDateValue> date;
    date->setValue(0);
    // Numbers outside the calendar's range go to its ends, 1 January 1601 and 31 December 32767.
    EXPECT_EQ(int32_t(CmDate::julianDay(1, 1, 1601)), date->getValue());
    date->setValue(INT32_MAX);
    EXPECT_EQ(int32_t(CmDate::julianDay(31, 12, 32767)), date->getValue());
    Held<UColorValue> color;
    color->setValue(-5);
    EXPECT_EQ(0, color->getValue());
    EXPECT_EQ("#000000", textOf(*color));
    color->setValue(INT32_MAX);
    // Six hex digits are the least shown, not the most: a larger number gets as many as it needs.
    EXPECT_EQ("#7FFFFFFF", textOf(*color));
    const char* const texts[] = {"a", "b", nullptr};
    Held<UStringListValue> list(texts);
    // The last index is 1, so 7 selects "b".
    list->setValue(7);
    EXPECT_EQ("b", textOf(*list));
    list->setNormalized(0.0f);
    EXPECT_EQ("a", textOf(*list));
    Held<USecondsValue> seconds;
    seconds->setValue(-1);
    EXPECT_EQ(0, seconds->getValue());
}
