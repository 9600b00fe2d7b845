#pragma once
// The small square switch that shows a plus sign for a closed section and a
// minus sign for an open one, bound to the same value as the section; its
// clicks are the switch's (an on/off switch flips the section).

#include "framework/gui/draw/UColor.h"
#include "framework/gui/controls/USwitchBase.h"

class UExpansionBox : public USwitchBase
{
    CM_DECLARE_CLASS(UExpansionBox, USwitchBase)

public:
    enum BoxStyle : int32_t
    {
        kOpaque = 0x1,      // drawn with its own colours
        kTransparent = 0x4, // drawn with the scheme's panel frame
        kMinus = 0x8,       // always a minus sign
        kPlus = 0x10,       // always a plus sign
    };
    static constexpr int32_t kBoxSize = 9;

    // Without a value the box makes a plain on/off value of its own.
    explicit UExpansionBox(const URect& size = URect(), UValue* value = nullptr, int32_t boxStyle = kOpaque,
                           int32_t switchStyle = USwitchBase::kImmediate | USwitchBase::kOnOff);
    UExpansionBox(const UExpansionBox& other);

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;

    void setBackgroundColor(const UColor& color) { backgroundColor = color; }
    void setPenColor(const UColor& color) { penColor = color; }
    int32_t getBoxSize() const { return kBoxSize; }
    int32_t getBoxStyle() const { return boxStyle; }
    // Whether the box shows a minus sign now.
    bool showsMinus();

private:
    int32_t boxStyle = kOpaque;
    UColor backgroundColor;
    UColor penColor;
};
