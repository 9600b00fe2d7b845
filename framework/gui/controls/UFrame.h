#pragma once
// The grouping box: a container view that draws a decoration around its
// sub-views (scheme bevels, dialog and group frames with the name as caption,
// a separator, plain filled or outlined rectangles in its own brush, or
// nothing), or an invisible area that swallows presses or wheel turns.

#include "framework/gui/window/UView.h"

class UFrame : public UView
{
    CM_DECLARE_CLASS(UFrame, UView)
public:
    enum FrameStyle : int32_t
    {
        kWorkArea = 0,         // "workarea"
        kDialogFrame = 2,      // "dialogframe"
        kGroupFrame = 3,       // "groupframe"
        kTopTabInactive = 14,  // "toptab-inactive"
        kSeparator = 17,       // "separator"
        kSolidRect = -1,       // "solidrect"
        kSolidRoundRect = -2,  // "solidroundrect"
        kFrameRect = -3,       // "framerect"
        kInvisible = -4,       // "invisible"
        kMouseDownTrue = -5,   // "mousedowntrue"
        kWheelMoveTrue = -6,   // "wheelmovetrue"
    };

    UFrame() = default;
    // The brush is the scheme's window background.
    UFrame(const URect& size, int32_t frameStyle, const FString& name);
    // The brush is the scheme brush of that index.
    UFrame(const URect& size, int32_t frameStyle, int32_t brushIndex, const FString& name);
    UFrame(const UFrame& other) = default;

    int32_t notify(FMessage& message) override;
    bool drawFrame(const URect& update) override;
    // Frames of the scheme show their parent's background; the plain kinds their own brush.
    const UBrush& getBackground() override;
    bool onMouseDown(const UPoint& p) override;
    // The caption's height may change with the name.
    void setName(const FString& text) override;
    void updateClientRect() override;

    void setBrush(const UBrush& b) { brush = b; }
    const UBrush& getBrush() const { return brush; }
    int32_t getFrameStyle() const { return frameStyle; }
    // Grows or shrinks the frame so that its client area gets the wanted size.
    void setClientSize(const URect& wanted, bool invalidate);

private:
    int32_t frameStyle = 0;
    UBrush brush;
};
