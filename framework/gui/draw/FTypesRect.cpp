/*
 * Integer arithmetic on rectangles, mostly changing the rectangle in place. The movers keep the
 * size and go through offset where they can, the insets change the size, and the set operations
 * keep their result a single rectangle. Line clipping rests on outcode, which tells on which sides
 * of the rectangle a point lies.
 */
#include "framework/gui/draw/FTypesRect.h"

#include <algorithm>
#include <cmath>

namespace FTypes {

void Rect::offset(int32_t dx, int32_t dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void Rect::moveTo(const Point& p)
{
    offset(p.x - left, p.y - top);
}

void Rect::insetBy(int32_t dx, int32_t dy)
{
    // Negative amounts enlarge the rectangle. Nothing stops the edges from crossing: an inset of 6
    // on a width of 10 leaves left beyond right, which isEmpty reports as empty.
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

void Rect::insetSides(int32_t l, int32_t t, int32_t r, int32_t b)
{
    left += l;
    top += t;
    right -= r;
    bottom -= b;
}

void Rect::centerHorizontallyIn(const Rect& o)
{
    int32_t newLeft = o.left + (o.right - o.left - (right - left)) / 2;
    // The right edge must move first, while left still holds the old position. A width of 50
    // centred in 0 to 101 gets left 25 and right 75, as the odd half is cut off.
    right += newLeft - left;
    left = newLeft;
}

void Rect::centerVerticallyIn(const Rect& o)
{
    int32_t newTop = o.top + (o.bottom - o.top - (bottom - top)) / 2;
    bottom += newTop - top;
    top = newTop;
}

void Rect::centerIn(const Rect& o)
{
    centerHorizontallyIn(o);
    centerVerticallyIn(o);
}

bool Rect::moveInside(const Rect& o)
{
    // A rectangle that is too large is refused unchanged. One that fits needs at most one shift
    // per axis: 90 to 110 within 0 to 100 becomes 80 to 100.
    if (right - left > o.right - o.left || bottom - top > o.bottom - o.top)
        return false;
    if (left < o.left)
        offset(o.left - left, 0);
    else if (right > o.right)
        offset(o.right - right, 0);
    if (top < o.top)
        offset(0, o.top - top);
    else if (bottom > o.bottom)
        offset(0, o.bottom - bottom);
    return true;
}

bool Rect::intersect(const Rect& o)
{
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::min(right, o.right);
    bottom = std::min(bottom, o.bottom);
    // Crossed edges collapse to zero size: 0 to 10 with 20 to 30 ends as 20 to 20. Rectangles that
    // only touch also give false, unlike in getIntersection.
    if (bottom < top)
        bottom = top;
    if (right < left)
        right = left;
    return right > left && bottom > top;
}

bool Rect::join(const Rect& o)
{
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return !isEmpty();
}

void Rect::subtract(const Rect& o)
{
    if (o.containsRect(*this)) {
        *this = Rect();
        return;
    }
    int32_t il = std::max(left, o.left), it = std::max(top, o.top);
    int32_t ir = std::min(right, o.right), ib = std::max(std::min(bottom, o.bottom), it);
    if (!(ir > il && ib > it))
        return;
    // A strip can be cut off only where the other rectangle spans the full width or height; a
    // bitten corner leaves everything as it is. A full-width band from 40 to 60 in a height of 100
    // keeps the part above, 0 to 40.
    if (ir - il >= right - left) {
        if (it > top)
            bottom = it;
        else if (ib < bottom)
            top = ib;
    }
    if (ib - it >= bottom - top) {
        if (il > left)
            right = il;
        else if (ir < right)
            left = ir;
    }
}

bool Rect::overlapsHorizontally(const Rect& o) const
{
    return std::min(right, o.right) >= std::max(left, o.left);
}

bool Rect::overlapsVertically(const Rect& o) const
{
    return std::min(bottom, o.bottom) >= std::max(top, o.top);
}

bool Rect::getIntersection(const Rect& o, Rect& out) const
{
    out = Rect(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
    // Touching edges count, so the result may be true with a width or height of zero.
    if (out.right >= out.left && out.bottom >= out.top)
        return true;
    out = Rect();
    return false;
}

void Rect::clampPoint(Point& p) const
{
    // The result may lie on the right or bottom edge, which contains does not accept.
    p.x = std::min(std::max(p.x, left), right);
    p.y = std::min(std::max(p.y, top), bottom);
}

int16_t Rect::outcode(const Point& p) const
{
    int16_t code = 0;
    if (p.y > bottom)
        code |= 1;
    if (p.y < top)
        code |= 2;
    if (p.x > right)
        code |= 4;
    if (p.x < left)
        code |= 8;
    return code;
}

bool Rect::clipLine(Point& a, Point& b) const
{
    int16_t ca = outcode(a), cb = outcode(b);
    if (!ca && !cb)
        return true;
    // A shared bit puts both ends beyond the same edge, so the segment cannot cross the rectangle.
    if (ca & cb)
        return false;
    // Callers clip only segments whose ends differ in both x and y.
    if (a.x == b.x || a.y == b.y)
        return false;
    // Both differences are nonzero here, so the slope can be divided by. In a square from 0 to
    // 100, the line from -50, 0 to 50, 100 has k 1 and m 50, and its first end moves to 0, 50.
    double k = double(b.y - a.y) / double(b.x - a.x);
    double m = a.y - k * a.x;
    auto move = [&](Point& p, int16_t code) {
        if (code & 1) {
            p.y = bottom;
            p.x = int32_t(std::trunc((bottom - m) / k));
        } else if (code & 2) {
            p.y = top;
            p.x = int32_t(std::trunc((top - m) / k));
        } else if (code & 4) {
            p.x = right;
            p.y = int32_t(std::trunc(right * k + m));
        } else if (code & 8) {
            p.x = left;
            p.y = int32_t(std::trunc(left * k + m));
        }
    };
    // Each pass moves one end to one edge, so an end beyond a corner may need two. The bound ends
    // the loop if truncation keeps a point outside; on false the points may already have been
    // moved.
    for (int guard = 0; guard < 8; ++guard) {
        if (ca) {
            move(a, ca);
            ca = outcode(a);
        } else {
            move(b, cb);
            cb = outcode(b);
        }
        if (!ca && !cb)
            return true;
        if (ca & cb)
            return false;
    }
    return false;
}

} // namespace FTypes
