#pragma once
// The part of the bitmap that pens, brushes and devices need: pixels that a
// device draws from and into. The bitmap family (kinds, drawing modes, files)
// builds on this class.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/URect.h"
#include "platform/draw/Bitmap.h"

class UPhysicalDrawDevice;

class UBitmap : public CmObject
{
    CM_DECLARE_CLASS(UBitmap, CmObject)
public:
    UBitmap() = default;
    UBitmap(int32_t width, int32_t height, bool monochrome = false) : pixels(width, height, monochrome) {}
    UBitmap(const UBitmap& other) : CmObject(), pixels(other.pixels), alpha(other.alpha) {}

    // The native pixels; null when the bitmap has none.
    virtual platform::Bitmap* getNativeBitmap() { return pixels.empty() ? nullptr : &pixels; }
    int32_t getWidth() const { return pixels.width(); }
    int32_t getHeight() const { return pixels.height(); }
    URect getBounds() const { return URect(0, 0, pixels.width(), pixels.height()); }
    // Pixels carry their own (premultiplied) alpha.
    bool hasAlpha() const { return alpha; }
    void setHasAlpha(bool state) { alpha = state; }

    static constexpr int16_t kModePlainCopy = 4;
    // Draws a part of the bitmap into the device, stretched to the
    // destination. Only the plain copy is drawn here; the other modes belong
    // to the bitmap kinds and draw nothing (false).
    virtual bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode);
    // With a constant alpha, and the pixels' own alpha when they have one.
    virtual bool drawBlended(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                             uint8_t alpha, int16_t mode);

protected:
    platform::Bitmap pixels;
    bool alpha = false;
};
