// How X shows the knobs: the plain knob against a reference picture
// (TESSEL_WRITE_REFERENCES=1 writes it again; check it by eye), the bitmap
// knobs against pictures worked out from their drawing rules, pixel for pixel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

#include "framework/gui/controls/UBitmapKnob.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"

namespace knobscreentest {

// Puts knobs into a window, takes a picture of it and checks its pixels against colours worked out
// from the value, the handle's place and the background offset. The helpers build bitmaps whose
// pixels follow a formula, and compare() reports the first pixel of a rectangle that differs. The
// fixture opens a window of a known colour and keeps the values until tear-down. A test adds knobs
// at rectangles from place(), calls shoot() and looks at the shot through those rectangles. The
// last test takes no picture and checks reference counts and what clones share.
constexpr uint32_t kBack = 0x305070, kGray70 = 0x787878, kWhite = 0xFFFFFF, kRed = 0xE01010;

// Every pixel its own colour, so that a shifted copy shows.
uint32_t backgroundAt(int32_t x, int32_t y) { return uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x40; }

// Each colour channel must stay in its own byte: up to 128 by 86 pixels it does, as 127 * 2 = 254
// and 85 * 3 = 255. The caller owns the bitmap returned and releases it.
UBitmap* makeBackground(int32_t w, int32_t h)
{
    platform::Bitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.at(x, y) = 0xFF000000 | backgroundAt(x, y);
    return new UBitmap(std::move(b));
}

// Red with white (left out) corners.
bool handleInk(int32_t x, int32_t y) { return !((x == 0 || x == 7) && (y == 0 || y == 7)); }

UBitmap* makeHandle()
{
    platform::Bitmap b(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            b.at(x, y) = 0xFF000000 | (handleInk(x, y) ? kRed : kWhite);
    auto* h = new UBitmap(std::move(b));
    h->setTransparentColor(UColor(int32_t(kWhite)));
    return h;
}

// Empty when the area of the shot shows what `expected` gives for each of its pixels.
std::string compare(const platform::Bitmap& shot, const URect& area,
                    const std::function<uint32_t(int32_t, int32_t)>& expected)
{
    for (int32_t y = 0; y < area.getHeight(); ++y)
        for (int32_t x = 0; x < area.getWidth(); ++x) {
            // The alpha byte is masked off the shot, so `expected` has to return plain 0xRRGGBB.
            const uint32_t seen = shot.at(area.left + x, area.top + y) & 0xFFFFFF, want = expected(x, y);
            if (seen != want) {
                std::ostringstream s;
                s << "at " << x << "," << y << std::hex << " shows " << seen << " instead of " << want;
                return s.str();
            }
        }
    return {};
}

// Each test gets a new window of 400 by 300. Values from makeValue() are released in TearDown()
// and must not be released by the test; bitmaps are released by the test that made them.
class KnobScreens : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        window = new UWindow(URect(40, 40, 440, 340), 0, FString("knob screens"));
        // A pixel that a knob leaves alone shows this colour. backgroundAt() cannot produce it,
        // since its blue is 0x40 and that of kBack is 0x70.
        window->setBackgroundColor(UBrush(UColor(int32_t(kBack))));
        window->show();
        pump();
    }
    void TearDown() override
    {
        for (UValue* v : values)
            v->release();
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    UIntValue* makeValue(int32_t value, int32_t minimum = 0, int32_t maximum = 100)
    {
        auto* v = new UIntValue(minimum, maximum);
        v->setValue(value);
        v->setImmediateNotify(true);
        values.push_back(v);
        return v;
    }
    // The next free place of the window for a knob of that size.
    URect place(int32_t w, int32_t h)
    {
        // Six places to a row, 60 pixels apart from (10, 10): the seventh call has count 6 and
        // gets (10, 70). A knob larger than 60 either way would run into its neighbour.
        const int32_t x = 10 + (count % 6) * 60, y = 10 + (count / 6) * 60;
        ++count;
        return URect(x, y, x + w, y + h);
    }
    platform::Bitmap shoot()
    {
        // Lets pending drawing through first, so that a knob just added or a value just set is in
        // the picture.
        pump();
        return xscreenshot::shown(window->getHandle(), [this] { pump(); });
    }

    UWindow* window = nullptr;
    std::vector<UValue*> values;
    int32_t count = 0;
};

TEST_F(KnobScreens, ThePlainKnobIsAGreyCircleWithALineToTheHandle)
{
    const URect r = place(40, 40);
    UIntValue* v = makeValue(50);
    window->addView(new UKnob(r, 0, v));
    const platform::Bitmap shot = shoot();
    platform::Bitmap area(r.getWidth(), r.getHeight());
    for (int32_t y = 0; y < r.getHeight(); ++y)
        for (int32_t x = 0; x < r.getWidth(); ++x)
            area.at(x, y) = 0xFF000000 | shot.at(r.left + x, r.top + y);

    const std::string path = testsupport::sourcePath("tests/fixtures/controls") + "/knob.png";
    // When writing, nothing is compared with the file; the single pixels below are checked in both
    // cases.
    if (std::getenv("TESSEL_WRITE_REFERENCES")) {
        ASSERT_TRUE(platform::writePngFile(path, area, false));
    } else {
        platform::Bitmap expected;
        ASSERT_TRUE(platform::readImageFile(path, expected));
        EXPECT_EQ(compare(shot, r, [&](int32_t x, int32_t y) { return expected.at(x, y) & 0xFFFFFF; }), "");
    }
    // What holds whatever the pen's rasterising: the middle value points straight up.
    auto at = [&](int32_t x, int32_t y) { return shot.at(r.left + x, r.top + y) & 0xFFFFFF; };
    EXPECT_EQ(at(20, 10), kGray70) << "the line to the handle";
    EXPECT_EQ(at(20, 30), kBack) << "nothing below the centre";
    EXPECT_EQ(at(0, 20), kGray70) << "the circle's left";
    EXPECT_EQ(at(39, 20), kGray70) << "the circle's right";
    EXPECT_EQ(at(10, 20), kBack) << "nothing is filled";
    EXPECT_EQ(at(0, 0), kBack) << "the corners stay the window's";

    // A new value redraws through the window: the old line goes.
    v->getIValue2()->setValue(0);
    const platform::Bitmap after = shoot();
    EXPECT_EQ(after.at(r.left + 20, r.top + 10) & 0xFFFFFF, kBack);
    // 8 left of and 8 below the centre (20, 20): the diagonal on which the minimum lies.
    EXPECT_EQ(after.at(r.left + 12, r.top + 28) & 0xFFFFFF, kGray70) << "towards the lower left";
}

TEST_F(KnobScreens, TheHandleMovesOnTheBackgroundPart)
{
    // 40 wide with an 8-pixel handle: its corner runs on a circle of radius 16.
    struct Case
    {
        int32_t value;
        UPoint corner;
    };
    // The handle's corner circles around (16, 16), the place that centres it. At the minimum it is
    // 16 * 0.707 = 11.3 to the left and as far down, near (4.7, 27.3), drawn at (5, 27). The
    // middle is 16 straight up, the maximum the mirror image of the minimum.
    const Case cases[] = {{0, {5, 27}}, {50, {16, 0}}, {100, {27, 27}}};
    // Knob pixel (0, 0) shows background pixel (20, 10); the far corner (39, 39) needs (59, 49),
    // still inside the bitmap.
    const UPoint offset(20, 10);
    UBitmap* background = makeBackground(120, 80);
    UBitmap* handle = makeHandle();
    std::vector<std::pair<URect, UIntValue*>> placed;
    for (const Case& c : cases) {
        const URect r = place(40, 40);
        UIntValue* v = makeValue(c.value);
        auto* knob = new UBitmapKnob(r, 0, v, handle, background, offset);
        EXPECT_EQ(knob->getRadius(), 16);
        window->addView(knob);
        placed.emplace_back(r, v);
    }
    // Builds the pixel rule for a handle at the given corner. The corner is captured by copy,
    // because the function returned is used after this call has ended.
    auto expected = [&](const UPoint& corner) {
        return [&, corner](int32_t x, int32_t y) {
            const int32_t hx = x - corner.x, hy = y - corner.y;
            if (hx >= 0 && hx < 8 && hy >= 0 && hy < 8 && handleInk(hx, hy))
                return kRed;
            return backgroundAt(x + offset.x, y + offset.y);
        };
    };
    const platform::Bitmap shot = shoot();
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(compare(shot, placed[i].first, expected(cases[i].corner)), "") << cases[i].value;

    // Moved: the old place shows the background again.
    placed[0].second->getIValue2()->setValue(100);
    const platform::Bitmap after = shoot();
    // The whole rectangle is compared, so a remnant of the handle at (5, 27) fails as well as a
    // missing one at (27, 27).
    EXPECT_EQ(compare(after, placed[0].first, expected(cases[2].corner)), "");
    // Our own references go while the knobs are still in the window; they hold theirs.
    handle->release();
    background->release();
}

TEST_F(KnobScreens, AnOffsetPastTheBackgroundReadsOnlyWhatLiesInsideIt)
{
    // The first offset leaves 20 by 20 background pixels for the knob's upper left. The second
    // moves the bitmap 10 right and 12 down, so that the first 10 columns and 12 rows stay empty.
    UBitmap* background = makeBackground(120, 80);
    UBitmap* handle = makeHandle();
    // The handle of the minimum's corner (5, 27).
    for (const UPoint& offset : {UPoint(100, 60), UPoint(-10, -12)}) {
        const URect r = place(40, 40);
        window->addView(new UBitmapKnob(r, 0, makeValue(0), handle, background, offset));
        const platform::Bitmap shot = shoot();
        EXPECT_EQ(compare(shot, r,
                          [&](int32_t x, int32_t y) {
                              const int32_t hx = x - 5, hy = y - 27;
                              // The handle comes first because it shows even where there is no
                              // background: with offset (100, 60) none of it lies over the bitmap.
                              if (hx >= 0 && hx < 8 && hy >= 0 && hy < 8 && handleInk(hx, hy))
                                  return kRed;
                              const int32_t bx = x + offset.x, by = y + offset.y;
                              return bx >= 0 && bx < 120 && by >= 0 && by < 80 ? backgroundAt(bx, by) : kBack;
                          }),
                  "")
            << offset.x;
    }
    handle->release();
    background->release();
}

TEST_F(KnobScreens, TheBottomAttachmentDrawsNoBackgroundUnlessForced)
{
    UBitmap* background = makeBackground(120, 80);
    UBitmap* handle = makeHandle();
    const URect r = place(40, 40);
    auto* knob = new UBitmapKnob(r, 0, makeValue(0), handle, background, UPoint(0, 0));
    knob->setAttachment(UView::kAttachBottom);
    window->addView(knob);
    const platform::Bitmap shot = shoot();
    // With a background this pixel would be backgroundAt(30, 5), which is 0x3C0F40.
    EXPECT_EQ(shot.at(r.left + 30, r.top + 5) & 0xFFFFFF, kBack);
    EXPECT_EQ(shot.at(r.left + 8, r.top + 30) & 0xFFFFFF, kRed) << "the handle is drawn";
    handle->release();
    background->release();
}

// ---- the turning handle ----

// 21 by 21, white with a red bar from the top edge to the centre.
UBitmap* makeTurningHandle()
{
    platform::Bitmap b(21, 21);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 21; ++x)
            b.at(x, y) = 0xFF000000 | (x >= 9 && x <= 11 && y <= 10 ? kRed : kWhite);
    // Unlike makeHandle() this sets no transparent colour; the test below nevertheless expects the
    // white to be left out when the handle is drawn.
    return new UBitmap(std::move(b));
}

TEST_F(KnobScreens, ARotatedHandleTurnsAQuarterForEachThirdOfTheRange)
{
    UBitmap* handle = makeTurningHandle();
    UBitmap* background = makeBackground(21, 21);
    // A handle as large as the knob: radius 0, it turns in place. The minimum points
    // to the lower left, each step of 0..3 a quarter turn on; a value without a range
    // shows the handle as it stands.
    struct Case
    {
        int32_t value, minimum, maximum;
        UPoint tip;
    };
    // The bar reaches 10 pixels from the centre (10, 10). The diagonal tips are probed 5 across
    // and 5 up or down, about 7 away, the upright one 7 up; both lie within the bar. Value 1 of
    // 0..3 is a third of 270 degrees, so the tip passes from lower left to upper left.
    const Case cases[] = {{0, 0, 3, {5, 15}}, {1, 0, 3, {5, 5}},  {2, 0, 3, {15, 5}},
                          {3, 0, 3, {15, 15}}, {7, 7, 7, {10, 3}}};
    std::vector<URect> places;
    for (const Case& c : cases) {
        const URect r = place(21, 21);
        auto* knob = new UBitmapKnob(r, UKnob::kRotateHandle, makeValue(c.value, c.minimum, c.maximum), handle,
                                     background, UPoint(0, 0));
        EXPECT_EQ(knob->getRadius(), 0);
        ASSERT_NE(knob->getRotationBuffer(), nullptr);
        window->addView(knob);
        places.push_back(r);
    }
    const platform::Bitmap shot = shoot();
    // Each knob is probed at the tips of all cases and at (10, 17), which is no case's tip.
    // Exactly one of the six may be red, so a bar turned the wrong way fails.
    const UPoint ends[] = {{5, 15}, {5, 5}, {15, 5}, {15, 15}, {10, 3}, {10, 17}};
    for (size_t i = 0; i < places.size(); ++i) {
        const URect& r = places[i];
        auto at = [&](const UPoint& p) { return shot.at(r.left + p.x, r.top + p.y) & 0xFFFFFF; };
        EXPECT_EQ(at(UPoint(10, 10)), kRed) << "the centre, value " << cases[i].value;
        for (const UPoint& end : ends) {
            const bool tip = end == cases[i].tip;
            // White is left out: the background shows around the bar.
            EXPECT_EQ(at(end), tip ? kRed : backgroundAt(end.x, end.y))
                << "value " << cases[i].value << " at " << end.x << "," << end.y;
        }
    }
    handle->release();
    background->release();
}

TEST_F(KnobScreens, TheValueIsWrittenOverTheKnob)
{
    platform::Bitmap dark(60, 20);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 60; ++x)
            dark.at(x, y) = 0xFF101010;
    auto* background = new UBitmap(std::move(dark));
    const URect r = place(60, 20);
    window->addView(new UBitmapKnob(r, UKnob::kShowValue, makeValue(42), nullptr, background, UPoint(0, 0)));
    const platform::Bitmap shot = shoot();
    // Counts pixels whose three channels are each at least 0xC0; the background's 0x10 has neither
    // of the two mask bits and cannot count.
    int32_t white = 0;
    // Text is antialiased: its strokes are near white.
    for (int32_t y = 1; y < 20; ++y)
        for (int32_t x = 2; x < 60; ++x)
            white += (shot.at(r.left + x, r.top + y) & 0xC0C0C0) == 0xC0C0C0;
    EXPECT_GT(white, 5);
    EXPECT_EQ(shot.at(r.left + 1, r.top + 10) & 0xFFFFFF, 0x101010u) << "the text starts at x 2";
    background->release();
}

// ---- the film strip ----

TEST_F(KnobScreens, TheAnimatedKnobShowsTheFrameOfItsValue)
{
    const uint32_t colors[4] = {0x800000, 0x008000, 0x000080, 0x808000};
    // Four frames of 20 by 20, one above the other: row 45 is in frame 45 / 20 = 2.
    platform::Bitmap b(20, 80);
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 20; ++x)
            b.at(x, y) = 0xFF000000 | colors[y / 20];
    auto* strip = new UBitmap(std::move(b));
    auto* film = new UFilmStrip(strip, 4, UFilmStrip::kStacked, 0, 0);
    strip->release();
    // Values 16 and 17 lie on either side of the first change: 3 * 0.16 + 0.5 = 0.98 gives frame
    // 0, 3 * 0.17 + 0.5 = 1.01 gives frame 1. The middle gives exactly 2.
    struct Case
    {
        int32_t value;
        int32_t frame;
    };
    // The frame is trunc(3 v + 0.5).
    const Case cases[] = {{0, 0}, {100, 3}, {50, 2}, {16, 0}, {17, 1}};
    std::vector<URect> places;
    for (const Case& c : cases) {
        const URect r = place(20, 20);
        window->addView(new UAnimatedKnob(r, 0, makeValue(c.value), film));
        places.push_back(r);
    }
    // Released before the picture is taken: from here the knobs have to keep the film strip alive.
    film->release();
    const platform::Bitmap shot = shoot();
    for (size_t i = 0; i < places.size(); ++i)
        EXPECT_EQ(compare(shot, places[i], [&](int32_t, int32_t) { return colors[cases[i].frame]; }), "")
            << cases[i].value;
}

TEST_F(KnobScreens, ClonesHoldTheirOwnReferences)
{
    UBitmap* background = makeBackground(40, 40);
    UBitmap* handle = makeTurningHandle();
    UBitmapKnob knob(URect(0, 0, 40, 40), UKnob::kRotateHandle, 0, 0, 10, handle, background, UPoint(3, 4));
    EXPECT_EQ(knob.getRadius(), (40 - 21) / 2);
    EXPECT_EQ(knob.getValue()->getMax(), 10);
    auto* copy = static_cast<UBitmapKnob*>(knob.clone());
    EXPECT_TRUE(copy->isA("UBitmapKnob"));
    EXPECT_TRUE(copy->isTypeOf("UKnob"));
    EXPECT_EQ(copy->getBackgroundBitmap(), background);
    // The clone shares the turned picture instead of making a second one.
    EXPECT_EQ(copy->getRotationBuffer(), knob.getRotationBuffer());
    EXPECT_EQ(copy->getBackgroundOffset(), UPoint(3, 4));
    // Ours, the knob's and the copy's.
    EXPECT_EQ(background->getRefCount(), 3);
    copy->release();
    EXPECT_EQ(background->getRefCount(), 2);
    // Without a handle the radius is half the width and nothing is turned.
    UBitmapKnob bare(URect(0, 0, 40, 40), UKnob::kRotateHandle, 0, 0, 10, nullptr, background, UPoint());
    EXPECT_EQ(bare.getRadius(), 20);
    EXPECT_EQ(bare.getRotationBuffer(), nullptr);

    auto* film = new UFilmStrip(background, 2, UFilmStrip::kStacked, 0, 0);
    UAnimatedKnob animated(URect(0, 0, 40, 20), 0, nullptr, film);
    film->release();
    auto* other = static_cast<UAnimatedKnob*>(animated.clone());
    EXPECT_TRUE(other->isA("UAnimatedKnob"));
    EXPECT_EQ(other->getFilmStrip(), film);
    // Ours is gone already: what remains are the references of the animated knob and its clone.
    EXPECT_EQ(film->getRefCount(), 2);
    other->release();
    handle->release();
    background->release();
}

} // namespace knobscreentest
