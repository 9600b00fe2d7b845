#pragma once
// Mouse cursors: the system's standard shapes, cursors made from the two
// monochrome masks of the classic cursor formats, and colour cursors with
// alpha. A mask cursor becomes an image at once: AND 0 / XOR 0 black, AND 0 /
// XOR 1 white, AND 1 / XOR 0 transparent, and AND 1 / XOR 1 (inverting the
// screen, which X cursors cannot) black. The window system shows them.

#include <cstdint>

#include "platform/draw/Bitmap.h"

namespace platform {

// Standard cursor ids (the Win32 numbers).
inline constexpr int32_t IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                         IDC_UPARROW = 32516, IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644,
                         IDC_SIZENS = 32645, IDC_SIZEALL = 32646, IDC_NO = 32648, IDC_HAND = 32649,
                         IDC_APPSTARTING = 32650, IDC_HELP = 32651;

struct CursorObject
{
    int32_t systemId = 0; // a standard cursor; 0 for an image cursor
    Bitmap image;         // straight (not premultiplied) ARGB
    IPoint hotSpot;
    uintptr_t native = 0; // the window system's cursor, made when first shown
};
using CursorHandle = CursorObject*;

// The shared cursor of a standard id; null for an id that is not one. Never destroyed.
CursorHandle loadSystemCursor(int32_t id);
// From masks of `height` rows, top row first, each row `width` bits padded to
// a multiple of 16 bits, the first pixel in the high bit. Null for sizes
// outside 1..256 or missing masks.
CursorHandle createCursor(int32_t hotX, int32_t hotY, int32_t width, int32_t height, const uint8_t* andMask,
                          const uint8_t* xorMask);
// From a straight-alpha image; null for an empty one.
CursorHandle createColorCursor(const Bitmap& image, int32_t hotX, int32_t hotY);
// False for null, a standard cursor or one already destroyed; the cursor shown
// stays shown until another is set.
bool destroyCursor(CursorHandle cursor);
bool isCursor(CursorHandle cursor);

// Told before a cursor goes: the window system frees its native form and stops showing it.
void setCursorDestroyHook(void (*hook)(CursorHandle cursor));
// The window system's connection closed: every cursor's native form went with
// it, and is made again when the cursor is next shown.
void forgetNativeCursors();

} // namespace platform
