#pragma once
// System colours and metrics: one fixed table of each, the values of a
// standard desktop, so that layouts and colours are the same on every machine.
// Tests may change colours; a change tells every top-level window with
// WM_SYSCOLORCHANGE, as the system does when the user picks other colours.

#include <cstdint>

#include "platform/draw/Bitmap.h"

namespace platform {

inline constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;

// Colour indexes (the Win32 numbering).
inline constexpr int32_t COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
                         COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
                         COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
                         COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
                         COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
                         COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
                         COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
                         COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
                         COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30;
inline constexpr int32_t kSystemColorCount = 31;

// Metric indexes (the Win32 numbering).
inline constexpr int32_t SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4,
                         SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9,
                         SM_CXHTHUMB = 10, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
                         SM_CYMENU = 15, SM_CXFULLSCREEN = 16, SM_CYFULLSCREEN = 17, SM_CYVSCROLL = 20,
                         SM_CXHSCROLL = 21, SM_CXMIN = 28, SM_CYMIN = 29, SM_CXSIZE = 30, SM_CYSIZE = 31,
                         SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36, SM_CYDOUBLECLK = 37,
                         SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CXDRAG = 68, SM_CYDRAG = 69, SM_CXMENUCHECK = 71,
                         SM_CYMENUCHECK = 72, SM_CMONITORS = 80;

// The colour of an index as a COLORREF; 0 for an index outside the table.
ColorRef getSysColor(int32_t index);
// Sets colours (index and value pairs) and sends WM_SYSCOLORCHANGE to every
// top-level window once; indexes outside the table are skipped.
void setSysColors(int32_t count, const int32_t* indexes, const ColorRef* values);
// Back to the standard table (no message).
void resetSysColors();

// A metric; 0 for an index the table does not know. The screen sizes come
// from the display (1024 x 768 without one).
int32_t getSystemMetrics(int32_t index);

} // namespace platform
