#pragma once
// Pixel buffers that every drawing lands in: window backing stores, offscreens
// and the pixels of bitmaps. One pixel is 0xAARRGGBB in native order (cairo's
// ARGB32 layout, and what X takes for a 32-bit TrueColor image).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using Pixel = uint32_t;

// Colours handed to a device context use the Win32 COLORREF layout the
// framework computes with: red in bits 0-7, green 8-15, blue 16-23, plus the
// two flags below.
using ColorRef = uint32_t;
inline constexpr ColorRef kPaletteIndexFlag = 0x01000000;
inline constexpr ColorRef kPaletteRelativeFlag = 0x02000000;

constexpr ColorRef makeColorRef(int r, int g, int b)
{
    return ColorRef(r & 0xFF) | ColorRef(g & 0xFF) << 8 | ColorRef(b & 0xFF) << 16;
}
constexpr Pixel pixelFromRgb(ColorRef c) // the plain RGB part of a COLORREF
{
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}
constexpr ColorRef rgbFromPixel(Pixel p)
{
    return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
}

struct IRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    bool operator==(const IRect&) const = default;
};

struct IPoint
{
    int32_t x = 0, y = 0;
    bool operator==(const IPoint&) const = default;
};

class Bitmap
{
public:
    // Largest number of pixels a bitmap may hold (1 GiB of pixels).
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;

    Bitmap() = default;
    // A failed allocation or a size out of range leaves an empty bitmap.
    Bitmap(int32_t width, int32_t height, bool monochrome = false) { create(width, height, monochrome); }

    // Black (0xFF000000) for colour bitmaps; white ("1" bits) for monochrome ones.
    bool create(int32_t width, int32_t height, bool monochrome = false);
    void clear() { pixels_.clear(); w = h = 0; }

    int32_t width() const { return w; }
    int32_t height() const { return h; }
    bool empty() const { return w <= 0 || h <= 0; }
    // A monochrome bitmap holds only black and white pixels: black is bit 0, white bit 1.
    bool isMonochrome() const { return mono; }
    IRect bounds() const { return {0, 0, w, h}; }

    Pixel* row(int32_t y) { return pixels_.data() + size_t(y) * size_t(w); }
    const Pixel* row(int32_t y) const { return pixels_.data() + size_t(y) * size_t(w); }
    Pixel& at(int32_t x, int32_t y) { return row(y)[x]; }
    Pixel at(int32_t x, int32_t y) const { return row(y)[x]; }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }
    int32_t strideBytes() const { return w * 4; }

    void fill(Pixel value);
    bool operator==(const Bitmap& other) const { return w == other.w && h == other.h && pixels_ == other.pixels_; }

    // Straight alpha to premultiplied and back (images decode straight).
    void premultiply();
    void unpremultiply();

private:
    std::vector<Pixel> pixels_;
    int32_t w = 0, h = 0;
    bool mono = false;
};

} // namespace platform
