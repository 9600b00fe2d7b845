/*
 * Paints one frame of a vertical strip bitmap, picked by the control's integer value. The style
 * bits and the value's enabled state decide whether it appears plain, dimmed or not at all. A
 * redraw request either paints at once or goes through invalidation, and a reference on the bitmap
 * is held from construction to destruction.
 */
#include "framework/gui/controls/UBitmapDisplay.h"

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"

namespace {


} // namespace

UBitmapDisplay::UBitmapDisplay(const URect& size, UValue* value, UBitmap* bitmap, int32_t style)
    : UControl(size, FString(), value), bitmap(bitmap), style(style)
{
    if (bitmap)
        bitmap->addRef();
}

UBitmapDisplay::UBitmapDisplay(const UBitmapDisplay& other)
    : UControl(other), bitmap(other.bitmap), style(other.style)
{
    if (bitmap)
        bitmap->addRef();
}

UBitmapDisplay::~UBitmapDisplay()
{
    if (bitmap)
        bitmap->release();
}

bool UBitmapDisplay::draw(const URect& update)
{
    const bool enabled = value->getIValue2()->isEnabled();
    if (!bitmap || ((style & kInactiveNoDraw) && !enabled))
        return true;
    // A range with its maximum below its minimum has no frames: show nothing
    // rather than divide by zero or by a negative count.
    const int64_t frames = int64_t(value->getMax()) - value->getMin() + 1;
    if (frames < 1)
        return true;
    const int32_t frameHeight = int32_t(bitmap->getHeight() / frames);
    // With values 0 to 4 and a strip 200 high there are 5 frames of 40 each, so value 3 starts at
    // 120.
    const int64_t offset = int64_t(frameHeight) * (int64_t(value->getValue()) - value->getMin());
    const URect source(0, int32_t(offset), getWidth(), int32_t(offset) + getHeight());
    UDrawPort port(this);
    port.drawBitmap(bitmap, source, URect(0, 0, source.getWidth(), source.getHeight()),
                    (style & kInactiveDimmed) && !enabled ? UBitmap::kModeDisabled : UBitmap::kModePlainCopy);
    return true;
}

bool UBitmapDisplay::drawRect(const URect& r)
{
    if (!isVisible())
        return false;
    // An opaque bitmap covers the old frame by itself. With a transparent colour the old pixels
    // would show through, so the area is invalidated instead.
    if (!isOffscreenDrawn() && bitmap && !bitmap->hasTransparentColor())
        return draw(r);
    invalidateRect(r);
    return true;
}
