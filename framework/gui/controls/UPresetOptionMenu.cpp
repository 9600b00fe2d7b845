/*
 * Turns a mouse press on the control into a rename, a hierarchical popup or the plain option menu,
 * in that order of preference. The preset paths need a preset list value; with another value, or
 * none, the base class handles the press.
 */
#include "framework/gui/controls/UPresetOptionMenu.h"

#include "framework/core/FPreset.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"

UPresetOptionMenu::UPresetOptionMenu(const URect& size, int32_t style, UValue* value)
    : UOptionMenu(size, style | kOpensBelow, value, FString(""), 0)
{
}

bool UPresetOptionMenu::onMouseDown(const UPoint& p)
{
    auto* presets = cmCast<UPresetListValue>(getValue());
    if (!presets)
        return UOptionMenu::onMouseDown(p);
    UController* controller = UController::getInstance();
    // Tested before the menu opens, or a double click would only open it again. The point counts
    // from the control's own corner, hence the rectangle at 0, 0.
    if (URect(0, 0, getWidth(), getHeight()).contains(p) && presets->canRenamePreset() && controller &&
        controller->isDoubleClick()) {
        presets->renamePreset();
        return true;
    }
    FPresetList* list = presets->getPresetList();
    if (list && list->getSubListCount() > 0) {
        UPoint where(0, (style & kOpensBelow) ? getHeight() : 0);
        getScreenPosition(where);
        // The items target the value: the choice reaches it as "MenuSelect".
        // Held meanwhile, since applying a preset may rebind the control.
        presets->addRef();
        UMenu* menu = presets->createPresetMenu();
        menu->popup(where);
        menu->release();
        presets->release();
        return true;
    }
    return UOptionMenu::onMouseDown(p);
}
