// Bitmap scroll bars read back from X: an empty range, a bar shorter than its
// arrows, end caps, the thumb, collections short of bitmaps and a visible size
// never set; a held arrow's timing on the virtual clock and a press when the
// thumb has no room.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FDependencies.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace bitmapscrollbartest {

constexpr uint32_t kArrow = 0xE00000, kArrowPressed = 0x600000, kTrack = 0x808080, kMiddle = 0x0000E0,
                   kThumbCap = 0x00C000, kTrackCap = 0xE0E000, kBack = 0xFFFFFF;

UBitmap* solid(int32_t w, int32_t h, uint32_t colour, uint32_t secondHalf = 0, bool vertical = true)
{
    platform::Bitmap pixels(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool second = secondHalf && (vertical ? y >= h / 2 : x >= w / 2);
            pixels.at(x, y) = 0xFF000000u | (second ? secondHalf : colour);
        }
    return new UBitmap(std::move(pixels));
}

// The bitmaps of a bar 12 pixels thick, as many as asked for.
UBitmapCollection* collection(int32_t count)
{
    auto* c = new UBitmapCollection;
    const std::vector<UBitmap*> all{
        solid(12, 24, kArrow, kArrowPressed), solid(12, 24, kArrow, kArrowPressed), solid(12, 10, kTrack),
        solid(12, 4, kMiddle), solid(12, 3, kThumbCap), solid(12, 3, kThumbCap),
        solid(24, 12, kArrow, kArrowPressed, false), solid(24, 12, kArrow, kArrowPressed, false), solid(10, 12, kTrack),
        solid(4, 12, kMiddle), solid(3, 12, kThumbCap), solid(3, 12, kThumbCap),
        solid(12, 4, kTrackCap), solid(12, 4, kTrackCap), solid(4, 12, kTrackCap), solid(4, 12, kTrackCap)};
    for (int32_t i = 0; i < int32_t(all.size()); ++i) {
        if (i < count)
            c->add(all[size_t(i)]);
        else
            all[size_t(i)]->release();
    }
    return c;
}

class Times : public CmObject
{
public:
    std::vector<std::pair<uint32_t, int32_t>> seen;
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            seen.emplace_back(platform::tickCount(), v->getValue());
    }
};

class BitmapBars : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 240, 240), 0, FString("bars"));
        window->setBackgroundColor(UBrush(UColor(0xFFFF, 0xFFFF, 0xFFFF)));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    UBitmapScrollBar* add(int32_t bitmaps, const URect& r, int32_t style, UValue* value)
    {
        UBitmapCollection* c = collection(bitmaps);
        auto* b = new UBitmapScrollBar(r, c, style, value);
        c->release();
        window->addView(b);
        window->invalidate();
        pump();
        return b;
    }
    // Colours down the bar's middle column (vertical bars at x 10).
    std::vector<uint32_t> column(int32_t x, int32_t top, int32_t bottom)
    {
        const platform::Bitmap shot =
            xscreenshot::shown(window->getHandle(), platform::IRect{x, top, x + 1, bottom}, [this] { pump(); });
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < bottom - top; ++y)
            out.push_back(shot.at(0, y) & 0xFFFFFF);
        return out;
    }
    // Runs of equal colours: colour and length.
    static std::vector<std::pair<uint32_t, int32_t>> runs(const std::vector<uint32_t>& pixels)
    {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (uint32_t p : pixels) {
            if (out.empty() || out.back().first != p)
                out.emplace_back(p, 0);
            ++out.back().second;
        }
        return out;
    }
    using Runs = std::vector<std::pair<uint32_t, int32_t>>;

    controllertest::IdleScript script;
    UWindow* window = nullptr;
};

TEST_F(BitmapBars, WhatTheBarDraws)
{
    struct Case
    {
        const char* what;
        int32_t bitmaps;
        int32_t height;
        int32_t maximum;
        int32_t position;
        Runs expected;
    };
    const std::vector<Case> cases{
        {"range 0: the whole track, no thumb", 12, 100, 0, 0, {{kArrow, 12}, {kTrack, 76}, {kArrow, 12}}},
        {"shorter than its arrows: only the arrows, each over half", 12, 20, 50, 0, {{kArrow, 20}}},
        {"end caps at both ends of the track", 16, 100, 0, 0,
         {{kArrow, 12}, {kTrackCap, 4}, {kTrack, 68}, {kTrackCap, 4}, {kArrow, 12}}},
        // Thumb 8 long (caps and the middle), at 45 * 68 / 90 + 12.5 = 46.
        {"a thumb of caps and a middle", 12, 100, 90, 45,
         {{kArrow, 12}, {kTrack, 34}, {kThumbCap, 3}, {kMiddle, 2}, {kThumbCap, 3}, {kTrack, 34}, {kArrow, 12}}},
        // 13 bitmaps: end caps are asked for, the three missing ones draw nothing.
        {"a collection short of bitmaps", 13, 100, 0, 0,
         {{kArrow, 12}, {kTrackCap, 4}, {kTrack, 69}, {kBack, 3}, {kArrow, 12}}},
    };
    for (const Case& c : cases) {
        auto* v = new UIntValue(0, c.maximum);
        v->setValue(c.position);
        UBitmapScrollBar* b = add(c.bitmaps, URect(4, 4, 30, 4 + c.height), UBitmapScrollBar::kVertical, v);
        v->release();
        EXPECT_EQ(b->getWidth(), 12) << c.what; // narrowed to the arrow's width
        EXPECT_EQ(runs(column(10, 4, 4 + c.height)), c.expected) << c.what;
        window->removeView(b);
        b->release();
    }
}

TEST_F(BitmapBars, MissingBitmapsAndAnUnsetVisibleSizeDrawSafely)
{
    // A horizontal bar from a collection that has only the vertical bitmaps.
    auto* a = new UIntValue(0, 10);
    UBitmapScrollBar* horizontal = add(6, URect(4, 150, 104, 162), 0, a);
    a->release();
    EXPECT_EQ(runs(column(50, 150, 162)), (Runs{{kBack, 12}}));
    // A scroll value whose visible size was never set counts one unit.
    auto* s = new UScrollValue;
    s->setMax(1);
    s->setValue(1);
    UBitmapScrollBar* vertical = add(12, URect(4, 4, 16, 104), UBitmapScrollBar::kVertical, s);
    s->release();
    int32_t start = 0, length = 0;
    vertical->getThumb(start, length);
    EXPECT_TRUE(vertical->hasThumb());
    EXPECT_EQ(length, 38); // 1 * 76 / 2
    EXPECT_EQ(start, 50);
    // Pressed with no room for a thumb, the value goes to the middle.
    auto* m = new UIntValue(0, 40);
    UBitmapScrollBar* tiny = add(12, URect(60, 4, 72, 28), UBitmapScrollBar::kVertical, m);
    EXPECT_TRUE(tiny->isArrowsOnly());
    tiny->onMouseDown(UPoint(5, 3));
    EXPECT_EQ(m->getValue(), 20);
    m->release();
    (void)horizontal;
}

TEST_F(BitmapBars, AHeldArrowStepsAtZeroFiveHundredAndFiveHundredTwenty)
{
    auto* v = new UIntValue(0, 1000);
    auto* times = new Times;
    v->setTarget(times, 0, false);
    UBitmapScrollBar* b = add(12, URect(4, 4, 16, 104), UBitmapScrollBar::kVertical, v);
    EXPECT_EQ(b->getLineStep(), 13); // 1000 / 76
    UPoint at(5, 95);
    b->getScreenPosition(at);
    platform::setCursorPos({at.x, at.y});
    platform::injectKeyState(platform::VK_LBUTTON, true);
    const uint32_t start = platform::tickCount();
    script.steps = {{start + 530, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
    EXPECT_TRUE(b->onMouseDown(UPoint(5, 95)));
    EXPECT_EQ(b->getPressedPart(), 0);
    std::vector<std::pair<uint32_t, int32_t>> relative;
    for (const auto& t : times->seen)
        relative.emplace_back(t.first - start, t.second);
    EXPECT_EQ(relative, (std::vector<std::pair<uint32_t, int32_t>>{{0, 13}, {500, 26}, {520, 39}}));
    v->setTarget(nullptr, 0, false);
    v->release();
    times->release();
}

// Paging until the thumb reaches the mouse turns the press into a thumb drag there.
TEST_F(BitmapBars, PagingStopsWhereTheThumbMeetsTheMouse)
{
    auto* v = new UIntValue(0, 90);
    UBitmapScrollBar* b = add(12, URect(4, 4, 16, 104), UBitmapScrollBar::kVertical, v);
    EXPECT_EQ(b->getPageStep(), 5);
    UPoint at(5, 60);
    b->getScreenPosition(at);
    platform::setCursorPos({at.x, at.y});
    platform::injectKeyState(platform::VK_LBUTTON, true);
    script.steps = {{platform::tickCount() + 1500, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
    b->onMouseDown(UPoint(5, 60));
    // Value 55 puts the thumb's end (62) past the mouse; held there by the
    // thumb's grab point it settles at 56.
    EXPECT_EQ(v->getValue(), 56);
    int32_t start = 0, length = 0;
    b->getThumb(start, length);
    EXPECT_LE(start, 60);
    EXPECT_GT(start + length, 60);
    v->release();
}

} // namespace bitmapscrollbartest
