/*
 * Drives values through user edits, deferred announcements, text and interface access, attributes,
 * cloning and look-up by tag, and checks what comes out. The edit tests attach a recording target
 * or a listener, run begin, change and end calls, and compare the recorded events with a literal
 * list, so order and count both matter. Ordinary changes wait in a queue until flushChanges()
 * delivers them. A target passed with true belongs to the value, so its record has to be read
 * before the value's last reference goes.
 */
#include "framework/gui/value/UValue.h"

#include "ValueTestSupport.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValueContainer.h"

#include <functional>

using namespace valuetest;

namespace {

enum class Path { Set, SetNormalized, Wheel, Text, Reset };

// One row of the table: make returns a new value whose reference the loop drops, and flags lists
// the notification bits to have on, with the rest switched off. An empty expected string means
// that the target hears nothing.
struct EditCase
{
    const char* name;
    std::function<UValue*()> make;
    uint32_t flags;
    Path path;
    const char* expected;
};

void runPath(UValue& value, Path path)
{
    IValue2* face = value.getIValue2();
    switch (path) {
    case Path::Set: // a drag: begin, moves, release
        value.beginEdit();
        face->setValue(1);
        value.endEdit();
        break;
    case Path::SetNormalized:
        face->performEdit(true);
        face->setNormalized(1.0f, true);
        face->performEdit(false);
        break;
    case Path::Wheel: // a wheel step clears the editing state without an end
        value.beginEdit();
        value.increment();
        // Clears the state directly, so no EndEdit reaches the target, yet the loop's closing
        // isEditing() check still holds.
        value.setEditing(false);
        break;
    case Path::Text:
        face->setText("1");
        break;
    case Path::Reset:
        face->resetToDefault();
        break;
    }
}

UValue* makePlain()
{
    return new UValue;
}
UValue* makeInt()
{
    auto* value = new UIntDefValue(0, 10, 5);
    // Starts at 0, so that a set to 1, a normalized 1.0 (giving 10) and a reset to 5 are all real
    // changes.
    value->setValue(0);
    return value;
}
UValue* makeFloat()
{
    return new UFloatDefValue(0, 1, 0.5f);
}

constexpr uint32_t kBoth = UValue::kNotifyOnEdit | UValue::kEditMessages;

} // namespace

// Every user edit path, as the controls drive it, reports begin, values and
// end to the target in a fixed order and count.
TEST(UValueTest, EditPathsReportInOrder)
{
    // Reading "BeginEdit update update EndEdit update": the begin message, the extra report from
    // kNotifyOnEdit, the changed number, the end message, then a closing report. The plain value
    // leaves out that last report unless kAlwaysReportEnd is set. Typed text gives a bare update
    // without begin or end, and so does a reset when kNotifyOnEdit is off.
    const EditCase cases[] = {
        {"plain set", makePlain, kBoth, Path::Set, "BeginEdit update update EndEdit"},
        {"int set", makeInt, kBoth, Path::Set, "BeginEdit update update EndEdit update"},
        {"float set", makeFloat, kBoth, Path::Set, "BeginEdit update update EndEdit update"},
        {"int set, messages only", makeInt, UValue::kEditMessages, Path::Set, "BeginEdit update EndEdit"},
        {"int set, no flags", makeInt, 0, Path::Set, "update"},
        {"plain set, end always reports", makePlain, UValue::kAlwaysReportEnd, Path::Set, "update update"},
        {"int normalized", makeInt, kBoth, Path::SetNormalized, "BeginEdit update update EndEdit update"},
        {"float normalized", makeFloat, UValue::kEditMessages, Path::SetNormalized, "BeginEdit update EndEdit"},
        {"int wheel", makeInt, kBoth, Path::Wheel, "BeginEdit update update"},
        {"float wheel", makeFloat, UValue::kEditMessages, Path::Wheel, "BeginEdit update"},
        {"int text", makeInt, kBoth, Path::Text, "update"},
        {"float text", makeFloat, kBoth, Path::Text, "update"},
        {"int reset", makeInt, kBoth, Path::Reset, "BeginEdit update update EndEdit update"},
        {"float reset", makeFloat, kBoth, Path::Reset, "BeginEdit update update EndEdit update"},
        {"int reset, no notify on edit", makeInt, UValue::kEditMessages, Path::Reset, "update"},
        {"plain reset: no default", makePlain, kBoth, Path::Reset, ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        UValue* value = c.make();
        auto* target = new RecordingTarget;
        // The true hands the target's creation reference to the value, so the test does not
        // release the target itself.
        value->setTarget(target, 7, true);
        // kNotifyOnEdit goes in through the interface as option 1, the other two bits directly as
        // flags. All three are set after the target is attached, so the row's choice is the one in
        // force.
        value->getIValue2()->setOption(1, (c.flags & UValue::kNotifyOnEdit) != 0);
        value->setFlag(UValue::kEditMessages, (c.flags & UValue::kEditMessages) != 0);
        value->setFlag(UValue::kAlwaysReportEnd, (c.flags & UValue::kAlwaysReportEnd) != 0);
        runPath(*value, c.path);
        EXPECT_EQ(c.expected, target->joined());
        EXPECT_FALSE(value->isEditing());
        // Drops the target along with the value, so the recorded events have to be compared above
        // this line.
        value->removeReference();
    }
}

namespace {

// An outside listener that also hears of edits.
class Listener : public IValueListener, public IEditListener
{
public:
    std::vector<std::string> events;
    int32_t lastTag = -1;

    // Answers for IEditListener alone. The cast matters because the class has two interface bases:
    // the void pointer must hold the address of the base that was asked for.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == IEditListener::kIID) {
            *object = static_cast<IEditListener*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // The listener lives on the test's stack, so counting is a constant and release() deletes
    // nothing. It must therefore outlive the value that holds it.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult reserved() override { return kResultOk; }
    tresult valueChanged(IValue2* value, int32_t tag) override
    {
        events.push_back("changed " + std::to_string(value->getValue()));
        lastTag = tag;
        return kResultOk;
    }
    tresult beginEdit(IValue2*) override
    {
        events.push_back("begin");
        return kResultOk;
    }
    tresult endEdit(IValue2*) override
    {
        events.push_back("end");
        return kResultOk;
    }
};

} // namespace

// An outside listener hears begin and end through its edit interface, and
// not a second time as a reported value.
TEST(UValueTest, OutsideListenerHearsEditsOnce)
{
    Listener listener;
    auto* value = new UIntValue(0, 10);
    value->setNotifyOnEdit(true);
    value->getIValue2()->setTarget(static_cast<IValueListener*>(&listener), 42);
    EXPECT_TRUE(value->getFlags() & UValue::kEditMessages);
    EXPECT_TRUE(value->ownsTarget());
    value->beginEdit();
    value->getIValue2()->setValue(3);
    value->endEdit();
    // With the same notify-on-edit setting, a RecordingTarget on an int value would hear five
    // events. Here the begin and end calls replace the extra reports, which leaves three.
    EXPECT_EQ((std::vector<std::string>{"begin", "changed 3", "end"}), listener.events);
    EXPECT_EQ(42, listener.lastTag);
    value->removeReference();
}

// With the deferred default, changes before delivery reach a dependent once;
// notification off hides them; destruction drops what is still queued.
TEST(UValueTest, AnnouncementsAreDeferredAndMerged)
{
    auto* value = new UValue;
    auto* watcher = new RecordingDependent;
    value->addDependent(watcher);
    // A plain value holds 0 or 1, so 5 is stored as 1. The calls below then make three real
    // changes, 1, 0 and 1, which merge into a single code 1 at the flush.
    value->setValue(5);
    value->setValue(5); // no change: no announcement
    value->setValue(0);
    value->setValue(1);
    EXPECT_TRUE(watcher->codes.empty());
    flushChanges();
    EXPECT_EQ(std::vector<int32_t>{1}, watcher->codes);

    watcher->codes.clear();
    value->setNotify(false);
    value->setValue(0);
    // Turned on again before the flush, which shows that the change made while it was off was not
    // queued at all, rather than held back for later.
    value->setNotify(true);
    flushChanges();
    EXPECT_TRUE(watcher->codes.empty());
    EXPECT_EQ(0, value->getValue());

    value->setImmediateNotify(true);
    value->setValue(1);
    EXPECT_EQ(std::vector<int32_t>{1}, watcher->codes);
    // Back to deferred delivery, since the next step needs a change that is still queued when the
    // value is destroyed.
    value->setImmediateNotify(false);

    watcher->codes.clear();
    value->setValue(0); // queued, then the value goes away
    value->removeReference();
    // Code 2 arrives during destruction without a flush. The queued code 1 is gone, and the flush
    // below adds nothing, so the queue no longer refers to the dead value.
    EXPECT_EQ(std::vector<int32_t>{2}, watcher->codes);
    flushChanges();
    EXPECT_EQ(std::vector<int32_t>{2}, watcher->codes);
    watcher->removeReference();
}

TEST(UValueTest, PlainValueTextsAndFaces)
{
    auto* value = new UValue;
    IValue2* face = value->getIValue2();
    face->setValue(5);
    EXPECT_EQ(1, value->getValue());
    char text[128];
    face->getText(text);
    EXPECT_STREQ("On", text);
    face->setText("Off");
    EXPECT_EQ(0, value->getValue());
    face->setText("On");
    EXPECT_EQ(1, value->getValue());

    FString other;
    // Gives the text of a number the value does not hold; the check below shows that the value
    // stays at 1.
    value->getTextForValue(0, other);
    EXPECT_STREQ("Off", other.text());
    EXPECT_EQ(1, value->getValue());

    int32_t size = 0;
    value->setValue(0);
    // With a null buffer the call reports the size needed: "Off" plus its terminator makes 4.
    face->getTextSized(nullptr, &size);
    EXPECT_EQ(4, size);
    char small[3] = {'x', 'x', 'x'};
    // Room for 3 characters including the terminator, so "Off" is cut to "Of" and still ends
    // properly.
    size = 3;
    face->getTextSized(small, &size);
    EXPECT_STREQ("Of", small);

    EXPECT_FALSE(face->getOption(3));
    // Setting option 4 has no effect that can be read back, whereas option 2 below keeps what it
    // is given.
    face->setOption(4, true);
    EXPECT_FALSE(face->getOption(4));
    face->setOption(2, true);
    EXPECT_TRUE(face->getOption(2));

    // The interface ids reach the same object.
    void* answer = nullptr;
    ASSERT_EQ(kResultOk, value->queryInterface(IParameter::kIID, &answer));
    // A void pointer has to be cast back to the interface that was asked for before it can be
    // converted to another one.
    EXPECT_EQ(value, getValueOf(static_cast<IValue2*>(static_cast<IParameter*>(answer))));
    static_cast<IParameter*>(answer)->release();
    value->removeReference();
}

TEST(UValueTest, LongTextIsCutFor128ByteBuffers)
{
    auto* value = new UStringValue(std::string(200, 'a').c_str());
    char text[128];
    value->getIValue2()->getText(text);
    // 128 bytes hold 127 characters and the terminator, so 73 of the 200 are dropped.
    EXPECT_EQ(127u, std::strlen(text));
    value->removeReference();
}

TEST(UValueTest, AttributesRestoreRangeBeforeValue)
{
    auto* value = new UIntValue(0, 100);
    FAttributes attributes;
    attributes.setInt("Min", 10);
    attributes.setInt("Max", 20);
    // 5 lies inside the old range of 0 to 100 but below the restored minimum, so the value ends at
    // 10.
    attributes.setInt("Value", 5);
    value->restoreAttributes(attributes);
    EXPECT_EQ(10, value->getMin());
    EXPECT_EQ(20, value->getMax());
    EXPECT_EQ(10, value->getValue());
    value->removeReference();
}

// Targets owned by a value are released once by the value and once by each copy.
TEST(UValueTest, CopiesShareOwnedTargets)
{
    auto* target = new RecordingTarget;
    target->addReference(); // ours
    auto* value = new UIntValue(0, 5);
    value->setTarget(target, 3, true);
    auto* copy = static_cast<UValue*>(value->clone());
    // Our reference, the creation reference that the value took over, and one added by the clone.
    // Dropping both values brings the count back to ours alone.
    EXPECT_EQ(3, target->getRefCount());
    EXPECT_EQ(3, copy->getTag());
    value->removeReference();
    copy->removeReference();
    EXPECT_EQ(1, target->getRefCount());
    target->removeReference();
}

TEST(UValueTest, ClassIdsMakeValues)
{
    runInitFunctions();
    const FUID ids[] = {kOnOffValueClassID, kIntDefValueClassID, kFloatDefValueClassID, kStringValueClassID,
                        kStringListValueClassID, kFloatTransformValueClassID};
    // Pairs with ids by index. A string list counts as an integer type because its number is the
    // selected index, and the transform value shares type 2 with the float value.
    const int32_t types[] = {0, 1, 2, 3, 1, 2};
    for (int i = 0; i < 6; ++i) {
        FUnknown* made = createHostClassInstance(ids[i]);
        ASSERT_NE(nullptr, made) << i;
        UValue* value = getValueOf(static_cast<IValue2*>(made));
        ASSERT_NE(nullptr, value) << i;
        EXPECT_EQ(types[i], value->getValueType()) << i;
        made->release();
    }
}

// A look-up by tag answers what a scan of the list in order would, whatever
// changed since the last one: values added, tags changed (to one an earlier
// value has too, or away), the list emptied. Each step looks up twice: the
// first look-up after a change and the one after it answer by different means.
TEST(UValueContainerTest, LookUpByTagFollowsEveryChange)
{
    UValueContainer values;
    UValue* a = values.addIntValue(nullptr, 1, "a", 0, 9);
    UValue* b = values.addIntValue(nullptr, 2, "b", 0, 9);
    UValue* c = values.addIntValue(nullptr, 2, "c", 0, 9); // the same tag as b: b, first in the list, answers
    auto* other = new RecordingTarget;
    // An entry that is no UValue sits in the same list, so look-ups have to pass over it.
    values.addObject(other, "not a value");
    // Expected values by where they are held: d exists only once its step added it.
    UValue *d = nullptr, *none = nullptr;
    struct Step
    {
        std::function<void()> change;
        std::vector<std::pair<int32_t, UValue**>> expected;
    };
    // The steps build on each other. Tags of a, b, c start as 1, 2, 2; b moves to 3, then a joins
    // it there and wins by coming first. The new d gets 7, then c takes 7 and wins over d. After
    // removeAll the table expects just none, so the old pointers are not used again.
    const Step steps[] = {
        {[] {}, {{1, &a}, {2, &b}, {3, &none}}},
        {[&] { b->setTag(3); }, {{2, &c}, {3, &b}}},
        {[&] { a->setTarget(nullptr, 3, false); }, {{1, &none}, {3, &a}}},
        {[&] { d = values.addIntValue(nullptr, 7, "d", 0, 9); }, {{7, &d}, {3, &a}, {2, &c}}},
        {[&] { c->setTag(7); }, {{7, &c}, {2, &none}}},
        {[&] { values.removeAll(); }, {{3, &none}, {7, &none}}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        for (int32_t pass = 0; pass < 3; ++pass)
            for (const auto& [tag, held] : steps[i].expected) {
                UValue* value = *held;
                EXPECT_EQ(value, values.getValueByTag(tag)) << "step " << i << ", tag " << tag << ", pass " << pass;
                // A tag that no value has reads as 0.
                EXPECT_EQ(value ? value->getValue() : 0, values.getIntValueOf(tag)) << "step " << i;
            }
    }
}
