// Progress bars: what they ask the scheme to draw for their value and mode,
// the busy block's sweep on the virtual clock, and what X shows of plain,
// bordered, disabled and busy bars.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FDependencies.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UProgressIntValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr uint32_t kWindowBack = 0x303030;

// Every scheme colour of its own, so a wrong one shows.
uint32_t entryRgb(int32_t i) { return uint32_t((i * 53 + 17) & 0xFF) << 16 | uint32_t((i * 97 + 29) & 0xFF) << 8 | uint32_t((i * 31 + 101) & 0xFF); }

// Writes down every bar the scheme is asked to draw, then draws it.
class BarRecordingScheme : public UScheme
{
public:
    struct Bar
    {
        URect rect;
        float fraction;
        std::string text; // "<none>" for no text
    };
    BarRecordingScheme()
    {
        loadSystemMetrics();
        for (int32_t i = 0; i < kColorCount; ++i) {
            UColor c;
            c.setRGB(int32_t(entryRgb(i)));
            setEntryColor(i, c);
        }
    }
    void drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text) override
    {
        bars.push_back({r, fraction, text ? text : "<none>"});
        UScheme::drawProgressBar(port, r, fraction, text);
    }
    std::vector<Bar> bars;
};

class ProgressBars : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
        scheme = new BarRecordingScheme();
        UScheme::setDefault(scheme);
        scheme->release();
        window = new UWindow(URect(30, 30, 290, 150), 0, FString("progress"));
        window->setBackgroundColor(UBrush(UColor(int32_t(kWindowBack))));
        window->show();
        pump();
    }
    void TearDown() override
    {
        window->close();
        pump();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    UProgressBar* add(UProgressBar* bar)
    {
        window->addView(bar); // the window takes our reference
        pump();
        return bar;
    }
    // What the scheme was last asked to draw for a bar after a full repaint.
    BarRecordingScheme::Bar repainted()
    {
        scheme->bars.clear();
        window->invalidate();
        pump();
        EXPECT_FALSE(scheme->bars.empty());
        return scheme->bars.empty() ? BarRecordingScheme::Bar{} : scheme->bars.back();
    }
    platform::Bitmap shown() { return xscreenshot::shown(window->getHandle(), [this] { pump(); }); }
    uint32_t fill() const { return uint32_t(UColor::standard(18).getRGB()) & 0xFFFFFF; }

    BarRecordingScheme* scheme = nullptr;
    UWindow* window = nullptr;
};

TEST_F(ProgressBars, TheSchemeDrawsTheFractionWithLabelAndPercentage)
{
    const std::string longLabel(300, 'L');
    struct Case
    {
        int32_t minimum, maximum, value;
        bool enabled;
        const char* label;
        int32_t mode;
        float fraction;
        std::string text;
    };
    const Case cases[] = {
        {0, 100, 37, true, "Loading", 0, 0.37f, "Loading (37 %)"},
        {0, 100, 37, true, "", 0, 0.37f, "37 %"},
        {0, 100, 37, true, "Loading", UProgressBar::kNoDigits, 0.37f, "Loading"},
        {0, 100, 37, true, "", UProgressBar::kNoDigits, 0.37f, "<none>"},
        {0, 3, 1, true, "", 0, 1.0f / 3, "33 %"}, // truncated toward zero
        {0, 100, 100, true, "", UProgressBar::kBorder, 1.0f, "100 %"},
        {0, 100, 37, true, longLabel.c_str(), 0, 0.37f, longLabel + " (37 %)"},
        {0, 0, 0, true, "Loading", 0, -1.0f, "<none>"}, // nothing to show
        {0, 100, 37, false, "Loading", 0, -1.0f, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* value = new UIntValue(c.minimum, c.maximum);
        value->setValue(c.value);
        value->setEnabled(c.enabled);
        UProgressBar* bar = add(new UProgressBar(URect(10, 10, 210, 30), value, c.mode));
        bar->setLabel(c.label);
        const BarRecordingScheme::Bar drawn = repainted();
        EXPECT_FLOAT_EQ(drawn.fraction, c.fraction);
        EXPECT_EQ(drawn.text, c.text);
        // The bar's own bounds: inside its border when it has one.
        const int32_t inset = (c.mode & UProgressBar::kBorder) ? 2 : 0;
        EXPECT_EQ(drawn.rect, URect(0, 0, 200 - 2 * inset, 20 - 2 * inset));
        window->removeView(bar);
        bar->release();
        value->release();
    }
}

TEST_F(ProgressBars, LabelsModesAndCopies)
{
    UProgressBar* bar = add(new UProgressBar(URect(10, 10, 210, 30), UProgressBar::kBorder));
    // A progress value of its own, 0 to 1.
    ASSERT_TRUE(bar->getValue()->isTypeOf("UProgressIntValue"));
    EXPECT_EQ(bar->getValue()->getMax(), 1);
    EXPECT_EQ(bar->getClientRect(), URect(2, 2, 198, 18));
    EXPECT_FALSE(bar->isValueEditor());

    // Attached to a drawn window, a new label shows at once; none clears it without drawing.
    scheme->bars.clear();
    bar->setLabel("Saving");
    ASSERT_EQ(scheme->bars.size(), 1u);
    EXPECT_EQ(scheme->bars[0].text, "Saving (0 %)");
    scheme->bars.clear();
    bar->setLabel(nullptr);
    EXPECT_TRUE(scheme->bars.empty());
    EXPECT_TRUE(bar->getLabel().isEmpty());

    bar->setLabel("Saving");
    bar->addModeBits(UProgressBar::kNoDigits | UProgressBar::kAnimated);
    EXPECT_EQ(bar->getMode(), UProgressBar::kBorder | UProgressBar::kNoDigits | UProgressBar::kAnimated);
    bar->clearModeBits(UProgressBar::kAnimated);
    EXPECT_EQ(bar->getMode(), UProgressBar::kBorder | UProgressBar::kNoDigits);

    // A copy: the same value (followed), mode and label; no animation.
    bar->setMode(UProgressBar::kAnimated);
    pump();
    ASSERT_NE(bar->getBusyAnimation(), nullptr);
    const int32_t refs = bar->getValue()->getRefCount();
    auto* copy = static_cast<UProgressBar*>(bar->clone());
    EXPECT_EQ(copy->getValue(), bar->getValue());
    EXPECT_EQ(bar->getValue()->getRefCount(), refs + 1);
    EXPECT_EQ(copy->getMode(), UProgressBar::kAnimated);
    EXPECT_STREQ(copy->getLabel().text(), "Saving");
    EXPECT_EQ(copy->getBusyAnimation(), nullptr);
    copy->release();
    EXPECT_EQ(bar->getValue()->getRefCount(), refs);
}

TEST_F(ProgressBars, AnOperationThatOnlySetsItsProgressKeepsTheBarShowingIt)
{
    UProgressBar* bar = add(new UProgressBar(URect(10, 10, 210, 30), UProgressBar::kNoDigits));
    bar->setMax(100);
    UValue* progress = bar->getValue();
    platform::advanceClock(100000);
    progress->setValue(1); // long since the last dispatch: input first
    // Steps 40 ms apart: every change yields, the yield refreshes, and the bar draws at once.
    for (int32_t step = 1; step <= 5; ++step) {
        scheme->bars.clear();
        platform::advanceClock(40);
        progress->setValue(step * 20);
        ASSERT_EQ(scheme->bars.size(), 1u) << step;
        EXPECT_FLOAT_EQ(scheme->bars[0].fraction, float(step * 20) / 100);
    }
    // No pumping: X shows it already.
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 10 + 199, 20), fill());
}

TEST_F(ProgressBars, TheBusyBlockSweepsOutPastBothEdgesBeforeItTurns)
{
    UProgressBar* bar = add(new UProgressBar(URect(10, 10, 210, 30), UProgressBar::kAnimated));
    UAnimation* busy = bar->getBusyAnimation();
    ASSERT_NE(busy, nullptr);
    EXPECT_TRUE(busy->isA("UAnimation"));
    EXPECT_EQ(busy->getPeriod(), 40);
    EXPECT_TRUE(busy->isRunning());

    // Each 40 ms the block moves 10 pixels and the bar is drawn at once:
    // first the empty bar, then the block as a full one.
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (int32_t i = 0; i < 61; ++i) {
        scheme->bars.clear();
        platform::advanceClock(40);
        pump();
        ASSERT_EQ(scheme->bars.size(), 2u) << i;
        EXPECT_EQ(scheme->bars[0].rect, URect(0, 0, 200, 20));
        EXPECT_EQ(scheme->bars[0].fraction, 0.0f);
        EXPECT_EQ(scheme->bars[1].fraction, 1.0f);
        EXPECT_EQ(scheme->bars[1].text, "<none>");
        blocks.push_back({scheme->bars[1].rect.left, scheme->bars[1].rect.right});
    }
    // Its leading edge runs 10 .. 300, where it turns onto the same block;
    // its left edge runs back 190 .. -100, where it turns again likewise.
    std::vector<std::pair<int32_t, int32_t>> expected;
    for (int32_t p = 10; p < 300; p += 10)
        expected.push_back({p - 100, p});
    for (int32_t p = 300; p > 0; p -= 10) // the block now starts at p - 100
        expected.push_back({p - 100, p});
    expected.push_back({-100, 0});
    expected.push_back({-90, 10});
    EXPECT_EQ(blocks, expected);

    // Switched to plain, the next draw stops and frees the animation.
    bar->clearModeBits(UProgressBar::kAnimated);
    pump();
    EXPECT_EQ(bar->getBusyAnimation(), nullptr);
    scheme->bars.clear();
    platform::advanceClock(400);
    pump();
    EXPECT_TRUE(scheme->bars.empty());
}

TEST_F(ProgressBars, XShowsBorderedDisabledAndBusyBars)
{
    auto* value = new UIntValue(0, 100);
    value->setValue(37);
    add(new UProgressBar(URect(10, 10, 210, 30), value, UProgressBar::kBorder | UProgressBar::kNoDigits));
    auto* off = new UIntValue(0, 100);
    off->setValue(50);
    off->setEnabled(false);
    add(new UProgressBar(URect(10, 40, 210, 60), off, UProgressBar::kNoDigits));
    add(new UProgressBar(URect(10, 70, 210, 90), UProgressBar::kAnimated));

    // The busy block 15 steps on: leading edge at 150.
    for (int32_t i = 0; i < 15; ++i) {
        platform::advanceClock(40);
        pump();
    }
    const uint32_t back12 = entryRgb(12), back17 = entryRgb(17), pen7 = entryRgb(7), pen8 = entryRgb(8);
    auto expected = [&](int32_t x, int32_t y) -> uint32_t {
        // Bordered bar: the sunken frame (dark top and left), a ring of the
        // window, then 37 % of the 196-pixel client filled.
        if (y >= 10 && y < 30 && x >= 10 && x < 210) {
            if (x == 10 || (y == 10 && x < 209))
                return pen8;
            if (y == 29 || x == 209)
                return pen7;
            if (x == 11 || x == 208 || y == 11 || y == 28)
                return kWindowBack;
            return x - 12 < 72 ? fill() : back12; // 196 * 0.37 = 72.5
        }
        if (y >= 40 && y < 60 && x >= 10 && x < 210)
            return back17; // disabled: the window colour, no text
        if (y >= 70 && y < 90 && x >= 10 && x < 210)
            return x - 10 >= 50 && x - 10 < 150 ? fill() : back12;
        return kWindowBack;
    };
    const platform::Bitmap pixels = shown();
    int32_t wrong = 0;
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 230; ++x)
            if ((pixels.at(x, y) & 0xFFFFFF) != expected(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "at " << x << "," << y << std::hex << " X shows " << (pixels.at(x, y) & 0xFFFFFF)
                              << ", expected " << expected(x, y);
    EXPECT_EQ(wrong, 0);

    // On the way back the block trails its position: 30 steps on it turned at
    // 300 and runs left, with its left edge at 200 - 10 * 15 = 50 again.
    for (int32_t i = 0; i < 30; ++i) {
        platform::advanceClock(40);
        pump();
    }
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 10 + 49, 80, [this] { pump(); }), back12);
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 10 + 50, 80, [this] { pump(); }), fill());
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 10 + 149, 80, [this] { pump(); }), fill());
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 10 + 150, 80, [this] { pump(); }), back12);

    // In a window drawn once, a bar draws at once when told of a change: no paint waits.
    scheme->bars.clear();
    value->setValue(80);
    FDependencies::getInstance()->flushDeferred();
    EXPECT_EQ(scheme->bars.size(), 1u);
    platform::IRect pending;
    EXPECT_FALSE(platform::getUpdateRect(window->getHandle(), pending));
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 12 + 155, 20), fill()); // 196 * 0.8 = 156.8
    EXPECT_EQ(xscreenshot::pixel(window->getHandle(), 12 + 156, 20), back12);
    value->release();
    off->release();
}

} // namespace
