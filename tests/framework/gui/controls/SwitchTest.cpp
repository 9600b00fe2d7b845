// Switches as a user presses them, on the virtual clock: what the value's
// target hears for each kind, held buttons and repeats, Return pulses, menus,
// the frames chosen for each state, blinking, UI events and commands.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UExpansionBox.h"
#include "framework/gui/controls/UIEventHandler.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/controls/USwitch.h"
#include "framework/gui/controls/UTextSwitch.h"
#include "framework/gui/controls/UTransparentButton.h"
#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace switchtest {

using valuetest::flushChanges;

// What the value tells its target, with the virtual time of each report.
class Listener : public CmObject
{
public:
    // Each entry pairs the tick at which the value reported with the value at that moment. Tests
    // subtract the tick of the press or key from it, so a pulse can be checked as {0, 1}, {130,
    // 0}.
    std::vector<std::pair<uint32_t, int32_t>> reports;
    std::vector<std::string> messages;
    int32_t answer = 1;

    // The value is read while the report is being delivered, so a switch that goes up and straight
    // back leaves two entries, 1 and 0. Senders that are not values are ignored.
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            reports.emplace_back(platform::tickCount(), v->getValue());
    }
    int32_t notify(FMessage& message) override
    {
        messages.push_back(message.getName());
        // The sleep moves the virtual clock by 40 ms while the switch is still inside its send.
        // The Return test of the notify kind relies on this to see that the time the target uses
        // counts towards the pause.
        if (message.isNamed("Switch Mouse Down"))
            platform::sleepMilliseconds(40); // the target takes its time
        return answer;
    }
    // Drops the times, for the tests that check only which values were heard and in what order.
    std::vector<int32_t> values() const
    {
        std::vector<int32_t> out;
        for (const auto& r : reports)
            out.push_back(r.second);
        return out;
    }
};

using Script = controllertest::IdleScript;

// A global outlives the single test, so SetUp empties it, and the table test empties it again
// before each case.
std::vector<int32_t> firedEvents;
// Takes the place of the event layer and keeps only the event number. The cases expect 4 when a
// switch goes on, 5 when it goes off, and nothing from push kinds.
bool recordEvent(UView*, int32_t event)
{
    firedEvents.push_back(event);
    return true;
}

// Fixture that lets a switch be pressed without a user. A switch that tracks the mouse does not
// return from onMouseDown until the button is up, so the release has to come from the idle script
// while that call is still running.
class Switches : public controllertest::EmptySchemeFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the next line already uses the controller.
        EmptySchemeFixture::SetUp();
        controller->addIdleHandler(&script);
        firedEvents.clear();
        // The hooks are static and shared by all switches, so they start from their defaults in
        // each test. Only the event hook is filled here; the command test adds the action hooks
        // itself.
        USwitchBase::hooks = USwitchBase::Hooks{};
        USwitchBase::hooks.fireSwitchEvent = recordEvent;
        listener = new Listener;
    }
    void TearDown() override
    {
        USwitchBase::hooks = USwitchBase::Hooks{};
        // The script is a member of this fixture, so the controller must let go of it before the
        // fixture is destroyed and before the base tears down.
        controller->removeIdleHandler(&script);
        listener->release();
        // Key state belongs to the platform and not to the fixture. Shift is lifted here so that a
        // test ending with it held does not turn later clicks into modified ones.
        platform::injectKeyState(platform::VK_SHIFT, false);
        EmptySchemeFixture::TearDown();
    }
    // Makes a value with the range 0 to maximum that reports to the listener. The caller holds the
    // reference and has to release it.
    UIntValue* makeValue(int32_t maximum, int32_t initial)
    {
        auto* v = new UIntValue(0, maximum);
        // Set before the target is attached, so the initial value does not show up among the
        // reports.
        v->setValue(initial);
        v->setTarget(listener, 7, false);
        return v;
    }
    // Without a window the switch reads the pointer as its own coordinates.
    // The button goes down at `at`, and after `holdMs` the pointer moves to
    // `release` and the button comes up.
    bool click(USwitchBase* sw, UPoint at, UPoint release, uint32_t holdMs = 0)
    {
        // Pointer and button must already be in the pressed state when onMouseDown starts, since a
        // tracking switch looks at both from its first pass.
        platform::setCursorPos({at.x, at.y});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t start = platform::tickCount();
        // One step, due holdMs after the press. With 0 it is due at once, so the first idle pass
        // of the tracking loop delivers the release. The step captures its point by value.
        script.steps = {{start + holdMs, [release] {
                             platform::setCursorPos({release.x, release.y});
                             platform::injectKeyState(platform::VK_LBUTTON, false);
                         }}};
        const bool handled = sw->onMouseDown(at);
        // Kinds that act without tracking return before the script gets a turn, so the button is
        // lifted here as well.
        platform::injectKeyState(platform::VK_LBUTTON, false);
        // A step that was not played would otherwise run in some later idle pass and move the
        // pointer there.
        script.steps.clear();
        return handled;
    }
    Script script;
    Listener* listener = nullptr;
};

// Each case gets a fresh switch on a value of 0 to 1, one click, and then a look at everything the
// click may touch: the result, the reports, the value, the events and the pressed look.
TEST_F(Switches, EachKindDoesItsOwnToTheValue)
{
    struct Case
    {
        const char* what;
        int32_t style;
        int32_t initial;
        bool releaseInside;
        bool shift;
        // Kept apart from `after` because the two can differ: the button kind reports only 1, yet
        // its value ends at 0.
        std::vector<int32_t> reported;
        int32_t after;
        // False means the click is left for others to handle. That does not mean nothing happened:
        // the clickthrough case changes the value and still returns false.
        bool handled;
        std::vector<int32_t> events;
    };
    using S = USwitchBase;
    const Case cases[] = {
        {"push released inside", S::kPush, 0, true, false, {1, 0}, 0, true, {}},
        {"push released outside", S::kPush, 0, false, false, {}, 0, true, {}},
        {"button: the return is not reported", S::kButton, 0, true, false, {1}, 0, true, {}},
        {"onoff switches on", S::kOnOff, 0, true, false, {1}, 1, true, {4}},
        {"onoff switches off", S::kOnOff, 1, true, false, {0}, 0, true, {5}},
        {"onoff released outside", S::kOnOff, 0, false, false, {}, 0, true, {}},
        {"on", S::kOn, 0, true, false, {1}, 1, true, {4}},
        {"off acts without tracking", S::kOff, 1, false, false, {0}, 0, true, {5}},
        {"immediate push acts whatever the release", S::kPush | S::kImmediate, 0, false, false, {1, 0}, 0, true, {}},
        {"modifiedclick without a modifier passes on", S::kPush | S::kModifiedClick, 0, true, false, {}, 0, false, {}},
        {"modifiedclick with Shift", S::kPush | S::kModifiedClick, 0, true, true, {1, 0}, 0, true, {}},
        {"clickthrough acts and passes on", S::kOnOff | S::kClickThrough, 0, false, false, {1}, 1, false, {4}},
    };
    for (const Case& c : cases) {
        UIntValue* v = makeValue(1, c.initial);
        auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, c.style);
        listener->reports.clear();
        firedEvents.clear();
        platform::injectKeyState(platform::VK_SHIFT, c.shift);
        // The controller has to take over the injected Shift state before the click, or the
        // modifiedclick cases would be judged by the state of the case before.
        controller->updateModifiers();
        // The switch is 20 wide, so a release at (6, 6) is inside and one at (40, 6) is outside to
        // the right.
        const bool handled = click(sw, UPoint(5, 5), c.releaseInside ? UPoint(6, 6) : UPoint(40, 6));
        EXPECT_EQ(handled, c.handled) << c.what;
        EXPECT_EQ(listener->values(), c.reported) << c.what;
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_EQ(firedEvents, c.events) << c.what;
        // Whatever the outcome, including a release outside or a click passed on, the pressed look
        // must not stay behind.
        EXPECT_FALSE(sw->isPressedLook()) << c.what;
        sw->release();
        v->release();
    }
}

// A disabled value still makes the switch claim the click and the key. Both calls return true, so
// neither goes on to another receiver, while the target hears nothing.
TEST_F(Switches, ADisabledValueSwallowsClicksAndReturn)
{
    UIntValue* v = makeValue(1, 0);
    v->setEnabled(false);
    auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, USwitchBase::kOnOff);
    EXPECT_TRUE(click(sw, UPoint(5, 5), UPoint(5, 5)));
    // Code 4 is the Return key, as in the pulse test further down.
    EXPECT_TRUE(sw->onKeyDown(UKeyCode(0, 4, 0)));
    EXPECT_TRUE(listener->reports.empty());
    sw->release();
    v->release();
}

// With a maximum of 1 a push switch falls back to 0 by itself. With 0 to 3 each click instead
// moves one step and the value stays there, so push behaves like multiple.
TEST_F(Switches, PushAndMultipleStepThroughALargerRangeAndStay)
{
    for (int32_t style : {int32_t(USwitchBase::kPush), int32_t(USwitchBase::kMultiple)}) {
        UIntValue* v = makeValue(3, 0);
        auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, style);
        std::vector<int32_t> seen;
        // Five clicks on four possible values: 1, 2, 3, then the wrap to 0, then 1 to show that
        // stepping goes on after the wrap.
        for (int32_t i = 0; i < 5; ++i) {
            click(sw, UPoint(5, 5), UPoint(5, 5));
            seen.push_back(v->getValue());
        }
        EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 0, 1})) << style;
        // Equal to the list of seen values, which proves one report per click, with no return to
        // the minimum in between.
        EXPECT_EQ(listener->values(), (std::vector<int32_t>{1, 2, 3, 0, 1})) << style << ": each step once";
        listener->reports.clear();
        sw->release();
        v->release();
    }
}

// Held for a second: the maximum at the press, again after 650 ms and then
// every 50 ms; the minimum at the release. The loop looks every 5 ms.
TEST_F(Switches, RepeatReportsWhileHeld)
{
    UIntValue* v = makeValue(1, 0);
    auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, USwitchBase::kRepeat);
    const uint32_t start = platform::tickCount();
    // The pointer is let go outside the switch, which must not suppress the closing report of the
    // minimum.
    click(sw, UPoint(5, 5), UPoint(50, 50), 1000);
    // An assertion and not an expectation, because times[1] is read below: three reports leave at
    // least two entries once the last one is set aside.
    ASSERT_GE(listener->reports.size(), 3u);
    // The first report carries the tick of the press itself, so there is no delay before the
    // maximum is sent.
    EXPECT_EQ(listener->reports.front(), std::make_pair(start, 1));
    EXPECT_EQ(listener->reports.back().second, 0);
    EXPECT_GE(listener->reports.back().first, start + 1000);
    std::vector<uint32_t> times;
    // Leaves out the last report, which is the return to 0 at the release. The others must all be
    // the maximum.
    for (size_t i = 0; i + 1 < listener->reports.size(); ++i) {
        EXPECT_EQ(listener->reports[i].second, 1);
        times.push_back(listener->reports[i].first - start);
    }
    // The repeat comes when more than 650 ms have passed, hence the strict comparison. As the loop
    // looks only every 5 ms, the report may be a little late, and 10 ms are allowed for that.
    EXPECT_GT(times[1], 650u);
    EXPECT_LE(times[1], 660u);
    // Starts at 2 because the gap between the first two reports is the long initial delay, checked
    // above.
    for (size_t i = 2; i < times.size(); ++i) {
        EXPECT_GT(times[i] - times[i - 1], 50u) << i;
        EXPECT_LE(times[i] - times[i - 1], 60u) << i;
    }
    // 650 ms, then one every 50 to 55 ms up to the second.
    EXPECT_GE(times.size(), 1u + 1u + 6u);
    // The press, the first repeat, then what fits in the remaining 350 ms or so: 7 steps of 50 ms
    // at the most, 6 if each takes 55 ms.
    EXPECT_LE(times.size(), 1u + 1u + 7u);
    sw->release();
    v->release();
}

// This kind leaves the value to its target: a press sends one message and nothing else. The
// release outside shows that the pointer's later position plays no part.
TEST_F(Switches, NotifySendsTheMouseDownMessageAndChangesNothing)
{
    UIntValue* v = makeValue(1, 0);
    auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, USwitchBase::kNotify);
    EXPECT_TRUE(click(sw, UPoint(5, 5), UPoint(50, 5)));
    EXPECT_EQ(listener->messages, std::vector<std::string>{"Switch Mouse Down"});
    EXPECT_TRUE(listener->reports.empty());
    EXPECT_EQ(v->getValue(), 0);
    // Any reference the switch held while the message was out has been given back.
    EXPECT_EQ(sw->getRefCount(), 1);

    // Return: the message, then a pause that makes up 130 ms in all.
    const uint32_t start = platform::tickCount();
    EXPECT_TRUE(sw->onKeyDown(UKeyCode(0, 4, 0)));
    // The listener uses up 40 ms in its answer, so the switch may add only 90 more. A pause of a
    // fixed 130 ms would give 170 here.
    EXPECT_EQ(platform::tickCount() - start, 130u);
    EXPECT_EQ(listener->messages.size(), 2u);

    // Without a target nothing is sent.
    v->setTarget(nullptr, 0, false);
    // The return value tells whether there was a target to send to. The count of messages is not
    // needed for that.
    EXPECT_FALSE(sw->sendMouseDownMessage());
    sw->release();
    v->release();
}

// Return has no release to wait for, so kinds that would follow the button give a pulse of fixed
// length instead. The outcome can differ from a click: the on kind stays at 1 when clicked but
// falls back to 0 here.
TEST_F(Switches, ReturnGivesPulsesOf130Milliseconds)
{
    struct Case
    {
        const char* what;
        int32_t style;
        int32_t maximum, initial;
        uint8_t code;
        // The multiple and menu kinds claim Return although they do nothing with it; a key that is
        // not Return is left unhandled.
        bool handled;
        std::vector<std::pair<uint32_t, int32_t>> reported; // times from the key
        int32_t after;
    };
    using S = USwitchBase;
    const Case cases[] = {
        {"on pulses", S::kOn, 1, 0, 4, true, {{0, 1}, {130, 0}}, 0},
        {"push pulses", S::kPush, 1, 0, 4, true, {{0, 1}, {130, 0}}, 0},
        {"repeat pulses", S::kRepeat, 1, 0, 4, true, {{0, 1}, {130, 0}}, 0},
        {"button does not report its return", S::kButton, 1, 0, 4, true, {{0, 1}}, 0},
        {"push on a larger range steps and stays", S::kPush, 3, 1, 4, true, {{0, 2}}, 2},
        {"onoff toggles at once", S::kOnOff, 1, 0, 4, true, {{0, 1}}, 1},
        {"multiple does nothing", S::kMultiple, 3, 0, 4, true, {}, 0},
        {"menu does nothing", S::kMenu, 3, 0, 4, true, {}, 0},
        {"Enter of the number pad is not taken", S::kOn, 1, 0, 19, false, {}, 0},
        {"another key is not taken", S::kOn, 1, 0, 7, false, {}, 0},
    };
    for (const Case& c : cases) {
        UIntValue* v = makeValue(c.maximum, c.initial);
        auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, c.style);
        listener->reports.clear();
        // Read directly before the key, so that a report sent at once has the time 0 after the
        // subtraction below.
        const uint32_t start = platform::tickCount();
        EXPECT_EQ(sw->onKeyDown(UKeyCode(0, c.code, 0)), c.handled) << c.what;
        std::vector<std::pair<uint32_t, int32_t>> got;
        for (const auto& r : listener->reports)
            got.emplace_back(r.first - start, r.second);
        EXPECT_EQ(got, c.reported) << c.what;
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_FALSE(sw->isPressedLook()) << c.what;
        sw->release();
        v->release();
    }
}

// Its numbers read as words.
class WordValue : public UIntValue
{
public:
    // The range of 0 to 3 gives the menu four entries, one for each word.
    WordValue() : UIntValue(0, 3) {}
    void toString(FString& out) const override
    {
        static const char* words[] = {"Off", "Low", "Mid", "High"};
        // The range check keeps the index inside the four words; a value outside gives "?" and
        // does not read past the array.
        out.assign(getValue() >= 0 && getValue() <= 3 ? words[getValue()] : "?");
    }
};

// The two menu kinds differ only after the choice: the menu keeps it, while the command menu
// reports it once and then returns to 0 silently. That is why the last report is 2 for both but
// the value is not.
TEST_F(Switches, MenuKindsSetTheChosenEntry)
{
    auto* window = new UWindow(URect(20, 40, 320, 240), UWindow::kTitle, FString("w"));
    window->show();
    for (int32_t kind : {int32_t(USwitchBase::kMenu), int32_t(USwitchBase::kCommandMenu)}) {
        auto* v = new WordValue;
        v->setTarget(listener, 3, false);
        auto* sw = new USwitch(URect(10, 10, 30, 30), v, nullptr, kind);
        window->addView(sw);
        listener->reports.clear();
        // The menu opens below the switch; the first Down reaches "Off", the third "Mid".
        for (int32_t vk : {platform::VK_DOWN, platform::VK_DOWN, platform::VK_DOWN, platform::VK_RETURN}) {
            // The keys are queued before the click because the open menu keeps click() from
            // returning until something is chosen. Three Downs and Return, waiting in the queue,
            // then pick entry 2.
            platform::injectKey(vk, true);
            platform::injectKey(vk, false);
        }
        click(sw, UPoint(5, 5), UPoint(5, 5));
        ASSERT_FALSE(listener->reports.empty()) << kind;
        EXPECT_EQ(listener->reports.back().second, 2) << kind << ": the choice reaches the target";
        // A command menu goes back to 0 without telling the target.
        EXPECT_EQ(v->getValue(), kind == USwitchBase::kCommandMenu ? 0 : 2) << kind;
        // Exactly one report: the command menu's return to 0 would show up here as a second one.
        EXPECT_EQ(listener->reports.size(), 1u) << kind;
        EXPECT_FALSE(sw->isPressedLook());
        // Taken out of the window first, so that the test and not the window gives the switch up.
        window->removeView(sw);
        sw->release();
        v->release();
    }
    window->close();
    pump();
}

// The strip holds the frames of one state after those of another. A state has two frames, normal
// and pressed, and a third for hover with the rollover option. On/off with rollover thus has 6
// frames of 20, and the hovered on state is 1 * 3 + 2 = 5.
TEST_F(Switches, FramesFollowKindValueAndLooks)
{
    // A strip of 40 x 120.
    struct Case
    {
        const char* what;
        int32_t style;
        int32_t maximum, value;
        bool enabled, pressed, hover;
        int32_t frameHeight, frame;
    };
    using S = USwitchBase;
    // Rules the cases pin down: pressed wins over hover, a disabled value shows state 0 whatever
    // it holds, and multiple has as many states as its maximum. A maximum of 3 gives 3 * 2 = 6
    // frames of 20, and value 2 starts at frame 4. With a maximum of 0 the strip is split in two.
    const Case cases[] = {
        {"onoff off", S::kOnOff, 1, 0, true, false, false, 30, 0},
        {"onoff on", S::kOnOff, 1, 1, true, false, false, 30, 2},
        {"onoff on pressed", S::kOnOff, 1, 1, true, true, false, 30, 3},
        {"rollover off hovered", S::kOnOff | S::kRollover, 1, 0, true, false, true, 20, 2},
        {"rollover off pressed", S::kOnOff | S::kRollover, 1, 0, true, true, true, 20, 1},
        {"rollover on hovered", S::kOnOff | S::kRollover, 1, 1, true, false, true, 20, 5},
        {"disabled on shows state 0", S::kOnOff, 1, 1, false, false, false, 30, 0},
        {"disabled multiple shows state 0", S::kMultiple, 3, 2, false, false, false, 20, 0},
        {"push", S::kPush, 1, 1, true, false, false, 60, 0},
        {"push toggle on", S::kPush | S::kToggle, 1, 1, true, false, false, 60, 1},
        {"off above its minimum", S::kOff, 1, 1, true, false, false, 60, 1},
        {"menu above its minimum", S::kMenu, 3, 2, true, false, false, 30, 1},
        {"multiple of 3 at 2", S::kMultiple, 3, 2, true, false, false, 20, 4},
        {"multiple rollover at 1 hovered", S::kMultiple | S::kRollover, 2, 1, true, false, true, 20, 5},
        {"multiple with maximum 0", S::kMultiple, 0, 0, true, false, false, 60, 0},
    };
    auto* strip = new UBitmap(40, 120);
    for (const Case& c : cases) {
        // A maximum below 1 gets a minimum one lower, so the case with 0 runs on the range -1 to
        // 0. All other cases start at 0.
        auto* v = new UIntValue(c.maximum < 1 ? c.maximum - 1 : 0, c.maximum < 1 ? c.maximum : c.maximum);
        v->setValue(c.value);
        v->setEnabled(c.enabled);
        // An empty rectangle at (10, 10) makes the switch take its size from the strip: 40 wide
        // and one frame high, so a frame of 30 gives (10, 10, 50, 40).
        auto* sw = new USwitch(URect(10, 10, 10, 10), v, strip, c.style);
        // The looks are set directly, so the frame choice is tested without any mouse input.
        sw->setFlag(USwitchBase::kPressedLook, c.pressed);
        sw->setFlag(USwitchBase::kHoverLook, c.hover);
        EXPECT_EQ(sw->getFrameHeight(), c.frameHeight) << c.what;
        EXPECT_EQ(sw->getFrameIndex(), c.frame) << c.what;
        EXPECT_EQ(sw->getSize(), URect(10, 10, 50, 10 + c.frameHeight)) << c.what << ": sized to one frame";
        sw->release();
        v->release();
    }
    strip->release();

    // Without a bitmap the frame is the switch's height, and an empty switch
    // takes the scheme's button size.
    auto* plain = new USwitch(URect(), nullptr, nullptr, S::kOnOff);
    EXPECT_EQ(plain->getSize(), URect(0, 0, 80, 22));
    EXPECT_EQ(plain->getFrameHeight(), 22);
    EXPECT_EQ(plain->getValue()->getRefCount(), 1) << "the plain value is the switch's alone";
    // A switch made without a value supplies its own with a maximum of 1, enough for on and off.
    EXPECT_EQ(plain->getValue()->getMax(), 1);
    plain->release();
}

// The "multiple" switch whose maximum is 0 or less, and a value past the
// strip, divide by nothing and read nothing outside the bitmap: drawn into a
// window, such a switch leaves the background as it was.
TEST_F(Switches, FramesPastTheStripDrawNothing)
{
    auto* window = new UWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("w"));
    // White, as the comparison below expects. The strip is solid red, so any pixel that is not
    // white at the tested point comes from a drawn frame.
    window->setBackgroundColor(UBrush(UColor::standard(1)));
    window->show();
    auto* strip = new UBitmap(20, 40); // two groups of two 10-pixel frames
    UColor red;
    red.setRGB(0xFF0000);
    strip->fill(red);
    struct Case
    {
        int32_t minimum, maximum, value;
        bool drawn;
    };
    // With a maximum of 2, value 1 starts at frame 2, row 20, and is drawn. Value 2 would start at
    // frame 4, row 40, which is the end of the strip. A maximum of 0 still draws its first frame,
    // while -1 with a value of -2 draws nothing.
    const Case cases[] = {{0, 2, 1, true}, {0, 2, 2, false}, {0, 2, 5, false}, {-3, 0, 0, true}, {-3, -1, -2, false}};
    for (const Case& c : cases) {
        auto* v = new UIntValue(c.minimum, c.maximum);
        v->setValue(c.value);
        auto* sw = new USwitch(URect(0, 0, 0, 0), v, strip, USwitchBase::kMultiple);
        // The height must stay positive even for a maximum of 0 or -1, where the number of states
        // alone would give no usable divisor.
        EXPECT_GT(sw->getFrameHeight(), 0);
        window->addView(sw);
        window->redraw(true);
        pump();
        const platform::Bitmap shown = platform::readPixels(window->getHandle());
        // The mask drops the top byte, so only the colour is compared. The point (5, 5) lies
        // inside the first 10 rows, where a drawn frame of any case has to show.
        EXPECT_EQ((shown.at(5, 5) & 0xFFFFFF) != 0xFFFFFF, c.drawn) << c.minimum << ".." << c.maximum << " at " << c.value;
        window->removeView(sw);
        sw->release();
        v->release();
    }
    strip->release();
    window->close();
    pump();
}

TEST_F(Switches, ShapedClicksPassThroughTransparentPixelsAndPointsOutsideTheBitmap)
{
    // Two states of two 10-pixel frames, 16 wide; the left half opaque.
    auto* strip = new UDIBitmap(UPoint(16, 40), 32, nullptr);
    // The top byte of a pixel is its opacity: columns 0 to 7 are fully opaque, columns 8 to 15
    // fully transparent.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 16; ++x)
            strip->setPixel(UPoint(x, y), x < 8 ? int32_t(0xFF204060) : 0);
    UIntValue* v = makeValue(1, 0);
    auto* sw = new USwitch(URect(0, 0, 0, 0), v, strip, USwitchBase::kOnOff | USwitchBase::kShaped | USwitchBase::kImmediate);
    // Wider than its bitmap.
    sw->setSize(URect(0, 0, 30, 10), false);
    EXPECT_TRUE(click(sw, UPoint(3, 5), UPoint(3, 5)));
    EXPECT_EQ(v->getValue(), 1);
    // Now on: the frame of the on state is read.
    EXPECT_FALSE(click(sw, UPoint(12, 5), UPoint(12, 5)));
    EXPECT_FALSE(click(sw, UPoint(25, 5), UPoint(25, 5))) << "past the bitmap's width";
    // The on state begins at row 20, so y = -25 leads to row -5, before the first row. A smaller
    // offset would land in the opaque pixels of the off state and prove nothing.
    EXPECT_FALSE(click(sw, UPoint(3, -25), UPoint(3, -25))) << "above the strip";
    EXPECT_EQ(v->getValue(), 1);
    // Without the option every point counts.
    sw->setStyle(USwitchBase::kOnOff | USwitchBase::kImmediate);
    // The same point was passed through above. Without the shaped option the transparent pixel is
    // not consulted, and the click toggles the value back to 0.
    EXPECT_TRUE(click(sw, UPoint(12, 5), UPoint(12, 5)));
    EXPECT_EQ(v->getValue(), 0);
    sw->release();
    v->release();
    strip->release();
}

// Both controls share one value at 1, so the difference in the result comes from the control
// alone.
TEST_F(Switches, TheWheelLeavesBitmapSwitchesAndStepsTransparentButtons)
{
    UIntValue* v = makeValue(3, 1);
    auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, USwitchBase::kPush);
    auto* flat = new UTransparentButton(URect(0, 0, 20, 20), v, nullptr, USwitchBase::kPush, "x");
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 1);
    // 0 leaves the message unhandled, so a view further up can still use the wheel. The
    // transparent button answers 1 and moves the value one step for a distance of 1.
    EXPECT_EQ(sw->notify(wheel), 0);
    EXPECT_EQ(v->getValue(), 1);
    EXPECT_EQ(flat->notify(wheel), 1);
    EXPECT_EQ(v->getValue(), 2);
    sw->release();
    flat->release();
    v->release();
}

// The switch blinks while its own value is on and the source is off. The light is worked out from
// the clock in the idle call, so the test moves the clock by hand and calls onIdle itself.
TEST_F(Switches, BlinkSwitchesAreLitForTheSecondHalfOfEvery500Milliseconds)
{
    auto* own = new UIntValue(0, 1);
    auto* source = new UIntValue(0, 1);
    // With immediate notification the switch learns of a change inside setValue. Otherwise
    // isBlinking() would be asked before the change had arrived.
    own->setImmediateNotify(true);
    source->setImmediateNotify(true);
    auto* sw = new UBlinkSwitch(URect(0, 0, 10, 10), nullptr, own, source);
    EXPECT_EQ(sw->getStyle(), 0x101);
    EXPECT_FALSE(sw->isBlinking());
    own->setValue(1);
    EXPECT_TRUE(sw->isBlinking());
    std::string phases;
    // 20 steps of 125 ms cover five periods. The samples fall at 0, 125, 250 and 375 ms of each
    // period, and only 375 is above 250, which gives "...#".
    for (int32_t step = 0; step < 20; ++step) {
        controller->onIdle(false);
        phases += sw->isPressedLook() ? '#' : '.';
        // Moved after the sample, so the first one is taken at the starting time itself.
        platform::advanceClock(125);
    }
    // The clock starts at a multiple of 500 here; lit above 250.
    const uint32_t startPhase = (platform::tickCount() - 20 * 125) % 500;
    // The expected pattern holds only if sampling began at the start of a period. Any other phase
    // would shift it, so the test stops here in that case.
    ASSERT_EQ(startPhase, 0u);
    EXPECT_EQ(phases, "...#...#...#...#...#");

    // The source on: blinking stops, unlit.
    platform::advanceClock(300); // into the lit half
    controller->onIdle(false);
    EXPECT_TRUE(sw->isPressedLook());
    source->setValue(1);
    EXPECT_FALSE(sw->isBlinking());
    // The light goes out with the change itself, before another idle pass. The pass that follows
    // must not light it again, although the clock is still in the lit half.
    EXPECT_FALSE(sw->isPressedLook());
    controller->onIdle(false);
    EXPECT_FALSE(sw->isPressedLook());
    // Back off, then the switch itself off.
    source->setValue(0);
    EXPECT_TRUE(sw->isBlinking());
    own->setValue(0);
    EXPECT_FALSE(sw->isBlinking());

    // The source going away leaves a switch that never blinks.
    own->setValue(1);
    EXPECT_TRUE(sw->isBlinking());
    // This gives up the last reference, so the source is destroyed while the switch still points
    // at it. The switch must not keep it alive and has to clear its pointer, or the next check
    // would read freed memory.
    source->release();
    EXPECT_EQ(sw->getBlinkSource(), nullptr);
    EXPECT_FALSE(sw->isBlinking());
    sw->release();
    own->release();
}

// A fake of the command layer: actions are strings "category/name".
std::vector<std::string> sentActions;
// The action is a plain string object, so its text tells which command was sent and its address
// tells whether it is still the same object.
CmObject* newTestAction(const char* category, const char* name)
{
    return new CmString((std::string(category) + "/" + name).c_str());
}
void renameTestAction(CmObject* action, const char* category, const char* name)
{
    // Changes the text in place and keeps the object, which is what the identity check on
    // setCommand needs. The cast relies on every action coming from newTestAction.
    static_cast<CmString*>(action)->assign((std::string(category) + "/" + name).c_str());
}
int32_t sendTestAction(CmObject* action)
{
    // Copies the text at the moment of sending, so a later rename cannot alter what has been
    // logged.
    sentActions.push_back(static_cast<CmString*>(action)->text());
    return 1;
}

TEST_F(Switches, TheActionOptionFiresTheCommandOnEveryChange)
{
    sentActions.clear();
    USwitchBase::hooks.newAction = newTestAction;
    USwitchBase::hooks.renameAction = renameTestAction;
    USwitchBase::hooks.sendInterpret = sendTestAction;
    auto* v = new UIntValue(0, 1);
    // Makes the program's change fire the command within setValue, without a flush.
    v->setImmediateNotify(true);
    auto* sw = new USwitch(URect(0, 0, 10, 10), v, nullptr, USwitchBase::kOnOff | USwitchBase::kAction);
    CmObject* first = sw->setCommand("Transport", "Start");
    ASSERT_TRUE(first);
    EXPECT_EQ(sw->setCommand("Transport", "Stop"), first) << "renamed, not made again";
    v->setValue(1); // from the program
    click(sw, UPoint(2, 2), UPoint(2, 2));
    // One command for the change made by the program and one for the click, which turned the value
    // from 1 back to 0. Both carry the new name.
    EXPECT_EQ(sentActions, (std::vector<std::string>{"Transport/Stop", "Transport/Stop"}));

    // A copy holds the same command; without "action" nothing is sent.
    auto* copy = static_cast<USwitch*>(sw->clone());
    EXPECT_EQ(copy->getCommand(), first);
    // One reference for each switch: the copy shares the action and does not make another.
    EXPECT_EQ(first->getRefCount(), 2);
    copy->setStyle(USwitchBase::kOnOff);
    sw->setStyle(USwitchBase::kOnOff);
    // The click left the value at 0, so this is a real change that both switches hear. The count
    // staying at 2 therefore shows the missing option at work, not a missing change.
    v->setValue(1);
    EXPECT_EQ(sentActions.size(), 2u);
    copy->release();
    sw->release();
    v->release();
}


TEST_F(Switches, NotifyOnEditFramesTheClickInOneEdit)
{
    auto* target = new valuetest::RecordingTarget;
    auto* v = new UIntValue(0, 1);
    v->setTarget(target, 1, false);
    v->setFlag(UValue::kEditMessages, true);
    v->setNotifyOnEdit(true);
    // The order matters because both switches use the same value: push leaves it at 0, so the
    // on/off switch starts from 0 too and ends at 1.
    for (int32_t style : {int32_t(USwitchBase::kPush), int32_t(USwitchBase::kOnOff)}) {
        auto* sw = new USwitch(URect(0, 0, 20, 20), v, nullptr, style);
        target->events.clear();
        // Released outside: with notify-on-edit the switch does not track, so it acts.
        click(sw, UPoint(5, 5), UPoint(50, 50));
        ASSERT_FALSE(target->events.empty()) << style;
        EXPECT_EQ(target->events.front(), "BeginEdit") << style;
        // Searched for and not compared with the last entry, so other events may follow the end of
        // the edit.
        EXPECT_NE(std::find(target->events.begin(), target->events.end(), "EndEdit"), target->events.end()) << style;
        // The report of 1 proves that the switch acted although the button came up outside.
        EXPECT_NE(std::find(target->reported.begin(), target->reported.end(), 1), target->reported.end()) << style;
        EXPECT_EQ(v->getValue(), style == USwitchBase::kPush ? 0 : 1) << style;
        target->reported.clear();
        sw->release();
    }
    v->release();
    target->release();
}

// Only the rollover option makes a switch care about the pointer. A plain one returns false on
// entering and keeps no hover look.
TEST_F(Switches, RolloverSwitchesTakeTheHoverLookFromEnterAndExit)
{
    auto* plain = new USwitch(URect(0, 0, 20, 20), nullptr, nullptr, USwitchBase::kOnOff);
    auto* rollover = new USwitch(URect(0, 0, 20, 20), nullptr, nullptr, USwitchBase::kOnOff | USwitchBase::kRollover);
    EXPECT_FALSE(plain->onMouseEnter(UPoint(1, 1)));
    EXPECT_FALSE(plain->isHovered());
    EXPECT_TRUE(rollover->onMouseEnter(UPoint(1, 1)));
    EXPECT_TRUE(rollover->isHovered());
    EXPECT_TRUE(rollover->onMouseMove(UPoint(2, 2)));
    EXPECT_TRUE(rollover->onMouseExit());
    EXPECT_FALSE(rollover->isHovered());
    plain->release();
    rollover->release();
}

// The attachment decides which edge stays put when the switch grows: the left one, the right one,
// or neither, in which case it widens on both sides of its middle.
TEST_F(Switches, TextSwitchesWidenToTheirTitleAndNeverNarrow)
{
    struct Case
    {
        const char* what;
        uint32_t attachment;
        URect before;
        bool grows;
    };
    // The width is measured with the scheme's font, so the test does not depend on the font at
    // hand. The 25 pixels are the margin added to the title.
    const int32_t needed = UOffscreen::measureStringWidth(UScheme::getCurrent()->getFont(1), "Play") + 25;
    const Case cases[] = {
        {"both sides: centred", UView::kAttachLeft | UView::kAttachRight, URect(100, 0, 110, 20), true},
        {"neither: centred", 0, URect(100, 0, 110, 20), true},
        {"left only", UView::kAttachLeft, URect(100, 0, 110, 20), true},
        {"right only", UView::kAttachRight, URect(100, 0, 110, 20), true},
        {"wide enough already", UView::kAttachLeft, URect(100, 0, 300, 20), false},
    };
    for (const Case& c : cases) {
        auto* sw = new UTextSwitch(c.before, nullptr, "Play", USwitchBase::kPush);
        EXPECT_STREQ(sw->getName().text(), "Play");
        FString text;
        sw->getTextValue()->toString(text);
        EXPECT_STREQ(text.text(), "Play");
        sw->setAttachment(c.attachment);
        // Called only after the attachment is set, since that is what selects the direction of
        // growth.
        sw->autoSize(0, 0);
        URect want = c.before;
        if (c.grows) {
            if (c.attachment == UView::kAttachLeft) {
                want.right = want.left + needed;
            } else if (c.attachment == UView::kAttachRight) {
                want.left = want.right - needed;
            } else {
                // The middle of 100 and 110 is 105, so a needed width of 60 would give 75 to 135.
                // The right edge is taken from the left one, so an odd width loses nothing to the
                // integer division.
                want.left = (c.before.left + c.before.right - needed) / 2;
                want.right = want.left + needed;
            }
        }
        EXPECT_EQ(sw->getSize(), want) << c.what;
        sw->release();
    }
    // A title from a string value; the kinds with low bits take the label colour.
    auto* title = new UStringValue("Rec");
    auto* fromValue = new UTextSwitch(URect(0, 0, 50, 20), nullptr, USwitchBase::kPush, nullptr, title);
    EXPECT_STREQ(fromValue->getName().text(), "Rec");
    EXPECT_EQ(fromValue->getTextValue(), title);
    // The test's own reference and the switch's: the title value is shared, not copied.
    EXPECT_EQ(title->getRefCount(), 2);
    fromValue->release();
    title->release();
    auto* onOff = new UTextSwitch(URect(0, 0, 50, 20), nullptr, "x", USwitchBase::kOnOff);
    EXPECT_TRUE(onOff->getFont().getColor() == UScheme::getCurrent()->getColor(20));
    onOff->release();
}

// ---- event entries ----

std::vector<std::string> handlerLog;

class LoggingHandler : public UIEventHandler
{
public:
    explicit LoggingHandler(const char* name) : name(name) {}
    // The destructor writes to the log, so the tests can see when a handler is released and in
    // which order.
    ~LoggingHandler() override { handlerLog.push_back(name + " gone"); }
    void execute() override { handlerLog.push_back(name + " start"); }
    // Separates the two ways of ending a handler: "interrupted" when another is about to start at
    // once, "stopped" when it may wind down by itself.
    void stop(bool immediately) override { handlerLog.push_back(name + (immediately ? " interrupted" : " stopped")); }
    std::string name;
};

TEST(UIEventEntries, FiringStopsTheRunningHandlerAndStartsTheNext)
{
    handlerLog.clear();
    auto* set = new UIEventEntry;
    auto* on = new LoggingHandler("on");
    auto* off = new LoggingHandler("off");
    // The entry takes the handlers over. The test does not release them, and they are destroyed
    // when replaced or when the entry goes.
    set->setHandler(UIEventEntry::kSwitchOn, on);
    set->setHandler(UIEventEntry::kSwitchOff, off);
    EXPECT_EQ(on->getEntry(), set);

    struct Step
    {
        int32_t event;
        std::vector<std::string> log;
        UIEventHandler* running;
    };
    // Each step continues from the state the last one left. Firing the running event starts its
    // handler again without a stop; another event with a handler interrupts the running one first.
    // An event without a handler only asks it to stop, and it stays current until it calls
    // finished().
    const Step steps[] = {
        {UIEventEntry::kSwitchOn, {"on start"}, on},
        {UIEventEntry::kSwitchOn, {"on start"}, on}, // again: no stop
        {UIEventEntry::kSwitchOff, {"on interrupted", "off start"}, off},
        {UIEventEntry::kMouseOver, {"off stopped"}, off}, // named until it finishes
        {UIEventEntry::kNoEvent, {"off stopped"}, off},
    };
    for (const Step& s : steps) {
        handlerLog.clear();
        EXPECT_TRUE(set->fire(s.event));
        EXPECT_EQ(handlerLog, s.log) << s.event;
        EXPECT_EQ(set->getCurrent(), s.running) << s.event;
    }
    off->finished();
    EXPECT_EQ(set->getCurrent(), nullptr);

    // A handler without an entry changes nothing when it finishes.
    auto* loose = new LoggingHandler("loose");
    // This handler was given to no entry, so the call has nothing to report to, and the test has
    // to release the handler itself.
    loose->finished();
    loose->release();

    // A second handler for the same event releases the first, also while it runs.
    set->fire(UIEventEntry::kSwitchOn);
    // Removes the "on start" of the firing just above, leaving only what the replacement causes.
    handlerLog.clear();
    set->setHandler(UIEventEntry::kSwitchOn, new LoggingHandler("on2"));
    EXPECT_EQ(handlerLog, std::vector<std::string>{"on gone"});
    // The released handler was the current one. Leaving it named would make the next firing stop
    // an object that no longer exists.
    EXPECT_EQ(set->getCurrent(), nullptr);
    handlerLog.clear();
    set->release();
    // Releasing the entry releases the handlers it still holds, the one for switching on before
    // the one for switching off.
    EXPECT_EQ(handlerLog, (std::vector<std::string>{"on2 gone", "off gone"}));
}

// ---- check boxes ----

class ModalDialogStandIn : public UWindow
{
public:
    ModalDialogStandIn() : UWindow(URect(10, 10, 200, 100), UWindow::kTitle, FString("d")) {}
    // Answers to the dialog's name without being that class. This is enough for the check box to
    // accept the Space key, so no real modal loop is needed.
    bool isTypeOf(const char* name) const override { return cmNameEquals(name, "UModalDialog") || UWindow::isTypeOf(name); }
};

// Takes over the whole fixture unchanged and only gives these tests a suite name of their own.
class CheckBoxes : public Switches
{
};

TEST_F(CheckBoxes, ClicksToggleOnReleaseInsideAndRadioButtonsOnlySwitchOn)
{
    struct Case
    {
        const char* what;
        int32_t kind; // 0 check box, 1 radio button, 2 pulse check box
        int32_t initial;
        bool releaseInside;
        std::vector<int32_t> reported;
        int32_t after;
    };
    const Case cases[] = {
        {"check box on", 0, 0, true, {1}, 1},
        {"check box off", 0, 1, true, {0}, 0},
        {"dragged out", 0, 0, false, {}, 0},
        {"radio button on", 1, 0, true, {1}, 1},
        {"radio button already on", 1, 1, true, {}, 1},
        {"pulse", 2, 0, true, {1, 0}, 0},
    };
    for (const Case& c : cases) {
        UIntValue* v = makeValue(1, c.initial);
        UCheckBoxBase* box = nullptr;
        if (c.kind == 1)
            box = new URadioButton(URect(0, 0, 100, 20), v, "r");
        else
            box = new UCheckBox(URect(0, 0, 100, 20), v, "c");
        // A pulse box is an ordinary check box with this setting: one click reports 1 and then 0,
        // and the value ends where it began.
        if (c.kind == 2)
            box->setPulse(true);
        listener->reports.clear();
        platform::setCursorPos({5, 5});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const UPoint release = c.releaseInside ? UPoint(6, 6) : UPoint(400, 6);
        // The same scripted release as in click(), written out because that helper takes a
        // USwitchBase. The box is 100 wide, so x = 400 is well outside.
        script.steps = {{platform::tickCount(), [release] {
                             platform::setCursorPos({release.x, release.y});
                             platform::injectKeyState(platform::VK_LBUTTON, false);
                         }}};
        EXPECT_TRUE(box->onMouseDown(UPoint(5, 5))) << c.what;
        EXPECT_EQ(listener->values(), c.reported) << c.what;
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_FALSE(box->isPressedLook()) << c.what;
        box->release();
        v->release();
    }
}

// The same key goes to a check box in a dialog, one in an ordinary window and a radio button, each
// with its own value so that the effects cannot mix.
TEST_F(CheckBoxes, SpaceTogglesOnlyInsideAModalDialog)
{
    auto* dialog = new ModalDialogStandIn;
    auto* plain = new UWindow(URect(10, 10, 200, 100), UWindow::kTitle, FString("w"));
    UIntValue* a = makeValue(1, 0);
    UIntValue* b = makeValue(1, 0);
    // Starts at 1, since only a radio button that is already on can show that Space does not
    // switch it off.
    UIntValue* r = makeValue(1, 1);
    auto* inDialog = new UCheckBox(URect(0, 0, 100, 20), a, "a");
    auto* inWindow = new UCheckBox(URect(0, 0, 100, 20), b, "b");
    auto* radio = new URadioButton(URect(0, 30, 100, 50), r, "r");
    dialog->addView(inDialog);
    dialog->addView(radio);
    plain->addView(inWindow);
    const UKeyCode space(' ', 7, 0);
    EXPECT_TRUE(inDialog->onKeyDown(space));
    EXPECT_EQ(a->getValue(), 1);
    EXPECT_TRUE(inDialog->onKeyDown(space));
    EXPECT_EQ(a->getValue(), 0);
    // Outside a dialog the key is left unhandled, so the window can use Space for something else.
    EXPECT_FALSE(inWindow->onKeyDown(space));
    EXPECT_EQ(b->getValue(), 0);
    EXPECT_TRUE(radio->onKeyDown(space));
    EXPECT_EQ(r->getValue(), 1) << "a radio button that is on stays on";
    // Return is not taken even inside the dialog, unlike with the switches, and remains free for
    // the dialog.
    EXPECT_FALSE(inDialog->onKeyDown(UKeyCode(0, 4, 0)));
    // The windows own the views that were added to them, so the test releases only the three
    // values.
    dialog->close();
    plain->close();
    pump();
    a->release();
    b->release();
    r->release();
}

TEST_F(CheckBoxes, WidthFitsTheTitleAndTheClassesAnswerTheirNames)
{
    auto* box = new UCheckBox(URect(5, 0, 300, 20), nullptr, "Loop");
    const int32_t text = UOffscreen::measureStringWidth(UScheme::getCurrent()->getFont(1), "Loop");
    EXPECT_EQ(box->getSize(), URect(5, 0, 5 + 13 + text + 26, 20)) << "shrinks to box, title and 26";
    box->setName(FString("Loop the selection"));
    // The longer title makes the box wider again, so its width follows the title both ways. A text
    // switch only ever grows.
    box->autoSize(0, 0);
    EXPECT_EQ(box->getWidth(), 13 + UOffscreen::measureStringWidth(UScheme::getCurrent()->getFont(1), "Loop the selection") + 26);
    box->setName(FString());
    box->autoSize(0, 0);
    // Without a title the margin of 26 goes as well, leaving the 13 of the box and one pixel.
    EXPECT_EQ(box->getWidth(), 14);
    EXPECT_TRUE(box->isFocusable());
    // The box of 13 is centred in the height of 20: (20 - 13) / 2 = 3, so it covers rows 3 to 16.
    EXPECT_EQ(box->getBoxRect(), URect(0, 3, 13, 16));
    box->release();

    struct Names
    {
        UControl* control;
        // The class name the control answers with. It need not be its own: the cross check box and
        // the bitmap radio button both answer with the name of their base.
        const char* name;
        std::vector<const char*> types;
    };
    auto* bitmap = new UBitmap(16, 96);
    Names names[] = {
        {new UCheckBox(URect(), nullptr, "x"), "UCheckBox", {"UCustomCheckBox", "UCheckBoxBase", "UControl"}},
        {new URadioButton(URect(), nullptr, "x"), "URadioButton", {"UCustomRadioButton", "UCheckBoxBase"}},
        {new UCrossCheckBox(URect(), nullptr, "x"), "UCheckBoxBase", {"UControl", "UView"}},
        {new UBitmapRadioButton(URect(), nullptr, "x", bitmap), "UCheckBoxBase", {"UControl"}},
        {new UTransparentButton(URect(), "x", 0), "UTransparentButton", {"USwitchBase", "UControl"}},
        {new UIconSwitch(URect(), nullptr, nullptr, 0), "UIconSwitch", {"USwitch", "USwitchBase"}},
        {new UTextSwitch(URect(), nullptr, "x", 0), "UTextSwitch", {"USwitch", "USwitchBase", "CmObject"}},
        {new UExpansionBox(URect()), "UExpansionBox", {"USwitchBase", "UControl", "UView", "CmObject"}},
    };
    for (Names& n : names) {
        EXPECT_STREQ(n.control->getClassName(), n.name);
        for (const char* t : n.types)
            EXPECT_TRUE(n.control->isTypeOf(t)) << n.name << " is a " << t;
        CmObject* copy = n.control->clone();
        EXPECT_STREQ(copy->getClassName(), n.name);
        // Compares the pointers: a copy works on the same value object as the original, so
        // switching one switches the other.
        EXPECT_EQ(static_cast<UControl*>(copy)->getValue(), n.control->getValue()) << n.name << ": the copy shares the value";
        copy->release();
        n.control->release();
    }
    auto* radio = new UBitmapRadioButton(URect(0, 0, 100, 20), nullptr, "", bitmap);
    EXPECT_TRUE(radio->isSwitchOnOnly());
    EXPECT_EQ(radio->getBoxWidth(), 16);
    // The box is as wide as the bitmap, 16, and an empty title adds one pixel, as with the drawn
    // box above.
    EXPECT_EQ(radio->getWidth(), 17);
    radio->release();
    bitmap->release();
}

// ---- the boxes and groups that are switches now ----

TEST_F(Switches, ExpansionBoxesFlipTheirSectionsValueAtThePress)
{
    UIntValue* v = makeValue(1, 0);
    auto* box = new UExpansionBox(URect(0, 0, 15, 15), v, UExpansionBox::kOpaque);
    EXPECT_EQ(box->getStyle(), USwitchBase::kImmediate | USwitchBase::kOnOff);
    // The release is far outside, yet the value flips, because the immediate style acts at the
    // press. The second click flips it back.
    click(box, UPoint(3, 3), UPoint(300, 300));
    EXPECT_EQ(v->getValue(), 1);
    click(box, UPoint(3, 3), UPoint(3, 3));
    EXPECT_EQ(v->getValue(), 0);
    box->release();
    // A plus box stays a push switch.
    auto* plus = new UExpansionBox(URect(0, 0, 15, 15), nullptr, UExpansionBox::kOpaque | UExpansionBox::kPlus,
                                   USwitchBase::kImmediate);
    EXPECT_EQ(plus->getValue()->getMax(), 1);
    plus->release();
    v->release();
}

TEST_F(Switches, RadioGroupControlsMakeABitmapSwitchPerEntryFromTheirCollection)
{
    // The null pointer ends the list, so it has two entries.
    const char* const names[] = {"a", "b", nullptr};
    auto* list = new UStringListValue(names);
    auto* bitmaps = new UBitmapCollection;
    // The collection takes the bitmaps over; the test keeps no reference to them and later
    // releases only the collection.
    bitmaps->add(new UBitmap(16, 40));
    bitmaps->add(new UBitmap(20, 48));
    auto* group = new URadioGroupControl(URect(0, 0, 60, 100), URadioGroupControl::kColumn, list, bitmaps);
    ASSERT_EQ(group->getSubViews().size(), 2u);
    for (int32_t i = 0; i < 2; ++i) {
        auto* sw = cmCast<USwitch>(group->getButton(i));
        // The cast succeeds only for a switch, which shows that the group made bitmap switches and
        // not ordinary radio buttons.
        ASSERT_TRUE(sw) << i;
        EXPECT_EQ(sw->getStyle(), USwitchBase::kOnOff);
        EXPECT_EQ(sw->getBitmap(), bitmaps->at(i));
        // Two entries share a column 100 high, so the second begins at 50, whatever the height of
        // its bitmap.
        EXPECT_EQ(sw->getSize().top, 50 * i);
    }
    // One frame of an on/off strip: a quarter of each bitmap.
    EXPECT_EQ(group->getButton(0)->getSize(), URect(0, 0, 16, 10));
    // 48 rows in four frames make 12, so the button covers 50 to 62 and is as wide as its bitmap,
    // 20. It does not fill the 50 rows of its place in the column.
    EXPECT_EQ(group->getButton(1)->getSize(), URect(0, 50, 20, 62));
    group->release();
    bitmaps->release();
    list->release();
}

} // namespace switchtest
