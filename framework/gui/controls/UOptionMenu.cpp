#include "framework/gui/controls/UOptionMenu.h"

#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuValue.h"

namespace {

constexpr int32_t kBuiltMenuFlags = UMenuItem::kNoMnemonics;

UMenuValue* menuValueOf(UValue* value)
{
    return value && value->isTypeOf("UMenuValue") ? static_cast<UMenuValue*>(value) : nullptr;
}

} // namespace

UMenu* UOptionMenu::buildMenuFromValue(UValue* value, CmObject* target, bool menuBreak, bool commandMode)
{
    auto* menu = new UMenu(nullptr, kBuiltMenuFlags | (menuBreak ? UMenuItem::kMenuBreak : 0));
    if (!value)
        return menu;
    const int32_t current = value->getValue();
    // The texts are the value's own for each number; nobody hears of the walk.
    const bool wasOff = value->getFlags() & UValue::kNotifyOff;
    value->setNotify(false);
    for (int32_t i = value->getMin(); i <= value->getMax(); ++i) {
        value->setValue(i);
        FString text;
        value->toString(text);
        UCommandMenuItem* item = menu->addItem(text.text(), i, target);
        if (!commandMode && i == current)
            item->setChecked(true);
        if (i == value->getMax())
            break; // no overflow past the largest number
    }
    value->setValue(current);
    value->setNotify(!wasOff);
    return menu;
}

int32_t UOptionMenu::popupValue(const UPoint& where, UValue* value, bool menuBreak, bool commandMode)
{
    if (!value)
        return -1;
    value->addRef();
    UMenuValue* menuValue = menuValueOf(value);
    UMenu* menu = menuValue ? menuValue->getMenu() : nullptr;
    const bool tagMode = menuValue && menu && menuValue->getUseTags();
    int32_t reveal = UMenu::kNoReveal;
    if (menu) {
        menu->addRef();
        menuValue->beginMenu();
        if (!commandMode) {
            const int32_t current = value->getValue();
            UMenuItem* entry = tagMode ? menu->findItem(current) : menu->getItem(current);
            if (entry)
                entry->setChecked(true);
            if (tagMode)
                reveal = current;
        }
    } else {
        menu = buildMenuFromValue(value, nullptr, menuBreak, commandMode);
    }
    int32_t tag = 0;
    UMenuItem* chosen = nullptr;
    const int32_t position = menu->popup(where, -1, &tag, reveal, &chosen);
    if (menuValue && menuValue->getMenu())
        menuValue->endMenu();
    int32_t answer = -1;
    if (position >= 0) {
        const int32_t number = tagMode ? tag : value->getMin() + position;
        value->beginEdit();
        value->getIValue2()->setValue(number);
        value->endEdit();
        answer = tagMode ? position : number;
    }
    menu->release();
    value->release();
    return answer;
}
