#pragma once
// Small arrow buttons bound to a value. The two-arrow forms step the value
// down or up while a half is held, repeating faster after the first repeat;
// the one-arrow form is a momentary button that holds the value at its
// maximum while pressed (optionally pulsing) and drops it to its minimum on
// release. Value boxes, combo boxes and skins use it for spin buttons.

#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UControl.h"

class UDrawPort;

class UUpDownBox : public UControl
{
    CM_DECLARE_CLASS(UUpDownBox, UControl)

public:
    static constexpr int32_t kStacked = 0x1;    // up in the top half, down in the bottom half
    static constexpr int32_t kSideBySide = 0x2; // left half down, right half up
    static constexpr int32_t kArrowUp = 0x4, kArrowDown = 0x8, kArrowLeft = 0x10, kArrowRight = 0x20;
    static constexpr int32_t kInvisible = 0x40;
    static constexpr int32_t kPulse = 0x80; // one-arrow form: repeats while held
    static constexpr int32_t kLedLook = 0x100;

    // Timing of the held forms (milliseconds).
    static constexpr uint32_t kFirstRepeatMs = 200, kRepeatMs = 50;
    static constexpr uint32_t kPulseStartMs = 300, kPulseMs = 50;

    UUpDownBox() = default;
    UUpDownBox(const URect& size, int32_t style, UValue* value, const FString& name);
    UUpDownBox(const UUpDownBox& other) = default;

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& where) override;
    virtual void stepDown();
    virtual void stepUp();

    int32_t getStyle() const { return style; }
    const UColor& getArrowColor() const { return arrowColor; }
    const UBrush& getBrush() const { return brush; }
    // The background of the LED look, which a composite sets to its own.
    void setBrush(const UBrush& b) { brush = b; }

private:
    enum Half : int32_t { kNoHalf = 0, kUpHalf = 1, kDownHalf = 2 };
    bool twoArrows() const { return (style & (kStacked | kSideBySide)) != 0; }
    void halves(URect& first, URect& second) const;
    Half halfAt(const UPoint& p) const;
    void drawPressedHalf(Half half);
    bool pressTwoArrows();
    bool pressOneArrow();

    UColor arrowColor;
    UBrush brush;
    int32_t style = 0;
};
