// Knobs dragged with injected input on the virtual clock: the three knob
// modes and the modifier keys that change them, the gap of the 270-degree
// dial, the full-circle dial, the popup slider, the reset click, the wheel,
// the round hit test and the process-wide mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace knobtest {

// What the value tells its target: "B" and "E" for the edit's begin and end, else the value.
class EditLog : public CmObject
{
public:
    std::vector<std::string> events;
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            events.push_back(std::to_string(v->getValue()));
    }
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("BeginEdit"))
            events.push_back("B");
        else if (m.isNamed("EndEdit"))
            events.push_back("E");
        return 0;
    }
    int32_t count(const char* what) const { return int32_t(std::count(events.begin(), events.end(), what)); }
};

// Takes the presses that reach it.
class PressRecorder : public UView
{
public:
    explicit PressRecorder(const URect& r) : UView(r, FString()) {}
    int32_t presses = 0;
    bool onMouseDown(const UPoint&) override
    {
        ++presses;
        return true;
    }
};

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

// Runs whole drags inside one call: press() hands timed steps to the idle script and then calls
// the view's onMouseDown(), which returns when the drag is over. A test therefore writes down all
// mouse and key changes beforehand and looks at the value and the log afterwards.
class Knobs : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        // The mode belongs to the whole process, so each test starts from circular and TearDown()
        // puts it back for whatever runs next.
        UKnob::setKnobMode(UKnob::kModeCircular);
        controller->addIdleHandler(&script);
        log = new EditLog;
        window = new UWindow(URect(40, 40, 440, 440), 0, FString("knobs"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        // The script is a member of the fixture, so the controller has to let go of it before the
        // fixture is destroyed.
        controller->removeIdleHandler(&script);
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_SHIFT, platform::VK_MENU, platform::VK_CONTROL})
            platform::injectKeyState(vk, false);
        UKnob::setKnobMode(UKnob::kModeCircular);
        window->close();
        pump();
        // After the window has closed: values still held by its knobs have the log as their target
        // until then.
        log->release();
        PlainSchemeFixture::TearDown();
    }
    // 0..1000, telling the log of values and edits.
    UIntValue* makeValue(int32_t initial, UIntValue* v = nullptr)
    {
        // A test may pass a value of another class, as the reset click does; it is set up and
        // returned, so there is still one reference to release.
        if (!v)
            v = new UIntValue(0, 1000);
        // Set before the log becomes the target, so the initial value is no event.
        // ShiftMidDragDoesNotJump depends on it: it compares the whole log without clearing it
        // first.
        v->setValue(initial);
        v->setFlag(UValue::kEditMessages, true);
        v->setTarget(log, 3, false);
        return v;
    }
    // 100 by 100: the radius is 50, the centre (50, 50).
    UKnob* addKnob(UValue* v, int16_t style = 0)
    {
        auto* k = new UKnob(URect(100, 100, 200, 200), style, v);
        window->addView(k); // takes our reference
        pump();
        return k;
    }
    // The point is turned into screen coordinates when the step runs, not when it is made. p is
    // copied into s because getScreenPosition() changes its argument in place.
    static std::function<void()> moveTo(UView* view, UPoint p)
    {
        return [view, p] {
            UPoint s = p;
            view->getScreenPosition(s);
            platform::setCursorPos({s.x, s.y});
        };
    }
    static std::function<void()> key(int32_t vk, bool down)
    {
        return [vk, down] { platform::injectKeyState(vk, down); };
    }
    // The primary button goes down at the view's point with the modifiers held; the steps run at their times.
    void press(UView* view, UPoint at, int32_t modifiers, Steps later)
    {
        UPoint screen = at;
        view->getScreenPosition(screen);
        platform::setCursorPos({screen.x, screen.y});
        platform::injectKeyState(platform::VK_SHIFT, modifiers & kModifierShift);
        platform::injectKeyState(platform::VK_MENU, modifiers & kModifierAlt);
        platform::injectKeyState(platform::VK_CONTROL, modifiers & kModifierCtrl);
        controller->updateModifiers();
        platform::injectKeyState(platform::VK_LBUTTON, true);
        UController::setLastMouseButtons(1);
        // Steps are written relative to the press and become clock times here: with the clock at
        // 7000, a step of 50 is due at 7050.
        const uint32_t start = platform::tickCount();
        for (auto& step : later)
            step.first += start;
        // Installed before the press, because the drag runs inside onMouseDown(). One of the steps
        // has to let the button go, or the drag has nothing to end it.
        script.steps = std::move(later);
        view->onMouseDown(at);
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_SHIFT, platform::VK_MENU, platform::VK_CONTROL})
            platform::injectKeyState(vk, false);
        controller->updateModifiers();
        script.steps.clear();
    }

    controllertest::IdleScript script;
    EditLog* log = nullptr;
    UWindow* window = nullptr;
};

// ---- drags, one table for every mode ----

TEST_F(Knobs, EveryModeTracksAsOneEdit)
{
    struct Move
    {
        uint32_t at;
        UPoint to;
    };
    struct Case
    {
        const char* what;
        int32_t mode;
        int16_t style;
        int32_t modifiers;
        int32_t before;
        UPoint pressAt;
        std::vector<Move> moves;
        std::vector<std::pair<uint32_t, bool>> shift; // Shift changes: time, down
        int32_t after;
    };
    const int32_t L = UKnob::kModeLinear, C = UKnob::kModeCircular, R = UKnob::kModeRelativeCircular;
    const int16_t A = UKnob::kAlphaDial;
    // One pixel is 5 at normal speed and 1000 / 350 with Shift. From 900, 50 pixels up count to
    // 1150 inside while 1000 shows; at 30 up it is 1050, still shown as 1000, and at 10 up 950.
    // Where Shift is let go, 70 fine pixels give 200, the move to 71 starts the new speed without
    // a change, and 40 more add 200, which makes 400. On the full circle (45, 95) is 6.3 degrees
    // past the bottom: 6.3 / 360 = 0.018, thus 18.
    const std::vector<Case> cases = {
        // Linear: right and up raise the value, left and down lower it; 200 pixels are the range.
        {"linear: right and down cancel", L, 0, 0, 500, {50, 50}, {{50, {150, 150}}}, {}, 500},
        {"linear: right and up add to the whole range", L, 0, 0, 0, {50, 50}, {{50, {150, -50}}}, {}, 1000},
        {"linear: a press alone changes nothing", L, 0, 0, 500, {20, 70}, {}, {}, 500},
        // Beyond the maximum the knob keeps counting: back down 30 of the 50 is still above it.
        {"linear: past the maximum and back", L, 0, 0, 900, {50, 50}, {{50, {50, 0}}, {100, {50, 20}}}, {}, 1000},
        {"linear: back below where the maximum was", L, 0, 0, 900, {50, 50}, {{50, {50, 0}}, {100, {50, 40}}}, {},
         950},
        // Shift at the press: 350 pixels are the range.
        {"linear with Shift moves finely", L, 0, kModifierShift, 0, {0, 50}, {{50, {35, 50}}}, {}, 100},
        {"linear: Shift let go mid-drag", L, 0, kModifierShift, 0, {0, 50},
         {{50, {70, 50}}, {150, {71, 50}}, {200, {111, 50}}}, {{100, false}}, 400},
        {"Alt with Shift makes circular linear and fine", C, 0, kModifierAlt | kModifierShift, 0, {0, 50},
         {{50, {35, 50}}}, {}, 100},
        {"Alt with Shift makes linear circular", L, 0, kModifierAlt | kModifierShift, 500, {90, 50}, {}, {}, 833},
        // Circular: the value jumps to the mouse's angle; the right-hand horizontal is 5/6.
        {"circular: the press sets the angle", C, 0, 0, 500, {90, 50}, {}, {}, 833},
        {"circular: the top is the middle", C, 0, 0, 0, {50, 10}, {}, {}, 500},
        {"circular: the gap left of the centre is the minimum", C, 0, 0, 500, {45, 95}, {}, {}, 0},
        {"circular: straight down is the maximum", C, 0, 0, 500, {50, 95}, {}, {}, 1000},
        {"circular: the gap right of the centre is the maximum", C, 0, 0, 500, {55, 95}, {}, {}, 1000},
        {"circular: through the gap from the maximum keeps it", C, 0, 0, 500, {90, 85},
         {{50, {50, 95}}, {100, {10, 85}}}, {}, 1000},
        // Relative circular: the handle keeps its angle to the mouse.
        {"relative: a press leaves the value", R, 0, 0, 500, {90, 50}, {}, {}, 500},
        {"relative: a quarter turn of the mouse turns the handle a quarter", R, 0, 0, 500, {90, 50},
         {{50, {50, 10}}}, {}, 167},
        {"circular with Shift is relative", C, 0, kModifierShift, 500, {90, 50}, {}, {}, 500},
        {"relative with Shift is circular", R, 0, kModifierShift, 500, {90, 50}, {}, {}, 833},
        // The full circle runs from the bottom clockwise: the left is a quarter.
        {"alphaDial is never linear", L, A, 0, 500, {5, 50}, {}, {}, 250},
        {"alphaDial is never linear, also with Alt", C, A, kModifierAlt | kModifierShift, 500, {5, 50}, {}, {}, 250},
        {"alphaDial has no jump guard", C, A, 0, 500, {55, 95}, {{50, {45, 95}}}, {}, 18},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(UKnob::setKnobMode(c.mode));
        UIntValue* v = makeValue(c.before);
        UKnob* k = addKnob(v, c.style);
        log->events.clear();
        Steps steps;
        for (const Move& m : c.moves)
            steps.emplace_back(m.at, moveTo(k, m.to));
        for (const auto& s : c.shift)
            steps.emplace_back(s.first, key(platform::VK_SHIFT, s.second));
        // Moves and Shift changes were added one list after the other and have to be merged by
        // time. The sort is stable, so at equal times a move would come before a Shift change.
        std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Later than every step of the table, so it is added after sorting and stays last.
        steps.emplace_back(300, key(platform::VK_LBUTTON, false));
        press(k, c.pressAt, c.modifiers, std::move(steps));
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        // One begin and one end are due even when the value does not change, as for a press alone
        // in linear mode.
        EXPECT_EQ(log->count("B"), 1) << c.what;
        EXPECT_EQ(log->count("E"), 1) << c.what;
        if (!log->events.empty()) {
            EXPECT_EQ(log->events.front(), "B") << c.what;
            EXPECT_EQ(log->events.back(), "E") << c.what;
        }
        EXPECT_EQ(controlstest::openPopupSlider(), nullptr) << c.what;
        // The next case puts its knob in the same place. removeView() gives back the reference
        // that addView() took, so the knob is released here, then the value.
        window->removeView(k);
        k->release();
        v->release();
    }
}

TEST_F(Knobs, ShiftMidDragDoesNotJump)
{
    ASSERT_TRUE(UKnob::setKnobMode(UKnob::kModeLinear));
    UIntValue* v = makeValue(0);
    UKnob* k = addKnob(v);
    // The move to 101 is the first one with Shift down: it sets the start of the fine movement and
    // changes no value. From there 35 pixels are a tenth of 350, thus 100. The log therefore holds
    // two values for three moves.
    Steps steps = {{50, moveTo(k, {100, 50})},
                   {100, key(platform::VK_SHIFT, true)},
                   {150, moveTo(k, {101, 50})},
                   {200, moveTo(k, {136, 50})},
                   {300, key(platform::VK_LBUTTON, false)}};
    press(k, UPoint(0, 50), 0, std::move(steps));
    // 100 pixels at 0.005, then 35 at 1/350.
    const std::vector<std::string> expected = {"B", "500", "600", "E"};
    EXPECT_EQ(log->events, expected);
    v->release();
}

TEST_F(Knobs, TheValueOfAPointAndThePointOfAValue)
{
    UKnob knob(URect(0, 0, 100, 100), 0, 0, 0, 1000);
    // The dial covers 270 degrees clockwise from the lower left. (0, 50) is 45 degrees on, 45 /
    // 270 = 1/6; (0, 0) is 90 degrees on, 1/3; (100, 50) is 225 degrees on, 5/6. The direction
    // counts, not the distance: (0, 0) lies outside the circle.
    struct Case
    {
        UPoint p;
        float value;
    };
    // The minimum at the lower left, the maximum at the lower right, the middle on top.
    const Case dial[] = {{{50, 0}, 0.5f}, {{0, 50}, 1.0f / 6}, {{100, 50}, 5.0f / 6}, {{15, 85}, 0.0f},
                         {{85, 85}, 1.0f}, {{0, 0}, 1.0f / 3}};
    for (const Case& c : dial)
        EXPECT_NEAR(knob.pointToValue(c.p), c.value, 1e-6) << c.p.x << "," << c.p.y;
    knob.setStyle(UKnob::kAlphaDial);
    const Case full[] = {{{50, 0}, 0.5f}, {{0, 50}, 0.25f}, {{100, 50}, 0.75f}, {{50, 100}, 1.0f}};
    for (const Case& c : full)
        EXPECT_NEAR(knob.pointToValue(c.p), c.value, 1e-6) << c.p.x << "," << c.p.y;

    // The ends are 50 * 0.707 = 35.4 from the centre each way, which gives (15, 85) and (85, 85).
    // On the full circle the minimum is at (50, 100), the point that pointToValue() above reads as
    // the maximum: both ends meet there.
    struct Point
    {
        int16_t style;
        int32_t value;
        UPoint expected;
    };
    const Point points[] = {{0, 0, {15, 85}},   {0, 500, {50, 0}},         {0, 1000, {85, 85}},
                            {UKnob::kAlphaDial, 0, {50, 100}}, {UKnob::kAlphaDial, 250, {0, 50}}};
    for (const Point& c : points) {
        knob.setStyle(c.style);
        knob.getValue()->setValue(c.value);
        UPoint at;
        knob.valueToPoint(at);
        EXPECT_EQ(at, c.expected) << c.value;
    }
}

// ---- the popup slider and the reset click ----

TEST_F(Knobs, AltAloneOpensThePopupSliderInEveryMode)
{
    struct Case
    {
        int32_t mode;
        int16_t style;
        int32_t modifiers;
    };
    const Case cases[] = {{UKnob::kModeCircular, 0, kModifierAlt},
                          {UKnob::kModeRelativeCircular, 0, kModifierAlt},
                          {UKnob::kModeLinear, 0, kModifierAlt},
                          {UKnob::kModeCircular, UKnob::kPopupSlider, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(UKnob::setKnobMode(c.mode));
        UIntValue* v = makeValue(500);
        UKnob* k = addKnob(v, c.style);
        log->events.clear();
        // Filled in by the first step, while the slider is open inside press(). Should none open,
        // the rectangle stays as it was built and the comparisons below fail.
        URect popupSize;
        Steps steps;
        steps.emplace_back(0, [&] {
            if (UPopupSlider* p = controlstest::openPopupSlider())
                popupSize = p->getSize();
        });
        steps.emplace_back(300, key(platform::VK_LBUTTON, false));
        press(k, UPoint(90, 50), c.modifiers, std::move(steps));
        // Beside the knob, centred on its middle height.
        UPoint anchor(100 + 1, 50);
        // Turns the point one pixel right of the 100 wide knob, at half its height, into screen
        // coordinates. The slider is 150 high, so centring puts its top 75 above.
        k->getScreenPosition(anchor);
        EXPECT_EQ(popupSize.left, anchor.x) << c.mode;
        EXPECT_EQ(popupSize.top, anchor.y - 75) << c.mode;
        EXPECT_EQ(popupSize.getHeight(), 150) << c.mode;
        EXPECT_EQ(controlstest::openPopupSlider(), nullptr) << c.mode;
        // The knob's own drag did not run: the press did not set the angle, the popup framed its edit.
        EXPECT_EQ(v->getValue(), 500) << c.mode;
        EXPECT_LE(log->count("B"), 1) << c.mode;
        EXPECT_EQ(log->count("B"), log->count("E")) << c.mode;
        window->removeView(k);
        k->release();
        v->release();
    }
}

TEST_F(Knobs, TheResetClickBeginsNoEdit)
{
    auto* def = new UIntDefValue(0, 1000, 250);
    // v and def are the same object, hence the single release at the end.
    UIntValue* v = makeValue(800, def);
    UKnob* k = addKnob(v);
    log->events.clear();
    press(k, UPoint(90, 50), kModifierCtrl, {{100, key(platform::VK_LBUTTON, false)}});
    // A plain circular press at (90, 50) would give 833; with the control key the value's default
    // of 250 is taken instead.
    EXPECT_EQ(v->getValue(), 250);
    EXPECT_EQ(log->count("B"), 0);
    v->release();
}

// ---- hit test, wheel, mode ----

TEST_F(Knobs, PressesInTheCornersReachTheViewBeneath)
{
    UIntValue* v = makeValue(500);
    // Added before the knob and of the same size, so every point of the knob has this view beneath
    // it and a press the knob refuses lands here.
    auto* beneath = new PressRecorder(URect(100, 100, 200, 200));
    window->addView(beneath);
    UKnob* k = addKnob(v);
    struct Case
    {
        UPoint at;
        bool knob;
    };
    // The circle has radius 50 around (50, 50). (92, 92) is 42 away each way, 59.4 in all, and
    // thus outside; (100, 50) is exactly 50 away and still counts.
    const Case cases[] = {{{0, 0}, false}, {{99, 0}, false},  {{0, 99}, false}, {{92, 92}, false},
                          {{50, 50}, true}, {{50, 0}, true},   {{0, 50}, true},  {{100, 50}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(k->hitTest(c.at), c.knob) << c.at.x << "," << c.at.y;
    UController::setLastMouseButtons(1);
    for (const Case& c : {cases[0], cases[4]}) {
        log->events.clear();
        beneath->presses = 0;
        // The window's content dispatches in its own coordinates; the button is already up.
        window->onMouseDown(UPoint(100 + c.at.x, 100 + c.at.y));
        EXPECT_EQ(beneath->presses, c.knob ? 0 : 1) << c.at.x;
        EXPECT_EQ(log->count("B"), c.knob ? 1 : 0) << c.at.x;
    }
    (void)k;
    v->release();
}

TEST_F(Knobs, TheSecondWheelAxisTurnsLikeTheFirst)
{
    UIntValue* v = makeValue(500);
    UKnob* k = addKnob(v);
    // One notch on each axis adds 20 in all, 2 percent of the range. The result 1 says that the
    // knob took the message; one it does not know gives 0.
    for (int32_t axis : {1, 2}) {
        FMessage wheel("Wheel");
        wheel.setIntAttribute("Distance", 1);
        wheel.setIntAttribute("Axis", axis);
        EXPECT_EQ(k->notify(wheel), 1) << axis;
    }
    EXPECT_EQ(v->getValue(), 520);
    FMessage other("Other");
    EXPECT_EQ(k->notify(other), 0);
    v->release();
}

TEST_F(Knobs, AModeOutsideItsRangeIsRefusedAndTheOldOneKept)
{
    ASSERT_TRUE(UKnob::setKnobMode(UKnob::kModeLinear));
    // -1 and 3 are the nearest values outside the three modes; 0x10001 would turn into 1 if it
    // were cut to 16 bits, and has to be refused as a whole.
    for (int32_t bad : {-1, 3, 0x10001})
        EXPECT_FALSE(UKnob::setKnobMode(bad)) << bad;
    EXPECT_EQ(UKnob::getKnobMode(), UKnob::kModeLinear);
    // A refused mode leaves the drags as they were: linear.
    UIntValue* v = makeValue(0);
    UKnob* k = addKnob(v);
    // 40 pixels at 5 each give 200; the circular mode would read the angle of (90, 50) and give
    // 833.
    press(k, UPoint(50, 50), 0, {{50, moveTo(k, {90, 50})}, {300, key(platform::VK_LBUTTON, false)}});
    EXPECT_EQ(v->getValue(), 200);
    v->release();
}

TEST_F(Knobs, ConstructionAndClones)
{
    UKnob ranged(URect(10, 10, 51, 61), UKnob::kAlphaDial, 3, 0, 10);
    EXPECT_EQ(ranged.getRadius(), 20);
    EXPECT_EQ(ranged.getStyle(), UKnob::kAlphaDial);
    EXPECT_EQ(ranged.getLastHandlePoint(), UPoint(-1, -1));
    EXPECT_EQ(ranged.getValue()->getValue(), 3);
    EXPECT_TRUE(ranged.getName().isEmpty());
    auto* copy = static_cast<UKnob*>(ranged.clone());
    EXPECT_TRUE(copy->isA("UKnob"));
    EXPECT_TRUE(copy->isTypeOf("UControl"));
    // The clone shares the value object, so a change through one knob is a change for both. The
    // count of 2 below is one reference for each knob.
    EXPECT_EQ(copy->getValue(), ranged.getValue());
    EXPECT_EQ(copy->getRadius(), 20);
    EXPECT_EQ(ranged.getValue()->getRefCount(), 2);
    copy->release();
    UKnob bare;
    EXPECT_EQ(bare.getLastHandlePoint(), UPoint(0, 0));
}

} // namespace knobtest
