// The about box and splash window as X shows them: the picture or the
// application's name, centred; the modal run ended by a click; the fade-in
// in 21 steps on the virtual clock; labels set in from the edges.

#include <gtest/gtest.h>

#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UAboutDialog.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace AboutDialogTest {

// Builds a four-band picture, hands it to UAboutDialog and reads back size, place, pixels and
// opacity. An about box's open blocks until the click, so its checks run as timer steps set up
// beforehand. A splash's open returns after the fade, so a probe on a second timer records the
// values on the way and the rest is checked afterwards. Boxes that are never opened are enough for
// the layout checks.
constexpr int32_t kWidth = 120, kHeight = 80;

// Four bands of colour, so a shifted or scaled picture shows.
UBitmap* picture()
{
    static constexpr uint32_t bands[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    platform::Bitmap pixels(kWidth, kHeight);
    // Each band is 20 rows high, so row 45 gives 45 / 20 = 2, the blue band; the top byte makes
    // every pixel opaque.
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            pixels.at(x, y) = 0xFF000000u | bands[(y / 20) % 4];
    // The caller owns the reference from new and gives it back once a dialog has been built with
    // the bitmap.
    return new UBitmap(std::move(pixels));
}

// Samples the middle column every 10 rows. Rows 0, 20, 40 and 60 are the first of their bands, so
// a picture one row too low already fails at row 20, which would still be red.
void expectPicture(UAboutDialog* dialog)
{
    const platform::Bitmap shown =
        xscreenshot::shown(dialog->getHandle(), {0, 0, kWidth, kHeight}, [] { platform::pumpPending(); });
    for (int32_t y = 0; y < kHeight; y += 10)
        EXPECT_EQ(shown.at(kWidth / 2, y), (y < 20 ? 0xFF0000u : y < 40 ? 0x00FF00u : y < 60 ? 0x0000FFu : 0xFFFF00u))
            << "row " << y;
}

// Records the window's opacity at every tick of its timer.
class OpacityProbe : public CmObject
{
public:
    UTimer* timer = nullptr;
    UWindow* window = nullptr;
    std::vector<float> seen;
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed("Timer") || message.getObjectAttribute("Timer") != timer)
            return 0;
        const float value = window->getTransparency();
        // The timer ticks every 10 ms but a fade step lasts 40 ms, so one value comes up several
        // times in a row; only changes are kept.
        if (seen.empty() || seen.back() != value)
            seen.push_back(value);
        return 1;
    }
};

class AboutDialogs : public controllertest::PlainSchemeFixture
{
};

TEST_F(AboutDialogs, WithoutPictureTheBoxIs300By200CentredOnTheScreen)
{
    auto* dialog = new UAboutDialog(false, "About", static_cast<UBitmap*>(nullptr), false);
    const platform::IRect client = platform::getClientRect(dialog->getHandle());
    EXPECT_EQ(client.right - client.left, 300);
    EXPECT_EQ(client.bottom - client.top, 200);
    const URect screen = UDesktop::getInstance()->getScreenRect();
    const platform::IRect outer = platform::getWindowRect(dialog->getHandle());
    // The content area's place in the middle of the screen is where the window goes.
    EXPECT_EQ(outer.left, screen.left + (screen.getWidth() - 300) / 2);
    // On a 1024 by 768 screen at the origin this is (768 - 200) / 2 = 284, and left is 362. The
    // outer rectangle is compared, but the content size is what gets centred.
    EXPECT_EQ(outer.top, screen.top + (screen.getHeight() - 200) / 2);
    ASSERT_EQ(dialog->getSubViews().size(), 1u);
    EXPECT_TRUE(dialog->getSubViews()[0]->isTypeOf("ULabel"));
    // A resource that does not load gives the same.
    auto* missing = new UAboutDialog(false, "About", 987654, false);
    const platform::IRect other = platform::getClientRect(missing->getHandle());
    EXPECT_EQ(other.right - other.left, 300);
    // Neither box was opened, so the reference from new is still the test's to give back.
    missing->release();
    dialog->release();
}

TEST_F(AboutDialogs, AboutBoxShowsItsPictureUntilClicked)
{
    UBitmap* bitmap = picture();
    auto* dialog = new UAboutDialog(false, "About", bitmap, false);
    bitmap->release();
    const platform::IRect client = platform::getClientRect(dialog->getHandle());
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);

    bool clicked = false;
    controlstest::ModalSteps steps;
    steps.steps = {
        [&] { expectPicture(dialog); },
        [&] {
            UPoint p;
            dialog->getScreenPosition(p);
            const platform::IPoint at{p.x + 5, p.y + 5};
            platform::setCursorPos(at);
            platform::injectButton(1, true, at);
            platform::injectButton(1, false, at);
            clicked = true;
        },
    };
    // Has to run before open, which does not return until the click step has been carried out.
    steps.timer = controller->startTimer(&steps, 0, 10);
    dialog->addReference(); // to look at it after open gives its reference back
    dialog->open();
    UTimer::stop(steps.timer);
    EXPECT_TRUE(clicked);
    // One from new, plus one added, less the one open gave back.
    EXPECT_EQ(dialog->getRefCount(), 1);
    dialog->release();
}

TEST_F(AboutDialogs, SplashFadesInTwentyOneStepsAndStaysUp)
{
    UBitmap* bitmap = picture();
    auto* splash = new UAboutDialog(true, "Start", bitmap, false);
    bitmap->release();
    OpacityProbe probe;
    probe.window = splash;
    probe.timer = controller->startTimer(&probe, 0, 10);
    const uint32_t before = platform::tickCount();
    splash->open();
    const uint32_t took = platform::tickCount() - before;
    UTimer::stop(probe.timer);

    // 20 waits of 40 ms between the 21 values; the last one needs no wait.
    EXPECT_GE(took, 20 * UAboutDialog::kFadeStepMs);
    EXPECT_LT(took, 21 * UAboutDialog::kFadeStepMs);
    // The probe sees 0.00 to 0.95, one value per wait. The 21st, 1.0, is set after the last wait,
    // when no tick follows inside open, so it is checked on its own below.
    ASSERT_EQ(probe.seen.size(), 20u);
    for (size_t i = 0; i < probe.seen.size(); ++i)
        EXPECT_FLOAT_EQ(probe.seen[i], float(i) * 0.05f) << "step " << i;
    EXPECT_FLOAT_EQ(splash->getTransparency(), 1.0f);
    EXPECT_TRUE(splash->isVisible());
    expectPicture(splash);
    // Unlike the about box, a splash stays up after open and the reference from new is still held,
    // so none was added before.
    splash->release();
}

TEST_F(AboutDialogs, InsetLabelsKeepTheirDistanceFromTheEdgesAndShowStatusTexts)
{
    UBitmap* bitmap = picture();
    auto* splash = new UAboutDialog(true, "Start", bitmap, false);
    bitmap->release();
    ULabel* label = UAboutDialog::addInsetLabel(splash, "Loading", UFont(), ULabel::kRight | ULabel::kBottom, 10, 25);
    ASSERT_NE(label, nullptr);
    const URect r = label->getSize();
    // The insets count inwards from the picture's edges: right is 120 - 10 = 110 and bottom is 80
    // - 25 = 55.
    EXPECT_EQ(r.right, kWidth - 10);
    EXPECT_EQ(r.bottom, kHeight - 25);
    splash->setStatusText("ignored without a status label");
    EXPECT_STREQ(label->getName().text(), "Loading");
    splash->setStatusLabel(label);
    splash->setStatusText("Reading skins");
    EXPECT_STREQ(label->getName().text(), "Reading skins");
    splash->release();
}

} // namespace AboutDialogTest
