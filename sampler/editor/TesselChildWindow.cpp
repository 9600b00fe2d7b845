/*
 * Offers each key to the global command manager before the base class sees it, and turns both
 * kinds of redraw into an invalidation while paintLater() holds.
 */
#include "sampler/editor/TesselChildWindow.h"

#include "framework/app/GCommandManager.h"
#include "framework/gui/window/UApplication.h"
#include "sampler/editor/TesselEditor.h"

namespace tesselchildwindow {

bool applicationStateNow()
{
    UApplication* application = UApplication::getInstance();
    return application && application->getFlag();
}

} // namespace tesselchildwindow

TesselChildWindow::TesselChildWindow(uintptr_t hostWindow, const URect& size, TesselEditor* editor)
    : UChildWindow(size, hostWindow, FString(), kStyle), editor(editor),
      applicationState(tesselchildwindow::applicationStateNow())
{
}

bool TesselChildWindow::onKeyDown(const UKeyCode& key)
{
    // Only the copy loses its code, so a key with a character is looked up without it; the base
    // class still gets the key whole.
    UKeyCode command = key;
    if (command.character)
        command.code = 0;
    if (GCommandManager* manager = GCommandManager::getGlobal())
        if (manager->executeKeyCommand(command))
            return true;
    return UChildWindow::onKeyDown(key);
}

bool TesselChildWindow::paintLater()
{
    const bool state = tesselchildwindow::applicationStateNow();
    const bool stateChanged = state != applicationState;
    // Stored on each call, so one change of state defers a single redraw. Inside a paint message
    // nothing is deferred, but the change still counts as seen.
    applicationState = state;
    return !inPaintMessage && ((editor && editor->getBatchFlag()) || stateChanged);
}

bool TesselChildWindow::redraw(bool throughOffscreen)
{
    if (paintLater())
        return invalidate();
    return UChildWindow::redraw(throughOffscreen);
}

bool TesselChildWindow::redrawInvalid(bool throughOffscreen)
{
    if (paintLater())
        return invalidate();
    return UChildWindow::redrawInvalid(throughOffscreen);
}
