/*
 * Allocates a bitmap's pixels and converts them in place between straight and premultiplied alpha,
 * a round trip that loses colour detail at low alpha.
 */
#include "platform/draw/Bitmap.h"

#include <algorithm>
#include <new>

namespace platform {

bool Bitmap::create(int32_t width, int32_t height, bool monochrome)
{
    // Clearing first leaves the bitmap 0 by 0 on either failure return, though the monochrome flag
    // has already changed.
    clear();
    mono = monochrome;
    // The 64-bit product keeps 65536 x 65536 from wrapping to 0 and passing the limit.
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxPixels)
        return false;
    try {
        pixels_.assign(size_t(width) * size_t(height), monochrome ? 0xFFFFFFFFu : 0xFF000000u);
    } catch (const std::bad_alloc&) {
        pixels_.clear();
        return false;
    }
    w = width;
    h = height;
    return true;
}

void Bitmap::fill(Pixel value)
{
    std::fill(pixels_.begin(), pixels_.end(), value);
}

void Bitmap::premultiply()
{
    for (Pixel& p : pixels_) {
        uint32_t a = p >> 24;
        if (a == 255)
            continue;
        // Adding 127 rounds to nearest: c = 3 at a = 128 gives 511 / 255 = 2.
        auto m = [a](uint32_t c) { return (c * a + 127) / 255; };
        p = a << 24 | m(p >> 16 & 0xFF) << 16 | m(p >> 8 & 0xFF) << 8 | m(p & 0xFF);
    }
}

void Bitmap::unpremultiply()
{
    for (Pixel& p : pixels_) {
        uint32_t a = p >> 24;
        if (a == 255)
            continue;
        // Zero alpha would divide by zero below.
        if (a == 0) {
            p = 0;
            continue;
        }
        // A colour above its alpha, such as 200 at 100, gives 510; unclamped it would spill into
        // the next channel.
        auto d = [a](uint32_t c) { return std::min(255u, (c * 255 + a / 2) / a); };
        p = a << 24 | d(p >> 16 & 0xFF) << 16 | d(p >> 8 & 0xFF) << 8 | d(p & 0xFF);
    }
}

} // namespace platform
