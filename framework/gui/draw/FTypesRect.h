#pragma once
// The plain geometry records of the GUI toolkit and their arithmetic. Right and
// bottom are exclusive for the point test; the overlap tests, containment of
// rectangles, clamping and line clipping use closed bounds (touching counts).

#include <cstdint>

#include "platform/draw/Bitmap.h"

namespace FTypes {

struct Point
{
    int32_t x = 0;
    int32_t y = 0;

    constexpr Point() = default;
    constexpr Point(int32_t x, int32_t y) : x(x), y(y) {}
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }
};

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr Rect() = default;
    constexpr Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    constexpr Rect(int32_t width, int32_t height) : right(width), bottom(height) {}
    constexpr Rect(const Point& a, const Point& b) : left(a.x), top(a.y), right(b.x), bottom(b.y) {}
    constexpr Rect(const Point& p, int32_t width, int32_t height)
        : left(p.x), top(p.y), right(p.x + width), bottom(p.y + height)
    {
    }

    void assign(const Rect& other) { *this = other; }
    Rect& copyTo(Rect& other) const
    {
        other = *this;
        return other;
    }
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const Rect& o) const { return !(*this == o); }

    int32_t getWidth() const { return right - left; }
    int32_t getHeight() const { return bottom - top; }

    void offset(int32_t dx, int32_t dy);
    void offsetBy(const Point& p) { offset(p.x, p.y); }
    void moveTo(const Point& p);
    void inset(int32_t d) { insetBy(d, d); }
    void insetBy(int32_t dx, int32_t dy);
    void insetSides(int32_t l, int32_t t, int32_t r, int32_t b);
    void centerIn(const Rect& other);
    void centerHorizontallyIn(const Rect& other);
    void centerVerticallyIn(const Rect& other);
    bool moveInside(const Rect& other);
    bool intersect(const Rect& other);
    bool join(const Rect& other);
    void subtract(const Rect& other);

    bool isEmpty() const { return left >= right || top >= bottom; }
    bool contains(const Point& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    bool containsPoints(const Point& a, const Point& b) const { return contains(a) && contains(b); }
    bool containsRect(const Rect& o) const
    {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
    bool intersects(const Rect& o) const { return overlapsHorizontally(o) && overlapsVertically(o); }
    bool overlapsHorizontally(const Rect& o) const;
    bool overlapsVertically(const Rect& o) const;

    bool getIntersection(const Rect& other, Rect& out) const;
    void clampPoint(Point& p) const;
    int16_t outcode(const Point& p) const;
    bool clipLine(Point& a, Point& b) const;
    // Clips copies of the points; the caller's points stay.
    bool clipLineCopy(Point a, Point b) const { return clipLine(a, b); }
};

// The one crossing between the toolkit's rectangles (and so URect) and the
// platform's: both keep left, top, right, bottom with right and bottom excluded.
inline Rect fromNative(const platform::IRect& r) { return Rect(r.left, r.top, r.right, r.bottom); }
inline platform::IRect toNative(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

} // namespace FTypes
