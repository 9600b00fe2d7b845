/*
 * Turns a number into a menu entry and back, holding a reference on the menu for the value's whole
 * life. chosenItem resolves the number for display, and step finds a neighbouring entry and stores
 * its position or tag. The limits are computed by updateRange, which the constructor runs;
 * setUseTags does not, so call it again after switching modes.
 */
#include "framework/gui/window/UMenuValue.h"

#include <algorithm>
#include <climits>

#include "framework/core/FHostClassEntry.h"
#include "framework/gui/window/UMenu.h"

namespace {

void registerMenuValueClass() { registerHostClass(UMenuValue::kClassId, &UMenuValue::createInstance); }

// Exists for its initialiser, which hands the registration function to the init registry.
[[maybe_unused]] const char* const menuValueInit = registerInitFunction("UMenuValue", &registerMenuValueClass);

// Every item in order, a submenu's items in its place (separators included).
void visitTags(UMenu* menu, int32_t& minimum, int32_t& maximum)
{
    for (int32_t i = 0; i < menu->countEntries(); ++i) {
        UMenuItem* item = menu->getItem(i);
        if (!item)
            continue;
        if (UMenu* sub = item->getSubMenu()) {
            visitTags(sub, minimum, maximum);
            continue;
        }
        maximum = std::max(maximum, item->getTag());
        minimum = std::min(minimum, item->getTag());
    }
}

} // namespace

UMenuValue::UMenuValue(UMenu* m, bool tags) : UIntValue(0, 1), menu(m), useTags(tags ? 1 : 0)
{
    // Either branch leaves exactly one reference for the destructor to release: an added one on a
    // given menu, or the one a new menu starts with.
    if (menu)
        menu->addRef();
    else
        menu = new UMenu();
    menu->setFlag(UMenuItem::kNoMnemonics, true);
    updateRange();
}

UMenuValue::UMenuValue(const UMenuValue& other) : UIntValue(other), menu(other.menu), useTags(other.useTags)
{
    menu->addRef();
}

UMenuValue::~UMenuValue() { menu->release(); }

FUnknown* UMenuValue::createInstance()
{
    auto* value = new (std::nothrow) UMenuValue(nullptr, false);
    if (!value)
        return nullptr;
    IValue2* face = value->getValueInterface();
    // Gives up the reference from new, so the returned face relies on the one getValueInterface
    // took.
    value->release();
    return face;
}

tresult UMenuValue::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == IOptionMenu::kIID) {
        addRef();
        *object = static_cast<IOptionMenu*>(&optionFace);
        return kResultOk;
    }
    return UIntValue::queryInterface(iid, object);
}

void UMenuValue::updateRange()
{
    int32_t minimum = 0, maximum = 0;
    if (!getUseTags()) {
        maximum = menu->countItems() - 1;
    } else if (menu->countEntries() > 0) {
        // Reversed seeds let the first tag set both limits: tags 7 and 3 give 3 to 7. If no leaf
        // is visited they stay reversed, which the test below detects.
        minimum = INT_MAX;
        maximum = INT_MIN;
        visitTags(menu, minimum, maximum);
        if (minimum > maximum)
            minimum = maximum = 0; // only empty submenus
    }
    setMin(minimum);
    setMax(maximum);
}

// Tags are not clamped, so one outside the last computed range is kept.
int32_t UMenuValue::bound(int32_t v) const { return getUseTags() ? v : UIntValue::bound(v); }

UMenuItem* UMenuValue::chosenItem() const
{
    return getUseTags() ? menu->findItem(getValue()) : menu->getItemAtPosition(getValue());
}

void UMenuValue::toString(FString& out) const
{
    UMenuItem* item = chosenItem();
    if (item && !item->isSeparator())
        out.assign(item->getTitle());
    else
        out.assign(" - ");
}

void UMenuValue::step(int32_t direction)
{
    int32_t position;
    if (getUseTags()) {
        UMenuItem* current = menu->findItem(getValue());
        if (!current)
            return;
        position = menu->getItemIndex(current);
    } else {
        position = getValue();
    }
    // From position 2 with a separator at 3, stepping up tries 3, then stores 4. Running off the
    // menu leaves the value unchanged.
    UMenuItem* item = nullptr;
    do {
        position += direction;
        item = menu->getItemAtPosition(position);
    } while (item && item->isSeparator());
    if (!item)
        return;
    updateValue(getUseTags() ? item->getTag() : position);
}

void UMenuValue::decrement() { step(-1); }
void UMenuValue::increment() { step(1); }
