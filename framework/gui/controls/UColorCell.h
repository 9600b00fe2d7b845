#pragma once
// A control that shows one colour (framed, outlined, rounded or selectable as
// its style says) and tells its value's target when it is clicked; and the
// grid of the 33 standard colours built from such cells.

#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UControl.h"

class UColorValue;

class UColorCell : public UControl
{
    CM_DECLARE_CLASS(UColorCell, UControl)

public:
    enum Style : int32_t
    {
        kOffscreen = 0x1,     // "offscreen"
        kBorder = 0x2,        // "border"
        kOutline = 0x4,       // "outline"
        kSelection = 0x8,     // "selection"
        kClick = 0x10,        // "click"
        kDoubleClick = 0x20,  // "dblclick"
        kClickThrough = 0x40, // "clickthrough"
    };
    static constexpr const char* kSelectedMessage = "ColorCell Selected";

    // Makes its own colour value holding the colour.
    UColorCell(const URect& size, const UColor& color, int32_t style, int32_t radius);
    // Shows the colour of the given value.
    UColorCell(const URect& size, UColorValue* value, int32_t style, int32_t radius);
    UColorCell(const UColorCell& other) = default;
    ~UColorCell() override = default;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    bool isValueEditor() override { return false; }

    void setColor(const UColor& color);
    UColor getColor();
    void setSelected(bool on);
    bool isSelected() const { return selected; }
    int32_t getStyle() const { return style; }
    int32_t getRadius() const { return radius; }

private:
    bool selected = false;
    int32_t style = 0;
    int32_t radius = 0;
};

class UColorCellArray : public UControl
{
    CM_DECLARE_CLASS(UColorCellArray, UControl)

public:
    // The value holds the index of the chosen standard colour.
    UColorCellArray(const URect& size, UValue* value);
    UColorCellArray(const UColorCellArray& other) = default;
    ~UColorCellArray() override = default;

    bool onMouseDown(const UPoint& p) override;
    bool isValueEditor() override { return false; }

    int32_t getCellWidth() const { return cellWidth; }

private:
    int32_t cellWidth = 1;
};
