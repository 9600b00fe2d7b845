#pragma once
// Places its sub-views inside itself: the first centred or against the right
// or bottom edge, or, in the adjust modes, the second filling the room right
// of or below the first.

#include "framework/gui/window/UView.h"

class UAlignView : public UView
{
    CM_DECLARE_CLASS(UAlignView, UView)

public:
    // The skin's "style" words of the element "align" (default: centred both ways).
    static constexpr int32_t kHCenter = 0x1;
    static constexpr int32_t kVCenter = 0x2;
    static constexpr int32_t kRight = 0x4;
    static constexpr int32_t kBottom = 0x8;
    static constexpr int32_t kHAdjust = 0x10;
    static constexpr int32_t kVAdjust = 0x20;

    UAlignView(const URect& size, int32_t alignment);
    UAlignView(const UAlignView& other) = default;

    bool addView(UView* view) override;
    bool resizeSubViews(const URect& oldClient) override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;

    bool isAdjusting() const { return alignment & (kHAdjust | kVAdjust); }
    int32_t getAlignment() const { return alignment; }
    void align();

private:
    int32_t alignment;
};
