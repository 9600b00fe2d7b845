// Bitmap displays and bitmap scales, drawn into a window and read back from X.

#include <gtest/gtest.h>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBitmapDisplay.h"
#include "framework/gui/controls/UBitmapScale.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UWindow.h"

namespace {

// Each test builds a bitmap display or scale on a value; those that look at pixels open it in a
// grey window and compare what X shows with the flat colours that filled the source bitmaps. The
// fixture's open adds the view, shows the window and pumps events, so it must run before shown or
// screen, which read from that window's handle. Grey in a result means that the control left the
// spot undrawn. Tests of presses, the wheel and reference counts can call the control directly. An
// opened window is closed and pumped before the test drops its own references on values and
// bitmaps.
constexpr uint32_t kBands[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
constexpr uint32_t kLit = 0x20C040, kUnlit = 0x303030, kGrey = 0xC0C0C0;

// Horizontal bands of `band` rows in the colours above, or one colour.
UBitmap* picture(int32_t width, int32_t height, int32_t band, uint32_t colour = 0)
{
    platform::Bitmap pixels(width, height);
    // The band index wraps after four colours: with bands of 100, row 250 gives 250 / 100 = 2,
    // blue. A band of 0 never reaches the division and takes the single colour. Alpha is set to
    // opaque in both cases.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.at(x, y) = 0xFF000000u | (band ? kBands[(y / band) % 4] : colour);
    // The caller owns the reference returned here and has to release it.
    return new UBitmap(std::move(pixels));
}

class BitmapControls : public controllertest::ControllerFixture
{
protected:
    // The window takes over the caller's reference on the view, which is why the tests do not
    // release what they pass in.
    UWindow* open(UView* view)
    {
        auto* w = new UWindow(URect(0, 0, 200, 160), 0, FString("bitmaps"));
        w->setBackgroundColor(UBrush(UColor(int32_t(kGrey))));
        w->addView(view);
        w->show();
        pump();
        return w;
    }
    // What X shows.
    platform::Bitmap screen(UWindow* w) { return xscreenshot::shown(w->getHandle(), [this] { pump(); }); }
    uint32_t shown(UWindow* w, int32_t x, int32_t y)
    {
        return xscreenshot::pixel(w->getHandle(), x, y, [this] { pump(); });
    }
};

TEST_F(BitmapControls, ADisplayShowsTheFrameOfItsValue)
{
    // 400 rows make four frames of 100, one for each value from 0 to 3, and the display is exactly
    // one frame high. Value 2 selects rows 200 to 299, the third band.
    UBitmap* strip = picture(40, 400, 100);
    auto* value = new UIntValue(0, 3);
    value->setValue(2);
    auto* display = new UBitmapDisplay(URect(10, 10, 50, 110), value, strip, UBitmapDisplay::kInactiveNoDraw);
    UWindow* w = open(display);
    // The two probes are opposite corners: right and bottom are exclusive, so the last pixel of
    // the rectangle is (49, 109).
    EXPECT_EQ(shown(w, 10, 10), kBands[2]);
    EXPECT_EQ(shown(w, 49, 109), kBands[2]);
    EXPECT_FALSE(display->isValueEditor());

    // A copy holds its own reference on the strip.
    const int32_t refs = strip->getRefCount();
    auto* copy = static_cast<UBitmapDisplay*>(display->clone());
    EXPECT_EQ(strip->getRefCount(), refs + 1);
    copy->release();
    EXPECT_EQ(strip->getRefCount(), refs);

    // Disabled with "inactive-nodraw": blank.
    value->setEnabled(false);
    w->invalidate();
    pump();
    EXPECT_EQ(shown(w, 20, 20), kGrey);
    w->close();
    pump();
    value->release();
    strip->release();
}

TEST_F(BitmapControls, ADisplayOnARangeWithoutFramesDrawsNothing)
{
    UBitmap* strip = picture(40, 400, 100);
    auto* value = new UIntValue(0, 3);
    value->setMax(-5); // maximum below minimum: no frame height
    auto* display = new UBitmapDisplay(URect(10, 10, 50, 110), value, strip, 0);
    UWindow* w = open(display);
    EXPECT_EQ(shown(w, 20, 20), kGrey);
    w->close();
    pump();
    value->release();
    strip->release();
}

TEST_F(BitmapControls, AScaleLightsWholeSegmentsAndTheHeldMaximum)
{
    // The unlit bitmap is larger than the 100 by 20 scale, so the offset of (5, 5) still leaves
    // enough to cover it: 5 + 100 is within 120 and 5 + 20 within 40.
    UBitmap* lit = picture(100, 20, 0, kLit);
    UBitmap* unlit = picture(120, 40, 0, kUnlit);
    // Positions count from the scale's left edge, which lies at x 20 in the window.
    struct Case
    {
        int32_t segment;
        float value, held;
        int32_t litUpTo; // first unlit x
        int32_t markerFrom; // -1: none
    };
    // On 100 pixels 0.47 reaches 47; segments of 10 light only when whole, which leaves 40. The
    // held 0.95 reaches 95, inside the segment that starts at 90, so that segment lights alone
    // while 40 to 89 stay unlit. Sizes below 1 behave like 1, so 0.25 gives 25.
    const Case cases[] = {
        {10, 0.47f, 0, 40, -1},
        {10, 0.47f, 0.95f, 40, 90},
        {1, 0.47f, 0, 47, -1},
        {0, 0.47f, 0, 47, -1},  // no segment size: single pixels
        {-3, 0.25f, 0, 25, -1},
        {10, 1.0f, 0, 100, -1},
        {10, 0.0f, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        auto* value = new UFloatValue(0, 1);
        value->setFloatNotify(c.value);
        auto* held = new UFloatValue(0, 1);
        held->setFloatNotify(c.held);
        auto* scale = new UBitmapScale(URect(20, 20, 120, 40), value, held, 0, lit, unlit, UPoint(5, 5));
        scale->setSegmentSize(c.segment);
        UWindow* w = open(scale);
        // One shot serves the whole row of 100 comparisons, instead of a read from X for each
        // pixel.
        const platform::Bitmap pixels = screen(w);
        for (int32_t x = 0; x < 100; ++x) {
            // The marker's width of 10 is the segment size of the one case that has a marker. A
            // marker case with another segment size would need that size here.
            const bool inMarker = c.markerFrom >= 0 && x >= c.markerFrom && x < c.markerFrom + 10;
            EXPECT_EQ(pixels.at(20 + x, 30) & 0xFFFFFF, (x < c.litUpTo || inMarker) ? kLit : kUnlit) << x;
        }
        w->close();
        pump();
        value->release();
        held->release();
    }
    // All cases share the two bitmaps, so they are released only after the last scale's window has
    // closed.
    lit->release();
    unlit->release();
}

TEST_F(BitmapControls, AVerticalScaleGrowsFromTheBottom)
{
    UBitmap* lit = picture(20, 120, 0, kLit);
    UBitmap* unlit = picture(20, 120, 0, kUnlit);
    auto* value = new UFloatValue(0, 1);
    value->setFloatNotify(0.5f);
    auto* scale = new UBitmapScale(URect(20, 20, 40, 140), value, UBitmapScale::kVertical, lit, unlit, UPoint());
    UWindow* w = open(scale);
    // Half of 120 pixels is 60, counted from the bottom: rows 60 to 119 are lit, and row 59 is the
    // last unlit one.
    EXPECT_EQ(shown(w, 25, 20 + 59), kUnlit);
    EXPECT_EQ(shown(w, 25, 20 + 60), kLit);
    EXPECT_EQ(shown(w, 25, 20 + 119), kLit);
    w->close();
    pump();
    value->release();
    lit->release();
    unlit->release();
}

TEST_F(BitmapControls, PressesAndTheWheelOnScalesThatCannotMove)
{
    UBitmap* lit = picture(100, 20, 0, kLit);
    auto* value = new UIntValue(0, 100);
    value->setValue(30);
    // Without "manipulate": taken, unchanged.
    UBitmapScale still(URect(0, 0, 100, 20), value, 0, lit, nullptr, UPoint());
    EXPECT_TRUE(still.onMouseDown(UPoint(50, 5)));
    EXPECT_EQ(value->getValue(), 30);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 1);
    EXPECT_EQ(still.notify(wheel), 1);
    EXPECT_EQ(value->getValue(), 30);
    EXPECT_FALSE(still.isValueEditor());

    // A manipulable scale of no length: nothing to divide by, nothing changes.
    UBitmapScale flat(URect(0, 0, 0, 20), value, UBitmapScale::kManipulate, lit, nullptr, UPoint());
    EXPECT_TRUE(flat.onMouseDown(UPoint(0, 5)));
    EXPECT_EQ(value->getValue(), 30);

    // Copies take their own bitmap references.
    const int32_t refs = lit->getRefCount();
    // This scale has no second bitmap, so a copy adds exactly one reference, on the lit one.
    auto* copy = static_cast<UBitmapScale*>(flat.clone());
    EXPECT_EQ(lit->getRefCount(), refs + 1);
    copy->release();
    EXPECT_EQ(lit->getRefCount(), refs);
    // Both scales live on the stack until the test returns, after these releases, and rely on the
    // references they hold themselves.
    value->release();
    lit->release();
}

TEST_F(BitmapControls, DraggingAManipulableScaleSetsTheNearestStep)
{
    UBitmap* lit = picture(200, 20, 0, kLit);
    auto* value = new UIntValue(0, 100);
    auto* scale = new UBitmapScale(URect(0, 0, 200, 20), value, UBitmapScale::kManipulate, lit, nullptr, UPoint());
    UWindow* w = open(scale);
    // No button held: one pass at the press point.
    EXPECT_TRUE(scale->onMouseDown(UPoint(100, 5)));
    // 100 of 200 pixels on a range of 0 to 100 is 50; the next press, at 33, gives 33 * 100 / 200
    // = 16.5.
    EXPECT_EQ(value->getValue(), 50);
    EXPECT_TRUE(scale->onMouseDown(UPoint(33, 5)));
    EXPECT_EQ(value->getValue(), 17); // 16.5 rounds to the nearest step
    EXPECT_TRUE(scale->isValueEditor());
    w->close();
    pump();
    value->release();
    lit->release();
}

} // namespace
