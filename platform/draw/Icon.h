#pragma once
// Icons: a picture with its own alpha, drawn over what is there. The icon
// handle of this platform is a pointer to one; copies are separate icons and
// each is destroyed once.

#include <cstdint>
#include <string>

#include "platform/draw/Bitmap.h"
#include "platform/draw/DeviceContext.h"

namespace platform {

struct Icon
{
    Bitmap pixels; // premultiplied alpha
};
using IconHandle = Icon*;

// Takes pixels with straight alpha (as decoders give them); null when empty.
IconHandle createIcon(Bitmap&& straightAlpha);
IconHandle copyIcon(IconHandle icon);
void destroyIcon(IconHandle icon);
// False for no icon.
bool getIconSize(IconHandle icon, int32_t& width, int32_t& height);
// Draws the icon blended over the target, scaled to width x height when its
// size differs.
bool drawIcon(DeviceContext& target, int32_t x, int32_t y, IconHandle icon, int32_t width, int32_t height);
// An image file (PNG, JPEG or BMP) as an icon of exactly size x size pixels,
// scaled when it has another size; null when it cannot be read.
IconHandle loadIconFile(const std::string& path, int32_t size);

} // namespace platform
