#include "framework/gui/controls/UComboBox.h"

#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UUpDownBox.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"
#include "framework/gui/window/UScheme.h"

namespace ucombobox {

constexpr uint8_t kDownKey = 14;
// Border, vertical bar, select, exclusive, select always, type-ahead.
constexpr uint64_t kListStyle = 0x8380012;

} // namespace ucombobox

UComboBox::UComboBox(const URect& r, int32_t editStyle, UValue* v, UValue* list, const char* name,
                     int32_t editOption)
    : UControl(r, FString(name ? name : ""), v)
{
    setListValue(list);
    build(new UTextEdit(URect(0, 0, r.getWidth() - kButtonWidth, r.getHeight()), editStyle, getValue(),
                        FString(name ? name : ""), editOption));
}

UComboBox::UComboBox(const URect& r, UValue* v, UValue* list, UView* editControl) : UControl(r, FString(), v)
{
    setListValue(list);
    build(editControl);
}

UComboBox::UComboBox(const UComboBox& other)
    : UControl(other), listValue(other.listValue), edit(other.edit), popupHeight(other.popupHeight),
      comboFlags(other.comboFlags)
{
    if (listValue)
        listValue->addReference();
}

UComboBox::~UComboBox()
{
    if (listValue)
        listValue->release();
}

void UComboBox::build(UView* editControl)
{
    const int32_t w = getWidth(), h = getHeight();
    auto* button = new UUpDownBox(URect(w - kButtonWidth, 0, w, h - 1), UUpDownBox::kArrowDown, nullptr, FString());
    button->setAttachment(kAttachRight);
    if (UValue* bv = button->getValue())
        bv->setTarget(this, kButtonTag, false);
    addView(button);
    setEditControl(editControl);
}

void UComboBox::setListValue(UValue* v)
{
    if (v)
        v->addReference();
    if (listValue)
        listValue->release();
    listValue = v;
}

void UComboBox::setEditControl(UView* control)
{
    if (edit) {
        removeView(edit);
        edit->release();
    }
    edit = control;
    if (!edit)
        return;
    edit->setSize(URect(0, 0, getWidth() - kButtonWidth, getHeight()), false);
    edit->setAttachment(kAttachLeft | kAttachRight);
    addView(edit);
}

void UComboBox::setTextAlignment(int32_t code)
{
    if (auto* e = cmCast<UTextEdit>(edit))
        e->setTextAlignment(code);
}

void UComboBox::setFont(const UFont& font)
{
    if (auto* e = cmCast<UTextDisplay>(edit))
        e->setFont(font);
}

void UComboBox::setUpdateTargetOnSelect(bool state)
{
    comboFlags = state ? (comboFlags | kUpdateTargetOnSelect) : (comboFlags & ~kUpdateTargetOnSelect);
}

void UComboBox::update(CmObject* sender, int32_t code)
{
    auto* v = cmCast<UValue>(sender);
    if (v && v != getValue()) {
        if (v->getTag() == kButtonTag && v->getValue() != 0)
            openList();
        return;
    }
    UControl::update(sender, code);
}

bool UComboBox::onKeyDown(const UKeyCode& key)
{
    if (key.code == ucombobox::kDownKey) {
        openList();
        return true;
    }
    return UControl::onKeyDown(key);
}

void UComboBox::focusIn()
{
    if (UController* c = UController::getInstance(); c && edit)
        c->setFocusView(edit);
}

UPoint UComboBox::popupPoint()
{
    UPoint p;
    getScreenPosition(p);
    p.y += getHeight();
    return p;
}

void UComboBox::takeListText()
{
    FString text;
    listValue->toString(text);
    if (UValue* v = getValue())
        v->setTextNotify(text.text(), isUpdateTargetOnSelect());
}

int32_t UComboBox::openList()
{
    if (!listValue)
        return -1;
    if (auto* menuValue = cmCast<UMenuValue>(listValue); menuValue && menuValue->getMenu()) {
        menuValue->beginMenu();
        int32_t tag = 0;
        const int32_t chosen = menuValue->getMenu()->popup(popupPoint(), -1, &tag);
        if (chosen >= 0) {
            listValue->setValue(menuValue->getUseTags() ? tag : chosen);
            FString text;
            listValue->toString(text);
            if (UValue* v = getValue())
                v->setTextNotify(text.text(), true);
            listValue->notifyTarget();
        }
        menuValue->endMenu();
        return chosen;
    }
    listValue->setNotify(false);
    const int32_t minimum = listValue->getMin(), maximum = listValue->getMax(), current = listValue->getValue();
    UScheme* scheme = getScheme();
    const int32_t barWidth = scheme ? scheme->getMetric(UScheme::findMetricIndex("scrollbarwidth")) : 0;
    auto* list = new UStringList(URect(0, 0, getWidth() + barWidth, popupHeight), ucombobox::kListStyle, 0);
    FString text;
    for (int64_t i = minimum; i <= maximum; ++i) {
        listValue->setValue(int32_t(i));
        text.assign("");
        listValue->toString(text);
        list->addString(text.text());
    }
    list->selectRow(current - minimum);
    list->makeCellVisible(0, current - minimum);
    listValue->setValue(current);
    listValue->setNotify(true);

    int32_t row = -1, sub = -1;
    UMatrixPopupClient client(list);
    const UPoint at = popupPoint();
    const bool chosen = client.runPopup(URect(at.x, at.y, at.x + 1, at.y + 1), row, sub, 0);
    list->release();
    if (!chosen || row < 0)
        row = -1;
    if (row >= 0) {
        listValue->updateValue(minimum + row);
        takeListText();
    }
    if (UController* c = UController::getInstance(); c && edit)
        c->setFocusView(edit);
    return row;
}

int32_t UComboBox::openMenu()
{
    if (!listValue)
        return -1;
    listValue->setNotify(false);
    const int32_t minimum = listValue->getMin(), maximum = listValue->getMax(), current = listValue->getValue();
    FString shown;
    if (UValue* v = getValue())
        v->toString(shown);
    auto* menu = new UMenu();
    int32_t checked = -1;
    FString text;
    for (int64_t i = minimum; i <= maximum; ++i) {
        listValue->setValue(int32_t(i));
        text.assign("");
        listValue->toString(text);
        menu->addItem(text.text(), int32_t(i));
        if (checked < 0 && text.compare(shown.text()) == 0)
            checked = int32_t(i - minimum);
    }
    listValue->setValue(current);
    listValue->setNotify(true);
    int32_t command = -1;
    if (menu->popup(popupPoint(), checked, &command) < 0)
        command = -1;
    menu->release();
    if (command >= 0) {
        listValue->updateValue(command);
        FString chosenText;
        listValue->toString(chosenText);
        if (UValue* v = getValue())
            v->setTextNotify(chosenText.text(), true);
    }
    return command;
}
