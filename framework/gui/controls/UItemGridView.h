#pragma once
// Equal cells laid out in rows or columns, each drawn by the subclass: the
// contents of a grid option menu's popup.

#include <cstdint>

#include "framework/gui/window/UView.h"

class UGridLayout
{
public:
    // Orientation 1 fills each column first (per line is then a column's
    // height in cells); any other fills each row first. A line of no cells
    // holds one, so that no cell divides by zero.
    UGridLayout(int16_t perLine, int16_t count, int16_t width, int16_t height, int16_t orientation);

    // Cell i's rectangle, whether or not i is one of the cells.
    URect getItemRect(int32_t index) const;
    // The union of all cells; empty without cells.
    URect getBounds() const;

    int16_t getPerLine() const { return perLine; }
    int16_t getCount() const { return count; }
    int16_t getItemWidth() const { return width; }
    int16_t getItemHeight() const { return height; }
    int16_t getOrientation() const { return orientation; }

private:
    int16_t perLine;
    int16_t count;
    int16_t width;
    int16_t height;
    int16_t orientation;
};

// Answers the class of a plain view: it adds no state that archives know.
class UItemGridView : public UView
{
public:
    // The view's rectangle covers all cells from its origin.
    UItemGridView(int16_t perLine, int16_t count, int16_t width, int16_t height, int16_t orientation);
    ~UItemGridView() override;

    bool draw(const URect& update) override;

    // ---- Added operation ----
    // Draws cell i at once, marked while the mouse is over it.
    virtual void drawItem(int32_t index, bool highlighted) = 0;

    const UGridLayout& getLayout() const { return layout; }

private:
    UGridLayout layout;
};
