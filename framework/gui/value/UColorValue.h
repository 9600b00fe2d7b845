#pragma once
// An RGB colour 0xRRGGBB, shown as "#RRGGBB".

#include "framework/gui/value/UIntValue.h"

class UColorValue : public UIntValue
{
    CM_DECLARE_REGISTERED_CLASS(UColorValue, UIntValue)

public:
    // Black, range 0 to 2147483647.
    UColorValue();
    UColorValue(const UColorValue& other) = default;

    void toString(FString& out) const override;
    // "#ff8000" as hexadecimal, "255" as decimal; anything else (and -1)
    // changes nothing.
    void setText(const char* text) override;

    // The colour as 0xRRGGBB (the high byte of each 16-bit channel of a
    // drawing colour).
    void setColorRGB(uint32_t rgb) { setValue(int32_t(rgb & 0x7FFFFFFF)); }
    uint32_t getColorRGB() const { return uint32_t(value); }
};
