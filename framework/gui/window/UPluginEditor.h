#pragma once
// The framework's side of a plug-in editor: it owns the editor's child window
// inside the host's window and turns the host's idle, key and wheel calls into
// the GUI controller's work. The plug-in format's bridge derives from it.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/UKeyCode.h"

class UWindow;
class UView;

class UPluginEditor : public CmObject
{
    CM_DECLARE_CLASS(UPluginEditor, CmObject)
public:
    UPluginEditor();
    UPluginEditor(const UPluginEditor& other);
    UPluginEditor& operator=(const UPluginEditor&) = delete;
    ~UPluginEditor() override;

    // The editors of the process (all instances).
    static int32_t getEditorCount();

    virtual void getRect(URect& out) { out = URect(); }
    virtual bool open(uintptr_t parentWindow) { return false; }
    // The window's final close; it is forgotten.
    virtual void close();
    // The GUI controller's idle pass when its time has come (from 5 ms
    // before it); what X and the queue hold is handled on every call.
    virtual void idle();
    virtual bool onKeyDown(const UKeyCode& key);
    virtual bool onKeyUp(const UKeyCode& key);
    // The deepest visible view under the mouse that wants the wheel, then its
    // parents, are sent "Wheel"; true when one took it.
    virtual bool onWheel(float distance);
    UWindow* getWindow() const { return window; }

protected:
    // The editor's window (one reference), null while closed.
    UWindow* window = nullptr;
    // A character of a forwarded key that no view took, typed into the
    // focused edit field of our window (as X's own key would be).
    bool typeIntoFocusedField(const UKeyCode& key);
    void takeKeys(class UController* c);
};
