#pragma once
// The cross-hair cursor: a vertical line over the view's full height and a
// horizontal one over its full width through one point, each laid on a band
// of a mask colour so that a dotted line stays visible on any background.
// Five process-wide settings govern every cursor; a cursor takes them only
// when asked (readSettings).
//
// GUI thread only.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/UView.h"

// ---- Settings ----
// Ranges of the settings: values read from the registry or from attribute
// sets are clamped to them, since a band is sized from the mask width.
inline constexpr int32_t kCrossHairMinMaskWidth = 1, kCrossHairMaxMaskWidth = 3;
inline constexpr int32_t kCrossHairMinLineStyle = 0, kCrossHairMaxLineStyle = 2;

bool isCrossHairCursorEnabled();
void setCrossHairCursorEnabled(bool state);
// Half-width c of the mask band: the band around a line is 2c - 1 pixels wide.
int32_t getCrossHairMaskWidth();
void setCrossHairMaskWidth(int32_t width);
// 0xRRGGBB.
int32_t getCrossHairMaskColor();
void setCrossHairMaskColor(int32_t rgb);
int32_t getCrossHairLineColor();
void setCrossHairLineColor(int32_t rgb);
// 0 solid lines, any other value dotted lines.
int32_t getCrossHairLineStyle();
void setCrossHairLineStyle(int32_t style);

// The two bands a cursor covers, in its view's coordinates.
struct CrossHairLineRects
{
    URect horizontal;
    URect vertical;

    bool intersects(const URect& r) const { return horizontal.intersects(r) || vertical.intersects(r); }
};

// Keeps the base's run-time class name: no class of its own in the registry.
class UCrossHairCursor : public CmObject
{
public:
    // State bits.
    static constexpr int32_t kVisible = 0x1;
    // Moving: the line that keeps its place.
    static constexpr int32_t kKeepHorizontal = 0x1;
    static constexpr int32_t kKeepVertical = 0x2;
    // Options.
    static constexpr int32_t kVerticalOnly = 0x1;
    // Invalidation flags.
    static constexpr int32_t kSkipHorizontal = 0x1;
    static constexpr int32_t kSkipVertical = 0x2;
    static constexpr int32_t kNoRedraw = 0x4;

    // The view is not counted: it owns the cursor or outlives it.
    UCrossHairCursor(UView* view, bool verticalOnly);
    UCrossHairCursor(const UCrossHairCursor&) = delete;
    UCrossHairCursor& operator=(const UCrossHairCursor&) = delete;

    CmObject* clone() const override { return nullptr; }

    // Pen colour, dotted flag, mask colour and mask width from the settings.
    virtual void readSettings();
    virtual void show();
    // Never redraws at once: the caller may be about to draw itself.
    virtual void hide();
    virtual void moveTo(const UPoint& point);
    // After the view's own content.
    virtual void draw(const URect& update);
    virtual void getLineRects(CrossHairLineRects& rects);
    virtual void invalidate(int32_t flags);

    const UPoint& getPosition() const { return position; }
    UView* getView() const { return view; }
    bool isVisible() const { return (state & kVisible) != 0; }
    int32_t getMoving() const { return moving; }
    bool isVerticalOnly() const { return (options & kVerticalOnly) != 0; }
    const UPen& getPen() const { return pen; }
    const UBrush& getMaskBrush() const { return maskBrush; }
    int32_t getMaskWidth() const { return maskWidth; }

private:
    UPoint position;
    UView* view;
    int32_t state = 0;
    int32_t moving = 0;
    int32_t options = 0;
    UPen pen{0};
    UBrush maskBrush;
    int32_t maskWidth = 0;
};

// What a view that is no editing viewer needs to carry a cursor: it forwards
// to the cursor it holds (one reference), and does nothing without one.
class CrossHairCursorHost
{
public:
    CrossHairCursorHost() = default;
    CrossHairCursorHost(const CrossHairCursorHost&) = delete;
    CrossHairCursorHost& operator=(const CrossHairCursorHost&) = delete;
    virtual ~CrossHairCursorHost();

    virtual void draw(const URect& update);
    virtual void moveTo(const UPoint& point);
    virtual void showAt(const UPoint& point);
    virtual void hide();
    // Where the cursor's view sees a point the host was given; unchanged here.
    virtual UPoint convertPoint(const UPoint& point) { return point; }

    // Takes over the caller's reference; the old cursor is released.
    void setCrossHairCursor(UCrossHairCursor* cursor);
    UCrossHairCursor* getCrossHairCursor() const { return crossHair; }

private:
    UCrossHairCursor* crossHair = nullptr;
};

// A view with a cursor of both lines over itself, shown while the pointer is over it.
class UCrossHairView : public UView
{
    CM_DECLARE_CLASS(UCrossHairView, UView)

public:
    explicit UCrossHairView(const URect& rect);
    UCrossHairView(const UCrossHairView&) = delete;

    bool draw(const URect& update) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseMove(const UPoint& p) override;
    bool onMouseExit() override;

    CrossHairCursorHost& getCrossHairHost() { return host; }

private:
    CrossHairCursorHost host;
};
