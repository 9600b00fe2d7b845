#include "framework/gui/draw/UIconBitmap.h"

#include "framework/gui/draw/UOffscreen.h"

UIconBitmap::UIconBitmap(platform::IconHandle handle)
{
    int32_t w = 0, h = 0;
    if (platform::getIconSize(handle, w, h))
        size = UPoint(w, h);
    icon = platform::copyIcon(handle);
    render();
}

UIconBitmap::UIconBitmap(const UIconBitmap& other) : UBitmap(other), icon(platform::copyIcon(other.icon)) {}

UIconBitmap::~UIconBitmap() { platform::destroyIcon(icon); }

void UIconBitmap::render()
{
    if (!icon || !createNative())
        return;
    UColor key = UColor::standard(kIconKeyColor);
    setTransparentColor(key);
    UOffscreen offscreen(this);
    offscreen.setBrush(UBrush(key));
    offscreen.fillRect(URect(0, 0, size.x, size.y));
    if (platform::DeviceContext* dc = offscreen.getDC())
        platform::drawIcon(*dc, 0, 0, icon, size.x, size.y);
    changed(kChanged);
}

bool UIconBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    if (mode == kModeDisabled || mode == kModeDisabledDefaultKey)
        return drawDisabled(device, source, destination, mode == kModeDisabledDefaultKey);
    if (!icon)
        return UBitmap::draw(device, source, destination, mode);
    URect whole(0, 0, size.x, size.y);
    whole.offset(destination.left - source.left, destination.top - source.top);
    URect saved;
    device.getClipRect(saved);
    URect clip = saved;
    if (clip.intersect(destination)) {
        device.setClipRect(clip);
        device.applyClip();
        if (platform::DeviceContext* dc = device.getDC())
            platform::drawIcon(*dc, whole.left, whole.top, icon, size.x, size.y);
        device.setClipRect(saved);
    }
    return true;
}
