#pragma once
// Collects line segments and draws them in one call of the port with one pen;
// a segment that continues the previous vertical or horizontal one is merged
// into it. Views use it for dense scales, grids and curves.

#include <cstdint>
#include <memory>

#include "framework/gui/draw/UPen.h"

class UDrawDevice;

class ULineBatch
{
public:
    ULineBatch() = default;
    // Room for `segments` segments; the pen is the device's, antialiased.
    ULineBatch(UDrawDevice* port, int32_t segments);
    ULineBatch(const ULineBatch&) = delete;
    ULineBatch& operator=(const ULineBatch&) = delete;
    // Draws what is pending.
    ~ULineBatch();

    // Pending segments are drawn with the pen in force when the batch is flushed.
    void setPen(const UPen& pen);
    void addLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void flush();

    int32_t getCount() const { return count; }
    int32_t getCapacity() const { return capacity; }
    const int32_t* getItems() const { return items.get(); }

private:
    std::unique_ptr<int32_t[]> items;
    UDrawDevice* port = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    UPen pen;
};
