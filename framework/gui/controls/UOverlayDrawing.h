#pragma once
// Transient marks over a view while a tool tracks the mouse (drag outlines,
// insertion bars, small labels): the overlay hands out ports, remembers what
// the marks cover and erases that area afterwards by the mode's method.
//
//   mode 0  marks framed or filled; the target transparent window draws the area again
//   mode 1  marks inverted; the view invalidates the area (its window redraws at once when asked)
//   mode 2  marks inverted; the view draws the area at once when asked, else invalidates it
//   mode 3  marks inverted; inverting the area again erases them

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class UDrawPort;
class UScheme;
class UTransparentWindow;
class UView;

class UOverlayDrawing : public CmObject
{
    CM_DECLARE_CLASS(UOverlayDrawing, CmObject)
public:
    static constexpr int32_t kModeWindow = 0, kModeInvalidate = 1, kModeRedraw = 2, kModeInvert = 3;

    UOverlayDrawing() = default;
    UOverlayDrawing(const UOverlayDrawing& other);
    ~UOverlayDrawing() override;

    void setMode(int32_t value) { mode = value; }
    int32_t getMode() const { return mode; }
    // References the window and follows it as a dependent; null lets the old one go.
    void setTarget(UTransparentWindow* window);
    UTransparentWindow* getTarget() const { return target; }
    // A new port for the view (the caller releases it); null for no view.
    UDrawPort* createPort(UView* view);

    void addToDirty(UDrawPort* port, const URect& r);
    void drawRect(UDrawPort* port, const URect& r);
    void drawBar(UDrawPort* port, const URect& r);
    // A framed text box 15 pixels right of the point and one text height
    // plus 2 below it, in the scheme's small data font (the port view's
    // scheme when null); the box drawn is written to `box` when given.
    void drawLabel(UDrawPort* port, const char* text, const UPoint& point, UScheme* scheme = nullptr,
                   URect* box = nullptr);
    // Erases the rectangle (view coordinates) by the mode's method.
    void flush(const URect& r, UView* view, bool redrawNow);
    // Erases everything drawn since the last end.
    void end(UView* view, bool redrawNow);
    const URect& getDirtyArea() const { return dirty; }

    void update(CmObject* sender, int32_t code) override;

private:
    int32_t mode = kModeInvalidate;
    UTransparentWindow* target = nullptr;
    // Device coordinates in mode 0, view coordinates otherwise.
    URect dirty;
};
