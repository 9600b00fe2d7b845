#pragma once
// An option menu whose choices are the cells of a grid view: a press opens
// the grid just below the control, the mouse runs over the cells with the one
// under it marked, and the cell the button state changes over becomes the
// value. Keys and the wheel step through the cells as in any option menu.

#include "framework/gui/controls/UOptionMenu.h"

class UItemGridView;

// Answers the class of the option menu: archives know no grid.
class UGridOptionMenu : public UOptionMenu
{
public:
    // Takes over the caller's reference to the grid; the value's range
    // becomes the grid's cells.
    UGridOptionMenu(const URect& size, const FString& name, UItemGridView* grid, UValue* value);
    // Copies are made as plain option menus (clone): the grid has one owner.
    UGridOptionMenu(const UGridOptionMenu&) = delete;
    ~UGridOptionMenu() override;

    bool drawFrame(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;

    UItemGridView* getGrid() const { return grid; }

    // Where the grid opens, below the control's top-left corner.
    static constexpr int32_t kGridOffset = 18;

private:
    UItemGridView* grid = nullptr;
};
