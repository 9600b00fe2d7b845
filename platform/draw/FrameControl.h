#pragma once
// The small marks the system draws for menus: drawn black on a bitmap that
// the caller prepared (white where nothing is drawn).

#include <cstdint>

#include "platform/draw/Bitmap.h"

namespace platform {

// Types and states (the Win32 numbers).
inline constexpr int32_t DFC_MENU = 2;
inline constexpr int32_t DFCS_MENUARROW = 0x0, DFCS_MENUCHECK = 0x1, DFCS_MENUBULLET = 0x2;

// False for a type or state it does not know; nothing is drawn then.
bool drawFrameControl(Bitmap& target, const IRect& rect, int32_t type, int32_t state);

} // namespace platform
