/*
 * Draws knobs from bitmaps and leaves the value and the tracking to UKnob. The first class puts
 * its handle at a given point, or turns it there through a scratch buffer, and remembers that
 * point so that the next erase restores only the patch beneath. The second paints a film strip
 * frame over the whole knob, so it has nothing to erase. Both hold references on their bitmaps for
 * as long as they live.
 */
#include "framework/gui/controls/UBitmapKnob.h"

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace {

constexpr int32_t kKnobWhite = 1;
constexpr int32_t kKnobValueFont = 5;

} // namespace

// ---- UBitmapKnob ----

UBitmapKnob::UBitmapKnob(const URect& size, int16_t s, int32_t initial, int32_t minimum, int32_t maximum,
                         UBitmap* h, UBitmap* b, const UPoint& o)
    : UKnob(size, s, initial, minimum, maximum), offset(o)
{
    initBitmaps(h, b);
}

UBitmapKnob::UBitmapKnob(const URect& size, int16_t s, UValue* v, UBitmap* h, UBitmap* b, const UPoint& o)
    : UKnob(size, s, v), offset(o)
{
    initBitmaps(h, b);
}

// The copy shares the rotation buffer instead of making its own. That works because
// drawRotatedHandle() refills the buffer before each use and keeps nothing in it between draws.
UBitmapKnob::UBitmapKnob(const UBitmapKnob& other)
    : UKnob(other), rotationBuffer(cmHold(other.rotationBuffer)), handle(cmHold(other.handle)),
      background(cmHold(other.background)), offset(other.offset)
{
}

UBitmapKnob::~UBitmapKnob()
{
    cmDrop(rotationBuffer);
    cmDrop(handle);
    cmDrop(background);
}

void UBitmapKnob::initBitmaps(UBitmap* handleBitmap, UBitmap* backgroundBitmap)
{
    handle = cmHold(handleBitmap);
    background = cmHold(backgroundBitmap);
    // Without a handle the radius stays as UKnob set it, no buffer is made and drawHandle() falls
    // back to the base drawing. With one, a knob 40 wide and a handle 10 wide give a radius of 15.
    if (!handle)
        return;
    // The handle's top-left corner runs on the circle, so the handle stays inside the knob.
    radius = (getWidth() - handle->getWidth()) / 2;
    if (style & kRotateHandle) {
        rotationBuffer = new UDIBitmap(UPoint(handle->getWidth(), handle->getHeight()), 24, nullptr);
        // Drawn keyed on its white, not blended whole.
        rotationBuffer->setBlendAlpha(-1);
    }
}

void UBitmapKnob::copyBackground(UDrawPort& port, const URect& r)
{
    if (!background)
        return;
    // A skin's offset may point past the bitmap: only its picture is read.
    URect source = r, destination = r;
    // Only the source moves by the offset; the destination stays in the knob's own coordinates.
    source.offset(offset.x, offset.y);
    if (background->cutToPicture(source, destination))
        port.drawBitmap(background, source, destination, UBitmap::kModePlainCopy);
}

void UBitmapKnob::eraseHandle(UDrawPort& port, bool force)
{
    if ((getFlags() & kAttachBottom) && !force)
        return;
    // An x of -1 stands for no recorded handle position; then, as when there is no handle bitmap,
    // the whole background is restored instead of one patch.
    if (handle && lastHandlePoint.x != -1) {
        const UPoint& p = lastHandlePoint;
        copyBackground(port, URect(p.x, p.y, p.x + handle->getWidth() + 1, p.y + handle->getHeight() + 1));
        return;
    }
    drawBackground(port, force);
}

void UBitmapKnob::drawBackground(UDrawPort& port, bool force)
{
    if ((getFlags() & kAttachBottom) && !force)
        return;
    copyBackground(port, URect(0, 0, getWidth(), getHeight()));
}

void UBitmapKnob::drawRotatedHandle(UDrawPort& port, const UPoint& point)
{
    const int64_t minimum = value->getMin(), maximum = value->getMax();
    // A value without a range has no angle: the handle is shown as it stands.
    if (maximum == minimum || !rotationBuffer) {
        port.drawBitmapAt(handle, point, UBitmap::kModeTransparent);
        return;
    }
    // The minimum lands on kDialStart and the maximum on kDialStart + kDialSweep. For a range of 0
    // to 100, value 25 adds a quarter of the sweep. The subtraction is done in 64 bits, so a range
    // that spans most of int32 does not overflow.
    const float angle =
        float(float(int64_t(value->getValue()) - minimum) * (kDialSweep / float(maximum - minimum))) +
        kDialStart;
    // The turn reads 24-bit pixels: the handle is laid on white first, so
    // whatever of it is see-through stays out of the buffer's picture too.
    const UColor white = UColor::standard(kKnobWhite);
    const URect all(0, 0, handle->getWidth(), handle->getHeight());
    auto* picture = new UDIBitmap(UPoint(all.right, all.bottom), 24, nullptr);
    picture->fill(white);
    {
        // The inner scope ends the offscreen before the picture is read by the rotation and
        // released.
        UOffscreen into(picture);
        into.drawBitmap(handle, all, all, UBitmap::kModePlainCopy);
    }
    // White wipes out the previous turn, whose corners would otherwise remain around the new one.
    rotationBuffer->fill(white);
    rotationBuffer->drawRotated(picture, angle);
    picture->release();
    rotationBuffer->setTransparentColor(white);
    // The pixels have just changed, so an existing mask has to be brought in line with the new
    // picture before the keyed draw.
    if (rotationBuffer->hasMask())
        rotationBuffer->updateMask(rotationBuffer, white);
    port.drawBitmapAt(rotationBuffer, point, UBitmap::kModeTransparent);
}

void UBitmapKnob::drawHandle(UDrawPort& port, const UPoint& point)
{
    if (!handle) {
        UKnob::drawHandle(port, point);
    } else {
        if (style & kRotateHandle)
            drawRotatedHandle(port, point);
        else
            port.drawBitmapAt(handle, point, UBitmap::kModeTransparent);
        // eraseHandle() relies on this point to find the patch to restore, so it has to be
        // recorded whenever the handle bitmap is drawn.
        lastHandlePoint = point;
    }
    // The text comes last so that it lies on top of the handle.
    if (!(style & kShowValue))
        return;
    FString text;
    value->toString(text);
    UScheme* scheme = UScheme::getCurrent();
    UFont font = scheme ? scheme->getFont(kKnobValueFont) : UFont();
    font.setColor(UColor::standard(kKnobWhite));
    port.setFont(font);
    port.drawStringAligned(text.text(), URect(2, 1, getWidth(), getHeight()), 0, 0);
}

// ---- UAnimatedKnob ----

UAnimatedKnob::UAnimatedKnob(const URect& size, int16_t s, UValue* v, UFilmStrip* strip)
    : UKnob(size, s, v), filmStrip(cmHold(strip))
{
}

UAnimatedKnob::UAnimatedKnob(const UAnimatedKnob& other) : UKnob(other), filmStrip(cmHold(other.filmStrip))
{
}

UAnimatedKnob::~UAnimatedKnob() { cmDrop(filmStrip); }

void UAnimatedKnob::drawHandle(UDrawPort& port, const UPoint& point)
{
    // The frame follows the normalized value and starts at the knob's corner; the handle point
    // plays no part in the picture and is only recorded.
    if (filmStrip)
        filmStrip->drawFrameForValue(&port, UPoint(0, 0), value->getIValue2()->getNormalized(),
                                     UBitmap::kModePlainCopy);
    lastHandlePoint = point;
}
