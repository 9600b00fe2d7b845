// Scroll displays: where the second copy starts, the wrap without a seam, the
// fast run of mode 1 and where it stops, a click pausing the run, and the
// bitmap font's texts as X shows them running.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/controls/PictureTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UBitmapTextDisplay.h"
#include "framework/gui/controls/UScrollDisplay.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace scrolldisplaytest {

// Texts of a fixed width, whatever the font.
class FixedWidth : public UScrollDisplayDef
{
public:
    // The width is given in pixels and ignores the view, so the expected positions can be worked
    // out by hand and do not change with the installed fonts.
    explicit FixedWidth(int32_t width) : width(width) {}
    int32_t measureText(UView*) override { return width; }
    int32_t width;
};

class ScrollDisplays : public controllertest::ControllerFixture
{
protected:
    // Builds a display 100 wide with a distance of 10 between the copies. The two values are
    // released here because the display goes on using them without the test. The caller owns the
    // result and must either release it or add it to a window.
    UScrollDisplay* make(int32_t textWidth, int32_t mode)
    {
        auto* modeValue = new UIntValue(0, 1);
        modeValue->setValue(mode);
        auto* text = new UStringValue("running text");
        auto* d = new UScrollDisplay(URect(0, 0, 100, 20), text, 0, new FixedWidth(textWidth), modeValue,
                                     FString("display"));
        d->setDistance(10);
        text->changed(kChanged); // lays out again with the distance
        flush();
        // The mode is announced again only after the new distance has been laid out, so the fast
        // run is tested from a start that fits the final place of the second copy.
        if (mode == 1)
            modeValue->changed(kChanged);
        text->release();
        modeValue->release();
        flush();
        return d;
    }
    // Runs the deferred work at once, so that positions and layout can be read in the next line
    // without a message loop. With no FDependencies instance there is nothing to run.
    static void flush()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
    }
    // Stands in for one expiry of the timer by sending its message directly, which keeps the tests
    // independent of real time. A result of 1 means the display took the message.
    static void tick(UScrollDisplay* d)
    {
        FMessage m("Timer");
        EXPECT_EQ(d->notify(m), 1);
        flush();
    }
};

// The second copy starts at the text width plus the distance, but not before the view's right
// edge: 300 + 10 gives 310, while 40 + 10 = 50 is raised to 100. The last position is one less,
// because at the second copy's start the picture equals that at 0.
TEST_F(ScrollDisplays, TheTextWrapsWithoutASeam)
{
    struct Case
    {
        int32_t width, secondLeft, last;
    };
    for (const Case& c : std::vector<Case>{{300, 310, 309}, {40, 100, 99}}) {
        UScrollDisplay* d = make(c.width, 0);
        EXPECT_EQ(d->getSecondTextLeft(), c.secondLeft);
        EXPECT_EQ(d->getPosition(), 0);
        tick(d);
        EXPECT_EQ(d->getPosition(), 1);
        // Jumps to just before the end instead of ticking there; the next tick must reach the last
        // position and the one after it must wrap.
        d->getScrollView()->setScrollX(c.last - 1);
        flush();
        tick(d);
        EXPECT_EQ(d->getPosition(), c.last) << c.width;
        tick(d);
        EXPECT_EQ(d->getPosition(), 0) << c.width;
        EXPECT_TRUE(d->isRunning());
        EXPECT_EQ(d->getScrollView()->getClient()->getSize().left, 0);
        EXPECT_EQ(d->getInterval(), 150);
        d->release();
    }
}

// The start is the second copy's left edge less the view width of 100: 310 - 100 = 210 for the
// wide text, 100 - 100 = 0 for the narrow one. After 33 ticks of 3 the positions are 309 and 99;
// the 34th would pass 310 or 100, so the display goes to 0 and stops.
TEST_F(ScrollDisplays, TheFastRunStopsWithTheBeginningInView)
{
    struct Case
    {
        int32_t width, start, ticksToStop;
    };
    // 40 wide: from 0 by 3 until 102; 300 wide: from 210 until 312.
    for (const Case& c : std::vector<Case>{{40, 0, 34}, {300, 210, 34}}) {
        UScrollDisplay* d = make(c.width, 1);
        EXPECT_EQ(d->getInterval(), 15);
        EXPECT_EQ(d->getPosition(), c.start) << c.width;
        for (int32_t i = 1; i < c.ticksToStop; ++i) {
            tick(d);
            EXPECT_EQ(d->getPosition(), c.start + 3 * i) << c.width;
        }
        tick(d);
        EXPECT_EQ(d->getPosition(), 0) << c.width;
        EXPECT_FALSE(d->isRunning()) << c.width;
        d->release();
    }
}

TEST_F(ScrollDisplays, AClickPausesAndResumes)
{
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("display"));
    UScrollDisplay* d = make(300, 0);
    window->addView(d);
    window->show();
    pump();
    EXPECT_TRUE(d->isRunning());
    // Each press is handed straight to the display, so the two cannot be delayed or lost on the
    // way through the window system.
    d->onMouseDown(UPoint(10, 10));
    EXPECT_FALSE(d->isRunning());
    d->onMouseDown(UPoint(10, 10));
    EXPECT_TRUE(d->isRunning());
    window->close();
    pump();
}

// ---- With a bitmap font ----

// Glyph cells of 3 x 5, each digit one solid colour of its own.
constexpr const char* kDigits = "0123456789dB";
constexpr int32_t kCell = 3;
constexpr uint32_t kBack = 0x203040;
// Red is fixed at 0x80, green rises by 17 and blue falls by 13 for each glyph: index 0 gives
// 0x8014C8, index 1 gives 0x8025BB. Up to index 11 both stay within a byte, and the red part keeps
// every glyph distinct from kBack.
uint32_t digitColor(int32_t index) { return 0x800000u | uint32_t(index * 17 + 20) << 8 | uint32_t(200 - index * 13); }

class BitmapScrollDisplays : public ScrollDisplays
{
protected:
    void SetUp() override
    {
        ScrollDisplays::SetUp();
        scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        // A strip of 36 x 5 pixels; dividing x by the cell width gives the glyph's index, so x 3
        // to 5 belong to the digit 1.
        glyphs = picturetest::makeBitmap(kCell * 12, 5, [](int32_t x, int32_t) { return digitColor(x / kCell); });
        font = UBitmapFont::create(glyphs, kDigits, 12, 0);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the font goes before the bitmap it was made from, and the
        // scheme stays the default until the base fixture has finished.
        font->release();
        glyphs->release();
        ScrollDisplays::TearDown();
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    UScheme* scheme = nullptr;
    UBitmap* glyphs = nullptr;
    UBitmapFont* font = nullptr;
};

TEST_F(BitmapScrollDisplays, TheDefinitionMakesAndMeasuresBitmapTextsOnly)
{
    UBitmapScrollDisplayDef def(font);
    EXPECT_STREQ(def.getClassName(), "UBitmapScrollDisplayDef");
    EXPECT_TRUE(def.isTypeOf("UScrollDisplayDef"));
    EXPECT_TRUE(def.isTypeOf("CmObject"));
    auto* value = new UStringValue("12");
    UTextDisplay* made = def.createTextDisplay(URect(0, 0, 50, 9), value);
    // Must be an assertion that ends the test, because the static_cast below relies on this type.
    ASSERT_TRUE(made->isA("UBitmapTextDisplay"));
    EXPECT_EQ(static_cast<UBitmapTextDisplay*>(made)->getBitmapFont(), font);
    EXPECT_EQ(made->getStyle(), 0);
    EXPECT_EQ(made->getValue(), value);
    made->setUnits("dB");
    // Shares the value with the bitmap display, so the differing result comes from the kind of
    // display and not from its text.
    auto* plain = new UTextDisplay(URect(0, 0, 50, 9), 0, value, FString(), 0);
    UBitmapScrollDisplayDef noFont(nullptr);
    struct Case
    {
        const char* what;
        UScrollDisplayDef* def;
        UView* display;
        int32_t width;
    } cases[] = {
        {"the text, a blank and the unit: five cells", &def, made, 15},
        {"a system-font display is not measured", &def, plain, 0},
        {"no view", &def, nullptr, 0},
        {"no font", &noFont, made, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.def->measureText(c.display), c.width) << c.what;
    // A copy measures with the same font.
    auto* copy = static_cast<UScrollDisplayDef*>(def.clone());
    EXPECT_EQ(copy->measureText(made), 15);
    copy->release();
    plain->release();
    made->release();
    value->release();
}

TEST_F(BitmapScrollDisplays, XShowsTheTextRunningWithoutASeam)
{
    constexpr int32_t W = 40, H = 9, kLeft = 10, kTop = 10;
    auto* window = new UWindow(URect(40, 40, 140, 80), UWindow::kTitle, FString("bitmap scroll"));
    UColor back;
    back.setRGB(int32_t(kBack));
    window->setBackgroundColor(UBrush(back));
    // Sixteen digits, 48 pixels; with the distance 10 the second copy starts at 58.
    auto* text = new UStringValue("0123456789012345");
    auto* d = new UScrollDisplay(URect(kLeft, kTop, kLeft + W, kTop + H), text, 0, new UBitmapScrollDisplayDef(font),
                                 nullptr, FString("display"));
    d->setDistance(10);
    text->changed(kChanged);
    flush();
    window->addView(d);
    ASSERT_TRUE(window->show());
    pump();
    // Stops the timer's run, so the text cannot move between setting a position and taking the
    // picture.
    d->setRunning(false);
    EXPECT_EQ(d->getSecondTextLeft(), 58);

    auto shot = [&] {
        return xscreenshot::shown(window->getHandle(), platform::IRect{kLeft, kTop, kLeft + W, kTop + H},
                                  [this] { pump(); });
    };
    // The digit cells from the strip's x, centred in the height; the window between the copies.
    auto expected = [](int32_t position, int32_t x, int32_t y) {
        // Turns a view column into a place on the endless strip. At position 30, x 17 is strip 47,
        // cell 15, digit 5; x 18 to 27 is the gap; x 28 is 58 and becomes 0, the first digit
        // again. One subtraction is enough, since the largest sum checked is 57 + 39 = 96, below
        // 116.
        int32_t s = x + position;
        if (s >= 58)
            s -= 58;
        // Glyphs 5 high in a view of 9 leave 2 rows free above and below, so digits occupy rows 2
        // to 6.
        if (y < 2 || y >= 7 || s >= 48)
            return kBack;
        return digitColor(s / kCell % 10);
    };
    auto check = [&](int32_t position) {
        // Counts every differing pixel but reports just the first three, so a shifted picture does
        // not flood the log. The top byte is masked out because it carries no colour.
        const platform::Bitmap px = shot();
        int32_t wrong = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if ((px.at(x, y) & 0xFFFFFF) != expected(position, x, y) && wrong++ < 3)
                    ADD_FAILURE() << "at position " << position << ": pixel " << x << "," << y << std::hex << " is "
                                  << px.at(x, y) << " instead of " << expected(position, x, y);
        EXPECT_EQ(wrong, 0) << "at position " << position;
        return px;
    };
    // This picture is first checked against the computed one, which makes it a sound reference for
    // the comparisons below.
    const platform::Bitmap start = check(0);
    // The end of the first copy, the gap, and the beginning of the second.
    d->getScrollView()->setScrollX(30);
    flush();
    check(30);
    d->getScrollView()->setScrollX(57);
    flush();
    check(57);
    // At the second copy the view shows what it showed at 0, so the wrap to 0 does not jump.
    d->getScrollView()->setScrollX(58);
    flush();
    EXPECT_TRUE(shot() == start);
    d->getScrollView()->setScrollX(57);
    flush();
    // The timer message still advances a stopped display, so the wrap from 57 can be tried by hand
    // without the run starting again.
    tick(d);
    EXPECT_EQ(d->getPosition(), 0);
    EXPECT_TRUE(shot() == start);
    text->release();
    window->close();
    pump();
}

} // namespace scrolldisplaytest
