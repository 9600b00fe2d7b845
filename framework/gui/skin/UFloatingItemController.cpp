/*
 * Gives one item of the settings a window of its own and answers for the views inside it.
 * setItemFloating builds the item's view with a fresh controller, gives the view its key, style
 * and title, then opens the window. From then on the controller answers its own condition and
 * controller names and passes other requests to the settings' controller face. It is a dependent
 * of the settings, so if they are destroyed first it drops its pointers to them and asks its
 * window to close.
 */
#include "framework/gui/skin/UFloatingItemController.h"

#include <new>
#include <string_view>

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UCustomViewLayouts.h"
#include "framework/gui/skin/UExtCustomViewSettings.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"

namespace ufloatingitemcontroller {

constexpr int32_t kDefaultStyle = 0xD2;
constexpr int32_t kRememberSizeStyle = 0x1000;
constexpr int32_t kRememberPositionStyle = 0x2000;

} // namespace ufloatingitemcontroller

using namespace ufloatingitemcontroller;

// Neither target nor settings is counted here, so both are valid only until the settings report
// kDestroyed.
UFloatingItemController::UFloatingItemController(UExtCustomViewSettings* settings)
    : target(settings ? settings->getControllerFace() : nullptr), settings(settings),
      windowController(new (std::nothrow) UFloatingWindowController(this))
{
    if (settings)
        settings->addDependent(this);
}

UFloatingItemController::~UFloatingItemController()
{
    if (windowController)
        windowController->release();
    if (settings)
        settings->removeDependent(this);
}

UWindow* UFloatingItemController::findWindow()
{
    return windowController ? windowController->getWindow() : nullptr;
}

int32_t UFloatingItemController::notify(FMessage& message)
{
    // The entries are appended before the message goes on, and it goes on in either case, so the
    // sender gets the target's answer.
    if (message.isNamed("ContextMenu") && settings)
        if (auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"))) {
            if (UCustomViewLayouts* layouts = settings->getLayoutsOwner())
                menu->appendItem(layouts->buildLayoutMenu());
            menu->appendItem(UCustomView::buildContextMenu(*settings));
        }
    return target ? target->notify(message) : kMessageNotHandled;
}

UValue* UFloatingItemController::getParameter(const char* name)
{
    return target ? target->getParameter(name) : nullptr;
}

bool UFloatingItemController::checkCondition(const char* name)
{
    if (name && std::string_view(name) == kFloatingCondition)
        return true;
    return target && target->checkCondition(name);
}

IController* UFloatingItemController::getController(const char* name)
{
    if (name && std::string_view(name) == kFloatingController)
        return windowController;
    return target ? target->getController(name) : nullptr;
}

UView* UFloatingItemController::createView(UIViewElement* element, UIDescription* description)
{
    return target ? target->createView(element, description) : nullptr;
}

UView* UFloatingItemController::verifyView(UView* view, UIViewElement* element)
{
    return target ? target->verifyView(view, element) : view;
}

void UFloatingItemController::viewsCreated(UView* root, UIViewElement* element)
{
    if (target)
        target->viewsCreated(root, element);
}

void UFloatingItemController::update(CmObject* sender, int32_t code)
{
    if (sender != settings || code != kDestroyed) {
        CmObject::update(sender, code);
        return;
    }
    // With both pointers cleared, later calls from the views get the answers for "no target", and
    // the destructor does not unregister a second time.
    settings->removeDependent(this);
    settings = nullptr;
    target = nullptr;
    if (UWindow* window = findWindow())
        FMessenger::getInstance()->postMessage(window, new FMessage("closeWindow"));
}

int32_t setItemFloating(UExtCustomViewSettings& settings, UExtCustomSettingsItem* item, bool show)
{
    if (!item)
        return 0;
    if (!show) {
        // The window's "Before Close" clears the item's view and hides it.
        if (UWindow* window = item->getView() ? item->getView()->getWindow() : nullptr)
            window->close();
        return 0;
    }
    auto* controller = new (std::nothrow) UFloatingItemController(&settings);
    if (!controller)
        return 0;
    UView* made = settings.createItemView(item, controller);
    // Gives up the reference from new whether or not a view was made; from here the controller
    // lives only as long as something else holds it.
    controller->release();
    auto* view = cmCast<UBaseView>(made);
    if (!view) {
        if (made)
            made->release();
        return 0;
    }
    // Settings "Mix" with an item "Meter" give the key "Mix\Meter\Floating".
    FString key(settings.getName().text());
    key.append("\\").append(item->getName().text()).append("\\Floating");
    view->setSettingsKey(key);
    // A view without a style gets 0xD2, which ends as 0x20D2, or as 0x30D2 if the item is sizable.
    int32_t style = view->getStyle() ? view->getStyle() : kDefaultStyle;
    if (item->isSizable())
        style |= kRememberSizeStyle;
    view->setStyle(style | kRememberPositionStyle);
    if (view->getName().isEmpty()) {
        FString title(UController::getApplicationName());
        if (!item->getTitle().isEmpty())
            title.append(" - ").append(item->getTitle().text());
        view->setName(title);
    }
    // A corner other than 0,0 is taken as the wanted window position; 0,0 counts as none given and
    // is passed to setWindowMode as a flag.
    const UPoint at(view->getSize().left, view->getSize().top);
    const bool atOrigin = at.x == 0 && at.y == 0;
    if (!atOrigin)
        view->setPosition(at);
    UExtCustomViewSettings::keepOnScreen(view->setWindowMode(UBaseView::kRestoreMode, atOrigin, true));
    // The item gets its view and loses its hidden mark before updateValues, so that call finds the
    // new state.
    item->setView(view);
    item->setHidden(false);
    settings.updateValues();
    return 0;
}
