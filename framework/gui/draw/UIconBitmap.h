#pragma once
// A bitmap made from an icon: its picture is the icon drawn over the pure
// green key colour, and it draws the icon itself (with its own mask or
// alpha) unless it is drawn disabled. Icons come from the system icons, from
// an icon file or module, or from a given icon.

#include "framework/gui/draw/UBitmap.h"
#include "platform/draw/Icon.h"

class FNPath;

class UIconBitmap : public UBitmap
{
    CM_DECLARE_CLASS(UIconBitmap, UBitmap)
public:
    static constexpr int32_t kIconKeyColor = 15; // standard colour: pure green
    // System icons by index.
    static constexpr int32_t kQuestionIcon = 0;
    static constexpr int32_t kWarningIcon = 1;
    static constexpr int32_t kInformationIcon = 2;

    // A system icon at the size; another index gives no icon.
    UIconBitmap(const UPoint& size, int32_t systemIcon);
    // At the icon's own size.
    explicit UIconBitmap(int32_t systemIcon);
    // The icon at the index of a file (an icon file or a module); without a
    // file, of the program's own module.
    UIconBitmap(const UPoint& size, const FNPath* file, int32_t index);
    UIconBitmap(const FNPath* file, int32_t index);
    // Keeps a copy of the icon (the caller keeps its own); the size is the icon's.
    explicit UIconBitmap(const platform::Icon* icon);
    UIconBitmap(const UIconBitmap& other);
    ~UIconBitmap() override;

    const platform::Icon* getIcon() const { return icon; }

    // Modes 5 and 8 grey the picture, keyed on the green; otherwise the icon
    // is drawn unscaled, clipped to the destination. Without an icon, as any bitmap.
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;

private:
    // Keeps the icon and renders it; with takeSize the bitmap takes the icon's size.
    void adopt(platform::Icon&& loaded, bool takeSize);
    void render();

    platform::Icon* icon = nullptr;
};
