// Alerts as X shows them (one to three buttons, the check box, a long
// message wrapped), their answers from keys and clicks, the don't-ask flag,
// and nested alerts giving back what they found.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/gui/controls/UAlert.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/gui/Keys.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "framework/gui/window/UApplication.h"
#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace alerttest {

// Opens alerts through showAlert, showQuestionAlert and a UAlertController, and answers them as a
// user would. Opening one blocks until it is answered, so whatever a test does meanwhile is a list
// of steps that withSteps plays from a timer, and findings come back through captured variables.
// SetUp provides the default scheme and installs the alert window; TearDown takes both away again.
// Layout tests build a UAlert without running it and read its rectangles.
class Alerts : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* scheme = new UScheme();
        scheme->loadSystemColors();
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        // The default scheme stays in use after this, so only the reference from new is given up
        // here.
        scheme->release();
        // Without this the show functions open no window and give the headless answer, as the
        // uninstalled case further down shows.
        UAlert::install();
    }
    void TearDown() override
    {
        // Alerts go first and the default scheme last, so the scheme is still set while the base
        // fixture shuts down.
        UAlert::uninstall();
        ControllerFixture::TearDown();
        UScheme::setDefault(nullptr);
    }
    // Starts the steps (one per timer tick), then runs the body, which opens the alert.
    int32_t withSteps(std::vector<std::function<void()>> list, const std::function<int32_t()>& body)
    {
        controlstest::ModalSteps steps;
        steps.steps = std::move(list);
        steps.timer = controller->startTimer(&steps, 0, 10);
        // Returns only when the alert has closed, so the list needs a step that answers it. The
        // timer is stopped afterwards because the steps object lives on this stack frame.
        const int32_t answer = body();
        UTimer::stop(steps.timer);
        return answer;
    }
    // Starts from the active window, so with nested alerts it finds the inner one. The result is
    // null when that window is no alert.
    static UAlert* shownAlert() { return cmCast<UAlert>(UWindow::fromHandle(platform::getActiveWindow())); }
    static void click(UView* view)
    {
        // A failed ASSERT leaves only the function it stands in; the step that called this one
        // carries on.
        ASSERT_NE(nullptr, view);
        UPoint p;
        view->getScreenPosition(p);
        const platform::IPoint at{p.x + 5, p.y + 5};
        // Tracking loops read where the pointer is now.
        platform::setCursorPos(at);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
    }
    // Buttons carry the tags 1 to 3 from the first title on, and the tag is also the answer the
    // alert returns.
    static void clickButton(int32_t tag)
    {
        UAlert* alert = shownAlert();
        ASSERT_NE(nullptr, alert);
        click(UModalDialog::findControlByTag(alert, tag));
    }
    // Looks at direct children only and returns the first check box, or null if there is none.
    static UCheckBox* checkBox(UAlert* alert)
    {
        for (UView* v : alert->getSubViews())
            if (auto* box = cmCast<UCheckBox>(v))
                return box;
        return nullptr;
    }
    static int32_t metric(const char* name) { return UScheme::getDialogMetric(name); }
};

TEST_F(Alerts, TheAnswerIsThePressedButtonAndEscapeAnswersNothing)
{
    // No titles: one "OK" button, pressed by Return.
    EXPECT_EQ(1, withSteps({[&] {
                               UAlert* alert = shownAlert();
                               ASSERT_NE(nullptr, alert);
                               EXPECT_TRUE(UModalDialog::findControlByTag(alert, 1));
                               EXPECT_FALSE(UModalDialog::findControlByTag(alert, 2));
                               key(platform::VK_RETURN);
                           }},
                           [] { return showAlert("Done."); }));
    // 0 is no button's tag, so a dismissed alert can be told from an answered one.
    EXPECT_EQ(0, withSteps({[&] { key(platform::VK_ESCAPE); }}, [] { return showAlert("Done."); }));
    struct Case
    {
        int32_t clicked;
    } cases[] = {{1}, {2}, {3}};
    for (const Case& c : cases)
        EXPECT_EQ(c.clicked, withSteps({[&] { clickButton(c.clicked); }},
                                       [] { return showQuestionAlert("Which?", "One", "Two", "Three"); }))
            << c.clicked;
}

TEST_F(Alerts, TheFlagStartsFalseAndFollowsTheCheckBox)
{
    // Both start true, so the false expected on entry can only come from the alert writing the
    // flag before its first step runs.
    bool flag = true;
    bool seenOnEntry = true;
    EXPECT_EQ(2, withSteps({[&] {
                               seenOnEntry = flag;
                               UAlert* alert = shownAlert();
                               ASSERT_NE(nullptr, alert);
                               click(checkBox(alert));
                           },
                           [&] { clickButton(2); }},
                           [&] { return showQuestionAlert("Again?", "Yes", "No", nullptr, &flag); }));
    EXPECT_FALSE(seenOnEntry);
    EXPECT_TRUE(flag);

    // Ticked and unticked: false.
    EXPECT_EQ(1, withSteps({[&] { click(checkBox(shownAlert())); }, [&] { click(checkBox(shownAlert())); },
                            [&] { clickButton(1); }},
                           [&] { return showQuestionAlert("Again?", "Yes", "No", nullptr, &flag); }));
    EXPECT_FALSE(flag);
}

TEST_F(Alerts, NestedAlertsGiveBackSchemeBusyFlagAndWaitCursor)
{
    auto* dialogScheme = new UScheme();
    dialogScheme->loadSystemMetrics();
    UScheme::setDialog(dialogScheme);
    dialogScheme->release();
    UScheme outer;
    UScheme::setCurrent(&outer);
    controller->setWaitCursor(true);
    // Setting the state returns the previous one, so this reads it by clearing it and then puts it
    // back at once.
    auto busy = [&] {
        const bool state = controller->setInProgress(false);
        controller->setInProgress(state);
        return state;
    };
    // Each starts as the opposite of what is expected, so a first step that never ran fails the
    // checks.
    bool innerBusy = false, innerWait = true, afterInnerBusy = false;
    UScheme* afterInnerScheme = nullptr;
    // The first step stays on the stack while the inner alert runs. The timer goes on ticking in
    // that alert's loop, so the second step answers it with Return; only then does the first step
    // read the scheme and busy state. The third step answers the outer alert.
    const int32_t answer = withSteps(
        {[&] {
             innerBusy = busy();
             innerWait = controller->isWaitCursor();
             // Inside the first alert a second one runs and ends.
             showAlert("Inner");
             afterInnerScheme = UScheme::getCurrent();
             afterInnerBusy = busy();
         },
         [&] { key(platform::VK_RETURN); }, // the inner alert
         [&] { clickButton(2); }},
        [] { return showQuestionAlert("Outer", "A", "B"); });
    EXPECT_EQ(2, answer);
    EXPECT_TRUE(innerBusy);
    EXPECT_FALSE(innerWait);
    // The inner alert has to restore what the outer one had set, the dialog scheme, and not the
    // scheme from before both.
    EXPECT_EQ(dialogScheme, afterInnerScheme);
    EXPECT_TRUE(afterInnerBusy);
    EXPECT_EQ(&outer, UScheme::getCurrent());
    EXPECT_FALSE(busy());
    EXPECT_TRUE(controller->isWaitCursor());
    controller->setWaitCursor(false);
    // The current scheme is a local object of this test, so it must be unset before the function
    // ends; TearDown resets only the default one.
    UScheme::setCurrent(nullptr);
    UScheme::setDialog(nullptr);
}

TEST_F(Alerts, AMessageWiderThan450IsWrappedThereUnlessOneWordIsWider)
{
    const int32_t m = metric("margin");
    const UFont font = UScheme::getCurrent()->getFont(UScheme::findFontIndex("message"));
    // Words up to a line of about 500 pixels with the margins.
    std::string line;
    UPoint size;
    // Stops at the first word that reaches 500, so the line is past the 450 limit by less than one
    // word and the margins. With a margin of 10 the text ends up at least 470 wide.
    while (size.x + 3 * m < 500) {
        line += "word ";
        UTextLayout::measureTextSize(line.c_str(), font, size);
    }
    ASSERT_GE(size.x + 3 * m, 451);
    ASSERT_LE(size.x + 3 * m, 599);
    int32_t result = 0;
    // Never run, only laid out, so the result variable is just a place for an answer that does not
    // come.
    auto* alert = new UAlert(&result, line.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    const URect& text = alert->getTextRect();
    EXPECT_EQ(450 + m, text.getWidth());
    const int32_t oneLine = UTextLayout::measureTextHeight("word", 440, font);
    // The left side of the sum is the height for a single line: with a margin of 10 and a line of
    // 16 it is max(48, 46) + 20 = 68. Anything taller has more than one line.
    EXPECT_GT(text.getHeight(), std::max(48, 3 * m + oneLine) + 2 * m) << "the lines wrap";
    alert->release();

    // A longer line of words wraps there too: one line would run off a small screen.
    std::string longer;
    // The size still holds the first line's width, which is below the limit, so the loop is
    // entered; the first measurement then replaces it.
    while (size.x + 3 * m < 1000) {
        longer += "word ";
        UTextLayout::measureTextSize(longer.c_str(), font, size);
    }
    auto* wrapped = new UAlert(&result, longer.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(450 + m, wrapped->getTextRect().getWidth());
    EXPECT_GT(wrapped->getTextRect().getHeight(), std::max(48, 3 * m + oneLine) + 2 * m) << "the lines wrap";
    wrapped->release();

    // A word wider than that (a long path) widens the box instead of being cut:
    // a line far beyond the old 1023-byte cut still sets the width.
    std::string lines = std::string(1100, 'a') + "\nW";
    auto* wide = new UAlert(&result, lines.c_str(), nullptr, nullptr, nullptr, nullptr, 0);
    UTextLayout::measureTextSize(std::string(1100, 'a').c_str(), font, size);
    // The long word alone sets the width; the short second line does not count. With a margin of
    // 10 and a word 8000 wide this gives 8000 + 30 + 10 = 8040.
    EXPECT_EQ(size.x + 3 * m + m, wide->getTextRect().getWidth());
    wide->release();
}

TEST_F(Alerts, AsXShowsThem)
{
    std::string wrapped;
    {
        const UFont font = UScheme::getCurrent()->getFont(UScheme::findFontIndex("message"));
        UPoint size;
        while (size.x + 3 * metric("margin") < 500) {
            wrapped += "Some words ";
            UTextLayout::measureTextSize(wrapped.c_str(), font, size);
        }
    }
    // The last case points into the wrapped string, so that string must stay unchanged and alive
    // while the table is used.
    struct Case
    {
        const char* picture;
        const char* message;
        const char* titles[3];
        bool flag;
    } cases[] = {
        {"alert-one.png", "The file was saved.", {nullptr, nullptr, nullptr}, false},
        {"alert-two.png", "Replace the file?", {"Replace", "Cancel", nullptr}, false},
        {"alert-three-check.png", "The sample is missing.", {"Retry", "Locate", "Remove"}, true},
        {"alert-wrapped.png", wrapped.c_str(), {nullptr, nullptr, nullptr}, false},
    };
    for (const Case& c : cases) {
        bool flag = false;
        platform::Bitmap shot;
        // The empty first step lets one tick pass before the picture is taken, and Escape closes
        // the alert only after that.
        withSteps({[] {},
                   [&] {
                       UAlert* alert = shownAlert();
                       ASSERT_NE(nullptr, alert);
                       const platform::WindowHandle h = alert->getHandle();
                       shot = xscreenshot::shown(h, [h] { platform::updateWindow(h); });
                   },
                   [&] { key(platform::VK_ESCAPE); }},
                  [&] { return showAlert(c.message, c.titles[0], c.titles[1], c.titles[2], c.flag ? &flag : nullptr); });
        // An ASSERT inside a step ends just that step, so a missing alert shows up here as a
        // picture that was never filled.
        ASSERT_GT(shot.width(), 0) << c.picture;
        ASSERT_NO_FATAL_FAILURE(fieldtest::matchReferencePicture(shot, c.picture, shot.at(1, 1) & 0xFFFFFF));
    }
}

// Topmost when asked, or when a shown window of ours is kept on top and
// would hide it otherwise.
TEST_F(Alerts, AlertsAreTopmostWhenAskedOrAWindowOfOursIsKeptOnTop)
{
    // The third value is the expected result: true if either of the first two is.
    const struct
    {
        bool asked, keptOnTopShown, topmost;
    } cases[] = {{true, false, true}, {false, false, false}, {false, true, true}};
    for (const auto& c : cases) {
        UAlert::setAlertsTopmost(c.asked);
        UWindow* panel = nullptr;
        if (c.keptOnTopShown) {
            panel = new UWindow(URect(40, 40, 240, 200), 0, FString("kept on top"));
            panel->show();
            panel->setTopmost(true);
            pump();
            // Checks the precondition itself: the panel must really be topmost and visible, or the
            // case would prove nothing about the alert.
            ASSERT_TRUE(platform::getExStyle(panel->getHandle()) & platform::WS_EX_TOPMOST);
            ASSERT_TRUE(platform::isVisible(panel->getHandle()));
        }
        uint32_t exStyle = 0;
        withSteps({[&] {
                      exStyle = platform::getExStyle(shownAlert()->getHandle());
                      key(platform::VK_RETURN);
                  }},
                  [] { return showAlert("On top?"); });
        EXPECT_EQ(c.topmost, (exStyle & platform::WS_EX_TOPMOST) != 0) << c.asked << c.keptOnTopShown;
        // Each case must start without the panel of the one before, since a shown topmost window
        // changes the result.
        if (panel)
            panel->destroy();
        pump();
    }
    UAlert::setAlertsTopmost(false);
}

TEST_F(Alerts, AControllersViewGoesBelowTheMessageAndTheButtonsMakeRoom)
{
    const int32_t m = metric("margin");
    int32_t plainResult = 0;
    // An alert without a view gives the reference positions. They are copied into locals, so they
    // outlive its release.
    auto* plain = new UAlert(&plainResult, "With a view", nullptr, nullptr, nullptr, nullptr, 0);
    const URect plainButton = UModalDialog::findControlByTag(plain, 1)->getSize();
    const URect frame = plain->getTextRect();
    plain->release();

    auto* view = new UView(URect(0, 0, frame.getWidth() + 40, 30), FString("extra"));
    // Hides the fixture's member of the same name in this test; withSteps is a member function and
    // still starts its timer on the fixture's.
    auto* controller = new UAlertController(view);
    view->release(); // the controller holds it
    URect placed, button;
    const int32_t answer = withSteps({[&] {
                                         placed = view->getSize();
                                         button = UModalDialog::findControlByTag(shownAlert(), 1)->getSize();
                                         key(platform::VK_RETURN);
                                     }},
                                     [&] { return controller->run("With a view", nullptr, nullptr, nullptr, nullptr); });
    controller->release();
    EXPECT_EQ(1, answer);
    // Where the first button was, at the message's left edge, as wide as it is.
    EXPECT_EQ(frame.left, placed.left);
    EXPECT_EQ(plainButton.top, placed.top);
    EXPECT_EQ(frame.getWidth() + 40, placed.getWidth());
    // The buttons moved right by what the view is wider and down below it.
    EXPECT_EQ(plainButton.left + 40, button.left);
    // The button drops by the view's height of 30 and one margin: with a margin of 10, 40 pixels
    // down, just as it moved 40 to the right.
    EXPECT_EQ(plainButton.top + m + 30, button.top);
}

TEST_F(Alerts, WithoutAControllerOrWhenUninstalledTheHeadlessAnswerStands)
{
    UAlert::uninstall();
    bool flag = true;
    // No steps are needed because nothing opens. The answer is the first button's, and the flag,
    // set to true beforehand, is still written to false.
    EXPECT_EQ(1, showQuestionAlert("Headless?", "Yes", "No", nullptr, &flag));
    EXPECT_FALSE(flag);
}

} // namespace alerttest

namespace alerttest {

// Before an application object names the program, its alerts carry the program's own name.
TEST_F(Alerts, WithoutAnApplicationTheTitleIsTheProgramsName)
{
    // The title depends on there being no application object, so one left over from elsewhere
    // stops the test here.
    ASSERT_EQ(nullptr, UApplication::getInstance());
    std::string title;
    withSteps({[&] {
                  UAlert* alert = shownAlert();
                  ASSERT_NE(nullptr, alert);
                  title = platform::getWindowText(alert->getHandle());
                  key(platform::VK_RETURN);
              }},
              [] { return showAlert("Done."); });
    EXPECT_EQ(platform::getApplicationName(), title);
    EXPECT_NE("Uninitialized", title);
}

} // namespace alerttest
