#pragma once
// A small view, usually in a window's corner, that resizes its window by the
// edges of its zones while it is pressed, through the window tracker.

#include "framework/gui/window/UView.h"

class USizeHandle : public UView
{
public:
    // Zones -1, 0 or 1 each: the left or top edge, none, the right or bottom edge.
    USizeHandle(const URect& size, int32_t horizontal, int32_t vertical);
    bool onMouseEnter(const UPoint& p) override;
    bool onMouseDown(const UPoint& p) override;
    int32_t getHorizontalZone() const { return horizontal; }
    int32_t getVerticalZone() const { return vertical; }

private:
    int32_t horizontal = 0;
    int32_t vertical = 0;
};
