/*
 * Offers a preset list to a skin as a controller: the list itself as a value, three command values
 * and a menu view. A control that sets a command value to nonzero reaches update(), which runs the
 * matching operation on the list value.
 */
#include "framework/gui/skin/UPresetController.h"

#include <new>

#include "framework/core/FString.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/controls/UPresetOptionMenu.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UValue.h"

// Shares the list value; other's command values aren't carried over, since they report to other.
UPresetController::UPresetController(const UPresetController& other)
    : CmObject(other), IController(other), value(other.value)
{
    if (value)
        value->addRef();
}

UPresetController* UPresetController::forList(CmObject* context, FPresetList* list, IPresetListOwner* owner)
{
    auto* listValue = list ? new (std::nothrow) UPresetListValue(context, list, owner) : nullptr;
    if (!listValue)
        return nullptr;
    auto* controller = new (std::nothrow) UPresetController(listValue);
    // On success the list value's reference stays with the controller, whose destructor releases
    // it.
    if (!controller)
        listValue->release();
    return controller;
}

UPresetController::~UPresetController()
{
    for (UValue* v : {storeValue, removeValue, renameValue})
        if (v) {
            // Detached first, because a control may still hold the value and would otherwise
            // report to a destroyed controller.
            v->setTarget(nullptr, 0, false);
            v->release();
        }
    if (value)
        value->release();
}

// Takes the slot by reference, so the value is made on first request and later requests return the
// same one.
UValue* UPresetController::commandValue(UValue*& slot)
{
    if (!slot) {
        slot = new UValue;
        slot->setTarget(this, 0, false);
    }
    return slot;
}

UValue* UPresetController::getParameter(const char* name)
{
    const FString wanted(name ? name : "");
    if (wanted.equals("store preset"))
        return commandValue(storeValue);
    if (wanted.equals("remove preset"))
        return commandValue(removeValue);
    if (wanted.equals("rename preset"))
        return commandValue(renameValue);
    if (wanted.equals("preset list"))
        return value;
    return nullptr;
}

void UPresetController::update(CmObject* sender, int32_t code)
{
    if (!value || !sender) {
        CmObject::update(sender, code);
        return;
    }
    // Only nonzero values act: setting the store value to 1 stores a preset, and its return to 0
    // does nothing.
    if (sender == storeValue && storeValue->getValue() != 0)
        value->storePreset(nullptr);
    else if (sender == removeValue && removeValue->getValue() != 0)
        value->removePreset();
    else if (sender == renameValue && renameValue->getValue() != 0)
        value->renamePreset();
}

int32_t UPresetController::styleOf(UIViewElement* element)
{
    // An element with properties never has its style flags read. With "hidefirst" alone the result
    // is 1, kHideFirst and kOpensBelow combined.
    int32_t style = 1;
    if (element->countProperties() > 0) {
        if (element->getBoolProperty("invisible", false))
            style |= UOptionMenu::kHidden;
        if (element->getBoolProperty("hidefirst", false))
            style |= UOptionMenu::kHideFirst;
    } else if (element->isTag(48)) {
        int32_t flags = 0;
        element->getStyleFlags(flags);
        style = flags;
    }
    return style | UPresetOptionMenu::kOpensBelow;
}

UView* UPresetController::createView(UIViewElement* element, UIDescription*)
{
    // Null for any other name, so styleOf and the menu can rely on an element and a list value.
    if (!element || !value || !element->getName().equals("preset control"))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    return new UPresetOptionMenu(URect(r), styleOf(element), value);
}
