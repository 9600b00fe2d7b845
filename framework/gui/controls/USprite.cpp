/*
 * Draws a rectangle that follows the mouse, keeping the port's pixels under it in a bitmap so that
 * they can be put back. show() saves and draws, hide() restores, and moveTo() either hides,
 * repositions and shows again or, with kTwoBitmaps, restores and saves only the strips that
 * changed. The saved pixels belong to the current rect, so rect and background have to change
 * together.
 */
#include "framework/gui/controls/USprite.h"

#include <utility>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"
#include "framework/gui/window/UDrawPort.h"

namespace spritebands {

// Splits A against B into the part both share and at most two bands of A
// outside B: one across A's width on the side B leaves vertically, one beside
// the shared part on the side it leaves horizontally. Both rectangles have
// the same size.
void split(const URect& a, const URect& b, URect& band1, URect& band2, URect& overlap)
{
    // Equal positions give empty bands and a full overlap. Rectangles that do not meet also leave
    // here with that result, so moveWithTwoBitmaps() rules them out before it calls.
    band1 = band2 = URect();
    overlap = a;
    if (!a.intersects(b) || (a.left == b.left && a.top == b.top))
        return;
    if (b.top < a.top) {
        band1 = URect(a.left, b.bottom, a.right, a.bottom);
        if (b.left < a.left) {
            band2 = URect(b.right, a.top, a.right, b.bottom);
            overlap = URect(a.left, a.top, b.right, b.bottom);
        } else {
            band2 = URect(a.left, a.top, b.left, b.bottom);
            overlap = URect(b.left, a.top, a.right, b.bottom);
        }
    } else {
        // With A (0,0,100,50) and B (30,10,130,60), band1 is (0,0,100,10), band2 (0,10,30,50) and
        // the overlap (30,10,100,50): areas 1000, 1200 and 2800, together A's 5000. Equal tops
        // leave band1 without height.
        band1 = URect(a.left, a.top, a.right, b.top);
        if (b.left < a.left) {
            band2 = URect(b.right, b.top, a.right, a.bottom);
            overlap = URect(a.left, b.top, b.right, a.bottom);
        } else {
            band2 = URect(a.left, b.top, b.left, a.bottom);
            overlap = URect(b.left, b.top, a.right, a.bottom);
        }
    }
}

URect relativeTo(URect r, const URect& origin)
{
    r.offset(-origin.left, -origin.top);
    return r;
}

// Copies a part of the port's device (port coordinates) into the bitmap.
void copyFromPort(UDrawPort& port, UBitmap* bitmap, const URect& part, const URect& destination)
{
    auto* device = cmCast<UPhysicalDrawDevice>(port.getDevice());
    if (!device || !bitmap || part.isEmpty())
        return;
    URect source = part;
    // Only the source goes through the port's transform; the destination is already in the
    // bitmap's own coordinates.
    port.getTransform().transformRect(source);
    bitmap->copyFromDevice(*device, source, destination, 0);
}

} // namespace spritebands


USprite::USprite(UWindow*, const URect& r, int32_t f, DrawFunction function, const UPoint& mouse, void* data)
    : draw(function), rect(r), grabOffset(mouse.x - r.left, mouse.y - r.top), userData(data), flags(f)
{
    makeBitmaps();
}

USprite::USprite(const USprite& other)
    : CmObject(), draw(other.draw), rect(other.rect), grabOffset(other.grabOffset), lastPoint(other.lastPoint),
      shown(other.shown), userData(other.userData), flags(other.flags)
{
    // Each sprite deletes its own bitmaps: a copy gets copies.
    if (other.background)
        background = new (std::nothrow) UBitmap(*other.background);
    if (other.secondBackground)
        secondBackground = new (std::nothrow) UBitmap(*other.secondBackground);
}

USprite::~USprite()
{
    if (background)
        background->release();
    if (secondBackground)
        secondBackground->release();
}

void USprite::makeBitmaps()
{
    // A bitmap that cannot be made leaves its slot null: without the first, show() draws nothing,
    // and without the second, moveTo() takes the plain path. Saved pixels are not carried over.
    for (UBitmap** slot : {&background, &secondBackground}) {
        if (*slot)
            (*slot)->release();
        *slot = nullptr;
        if (slot == &secondBackground && !(flags & kTwoBitmaps))
            continue;
        auto* bitmap = new (std::nothrow) UBitmap(rect.getWidth(), rect.getHeight());
        if (bitmap && !bitmap->createNative()) {
            bitmap->release();
            bitmap = nullptr;
        }
        *slot = bitmap;
    }
}

void USprite::setSize(const UPoint& size)
{
    if (size.x == rect.getWidth() && size.y == rect.getHeight())
        return;
    // The new bitmaps hold none of the pixels saved before, so hide a shown sprite before resizing
    // it.
    rect.right = rect.left + size.x;
    rect.bottom = rect.top + size.y;
    makeBitmaps();
}

void USprite::setPosition(const UPoint& mouse)
{
    if (mouse == lastPoint)
        return;
    lastPoint = mouse;
    // The grabbed spot stays under the mouse: a left edge of 100 grabbed at x 110 gives an offset
    // of 10, and a mouse at 150 puts the edge at 140.
    rect.moveTo(UPoint(mouse.x - grabOffset.x, mouse.y - grabOffset.y));
}

void USprite::drawSprite(UDrawPort& port, const URect& clip)
{
    if (!draw)
        return;
    URect saved;
    port.getClipRect(saved);
    port.setClipRect(clip);
    draw(port, *this);
    port.setClipRect(saved);
}

void USprite::show(UDrawPort& port, const URect& update)
{
    // Set ahead of the early returns, so a sprite that is wholly clipped away still counts as
    // shown and moveTo() draws it once it comes into view.
    shown = true;
    if (!background)
        return;
    URect r = rect, clip;
    r.intersect(update);
    port.getClipRect(clip);
    r.intersect(clip);
    if (r.isEmpty())
        return;
    // Saving has to come before drawing, or the bitmap would hold the sprite's own pixels and
    // hide() would paint them back.
    spritebands::copyFromPort(port, background, r, spritebands::relativeTo(r, rect));
    drawSprite(port, r);
}

void USprite::hide(UDrawPort& port)
{
    if (!shown)
        return;
    shown = false;
    if (background)
        port.drawBitmap(background, URect(0, 0, rect.getWidth(), rect.getHeight()), rect, UBitmap::kModePlainCopy);
}

void USprite::moveTo(UDrawPort& port, const UPoint& mouse)
{
    if (mouse == lastPoint)
        return;
    if ((flags & kTwoBitmaps) && moveWithTwoBitmaps(port, mouse))
        return;
    const bool wasShown = shown;
    // hide() restores at rect, so it must run before setPosition() changes it.
    if (shown)
        hide(port);
    setPosition(mouse);
    if (wasShown)
        show(port, rect);
}

bool USprite::moveWithTwoBitmaps(UDrawPort& port, const UPoint& mouse)
{
    // The target is worked out in a local, so a false answer leaves the sprite untouched for
    // moveTo() to fall back on.
    URect next = rect;
    next.moveTo(UPoint(mouse.x - grabOffset.x, mouse.y - grabOffset.y));
    // Only a shown sprite has pixels to carry over.
    if (!shown || !background || !secondBackground || !next.intersects(rect))
        return false;
    URect oldBand1, oldBand2, oldOverlap, newBand1, newBand2, newOverlap;
    spritebands::split(rect, next, oldBand1, oldBand2, oldOverlap);
    spritebands::split(next, rect, newBand1, newBand2, newOverlap);
    for (const URect* band : {&oldBand1, &oldBand2})
        if (!band->isEmpty())
            port.drawBitmap(background, spritebands::relativeTo(*band, rect), *band, UBitmap::kModePlainCopy);
    // The port still shows the sprite in the shared part, so the true pixels come from the old
    // bitmap. After a move by (30,10), what was saved at (30,10) lands at (0,0).
    if (!oldOverlap.isEmpty())
        secondBackground->copyFrom(background, spritebands::relativeTo(oldOverlap, rect),
                                   spritebands::relativeTo(oldOverlap, next), 0);
    // These bands lie outside the old rectangle, so the port shows the real background there.
    for (const URect* band : {&newBand1, &newBand2})
        spritebands::copyFromPort(port, secondBackground, *band, spritebands::relativeTo(*band, next));
    std::swap(background, secondBackground);
    lastPoint = mouse;
    rect = next;
    URect clip;
    port.getClipRect(clip);
    clip.intersect(rect);
    // The shared part was not restored on the port, so the draw function paints over its earlier
    // pixels there.
    drawSprite(port, clip);
    return true;
}
