// Point and rectangle helpers: edges, clamping (inclusive edges, the later
// step winning for reversed rectangles) and distances of far points.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/gui/controls/UPointHelpers.h"

namespace pointhelperstest {

using FTypes::Point;
using FTypes::Rect;

TEST(PointHelpers, InsideAndClamped)
{
    const Rect r(10, 20, 30, 40);
    struct Case
    {
        Point p;
        bool inside;
        Point clamped;
    };
    for (const Case& c : std::vector<Case>{{{10, 20}, true, {10, 20}},
                                           {{29, 39}, true, {29, 39}},
                                           {{30, 25}, false, {30, 25}},
                                           {{15, 40}, false, {15, 40}},
                                           {{50, 60}, false, {30, 40}},
                                           {{-5, 0}, false, {10, 20}}}) {
        EXPECT_EQ(isPointInRect(c.p, r), c.inside) << c.p.x << "," << c.p.y;
        Point q = c.p;
        EXPECT_TRUE(clampPointToRect(q, r));
        EXPECT_EQ(q, c.clamped) << c.p.x << "," << c.p.y;
    }
    // Reversed: every point ends at right and bottom.
    Point q(15, 25);
    clampPointToRect(q, Rect(30, 40, 10, 20));
    EXPECT_EQ(q, Point(10, 20));
    EXPECT_FALSE(isPointInRect(Point(5, 5), Rect(5, 5, 5, 9)));
    Point made;
    EXPECT_EQ(&makePoint(made, 3, 4), &made);
    EXPECT_EQ(made, Point(3, 4));
}

TEST(PointHelpers, Distances)
{
    EXPECT_EQ(pointDistance(Point(0, 0), Point(3, 4)), 5.0);
    EXPECT_EQ(pointDistance(Point(7, 7), Point(7, 7)), 0.0);
    // Far apart: the differences do not overflow 32 bits.
    const Point a(INT32_MAX, INT32_MIN), b(INT32_MIN, INT32_MAX);
    const double d = std::sqrt(2.0) * 4294967295.0;
    EXPECT_DOUBLE_EQ(pointDistance(a, b), d);
    EXPECT_EQ(pointDistance(a, b), pointDistance(b, a));
}

} // namespace pointhelperstest
