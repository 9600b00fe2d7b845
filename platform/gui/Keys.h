#pragma once
// Virtual-key codes and the translation of X key symbols into them.

#include <cstdint>

namespace platform {

inline constexpr int32_t VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
                         VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
                         VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                         VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
                         VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C,
                         VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C,
                         VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F24 = 0x87,
                         VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
                         VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
                         VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
                         VK_PACKET = 0xE7; // a character that came without a key of its own

struct KeyInfo
{
    int32_t virtualKey = 0;
    uint32_t scanCode = 0;
    bool extended = false;
};

// The virtual key, scan code and extended flag of an X key symbol; virtualKey 0 when unknown.
KeyInfo keyFromKeysym(unsigned long keysym);
// The key at a scan code (not extended) as the US layout has it; virtualKey 0 when unknown.
KeyInfo keyFromScanCode(uint32_t scanCode);
// The scan code and extended flag of a virtual key (injected keys).
KeyInfo keyInfoFromVirtualKey(int32_t virtualKey);
// The character a key gives on the US layout, or 0.
uint32_t characterFromVirtualKey(int32_t virtualKey, bool shift);

} // namespace platform
