#pragma once
// The base of option menus that show their choices in a window of their own
// rather than in a menu: a press opens the subclass's popup, which sets the
// value itself.

#include "framework/gui/controls/UOptionMenu.h"

class UOptionPopup : public UOptionMenu
{
    CM_DECLARE_REGISTERED_CLASS(UOptionPopup, UOptionMenu)

public:
    UOptionPopup() = default;
    UOptionPopup(const URect& size, int32_t style, UValue* value, const FString& name, int32_t width);
    UOptionPopup(const UOptionPopup& other) = default;
    ~UOptionPopup() override;

    // Opens the popup while the value is enabled; a press on a disabled one is taken and ignored.
    bool onMouseDown(const UPoint& p) override;
    // Draws also with the "invisible" style: the popup's look is its own.
    bool drawRect(const URect& r) override;

    // ---- Added operation ----
    // Shows the choices and sets the value to the chosen one; answers whether the press was taken.
    virtual bool popup() = 0;
};
