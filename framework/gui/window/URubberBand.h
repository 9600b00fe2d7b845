#pragma once
// The feedback of a mouse drag: a frame that follows the mouse, the outline
// of a rectangle being moved or resized, or a line from a fixed end to the
// mouse. It draws with an inverting pen, so drawing the same shape again
// restores the pixels and the tracking loop repaints nothing underneath.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"

class UDrawPort;
class UView;

class URubberBand : public CmObject
{
    CM_DECLARE_CLASS(URubberBand, CmObject)
public:
    static constexpr int16_t kLine = 0x0001;
    static constexpr int16_t kMove = 0x0002;
    static constexpr int16_t kLeft = 0x0004;
    static constexpr int16_t kRight = 0x0008;
    static constexpr int16_t kTop = 0x0010;
    static constexpr int16_t kBottom = 0x0020;
    static constexpr int16_t kCrossing = int16_t(0x8000);

    // The view must outlive the band; nothing is drawn yet.
    URubberBand(UView* view, const URect& rect, const UPoint& start, int16_t flags);
    // Drawn on the desktop; the grab offset is set only in move mode.
    static URubberBand* URubberBandNoView(const URect& rect, const UPoint& start, int16_t flags);
    URubberBand(const URubberBand& other) = default;
    // Does not hide the band: a caller that showed it hides it first.
    ~URubberBand() override = default;

    void update(CmObject*, int32_t) override {}

    virtual void setLimits(const URect& limits);
    virtual void setRect(const URect& rect, const UPoint& point, bool redraw);
    virtual void track(const UPoint& point);
    virtual void show();
    virtual void hide();
    virtual void getRect(URect& out);

    // The band's shape for the rectangle on the port, with the band pen; shown is not touched.
    void drawOn(UDrawPort* port, URect rect);

    int16_t getFlags() const { return flags; }
    bool isShown() const { return shown; }
    const URect& getLimits() const { return limits; }

private:
    URubberBand() = default;

    UView* view = nullptr;
    URect rect;
    URect limits{-2147483647, -2147483647, 2147483647, 2147483647};
    UPoint grabOffset;
    UPoint lastPoint;
    int16_t flags = 0;
    bool shown = false;
};
