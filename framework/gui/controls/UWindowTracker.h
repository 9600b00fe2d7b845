#pragma once
// The process-wide tracker that gives frameless windows their frame
// behaviours: a "clientmovable" window is dragged by any part of its client
// area that no view takes, and a "sizable" "noframe" window is resized by its
// edges, showing the resize cursor over them. The controller keeps the one in
// use; whoever makes it installs it there, and its destructor takes it out.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/IWindowTracker.h"

class UView;
class UWindow;

class UWindowTracker : public CmObject, public IWindowTracker
{
public:
    static constexpr int32_t kEnabled = 0x1;
    static constexpr int32_t kMoving = 0x2;

    UWindowTracker() = default;
    ~UWindowTracker() override;
    // Makes the controller's tracker (the application's maker).
    static CmObject* create();

    bool adjustCursor(UWindow* window, const UPoint& where) override;
    bool onMouseDown(UWindow* window) override;
    virtual void beginMove(UWindow* window);
    void moveStep(UWindow* window) override;
    void endMove(UWindow* window) override;
    bool trackResize(UWindow* window, int32_t horizontal, int32_t vertical) override;
    // Answer the former enabled state.
    virtual bool disable();
    virtual bool enable();

    void setEnabled(bool state) { flags = state ? (flags | kEnabled) : (flags & ~kEnabled); }
    bool isEnabled() const { return flags & kEnabled; }
    void setMoving(bool state) { flags = state ? (flags | kMoving) : (flags & ~kMoving); }
    bool isMoving() const { return flags & kMoving; }
    // Moved by its client area / sized by its edges: the style asks for it and the window is not maximized.
    bool canMove(UWindow* window) const;
    bool canResize(UWindow* window) const;
    // The edge zones of a point in window coordinates: -1 left or top, 1 right or bottom, else 0.
    void getZones(UWindow* window, const UPoint& where, int32_t& horizontal, int32_t& vertical) const;
    // The view's cursor becomes the resize cursor of the zones (nothing when both are 0).
    static void setCursorForZones(UView* view, int32_t horizontal, int32_t vertical);
    const UPoint& getBorderSize() const { return borderSize; }

private:
    UPoint moveOffset{0, 0};
    UPoint borderSize{5, 5};
    int32_t flags = kEnabled;
};
