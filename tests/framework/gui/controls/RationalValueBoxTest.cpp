// The segmented value box: it keeps its value's text but shows only its background.

#include <gtest/gtest.h>

#include "framework/core/FDependencies.h"
#include "framework/gui/controls/USegmentedValueBox.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TempHome.h"

namespace rationalvalueboxtest {

const bool kFontsPinned = [] {
    setenv("FONTCONFIG_FILE", testsupport::sourcePath("tests/fixtures/draw/fonts.conf").c_str(), 1);
    return true;
}();

constexpr uint32_t kBack = 0x405060, kFieldBack = 0xF0F0E0, kFieldFore = 0x800000, kLabel = 0x000080,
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
        loadSystemMetrics();
        setEntryColor(0, rgb(kFace));
        setEntryColor(UTextDisplay::kBrushDataField, rgb(kFieldBack));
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
        pump();
        delete controller;
        platform::resetWindowSystem();
        platform::setTestMode(false);
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
    }
    void pump()
    {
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
    EXPECT_EQ(count(px, URect(10, 10, 110, 30), kFieldBack), 100 * 20);

    // A named box's field is 100 wide at most, and no wider than the box.
    auto* named = new USegmentedValueBox(URect(0, 0, 80, 20), 0, FString("Time"), text);
    EXPECT_EQ(named->getTextWidth(), 80);
    named->release();
    text->release();
}
