#include "framework/gui/window/UPluginEditor.h"

#include <algorithm>
#include <cmath>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Edit.h"
#include "platform/gui/Window.h"

namespace uplugineditor {

int32_t editorCount = 0; // GUI thread only

// The deepest visible view at p (in `view`'s coordinates) that takes the wheel.
UView* wheelTarget(UView* view, UPoint p)
{
    for (UView* sub : view->getSubViews()) {
        if (!sub->isVisible() || !sub->getSize().contains(p))
            continue;
        FMessage wants("WantsWheel");
        if (sub->notify(wants) < 0)
            continue;
        UPoint local = p;
        sub->parentToLocal(local);
        return wheelTarget(sub, local);
    }
    return view;
}

} // namespace uplugineditor

using namespace uplugineditor;

UPluginEditor::UPluginEditor() { ++editorCount; }

UPluginEditor::UPluginEditor(const UPluginEditor& other) : CmObject(other) { ++editorCount; }

UPluginEditor::~UPluginEditor()
{
    UPluginEditor::close();
    --editorCount;
}

int32_t UPluginEditor::getEditorCount() { return editorCount; }

void UPluginEditor::close()
{
    // The window's final close gives up its own reference.
    if (UWindow* w = window) {
        window = nullptr;
        w->destroy();
    }
}

void UPluginEditor::idle()
{
    platform::pumpPending();
    if (UController* c = UController::getInstance())
        c->onHostIdle();
}

// A key the host forwards to this editor goes to its window, the front one
// among the documents, whichever editor had keys before.
void UPluginEditor::takeKeys(UController* c)
{
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    const int32_t plane = window && desktop ? desktop->findPlaneOf(window) : -1;
    if (plane >= 0 && desktop->getPlane(plane)->getFront() != window)
        desktop->getPlane(plane)->bringViewToFront(window);
}

bool UPluginEditor::onKeyDown(const UKeyCode& key)
{
    // The host forwarding a key that X gave our window already: it was handled then.
    if (platform::keyCameFromX(UController::virtualKeyOf(key), true))
        return true;
    UController* c = UController::getInstance();
    takeKeys(c);
    if (c && c->onKeyDown(key))
        return true;
    return typeIntoFocusedField(key);
}

bool UPluginEditor::onKeyUp(const UKeyCode& key)
{
    if (platform::keyCameFromX(UController::virtualKeyOf(key), false))
        return true;
    UController* c = UController::getInstance();
    takeKeys(c);
    return c && c->onKeyUp(key);
}

bool UPluginEditor::typeIntoFocusedField(const UKeyCode& key)
{
    const char32_t typed = key.codePoint ? key.codePoint : key.character;
    if (!window || !window->getHandle() || typed < 32 || typed == 127)
        return false;
    platform::WindowHandle focus = platform::getFocus();
    if (!focus || platform::getClassName(focus) != platform::kEditClass)
        return false;
    platform::WindowHandle w = focus;
    while (w && w != window->getHandle())
        w = platform::getParent(w);
    if (!w)
        return false;
    platform::sendMessage(focus, platform::WM_CHAR, platform::WParam(typed), 0);
    return true;
}

bool UPluginEditor::onWheel(float distance)
{
    if (!window)
        return false;
    UPoint p;
    window->getMousePosition(p);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", int32_t(distance));
    if (UController* c = UController::getInstance())
        c->updateModifiers();
    for (UView* v = wheelTarget(window, p); v; v = v == window ? nullptr : v->getParent())
        if (v->notify(wheel) == 1)
            return true;
    return false;
}
