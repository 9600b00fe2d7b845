#pragma once
// A bitmap made from an icon: its picture is the icon drawn over the pure
// green key colour, and it draws the icon itself (with its own alpha) unless
// it is drawn disabled.

#include "framework/gui/draw/UBitmap.h"
#include "platform/draw/Icon.h"

class UIconBitmap : public UBitmap
{
    CM_DECLARE_CLASS(UIconBitmap, UBitmap)
public:
    static constexpr int32_t kIconKeyColor = 15; // standard colour: pure green

    // Keeps a copy of the icon (the caller keeps its own); the size is the icon's.
    explicit UIconBitmap(platform::IconHandle icon);
    UIconBitmap(const UIconBitmap& other);
    ~UIconBitmap() override;

    platform::IconHandle getIcon() const { return icon; }

    // Modes 5 and 8 grey the picture, keyed on the green; otherwise the icon
    // is drawn unscaled, clipped to the destination. Without an icon, as any bitmap.
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;

private:
    void render();

    platform::IconHandle icon = nullptr;
};
