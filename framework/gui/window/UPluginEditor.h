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

    // Closes the editor, has the skin description reloaded and opens the
    // editor again in the same host window; the reload's answer. False, and
    // nothing done, without a window in a host window.
    bool reloadSkin();
    // The skin layer's reload of its current description (installed at its start-up).
    using SkinReloader = bool (*)();
    static void setSkinReloader(SkinReloader reloader);

    // ---- Our own idle ------------------------------------------------------
    // While an editor is open and the host's idle calls stop coming for
    // kOwnIdleAfterMs, a thread of ours runs what idle runs, every
    // kOwnIdleStepMs, holding the GUI lock in the GUI thread's place.
    static constexpr int64_t kOwnIdleAfterMs = 50;
    static constexpr int64_t kOwnIdleStepMs = 10;
    // A host that idles more often is looked after this seldom: its calls
    // stopping shows that much later. Each look wakes a sleeping process,
    // which costs as much as a few of the host's idle calls.
    static constexpr int64_t kOwnIdleStandbyMs = 1000;
    // Only where every host call takes the GUI lock (the plug-in's entry says so).
    static void allowOwnIdle(bool allowed);
    // An editor's window opened or closed (under the GUI lock).
    static void editorOpened();
    static void editorClosed();
    // Ends the thread (unload, exit); the GUI lock is given up meanwhile.
    static void stopOwnIdle();
    // The passes our own timer ran, since the process started.
    static uint64_t countOwnIdlePasses();

protected:
    // How the editor opens again after a skin reload; the plug-in format's
    // bridge opens through its own entry.
    virtual bool reopen(uintptr_t parentWindow) { return open(parentWindow); }

    // The editor's window (one reference), null while closed.
    UWindow* window = nullptr;
    // A character of a forwarded key that no view took, typed into the
    // focused edit field of our window (as X's own key would be).
    bool typeIntoFocusedField(const UKeyCode& key);
    void takeKeys(class UController* c);
};
