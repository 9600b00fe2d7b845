#pragma once
// The bar between two neighbouring views that the user drags to share their
// space: it places itself between them, keeps each side at its minimum when
// the parent is resized, follows the mouse (or moves the panes live), returns
// to its first position on a double click and keeps its position as an
// attribute. Separators stacked in one parent may move as a group.

#include <vector>

#include "framework/gui/window/UView.h"

class UBitmap;
class UDrawPort;

class USeparatorView : public UView
{
    CM_DECLARE_CLASS(USeparatorView, UView)

public:
    enum Style : int32_t
    {
        kHorizontal = 0x0,   // "horizontal": side by side, a vertical bar
        kVertical = 0x1,     // "vertical": stacked, a horizontal bar
        kTopLeftMax = 0x2,   // "tl-max"
        kBottomRightMax = 0x4, // "br-max"
        kKeepTopLeft = 0x8,  // "keep-tl"
        kKeepBottomRight = 0x10, // "keep-br"
        kAttachTopLeft = 0x20,   // "attach-tl"
        kUpdate = 0x40,      // "update": the panes move live
        kMultiple = 0x80,    // "multiple"
        kSimple = 0x100,     // "simple": 3 pixels, draws nothing
        kTiled = 0x200,      // the bitmap is tiled along the bar
        kNoTouch = 0x400,    // "no-touch"
        kResetDoubleClick = 0x800, // "reset-dclick"
        kDragging = 0x1000,  // set while the user drags
    };

    // The separator takes its rectangle between the views and gives them new
    // rectangles and attachments; the caller adds it to their parent. The
    // bitmap (may be null) is referenced.
    USeparatorView(UView* firstView, UView* secondView, int32_t style, UBitmap* bitmap);
    USeparatorView(const USeparatorView& other);
    ~USeparatorView() override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    bool draw(const URect& update) override;
    bool onMouseDown(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseExit() override;
    bool resizeSubViews(const URect& oldClient) override;
    bool attached(UView* parent) override;

    // Ignored with "br-max" (the other with "tl-max"): construction fixed them.
    void setMinTopLeft(int32_t length);
    void setMinBottomRight(int32_t length);
    // The names the builders use.
    void setSecondPaneExtent(int32_t length) { setMinTopLeft(length); }
    void setFirstPaneExtent(int32_t length) { setMinBottomRight(length); }
    // Moves the separator and its views' edges along its axis.
    void moveBy(int32_t delta, bool redraw);
    void moveSplit(int32_t delta, bool redraw) { moveBy(delta, redraw); }

    int32_t getStyle() const { return style; }
    int32_t getMinTopLeft() const { return minTopLeft; }
    int32_t getMinBottomRight() const { return minBottomRight; }
    int32_t getResetPosition() const { return resetPosition; }
    // Top when stacked, left side by side.
    int32_t getPosition() const;
    bool isStacked() const { return style & kVertical; }
    // The drag limits of the separator's position, in its parent's coordinates.
    void getLimits(int32_t& lower, int32_t& upper);

private:
    int32_t startOf(const URect& r) const { return isStacked() ? r.top : r.left; }
    int32_t endOf(const URect& r) const { return isStacked() ? r.bottom : r.right; }
    int32_t lengthOf(const URect& r) const { return endOf(r) - startOf(r); }
    void setStart(URect& r, int32_t v) const { (isStacked() ? r.top : r.left) = v; }
    void setEnd(URect& r, int32_t v) const { (isStacked() ? r.bottom : r.right) = v; }
    // The stacked separators of the parent above this one, topmost first.
    std::vector<USeparatorView*> separatorsAbove();
    void moveAbove(int32_t delta);

    std::vector<UView*> firstSide;  // not owned: views whose end edge follows
    std::vector<UView*> secondSide; // not owned: views whose start edge follows
    int32_t style = 0;
    int32_t minTopLeft = 35;
    int32_t minBottomRight = 35;
    int32_t resetPosition = -1;
    UBitmap* bitmap = nullptr;
};
