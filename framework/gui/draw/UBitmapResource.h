#pragma once
// Bitmaps whose picture comes from outside: a bitmap resource of a module
// (loaded once, when first needed) and an image file (loaded when made).
// Both are read through the graphic file handlers (BMP, PNG, JPEG).

#include "framework/foundation/FNPath.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UResourceRef.h"

class UBitmapResource : public UBitmap, public UResourceRef
{
    CM_DECLARE_CLASS(UBitmapResource, UBitmap)
public:
    // A null module means the GUI's own resource module.
    explicit UBitmapResource(int32_t id, platform::ModuleHandle module = nullptr);
    explicit UBitmapResource(const char* name, platform::ModuleHandle module = nullptr);
    UBitmapResource(const UBitmapResource& other);

    // Loads the resource on the first call only: a missing or damaged one
    // leaves the bitmap empty and is not looked for again.
    platform::Bitmap* getNativeBitmap() override;
    // Loads first; a bitmap without picture draws as an outline.
    bool draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode) override;
    bool wasLoadTried() const { return loadTried; }

private:
    bool loadTried = false;
};

class UBitmapFile : public UBitmap
{
    CM_DECLARE_CLASS(UBitmapFile, UBitmap)
public:
    explicit UBitmapFile(const FNPath& path);
    UBitmapFile(const UBitmapFile& other) = default;

    // Drops the current picture, then reads the file; false when it cannot be
    // read or is no image this reader accepts.
    bool load(const FNPath& path);
    // The loaded picture; never made empty.
    platform::Bitmap* getNativeBitmap() override { return pixels.empty() ? nullptr : &pixels; }
    bool createNative() override { return false; }
};
