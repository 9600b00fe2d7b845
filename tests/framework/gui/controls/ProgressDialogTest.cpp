// Progress dialogs: cancelling through the abort button and Escape, the
// remaining-time text on the virtual clock, the non-blocking modal state, the
// multi-step kind, and what X shows of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/UProgressDialog.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/draw/ImageCodecs.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"

namespace progressdialogtest {

// Drives progress dialogs as a running operation would: progress and steps go in through setters,
// time passes only through advanceClock, and results are read back from the cancel byte, the
// dialog's named values, its controls and screen captures. The fixture pins the fonts and installs
// a fresh default scheme, whose margin m and button height b serve the layout checks. Dialogs that
// are never shown are released directly, while those that are shown take an extra reference first,
// because closeWindow gives one up and the test still needs the dialog afterwards.
class ProgressDialogs : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp runs, since fontconfig reads the variable when it loads its
        // configuration and a later change would go unnoticed.
        setenv("FONTCONFIG_FILE", testsupport::pinnedFontsConfig().c_str(), 1);
        controllertest::ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default keeps its own reference, so the creator's can go here. The metric reads
        // below rely on that reference, and TearDown ends it by clearing the default.
        scheme->release();
        m = scheme->getMetric(UScheme::findMetricIndex("margin"));
        b = scheme->getMetric(UScheme::findMetricIndex("buttonheight"));
    }
    void TearDown() override
    {
        // The base fixture is torn down while the default scheme is still set, the reverse of
        // SetUp. Clearing the default first would take the scheme away under whatever the
        // controller still holds.
        controllertest::ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // Reads the line from the dialog's named value, not from the screen, so it also works on
    // dialogs that were never shown.
    static std::string timeText(UProgressDialog* dialog)
    {
        char text[128] = {};
        dialog->getValues().getValue("time")->getIValue2()->getText(text);
        return text;
    }
    // Counts the controls with the abort tag at any depth below the view; the view itself is not
    // counted. A count tells one button from two, which findControlByTag cannot. The type test
    // comes first because the cast to UControl holds only then.
    static int32_t abortControls(UView* view)
    {
        int32_t count = 0;
        for (UView* v : view->getSubViews())
            count += (v->isTypeOf("UControl") && static_cast<UControl*>(v)->getTag() == UProgressDialog::kAbortTag) +
                     abortControls(v);
        return count;
    }
    int32_t m = 0, b = 0;
};

TEST_F(ProgressDialogs, TheAbortButtonComesWithTheCancelByteAndCancelsOnce)
{
    uint8_t cancelByte = 1;
    auto* plain = new UProgressDialog("Work", nullptr, 0);
    // Without a cancel byte there is nowhere to report a cancel, so no button is built and Escape
    // leaves isCanceled false.
    EXPECT_EQ(0, abortControls(plain));
    EXPECT_TRUE(plain->onKeyDown(UKeyCode(27, 6, 0))); // Escape is taken, and nothing happens
    EXPECT_FALSE(plain->isCanceled());
    plain->setCancelFlag(&cancelByte);
    EXPECT_EQ(1, abortControls(plain));
    plain->setCancelFlag(&cancelByte);
    EXPECT_EQ(1, abortControls(plain)); // a second flag adds nothing
    EXPECT_EQ(1, cancelByte);           // the byte is not reset here
    plain->release();

    // Set to 1 again so that the zero below can only come from the constructor, unlike
    // setCancelFlag, which left the 1 standing.
    cancelByte = 1;
    auto* dialog = new UProgressDialog(nullptr, &cancelByte, 0);
    EXPECT_EQ(0, cancelByte); // reset by the constructor
    EXPECT_STREQ("Progress", dialog->getName().text());
    UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
    ASSERT_TRUE(abort);
    // 100 pixels wide in the bottom right corner.
    EXPECT_EQ(URect(dialog->getWidth() - m - 100, dialog->getHeight() - m - b, dialog->getWidth() - m,
                    dialog->getHeight() - m),
              abort->getSize());
    // Setting the button's value stands for a click. The dialog reacts at once, without a flush or
    // a pump: it writes 1 to the byte and reports itself cancelled.
    abort->getValue()->getIValue2()->setValue(1); // pressed
    EXPECT_EQ(1, cancelByte);
    EXPECT_TRUE(dialog->isCanceled());
    dialog->release();

    cancelByte = 0;
    auto* escaped = new UProgressDialog("Work", &cancelByte, 0);
    EXPECT_TRUE(escaped->onKeyDown(UKeyCode(13, 4, 0))); // Return is taken too, and presses nothing
    EXPECT_EQ(0, cancelByte);
    EXPECT_TRUE(escaped->onKeyDown(UKeyCode(27, 6, 0)));
    EXPECT_EQ(1, cancelByte);
    escaped->release();
}

TEST_F(ProgressDialogs, TheRemainingTimeCountsDownFreelyAndJumpsUpOnlyByEnough)
{
    auto* dialog = new UProgressDialog("Work", nullptr, UProgressDialog::kShowTime);
    dialog->setProgress(0); // the clock starts
    platform::advanceClock(10000);
    // Half the work took 10 s, so the whole takes 10 / 0.5 = 20 s and 10 s are left.
    dialog->setProgress(50);
    EXPECT_EQ("Estimated Time Remaining: 10sec", timeText(dialog));
    dialog->release();

    dialog = new UProgressDialog("Work", nullptr, UProgressDialog::kShowTime);
    // A large maximum lets whole numbers express fractions far below 1 %: 1000 is 0.5 %, 980 is
    // 0.49 % and 2 is 0.001 %. The clock stays at 10 s for all rows, so the estimates differ by
    // progress alone: 10 / 0.005 - 10 = 1990 s.
    dialog->setProgressMax(200000);
    dialog->setProgress(0);
    platform::advanceClock(10000);
    // The order of the rows matters, because each estimate is judged against the one last shown.
    // 2010 s is 20 above the shown 1990, so the line stays; 2030 s is 40 above it and is shown.
    // Once there are hours the seconds are dropped: 999990 s is 277 hours, 46 minutes and 30
    // seconds.
    struct Step
    {
        int32_t progress;
        const char* shown;
    } steps[] = {
        {1000, "Estimated Time Remaining: 33minutes 10sec"}, // 1990 s, a multiple of 10 below 1 %
        {990, "Estimated Time Remaining: 33minutes 10sec"},  // 2010 s: not more than 20 above
        {980, "Estimated Time Remaining: 33minutes 50sec"},  // 2030 s
        {2000, "Estimated Time Remaining: 16minutes 30sec"}, // 990 s: lower is always shown
        {2, "Estimated Time Remaining: 277hour 46minutes"},  // 999990 s
    };
    for (const Step& s : steps) {
        dialog->setProgress(s.progress);
        EXPECT_EQ(s.shown, timeText(dialog)) << s.progress;
    }
    dialog->release();
}

TEST_F(ProgressDialogs, ShowingEntersTheNonBlockingModalStateAndClosingLeavesIt)
{
    auto* dialog = new UProgressDialog("Work", nullptr, 0);
    dialog->addReference(); // read after closing
    EXPECT_FALSE(dialog->isVisible());
    dialog->show();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog, controller->getModalWindow());
    EXPECT_FALSE(controller->isInModalLoop()); // the operation runs on
    // Closing has to end the modal state and also give up the window, hence the null handle. Only
    // the extra reference makes it valid to ask the dialog for it.
    dialog->closeWindow();
    EXPECT_EQ(nullptr, controller->getModalWindow());
    EXPECT_EQ(nullptr, dialog->getHandle());
    dialog->release();
}

TEST_F(ProgressDialogs, MultiStepDialogsCountTheStepsIntoTheEstimate)
{
    auto* dialog = new UMultiStepProgressDialog(nullptr, nullptr, UProgressDialog::kShowTime);
    ASSERT_TRUE(dialog->getStepBar());
    EXPECT_EQ(URect(m, 130, dialog->getWidth() - m, 155), dialog->getStepBar()->getSize());
    dialog->setStepMax(4);
    dialog->setStep(0);
    // Step 0 with progress 0 starts the clock. Later 1.5 / 4 = 0.375 is done in 15 s, so the whole
    // takes 40 s. Counting the progress bar alone, at 0.5, would give 15 s instead of 25.
    dialog->setProgress(0);
    platform::advanceClock(15000);
    dialog->setStep(1);
    dialog->setProgress(50); // (1 + 0.5) / 4 of the work in 15 s: 25 s to go
    EXPECT_EQ(1, dialog->getStep());
    EXPECT_EQ("Estimated Time Remaining: 25sec", timeText(dialog));
    dialog->release();
}

// The skin's "ProgressDialog": a bar named "progress" and a button named "abort",
// asked of the controller as the skin builder asks.
class ProgressTemplate : public IViewTemplateBuilder
{
public:
    // Keeps the controller's answer, which is false while the dialog has no cancel byte.
    bool canCancelAsked = false;
    UView* createViewFromTemplate(const char* name, IController* controller, UView*) override
    {
        if (std::string(name) != UProgressDialog::kTemplateName)
            return nullptr;
        canCancelAsked = controller->checkCondition("canCancel");
        auto* view = new UView(URect(0, 0, 300, 80), FString("template"));
        // The bar is made with mode 0, yet the test expects kBusy of it later: the dialog has to
        // pass its own mode on to a bar that comes from a template.
        auto* bar = new UProgressBar(URect(10, 10, 290, 30), controller->getParameter("progress"), 0);
        bar->setName(FString("progress"));
        auto* abort = new UControl(URect(200, 40, 290, 70), FString("abort"), controller->getParameter("abort"));
        view->addView(controller->verifyView(bar, nullptr));
        view->addView(controller->verifyView(abort, nullptr));
        return view;
    }
};

TEST_F(ProgressDialogs, ATemplateGivesTheBarAndAHiddenAbortControl)
{
    ProgressTemplate skin;
    // The skin lives on the stack and is current only while the constructor runs. The template is
    // therefore built there, and show works with the view that already exists.
    IViewTemplateBuilder::setCurrent(&skin);
    uint8_t cancelByte = 0;
    auto* dialog = new UProgressDialog("Templated", nullptr, UProgressDialog::kBusy);
    IViewTemplateBuilder::setCurrent(nullptr);
    dialog->addReference();
    dialog->show();
    EXPECT_FALSE(skin.canCancelAsked);
    ASSERT_TRUE(dialog->getProgressBar());
    EXPECT_EQ(UProgressDialog::kBusy, dialog->getProgressBar()->getMode());
    ASSERT_TRUE(dialog->getCancelControl());
    // Without a cancel byte the template's control exists but stays hidden. setCancelFlag then
    // shows it, where the built-in layout gets a new button.
    EXPECT_FALSE(dialog->getCancelControl()->isVisible());
    EXPECT_EQ(300, dialog->getWidth()); // sized around the template's view
    EXPECT_EQ(80, dialog->getHeight());
    dialog->setCancelFlag(&cancelByte);
    EXPECT_TRUE(dialog->getCancelControl()->isVisible());
    EXPECT_EQ(1, abortControls(dialog)); // the template's control, no second button
    EXPECT_TRUE(dialog->checkCondition("canCancel"));
    dialog->getCancelControl()->getValue()->getIValue2()->setValue(1);
    EXPECT_EQ(1, cancelByte);
    dialog->closeWindow();
    dialog->release();
}

TEST_F(ProgressDialogs, XShowsTheBarFilledToItsProgressAndTheAbortButton)
{
    ASSERT_TRUE(xscreenshot::display()) << "needs an X display (xvfb-run)";
    uint8_t cancelByte = 0;
    auto* dialog = new UProgressDialog("Loading", &cancelByte, 0);
    dialog->addReference();
    dialog->show();
    dialog->setProgress(37);
    // The pump is handed over so that pending paint messages, among them those for the new
    // progress, can be handled for the capture.
    const platform::Bitmap shot = xscreenshot::shown(dialog->getHandle(), [this] { pump(); });
    if (const char* keep = std::getenv("TESSEL_KEEP_SCREENSHOTS"))
        platform::writePngFile(std::string(keep) + "/progress-dialog.png", shot, false);
    UProgressBar* bar = dialog->getProgressBar();
    ASSERT_TRUE(bar);
    const URect r = bar->getSize();
    // This corner pixel stands for the dialog's background. The mask drops the top byte and leaves
    // the 24 colour bits to compare.
    const uint32_t back = shot.at(1, 1) & 0xFFFFFF;
    const int32_t y = r.top + 4;
    // Filled up to 37 % of the bar's inside, empty beyond; the frame stands out from the dialog.
    const int32_t inside = r.getWidth() - 4;
    // The frame takes two pixels on each side, hence the width less 4 and the start at left + 2.
    // The samples at 10 % and 30 % lie below the 37 % that was set, those at 45 % and 90 % beyond
    // it, with room for rounding at the edge.
    const uint32_t filled = shot.at(r.left + 2 + inside / 10, y) & 0xFFFFFF;
    const uint32_t empty = shot.at(r.left + 2 + inside * 9 / 10, y) & 0xFFFFFF;
    EXPECT_NE(filled, empty);
    EXPECT_EQ(filled, shot.at(r.left + 2 + inside * 30 / 100, y) & 0xFFFFFF);
    EXPECT_EQ(empty, shot.at(r.left + 2 + inside * 45 / 100, y) & 0xFFFFFF);
    EXPECT_NE(back, shot.at(r.left, r.top) & 0xFFFFFF);
    UControl* abort = UModalDialog::findControlByTag(dialog, UProgressDialog::kAbortTag);
    ASSERT_TRUE(abort);
    int32_t differing = 0;
    for (int32_t x = abort->getSize().left; x < abort->getSize().right; ++x)
        differing += (shot.at(x, abort->getSize().top + 1) & 0xFFFFFF) != back;
    EXPECT_GT(differing, 50); // the button's frame along its top
    // Halfway into the margin right of the button the background must show again.
    EXPECT_EQ(back, shot.at(abort->getSize().right + m / 2, abort->getSize().top + 5) & 0xFFFFFF);
    dialog->closeWindow();
    dialog->release();
}

TEST_F(ProgressDialogs, XShowsTheInfoTimeAndStepLinesOfTheBuiltInLayout)
{
    ASSERT_TRUE(xscreenshot::display()) << "needs an X display (xvfb-run)";
    struct Case
    {
        bool multiStep;
        int32_t mode;
        bool timeShown;
    };
    for (const Case& c : {Case{false, UProgressDialog::kShowTime, true}, Case{false, 0, false},
                          Case{true, UProgressDialog::kShowTime, true}}) {
        UProgressDialog* dialog = c.multiStep ? new UMultiStepProgressDialog("Steps", nullptr, c.mode)
                                              : new UProgressDialog("Lines", nullptr, c.mode);
        dialog->addReference();
        dialog->show();
        dialog->getValues().getValue("info")->getIValue2()->setText("Reading samples");
        // The time text is set even where the mode leaves its line out, so an empty band means
        // that the line is not drawn, not merely that it has no text.
        dialog->getValues().getValue("time")->getIValue2()->setText("About 12 sec");
        if (c.multiStep)
            dialog->getValues().getValue("step")->getIValue2()->setText("Step two");
        const platform::Bitmap shot = xscreenshot::shown(dialog->getHandle(), [this] { pump(); });
        if (const char* keep = std::getenv("TESSEL_KEEP_SCREENSHOTS"))
            platform::writePngFile(std::string(keep) + "/progress-lines-" +
                                       (c.multiStep ? "multi" : "") + std::to_string(c.mode) + ".png",
                                   shot, false);
        const uint32_t back = shot.at(1, 1) & 0xFFFFFF;
        const int32_t W = dialog->getWidth();
        // Counts the pixels between the margins that differ from the background, with the bottom
        // row excluded. The step band ends at 130, where the step bar begins, so the bar is not
        // taken for text.
        auto ink = [&](int32_t top, int32_t bottom) {
            int32_t count = 0;
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = m; x < W - m; ++x)
                    count += (shot.at(x, y) & 0xFFFFFF) != back;
            return count;
        };
        EXPECT_GT(ink(30, 50), 20) << c.multiStep << c.mode; // the info line
        if (c.timeShown)
            EXPECT_GT(ink(85, 105), 20) << c.multiStep << c.mode;
        else
            EXPECT_EQ(0, ink(85, 105)) << c.mode;
        if (c.multiStep)
            EXPECT_GT(ink(110, 130), 20); // the step line
        dialog->closeWindow();
        dialog->release();
    }
}

} // namespace progressdialogtest
