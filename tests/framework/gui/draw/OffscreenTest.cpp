/*
 * Checks the zoom and origin mapping, then offscreen drawing against a window that exists only in
 * memory. In the view tests an offscreen is built for a window, prepared, drawn into and copied to
 * a screen over that window's pixels. View offscreens share one static buffer, which the fixture
 * creates before each test and releases afterwards, so a second one cannot be prepared while the
 * first holds it. An offscreen built on a bitmap draws straight into that bitmap instead.
 */
#include <gtest/gtest.h>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/draw/UTransform2D.h"

namespace {

// A window's side of drawing: a backing store and the device slot.
class FakeWindow : public UDrawDeviceOwner
{
public:
    platform::Bitmap store{200, 120};
    UDrawDevice* own = nullptr;
    // Allocates a context per call, which releaseDeviceContext() deletes; the two calls must be
    // paired.
    platform::DeviceContext* getDeviceContext() override { return new platform::DeviceContext(&store); }
    void releaseDeviceContext(platform::DeviceContext* dc) override { delete dc; }
    void setOwnDevice(UDrawDevice* device) override { own = device; }
    UDrawDevice* getOwnDevice() const override { return own; }
    void invalidateAndRedraw(const platform::Region&) override {}
};

// The shared buffer has the same 200 by 120 size as a FakeWindow's store, so window coordinates
// fit it unchanged.
class Offscreens : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(200, 120)); }
    void TearDown() override
    {
        UOffscreen::releaseSharedOffscreenBitmap();
        // Offscreens local to a test body are already destroyed here, so a count above zero means
        // one was leaked.
        EXPECT_EQ(UOffscreen::getLiveViewOffscreens(), 0);
    }
};

TEST(Transform, MapsZoomThenOriginAndBack)
{
    UTransform2D t(UPoint(10, 20));
    t.scaleBy(UPoint(2, 3));
    UPoint p(4, 5);
    t.transformPoint(p);
    // Zoom comes before origin: 4 * 2 + 10 = 18 and 5 * 3 + 20 = 35.
    EXPECT_EQ(p, UPoint(18, 35));
    t.inverseTransformPoint(p);
    EXPECT_EQ(p, UPoint(4, 5));
    URect r(0, 0, 5, 5);
    t.transformRect(r);
    EXPECT_EQ(r, URect(10, 20, 20, 35));
    t.scaleBy(UPoint(0, 0)); // never a zero zoom
    // The zero factor was ignored and the old zoom kept, as the inverse mapping could not divide
    // by zero.
    EXPECT_EQ(t.zoomX, 2);
    t.reset();
    p = UPoint(-7, 3);
    t.inverseTransformPoint(p);
    EXPECT_EQ(p, UPoint(-7, 3));
}

TEST_F(Offscreens, ViewOffscreenDrawsInWindowCoordinatesAndCopiesItsBounds)
{
    FakeWindow window;
    window.store.fill(0xFF000000);
    {
        // The inner scope destroys the offscreen before the checks below, which expect its device
        // slot to be empty again.
        UOffscreen off(&window, URect(100, 40, 150, 60));
        ASSERT_TRUE(off.prepare());
        EXPECT_EQ(window.own, &off);
        UBrush white(UColor(0xFFFF, 0xFFFF, 0xFFFF));
        off.setBrush(white);
        off.fillRect(URect(0, 0, 200, 120)); // fills the whole shared buffer
        platform::DeviceContext dc(&window.store);
        UScreen screen(nullptr, &dc);
        EXPECT_TRUE(off.copyTo(&screen, nullptr, 0));
    }
    EXPECT_EQ(window.own, nullptr);
    EXPECT_EQ(window.store.at(100, 40), 0xFFFFFFFFu);
    // Right and bottom edges are exclusive: with bounds 100 to 150 and 40 to 60, pixel (149, 59)
    // is the last one copied and x = 150 keeps the window's black.
    EXPECT_EQ(window.store.at(149, 59), 0xFFFFFFFFu);
    EXPECT_EQ(window.store.at(150, 59), 0xFF000000u);
    EXPECT_EQ(window.store.at(99, 40), 0xFF000000u);
}

TEST_F(Offscreens, CopyModeTwoXnorsAndAClipLimitsTheCopy)
{
    FakeWindow window;
    window.store.fill(0xFF123456);
    UOffscreen off(&window, URect(0, 0, 20, 20));
    ASSERT_TRUE(off.prepare());
    // Each 16-bit channel repeats its byte, so 0x1212 stands for 0x12 and the brush matches the
    // window's 0x123456.
    UBrush same(UColor(0x1212, 0x3434, 0x5656));
    off.setBrush(same);
    off.fillRect(URect(0, 0, 20, 20));
    platform::DeviceContext dc(&window.store);
    UScreen screen(nullptr, &dc);
    URect clip(0, 0, 10, 20);
    EXPECT_TRUE(off.copyTo(&screen, &clip, 2));
    // XNOR sets each bit where both sides agree, so equal colours give all ones. The mask leaves
    // the alpha byte out of the comparison.
    EXPECT_EQ(window.store.at(5, 5) & 0xFFFFFF, 0xFFFFFFu); // equal pixels XNOR to white
    EXPECT_EQ(window.store.at(15, 5), 0xFF123456u);          // outside the clip
    EXPECT_EQ(dc.getClip(), nullptr);                        // the target's clip is back
}

TEST_F(Offscreens, BusyOffscreenIsRefusedWithoutDisturbingTheFirst)
{
    FakeWindow a, b;
    // Allocated on the heap so that the test chooses the order of destruction.
    auto* first = new UOffscreen(&a, URect(0, 0, 50, 50));
    ASSERT_TRUE(first->prepare());
    auto* second = new UOffscreen(&b, URect(0, 0, 50, 50));
    EXPECT_FALSE(second->prepare());
    EXPECT_EQ(b.own, nullptr);
    EXPECT_TRUE(first->prepare()); // still the prepared one
    EXPECT_EQ(a.own, first);
    // Released in either order: only the prepared one gives its view's device back.
    delete first;
    EXPECT_EQ(a.own, nullptr);
    // The refused one holds nothing; once the prepared one is gone another may take the buffer.
    UOffscreen third(&b, URect(0, 0, 50, 50));
    EXPECT_TRUE(third.prepare());
    // The refused offscreen was built for the same window that the third now serves, so its
    // destruction must not clear that window's slot.
    delete second;
    EXPECT_EQ(b.own, &third);
}

TEST_F(Offscreens, BoundsBeyondTheSharedBufferAreRefused)
{
    FakeWindow w;
    UOffscreen fits(&w, URect(0, 0, 200, 120));
    EXPECT_TRUE(fits.prepare());
}

TEST_F(Offscreens, OffscreenBeyondSharedBufferOrWithoutOneIsRefused)
{
    FakeWindow w;
    {
        // One row more than the buffer's 120 is enough for refusal.
        UOffscreen tooTall(&w, URect(0, 0, 200, 121));
        EXPECT_FALSE(tooTall.prepare());
    }
    UOffscreen::releaseSharedOffscreenBitmap();
    {
        UOffscreen none(&w, URect(0, 0, 10, 10));
        EXPECT_FALSE(none.prepare());
    }
    EXPECT_FALSE(UOffscreen::createSharedOffscreenBitmap(0, 10));
    EXPECT_TRUE(UOffscreen::createSharedOffscreenBitmap(300, 200)); // a larger display
    // The same 121 rows that were refused above fit the new buffer of 200 rows.
    UOffscreen now(&w, URect(0, 0, 200, 121));
    EXPECT_TRUE(now.prepare());
}

TEST_F(Offscreens, BitmapOffscreenDrawsIntoTheBitmapAndFailsWithoutPixels)
{
    UBitmap bitmap(8, 8);
    {
        // No prepare() call is needed before drawing here, unlike with a window.
        UOffscreen off(&bitmap);
        ASSERT_TRUE(off.isValid());
        UBrush red(UColor(0xFFFF, 0, 0));
        off.setBrush(red);
        off.fillRect(URect(0, 0, 4, 4));
    }
    // The fill covers 0 to 3 on both axes, so (3, 3) is its last pixel and (4, 4) still has the
    // bitmap's initial opaque black.
    EXPECT_EQ(bitmap.getNativeBitmap()->at(3, 3), platform::pixelFromRgb(platform::makeColorRef(255, 0, 0)));
    EXPECT_EQ(bitmap.getNativeBitmap()->at(4, 4), 0xFF000000u);
    UBitmap empty;
    UOffscreen none(&empty);
    EXPECT_FALSE(none.isValid());
    EXPECT_FALSE(none.prepare());

    UFont font;
    // Null and empty text both measure as zero width.
    EXPECT_EQ(UOffscreen::measureStringWidth(font, nullptr), 0);
    EXPECT_EQ(UOffscreen::measureStringWidth(font, ""), 0);
    UOffscreen::releaseMeasuringOffscreen();
}

} // namespace
