/*
 * Fills bitmaps with pictures decoded by UDIBitmap, either from a module resource on first use or
 * from a file at once. Both ways take the picture out of the reader, then set size, pixels and
 * alpha together, so these describe the same picture.
 */
#include "framework/gui/draw/UBitmapResource.h"

#include <vector>

#include "framework/gui/draw/UDIBitmap.h"

UBitmapResource::UBitmapResource(int32_t id, platform::ModuleHandle module) : UResourceRef(0, id, module) {}

UBitmapResource::UBitmapResource(const char* name, platform::ModuleHandle module) : UResourceRef(0, name, module)
{
}

// The flag is copied too, so a copy of a bitmap whose load failed does not search again.
UBitmapResource::UBitmapResource(const UBitmapResource& other)
    : UBitmap(other), UResourceRef(other), loadTried(other.loadTried)
{
}

platform::Bitmap* UBitmapResource::getNativeBitmap()
{
    if (!pixels.empty() || loadTried)
        return pixels.empty() ? nullptr : &pixels;
    // Set before the attempt, so that every failing exit below counts as tried.
    loadTried = true;
    std::vector<uint8_t> bytes;
    platform::ModuleHandle m = module ? module : getResourceModule();
    // A name takes precedence; the id is used only when there is none.
    bool found = name ? platform::readResource(m, platform::kResourceBitmap, name, bytes)
                      : platform::readResource(m, platform::kResourceBitmap, id, bytes);
    if (!found)
        return nullptr;
    auto* stream = new UResourceStream(bytes.data(), int32_t(bytes.size()));
    UDIBitmap read(stream, 32);
    stream->release();
    platform::Bitmap picture;
    bool translucent = false;
    if (read.takePicture(picture, translucent)) {
        UBitmap::size = UPoint(picture.width(), picture.height());
        pixels = std::move(picture);
        alpha = translucent;
        monochrome = false;
    }
    return pixels.empty() ? nullptr : &pixels;
}

bool UBitmapResource::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    getNativeBitmap();
    UBitmap::draw(device, source, destination, mode);
    return true;
}

UBitmapFile::UBitmapFile(const FNPath& path) { load(path); }

bool UBitmapFile::load(const FNPath& path)
{
    // Old picture, size and alpha go first, so a failed load leaves an empty bitmap of zero size
    // and not the previous image.
    unload();
    size = UPoint();
    alpha = false;
    char text[kMaxPathText];
    path.getPathText(text);
    if (!text[0])
        return false;
    UDIBitmap read(const_cast<FNPath*>(&path), 32);
    platform::Bitmap picture;
    bool translucent = false;
    if (!read.takePicture(picture, translucent))
        return false;
    size = UPoint(picture.width(), picture.height());
    pixels = std::move(picture);
    alpha = translucent;
    monochrome = false;
    return true;
}
