#pragma once
// The framework's picture: pixels made when first needed, a size, an optional
// transparent colour with a cached monochrome mask, and drawing into a device
// as a plain copy, a transparent copy, a disabled (greyed and faded) picture
// or blended with a constant alpha. Callers draw bitmaps through a draw port
// or device, which hands the request to `draw` or `drawBlended`.

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/URect.h"
#include "platform/draw/Bitmap.h"
#include "platform/draw/Region.h"

class UPhysicalDrawDevice;

class UBitmap : public CmObject
{
    CM_DECLARE_CLASS(UBitmap, CmObject)
public:
    // Draw modes.
    static constexpr int16_t kModeTransparent = 3;        // keyed on the transparent or the default colour
    static constexpr int16_t kModePlainCopy = 4;          // transparent only with a transparent colour or mask
    static constexpr int16_t kModeDisabled = 5;           // greyed, keyed on the transparent colour
    static constexpr int16_t kModeDisabledDefaultKey = 8; // greyed, keyed on the transparent or the default colour

    UBitmap() = default;
    // The pixels are made on first use.
    explicit UBitmap(const UPoint& size) : size(size) {}
    UBitmap(int32_t width, int32_t height, bool monochrome = false) : size(width, height), monochrome(monochrome) {}
    // Adopts pixels; with alpha they are premultiplied and the bitmap is 32 bits deep.
    explicit UBitmap(platform::Bitmap&& pixels, bool withAlpha = false);
    // New pixels holding the other's picture, and its transparent colour; not its mask.
    UBitmap(const UBitmap& other);
    ~UBitmap() override;

    virtual bool isValid() { return true; }
    // Makes the pixels when there are none; null when they cannot be made.
    virtual platform::Bitmap* getNativeBitmap();
    // 0, 0, width, height, or empty when there are no pixels.
    virtual void getBounds(URect& r);
    URect getBounds()
    {
        URect r;
        getBounds(r);
        return r;
    }
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    // 32 for pixels with their own alpha, 1 for monochrome ones, else 24; 0 without pixels.
    virtual int32_t getDepth();
    // Builds the mask anew from the picture's pixels: set where they have the key colour.
    virtual void updateMask(UBitmap* picture, const UColor& key);
    virtual void setTransparentColor(const UColor& color);
    virtual void clearTransparentColor();
    virtual bool hasTransparentColor() { return transparentColor != nullptr; }
    virtual UColor* getTransparentColor() { return transparentColor; }
    // Makes the pixels of the current size; false when the size is empty or too large.
    virtual bool createNative();
    // Copies a part of the device's picture (stretched when the sizes differ);
    // during a paint only pixels inside the update region. The mode is not used.
    virtual bool copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                                int16_t mode);
    virtual bool copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode);
    virtual void fill(const UColor& color);
    // A new bitmap holding a copy of the part; null when empty or the pixels cannot be made.
    virtual UBitmap* createPart(const URect& part);
    // Cuts a one-to-one copy of `source` onto `destination` to the picture, so
    // that nothing outside it is read (a skin's offset may point past it);
    // false when nothing of it is left.
    bool cutToPicture(URect& source, URect& destination);
    virtual bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode);
    // A stretched copy of the new size replaces the pixels; the transparent colour and mask stay.
    virtual bool resize(UPoint newSize);

    // With a constant alpha (and the pixels' own alpha at 32 bits); alpha 0 draws nothing.
    bool drawBlended(UPhysicalDrawDevice& device, const URect& source, const URect& destination, uint8_t alpha,
                     int16_t mode);
    // Greyed, faded and blended over what is drawn (modes 5 and 8).
    bool drawDisabled(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                      bool useDefaultKey);

    // Pixels carry their own (premultiplied) alpha: the bitmap is 32 bits deep.
    bool hasAlpha() const { return alpha; }
    void setHasAlpha(bool state) { alpha = state; }
    bool hasMask() const { return mask != nullptr; }

    // Colour bytes times alpha >> 8; alpha 0 clears the pixel, 255 keeps it.
    static void premultiplyAlpha(platform::Bitmap& pixels);

    // The fast blitting functions; without them transparent copies go through
    // the mask and blends through the software blend. Both are present on this
    // platform; tests switch them off to run the fall-backs.
    static void setImageLibrary(bool alphaBlend, bool transparentBlt);
    static bool hasAlphaBlend();
    static bool hasTransparentBlt();

    // The default transparent colour is the default scheme's; the scheme layer
    // installs the hook. Without it the scheme's own default (white).
    static bool (*defaultTransparentColorHook)(UColor& out);
    static UColor getDefaultTransparentColor();
    // The update region of the window being painted (window coordinates), or
    // null outside a paint; the window layer installs it.
    static const platform::Region* (*paintRegionHook)();

protected:
    // Deletes the mask, the pixels and the transparent colour; a change announcement.
    void unload();
    // Takes over decoded straight-alpha pixels: 32 bits (premultiplied) when
    // any pixel is not opaque, else 24.
    void setPicture(platform::Bitmap&& decoded);

    UPoint size;
    bool monochrome = false;
    bool alpha = false;
    UColor* transparentColor = nullptr;
    platform::Bitmap pixels;
    platform::Bitmap* mask = nullptr;

private:
    bool keyFor(int16_t mode, uint32_t& colorRef);
};
