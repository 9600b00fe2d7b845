/*
 * Converts drawing coordinates to the port's and back, in integers only. Both directions read the
 * same four public fields, so a change to one of them affects each later conversion. reset returns
 * to the neutral state, offset 0 and zoom 1.
 */
#pragma once
// The mapping of a draw port: integer zoom first, then the origin offset.

#include "framework/gui/draw/URect.h"

class UTransform2D : public CmObject
{
    CM_DECLARE_CLASS(UTransform2D, CmObject)
public:
    int32_t originX = 0, originY = 0;
    int32_t zoomX = 1, zoomY = 1;

    UTransform2D() = default;
    explicit UTransform2D(const UPoint& origin) : originX(origin.x), originY(origin.y) {}
    UTransform2D(const UTransform2D& other) = default;
    UTransform2D& operator=(const UTransform2D& other) = default;

    // The delta is added as it is, not multiplied by the zoom, so it counts in target units.
    void translate(const UPoint& delta)
    {
        originX += delta.x;
        originY += delta.y;
    }
    // A factor of 0 would make the reverse mapping divide by zero: it is ignored.
    void scaleBy(const UPoint& factors)
    {
        if (factors.x != 0)
            zoomX *= factors.x;
        if (factors.y != 0)
            zoomY *= factors.y;
    }
    void reset() { originX = originY = 0, zoomX = zoomY = 1; }

    // With zoomX 2 and originX 10, x = 5 becomes 5 * 2 + 10 = 20.
    void transformPoint(UPoint& p) const
    {
        p.x = (zoomX == 1 ? p.x : p.x * zoomX) + originX;
        p.y = (zoomY == 1 ? p.y : p.y * zoomY) + originY;
    }
    void transformRect(URect& r) const
    {
        r.left = (zoomX == 1 ? r.left : r.left * zoomX) + originX;
        r.right = (zoomX == 1 ? r.right : r.right * zoomX) + originX;
        r.top = (zoomY == 1 ? r.top : r.top * zoomY) + originY;
        r.bottom = (zoomY == 1 ? r.bottom : r.bottom * zoomY) + originY;
    }
    // Undoes the steps in reverse, offset first: 20 gives (20 - 10) / 2 = 5. The division drops
    // the remainder, so 21 gives 5 too.
    void inverseTransformPoint(UPoint& p) const
    {
        p.x = zoomX == 1 ? p.x - originX : (p.x - originX) / zoomX;
        p.y = zoomY == 1 ? p.y - originY : (p.y - originY) / zoomY;
    }
    void inverseTransformRect(URect& r) const
    {
        UPoint a(r.left, r.top), b(r.right, r.bottom);
        inverseTransformPoint(a);
        inverseTransformPoint(b);
        r.left = a.x, r.top = a.y, r.right = b.x, r.bottom = b.y;
    }
};
