#include "platform/draw/Icon.h"

#include "platform/draw/ImageCodecs.h"

namespace platform {

IconHandle createIcon(Bitmap&& straightAlpha)
{
    if (straightAlpha.empty() || straightAlpha.isMonochrome())
        return nullptr;
    auto* icon = new Icon{std::move(straightAlpha)};
    icon->pixels.premultiply();
    return icon;
}

IconHandle copyIcon(IconHandle icon) { return icon ? new Icon{icon->pixels} : nullptr; }

void destroyIcon(IconHandle icon) { delete icon; }

bool getIconSize(IconHandle icon, int32_t& width, int32_t& height)
{
    if (!icon)
        return false;
    width = icon->pixels.width();
    height = icon->pixels.height();
    return true;
}

bool drawIcon(DeviceContext& target, int32_t x, int32_t y, IconHandle icon, int32_t width, int32_t height)
{
    if (!icon)
        return false;
    DeviceContext source(&icon->pixels);
    return target.alphaBlend({x, y, x + width, y + height}, source, icon->pixels.bounds(), 255, true);
}

IconHandle loadIconFile(const std::string& path, int32_t size)
{
    Bitmap decoded;
    if (size <= 0 || !readImageFile(path, decoded) || decoded.empty())
        return nullptr;
    IconHandle icon = createIcon(std::move(decoded));
    if (!icon || (icon->pixels.width() == size && icon->pixels.height() == size))
        return icon;
    // Averaging premultiplied pixels keeps the edges clean.
    Bitmap scaled(size, size);
    if (scaled.empty()) {
        destroyIcon(icon);
        return nullptr;
    }
    DeviceContext from(&icon->pixels), to(&scaled);
    to.setStretchMode(StretchMode::Halftone);
    to.stretchBlt(scaled.bounds(), from, icon->pixels.bounds(), rop::kSrcCopy);
    icon->pixels = std::move(scaled);
    return icon;
}

} // namespace platform
