/*
 * Computes equal cells by index and lets a subclass draw each one. The layout fixes the view's
 * size at construction, and painting walks the cells in index order.
 */
#include "framework/gui/controls/UItemGridView.h"

#include "framework/gui/window/UDrawPort.h"

UGridLayout::UGridLayout(int16_t perLine, int16_t count, int16_t width, int16_t height, int16_t orientation)
    : perLine(perLine > 0 ? perLine : 1), count(count), width(width), height(height), orientation(orientation)
{
}

URect UGridLayout::getItemRect(int32_t index) const
{
    const int32_t line = index / perLine, place = index % perLine;
    const int32_t x = (orientation == 1 ? line : place) * width;
    const int32_t y = (orientation == 1 ? place : line) * height;
    return URect(x, y, x + width, y + height);
}

URect UGridLayout::getBounds() const
{
    URect bounds;
    for (int32_t i = 0; i < count; ++i) {
        const URect cell = getItemRect(i);
        if (i == 0)
            bounds = cell;
        else
            bounds.join(cell);
    }
    return bounds;
}

UItemGridView::UItemGridView(int16_t perLine, int16_t count, int16_t width, int16_t height, int16_t orientation)
    : UView(URect(), FString()), layout(perLine, count, width, height, orientation)
{
    size = layout.getBounds();
    updateClientRect();
}

UItemGridView::~UItemGridView() = default;

// Repaints every cell unhighlighted, whatever the update rectangle.
bool UItemGridView::draw(const URect&)
{
    UDrawPort port(this);
    for (int32_t i = 0; i < layout.getCount(); ++i)
        drawItem(i, false);
    return true;
}
