#pragma once
// The choices of a value as a pop-up menu: a menu value's own menu, or a menu
// built on the spot with one entry per number of the value's range, titled
// with the value's text for it. Buttons that offer a menu show a value's
// choices through popupValue; the drop-down control adds its own display.

#include <cstdint>

class CmObject;
class UMenu;
class UPoint;
class UValue;

class UOptionMenu
{
public:
    // Shows the value's choices at a screen point and sets the value to the
    // chosen one between beginEdit and endEdit. Answers the chosen entry's
    // position (a menu value in tag mode) or the number set; negative when
    // nothing was chosen. In command mode no entry is marked.
    static int32_t popupValue(const UPoint& where, UValue* value, bool menuBreak, bool commandMode);
    // A new menu (the caller's reference): one entry per number from the
    // minimum to the maximum, with the number as tag and the target, the
    // current one checked unless in command mode.
    static UMenu* buildMenuFromValue(UValue* value, CmObject* target, bool menuBreak, bool commandMode);
};
