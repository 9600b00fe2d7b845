#pragma once
// The skin's UI event handlers: for each view that has some, one entry with
// a handler per event (mouse over, out, down, up; switch on, off). The one
// collection of the process hears every window's mouse moves, presses and
// releases and every switch change, fires the handlers of the view
// concerned, and forgets a view's entry when the view goes.

#include <map>

#include "framework/core/CmObject.h"
#include "framework/gui/controls/UIEventHandler.h"
#include "framework/gui/draw/URect.h"

class UAnimatedBitmap;
class UAnimation;
class UIScript;
class UView;
class UWindow;

class UIEventCollection : public CmObject
{
    CM_DECLARE_CLASS(UIEventCollection, CmObject)

public:
    UIEventCollection() = default;
    UIEventCollection(const UIEventCollection&) = delete;
    ~UIEventCollection() override;

    static UIEventCollection& instance();

    // Takes over the caller's reference; the slot's former handler is released.
    void addHandler(UView* view, int32_t event, UIEventHandler* handler);
    void removeView(UView* view);
    bool hasHandlers(UView* view) const { return entries.count(view) != 0; }
    UIEventHandler* getHandler(UView* view, int32_t event) const;
    UIEventEntry* getEntry(UView* view) const;
    // Fires an event of the view; false when it has no handlers.
    bool trigger(UView* view, int32_t event);

    // The window's mouse handling, in its coordinates.
    void mouseMoved(UView* window, const UPoint& p);
    void mouseDown(UView* window, const UPoint& p);
    void mouseUp(UView* window, const UPoint& p);

    UView* getHoverView() const { return hoverView; }

private:
    // The deepest visible subview under the point (in the view's parent
    // coordinates: the view's own for a window) that has an entry.
    UIEventEntry* findEntryAt(UView* view, const UPoint& p) const;
    bool blockedByModal(UView* window) const;

    std::map<UView*, UIEventEntry*> entries; // the entries are owned
    UView* hoverView = nullptr;
    UIEventEntry* hoverEntry = nullptr;
};

// Runs a script on its view: the script draws through "port" and sees "view".
class UIScriptExecutor : public UIEventHandler
{
    CM_DECLARE_CLASS(UIScriptExecutor, UIEventHandler)

public:
    // Takes a reference to the script; the view is not referenced.
    UIScriptExecutor(UIScript* script, UView* view);
    UIScriptExecutor(const UIScriptExecutor&) = delete;
    ~UIScriptExecutor() override;

    void execute() override;

    UIScript* getScript() const { return script; }

private:
    UIScript* script;
    UView* view;
};

// Plays an animation over the animated bitmap that a switch draws.
class UAnimationExecutor : public UIEventHandler
{
    CM_DECLARE_CLASS(UAnimationExecutor, UIEventHandler)

public:
    // Takes over the creator's reference to the animation and watches it;
    // the bitmap is not referenced.
    UAnimationExecutor(UAnimation* animation, UAnimatedBitmap* animatedBitmap);
    UAnimationExecutor(const UAnimationExecutor&) = delete;
    ~UAnimationExecutor() override;

    void execute() override;
    void stop(bool immediately) override;
    // The animation's change: it ended.
    void update(CmObject* sender, int32_t code) override;

    UAnimation* getAnimation() const { return animation; }

private:
    UAnimation* animation;
    UAnimatedBitmap* animatedBitmap;
};
