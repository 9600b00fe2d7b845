/*
 * Lets part of a larger bitmap pass for a bitmap of its own by shifting rectangles before handing
 * calls to the underlying bitmap. A section shifts by its fixed corner, a film strip by a
 * transform that setFrame() prepares for the current frame. The drawFrame functions take another
 * path: they work out a rectangle in the strip and give the port the strip itself, so the current
 * frame plays no part in them.
 */
#include "framework/gui/draw/UFilmStrip.h"

#include <algorithm>

#include "framework/gui/draw/UDrawDevice.h"

UBitmapSection::UBitmapSection(UBitmap* bitmap, const URect& section) : UDelegatedBitmap(bitmap), section(section) {}

// Only shifts and does not clip: with a section whose corner is (10, 20), the rectangle (0, 0, 5,
// 5) becomes (10, 20, 15, 25).
URect UBitmapSection::inside(const URect& r) const
{
    URect moved = r;
    moved.offset(section.left, section.top);
    return moved;
}

bool UBitmapSection::copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                                    int16_t mode)
{
    // Only the destination lies in this bitmap; the source is in device coordinates and stays as
    // it is. In draw() it is the other way round.
    return delegate->copyFromDevice(device, source, inside(destination), mode);
}

bool UBitmapSection::copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode)
{
    return delegate->copyFrom(source, sourcePart, inside(destinationPart), mode);
}

UBitmap* UBitmapSection::createPart(const URect& part) { return delegate->createPart(inside(part)); }

bool UBitmapSection::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    return delegate->draw(device, inside(source), destination, mode);
}

// The count is raised to at least 1 because it is a divisor, and because clampFrame() needs an
// upper bound that is not below 0. setFrame() runs last as it reads the strip, the count and the
// orientation.
UFilmStrip::UFilmStrip(UBitmap* bitmap, int32_t count, int32_t orientation, int32_t extra, int32_t frame)
    : strip(bitmap), frameCount(std::max(count, 1)), orientation(orientation), extra(extra)
{
    strip->addRef();
    setFrame(frame);
}

// The frames are the strip's: a copy shares it instead of copying pixels.
UFilmStrip::UFilmStrip(const UFilmStrip& other)
    : UBitmap(), strip(other.strip), frameCount(other.frameCount), orientation(other.orientation),
      currentFrame(other.currentFrame), extra(other.extra), transform(other.transform)
{
    strip->addRef();
}

UFilmStrip::~UFilmStrip() { strip->release(); }

// The division drops a remainder: a strip 100 wide with 3 frames has frames 33 wide, and its last
// column belongs to none.
int32_t UFilmStrip::getWidth() { return orientation == kSideBySide ? strip->getWidth() / frameCount : strip->getWidth(); }

int32_t UFilmStrip::getHeight()
{
    return orientation != kStacked ? strip->getHeight() : strip->getHeight() / frameCount;
}

int32_t UFilmStrip::clampFrame(int32_t frame) const { return std::clamp(frame, 0, frameCount - 1); }

void UFilmStrip::setFrame(int32_t frame)
{
    currentFrame = clampFrame(frame);
    // The reset makes the new offset count from the strip's origin, not from the frame shown
    // before. With 4 frames side by side in a width of 320, frame 2 gives an offset of (160, 0).
    transform.reset();
    if (sideBySide())
        transform.translate(UPoint(frameWidth() * currentFrame, 0));
    else
        transform.translate(UPoint(0, frameHeight() * currentFrame));
}

void UFilmStrip::getFrameRect(URect& out, int32_t frame)
{
    frame = clampFrame(frame);
    if (sideBySide()) {
        int32_t fw = frameWidth();
        out = URect(frame * fw, 0, (frame + 1) * fw, strip->getHeight());
    } else {
        int32_t fh = frameHeight();
        out = URect(0, frame * fh, strip->getWidth(), frame * fh + fh);
    }
}

void UFilmStrip::getFrameRectForValue(URect& out, float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    // Rounds to the nearest frame, so the first and last frames each cover half a step: with 5
    // frames, 0.6 gives 2.9 and frame 2, while 0.7 gives 3.3 and frame 3.
    getFrameRect(out, int32_t(float(frameCount - 1) * value + 0.5f));
}

void UFilmStrip::getFramesRect(URect& out, float fraction)
{
    // A fraction outside 0..1 (or not a number) shows no frame or all of them.
    float frames = float(frameCount) * fraction;
    // Rounds down, so a frame counts only when fully reached: 10 frames at 0.75 give 7. The limits
    // are tested as floats before the cast, since converting a value that is not a number or is
    // too large to an integer is undefined.
    int32_t n = frames >= float(frameCount) ? frameCount : frames > 0 ? int32_t(frames) : 0;
    if (sideBySide())
        out = URect(0, 0, n * frameWidth(), strip->getHeight());
    else
        out = URect(0, 0, strip->getWidth(), n * frameHeight());
}

void UFilmStrip::drawFrame(UDrawDevice* port, const UPoint& where, int32_t frame, int16_t mode)
{
    if (!port)
        return;
    URect source;
    getFrameRect(source, frame);
    // The destination takes the size of the source, so the frame is drawn unscaled with its top
    // left corner at the given point.
    port->drawBitmap(strip, source, URect(where, source.getWidth(), source.getHeight()), mode);
}

void UFilmStrip::drawFrameForValue(UDrawDevice* port, const UPoint& where, float value, int16_t mode)
{
    if (!port)
        return;
    URect source;
    getFrameRectForValue(source, value);
    port->drawBitmap(strip, source, URect(where, source.getWidth(), source.getHeight()), mode);
}

void UFilmStrip::drawFrames(UDrawDevice* port, const UPoint& where, float fraction)
{
    if (!port)
        return;
    URect source;
    getFramesRect(source, fraction);
    port->drawBitmap(strip, source, URect(where, source.getWidth(), source.getHeight()), kModePlainCopy);
}

// Relies on the transform that setFrame() left behind, so currentFrame must not be changed without
// it.
URect UFilmStrip::inStrip(const URect& r) const
{
    URect mapped = r;
    transform.transformRect(mapped);
    return mapped;
}

bool UFilmStrip::copyFromDevice(UPhysicalDrawDevice& device, const URect& source, const URect& destination,
                                int16_t mode)
{
    return strip->copyFromDevice(device, source, inStrip(destination), mode);
}

bool UFilmStrip::copyFrom(UBitmap* source, const URect& sourcePart, const URect& destinationPart, int16_t mode)
{
    return strip->copyFrom(source, sourcePart, inStrip(destinationPart), mode);
}

UBitmap* UFilmStrip::createPart(const URect& part) { return strip->createPart(inStrip(part)); }

bool UFilmStrip::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    return strip->draw(device, inStrip(source), destination, mode);
}
