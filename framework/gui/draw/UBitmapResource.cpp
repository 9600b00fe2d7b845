#include "framework/gui/draw/UBitmapResource.h"

#include <vector>

#include "platform/draw/ImageCodecs.h"

UBitmapResource::UBitmapResource(int32_t id, platform::ModuleHandle module) : UResourceRef(0, id, module) {}

UBitmapResource::UBitmapResource(const char* name, platform::ModuleHandle module) : UResourceRef(0, name, module)
{
}

UBitmapResource::UBitmapResource(const UBitmapResource& other)
    : UBitmap(other), UResourceRef(other), loadTried(other.loadTried)
{
}

platform::Bitmap* UBitmapResource::getNativeBitmap()
{
    if (!pixels.empty() || loadTried)
        return pixels.empty() ? nullptr : &pixels;
    loadTried = true;
    std::vector<uint8_t> bytes;
    platform::ModuleHandle m = module ? module : getResourceModule();
    bool found = name ? platform::readResource(m, platform::kResourceBitmap, name, bytes)
                      : platform::readResource(m, platform::kResourceBitmap, id, bytes);
    platform::Bitmap decoded;
    if (found && platform::decodeImage(bytes.data(), bytes.size(), decoded))
        setPicture(std::move(decoded));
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
    unload();
    size = UPoint();
    alpha = false;
    char text[kMaxPathText];
    path.getPathText(text);
    platform::Bitmap decoded;
    if (!text[0] || !platform::readImageFile(text, decoded))
        return false;
    setPicture(std::move(decoded));
    return true;
}
