// Radio groups over member controls, over a string list's buttons and over
// values without views: one index value and one member on.

#include <gtest/gtest.h>

#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"

namespace radiogroup {

using valuetest::flushChanges;

// Checks that a radio group's index value and its members agree whichever side moves, for controls
// added as views, for buttons made from a string list and for plain values without views. A test
// changes one side, calls flushChanges so that deferred updates arrive, and compares the index
// with the on and off pattern that states returns as text such as 010. Where edits matter, a
// RecordingTarget logs what the index value sends. Groups take over the views added to them but
// hold references of their own to values, so the tests release the values themselves.
UControl* member(int32_t state)
{
    auto* control = new UControl(URect(0, 0, 20, 20), FString("member"), state, 0, 1);
    return control;
}

// Gives one digit per member, in list order. It walks the group's member list, not its subviews,
// so a view taken out with removeView keeps its digit.
std::string states(URadioGroup* group)
{
    std::string text;
    const CmLinkedList& members = group->getMembers();
    for (int32_t i = 0; i < members.count(); ++i)
        text += char('0' + static_cast<UValue*>(members.at(i))->getValue());
    return text;
}

// Ends at the null that getButton returns past the last button. A button counts as on when its
// value lies above its minimum.
std::string states(URadioGroupControl* group)
{
    std::string text;
    for (int32_t i = 0; UControl* b = group->getButton(i); ++i)
        text += b->getIntValue() > b->getMin() ? '1' : '0';
    return text;
}

class RadioGroups : public controllertest::ControllerFixture
{
};

TEST_F(RadioGroups, MembersJoinByValueOrByTarget)
{
    struct Case
    {
        bool bound;       // the group value has a target
        int32_t initial;  // the group value before the members join
        const char* memberStates;
        int32_t groupValue;
        int32_t groupMax;
        const char* after;
    };
    // Unbound with 010, the second member is on, so the index becomes 1. Bound at 2 with 110, the
    // members' own states lose: the index stays 2 and the pattern turns into 001.
    const Case cases[] = {
        // Without a target the member that is on decides.
        {false, 0, "010", 1, 2, "010"},
        // None on: the group value's change of range switches its index on.
        {false, 0, "000", 0, 2, "100"},
        // Bound to a parameter, the group value decides.
        {true, 2, "110", 2, 2, "001"},
        {true, 0, "011", 0, 2, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bound << " " << c.initial << " " << c.memberStates);
        auto* target = new valuetest::RecordingTarget;
        auto* value = new UIntValue(0, 2);
        value->setValue(c.initial);
        // The target is what makes the value count as bound. It then keeps its range of 0 to 2,
        // while an unbound value drops to a maximum of 0 in the empty group and reaches 2 with the
        // third member.
        if (c.bound)
            value->setTarget(target, 1, false);
        auto* group = new URadioGroup(URect(0, 0, 100, 60), FString("group"), value, 0);
        EXPECT_EQ(value->getMax(), c.bound ? 2 : 0) << "an unbound group counts its members";
        for (int32_t i = 0; i < 3; ++i)
            group->addView(member(c.memberStates[i] - '0'));
        // Joining leaves updates pending, so the checks wait for this flush; before it they could
        // read a state in between.
        flushChanges();
        EXPECT_EQ(value->getValue(), c.groupValue);
        EXPECT_EQ(value->getMax(), c.groupMax);
        EXPECT_EQ(states(group), c.after);
        group->release();
        value->release();
        target->release();
    }
}

TEST_F(RadioGroups, SwitchingAMemberOnSetsTheIndexInOneEdit)
{
    auto* target = new valuetest::RecordingTarget;
    auto* value = new UIntValue(0, 2);
    value->setTarget(target, 1, false);
    // The test expects the target to hear the beginning and the end of an edit, which this flag
    // asks for.
    value->setFlag(UValue::kEditMessages, true);
    auto* group = new URadioGroup(URect(0, 0, 100, 60), FString("group"), value, 0);
    UControl* members[3];
    for (UControl*& m : members) {
        m = member(0);
        group->addView(m);
    }
    // All three join switched off, yet the first is on after the flush, because the index is 0 and
    // its member has to be on.
    flushChanges();
    EXPECT_EQ(states(group), "100");

    // A click on the third: on, the others off, the target hears one edit.
    target->events.clear();
    // The events from joining have been cleared, so the log holds this click alone. Switching the
    // first member off in turn must not add a second edit.
    members[2]->getValue()->getIValue2()->setValue(1);
    flushChanges();
    EXPECT_EQ(states(group), "001");
    EXPECT_EQ(value->getValue(), 2);
    EXPECT_EQ(target->joined(), "BeginEdit update EndEdit");

    // The group value picks a member.
    value->getIValue2()->setValue(1);
    flushChanges();
    EXPECT_EQ(states(group), "010");

    // A disabled member is not switched on, and the others stay.
    members[0]->getValue()->setEnabled(false);
    flushChanges();
    // Index 0 points at the disabled member, so the group must neither switch that one on nor
    // leave all of them off: 010 stays.
    value->getIValue2()->setValue(0);
    flushChanges();
    EXPECT_EQ(states(group), "010");

    // A view taken out of the group stays a member.
    group->removeView(members[2]);
    members[2]->getValue()->getIValue2()->setValue(1);
    flushChanges();
    EXPECT_EQ(value->getValue(), 2);
    EXPECT_EQ(states(group), "001");
    // A view taken out is no longer released by the group, so the test does it, after the last use
    // of the member.
    members[2]->release();

    group->release();
    value->release();
    target->release();
}

TEST_F(RadioGroups, DisablingTheGroupValueDisablesMembersAndTakesTheFocus)
{
    auto* w = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("w"));
    auto* value = new UIntValue(0, 1);
    // With kRangeOnAttach the range is not counted as members join but when the group is attached
    // to its window.
    auto* group = new URadioGroup(URect(10, 10, 110, 70), FString("group"), value, URadioGroup::kRangeOnAttach);
    group->setFocusable(true);
    UControl* a = member(1);
    UControl* b = member(0);
    group->addView(a);
    group->addView(b);
    EXPECT_EQ(value->getMax(), 1) << "unchanged until attached";
    // The third member makes the range due on attaching, 0 to 2, differ from the 0 to 1 that the
    // value started with.
    group->addView(member(0));
    w->addView(group);
    w->show();
    pump();
    EXPECT_EQ(value->getMax(), 2) << "set on attaching";
    // The group gets the focus first so that its loss can be seen below. It was made focusable and
    // its window shown for this.
    controller->setFocusView(group);
    ASSERT_TRUE(group->isFocusView());

    // Only the index value is disabled here. The group has to carry that on to its own view flag,
    // to its members' values and to the focus.
    value->setEnabled(false);
    flushChanges();
    EXPECT_TRUE(group->getFlags() & UView::kDisabled);
    EXPECT_FALSE(a->getValue()->isEnabled());
    EXPECT_FALSE(b->getValue()->isEnabled());
    EXPECT_FALSE(group->isFocusView());

    // A member joining a disabled group is disabled too.
    UControl* late = member(0);
    group->addView(late);
    EXPECT_FALSE(late->getValue()->isEnabled());
    // Closing the window takes the group and its members down, while the value lives on through
    // the test's reference until it is released below.
    w->close();
    pump();
    value->release();
}

TEST_F(RadioGroups, AStringListIsLaidOutAsOneCellPerEntry)
{
    const char* const three[] = {"Low", "Mid", "High", nullptr};
    struct Case
    {
        URect size;
        int16_t flags;
        bool withBitmaps;
        URect cells[3];
    };
    // A column shares out the height, 60 / 3 = 20 per cell. A row steps by 120 / 3 = 40, so its
    // second cell runs from 40 to 40 + 120 = 160. With bitmaps the step stays 20 and only the size
    // changes: the second picture, 20 by 12, ends at 20 + 12 = 32.
    const Case cases[] = {
        {URect(0, 0, 120, 60), URadioGroupControl::kColumn, false,
         {URect(0, 0, 120, 20), URect(0, 20, 120, 40), URect(0, 40, 120, 60)}},
        // A row steps by a third of the width; each cell stays as wide as the control.
        {URect(0, 0, 120, 60), URadioGroupControl::kRow, false,
         {URect(0, 0, 120, 40), URect(40, 0, 160, 40), URect(80, 0, 200, 40)}},
        // Bitmaps give each button the size of its picture.
        {URect(0, 0, 120, 60), URadioGroupControl::kColumn, true,
         {URect(0, 0, 16, 10), URect(0, 20, 20, 32), URect(0, 40, 24, 54)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.withBitmaps);
        auto* list = new UStringListValue(three);
        // Starting at 1, neither the first nor the last entry, makes it noticeable if reading the
        // titles left the index at either end.
        list->setValue(1);
        UBitmapCollection* bitmaps = nullptr;
        if (c.withBitmaps) {
            bitmaps = new UBitmapCollection;
            bitmaps->add(new UBitmap(16, 10));
            bitmaps->add(new UBitmap(20, 12));
            bitmaps->add(new UBitmap(24, 14));
        }
        auto* group = new URadioGroupControl(c.size, c.flags, list, bitmaps);
        std::vector<URadioGroupControl::ButtonCell> cells;
        group->getButtonCells(cells);
        ASSERT_EQ(cells.size(), 3u);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(cells[size_t(i)].rect, c.cells[i]) << i;
            EXPECT_STREQ(cells[size_t(i)].title.text(), three[i]);
        }
        EXPECT_EQ(list->getValue(), 1) << "the index is back";
        group->release();
        list->release();
        if (bitmaps)
            bitmaps->release();
    }
}

TEST_F(RadioGroups, AnEmptyStringListMakesNoButtons)
{
    // A column and a row share out different sides of the control among the entries, so both are
    // tried with no entries to share them among.
    for (int16_t flags : {int16_t(URadioGroupControl::kColumn), int16_t(URadioGroupControl::kRow)}) {
        auto* empty = new UStringListValue;
        auto* group = new URadioGroupControl(URect(0, 0, 120, 60), flags, empty, nullptr);
        std::vector<URadioGroupControl::ButtonCell> cells;
        group->getButtonCells(cells);
        EXPECT_TRUE(cells.empty());
        EXPECT_TRUE(group->getSubViews().empty());
        group->release();
        empty->release();
    }
    // Without a value the group has an empty list of its own, and no buttons.
    auto* own = new URadioGroupControl(URect(0, 0, 120, 60), URadioGroupControl::kColumn, nullptr, nullptr);
    EXPECT_TRUE(own->getValue()->isTypeOf("UStringListValue"));
    // A count of 1 shows that the group alone holds the list it made, so releasing the group is
    // enough.
    EXPECT_EQ(own->getValue()->getRefCount(), 1);
    std::vector<URadioGroupControl::ButtonCell> cells;
    own->getButtonCells(cells);
    EXPECT_TRUE(cells.empty());
    own->release();

    auto* plain = new URadioGroupControl;
    EXPECT_EQ(plain->getSize(), URect());
    EXPECT_EQ(plain->getMax(), 1);
    for (const char* name : {"URadioGroupControl", "UControl", "UView", "CmObject"})
        EXPECT_TRUE(plain->isTypeOf(name)) << name;
    // The two group classes are unrelated by inheritance despite their names, so a cast from one
    // to the other would be invalid.
    EXPECT_FALSE(plain->isTypeOf("URadioGroup"));
    plain->release();
}

TEST_F(RadioGroups, ButtonsAndTheIndexStayInStep)
{
    const char* const three[] = {"a", "b", "c", nullptr};
    auto* target = new valuetest::RecordingTarget;
    auto* list = new UStringListValue(three);
    list->setTarget(target, 5, false);
    list->setFlag(UValue::kEditMessages, true);
    // One radio button per entry, titled with it, in cells of 20 pixels.
    auto* group = new URadioGroupControl(URect(0, 0, 60, 60), URadioGroupControl::kColumn, list, nullptr);
    // The buttons are there right after construction, before any flush and without a window.
    ASSERT_EQ(group->getSubViews().size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        UControl* b = group->getButton(i);
        EXPECT_TRUE(b->isA("URadioButton"));
        EXPECT_STREQ(b->getName().text(), three[i]);
        EXPECT_EQ(b->getSize().top, 20 * i);
        // The tag is set on the button's value, and findButtonByTag finds the button by it: 11 is
        // the second one.
        b->getValue()->setTag(10 + i);
    }
    EXPECT_EQ(list->getValue(), 0) << "the index is the same afterwards";
    EXPECT_EQ(group->findButtonByTag(11), group->getButton(1));
    EXPECT_EQ(group->findButtonByTag(99), nullptr);
    EXPECT_EQ(group->getButton(3), nullptr);

    list->getIValue2()->setValue(2);
    flushChanges();
    EXPECT_EQ(states(group), "001");

    target->events.clear();
    // A click is imitated by raising the button to its maximum, since on means above the minimum.
    group->getButton(0)->getValue()->getIValue2()->setValue(group->getButton(0)->getMax());
    flushChanges();
    EXPECT_EQ(states(group), "100");
    EXPECT_EQ(list->getValue(), 0);
    EXPECT_EQ(target->joined(), "BeginEdit update EndEdit");

    // A button whose value goes is taken out of the group; the button
    // letting it go is still running then.
    UControl* middle = group->getButton(1);
    // The group reacts to the loss of the old value at once: two subviews are left without a
    // flush. The button has its own reference to the new value, so the next line gives up the
    // creator's, and the button must still be alive for that.
    middle->setValue(new UIntValue(0, 1));
    middle->getValue()->release();
    EXPECT_EQ(group->getSubViews().size(), 2u);
    EXPECT_EQ(group->findButtonByTag(11), nullptr);
    // Messages and an idle pass run while the group still exists, so that work left over from the
    // removal can finish before the releases.
    pump();
    controller->onIdle(false);

    group->release();
    list->release();
    target->release();
}

TEST_F(RadioGroups, AValueGroupAnswersByNameAndKeepsOneMemberOn)
{
    auto* group = new URadioValueGroup;
    UValue* members[3];
    for (int32_t i = 0; i < 3; ++i) {
        members[i] = new UIntValue(0, 1);
        // addValue returns the value it was given and takes a reference of its own, so the
        // creator's can go right after. A null name makes the member's number its title, here 2
        // for the third.
        EXPECT_EQ(group->addValue(members[i], i == 1 ? "middle" : (i == 0 ? "" : nullptr)), members[i]);
        members[i]->release();
    }
    UStringListValue* index = group->getIndexValue();
    EXPECT_STREQ(index->getString(0), "0");
    EXPECT_STREQ(index->getString(1), "middle");
    EXPECT_STREQ(index->getString(2), "2");
    // The group is the target of its own index value, which is how a change of the index gets back
    // to it.
    EXPECT_EQ(index->getTarget(), group);
    EXPECT_EQ(index->getTag(), 100);

    struct Lookup
    {
        const char* name;
        UValue* expected;
    };
    // Members are found by number, not by title: 1 gives the second member, while middle gives
    // nothing. The name index is matched with its case, and numbers outside 0 to 2 give null.
    const Lookup lookups[] = {
        {"index", index}, {"1", members[1]}, {"0", members[0]}, {"7", nullptr}, {"-1", nullptr},
        {"Index", nullptr}, {"middle", nullptr}, {"", nullptr},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(group->getParameter(l.name), l.expected) << l.name;

    // Setting the index through its face switches its member on.
    index->getIValue2()->setValue(2);
    flushChanges();
    EXPECT_EQ(members[2]->getValue(), 1);

    // A member switched on switches the others off and moves the index.
    members[0]->getIValue2()->setValue(1);
    flushChanges();
    EXPECT_EQ(index->getValue(), 0);
    EXPECT_EQ(members[1]->getValue(), 0);
    EXPECT_EQ(members[2]->getValue(), 0);

    // The clone shares the member values but has an index value of its own that reports to the
    // copy. Were it still aimed at the first group, its changes would go to an object released
    // just below.
    URadioValueGroup* copy = static_cast<URadioValueGroup*>(group->clone());
    EXPECT_EQ(copy->getParameter("1"), members[1]);
    EXPECT_EQ(copy->getIndexValue()->getTarget(), copy);
    group->release();
    EXPECT_EQ(copy->getParameter("2")->getRefCount(), 1) << "the copy holds its own references";
    copy->release();
}

} // namespace radiogroup
