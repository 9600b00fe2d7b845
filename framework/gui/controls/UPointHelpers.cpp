#include "framework/gui/controls/UPointHelpers.h"

#include <cmath>

FTypes::Point& makePoint(FTypes::Point& p, int32_t x, int32_t y)
{
    p.x = x;
    p.y = y;
    return p;
}

bool clampPointToRect(FTypes::Point& p, const FTypes::Rect& r)
{
    if (p.x < r.left)
        p.x = r.left;
    if (p.x > r.right)
        p.x = r.right;
    if (p.y < r.top)
        p.y = r.top;
    if (p.y > r.bottom)
        p.y = r.bottom;
    return true;
}

bool isPointInRect(const FTypes::Point& p, const FTypes::Rect& r) { return r.contains(p); }

double pointDistance(const FTypes::Point& a, const FTypes::Point& b)
{
    const double dx = double(int64_t(a.x) - int64_t(b.x));
    const double dy = double(int64_t(a.y) - int64_t(b.y));
    return std::sqrt(dx * dx + dy * dy);
}
