#pragma once
// The scroll bar of the "Scrollbar" class (styles SBS_HORZ, SBS_VERT; the size
// grip styles of the same class are in SizeGrip.h): two arrow buttons and a
// thumb on a track. Its owner hears every move as WM_HSCROLL or WM_VSCROLL
// (the request in the low word of wParam, the thumb position in the high word
// for SB_THUMBTRACK and SB_THUMBPOSITION, the bar in lParam) and sets the
// position itself; the bar never moves its thumb on its own except while it
// is dragged. Held arrows and track presses repeat on the bar's own timer.
// With the focus, the arrow keys step, Page Up and Down page, Home and End ask
// for SB_TOP and SB_BOTTOM; releasing the key ends the scroll.

#include <cstdint>

#include "platform/gui/Window.h"

namespace platform {

inline constexpr uint32_t SBS_HORZ = 0x0, SBS_VERT = 0x1;
inline constexpr uint32_t WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115;
// Requests (low word of WM_HSCROLL and WM_VSCROLL).
inline constexpr int32_t SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                         SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
// Bar messages. SBM_SETPOS: wParam the position, lParam non-zero to redraw;
// answers the former one. SBM_SETRANGE: wParam min, lParam max.
// SBM_SETSCROLLINFO: wParam non-zero to redraw, lParam a ScrollInfo*; answers the position.
// SBM_GETSCROLLINFO: lParam a ScrollInfo* whose mask says what to fill.
// SBM_ENABLE_ARROWS: wParam ESB_ENABLE_BOTH or ESB_DISABLE_BOTH; answers 1
// when the state changed. With SIF_DISABLENOSCROLL a bar that has nothing to
// scroll disables its arrows instead of hiding, and enables them again once
// it has.
inline constexpr uint32_t SBM_SETPOS = 0x00E0, SBM_GETPOS = 0x00E1, SBM_SETRANGE = 0x00E2,
                          SBM_GETRANGE = 0x00E3, SBM_ENABLE_ARROWS = 0x00E4, SBM_SETSCROLLINFO = 0x00E9,
                          SBM_GETSCROLLINFO = 0x00EA;
inline constexpr uint32_t SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
                          SIF_TRACKPOS = 0x10, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
inline constexpr uint32_t ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3;

struct ScrollInfo
{
    uint32_t mask = 0;
    int32_t min = 0, max = 0;
    uint32_t page = 0; // 0: no page, the thumb has its smallest size
    int32_t pos = 0;
    int32_t trackPos = 0;
};

// Delays of the repeat while an arrow or the track is held (milliseconds).
inline constexpr uint32_t kScrollRepeatFirstMs = 400, kScrollRepeatMs = 50;

namespace detail {
// The bar's procedure; the class procedure hands it every window not of a grip style.
LResult scrollBarProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam);
} // namespace detail

} // namespace platform
