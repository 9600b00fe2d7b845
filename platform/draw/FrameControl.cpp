/*
 * Draws the menu tick, bullet and arrow at fixed pixel sizes, centred in a rectangle, so a larger
 * rectangle adds room but does not enlarge the mark. The pixels go through one helper that drops
 * what lies outside the rectangle or the bitmap, so a small rectangle crops the mark.
 */
#include "platform/draw/FrameControl.h"

namespace platform {

namespace {

void dot(Bitmap& target, const IRect& clip, int32_t x, int32_t y)
{
    if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 && y >= 0 &&
        x < target.width() && y < target.height())
        target.at(x, y) = 0xFF000000;
}

} // namespace

bool drawFrameControl(Bitmap& target, const IRect& r, int32_t type, int32_t state)
{
    if (type != DFC_MENU || target.empty())
        return false;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // The low byte alone picks the mark; higher state bits are ignored.
    switch (state & 0xFF) {
    case DFCS_MENUCHECK: {
        // A tick 7 wide and 3 thick, centred: down two pixels, then up five.
        const int32_t x = r.left + (w - 7) / 2, y = r.top + (h - 7) / 2;
        for (int32_t row = 0; row < 3; ++row) {
            for (int32_t i = 0; i < 2; ++i)
                dot(target, r, x + i, y + 3 + row + i);
            for (int32_t i = 0; i < 5; ++i)
                dot(target, r, x + 2 + i, y + 5 + row - i);
        }
        return true;
    }
    case DFCS_MENUBULLET: {
        // A round dot of 6 pixels across.
        const int32_t x = r.left + (w - 6) / 2, y = r.top + (h - 6) / 2;
        // One byte per row, bit 5 leftmost: 0x1E is 011110, which leaves the corners open.
        static constexpr uint8_t rows[6] = {0x1E, 0x3F, 0x3F, 0x3F, 0x3F, 0x1E};
        for (int32_t j = 0; j < 6; ++j)
            for (int32_t i = 0; i < 6; ++i)
                if (rows[j] >> (5 - i) & 1)
                    dot(target, r, x + i, y + j);
        return true;
    }
    case DFCS_MENUARROW: {
        // A triangle pointing right, 4 wide and 7 high.
        const int32_t x = r.left + (w - 4) / 2, y = r.top + (h - 7) / 2;
        // Column i runs from row i to row 6 - i, so the columns are 7, 5, 3 and 1 pixels high.
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = i; j < 7 - i; ++j)
                dot(target, r, x + i, y + j);
        return true;
    }
    default:
        return false;
    }
}

} // namespace platform
