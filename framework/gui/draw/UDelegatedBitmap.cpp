#include "framework/gui/draw/UDelegatedBitmap.h"

#include <algorithm>

#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UPhysicalDrawDevice.h"

UDelegatedBitmap::UDelegatedBitmap(UBitmap* bitmap) : delegate(bitmap) { delegate->addRef(); }

// The picture is the delegate's: a copy shares it instead of copying pixels.
UDelegatedBitmap::UDelegatedBitmap(const UDelegatedBitmap& other) : UBitmap(), delegate(other.delegate)
{
    size = other.size;
    delegate->addRef();
}

UDelegatedBitmap::~UDelegatedBitmap() { delegate->release(); }

void UDelegatedBitmap::setBitmap(UBitmap* bitmap)
{
    if (!bitmap)
        return;
    bitmap->addRef();
    delegate->release();
    delegate = bitmap;
}

bool UAnimatedBitmap::draw(UPhysicalDrawDevice& device, const URect& source, const URect& destination, int16_t mode)
{
    if (animation && animation->drawAnimated(device, source, destination))
        return true;
    return delegate->draw(device, source, destination, mode);
}

UDynamicBitmap::UDynamicBitmap(UBitmap* source, int32_t flags, const URect& centre)
    : UDelegatedBitmap(source), centre(centre), flags(flags), repeatVertically(flags & kRepeatVertically),
      repeatHorizontally(flags & kRepeatHorizontally)
{
    size = UPoint(source->getWidth(), source->getHeight());
}

bool UDynamicBitmap::draw(UPhysicalDrawDevice& device, const URect& s, const URect& d, int16_t mode)
{
    const int32_t w = size.x, h = size.y;
    const int32_t cl = centre.left, ct = centre.top, cr = centre.right, cb = centre.bottom;
    const int32_t l = std::max(s.left, cl), r = std::min(cr, s.right);
    const int32_t t = std::max(s.top, ct), b = std::min(cb, s.bottom);
    const int32_t x1 = d.left + l, x2 = d.right - (w - r);
    const int32_t y1 = d.top + t, y2 = d.bottom - (h - b);
    const int32_t m = d.getHeight() - ct - (h - b);
    UBitmap* picture = delegate;

    // Each piece is cut to the source part first; an empty one draws nothing.
    auto cut = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, URect& piece) {
        piece = URect(left, top, right, bottom);
        return piece.intersect(s);
    };
    auto unscaled = [&](const URect& piece, int32_t x, int32_t y) {
        picture->draw(device, piece, URect(x, y, x + piece.getWidth(), y + piece.getHeight()), mode);
    };
    auto stretched = [&](const URect& piece, const URect& into) { device.drawBitmap(picture, piece, into, mode); };

    URect piece;
    if (s.top <= ct) {
        int32_t tb = m < 0 ? ct + m : ct;
        if (cut(0, 0, cl, tb, piece))
            unscaled(piece, d.left, d.top);
        if (cut(cl, 0, cr, tb, piece)) {
            if (repeatHorizontally)
                tileBitmapPartHorizontally(device, picture, piece, URect(x1, d.top, x2, d.top + piece.getHeight()),
                                           piece.left - cl, mode, false);
            else
                stretched(piece, URect(x1, d.top, x2, y1));
        }
        if (cut(cr, 0, w, tb, piece))
            unscaled(piece, x2, d.top);
    }
    if (s.top <= cb && ct <= s.bottom && m > 0) {
        if (cut(0, ct, cl, cb, piece)) {
            if (repeatVertically)
                tileBitmapPartVertically(device, picture, piece, URect(d.left, y1, d.left + piece.getWidth(), y2),
                                         piece.top - ct, mode, false);
            else
                stretched(piece, URect(d.left, y1, x1, y2));
        }
        if (cut(cl, ct, cr, cb, piece)) {
            URect into(x1, y1, x2, y2);
            if (repeatHorizontally && repeatVertically)
                tileBitmapPart(device, picture, piece, into, piece.left - cl, piece.top - ct, mode);
            else if (repeatHorizontally)
                tileBitmapPartHorizontally(device, picture, piece, into, piece.left - cl, mode, true);
            else if (repeatVertically)
                tileBitmapPartVertically(device, picture, piece, into, piece.top - ct, mode, true);
            else
                stretched(piece, into);
        }
        if (cut(cr, ct, w, cb, piece)) {
            if (repeatVertically)
                tileBitmapPartVertically(device, picture, piece, URect(x2, y1, x2 + piece.getWidth(), y2),
                                         piece.top - ct, mode, false);
            else
                stretched(piece, URect(x2, y1, d.right, y2));
        }
    }
    if (cb <= s.bottom) {
        if (cut(0, cb, cl, h, piece))
            unscaled(piece, d.left, y2);
        if (cut(cl, cb, cr, h, piece)) {
            if (repeatHorizontally)
                tileBitmapPartHorizontally(device, picture, piece, URect(x1, y2, x2, y2 + piece.getHeight()),
                                           piece.left - cl, mode, false);
            else
                stretched(piece, URect(x1, y2, x2, d.bottom));
        }
        if (cut(cr, cb, w, h, piece))
            unscaled(piece, x2, y2);
    }
    return true;
}
