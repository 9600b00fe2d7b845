/*
 * Connects five shared values with one window in both directions. The constructor makes the values
 * and listens to four of them; a skin gets them by name through getParameter, and update turns
 * their changes into calls on the window. In the other direction, notify takes window messages and
 * writes the maximized state and the title back into the values. Both paths find the window
 * through the virtual getWindow, so a subclass can serve another window by overriding that lookup
 * alone.
 */
#include "framework/gui/controls/UWindowController.h"

#include <cstring>

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UDesktop.h"

namespace {

constexpr int32_t kMinimizeStyle = 0x8;
constexpr int32_t kMaximizeStyle = 0x4;
constexpr int32_t kTransparentStyle = 0x40000000;

} // namespace

UWindowController::UWindowController()
    : minimizeValue(new UValue()), maximizeValue(new UValue()), closeValue(new UValue()),
      titleValue(new UStringValue()), opacityValue(new UIntValue(0, 100)), followsValues(true)
{
    // The title value is left out: update has no branch for it, as the title only flows from the
    // window to the value.
    for (UValue* v : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(opacityValue)})
        v->addDependent(this);
}

UWindowController::UWindowController(const UWindowController& other)
    : FController(other), minimizeValue(other.minimizeValue), maximizeValue(other.maximizeValue),
      closeValue(other.closeValue), titleValue(other.titleValue), opacityValue(other.opacityValue),
      owner(other.owner)
{
    // The copy takes its own reference on each value, because the destructor releases all five
    // whether or not the object listens.
    for (UValue* v : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(titleValue),
                      static_cast<UValue*>(opacityValue)})
        v->addRef();
}

UWindowController::~UWindowController()
{
    // Only an object that registered itself takes itself out. This comes before the releases,
    // since a release may end the value's life.
    if (followsValues)
        for (UValue* v : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(opacityValue)})
            v->removeDependent(this);
    for (UValue* v : {minimizeValue, maximizeValue, closeValue, static_cast<UValue*>(titleValue),
                      static_cast<UValue*>(opacityValue)})
        v->release();
}

UValue* UWindowController::getParameter(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "window.minimize") == 0)
        return minimizeValue;
    if (std::strcmp(name, "window.maximize") == 0)
        return maximizeValue;
    if (std::strcmp(name, "window.close") == 0)
        return closeValue;
    if (std::strcmp(name, "window.title") == 0)
        return titleValue;
    if (std::strcmp(name, "window.opacity") == 0)
        return opacityValue;
    return nullptr;
}

UWindow* UWindowController::getWindow()
{
    UDesktop* desktop = UDesktop::getInstance();
    // Without the owner test a null owner would match the first window that has no controller.
    if (!owner || !desktop)
        return nullptr;
    for (int32_t plane = 0; plane < 5; ++plane)
        if (UWindowPlane* p = desktop->getPlane(plane))
            for (UView* v : p->getSubViews())
                if (static_cast<UWindow*>(v)->getController() == owner)
                    return static_cast<UWindow*>(v);
    return nullptr;
}

void UWindowController::update(CmObject* sender, int32_t)
{
    UWindow* window = getWindow();
    if (!window)
        return;
    const int32_t style = window->getStyle();
    if (sender == minimizeValue) {
        if (minimizeValue->getValue() == 0 && (style & kMinimizeStyle))
            window->setMinimized(true);
    } else if (sender == maximizeValue) {
        // Here the value is a state, not a press: nonzero maximizes and 0 restores. A window
        // without the style gets the value put back to 0, so a bound control does not stay on.
        if (style & kMaximizeStyle)
            window->setMaximized(maximizeValue->getValue() != 0);
        else
            maximizeValue->setValue(0);
    } else if (sender == closeValue) {
        // Acts on the change back to 0, so a button's press and release close the window once.
        if (closeValue->getValue() == 0)
            UWindow::postCloseMessage(window);
    } else if (sender == opacityValue) {
        if (style & kTransparentStyle)
            window->setTransparency(opacityValue->getNormalized());
    }
}

int32_t UWindowController::notify(FMessage& message)
{
    if (message.isNamed("MsgWindowMaximized")) {
        maximizeValue->setValue(int32_t(message.getIntAttribute("state")));
        return 1;
    }
    // A message without a window object leaves the value as it was, yet still counts as handled.
    if (message.isNamed("MsgWindowSized")) {
        if (CmObject* o = message.getObjectAttribute("Window"); o && o->isTypeOf("UWindow"))
            maximizeValue->setValue(static_cast<UWindow*>(o)->isMaximized() ? 1 : 0);
        return 1;
    }
    if (message.isNamed("MsgWindowTitle")) {
        if (UWindow* window = getWindow())
            titleValue->setString(window->getName().text());
        return 1;
    }
    return 0;
}

UWindow* UFloatingWindowController::getWindow()
{
    UDesktop* desktop = UDesktop::getInstance();
    // A null item ends the loop before its first pass. The base class's update and notify reach
    // this lookup too, so they act on the item's window and not on the owner's.
    for (int32_t i = 0; item && desktop && i <= UDesktop::kDocPlane; ++i)
        for (UView* view : desktop->getPlane(i)->getSubViews())
            if (auto* window = cmCast<UWindow>(view); window && window->getController() == item)
                return window;
    return nullptr;
}
