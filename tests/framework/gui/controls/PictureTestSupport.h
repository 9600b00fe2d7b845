#pragma once
// Pictures the screen tests of the controls draw with: bitmaps painted pixel
// by pixel, and a view whose every 3 x 3 block has a colour of its own, so
// that a pixel put back in the wrong place shows.

#include <cstdint>
#include <functional>
#include <utility>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UView.h"
#include "platform/draw/Bitmap.h"

namespace picturetest {

// An opaque bitmap of w x h, each pixel 0xRRGGBB from the function.
inline UBitmap* makeBitmap(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& color)
{
    platform::Bitmap p(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.at(x, y) = 0xFF000000u | color(x, y);
    return new UBitmap(std::move(p));
}

// The colour of the block at (x, y) of a pattern view.
inline uint32_t patternColor(int32_t x, int32_t y)
{
    return uint32_t((x * 5) & 0xff) << 16 | uint32_t((y * 7) & 0xff) << 8 | 0x40;
}

class PatternView : public UView
{
public:
    explicit PatternView(const URect& r) : UView(r, FString("pattern")) {}
    bool draw(const URect&) override
    {
        UDrawPort port(this);
        for (int32_t y = 0; y < getHeight(); y += 3)
            for (int32_t x = 0; x < getWidth(); x += 3) {
                UColor c;
                c.setRGB(int32_t(patternColor(x, y)));
                port.setBrush(UBrush(c));
                port.fillRect(URect(x, y, x + 3, y + 3));
            }
        return true;
    }
};

} // namespace picturetest
