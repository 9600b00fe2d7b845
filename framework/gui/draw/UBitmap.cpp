#include "framework/gui/draw/UBitmap.h"

#include "framework/gui/draw/UPhysicalDrawDevice.h"

namespace {

platform::IRect irect(const URect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

bool UBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    platform::DeviceContext* dc = device.getDC();
    platform::Bitmap* native = getNativeBitmap();
    if (!dc || !native || mode != kModePlainCopy)
        return false;
    platform::DeviceContext sourceDc(native);
    return dc->stretchBlt(irect(destination), sourceDc, irect(source), platform::rop::kSrcCopy);
}

bool UBitmap::drawBlended(UPhysicalDrawDevice& device, const URect& source, const URect& destination, uint8_t a,
                          int16_t mode)
{
    platform::DeviceContext* dc = device.getDC();
    platform::Bitmap* native = getNativeBitmap();
    if (!dc || !native || !device.applyClip())
        return false;
    platform::DeviceContext sourceDc(native);
    return dc->alphaBlend(irect(destination), sourceDc, irect(source), a, alpha);
}
