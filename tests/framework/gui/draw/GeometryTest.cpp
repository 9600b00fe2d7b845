/*
 * Pins down the arithmetic and the stored forms of rectangles, points and polygons. FTypes::Rect
 * and FTypes::Point carry the plain calculations; URect and UPoint add saving, loading and
 * attributes, and UPolygon adds growing storage with bounds kept beside it. The archive tests
 * write to a memory stream, look at its raw integers, then rewind it and load, so the order of the
 * fields is checked as well as the round trip. Results are compared through the plain base types,
 * by value.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/gui/draw/UPolygon.h"
#include "framework/gui/draw/URect.h"

using FTypes::Point;
using FTypes::Rect;

namespace {

// Copies the whole stream as 32-bit integers in the machine's byte order; one to three bytes left
// over at the end would be dropped.
std::vector<int32_t> intsOf(FMemoryStream& s)
{
    std::vector<int32_t> out(size_t(s.getSize() / 4));
    std::memcpy(out.data(), s.getData(), out.size() * 4);
    return out;
}

TEST(Rect, TestsUseTheirOwnBounds)
{
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    // contains() leaves out the right and bottom edges, while outcode() below counts them as
    // inside. The two must not be exchanged: (10, 10) is not contained, yet its outcode is 0.
    EXPECT_FALSE(r.contains(Point(10, 5)));
    EXPECT_FALSE(r.contains(Point(5, 10)));
    EXPECT_EQ(r.outcode(Point(10, 10)), 0); // closed bounds
    // Bit 1 stands for x left of the rectangle and bit 8 for y below it, so (-1, 11) gives 9.
    EXPECT_EQ(r.outcode(Point(-1, 11)), 1 | 8);
    Point p(15, -3);
    r.clampPoint(p);
    EXPECT_EQ(p, Point(10, 0));
    Rect touching(10, 0, 20, 10), out;
    // Rectangles that share just an edge count as intersecting, and getIntersection() returns true
    // with a result of width 0. The in-place intersect() computes the same rectangle but returns
    // false because it is empty.
    EXPECT_TRUE(r.intersects(touching));
    EXPECT_TRUE(r.getIntersection(touching, out));
    EXPECT_EQ(out, Rect(10, 0, 10, 10));
    Rect copy = r;
    EXPECT_FALSE(copy.intersect(touching));
    EXPECT_EQ(copy, Rect(10, 0, 10, 10));
    EXPECT_FALSE(r.getIntersection(Rect(20, 20, 30, 30), out));
    // Apart, the result is reset to the default rectangle, not left at the value of the earlier
    // call.
    EXPECT_EQ(out, Rect());
    EXPECT_TRUE(Rect(0, 0, 10, 10).containsRect(Rect(0, 0, 10, 10)));
}

TEST(Rect, ArithmeticTable)
{
    using Op = void (*)(Rect&);
    struct Row
    {
        const char* what;
        Rect start;
        Op op;
        Rect expected;
    };
    // Some results are easy to get wrong. Intersecting rectangles that lie apart collapses right
    // and bottom onto the larger left and top, 20. Joining to an empty rectangle still includes
    // its corner at (0, 0). Centring truncates toward zero: (11 - 4) / 2 gives 3 and (1 - 4) / 2
    // gives -1. Subtracting changes the rectangle only if what remains is a single rectangle, so a
    // hole in the middle leaves it as it was.
    const Row rows[] = {
        {"intersect apart", {0, 0, 10, 10}, [](Rect& r) { r.intersect(Rect(20, 20, 30, 30)); }, {20, 20, 20, 20}},
        {"join empty", {0, 0, 0, 0}, [](Rect& r) { r.join(Rect(5, 5, 10, 10)); }, {0, 0, 10, 10}},
        {"center", {0, 0, 4, 4}, [](Rect& r) { r.centerIn(Rect(0, 0, 11, 11)); }, {3, 3, 7, 7}},
        {"center larger", {0, 0, 4, 4}, [](Rect& r) { r.centerIn(Rect(0, 0, 1, 1)); }, {-1, -1, 3, 3}},
        {"move inside", {8, 2, 12, 6}, [](Rect& r) { r.moveInside(Rect(0, 0, 10, 10)); }, {6, 2, 10, 6}},
        {"move inside too wide", {0, 0, 11, 3}, [](Rect& r) { r.moveInside(Rect(0, 0, 10, 10)); }, {0, 0, 11, 3}},
        {"subtract top", {0, 0, 10, 10}, [](Rect& r) { r.subtract(Rect(0, 0, 10, 4)); }, {0, 4, 10, 10}},
        {"subtract left", {0, 0, 10, 10}, [](Rect& r) { r.subtract(Rect(0, 0, 4, 10)); }, {4, 0, 10, 10}},
        {"subtract bottom", {0, 0, 10, 10}, [](Rect& r) { r.subtract(Rect(-5, 6, 15, 20)); }, {0, 0, 10, 6}},
        {"subtract middle", {0, 0, 10, 10}, [](Rect& r) { r.subtract(Rect(3, 3, 6, 6)); }, {0, 0, 10, 10}},
        {"subtract all", {0, 0, 10, 10}, [](Rect& r) { r.subtract(Rect(-1, -1, 11, 11)); }, {0, 0, 0, 0}},
        {"inset", {0, 0, 10, 10}, [](Rect& r) { r.inset(2); }, {2, 2, 8, 8}},
        {"inset sides", {0, 0, 10, 10}, [](Rect& r) { r.insetSides(1, 2, 3, 4); }, {1, 2, 7, 6}},
        {"offset", {0, 0, 10, 10}, [](Rect& r) { r.offset(-3, 4); }, {-3, 4, 7, 14}},
        {"move to", {2, 3, 5, 7}, [](Rect& r) { r.moveTo(Point(10, 20)); }, {10, 20, 13, 24}},
    };
    for (const Row& r : rows) {
        Rect x = r.start;
        r.op(x);
        EXPECT_EQ(x, r.expected) << r.what;
    }
    // The table ignores return values; here a rectangle too wide to fit is also reported by false.
    EXPECT_FALSE(Rect(0, 0, 11, 3).moveInside(Rect(0, 0, 10, 10)));
}

TEST(Rect, ClipLine)
{
    Rect r(0, 0, 10, 10);
    // The line rises by one per step, so it meets the left edge x = 0 at y = 5; b lies on the
    // bottom edge and stays.
    Point a(-5, 0), b(5, 10);
    EXPECT_TRUE(r.clipLine(a, b));
    EXPECT_EQ(a, Point(0, 5));
    EXPECT_EQ(b, Point(5, 10));
    // Both ends lie left of the rectangle, so no part of the line can be inside.
    Point c(-5, -5), d(-1, -2);
    EXPECT_FALSE(r.clipLine(c, d));
    // Along this line x + y is 10, so it enters at (0, 10) and leaves at (10, 0), both on the
    // closed bounds.
    Point e(-10, 20), f(20, -10); // crosses the whole rectangle
    EXPECT_TRUE(r.clipLine(e, f));
    EXPECT_EQ(e, Point(0, 10));
    EXPECT_EQ(f, Point(10, 0));
}

TEST(URect, BinaryFormOrderAndAttributes)
{
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        URect r(1, 2, 3, 4);
        EXPECT_TRUE(r.save(archive));
        UPoint p(5, 6);
        EXPECT_TRUE(p.save(archive));
    }
    // A rectangle is stored as top, left, bottom, right, so (1, 2, 3, 4) becomes 2, 1, 4, 3; a
    // point is stored as x, y.
    EXPECT_EQ(intsOf(stream), (std::vector<int32_t>{2, 1, 4, 3, 5, 6}));
    stream.rewind();
    {
        FBinaryArchive archive(&stream, false);
        URect r;
        UPoint p;
        EXPECT_TRUE(r.load(archive));
        EXPECT_TRUE(p.load(archive));
        EXPECT_EQ(static_cast<Rect&>(r), Rect(1, 2, 3, 4));
        EXPECT_EQ(static_cast<Point&>(p), Point(5, 6));
        // The stream is used up by now: the load fails and clears the rectangle, so the nines do
        // not survive.
        URect shortRead(9, 9, 9, 9);
        EXPECT_FALSE(shortRead.load(archive));
        EXPECT_EQ(static_cast<Rect&>(shortRead), Rect());
    }
    FAttributes onlyRB;
    onlyRB.setInt("R", 30);
    onlyRB.setInt("B", 40);
    URect r(1, 2, 3, 4);
    // Attributes that are absent keep the current values, and a set without any still counts as
    // success.
    EXPECT_TRUE(r.restoreAttributes(onlyRB));
    EXPECT_EQ(static_cast<Rect&>(r), Rect(1, 2, 30, 40));
    FAttributes empty;
    UPoint p(7, 8);
    EXPECT_TRUE(p.restoreAttributes(empty));
    EXPECT_EQ(static_cast<Point&>(p), Point(7, 8));
    EXPECT_EQ(static_cast<const Rect&>(URect(10, 20)), Rect(0, 0, 10, 20));
    EXPECT_EQ(static_cast<const Rect&>(URect(Point(5, 6), 10, 20)), Rect(5, 6, 15, 26));
    // Identity equality: equal values, different objects.
    URect a(1, 1, 2, 2), b(1, 1, 2, 2);
    EXPECT_FALSE(a.isEqual(&b));
    CmObject* made = URect::classRecord.factory();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<Rect&>(*static_cast<URect*>(made)), Rect());
    made->removeReference();
}

TEST(UPolygon, GrowthBoundsAndForms)
{
    UPolygon p;
    // The bounds start inside out, so the first point becomes both minimum and maximum: (5, 7)
    // gives (5, 7, 5, 7).
    EXPECT_EQ(static_cast<const Rect&>(p.getBounds()), Rect(32000, 32000, -32000, -32000));
    p.setStart(UPoint(5, 7));
    EXPECT_EQ(static_cast<const Rect&>(p.getBounds()), Rect(5, 7, 5, 7));
    UPolygon many;
    for (int i = 0; i < 30; ++i)
        many.addPoint(UPoint(i, i));
    // Capacity counts integers, two to a point. Growth adds 512: 30 points need 60, more than the
    // initial 48, so 48 + 512 = 560. Likewise, the second point below needs 4 where 3 fit, giving
    // 515.
    EXPECT_EQ(many.getCapacity(), 560);
    UPolygon small(3);
    small.addPoint(UPoint(1, 1));
    EXPECT_EQ(small.getCapacity(), 3);
    small.addPoint(UPoint(2, 2));
    EXPECT_EQ(small.getCapacity(), 515);
    UPolygon rect;
    rect.setRect(URect(0, 0, 10, 20));
    // Five points: the first corner is repeated to close the outline.
    EXPECT_EQ(rect.getCount(), 10);
    EXPECT_EQ(std::vector<int32_t>(rect.getCoordinates(), rect.getCoordinates() + 10),
              (std::vector<int32_t>{0, 0, 10, 0, 10, 20, 0, 20, 0, 0}));
    EXPECT_EQ(static_cast<const Rect&>(rect.getBounds()), Rect(0, 0, 10, 20));
    rect.offset(10, 0);
    EXPECT_EQ(rect.getCoordinates()[0], 10);
    // Offsetting moves the coordinates but not the stored bounds, and clear() keeps them too.
    EXPECT_EQ(static_cast<const Rect&>(rect.getBounds()), Rect(0, 0, 10, 20));
    rect.clear();
    EXPECT_EQ(static_cast<const Rect&>(rect.getBounds()), Rect(0, 0, 10, 20));

    UPolygon three;
    three.addPoint(1, 2);
    three.addPoint(3, 4);
    three.addPoint(5, 6);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        EXPECT_TRUE(three.save(archive));
    }
    // The leading number counts integers, not points: three points are stored as 6.
    EXPECT_EQ(intsOf(stream), (std::vector<int32_t>{6, 1, 2, 3, 4, 5, 6}));
    stream.rewind();
    {
        // More coordinates than the polygon has room for: it grows to hold them.
        UPolygon tiny(2);
        FBinaryArchive archive(&stream, false);
        EXPECT_TRUE(tiny.load(archive));
        EXPECT_EQ(tiny.getCount(), 6);
        EXPECT_GE(tiny.getCapacity(), 6);
        EXPECT_EQ(tiny.getCoordinates()[5], 6);
    }
    {
        // A count the data does not hold, or a negative one, fails without overrunning.
        int32_t lying[] = {1000000, 1, 2};
        FMemoryStream in(lying, sizeof lying);
        FBinaryArchive archive(&in, false);
        UPolygon q(4);
        EXPECT_FALSE(q.load(archive));
        // The claimed million must not be allocated in advance: by the time the missing data is
        // noticed, the polygon has grown by one step at most.
        EXPECT_LE(q.getCapacity(), 4 + UPolygon::kGrowStep);
        int32_t negative[] = {-4};
        FMemoryStream in2(negative, sizeof negative);
        FBinaryArchive archive2(&in2, false);
        EXPECT_FALSE(q.load(archive2));
    }
    UPolygon copy(three);
    EXPECT_EQ(copy.getCount(), 6);
    EXPECT_EQ(copy.getCapacity(), three.getCapacity());
}

} // namespace
