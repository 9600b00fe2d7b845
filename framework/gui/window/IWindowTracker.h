#pragma once
// What windows and the controller ask of the process-wide window tracker
// (frameless windows moved by their client area and sized by their edges).
// The tracker lives with the controls; the controller keeps the one in use.

#include "framework/gui/draw/URect.h"

class UWindow;

class IWindowTracker
{
public:
    // Shows the resize cursor over an edge zone of the point (window coordinates); false elsewhere.
    virtual bool adjustCursor(UWindow* window, const UPoint& where) = 0;
    // A press that no view took: resizes or starts moving; false when it did neither.
    virtual bool onMouseDown(UWindow* window) = 0;
    virtual void moveStep(UWindow* window) = 0;
    virtual void endMove(UWindow* window) = 0;
    // Resizes by the edges of the zones (-1, 0, 1 each) until the buttons go up or Escape.
    virtual bool trackResize(UWindow* window, int32_t horizontal, int32_t vertical) = 0;

protected:
    ~IWindowTracker() = default;
};
