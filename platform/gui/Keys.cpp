/*
 * Translates keys between X key symbols, PC scan codes, virtual keys and US-layout characters.
 * Letters, digits and function keys are worked out by arithmetic and small arrays, and the
 * remaining keys come from a linear search of kTable in which the first matching row wins. The
 * order of the rows therefore decides what the reverse lookups return when several rows share a
 * virtual key or a scan code. The functions keep no state, and an unknown key gives an empty
 * result rather than an error.
 */
#include "platform/gui/Keys.h"

#include <X11/keysym.h>

namespace platform {

namespace {

// One keysym per row, while several rows may name the same physical key: XK_semicolon and XK_colon
// both lead to VK_OEM_1 at 0x27, because X reports the shifted symbol as its own keysym.
struct Entry
{
    unsigned long keysym;
    int32_t vk;
    uint32_t scan;
    bool extended;
};

// Scan codes of the PC set 1 keyboard; the extended keys are the gray ones.
constexpr Entry kTable[] = {
    {XK_BackSpace, VK_BACK, 0x0E, false},   {XK_Tab, VK_TAB, 0x0F, false},
    {XK_ISO_Left_Tab, VK_TAB, 0x0F, false}, {XK_Return, VK_RETURN, 0x1C, false},
    {XK_KP_Enter, VK_RETURN, 0x1C, true},   {XK_Shift_L, VK_SHIFT, 0x2A, false},
    {XK_Shift_R, VK_SHIFT, 0x36, false},    {XK_Control_L, VK_CONTROL, 0x1D, false},
    {XK_Control_R, VK_CONTROL, 0x1D, true}, {XK_Alt_L, VK_MENU, 0x38, false},
    {XK_Alt_R, VK_MENU, 0x38, true},        {XK_Meta_L, VK_MENU, 0x38, false},
    {XK_Pause, VK_PAUSE, 0x45, false},      {XK_Caps_Lock, VK_CAPITAL, 0x3A, false},
    {XK_Escape, VK_ESCAPE, 0x01, false},    {XK_space, VK_SPACE, 0x39, false},
    {XK_Prior, VK_PRIOR, 0x49, true},       {XK_Next, VK_NEXT, 0x51, true},
    {XK_End, VK_END, 0x4F, true},           {XK_Home, VK_HOME, 0x47, true},
    {XK_Left, VK_LEFT, 0x4B, true},         {XK_Up, VK_UP, 0x48, true},
    {XK_Right, VK_RIGHT, 0x4D, true},       {XK_Down, VK_DOWN, 0x50, true},
    {XK_Insert, VK_INSERT, 0x52, true},     {XK_Delete, VK_DELETE, 0x53, true},
    {XK_Help, VK_HELP, 0, false},           {XK_Super_L, VK_LWIN, 0x5B, true},
    {XK_Super_R, VK_RWIN, 0x5C, true},      {XK_Menu, VK_APPS, 0x5D, true},
    // Number pad: digits with Num Lock, the navigation keys without (not extended).
    {XK_KP_0, VK_NUMPAD0 + 0, 0x52, false}, {XK_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {XK_KP_2, VK_NUMPAD0 + 2, 0x50, false}, {XK_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {XK_KP_4, VK_NUMPAD0 + 4, 0x4B, false}, {XK_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {XK_KP_6, VK_NUMPAD0 + 6, 0x4D, false}, {XK_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {XK_KP_8, VK_NUMPAD0 + 8, 0x48, false}, {XK_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {XK_KP_Insert, VK_INSERT, 0x52, false}, {XK_KP_End, VK_END, 0x4F, false},
    {XK_KP_Down, VK_DOWN, 0x50, false},     {XK_KP_Next, VK_NEXT, 0x51, false},
    {XK_KP_Left, VK_LEFT, 0x4B, false},     {XK_KP_Begin, 0x0C, 0x4C, false},
    {XK_KP_Right, VK_RIGHT, 0x4D, false},   {XK_KP_Home, VK_HOME, 0x47, false},
    {XK_KP_Up, VK_UP, 0x48, false},         {XK_KP_Prior, VK_PRIOR, 0x49, false},
    {XK_KP_Delete, VK_DELETE, 0x53, false}, {XK_KP_Decimal, VK_DECIMAL, 0x53, false},
    {XK_KP_Multiply, VK_MULTIPLY, 0x37, false}, {XK_KP_Add, VK_ADD, 0x4E, false},
    {XK_KP_Subtract, VK_SUBTRACT, 0x4A, false}, {XK_KP_Divide, VK_DIVIDE, 0x35, true},
    {XK_Num_Lock, VK_NUMLOCK, 0x45, true},  {XK_Scroll_Lock, VK_SCROLL, 0x46, false},
    {XK_semicolon, VK_OEM_1, 0x27, false},  {XK_colon, VK_OEM_1, 0x27, false},
    {XK_equal, VK_OEM_PLUS, 0x0D, false},   {XK_plus, VK_OEM_PLUS, 0x0D, false},
    {XK_comma, VK_OEM_COMMA, 0x33, false},  {XK_less, VK_OEM_COMMA, 0x33, false},
    {XK_minus, VK_OEM_MINUS, 0x0C, false},  {XK_underscore, VK_OEM_MINUS, 0x0C, false},
    {XK_period, VK_OEM_PERIOD, 0x34, false}, {XK_greater, VK_OEM_PERIOD, 0x34, false},
    {XK_slash, VK_OEM_2, 0x35, false},      {XK_question, VK_OEM_2, 0x35, false},
    {XK_grave, VK_OEM_3, 0x29, false},      {XK_asciitilde, VK_OEM_3, 0x29, false},
    {XK_dead_grave, VK_OEM_3, 0x29, false}, {XK_bracketleft, VK_OEM_4, 0x1A, false},
    {XK_braceleft, VK_OEM_4, 0x1A, false},  {XK_backslash, VK_OEM_5, 0x2B, false},
    {XK_bar, VK_OEM_5, 0x2B, false},        {XK_bracketright, VK_OEM_6, 0x1B, false},
    {XK_braceright, VK_OEM_6, 0x1B, false}, {XK_apostrophe, VK_OEM_7, 0x28, false},
    {XK_quotedbl, VK_OEM_7, 0x28, false},   {XK_dead_acute, VK_OEM_7, 0x28, false},
    {XK_dead_circumflex, VK_OEM_3, 0x29, false},
};

// Indexed by letter in alphabetical order, not by place on the keyboard: index 2 is C, at 0x2E.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                     0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit's value, so 0 comes first here although its scan code 0x0B follows that of
// 9.
constexpr uint8_t kDigitScan[10] = {0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
// The index is the digit whose key gives the character with Shift: '&' stands at 7. Loops must
// stop at 10, before the terminating null.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

} // namespace

// The ranges are tested before the table, which has no rows for letters, digits or function keys.
// Both cases of a letter give the same key: XK_c and XK_C both return 'C' with scan code 0x2E.
KeyInfo keyFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return {int32_t('A' + (keysym - XK_a)), kLetterScan[keysym - XK_a], false};
    if (keysym >= XK_A && keysym <= XK_Z)
        return {int32_t(keysym), kLetterScan[keysym - XK_A], false};
    if (keysym >= XK_0 && keysym <= XK_9)
        return {int32_t(keysym), kDigitScan[keysym - XK_0], false};
    // X keysyms in the ASCII range equal the character codes, so a shifted digit can be compared
    // directly: '@' matches at i = 2 and returns the key '2' with scan code 0x03.
    for (int i = 0; i < 10; ++i)
        if (keysym == (unsigned char)kShiftedDigits[i])
            return {'0' + i, kDigitScan[i], false};
    // The scan codes come in three runs: F1 to F10 from 0x3B, F11 and F12 from 0x57, and F13
    // onwards from 0x64. F12 has n = 11 and so gets 0x57 + 1 = 0x58.
    if (keysym >= XK_F1 && keysym <= XK_F24) {
        int n = int(keysym - XK_F1);
        uint32_t scan = n < 10 ? 0x3B + n : n < 12 ? 0x57 + (n - 10) : 0x64 + (n - 12);
        return {VK_F1 + n, scan, false};
    }
    for (const Entry& e : kTable)
        if (e.keysym == keysym)
            return {e.vk, e.scan, e.extended};
    return {};
}

// A scan code alone cannot tell number pad keys from the gray ones, and the table search settles
// it by skipping extended rows and the pad's digit and operator keys. For 0x52 that leaves the
// XK_KP_Insert row, so the result is VK_INSERT and not VK_NUMPAD0.
KeyInfo keyFromScanCode(uint32_t scan)
{
    // Zero marks a row without a scan code, so without this test the search below would return
    // VK_HELP.
    if (!scan)
        return {};
    for (int i = 0; i < 26; ++i)
        if (kLetterScan[i] == scan)
            return {'A' + i, scan, false};
    for (int i = 0; i < 10; ++i)
        if (kDigitScan[i] == scan)
            return {'0' + i, scan, false};
    if (scan >= 0x3B && scan <= 0x44)
        return {VK_F1 + int32_t(scan - 0x3B), scan, false};
    // The number pad's own keys share their scan codes with the gray ones.
    for (const Entry& e : kTable)
        if (e.scan == scan && !e.extended && !(e.vk >= VK_NUMPAD0 && e.vk <= VK_DIVIDE))
            return {e.vk, e.scan, false};
    return {};
}

// Where several keys share a virtual key, the first row stands for them: VK_RETURN gives the main
// Enter key, VK_SHIFT the left one, and VK_INSERT the gray key with the extended flag. Moving rows
// in kTable changes these answers.
KeyInfo keyInfoFromVirtualKey(int32_t vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return {vk, kLetterScan[vk - 'A'], false};
    if (vk >= '0' && vk <= '9')
        return {vk, kDigitScan[vk - '0'], false};
    // Function keys are numbered without gaps in both schemes, so the offset carries over: VK_F1 +
    // 4 becomes XK_F5, which yields scan code 0x3F.
    if (vk >= VK_F1 && vk <= VK_F24)
        return keyFromKeysym(XK_F1 + (vk - VK_F1));
    for (const Entry& e : kTable)
        if (e.vk == vk)
            return {e.vk, e.scan, e.extended};
    // An unlisted key keeps its virtual key and gets scan code 0, so the caller still has
    // something to inject.
    return {vk, 0, false};
}

// Expects a virtual key, not a character: the code of 'a', 0x61, is also VK_NUMPAD0 + 1 and would
// come back as '1'. Shift changes letters, the digit row and the punctuation keys, but not the
// number pad or the control characters.
uint32_t characterFromVirtualKey(int32_t vk, bool shift)
{
    if (vk >= 'A' && vk <= 'Z')
        return shift ? uint32_t(vk) : uint32_t(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return shift ? uint32_t((unsigned char)kShiftedDigits[vk - '0']) : uint32_t(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return uint32_t('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return 8;
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DIVIDE: return '/';
    case VK_DECIMAL: return '.';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

} // namespace platform
