#pragma once
// The editor's window inside the host's: key commands come before the views'
// own key handling, and while programs change in bulk a redraw only marks
// the window for a later paint.

#include <cstdint>

#include "framework/gui/window/UWindow.h"

class TesselEditor;

// Its class name and type test are UChildWindow's.
class TesselChildWindow : public UChildWindow
{
public:
    static constexpr int32_t kStyle = 768;

    TesselChildWindow(uintptr_t hostWindow, const URect& size, TesselEditor* editor);

    bool onKeyDown(const UKeyCode& key) override;
    bool redraw(bool throughOffscreen) override;
    bool redrawInvalid(bool throughOffscreen) override;
    // The editor is going; the window may outlive it until a modal loop has unwound.
    void forgetEditor() { editor = nullptr; }

private:
    // True when a redraw asked now only marks the window: programs change in
    // bulk, or the application's active state changed (all of it looks anew).
    bool paintLater();

    TesselEditor* editor; // not counted: the editor owns the window
    bool applicationState = false;
};
