// The rational value box keeps its spin boxes, its text field and its fraction
// in step (also through a proxy) and shows them as the reference picture
// (TESSEL_WRITE_REFERENCES=1 writes it again; check it by eye); the segmented
// value box keeps its value's text but shows only its background.

#include <gtest/gtest.h>

#include "framework/core/FDependencies.h"
#include "framework/gui/controls/URationalValueBox.h"
#include "framework/gui/controls/USegmentedValueBox.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UUpDownBox.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/value/URationalValue.h"
#include "platform/draw/ImageCodecs.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/controls/ReferencePicture.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace rationalvalueboxtest {

// Puts value boxes into a window and checks, after changes from either side, the value, what the
// box's parts hold and the pixels shown. The font configuration is pinned while static objects are
// initialised, ahead of the tests. BoxScheme gives surfaces and text known colours so that pixels
// can be counted, and BoxScreen supplies the scheme, the controller and the window. Changes
// between value, spins and field arrive as deferred updates, so a test calls pump, or shot with
// its own pumping, before it reads the other side.
const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", testsupport::sourcePath("tests/fixtures/draw/fonts.conf").c_str(), 1);
    return true;
}();

// Written as 0xRRGGBB and kept well apart, so that a pixel's colour tells which part it belongs
// to.
constexpr uint32_t kBack = 0x405060, kFieldBack = 0xF0F0E0, kLedBack = 0x102010, kFieldFore = 0x800000, kLabel = 0x000080,
                   kFace = 0xC0C0C0;

UColor rgb(uint32_t value)
{
    UColor c;
    c.setRGB(int32_t(value));
    return c;
}

class BoxScheme : public UScheme
{
public:
    BoxScheme()
    {
        // The metrics are loaded first and the colours set over them; in the other order, loading
        // could replace colours that the pixel counts rely on.
        loadSystemMetrics();
        setEntryColor(0, rgb(kFace));
        for (int32_t entry : {2, 4, 7})
            setEntryColor(entry, rgb(0xFFFFFF));
        for (int32_t entry : {3, 8})
            setEntryColor(entry, rgb(0x808080));
        for (int32_t entry : {5, 6})
            setEntryColor(entry, rgb(0x404040));
        setEntryColor(UTextDisplay::kBrushDataField, rgb(kFieldBack));
        setEntryColor(UTextDisplay::kBrushDataFieldLed, rgb(kLedBack));
        setEntryColor(UTextDisplay::kColorDataFore, rgb(kFieldFore));
        setEntryColor(UTextDisplay::kColorLabel, rgb(kLabel));
    }
};

class BoxScreen : public ::testing::Test
{
protected:
    static constexpr int32_t W = 240, H = 120;

    void SetUp() override
    {
        // Test mode spans the whole life of the controller and the window: on before they are
        // made, off after they are gone.
        platform::setTestMode(true);
        scheme = new BoxScheme;
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        controller = new UController(1);
        window = new UWindow(URect(40, 40, 40 + W, 40 + H), UWindow::kTitle, FString("boxes"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
    }
    void TearDown() override
    {
        if (window)
            window->close();
        // Lets the messages and deferred work left by closing run. It has to come before the
        // delete, because pump calls the controller.
        pump();
        delete controller;
        platform::resetWindowSystem();
        platform::setTestMode(false);
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        // The fixture's own reference goes last, once the current and the default scheme have been
        // cleared.
        scheme->release();
    }
    void pump()
    {
        // Deferred changes go first, since they can cause repaints that the loop then handles.
        // Peeking leaves each message in the queue and processMessage takes it out, so the loop
        // ends when the queue is empty.
        if (FDependencies* manager = FDependencies::getInstance())
            manager->flushDeferred();
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    platform::Bitmap shot()
    {
        return xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });
    }
    // Counts exact matches only, with the right and bottom edges excluded; blended pixels at the
    // edges of letters do not count.
    static int32_t count(const platform::Bitmap& px, const URect& r, uint32_t colour)
    {
        int32_t n = 0;
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += (px.at(x, y) & 0xFFFFFF) == colour;
        return n;
    }

    testsupport::TempHome home;
    BoxScheme* scheme = nullptr;
    UController* controller = nullptr;
    UWindow* window = nullptr;
};

} // namespace rationalvalueboxtest

using namespace rationalvalueboxtest;

TEST_F(BoxScreen, SegmentedBoxKeepsTheTextAndShowsOnlyItsBackground)
{
    auto* text = new UStringValue("1:05:09");
    auto* box = new USegmentedValueBox(URect(10, 10, 110, 30), 0, FString(), text);
    EXPECT_STREQ(box->getValueText().text(), "1:05:09");
    EXPECT_TRUE(box->isTypeOf("UTextDisplay"));
    EXPECT_STREQ(box->getClassName(), "USegmentedValueBox");
    EXPECT_TRUE(box->isFocusable());
    // Keys are taken without effect.
    EXPECT_TRUE(box->onKeyDown(UKeyCode('a', 0, 0)));
    window->addView(box);
    ASSERT_TRUE(window->show());
    text->setString("2:00");
    const platform::Bitmap px = shot();
    EXPECT_STREQ(box->getValueText().text(), "2:00");
    // All 2000 pixels must have the field colour, so a single pixel of text would fail the test.
    EXPECT_EQ(count(px, URect(10, 10, 110, 30), kFieldBack), 100 * 20);

    // A named box's field is 100 wide at most, and no wider than the box.
    auto* named = new USegmentedValueBox(URect(0, 0, 80, 20), 0, FString("Time"), text);
    EXPECT_EQ(named->getTextWidth(), 80);
    // This box never joined the window, so the test releases it, while the first one belongs to
    // the window.
    named->release();
    text->release();
}

namespace rationalvalueboxtest {

// The caller owns the result and releases it after handing it to a box.
URationalValue* fraction(int32_t numerator, int32_t denominator)
{
    auto* r = new URationalValue();
    r->setRational(numerator, denominator);
    return r;
}

// Reads what the edit field displays instead of formatting the fraction, so a field that lags
// behind its value is noticed.
std::string fieldText(URationalValueBox* box)
{
    FString text;
    box->getEditField()->getDisplayText(text);
    return text.text();
}

} // namespace rationalvalueboxtest

TEST_F(BoxScreen, RationalBoxKeepsSpinsFieldAndValueInStep)
{
    URationalValue* r = fraction(3, 4);
    auto* box = new URationalValueBox(URect(10, 10, 90, 30), UTextDisplay::kFramed, FString(), r);
    window->addView(box);
    pump();
    UValue* numerator = box->getNumeratorBox()->getValue();
    UValue* denominator = box->getDenominatorBox()->getValue();
    EXPECT_EQ(numerator->getValue(), 3);
    EXPECT_EQ(denominator->getValue(), 4);
    EXPECT_EQ(fieldText(box), "3/4");

    // The spin goes from 4 to 5, the fraction takes that over and the field follows with 3/5. The
    // numerator is then stepped from 3 to 2.
    denominator->increment();
    pump();
    EXPECT_EQ(r->getNumerator(), 3);
    EXPECT_EQ(r->getDenominator(), 5);
    EXPECT_EQ(fieldText(box), "3/5");
    numerator->decrement();
    pump();
    EXPECT_EQ(r->getNumerator(), 2);

    // The value changed elsewhere moves the spins.
    r->setRational(7, 8);
    pump();
    EXPECT_EQ(numerator->getValue(), 7);
    EXPECT_EQ(denominator->getValue(), 8);

    // The spins keep 1..10000 for the denominator and 0..10000 for the numerator.
    denominator->setValue(0);
    // No pump is needed, because the limit acts in the spin's own value as it is set: 0 turns into
    // 1, and 20000 below into 10000.
    EXPECT_EQ(denominator->getValue(), 1);
    denominator->setValue(20000);
    numerator->setValue(20000);
    EXPECT_EQ(denominator->getValue(), URationalValueBox::kMaxPart);
    EXPECT_EQ(numerator->getValue(), URationalValueBox::kMaxPart);

    // Disabling the fraction disables the whole box.
    r->setEnabled(false);
    pump();
    EXPECT_TRUE(box->getFlags() & UView::kDisabled);
    r->setEnabled(true);
    pump();
    EXPECT_FALSE(box->getFlags() & UView::kDisabled);
    r->release();
}

TEST_F(BoxScreen, RationalBoxFollowsAFractionThroughAProxy)
{
    URationalValue* r = fraction(5, 6);
    // The box is handed the proxy alone, so reading the parts and writing them back both have to
    // reach the fraction through it.
    auto* proxy = new UValueProxy(r);
    auto* box = new URationalValueBox(URect(10, 10, 90, 30), 0, FString(), proxy);
    window->addView(box);
    pump();
    EXPECT_EQ(box->getNumeratorBox()->getValue()->getValue(), 5);
    r->setRational(9, 10);
    pump();
    EXPECT_EQ(box->getNumeratorBox()->getValue()->getValue(), 9);
    EXPECT_EQ(box->getDenominatorBox()->getValue()->getValue(), 10);
    box->getNumeratorBox()->getValue()->increment();
    pump();
    // The fraction went from 9/10 to 10/10 and its numerator reads 10, so it is not reduced to
    // 1/1.
    EXPECT_EQ(r->getNumerator(), 10);
    proxy->release();
    r->release();
}

TEST_F(BoxScreen, RationalBoxLooksMatchTheReferencePicture)
{
    URationalValue* r = fraction(3, 4);
    auto* box = new URationalValueBox(URect(10, 10, 170, 30), UTextDisplay::kFramed, FString("Ratio"), r);
    // The second box gets no value and still has to draw itself, here in the LED look.
    auto* led = new URationalValueBox(URect(10, 50, 90, 66), UTextDisplay::kFramed | UTextDisplay::kLedLook,
                                      FString(), nullptr);
    window->addView(box);
    window->addView(led);
    ASSERT_TRUE(window->show());
    const platform::Bitmap px = shot();
    controlstest::expectReferencePicture(px, "rationalbox.png", kBack);
    // The spins sit at both ends of the field, the text in the middle in the data colour.
    const URect c = box->getClientRect();
    // The client rectangle counts from the box's own corner. The box sits at 10, 10 in the window,
    // hence the 10 added in both directions.
    const int32_t left = 10 + c.left, right = 10 + c.right;
    EXPECT_GT(count(px, URect(left, 10 + c.top, left + 10, 10 + c.bottom), kFace), 20);
    EXPECT_GT(count(px, URect(right - 9, 10 + c.top, right, 10 + c.bottom), kFace), 20);
    int32_t ink = 0;
    for (int32_t y = 10 + c.top; y < 10 + c.bottom; ++y)
        for (int32_t x = left + 10; x < right - 9; ++x) {
            const uint32_t p = px.at(x, y) & 0xFFFFFF;
            // Accepts the dark red data colour and its blends with the field: halfway between
            // 0x800000 and 0xF0F0E0 lies 0xB87870, with red above 0x40 and blue below 0x80. The
            // scheme's greys 0x404040 and 0x808080 each miss one of the two limits.
            ink += p != kFieldBack && (p >> 16) > 0x40 && (p & 0xFF) < 0x80;
        }
    EXPECT_GT(ink, 10);
    r->release();
}
