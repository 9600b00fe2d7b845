/*
 * Keeps a set of on/off values exclusive and in step with one index value, in three forms: a view
 * that adopts the values of controls added to it, a control that makes its own buttons from the
 * entries of its value, and a group of bare values without views. Each form observes its members
 * and its index. A member that goes on switches the others off and moves the index; an index
 * change switches the matching member on. These changes call update again from within, so the
 * early returns for members that are off, and the comparisons before setting, are what let the
 * exchange settle.
 */
#include "framework/gui/controls/URadioGroup.h"

#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/USwitch.h"

#include <cerrno>
#include <cstdlib>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Any value other than the minimum counts as on, so a member with the range 0 to 4 is on at 3,
// though switchOn would take it to 4.
bool isOn(UValue* v) { return v->getValue() != v->getMin(); }

// The member switched on is set inside a begin/end edit pair, while members switched off get a
// plain value change.
void switchOn(UValue* v)
{
    v->beginEdit();
    v->getIValue2()->setValue(v->getMax());
    v->endEdit();
}

void setInEdit(UValue* v, int32_t index)
{
    v->beginEdit();
    v->getIValue2()->setValue(index);
    v->endEdit();
}

// The control's value when the view is one.
UValue* controlValue(UView* view)
{
    auto* control = cmCast<UControl>(view);
    return control ? control->getValue() : nullptr;
}

} // namespace

// ---- URadioGroup -------------------------------------------------------------------------------

URadioGroup::URadioGroup(const URect& size, const FString& name, UValue* v, int32_t flags)
    : UControl(size, name, v), groupFlags(flags)
{
    members.setOwnership(CmContainer::kShared);
    // With neither a target nor kRangeOnAttach the range starts empty and addView widens it: the
    // third member has index 2 and raises the maximum to 2.
    if (!value->getTarget() && !(groupFlags & kRangeOnAttach))
        value->setMax(0);
}

URadioGroup::URadioGroup(const URadioGroup& other) : UControl(other), members(other.members), groupFlags(other.groupFlags)
{
    // Copying the list does not make this group an observer; each member must be told, to match
    // the removal in the destructor.
    for (int32_t i = 0, n = members.count(); i < n; ++i)
        members.at(i)->addDependent(this);
}

URadioGroup::~URadioGroup()
{
    for (int32_t i = 0, n = members.count(); i < n; ++i)
        members.at(i)->removeDependent(this);
    members.removeAll();
}

bool URadioGroup::addView(UView* view)
{
    UValue* member = controlValue(view);
    // A value already in the group is not taken twice, so two controls sharing one value count as
    // one member; the view itself is still added.
    if (member && !members.containsIdentical(member)) {
        member->addDependent(this);
        members.add(member);
        const int32_t index = members.count() - 1;
        if (!(groupFlags & kRangeOnAttach) && value->getMax() < index)
            value->setMax(index);
        // Without a target the members decide: one that arrives switched on moves the index to
        // itself. With a target the index decides, and the new member is set to match it.
        if (!value->getTarget()) {
            if (isOn(member))
                value->setValue(index);
        } else {
            member->setValue(index == value->getValue() ? member->getMax() : member->getMin());
        }
        if (!value->isEnabled())
            member->setEnabled(false);
    }
    return UControl::addView(view);
}

bool URadioGroup::attached(UView* p)
{
    // By now the members added so far are known, so the maximum is set once, such as 3 for four
    // members.
    if (groupFlags & kRangeOnAttach)
        value->setMax(members.count() - 1);
    return UControl::attached(p);
}

void URadioGroup::update(CmObject* sender, int32_t code)
{
    // A member going off is ignored, so the index stays where it was. One going on moves the
    // index, unless it is there already, and puts the others to their minimum; their own
    // notifications then end at the isOn test.
    if (sender && sender != value && members.containsIdentical(sender)) {
        auto* changedMember = static_cast<UValue*>(sender);
        if (!isOn(changedMember))
            return;
        for (int32_t i = 0, n = members.count(); i < n; ++i) {
            auto* m = static_cast<UValue*>(members.at(i));
            if (m == changedMember) {
                if (i != value->getValue())
                    setInEdit(value, i);
            } else {
                m->setValue(m->getMin());
            }
        }
        return;
    }
    if (sender != value || code != kChanged) {
        UControl::update(sender, code);
        return;
    }
    const int32_t index = value->getValue();
    // An index outside the list selects no member and leaves them all as they are.
    auto* on = index >= 0 && index < members.count() ? static_cast<UValue*>(members.at(index)) : nullptr;
    // A member already at its maximum needs no change, which ends the round trip started by a
    // member. A disabled one is not switched on, and then the others keep their state too.
    if (on && on->getValue() != on->getMax() && on->isEnabled()) {
        switchOn(on);
        for (int32_t i = 0, n = members.count(); i < n; ++i)
            if (i != index) {
                auto* m = static_cast<UValue*>(members.at(i));
                m->setValue(m->getMin());
            }
    }
    const bool enabled = value->isEnabled();
    // The control's own disabled flag serves as the last known state, so members are touched only
    // when the enabled state really flips. A group that gets disabled also gives up the focus.
    if (enabled != !(getFlags() & kDisabled)) {
        setEnabled(enabled);
        for (int32_t i = 0, n = members.count(); i < n; ++i)
            static_cast<UValue*>(members.at(i))->setEnabled(enabled);
        if (!enabled && isFocusView()) {
            if (UController* c = UController::getInstance())
                c->releaseFocus();
            else if (UWindow* w = getWindow())
                w->setFocusView(nullptr);
        }
    }
}

// ---- URadioGroupControl ------------------------------------------------------------------------

URadioGroupControl::URadioGroupControl(const URect& size, int16_t flags, UValue* v, UBitmapCollection* collection)
    : UControl(size, FString(), v ? v : new UStringListValue), groupFlags(flags), bitmaps(collection)
{
    // The list made here is the group's alone, and has no entries to make buttons for.
    if (!v) {
        value->release();
        return;
    }
    std::vector<ButtonCell> cells;
    getButtonCells(cells);
    // Cell i takes picture i; where the collection is absent or has no such picture, a radio
    // button with the entry's text is made instead.
    for (size_t i = 0; i < cells.size(); ++i) {
        UControl* button = nullptr;
        if (UBitmap* picture = bitmaps ? bitmaps->at(int32_t(i)) : nullptr)
            button = new USwitch(cells[i].rect, nullptr, picture, USwitchBase::kOnOff);
        else
            button = new URadioButton(cells[i].rect, nullptr, cells[i].title.text());
        addButton(button);
    }
}

URadioGroupControl::URadioGroupControl(UValue* v) : UControl(URect(), FString(), v ? v : new UIntValue(0, 1))
{
    if (!v)
        value->release();
}

URadioGroupControl::URadioGroupControl(const URadioGroupControl& other)
    : UControl(other), groupFlags(other.groupFlags), bitmaps(other.bitmaps)
{
}

URadioGroupControl::~URadioGroupControl()
{
    // Button values may be held elsewhere and outlive the buttons, so they must stop notifying
    // this group before it goes.
    for (UView* s : subViews)
        if (UValue* v = controlValue(s))
            v->removeDependent(this);
}

void URadioGroupControl::getButtonCells(std::vector<ButtonCell>& cells)
{
    cells.clear();
    // An empty list has a maximum of -1: no cells, and nothing to share out.
    const int64_t count = int64_t(value->getMax()) + 1;
    if (count <= 0)
        return;
    const bool row = groupFlags & kRow;
    // The division drops the remainder: a height of 100 with 3 entries gives cells of 33, at 0, 33
    // and 66. A picture replaces the cell's size but not its position.
    const int32_t cell = int32_t((row ? getWidth() : getHeight()) / count);
    const int32_t remembered = value->getValue();
    for (int32_t i = 0; i < count; ++i) {
        const UPoint at = row ? UPoint(i * cell, 0) : UPoint(0, i * cell);
        // The value can only name its current entry, so it is stepped through all of them and put
        // back after the loop.
        value->setValue(i);
        ButtonCell c;
        value->toString(c.title);
        if (UBitmap* picture = bitmaps ? bitmaps->at(i) : nullptr)
            c.rect = URect(at.x, at.y, at.x + picture->getWidth(), at.y + picture->getHeight());
        else
            c.rect = URect(at.x, at.y, at.x + getWidth(), at.y + cell);
        cells.push_back(c);
    }
    value->setValue(remembered);
}

void URadioGroupControl::addButton(UControl* button)
{
    if (!button)
        return;
    // The button must have a value by now, as the group follows the button only through it.
    button->getValue()->addDependent(this);
    addView(button);
}

UControl* URadioGroupControl::getButton(int32_t n)
{
    // Only controls are counted: with a control, a plain view and a control, n = 1 finds the third
    // subview. indexOfButtonValue counts the same way, so the two stay inverse. A negative or too
    // large n gives null.
    for (UView* s : subViews)
        if (auto* control = cmCast<UControl>(s))
            if (n-- == 0)
                return control;
    return nullptr;
}

UControl* URadioGroupControl::findButtonByTag(int32_t tag)
{
    for (UView* s : subViews)
        if (auto* control = cmCast<UControl>(s))
            if (control->getValue()->getTag() == tag)
                return control;
    return nullptr;
}

int32_t URadioGroupControl::indexOfButtonValue(CmObject* buttonValue)
{
    int32_t index = 0;
    for (UView* s : subViews)
        if (auto* control = cmCast<UControl>(s)) {
            if (control->getValue() == buttonValue)
                return index;
            ++index;
        }
    return -1;
}

void URadioGroupControl::update(CmObject* sender, int32_t code)
{
    if (sender == value) {
        if (code != kChanged) {
            UControl::update(sender, code);
            return;
        }
        // Only the chosen button is switched on here. Its notification comes back through update,
        // and that call switches the others off.
        if (UControl* button = getButton(value->getValue())) {
            UValue* v = button->getValue();
            if (v->getValue() == v->getMin())
                switchOn(v);
        }
        return;
    }
    const int32_t position = indexOfButtonValue(sender);
    if (position < 0) {
        UControl::update(sender, code);
        return;
    }
    UControl* button = getButton(position);
    auto* buttonValue = static_cast<UValue*>(sender);
    // A dying value takes its button with it. Positions are counted from the subviews, so later
    // buttons move down by one.
    if (code == kDestroyed) {
        buttonValue->removeDependent(this);
        removeView(button);
        // The button may be the one letting its value go: it is released
        // once it has left the call it is in.
        if (UController* c = UController::getInstance())
            c->releaseLater(button);
        else
            button->release();
        return;
    }
    if (buttonValue->getValue() <= buttonValue->getMin())
        return;
    // The loop runs over a copy because setting a button notifies observers, and a change to the
    // subviews would break iteration over the list itself.
    for (UView* s : std::vector<UView*>(subViews)) {
        auto* other = cmCast<UControl>(s);
        if (other && other != button)
            other->setIntValue(other->getMin());
    }
    // When the index change came first the position already matches, and no second edit is made.
    if (position != value->getValue())
        setInEdit(value, position);
}

// ---- URadioValueGroup --------------------------------------------------------------------------

URadioValueGroup::URadioValueGroup() : indexValue(new UStringListValue)
{
    indexValue->setTarget(this, kIndexTag, false);
}

URadioValueGroup::URadioValueGroup(const URadioValueGroup& other)
    : CmObject(other), IController(other), indexValue(new UStringListValue(*other.indexValue))
{
    indexValue->setTarget(this, kIndexTag, false);
    // The copy has its own index list but shares the member values, so it takes its own reference
    // and its own observer entry for each.
    for (int32_t i = 0, n = other.members.count(); i < n; ++i) {
        CmObject* m = other.members.at(i);
        m->addRef();
        m->addDependent(this);
        members.add(m);
    }
}

URadioValueGroup::~URadioValueGroup()
{
    for (int32_t i = 0, n = members.count(); i < n; ++i) {
        CmObject* m = members.at(i);
        m->removeDependent(this);
        m->release();
    }
    members.removeAll();
    // The index value may still be held by others, so it must forget this group before the
    // reference is given up.
    indexValue->setTarget(nullptr, 0, false);
    indexValue->release();
}

UValue* URadioValueGroup::addValue(UValue* v, const char* name)
{
    if (!v)
        return nullptr;
    // The group takes its own reference, which the destructor releases; the caller's stays with
    // the caller.
    v->addRef();
    members.add(v);
    v->addDependent(this);
    if (name && *name)
        indexValue->append(name);
    else {
        FString text;
        // The member is already in the list, so count - 1 is its own index: an unnamed third
        // member is called "2". Each member adds one entry, which keeps names and members at equal
        // indexes.
        text.printf("%d", members.count() - 1);
        indexValue->append(text.text());
    }
    return v;
}

UValue* URadioValueGroup::getParameter(const char* name)
{
    if (!name)
        return nullptr;
    if (cmNameEquals(name, "index"))
        return indexValue;
    // As "%d" reads it: blanks, a sign and digits; what follows is not looked at.
    const char* p = name;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* digits = p + ((*p == '+' || *p == '-') ? 1 : 0);
    // Without a digit strtoll would return 0 and wrongly name the first member. So "abc" gives
    // null, while " +2x" gives member 2.
    if (*digits < '0' || *digits > '9')
        return nullptr;
    // strtoll sets errno only on failure, so an old ERANGE must be cleared first. The range is
    // checked in the wide type, before the index is narrowed.
    errno = 0;
    const long long index = std::strtoll(p, nullptr, 10);
    if (errno == ERANGE || index < 0 || index >= members.count())
        return nullptr;
    return static_cast<UValue*>(members.at(int32_t(index)));
}

void URadioValueGroup::update(CmObject* sender, int32_t code)
{
    if (code != kChanged || !sender)
        return;
    if (sender == indexValue) {
        // Only the chosen member is switched on; its own notification then runs the part below,
        // which switches the others off.
        const int32_t index = indexValue->getValue();
        if (index >= 0 && index < members.count())
            switchOn(static_cast<UValue*>(members.at(index)));
        return;
    }
    if (!members.containsIdentical(sender))
        return;
    auto* changedMember = static_cast<UValue*>(sender);
    if (!isOn(changedMember))
        return;
    int32_t position = -1;
    for (int32_t i = 0, n = members.count(); i < n; ++i) {
        auto* m = static_cast<UValue*>(members.at(i));
        if (m == changedMember)
            position = i;
        else
            m->setValue(m->getMin());
    }
    // The index is set last, when the other members are already off.
    indexValue->setValue(position);
}
