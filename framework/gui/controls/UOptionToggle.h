#pragma once
// A text display that steps its value to the next state on every click,
// wrapping from the maximum to the minimum: an option menu without the menu.

#include "framework/gui/controls/UTextDisplay.h"

class UOptionToggle : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(UOptionToggle, UTextDisplay)

public:
    UOptionToggle() = default;
    // Without a value the toggle makes its own on/off value.
    UOptionToggle(const URect& size, int32_t style, UValue* value, const FString& name, int32_t textWidth);
    UOptionToggle(const UOptionToggle& other) = default;

    // A disabled value takes the click and keeps its state. A value that
    // reports edits hears one begin and one end around the step, the end
    // after the mouse button comes up.
    bool onMouseDown(const UPoint& p) override;
    // Unlike a plain display, the toggle counts as the value's control under the mouse.
    bool isValueEditor() override { return true; }
};
