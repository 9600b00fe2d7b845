#pragma once
// The rotary control: the value is the angle of a handle on a circle. A
// 270-degree dial runs clockwise from the lower left over the top to the
// lower right with a dead gap at the bottom; the full-circle dial runs once
// round from the bottom. The mouse turns it in one of three ways (the
// process-wide knob mode, changed by modifier keys), and every drag is one
// edit. The plain knob draws a grey circle and a line to the handle; the
// bitmap knobs derive from it and keep all of its tracking.

#include "framework/gui/window/UControl.h"

class FMessage;
class UDrawPort;

class UKnob : public UControl
{
    CM_DECLARE_CLASS(UKnob, UControl)

public:
    enum Style : int16_t
    {
        kPopupSlider = 0x200,   // "popup-slider": the primary button opens the popup slider
        kAlphaDial = 0x400,     // "alphaDial": full circle, never linear
        kRotateHandle = 0x1000, // "rotate-handle": the bitmap knob turns its handle in place
        kShowValue = 0x2000,    // "showvalue": the bitmap knob writes the value over itself
    };

    // The process-wide knob modes (the numbers a VST 2.4 host asks for).
    enum Mode : int32_t { kModeCircular = 0, kModeRelativeCircular = 1, kModeLinear = 2 };

    // Neither radius nor style: its user sets them before it is drawn or tracked.
    UKnob();
    // A new integer value of that range, set to `initial`.
    UKnob(const URect& size, int16_t style, int32_t initial, int32_t minimum, int32_t maximum);
    // Bound to the value (a null value gets the control's default value).
    UKnob(const URect& size, int16_t style, UValue* value);
    UKnob(const UKnob& other);

    // A "Wheel" of the second axis turns the knob like the first.
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    // Transparent around the circle: the window paints what lies beneath first.
    bool drawRect(const URect& r) override;
    bool onMouseDown(const UPoint& p) override;
    // Only the circle inscribed in the width takes presses.
    bool hitTest(const UPoint& p) override;

    virtual void eraseHandle(UDrawPort& port, bool force);
    virtual void drawBackground(UDrawPort& port, bool force);
    virtual void drawHandle(UDrawPort& port, const UPoint& point);

    // The handle point of the current value.
    void valueToPoint(UPoint& out);
    // The normalised value a point of the knob's coordinates stands for.
    float pointToValue(const UPoint& p);

    int32_t getRadius() const { return radius; }
    void setRadius(int32_t r) { radius = r; }
    int16_t getStyle() const { return style; }
    void setStyle(int16_t s) { style = s; }
    bool isFullCircle() const { return (style & kAlphaDial) != 0; }
    const UPoint& getLastHandlePoint() const { return lastHandlePoint; }

    // The process-wide knob mode, read at each press; a mode outside 0..2 is
    // refused (false) and the current one kept.
    static int32_t getKnobMode();
    static bool setKnobMode(int32_t mode);

protected:
    // Where the 270-degree dial starts (5/4 pi) and how far it turns (3/2 pi), as floats.
    static constexpr float kDialStart = 3.9269907f;
    static constexpr float kDialSweep = 4.712389f;

    int32_t radius = 0;
    UPoint lastHandlePoint;
    int16_t style = 0;

private:
    void track(const UPoint& press, int32_t modifiers);
};
