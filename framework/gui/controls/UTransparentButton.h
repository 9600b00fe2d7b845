#pragma once
// A flat push button drawn by the scheme: a face and bevel, or with "rollover"
// nothing until the pointer is over it or it is pressed; an optional small
// bitmap at its left (drawn whole) and a title in the small label font. It is
// always redrawn through its window so the parent's background shows where it
// paints nothing. Unlike the bitmap switches the wheel steps its value.

#include "framework/gui/controls/USwitchBase.h"

class UTransparentButton : public USwitchBase
{
    CM_DECLARE_CLASS(UTransparentButton, USwitchBase)

public:
    UTransparentButton() = default;
    UTransparentButton(const URect& size, UBitmap* bitmap, int32_t style);
    UTransparentButton(const URect& size, const char* title, int32_t style);
    UTransparentButton(const URect& size, UValue* value, UBitmap* bitmap, int32_t style, const char* title);
    UTransparentButton(const UTransparentButton& other) = default;

    bool draw(const URect& update) override;
    bool drawRect(const URect& r) override;
};
