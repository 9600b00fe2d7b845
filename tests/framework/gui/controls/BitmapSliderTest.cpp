// The looks of the bitmap, ribbon and volume sliders as X shows them, against
// reference pictures written from the layout rules
// (tests/fixtures/sliders/make_references.py), pixel for pixel.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

#include "framework/gui/controls/UBitmapSlider.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"

namespace bitmapslidertest {

// Sliders built from fixture bitmaps are laid out side by side in one grey window, which is then
// shot and compared area by area. The fixture's place hands out grid cells so that sliders do not
// overlap, and makeValue keeps its values for TearDown to release. The comparison answers with
// text, empty on a match, so a failed expectation prints where the picture differs. Other tests
// compare sliders with each other, ask for the thickness without a window, or press the volume
// slider through its mouse handler.
constexpr uint32_t kBack = 0x808080, kStrip = 0x00C000;

platform::Bitmap readFixture(const std::string& name)
{
    platform::Bitmap b;
    std::string error;
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a bitmap. After a failed read the test therefore goes on with whatever the bitmap
    // holds.
    EXPECT_TRUE(platform::readImageFile(testsupport::sourcePath("tests/fixtures/sliders") + "/" + name + ".png", b,
                                        &error))
        << name << ": " << error;
    return b;
}

// A null name yields a null bitmap, which gives a slider without that part. Otherwise the caller
// owns the reference. The prefix keeps the source bitmaps apart from the reference pictures in the
// same folder.
UBitmap* loadBitmap(const char* name)
{
    if (!name)
        return nullptr;
    return new UBitmap(readFixture(std::string("source_") + name));
}

// Empty when the area of the shot shows the reference; else where it does not.
std::string compare(const platform::Bitmap& shot, const URect& area, const platform::Bitmap& expected)
{
    // Checked first because the loops run over the reference's size and use the same coordinates
    // inside the area.
    if (expected.width() != area.getWidth() || expected.height() != area.getHeight())
        return "the reference has another size";
    for (int32_t y = 0; y < expected.height(); ++y)
        for (int32_t x = 0; x < expected.width(); ++x) {
            // The shot is addressed in window coordinates and the reference from its own corner.
            // Alpha is masked off on both sides, so only colour counts.
            const uint32_t seen = shot.at(area.left + x, area.top + y) & 0xFFFFFF;
            const uint32_t want = expected.at(x, y) & 0xFFFFFF;
            if (seen != want) {
                std::ostringstream s;
                // The switch to hexadecimal comes after the coordinates, so these print as decimal
                // and the two colours as hex. Only the first difference, going row by row, is
                // reported.
                s << "at " << x << "," << y << std::hex << " shows " << seen << " instead of " << want;
                return s.str();
            }
        }
    return {};
}

class BitmapSliders : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 440, 340), 0, FString("bitmap sliders"));
        window->setBackgroundColor(UBrush(UColor(int32_t(kBack))));
        window->show();
        pump();
    }
    void TearDown() override
    {
        // The sliders are still in the window here, so this drops just the fixture's own
        // references.
        for (UValue* v : values)
            v->release();
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    UIntValue* makeValue(int32_t value)
    {
        auto* v = new UIntValue(0, 100);
        v->setValue(value);
        v->setImmediateNotify(true);
        // The fixture keeps the reference, so a test must not release a value it got from
        // makeValue.
        values.push_back(v);
        return v;
    }
    // The next free place of the window for a slider of that size.
    URect place(int32_t w, int32_t h)
    {
        // Five cells to a row, 74 pixels apart, leave a gap of 10 beside a slider 64 long. The
        // eighth slider (count 7) lands in column 2, row 1, at (158, 84). Four rows fit the height
        // of 300, as the last ends at 10 + 3 * 74 + 64 = 296; that makes room for twenty sliders.
        const int32_t x = 10 + (count % 5) * 74, y = 10 + (count / 5) * 74;
        ++count;
        return URect(x, y, x + w, y + h);
    }
    platform::Bitmap shoot()
    {
        // Pumping first lets pending repaints happen before the window is read.
        pump();
        return xscreenshot::shown(window->getHandle(), [this] { pump(); });
    }

    UWindow* window = nullptr;
    std::vector<UValue*> values;
    int32_t count = 0;
};

TEST_F(BitmapSliders, LooksAsTheLayoutRulesDrawThem)
{
    const int32_t H = USlider::kHorizontal, V = USlider::kVertical;
    // The name is both the label in failures and the file name of the reference picture. A null
    // background or handle leaves the slider without that bitmap.
    struct Look
    {
        const char* name;
        int32_t style;
        int32_t width, height;
        int32_t value;
        const char* background;
        const char* handle;
        UPoint offset;
    };
    const Look looks[] = {
        {"split_h", H | USlider::kSplit, 64, 16, 50, "bg_h2", "handle_h", {}},
        {"split_v", V | USlider::kSplit, 16, 64, 25, "bg_v2", "handle_v", {}},
        {"split_centered_h", H | USlider::kSplit | USlider::kSplitCentered, 64, 16, 75, "bg_h2", "handle_h", {}},
        {"split_reversed_h", H | USlider::kSplit | USlider::kSplitReversed, 64, 16, 50, "bg_h2", "handle_h", {}},
        {"segments_h", H | USlider::kSegments, 64, 16, 25, "bg_h2", "handle_h", {}},
        {"tiled_v", V | USlider::kTiled, 16, 64, 50, "bg_tile", "handle_v", {}},
        // No longer than its two ends: the middle stays undrawn (and nothing loops).
        {"tiled_short_v", V | USlider::kTiled, 16, 64, 50, "bg_tile_short", "handle_v", {}},
        // An offset pointing past the bitmap reads only what lies inside it.
        {"offset_past_end", H, 64, 16, 0, "bg_plain", nullptr, {40, 0}},
        {"offset_before_start", H, 64, 16, 0, "bg_plain", nullptr, {-8, -4}},
        {"strip_linear_h", H | USlider::kLightStripLinear, 64, 16, 50, nullptr, "handle_h", {}},
        {"strip_bilinear_low_h", H | USlider::kLightStripBilinear, 64, 16, 25, nullptr, "handle_h", {}},
        {"strip_bilinear_high_h", H | USlider::kLightStripBilinear, 64, 16, 75, nullptr, "handle_h", {}},
        {"strip_linearmax_v", V | USlider::kLightStripLinearMax, 16, 64, 50, nullptr, "handle_v", {}},
    };
    std::vector<std::pair<const char*, URect>> placed;
    UIntValue* moved = nullptr;
    for (const Look& look : looks) {
        UBitmap* handle = loadBitmap(look.handle);
        UBitmap* background = loadBitmap(look.background);
        const URect r = place(look.width, look.height);
        UIntValue* v = makeValue(look.value);
        auto* slider = new UBitmapSlider(r, look.style, v, handle, background, look.offset);
        slider->setStripColor(UColor(int32_t(kStrip)));
        // The window takes over the slider's reference, while the test still has to release its
        // own on the two bitmaps, either of which may be null.
        window->addView(slider);
        if (handle)
            handle->release();
        if (background)
            background->release();
        placed.emplace_back(look.name, r);
        if (std::string(look.name) == "strip_linear_h")
            moved = v;
    }
    // The film strip of four frames runs twice over the range.
    UBitmap* strip = loadBitmap("ribbon");
    // With two rounds over 0 to 100, the value 25 used below lies half way through the first
    // round.
    auto* film = new UFilmStrip(strip, 4, UFilmStrip::kStacked, 0, 0);
    strip->release();
    UBitmap* handle = loadBitmap("handle_h");
    const URect ribbonRect = place(64, 16);
    window->addView(new URibbonSlider(ribbonRect, int16_t(H), makeValue(25), film, 2, handle));
    film->release();
    handle->release();
    placed.emplace_back("ribbon_h", ribbonRect);

    const platform::Bitmap shot = shoot();
    for (const auto& [name, area] : placed)
        EXPECT_EQ(compare(shot, area, readFixture(name)), "") << name;

    // A slider without a background redraws through the window: the strip shrinks with the value.
    ASSERT_NE(moved, nullptr);
    moved->getIValue2()->setValue(25);
    const platform::Bitmap after = shoot();
    // Index 9 is strip_linear_h, the tenth look. Adding or removing a look before it shifts this
    // index. The area stays the same; only the reference picture changes.
    EXPECT_EQ(compare(after, placed[9].second, readFixture("strip_linear_low_h")), "");
}

TEST_F(BitmapSliders, ARibbonRepeatingSixteenTimesShowsTheSameFrameEverySixteenth)
{
    UBitmap* strip = loadBitmap("ribbon");
    auto* film = new UFilmStrip(strip, 4, UFilmStrip::kStacked, 0, 0);
    strip->release();
    URect areas[3];
    // Over sixteen rounds, 2 of 32 is exactly one round and returns to the first frame, while 1 of
    // 32 is half a round and lands on a different one.
    const int32_t settings[3] = {0, 2, 1}; // of 0..32: 0, 1/16 and 1/32
    for (int32_t i = 0; i < 3; ++i) {
        // The range of 0 to 32 makes a sixteenth a whole number; on makeValue's 0 to 100 it would
        // be 6.25. The value still joins the fixture's list so that TearDown releases it.
        auto* v = new UIntValue(0, 32);
        v->setValue(settings[i]);
        values.push_back(v);
        areas[i] = place(64, 16);
        window->addView(new URibbonSlider(areas[i], int16_t(USlider::kHorizontal), v, film, 16, nullptr));
    }
    film->release();
    const platform::Bitmap shot = shoot();
    // Cuts a slider's area out of the shot to serve as the reference, so this test needs no stored
    // picture.
    auto frameAt = [&](const URect& a) {
        platform::Bitmap part(a.getWidth(), a.getHeight());
        for (int32_t y = 0; y < a.getHeight(); ++y)
            for (int32_t x = 0; x < a.getWidth(); ++x)
                part.at(x, y) = shot.at(a.left + x, a.top + y) | 0xFF000000;
        return part;
    };
    EXPECT_EQ(compare(shot, areas[1], frameAt(areas[0])), "");
    // Without this check a slider that drew the same frame for every value would pass.
    EXPECT_NE(compare(shot, areas[2], frameAt(areas[0])), "");
}

TEST_F(BitmapSliders, TheThicknessComesFromTheHandle)
{
    UBitmap* h = loadBitmap("handle_h");
    UBitmap* v = loadBitmap("handle_v");
    UBitmapSlider horizontal(URect(0, 0, 64, 16), USlider::kHorizontal, nullptr, h, nullptr, UPoint());
    UBitmapSlider vertical(URect(0, 0, 16, 64), USlider::kVertical, nullptr, v, nullptr, UPoint());
    UBitmapSlider bare(URect(0, 0, 64, 16), USlider::kHorizontal, nullptr, nullptr, nullptr, UPoint());
    // Both rectangles are 16 thick, yet the answer is 8, so it does not come from the rectangle.
    // Without a handle it falls back to 1.
    EXPECT_EQ(horizontal.getThickness(), 8);
    EXPECT_EQ(vertical.getThickness(), 8);
    EXPECT_EQ(bare.getThickness(), 1);
    // With the value on the handle: 12 pixels beside the longer text, rounded by its remainder of 8.
    UBitmapSlider shown(URect(0, 0, 200, 16), USlider::kHorizontal | USlider::kShowValue, nullptr, h, nullptr,
                        UPoint());
    // The text's width depends on the font, so only bounds are checked. A raw 12 becomes 12 + 4 =
    // 16 and a raw 13 becomes 13 + 5 = 18.
    const int32_t t = shown.getThickness();
    EXPECT_GE(t, 12);
    EXPECT_EQ(t % 2, 0); // t + t % 8 is even

    // A clone holds its own references on the bitmaps.
    auto* copy = static_cast<UBitmapSlider*>(horizontal.clone());
    // The clone shares the same bitmap object instead of copying its pixels.
    EXPECT_EQ(copy->getHandleBitmap(), h);
    copy->release();
    EXPECT_EQ(h->getRefCount(), 3); // ours and the two sliders' with the handle
    h->release();
    v->release();
}

TEST_F(BitmapSliders, TheVolumeSliderJumpsWhateverTheModeAndShowsItsWedge)
{
    // The mode is set through a static call and outlasts this test, which is why the last line
    // puts it to jump.
    ASSERT_TRUE(USlider::setSliderMode(USlider::kModeTouch));
    UIntValue* v = makeValue(0);
    const URect r = place(64, 16);
    auto* volume = new UVolumeSlider(r, v);
    window->addView(volume);
    EXPECT_EQ(volume->getStyle(), 0x1098);
    EXPECT_EQ(volume->getThickness(), 10);
    const platform::Bitmap shot = shoot();
    // The wedge: bounds inset by 3 and 2, up by 1; white along the bottom and up the right, gray80 back.
    EXPECT_EQ(shot.at(r.left + 30, r.top + 13) & 0xFFFFFF, 0xFFFFFFu);
    // In a slider of 64 by 16 the inset and the shift leave x 3 to 61 and y 1 to 13, so this probe
    // is on the right edge and the one before on the bottom edge.
    EXPECT_EQ(shot.at(r.left + 61, r.top + 7) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.at(r.left + 56, r.top + 2) & 0xFFFFFF, 0x6E6E6Eu);
    // The slope climbs from (3, 13) to (61, 1) and passes x 32 at about y 7, so a pixel at y 3 is
    // above the wedge and shows the window.
    EXPECT_EQ(shot.at(r.left + 32, r.top + 3) & 0xFFFFFF, kBack);
    // A press beside the handle moves it although the mode is "Touch".
    UPoint at(32, 8);
    // The handler takes a point inside the slider, but the cursor is set in screen coordinates, so
    // the same point is converted to keep the two in agreement.
    volume->getScreenPosition(at);
    platform::setCursorPos({at.x, at.y});
    // With the button reported as up, the press ends after one pass instead of tracking the mouse.
    platform::injectKeyState(platform::VK_LBUTTON, false);
    volume->onMouseDown(UPoint(32, 8));
    EXPECT_NE(v->getValue(), 0);
    USlider::setSliderMode(USlider::kModeJump);
}

} // namespace bitmapslidertest
