// Window outlines: top-level windows give X their bounding and input shapes
// (read back with XShapeGetRectangles), colour keys cut through the same
// shape, and child windows draw and are hit only inside their outline.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <thread>

#include "platform/draw/Region.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/MessagePump.h"

namespace windowshapetest {

using namespace platform;
// Ours, not Xlib's region type.
using Region = platform::Region;

// Each test creates its windows through the platform's own calls, gives them an outline or a
// colour key, and compares the result with a Region worked out by hand. The fixture opens an X
// connection of its own, so it sees a change only once the server has carried it out, and reading
// a shape back therefore means polling. Two window classes serve the tests: one leaves all
// messages to the default processing, the other paints itself red so that clipping becomes
// visible. Both are registered in SetUp, before a test body creates windows from them.
LResult plainProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp) { return defWindowProc(w, msg, wp, lp); }

LResult redProc(WindowHandle w, uint32_t msg, WParam wp, LParam lp)
{
    if (msg == WM_PAINT) {
        PaintStruct ps;
        DeviceContext* dc = beginPaint(w, ps);
        Brush b;
        b.color = makeColorRef(255, 0, 0);
        // The rectangle reaches past the 20 by 20 child on all sides, so what bounds the red on
        // screen is the clip and not this fill.
        dc->fillRect({-100, -100, 100, 100}, b);
        endPaint(w, ps);
        return 0;
    }
    return defWindowProc(w, msg, wp, lp);
}

using guitest::pump;

// 4 by 4 with the corner pixels in the key colour.
Bitmap cornersKeyed(Pixel key, Pixel other)
{
    Bitmap b(4, 4);
    // Row 0 comes out as key, other, other, key and row 1 as other throughout, so taking the key
    // out leaves 16 - 4 = 12 pixels.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            b.at(x, y) = ((x == 0 || x == 3) && (y == 0 || y == 3)) ? key : other;
    return b;
}

// Adds up the areas of the region's rectangles, which equals the pixel count only while those
// rectangles do not overlap.
int32_t pixelCount(const Region& r)
{
    int32_t n = 0;
    for (const IRect& b : r.rects())
        n += (b.right - b.left) * (b.bottom - b.top);
    return n;
}

class WindowShape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks display before closing it.
        ASSERT_TRUE(display) << "needs an X display (xvfb-run)";
        setTestMode(true);
        registerClass({"ShapePlain", plainProc, 0, makeColorRef(255, 255, 255)});
        registerClass({"ShapeRed", redProc, 0, 0xFFFFFFFF});
    }
    void TearDown() override
    {
        resetWindowSystem();
        setTestMode(false);
        if (display)
            XCloseDisplay(display);
    }
    // The X shape of that kind as a region, once it equals `want` (or after a while).
    Region xShape(WindowHandle w, int kind, const Region& want)
    {
        Region got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            // Start empty on each round: unite only adds, so rectangles from an earlier, outdated
            // answer would otherwise stay in the result.
            got = Region();
            int count = 0, ordering = 0;
            XRectangle* rects =
                XShapeGetRectangles(display, Window(nativeWindow(w)), kind, &count, &ordering);
            // X gives an origin and a size, IRect takes exclusive right and bottom edges: x 1 with
            // width 2 becomes 1 to 3.
            for (int i = 0; i < count; ++i)
                got.unite(Region(IRect{rects[i].x, rects[i].y, rects[i].x + rects[i].width,
                                       rects[i].y + rects[i].height}));
            if (rects)
                XFree(rects);
            if (got == want)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < deadline);
        // After a timeout this is the last shape read, so the caller's comparison fails showing
        // what X really had.
        return got;
    }
    Display* display = nullptr;
};

TEST_F(WindowShape, TopLevelOutlineBecomesTheXShapes)
{
    WindowHandle w = createWindow("ShapePlain", "shaped", WS_POPUP | WS_VISIBLE, 0, {30, 30, 70, 60}, nullptr);
    ASSERT_TRUE(w);
    pump();
    const Pixel key = pixelFromRgb(makeColorRef(255, 0, 255));
    const Region outline = Region::fromBitmap(cornersKeyed(key, pixelFromRgb(makeColorRef(0, 0, 0))), key);
    EXPECT_EQ(pixelCount(outline), 12);
    ASSERT_TRUE(setWindowRegion(w, &outline, true));
    Region stored;
    ASSERT_TRUE(getWindowRegion(w, stored));
    EXPECT_EQ(stored, outline);
    EXPECT_EQ(xShape(w, ShapeBounding, outline), outline);
    EXPECT_EQ(xShape(w, ShapeInput, outline), outline);
    EXPECT_FALSE(outline.contains(0, 0));
    EXPECT_TRUE(outline.contains(1, 0));

    // Taking the outline away gives the whole window back.
    ASSERT_TRUE(setWindowRegion(w, nullptr, true));
    EXPECT_FALSE(getWindowRegion(w, stored));
    // The window was created from 30,30 to 70,60, which is 40 by 30 counted from its own origin.
    const Region whole(IRect{0, 0, 40, 30});
    EXPECT_EQ(xShape(w, ShapeBounding, whole), whole);
    EXPECT_EQ(xShape(w, ShapeInput, whole), whole);
}

TEST_F(WindowShape, ColourKeyCutsThroughTheOutline)
{
    WindowHandle w = createWindow("ShapePlain", "keyed", WS_POPUP | WS_VISIBLE, 0, {30, 30, 40, 40}, nullptr);
    ASSERT_TRUE(w);
    pump();
    const ColorRef key = makeColorRef(255, 0, 255);
    DeviceContext* dc = getDC(w);
    // Drawn before the key is set; each pixel in the key colour should become a hole of one pixel.
    dc->setPixel(3, 3, key);
    dc->setPixel(8, 8, key);
    releaseDC(w, dc);
    ASSERT_TRUE(setWindowColorKey(w, &key));
    Region want(IRect{0, 0, 10, 10});
    want.subtract(Region(IRect{3, 3, 4, 4}));
    want.subtract(Region(IRect{8, 8, 9, 9}));
    EXPECT_EQ(xShape(w, ShapeBounding, want), want);
    EXPECT_EQ(xShape(w, ShapeInput, want), want);

    // The key is still set. Of its two holes only 3,3 lies inside this outline, so 25 - 1 = 24
    // pixels remain.
    const Region outline(IRect{0, 0, 5, 5});
    ASSERT_TRUE(setWindowRegion(w, &outline, true));
    Region both = outline;
    both.subtract(Region(IRect{3, 3, 4, 4}));
    EXPECT_EQ(xShape(w, ShapeBounding, both), both);
}

TEST_F(WindowShape, ChildWindowsDrawAndAreHitInsideTheirOutline)
{
    WindowHandle top = createWindow("ShapePlain", "top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                    {100, 100, 160, 160}, nullptr);
    WindowHandle child =
        createWindow("ShapeRed", "child", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, {10, 10, 30, 30}, top);
    ASSERT_TRUE(top && child);
    // A plus sign: the middle row and column bands of the child.
    Region plus(IRect{8, 0, 12, 20});
    // The bars share a 4 by 4 middle, so the plus has 80 + 80 - 16 = 144 pixels.
    plus.unite(Region(IRect{0, 8, 20, 12}));
    ASSERT_TRUE(setWindowRegion(child, &plus, true));
    pump();
    // What X shows: the outline must hold on screen, not only in our store.
    const Bitmap pixels = xscreenshot::shown(top, pump);
    // The mask drops the top byte, leaving just the colour to compare.
    const Pixel red = pixelFromRgb(makeColorRef(255, 0, 0)) & 0xFFFFFF,
                white = pixelFromRgb(makeColorRef(255, 255, 255)) & 0xFFFFFF;
    int32_t redCount = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            // The outline is in the child's coordinates and the child sits at 10,10 in its parent:
            // parent pixel 20,20 is 10,10 in the plus.
            const bool inPlus = plus.contains(x - 10, y - 10);
            EXPECT_EQ(pixels.at(x, y), inPlus ? red : white) << "at " << x << "," << y;
            redCount += pixels.at(x, y) == red;
        }
    EXPECT_EQ(redCount, pixelCount(plus));
    // Outside the outline the parent is hit.
    EXPECT_EQ(windowFromPoint({100 + 20, 100 + 20}), child);
    // This point is inside the child's rectangle, but at 1,1 of it, where neither bar reaches.
    EXPECT_EQ(windowFromPoint({100 + 11, 100 + 11}), top);
}

} // namespace windowshapetest
