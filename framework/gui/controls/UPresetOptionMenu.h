#pragma once
// The option menu of a preset list value: a double click on the control
// renames the current user preset, and a list with sub-lists opens as a
// hierarchical menu.

#include "framework/gui/controls/UOptionMenu.h"

class UPresetOptionMenu : public UOptionMenu
{
    CM_DECLARE_CLASS(UPresetOptionMenu, UOptionMenu)

public:
    // The box shows the value's text and opens below itself.
    static constexpr int32_t kOpensBelow = 0x10000;

    UPresetOptionMenu(const URect& size, int32_t style, UValue* value);
    UPresetOptionMenu(const UPresetOptionMenu& other) = default;

    bool onMouseDown(const UPoint& p) override;
};
