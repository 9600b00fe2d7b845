#pragma once
// What the key-zone map tells the feedback of items dragged over it: the key
// under a point, where key ranges lie, and the drag's state. The map's view
// answers it; the feedback draws on the view in its own coordinates.

#include <cstdint>

#include "framework/gui/draw/URect.h"

class IKeyZonesDragView
{
public:
    // The key under x of the strip layout, 0..127.
    virtual int32_t getDragKeyAt(int32_t x) = 0;
    // Keys low to high over velocities 0 to 127 on the view's scale, shown or not.
    virtual URect getKeyColumn(int32_t low, int32_t high) = 0;
    // The highest key whose left edge lies in the view, at most 127.
    virtual int32_t getLastShownKey() = 0;
    // 1 while a drag's feedback draws over the view, 0 after it left or dropped.
    virtual void setDragState(int32_t state) = 0;

protected:
    ~IKeyZonesDragView() = default;
};
