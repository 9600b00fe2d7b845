/*
 * Mixes a bitmap into a device pixel by pixel in memory, without the device's own alpha blending.
 * blend copies the destination into one static buffer, stretches the source into the other when
 * the sizes differ, mixes the two and copies the result back. The buffers are shared by all calls,
 * so calls must not overlap, and they stay allocated until releaseBuffers.
 */
#include "framework/gui/draw/UAlphaBlend.h"

#include "framework/gui/draw/UBitmap.h"

namespace {

platform::Bitmap background;
platform::Bitmap sourceBuffer;

void ensure(platform::Bitmap& buffer, int32_t w, int32_t h)
{
    // A buffer that is big enough is kept, so it can be larger than asked for; blend therefore
    // loops over w and h and not over its size.
    if (buffer.width() < w || buffer.height() < h)
        buffer.create(w, h);
}

inline uint32_t channel(platform::Pixel p, int shift) { return (p >> shift) & 0xFF; }

} // namespace

bool UAlphaBlend::blend(UPhysicalDrawDevice& device, const URect& destination, UBitmap* source,
                        const URect& sourceRect, uint8_t alpha, int16_t)
{
    int32_t w = destination.getWidth(), h = destination.getHeight();
    if (w <= 0 || h <= 0)
        return false;
    platform::DeviceContext* target = device.getDC();
    platform::Bitmap* pixels = source ? source->getNativeBitmap() : nullptr;
    // Nothing is drawn without a device context or pixels, yet the result is true; false is kept
    // for an empty destination.
    if (!target || !pixels)
        return true;
    ensure(background, w, h);
    if (background.empty())
        return true;
    platform::DeviceContext back(&background);
    back.bitBlt({0, 0, w, h}, *target, {destination.left, destination.top}, platform::rop::kSrcCopy);

    const platform::Bitmap* src = pixels;
    int32_t sx = sourceRect.left, sy = sourceRect.top;
    if (sourceRect.getWidth() != w || sourceRect.getHeight() != h) {
        // Another size: stretched into the source buffer first.
        ensure(sourceBuffer, w, h);
        if (sourceBuffer.empty())
            return true;
        platform::DeviceContext from(pixels), to(&sourceBuffer);
        to.setStretchMode(platform::StretchMode::ColorOnColor);
        to.stretchBlt({0, 0, w, h}, from, FTypes::toNative(sourceRect),
                      platform::rop::kSrcCopy);
        src = &sourceBuffer;
        sx = sy = 0;
    }
    bool perPixel = source->hasAlpha();
    for (int32_t i = 0; i < h; ++i) {
        int32_t row = sy + i;
        if (row < 0 || row >= src->height())
            continue;
        for (int32_t j = 0; j < w; ++j) {
            int32_t col = sx + j;
            if (col < 0 || col >= src->width())
                continue;
            platform::Pixel b = background.at(j, i), s = src->at(col, row);
            uint32_t out[3];
            for (int k = 0; k < 3; ++k) {
                int shift = k * 8;
                uint32_t bc = channel(b, shift), sc = channel(s, shift);
                // Constant alpha: 200 over 100 at alpha 128 gives (100 * 127 + 128 * 200) >> 8 =
                // 149. At 255 the source value is taken as it is, because the shift would turn 200
                // into 199.
                if (!perPixel)
                    out[k] = alpha < 255 ? (bc * (255 - alpha) + alpha * sc) >> 8 : sc;
                else {
                    uint32_t sa = channel(s, 24);
                    if (alpha < 255) {
                        // 65025 is 255 * 255, so f is the background's share after both alphas:
                        // with both at 128 it is (65025 - 16384) >> 8 = 190. The source colour is
                        // multiplied by alpha only, since its own alpha is in it already.
                        uint32_t f = (65025 - sa * alpha) >> 8;
                        out[k] = ((sc * alpha + bc * f) >> 8) & 0xFF;
                    } else {
                        out[k] = (((bc * (255 - sa)) >> 8) + sc) & 0xFF;
                    }
                }
            }
            background.at(j, i) = (b & 0xFF000000u) | out[2] << 16 | out[1] << 8 | out[0];
        }
    }
    target->bitBlt(FTypes::toNative(destination), back, {0, 0},
                   platform::rop::kSrcCopy);
    return true;
}

void UAlphaBlend::releaseBuffers()
{
    background.clear();
    sourceBuffer.clear();
}

int32_t UAlphaBlend::getBackgroundWidth() { return background.width(); }
int32_t UAlphaBlend::getBackgroundHeight() { return background.height(); }
