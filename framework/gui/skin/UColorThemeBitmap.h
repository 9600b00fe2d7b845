#pragma once
// A skin bitmap recoloured by one item of the colour theme: it draws a
// 32-bit copy of its source whose colours are the source's grey levels times
// the item's colour, with the source's alpha. It follows the installed theme
// manager from construction to destruction; without a manager it shows its
// source untinted.

#include "framework/core/FString.h"
#include "framework/gui/draw/UColorTheme.h"
#include "framework/gui/draw/UDelegatedBitmap.h"

class UDIBitmap;

class UColorThemeBitmap : public UDelegatedBitmap, public ColorThemeInterface
{
    CM_DECLARE_CLASS(UColorThemeBitmap, UDelegatedBitmap)
public:
    // Holds a reference on the source; the item is looked up (and made) in the current theme.
    UColorThemeBitmap(UBitmap* source, const char* itemName);
    UColorThemeBitmap(const UColorThemeBitmap&) = delete;
    UColorThemeBitmap& operator=(const UColorThemeBitmap&) = delete;
    ~UColorThemeBitmap() override;

    // Another item than the bitmap's leaves it alone; no item looks the
    // bitmap's item up in the theme.
    void applyColorTheme(UColorTheme* theme, UColorThemeItem* item) override;

    // Rewrites the whole picture from the source: tinted by the item, or the
    // source's own colours without one.
    void tint(const UColorThemeItem* item);

    UBitmap* getSource() const { return source; }
    const FString& getItemName() const { return itemName; }

private:
    UBitmap* source;
    FString itemName;
};
