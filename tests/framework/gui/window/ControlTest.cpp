// The base control: following its value, the wheel, reset on a modifier click, dynamic tooltips.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerTestSupport.h"
#include "XScreenshot.h"

#include "framework/core/CmString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UToolTipCollection.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Menu.h"
#include "tests/support/TempHome.h"

namespace {

// Writes down what a value tells its target.
class ControlTargetRecorder : public CmObject
{
public:
    // Updates and messages go into the same trace, so a test can check the order in which the two
    // kinds arrived.
    void update(CmObject*, int32_t code) override { trace.push_back("update " + std::to_string(code)); }
    int32_t notify(FMessage& m) override
    {
        trace.push_back(m.getName());
        // The answer is written into the sender's own string, which travels as the "result"
        // attribute, and 1 reports it as given. While the flag is off the question is still
        // recorded but gets 0. The casts are unchecked, so a GetToolTip message must carry a
        // CmString there.
        if (m.isNamed("GetToolTip") && answer) {
            static_cast<FString&>(*static_cast<CmString*>(m.getObjectAttribute("result"))) = FString("from target");
            return 1;
        }
        return 0;
    }
    std::vector<std::string> trace;
    bool answer = false;
};

class Controls : public controllertest::ControllerFixture
{
protected:
    // Hands the message straight to the control, without a window. Axis is left out when it is 0,
    // so the ordinary cases run with a message that does not carry it. The result is the control's
    // answer: 1 for taken, 0 for not.
    int32_t wheel(UControl& c, int32_t notches, int32_t axis = 0)
    {
        FMessage m("Wheel");
        m.setIntAttribute("Distance", notches);
        if (axis)
            m.setIntAttribute("Axis", axis);
        return c.notify(m);
    }
    // As a fixture member it is built before SetUp and destroyed after TearDown, so it is in place
    // for the whole of each test, including the ones that change settings.
    testsupport::TempHome home;
};

TEST_F(Controls, WheelStepsOnSmallRangesAndMovesByPercentOnLargeOnes)
{
    struct Case
    {
        float minimum, maximum, start;
        int32_t notches, modifiers;
        float expected;
    };
    // On the range of 1000 one notch is 10, so -2 notches take 500 to 480, and with Shift one
    // notch is 2, giving 502. Near the ends the result is held in the range: 995 + 30 stops at
    // 1000, and 5 - 30 stops at 0.
    const Case cases[] = {
        {0, 100, 50, 3, 0, 51},        // below 150 apart: one step whatever the distance
        {0, 100, 50, -7, 0, 49},
        {0, 100, 50, 0, 0, 51},        // no distance still steps up
        {0, 1000, 500, 1, 0, 510},     // 1 % of the range
        {0, 1000, 500, -2, 0, 480},
        {0, 1000, 500, 1, 1, 502},     // Shift: 0.2 %
        {0, 1000, 995, 3, 0, 1000},    // stops at the end
        {0, 1000, 5, -3, 0, 0},
    };
    for (const Case& c : cases) {
        auto* v = new UFloatValue(c.minimum, c.maximum);
        v->setFloatNotify(c.start);
        UControl control(URect(0, 0, 20, 20), FString("c"), v);
        controller->setModifiers(c.modifiers);
        EXPECT_EQ(wheel(control, c.notches), 1);
        EXPECT_NEAR(v->getFloat(), c.expected, 0.01f) << c.maximum << " " << c.start << " " << c.notches;
        v->release();
    }
}

TEST_F(Controls, WheelOnDisabledPlainReversedAndHorizontal)
{
    auto* v = new UIntValue(0, 100);
    v->setValue(50);
    UControl control(URect(0, 0, 20, 20), FString("c"), v);

    EXPECT_EQ(wheel(control, 1, 2), 1); // horizontal: taken, nothing moves
    EXPECT_EQ(v->getValue(), 50);

    // Reversed turns the direction round: the notch that would step 50 up to 51 takes it down to
    // 49.
    v->setKind(UValue::kKindReversed);
    EXPECT_EQ(wheel(control, 1), 1);
    EXPECT_EQ(v->getValue(), 49);

    v->setKind(UValue::kKindPlain);
    EXPECT_EQ(wheel(control, 1), 0);
    // The number kind has to come back before the value is disabled, or the 0 below could still be
    // due to the plain kind. In both cases the control leaves the message untaken, unlike the
    // horizontal notch, which is answered with 1 although nothing moves.
    v->setKind(UValue::kKindNumber);
    v->setEnabled(false);
    EXPECT_EQ(wheel(control, 1), 0);
    EXPECT_EQ(v->getValue(), 49);

    FMessage other("Click");
    EXPECT_EQ(control.notify(other), 0);
    v->release();
}

TEST_F(Controls, AWheelNotchThroughTheWindowBeginsAnEditButNeverEndsIt)
{
    ControlTargetRecorder target;
    auto* v = new UFloatValue(0, 1000);
    v->setFloatNotify(500);
    v->setTarget(&target, 7, false);
    v->setFlag(UValue::kEditMessages, true);
    auto* w = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("w"));
    auto* control = new UControl(URect(10, 10, 60, 60), FString("c"), v);
    w->addView(control);
    w->show();
    pump();

    // This takes the platform's input path instead of calling notify directly. Client point (30,
    // 30) lies inside the control's square from 10 to 60, and one notch on a range of 1000 moves
    // 500 to 510.
    platform::injectWheel(1, platform::clientToScreen(w->getHandle(), {30, 30}));
    pump();
    EXPECT_NEAR(v->getFloat(), 510, 0.01f);
    ASSERT_FALSE(target.trace.empty());
    // The edit opens before the value changes, and the update is the last thing the target hears.
    // Since no EndEdit follows although isEditing is already false, a target must not count on
    // EndEdit to finish what a wheel notch began.
    EXPECT_EQ(target.trace.front(), "BeginEdit");
    EXPECT_EQ(target.trace.back(), "update 1");
    for (const std::string& s : target.trace)
        EXPECT_NE(s, "EndEdit");
    EXPECT_FALSE(v->isEditing());
    w->close();
    pump();
    // The recorder is a local object, so the value has to stop pointing at it before the test
    // returns.
    v->setTarget(nullptr, 0, false);
    v->release();
}

TEST_F(Controls, ResetTakesThePrimaryButtonWithTheSettingsModifiers)
{
    UControl control(URect(0, 0, 20, 20), FString("c"), 80, 0, 100, 25);
    struct Case
    {
        int32_t setting, buttons, modifiers;
        bool resets;
    };
    // A setting of -1 leaves the stored one alone. The -1 rows must therefore stay ahead of the
    // rows that store Shift, because a stored setting lasts into the next round. Modifiers 5 are
    // Ctrl and Shift together (4 + 1), which does not equal 4 and so does not reset.
    const Case cases[] = {
        {-1, 1, 4, true},  // the default: Ctrl
        {-1, 1, 0, false},
        {-1, 1, 5, false}, // exactly the setting's bits
        {-1, 2, 4, false}, // only the primary button
        {-1, 3, 4, false},
        {1, 1, 1, true},   // changed to Shift
        {1, 1, 4, false},
    };
    for (const Case& c : cases) {
        if (c.setting >= 0)
            getDefaultPool()->setInt(UControl::kSettingsGroup, UControl::kResetSetting, c.setting);
        // A successful round leaves 25 behind, so each one starts again from 80; otherwise a reset
        // that did nothing could look like one that worked.
        control.setIntValue(80);
        // resetToDefault takes no arguments: the buttons and modifiers it judges by are controller
        // state and must be set before the call.
        UController::setLastMouseButtons(c.buttons);
        controller->setModifiers(c.modifiers);
        EXPECT_EQ(control.resetToDefault(), c.resets) << c.setting << " " << c.buttons << " " << c.modifiers;
        EXPECT_EQ(control.getIntValue(), c.resets ? 25 : 80);
    }
    // The default pool and the last buttons are not owned by this control, so they are put back
    // here. Later tests could otherwise start with Shift as the reset modifier.
    getDefaultPool()->setInt(UControl::kSettingsGroup, UControl::kResetSetting, UControl::kDefaultResetModifiers);
    UController::setLastMouseButtons(0);
}

TEST_F(Controls, DisablingTheFocusedControlsValueClearsTheFocusAndGreysIt)
{
    auto* w = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("w"));
    auto* control = new UControl(URect(10, 10, 60, 60), FString("c"), 10, 0, 100);
    control->setFocusable(true);
    w->addView(control);
    w->show();
    pump();
    controller->setFocusView(control);
    ASSERT_TRUE(control->isFocusView());
    // With immediate notification the control hears of the change inside changed(), so the focus
    // and the flag can be checked without a pump.
    control->getValue()->setImmediateNotify(true);
    control->getValue()->setEnabled(false);
    control->getValue()->changed(kChanged);
    EXPECT_FALSE(control->isFocusView());
    EXPECT_TRUE(control->getFlags() & UView::kDisabled);
    // Enabling works in the other direction: it goes from the control to its value, and the view's
    // disabled flag is cleared along with it.
    control->enable(true);
    EXPECT_TRUE(control->isValueEnabled());
    EXPECT_FALSE(control->getFlags() & UView::kDisabled);
    w->close();
    pump();
}

TEST_F(Controls, RebindingAndALostValueLeaveAFreshRange)
{
    UControl control(URect(0, 0, 20, 20), FString("c"), 10, 0, 50);
    // Binding null does not leave the control without a value. It gets a fresh one from 0 to 100,
    // not the 0 to 50 it was built with.
    control.setValue(nullptr);
    EXPECT_EQ(control.getMin(), 0);
    EXPECT_EQ(control.getMax(), 100);

    auto* shared = new UIntValue(-5, 5);
    shared->setImmediateNotify(true);
    control.setValue(shared);
    EXPECT_EQ(control.getMin(), -5);
    // Only the announcement is sent here; the object itself still lives through the test's
    // reference. The control has to drop it on the message alone and go back to a fresh range,
    // whose maximum is 100 and no longer 5.
    shared->changed(kDestroyed); // the owner tears it down while we still show it
    EXPECT_NE(control.getValue(), shared);
    EXPECT_EQ(control.getMax(), 100);
    shared->release();

    // A copy shares the value and follows it too.
    control.setIntValue(42);
    auto* copy = static_cast<UControl*>(control.clone());
    EXPECT_EQ(copy->getValue(), control.getValue());
    EXPECT_EQ(copy->getIntValue(), 42);
    // The value is shared, so releasing the copy must leave it intact for the original, which
    // still reads 42 below.
    copy->release();
    EXPECT_EQ(control.getIntValue(), 42);
}

TEST_F(Controls, TooltipAsksTheValuesTargetAndFallsBackToTheStaticText)
{
    ControlTargetRecorder target;
    UControl control(URect(0, 0, 20, 20), FString("c"), 10, 0, 50);
    control.setTooltip(FString("static"));
    FString out;
    control.getTooltip(out, UPoint(3, 4));
    EXPECT_EQ(std::string(out.text()), "static");

    // Having a target is not enough. It is asked but returns 0 while its answer flag is off, so
    // the static text stands; once it returns 1, its own text takes over.
    control.setTarget(&target, 1);
    control.getTooltip(out, UPoint(3, 4));
    EXPECT_EQ(std::string(out.text()), "static");
    target.answer = true;
    control.getTooltip(out, UPoint(3, 4));
    EXPECT_EQ(std::string(out.text()), "from target");
    EXPECT_EQ(target.trace.back(), "GetToolTip");
    control.setTarget(nullptr, 0);
}

} // namespace

namespace {

TEST_F(Controls, NativeTipsTakeTheSchemesTooltipColours)
{
    auto* scheme = new UScheme();
    scheme->setNamedColor("tooltipback", UColor(0x123456));
    scheme->setNamedColor("tooltipfore", UColor(0xFEDCBA));
    // The test gives up its reference straight after this, so the scheme has to be kept alive as
    // the default until that is cleared at the end.
    UScheme::setDefault(scheme);
    scheme->release();
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    auto* knob = new UControl(URect(50, 50, 90, 90), FString("knob"), 10, 0, 100);
    knob->setTooltip(FString("Cutoff"));
    w->addView(knob);
    w->show();
    pump();
    // The point lies inside the knob's square from 50 to 90. The tip is set up for that view
    // before the mouse moves, so it is ready when the platform sees the pointer rest there.
    UToolTipCollection::instance().updateTip(w, UPoint(60, 60));
    EXPECT_EQ(UToolTipCollection::instance().getCurrentView(), knob);
    platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {60, 60}));
    pump();
    // The clock is moved on by the delay instead of waiting for it. The pump before this delivers
    // the mouse move, and the one after it lets the tip appear.
    platform::advanceClock(platform::kToolTipInitialDelay);
    pump();
    platform::WindowHandle shown = platform::toolTipWindow(w->getToolTipControl());
    ASSERT_NE(shown, nullptr);
    // What X shows of the tip: inside the border the scheme's background; in the text its light ink.
    platform::Bitmap pixels = xscreenshot::shown(shown, [this] { pump(); });
    ASSERT_GT(pixels.width(), 4);
    EXPECT_EQ(pixels.at(2, 2) & 0xFFFFFF, 0x123456u);
    // Only the red channel is tested. The text colour has red 0xFE and the background 0x12, so a
    // red of 0xF0 or more means nearly full ink, while the blended edges of letters fall below it.
    // The search stops at the first hit.
    bool ink = false;
    for (int32_t y = 0; y < pixels.height() && !ink; ++y)
        for (int32_t x = 0; x < pixels.width() && !ink; ++x)
            ink = (pixels.at(x, y) >> 16 & 0xFF) >= 0xF0; // text is smoothed: its brightest pixels
    EXPECT_TRUE(ink);
    UToolTipCollection::instance().hideTip();
    w->close();
    pump();
    // The default scheme is shared, so it is cleared to keep these colours out of later tests.
    UScheme::setDefault(nullptr);
}

} // namespace

namespace {

// A native control: a platform child window made when attached.
class NativeBox : public UDialogControl
{
public:
    NativeBox(const URect& r) : UDialogControl(r, FString("box"), nullptr) {}
    bool attached(UView* parent) override
    {
        const bool result = UDialogControl::attached(parent);
        UWindow* w = getWindow();
        // A child window needs its parent's handle, so nothing is made while the view is outside a
        // window or the window has no handle yet. The last condition keeps a repeated attach from
        // making a second one.
        if (w && w->getHandle() && !nativeWindow) {
            platform::WindowClass c;
            c.name = "NativeBoxTest";
            c.proc = platform::defWindowProc;
            platform::registerClass(c);
            setNativeWindow(platform::createWindow(c.name, "box", platform::WS_CHILD | platform::WS_VISIBLE, 0,
                                                   {0, 0, 10, 10}, w->getHandle()));
            // The window was created at a provisional 10 by 10; this call brings it to the view's
            // real place and size.
            positionChanged();
        }
        return result;
    }
    bool removed(UView* parent) override
    {
        // Destroying and clearing come before the base class detaches the view. The null also lets
        // a later attach make a new window, because attached() creates one only when there is
        // none.
        if (nativeWindow)
            platform::destroyWindow(nativeWindow);
        nativeWindow = nullptr;
        return UDialogControl::removed(parent);
    }
};

TEST_F(Controls, ANativeControlFollowsItsViewAndHidesOutsideTheClip)
{
    auto* w = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    auto* pane = new UView(URect(10, 10, 210, 110), FString("pane"));
    w->addView(pane);
    w->show();
    pump();
    // The box is added after the window is shown, so the handle its native window needs already
    // exists.
    auto* box = new NativeBox(URect(20, 30, 80, 50));
    pane->addView(box);
    pump();
    platform::WindowHandle native = box->getNativeWindow();
    ASSERT_NE(native, nullptr);
    platform::IRect r = platform::getWindowRect(native);
    // The pane's offset (10, 10) plus the box's (20, 30) gives client point (30, 40). The width is
    // 80 - 20 = 60.
    const platform::IPoint origin = platform::clientToScreen(w->getHandle(), {30, 40});
    EXPECT_EQ(r.left, origin.x);
    EXPECT_EQ(r.top, origin.y);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_TRUE(platform::isVisible(native));

    // The pane is 200 wide, so a box from 300 to 360 lies wholly beyond its right edge. The native
    // window is hidden then, and shown again once the view returns.
    box->setSize(URect(300, 30, 360, 50), true); // scrolled out of the pane
    EXPECT_FALSE(platform::isVisible(native));
    box->setSize(URect(20, 30, 80, 50), true);
    EXPECT_TRUE(platform::isVisible(native));

    // Name and enabled state are passed on to the native window within the calls, with no pump
    // between.
    box->setName(FString("Volume"));
    EXPECT_EQ(platform::getWindowText(native), "Volume");
    box->enable(false);
    EXPECT_FALSE(platform::isEnabled(native));
    w->close();
    pump();
    // The class was registered in NativeBox::attached and is removed only after closing and
    // pumping, when no window made from it is left.
    platform::unregisterClass("NativeBoxTest");
}


// Stands for the base views of the layers above: one that holds an object and asks for it answers.
class UBaseView : public UView
{
    CM_DECLARE_CLASS(UBaseView, UView)
public:
    UBaseView(const URect& r, const char* n, bool answers) : UView(r, FString(n)), answers(answers) {}
    bool answers;
};

// Kept at namespace level so that the lambda below, which captures nothing, can reach it.
std::vector<std::string> askedBaseViews;

TEST_F(Controls, ANativeControlLetsTheFirstAnsweringBaseViewAboveTakeTheWindowsMessages)
{
    auto* outer = new UBaseView(URect(0, 0, 200, 200), "outer", true);
    auto* inner = new UBaseView(URect(0, 0, 150, 150), "inner", false);
    auto* plain = new UView(URect(0, 0, 100, 100), FString("plain"));
    auto* box = new NativeBox(URect(0, 0, 20, 20));
    // This tree is never put into a window, so the box makes no platform window and only the chain
    // of parents matters.
    outer->addView(inner);
    inner->addView(plain);
    plain->addView(box);
    EXPECT_FALSE(box->activateBaseView()) << "nothing installed: no base view answers";
    // The cast to UBaseView holds only because the search passes base views alone: the plain view
    // between the box and inner is skipped and never reaches this function.
    UDialogControl::setBaseViewActivator([](UView* v) {
        askedBaseViews.push_back(v->getName().text());
        return static_cast<UBaseView*>(v)->answers;
    });
    EXPECT_TRUE(box->activateBaseView());
    EXPECT_EQ(askedBaseViews, (std::vector<std::string>{"inner", "outer"})) << "base views only, nearest first";
    // Now inner and outer both decline, so the search runs out of parents and reports false.
    outer->answers = false;
    EXPECT_FALSE(box->activateBaseView());
    // The activator is set for the whole class, not for this box, so it is removed before other
    // tests run.
    UDialogControl::setBaseViewActivator(nullptr);
    askedBaseViews.clear();
    outer->release();
}

} // namespace
