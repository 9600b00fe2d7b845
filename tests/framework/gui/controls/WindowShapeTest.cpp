// Window shape objects: regions from key-coloured bitmaps, combining, and
// composite outlines whose areas follow the window's edges.

#include <gtest/gtest.h>

#include "framework/gui/controls/UCompositeShape.h"
#include "framework/gui/controls/URegionShape.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace windowshapeobjects {

using platform::Region;
using platform::IRect;

// The same colour as keyColor() returns, since 255, 0, 128 is 0xFF0080. The two must change
// together, or the pixels that bitmap() marks would no longer be the ones a shape leaves out.
const platform::Pixel kKey = platform::pixelFromRgb(platform::makeColorRef(255, 0, 128));
const platform::Pixel kInk = platform::pixelFromRgb(platform::makeColorRef(10, 20, 30));

UColor keyColor()
{
    UColor c;
    c.setRGB(0xFF0080);
    return c;
}

// A bitmap of the ink with the key colour where `keyed` says.
template <typename F>
UBitmap* bitmap(int32_t w, int32_t h, F keyed)
{
    platform::Bitmap pixels(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.at(x, y) = keyed(x, y) ? kKey : kInk;
    // The caller owns the one reference, so every test releases the bitmap once a shape has been
    // built from it.
    return new UBitmap(std::move(pixels));
}

// Adds up the areas of the region's rectangles. The sum is a pixel count as long as no two
// rectangles overlap.
int32_t pixelCount(const Region& r)
{
    int32_t n = 0;
    for (const IRect& b : r.rects())
        n += (b.right - b.left) * (b.bottom - b.top);
    return n;
}

TEST(WindowShapeObjects, KeyedCornersLeaveTwelvePixels)
{
    UBitmap* b = bitmap(4, 4, [](int32_t x, int32_t y) { return (x == 0 || x == 3) && (y == 0 || y == 3); });
    auto* shape = new URegionShape(b, keyColor());
    // Released before the region is looked at, so the checks below also show that the shape does
    // not need the test's hold on the bitmap.
    b->release();
    EXPECT_EQ(pixelCount(shape->getRegion()), 12);
    for (UPoint corner : {UPoint(0, 0), UPoint(3, 0), UPoint(0, 3), UPoint(3, 3)})
        EXPECT_FALSE(shape->contains(corner));
    EXPECT_TRUE(shape->contains(UPoint(1, 0)));

    // Combining: operation 5 is no operation; 3 takes the other away.
    auto* other = new URegionShape(URect(0, 0, 2, 4));
    const Region before = shape->getRegion();
    shape->combine(*other, 5);
    EXPECT_EQ(shape->getRegion(), before);
    // The other shape covers the two left columns, 8 pixels, of which two corners are already out.
    // So 6 of the 12 go and 6 stay.
    shape->combine(*other, URegionShape::kDifference);
    EXPECT_EQ(pixelCount(shape->getRegion()), 6);
    // Union brings in the whole 2 by 4 rectangle, with the two corners that the key colour had
    // left out: 6 + 8 = 14.
    shape->combine(*other, URegionShape::kUnion);
    EXPECT_EQ(pixelCount(shape->getRegion()), 14);

    void* face = nullptr;
    // A successful query adds a reference, which the release at the end of this block gives back.
    // The last release returns 0 only if the two balance.
    EXPECT_EQ(shape->queryInterface(IWindowShape::kIID, &face), kResultOk);
    EXPECT_EQ(face, static_cast<IWindowShape*>(shape));
    shape->release();
    // `face` still holds the pointer from the first query, so the null check shows that a failed
    // query clears it.
    EXPECT_EQ(shape->queryInterface(FUID(1, 2, 3, 4), &face), kNoInterface);
    EXPECT_EQ(face, nullptr);
    other->release();
    EXPECT_EQ(shape->release(), 0u);
}

// At width 200 the bitmap's left is 200 - 20 - 10 = 170, and the hole starts 2 pixels in: 172 to
// 178, which is width - 28 to width - 22. Vertically it is 5 + 2 = 7 to 13.
TEST(WindowShapeObjects, AreaStuckRightKeepsItsDistanceAsTheWindowGrows)
{
    auto* composite = new UCompositeShape();
    // 20 by 10 with a transparent hole of 6 by 6 two pixels in from its top left.
    UBitmap* b = bitmap(20, 10, [](int32_t x, int32_t y) { return x >= 2 && x < 8 && y >= 2 && y < 8; });
    const UPoint offset(-10, 5);
    // The shape is handed over with its reference: the test keeps no pointer to it and releases
    // just the composite.
    composite->addArea(new URegionShape(b, keyColor()), UView::kAttachRight, &offset);
    b->release();
    for (int32_t width : {200, 250}) {
        const Region outline = composite->outlineFor(width, 100);
        // The rest of the window stays solid, also where no area lies, so the expected outline is
        // the full rectangle less the hole.
        Region want(IRect{0, 0, width, 100});
        want.subtract(Region(IRect{width - 28, 7, width - 22, 13}));
        EXPECT_EQ(outline, want) << "width " << width;
    }
    composite->release();
}

TEST(WindowShapeObjects, WindowsTakeAndLoseTheirOutline)
{
    platform::setTestMode(true);
    {
        // The inner scope ends the controller before the window system is reset below.
        UController controller(1);
        auto* window = new UWindow(URect(50, 50, 150, 120), UWindow::kTitle, FString("shaped"));
        window->show();
        auto* shape = new URegionShape(URect(0, 0, 40, 30));
        shape->applyTo(window);
        Region got;
        ASSERT_TRUE(platform::getWindowRegion(window->getHandle(), got));
        // The region counts from the window's own corner, so it starts at 0, 0 although the window
        // stands at 50, 50.
        EXPECT_EQ(got, Region(IRect{0, 0, 40, 30}));
        shape->release();

        auto* composite = new UCompositeShape();
        UBitmap* b = bitmap(4, 4, [](int32_t x, int32_t y) { return x == 0 && y == 0; });
        composite->addArea(new URegionShape(b, keyColor()), 0, nullptr);
        b->release();
        composite->applyTo(window);
        ASSERT_TRUE(platform::getWindowRegion(window->getHandle(), got));
        // The outline spans the outer rectangle, title included, so the expected size is read from
        // the window and not taken from the rectangle it was made with.
        const IRect outer = platform::getWindowRect(window->getHandle());
        Region want(IRect{0, 0, outer.right - outer.left, outer.bottom - outer.top});
        want.subtract(Region(IRect{0, 0, 1, 1}));
        EXPECT_EQ(got, want);
        composite->release();

        // Clearing: the rectangle again.
        auto* none = new URegionShape();
        none->applyTo(window);
        EXPECT_FALSE(platform::getWindowRegion(window->getHandle(), got));
        none->release();
        window->close();
    }
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

TEST(WindowShapeObjects, WindowOutlineFollowsItsSizeUntilCleared)
{
    platform::setTestMode(true);
    {
        UController controller(1);
        auto* window = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("shaped"));
        window->show();
        auto* composite = new UCompositeShape();
        UBitmap* b = bitmap(20, 10, [](int32_t x, int32_t y) { return x >= 2 && x < 8 && y >= 2 && y < 8; });
        const UPoint offset(-10, 5);
        composite->addArea(new URegionShape(b, keyColor()), UView::kAttachRight, &offset);
        b->release();
        window->setShape(composite);
        composite->release(); // the window holds it
        // Works out the expected region from the window's present outer size, so the same check
        // serves before and after the resize.
        auto hole = [&] {
            const IRect outer = platform::getWindowRect(window->getHandle());
            const int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
            Region want(IRect{0, 0, w, h});
            want.subtract(Region(IRect{w - 28, 7, w - 22, 13}));
            return want;
        };
        Region got;
        ASSERT_TRUE(platform::getWindowRegion(window->getHandle(), got));
        EXPECT_EQ(got, hole());
        // The right edge goes from 250 to 330 with no second setShape, so the hole has to move
        // because the window itself works out its outline again.
        window->setSize(URect(50, 50, 330, 190), true);
        ASSERT_TRUE(platform::getWindowRegion(window->getHandle(), got));
        EXPECT_EQ(platform::getWindowRect(window->getHandle()).right, 330);
        EXPECT_EQ(got, hole()) << "the area stays 10 pixels from the right edge";
        window->setShape(nullptr);
        EXPECT_FALSE(platform::getWindowRegion(window->getHandle(), got));
        window->close();
    }
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace windowshapeobjects
