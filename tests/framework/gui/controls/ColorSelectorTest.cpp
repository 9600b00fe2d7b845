// The colour selector's own dialog run modally: brightness scaling, typed
// colour texts, standard cells, Apply, OK and Cancel, the preview and the
// whole dialog as X shows them; and the system chooser's remembered position.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/controls/UColorSelector.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/CommonDialogs.h"

namespace colorselectortest {

// Scales an 8-bit channel to the range UColor stores, taking the red of standard colour 1 as full
// scale instead of a fixed maximum. Adding 0.5 before the cast rounds to the nearest step: 0 stays
// 0, and 255 gives back exactly that red.
uint16_t to16(int32_t v) { return uint16_t(float(v) * float(UColor::standard(1).getRed()) / 255.0f + 0.5f); }
UColor rgb8(int32_t r, int32_t g, int32_t b) { return UColor(to16(r), to16(g), to16(b)); }

class ColorSelectors : public controllertest::PlainSchemeFixture
{
protected:
    // Looks the dialog up afresh on each call, because it exists only while the selector's modal
    // run is in progress. The result is null when no window is modal or when the modal one is of
    // another type; the type check comes before the cast.
    UColorSelectorDialog* dialog()
    {
        UWindow* w = UController::getInstance()->getDesktop()->getModalWindow();
        return w && w->isTypeOf("UColorSelectorDialog") ? static_cast<UColorSelectorDialog*>(w) : nullptr;
    }
    // Pushes a button through its value instead of through the mouse, so no layout or coordinates
    // are involved. Only direct subviews of the dialog are searched. A failed assertion in here
    // returns from this method alone, not from the step that called it.
    void press(int32_t tag)
    {
        UColorSelectorDialog* d = dialog();
        ASSERT_NE(nullptr, d);
        for (UView* v : d->getSubViews())
            if (v->isTypeOf("UControl")) {
                UValue* value = static_cast<UControl*>(v)->getValue();
                // Tags alone could also match a control that reports to another object, so the
                // value's target must be the dialog itself.
                if (value && value->getTarget() == d && value->getTag() == tag) {
                    value->getIValue2()->setValue(1);
                    // Leaves the loop at once, because a button such as Cancel ends the dialog
                    // whose subviews are being walked.
                    return;
                }
            }
        ADD_FAILURE() << "no button with tag " << tag;
    }
    // Runs the selector's dialog with one step per timer tick; a last step
    // closes a dialog the steps left open.
    bool run(UColorSelector& selector, std::vector<std::function<void()>> script)
    {
        // An assertion that fails inside a step only leaves that step's lambda, so the later
        // button press may be what goes missing. This closing step ends the modal loop even then,
        // and the test fails instead of hanging.
        script.push_back([this] {
            if (UColorSelectorDialog* d = dialog()) {
                ADD_FAILURE() << "the dialog was left open";
                d->close();
            }
        });
        steps.steps = std::move(script);
        steps.next = 0;
        // The timer has to run before selector.run(), which returns only after the dialog has
        // closed; the steps are executed from inside that modal loop.
        steps.timer = controller->startTimer(&steps, 0, 10);
        const bool answer = selector.run();
        // Stopped as soon as the dialog is gone, so that no further tick reaches the steps object
        // after the script has ended.
        UTimer::stop(steps.timer);
        steps.timer = nullptr;
        return answer;
    }
    controlstest::ModalSteps steps;
};

TEST_F(ColorSelectors, TheBrightnessSliderScalesTheReferenceColourAndKeepsIt)
{
    UColorSelector selector(rgb8(255, 128, 0), 0);
    const UColor start = selector.getColor();
    std::vector<int32_t> channels;
    const bool answer = run(selector, {[&] {
                                           UColorSelectorDialog* d = dialog();
                                           ASSERT_NE(nullptr, d);
                                           channels = {d->getRed()->getValue(), d->getGreen()->getValue(),
                                                       d->getBlue()->getValue(), d->getBrightness()->getValue()};
                                           // Typing the channels makes them the reference.
                                           d->getGreen()->getIValue2()->setValue(127);
                                           // Green already holds 128 from the start colour, so the
                                           // 127 set just before turns this into a real change
                                           // while the channels end up as they began.
                                           d->getGreen()->getIValue2()->setValue(128);
                                           // Each reference channel is scaled by 128/255: 255
                                           // becomes 128, 128 becomes 64 (64.25 rounded) and 0
                                           // stays 0.
                                           d->getBrightnessSlider()->getValue()->getIValue2()->setValue(128);
                                           channels.push_back(d->getRed()->getValue());
                                           channels.push_back(d->getGreen()->getValue());
                                           channels.push_back(d->getBlue()->getValue());
                                           channels.push_back(d->getBrightness()->getValue());
                                           // Scaling works from this unscaled colour. If the
                                           // scaled channels replaced it, each slider move would
                                           // start from rounded, darker values and full brightness
                                           // could not be regained.
                                           EXPECT_TRUE(d->getReference() == rgb8(255, 128, 0)) << "the reference stays";
                                           EXPECT_EQ(0x804000u, d->getColorValue()->getColorRGB());
                                       },
                                       [&] { press(UColorSelectorDialog::kCancel); }});
    // The first four numbers are the fields as the dialog opened, the last four those after the
    // slider moved. Brightness equals the largest channel in both groups: 255, then 128.
    EXPECT_EQ((std::vector<int32_t>{255, 128, 0, 255, 128, 64, 0, 128}), channels);
    EXPECT_FALSE(answer) << "cancelled with nothing applied";
    EXPECT_TRUE(selector.getColor() == start);
}

TEST_F(ColorSelectors, ATypedColourChangesTheFieldsButTheSelectorOnlyOnApply)
{
    UColorSelector selector(rgb8(10, 20, 30), 0);
    const UColor start = selector.getColor();
    std::vector<int32_t> seen;
    uint32_t previewShown = 0, previewColor = 0;
    const bool answer = run(selector, {[&] {
                                           UColorSelectorDialog* d = dialog();
                                           ASSERT_NE(nullptr, d);
                                           // One packed value drives all the fields: 0x00FF80
                                           // splits into red 0, green 255 and blue 128, and the
                                           // largest of them, 255, becomes the brightness in both
                                           // its field and its slider.
                                           d->getColorValue()->getIValue2()->setValue(0x00FF80);
                                           seen = {d->getRed()->getValue(), d->getGreen()->getValue(),
                                                   d->getBlue()->getValue(), d->getBrightness()->getValue(),
                                                   d->getBrightnessSlider()->getIntValue()};
                                           EXPECT_TRUE(selector.getColor() == start) << "not before Apply";
                                           previewColor = uint32_t(d->getPreview()->getColor().getRGB());
                                       },
                                       [&] {
                                           UColorSelectorDialog* d = dialog();
                                           ASSERT_NE(nullptr, d);
                                           // A point inside the preview, converted from the
                                           // preview's coordinates to the window's, because the
                                           // picture is taken by the dialog's window handle. The
                                           // area is a single pixel, and the mask drops the byte
                                           // above red.
                                           UPoint p(40, 20);
                                           d->getPreview()->localToWindow(p);
                                           previewShown = xscreenshot::shown(d->getHandle(),
                                                                             {p.x, p.y, p.x + 1, p.y + 1},
                                                                             [this] { pump(); })
                                                              .at(0, 0) &
                                                          0xFFFFFF;
                                       },
                                       [&] { press(UColorSelectorDialog::kApply); },
                                       [&] {
                                           // Checked one tick after Apply was pressed, with the
                                           // dialog still open: the selector has taken the typed
                                           // colour before the dialog ends.
                                           EXPECT_TRUE(selector.getColor() == rgb8(0, 255, 128));
                                           // Picks a standard colour after Apply and leaves it
                                           // unapplied, so that the Cancel that follows has
                                           // something to discard.
                                           dialog()->getStandardCell()->getIValue2()->setValue(3);
                                           UColorSelectorDialog* d = dialog();
                                           const UColor s3 = UColor::standard(3);
                                           EXPECT_EQ(uint32_t(s3.getRGB()), d->getColorValue()->getColorRGB());
                                           // The second half lets the check pass for a black
                                           // standard colour, whose channels add up to 0, whatever
                                           // the reference then holds.
                                           EXPECT_TRUE(d->getReference() == s3 || s3.getRed() + s3.getGreen() + s3.getBlue() == 0);
                                       },
                                       [&] { press(UColorSelectorDialog::kCancel); }});
    EXPECT_EQ((std::vector<int32_t>{0, 255, 128, 255, 255}), seen);
    EXPECT_EQ(0x00FF80u, previewColor);
    EXPECT_EQ(0x00FF80u, previewShown) << "the preview as X shows it";
    EXPECT_TRUE(answer) << "a colour applied before Cancel stays applied";
    // The colour from Apply survives, while standard colour 3, picked afterwards, is dropped by
    // Cancel.
    EXPECT_TRUE(selector.getColor() == rgb8(0, 255, 128));
}

TEST_F(ColorSelectors, TheDialogAsXShowsIt)
{
    UScheme::getDefault()->loadSystemColors();
    UColorSelector selector(rgb8(200, 100, 50), 0);
    platform::Bitmap shot;
    // The empty first step gives the open dialog one tick before its picture is taken in the
    // second.
    run(selector, {[] {},
                   [&] {
                       UColorSelectorDialog* d = dialog();
                       ASSERT_NE(nullptr, d);
                       shot = xscreenshot::shown(d->getHandle(), [this] { pump(); });
                   },
                   [&] { press(UColorSelectorDialog::kCancel); }});
    // Stops here when the step took no picture, since the next line reads a pixel of it.
    ASSERT_GT(shot.width(), 0);
    fieldtest::matchReferencePicture(shot, "colorselector.png", shot.at(1, 1) & 0xFFFFFF);
}

TEST_F(ColorSelectors, OkAppliesTheChannelsAndClosesTheDialog)
{
    UColorSelector selector(rgb8(1, 2, 3), 0);
    const bool answer = run(selector, {[&] {
                                           ASSERT_NE(nullptr, dialog());
                                           // Only red is edited and Apply is not pressed, so OK
                                           // itself must carry the change over and leave green 2
                                           // and blue 3 alone.
                                           dialog()->getRed()->getIValue2()->setValue(200);
                                       },
                                       [&] { press(UColorSelectorDialog::kOk); }});
    EXPECT_TRUE(answer);
    EXPECT_TRUE(selector.getColor() == rgb8(200, 2, 3));
    int32_t words[UColor::kStandardCount] = {};
    UColorSelector::getStandardColors(words);
    const UColor s5 = UColor::standard(5);
    // Each word packs the high bytes of the 16-bit channels with red lowest: full red alone would
    // give 0x0000FF and full blue alone 0xFF0000.
    EXPECT_EQ((s5.getBlue() >> 8) << 16 | (s5.getGreen() >> 8) << 8 | (s5.getRed() >> 8), words[5]);
}

TEST_F(ColorSelectors, TheSystemChooserOpensWhereItClosedAndOnScreenForALostLocation)
{
    FDefaults* defaults = getDefaults(UColorSelector::kDefaultsGroup);
    ASSERT_NE(nullptr, defaults);
    struct Case
    {
        UPoint stored, expected;
        bool confirm;
    };
    // The first case reopens at a stored position on the screen and leaves with Escape. The second
    // stores a position far off the screen, expects the chooser at (300, 300) instead, and leaves
    // with Return, so both ways of closing are covered.
    for (const Case& c : {Case{UPoint(120, 90), UPoint(120, 90), false}, Case{UPoint(-5000, -5000), UPoint(300, 300), true}}) {
        defaults->setObject(UColorSelector::kLocationKey, new UPoint(c.stored));
        // The second argument 1 selects the system chooser here, where the other tests pass 0 for
        // the selector's own dialog.
        UColorSelector selector(rgb8(10, 20, 30), 1);
        platform::IPoint opened{-1, -1};
        steps.steps = {[&] {
                           platform::WindowHandle chooser = platform::currentCommonDialog();
                           ASSERT_NE(nullptr, chooser);
                           const platform::IRect r = platform::getWindowRect(chooser);
                           opened = {r.left, r.top};
                           // Shifts the chooser by (7, 3) without resizing it, so that the place
                           // where it closes differs from the place where it opened.
                           platform::moveWindow(chooser, {r.left + 7, r.top + 3, r.right + 7, r.bottom + 3}, false);
                       },
                       [&] {
                           platform::injectKey(c.confirm ? platform::VK_RETURN : platform::VK_ESCAPE, true);
                           platform::injectKey(c.confirm ? platform::VK_RETURN : platform::VK_ESCAPE, false);
                       },
                       [] {}, [] {}};
        // The steps object serves both cases, so its position goes back to the first step before
        // each run.
        steps.next = 0;
        steps.timer = controller->startTimer(&steps, 0, 10);
        const bool answer = selector.run();
        UTimer::stop(steps.timer);
        steps.timer = nullptr;
        EXPECT_EQ(c.confirm, answer);
        EXPECT_EQ(c.expected.x, opened.x);
        EXPECT_EQ(c.expected.y, opened.y);
        auto* kept = static_cast<UPoint*>(defaults->getObject(UColorSelector::kLocationKey, "UPoint"));
        ASSERT_NE(nullptr, kept);
        // The position at closing is what gets stored, after Escape as well as Return: (127, 93)
        // in the first case and (307, 303) in the second.
        EXPECT_EQ(c.expected.x + 7, kept->x);
        EXPECT_EQ(c.expected.y + 3, kept->y);
    }
}

} // namespace colorselectortest
