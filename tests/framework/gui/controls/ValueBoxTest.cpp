// Value boxes driven by injected input on the virtual clock: the arrows'
// repeat, the three mouse modes, keys and wheel, with one edit for every burst
// of steps; the layout of the value bar; and how X shows the looks against a
// reference picture (TESSEL_WRITE_REFERENCES=1 writes it again; check it by eye).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/SourcePath.h"
#include "tests/support/TimerSteps.h"

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/draw/ImageCodecs.h"
#include "platform/gui/Keys.h"

namespace valueboxtest {

using namespace fieldtest;

// Hears the value's reports and edits, with the virtual time of each report.
class EditListener : public IValueListener, public IEditListener
{
public:
    std::vector<std::string> events;
    std::vector<uint32_t> times;
    std::vector<int32_t> values;

    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == IEditListener::kIID) {
            *object = static_cast<IEditListener*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    tresult reserved() override { return kResultOk; }
    tresult valueChanged(IValue2* value, int32_t) override
    {
        times.push_back(platform::tickCount());
        values.push_back(value->getValue());
        return kResultOk;
    }
    tresult beginEdit(IValue2*) override
    {
        events.push_back("begin");
        return kResultOk;
    }
    tresult endEdit(IValue2*) override
    {
        events.push_back("end");
        return kResultOk;
    }
    void clear()
    {
        events.clear();
        times.clear();
        values.clear();
    }
    // The times of the reports that changed the value, from the first one.
    std::vector<uint32_t> stepTimes() const
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < times.size(); ++i)
            if (i == 0 || values[i] != values[i - 1])
                out.push_back(times[i] - times[0]);
        return out;
    }
};

using Script = controllertest::IdleScript;
struct MiddleTag;
using MiddleSteps = testsupport::TimerSteps<MiddleTag>;

class ValueBoxes : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        scheme = new BoxScheme;
        UScheme::setDefault(scheme);
        UScheme::setCurrent(scheme);
        savedMode = UValueBox::getMouseMode();
        savedDoubleClick = platform::doubleClickTime();
        // Presses in modes 1 and 2 wait for a second click no longer.
        platform::setDoubleClickTime(0);
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 300, 200), 0, FString("boxes"));
        window->setBackgroundColor(UBrush(rgb(kBack)));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_RBUTTON, platform::VK_MBUTTON})
            platform::injectKeyState(vk, false);
        UValueBox::setMouseMode(savedMode);
        platform::setDoubleClickTime(savedDoubleClick);
        window->close();
        pump();
        UScheme::setCurrent(nullptr);
        UScheme::setDefault(nullptr);
        scheme->release();
        ControllerFixture::TearDown();
    }
    UIntValue* makeValue(int32_t minimum, int32_t maximum, int32_t initial)
    {
        auto* v = new UIntValue(minimum, maximum);
        v->setValue(initial);
        v->setNotifyOnEdit(true);
        v->getIValue2()->setTarget(static_cast<IValueListener*>(&listener), 1);
        return v;
    }
    UValueBox* add(UValue* v, int32_t style = UTextDisplay::kFramed, const URect& r = URect(10, 10, 90, 30))
    {
        auto* box = new UValueBox(r, style, v, FString(), 0);
        v->release(); // the box holds it
        window->addView(box); // the window takes our reference
        pump();
        listener.clear();
        return box;
    }
    // A point of the box in its outer coordinates, on the screen.
    static platform::IPoint screen(UValueBox* box, UPoint outer)
    {
        UPoint p(outer.x - box->getClientRect().left, outer.y - box->getClientRect().top);
        box->getScreenPosition(p);
        return {p.x, p.y};
    }
    static platform::IPoint field(UValueBox* box)
    {
        const URect& c = box->getClientRect();
        return screen(box, UPoint((c.left + c.right) / 2, (c.top + c.bottom) / 2));
    }
    // Presses the button at the screen point; the script runs at the given
    // times after the press, while the box's loop runs.
    void press(int32_t button, platform::IPoint at, std::vector<std::pair<uint32_t, std::function<void()>>> later)
    {
        platform::setCursorPos(at);
        const uint32_t start = platform::tickCount();
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        platform::injectButton(button, true, at);
        pump();
        script.steps.clear();
    }
    static std::function<void()> releaseAt(int32_t button, platform::IPoint at)
    {
        return [button, at] { platform::injectButton(button, false, at); };
    }
    static std::function<void()> moveTo(platform::IPoint at)
    {
        return [at] {
            platform::setCursorPos(at);
            platform::injectMouseMove(at);
        };
    }
    int32_t pairs() const
    {
        int32_t n = 0;
        for (size_t i = 0; i + 1 < listener.events.size(); i += 2)
            n += listener.events[i] == "begin" && listener.events[i + 1] == "end";
        return listener.events.size() % 2 == 0 && size_t(n) * 2 == listener.events.size() ? n : -1;
    }

    BoxScheme* scheme = nullptr;
    UWindow* window = nullptr;
    EditListener listener;
    Script script;
    int32_t savedMode = 0;
    uint32_t savedDoubleClick = 0;
};

} // namespace valueboxtest

using namespace valueboxtest;

TEST_F(ValueBoxes, MouseModeOutsideItsRangeIsRefused)
{
    struct Case
    {
        int32_t mode;
        bool taken;
        int32_t after;
    } cases[] = {{2, true, 2}, {3, false, 2}, {-1, false, 2}, {1, true, 1}, {100, false, 1}, {0, true, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(UValueBox::setMouseMode(c.mode), c.taken) << c.mode;
        EXPECT_EQ(UValueBox::getMouseMode(), c.after) << c.mode;
    }
}

// Holding the up arrow: one step at once, one after 200 ms, then every 50 ms.
TEST_F(ValueBoxes, HeldArrowRepeatsAfter200ThenEvery50Milliseconds)
{
    UValueBox* box = add(makeValue(0, 100, 10));
    const URect& c = box->getClientRect();
    const platform::IPoint up = screen(box, UPoint(c.right + 4, 3));
    press(1, up, {{360, releaseAt(1, up)}});
    EXPECT_EQ(box->getValue()->getValue(), 15);
    EXPECT_EQ(listener.stepTimes(), (std::vector<uint32_t>{0, 200, 250, 300, 350}));
    // Each step is an edit of its own.
    EXPECT_EQ(pairs(), 5);

    // The lower half steps down; outside both halves nothing steps.
    listener.clear();
    const platform::IPoint down = screen(box, UPoint(c.right + 4, box->getSize().getHeight() - 3));
    const platform::IPoint away = screen(box, UPoint(c.left + 2, c.top + 2));
    press(1, down, {{210, moveTo(away)}, {400, releaseAt(1, away)}});
    EXPECT_EQ(box->getValue()->getValue(), 13);
}

// Mode 1: holding the primary button lowers the value at 0, 300, 400, 430, 460 ms...
// the secondary one raises it; one edit for the whole hold.
TEST_F(ValueBoxes, ModeOneStepsWhileTheButtonIsHeld)
{
    ASSERT_TRUE(UValueBox::setMouseMode(UValueBox::kClickSteps));
    UValueBox* box = add(makeValue(0, 100, 50));
    const platform::IPoint at = field(box);
    press(1, at, {{470, releaseAt(1, at)}});
    EXPECT_EQ(listener.stepTimes(), (std::vector<uint32_t>{0, 300, 400, 430, 460}));
    EXPECT_EQ(box->getValue()->getValue(), 45);
    EXPECT_EQ(pairs(), 1);

    listener.clear();
    press(3, at, {{310, releaseAt(3, at)}});
    EXPECT_EQ(box->getValue()->getValue(), 47);
    EXPECT_EQ(pairs(), 1);
}

// Mode 2: one pixel up raises at once; that pixel stays counted, so two more
// give the next step and every three after that one more.
TEST_F(ValueBoxes, ModeTwoDragCountsThePixels)
{
    ASSERT_TRUE(UValueBox::setMouseMode(UValueBox::kDragSteps));
    UValueBox* box = add(makeValue(0, 100, 50));
    const platform::IPoint at = field(box);
    auto up = [at](int32_t dy) { return platform::IPoint{at.x, at.y - dy}; };
    std::vector<int32_t> seen;
    auto record = [&seen, box] { seen.push_back(box->getValue()->getValue()); };
    press(1, at,
          {{20, moveTo(up(1))}, {30, record}, {40, moveTo(up(2))}, {50, record}, {60, moveTo(up(3))}, {70, record},
           {80, moveTo(up(5))}, {90, record}, {100, moveTo(up(6))}, {110, record}, {120, moveTo(up(0))},
           {130, record}, {140, releaseAt(1, up(0))}});
    EXPECT_EQ(seen, (std::vector<int32_t>{51, 51, 52, 52, 53, 51}));
    EXPECT_EQ(pairs(), 1);
}

// A range over 149 moves by 1 % of it per wheel notch and per mouse step, by
// 1 per arrow step and key; a value that steps in units moves by 1 per notch.
TEST_F(ValueBoxes, LargeRangeMovesInPercentSteps)
{
    ASSERT_TRUE(UValueBox::setMouseMode(UValueBox::kClickSteps));
    UValueBox* box = add(makeValue(0, 1000, 500));
    const platform::IPoint at = field(box);
    platform::injectWheel(1, at);
    pump();
    EXPECT_EQ(box->getValue()->getValue(), 510);
    platform::injectWheel(-3, at);
    pump();
    EXPECT_EQ(box->getValue()->getValue(), 500) << "one step per message, whatever the distance";
    press(1, at, {{10, releaseAt(1, at)}});
    EXPECT_EQ(box->getValue()->getValue(), 490);
    const URect& c = box->getClientRect();
    const platform::IPoint up = screen(box, UPoint(c.right + 4, 3));
    press(1, up, {{10, releaseAt(1, up)}});
    EXPECT_EQ(box->getValue()->getValue(), 491);
    EXPECT_TRUE(box->onKeyDown(UKeyCode(0, 12, 0)));
    EXPECT_EQ(box->getValue()->getValue(), 492);

    box->getValue()->setStepped(true);
    platform::injectWheel(1, at);
    pump();
    EXPECT_EQ(box->getValue()->getValue(), 493);
}

TEST_F(ValueBoxes, KeysStepInUnitsEachKeyOneEdit)
{
    UValueBox* box = add(makeValue(0, 1000, 100));
    struct Case
    {
        UKeyCode key;
        bool taken;
        int32_t expected;
    } cases[] = {
        {UKeyCode(0, 15, 0), true, 110},               // Page Up
        {UKeyCode(0, 16, 0), true, 100},               // Page Down
        {UKeyCode(0, 14, 0), true, 99},                // Down
        {UKeyCode('+', 0, kModifierCtrl), true, 100},  // Ctrl and "+"
        {UKeyCode('-', 0, kModifierCtrl), true, 99},   // Ctrl and "-"
        {UKeyCode('x', 0, 0), false, 99},              // others go to the closed cell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        listener.clear();
        EXPECT_EQ(box->onKeyDown(c.key), c.taken);
        EXPECT_EQ(box->getValue()->getValue(), c.expected);
        EXPECT_EQ(pairs(), c.taken ? 1 : 0);
    }
}

TEST_F(ValueBoxes, SecondaryClickInModeZeroIsLeftToTheParent)
{
    ASSERT_TRUE(UValueBox::setMouseMode(UValueBox::kTextInput));
    UValueBox* box = add(makeValue(0, 100, 5));
    UController::setLastMouseButtons(4);
    EXPECT_FALSE(box->onMouseDown(UPoint(5, 5)));
    UController::setLastMouseButtons(1);
    EXPECT_EQ(box->getValue()->getValue(), 5);
    // The primary click opens the edit cell.
    EXPECT_TRUE(box->onMouseDown(UPoint(5, 5)));
    EXPECT_TRUE(box->getCell().isOpen());
    controller->releaseFocus();
    EXPECT_FALSE(box->getCell().isOpen());
}

TEST_F(ValueBoxes, ValueBarLayoutAndItsHeightAddedOnce)
{
    auto* v = new UIntValue(0, 100);
    auto* box = new UValueBox(URect(10, 10, 200, 30), UTextDisplay::kFramed | UValueBox::kValueBar, v,
                              FString("Gain"), 60);
    v->release();
    const int32_t b = scheme->getMetric(UTextDisplay::kMetricDataFieldBorder);
    // The text field gives the arrows their 10 pixels and the bar 2 above and 4 below.
    EXPECT_EQ(box->getClientRect(), URect(b, b + 2, b + 60 - 10, 20 + UValueBox::kBarHeight - b - 4));
    EXPECT_EQ(box->getSize().getHeight(), 20 + UValueBox::kBarHeight);
    const URect sized = box->getSize();
    box->autoSize(0, 0);
    box->autoSize(0, 0);
    EXPECT_EQ(box->getSize(), sized);
    box->release();
}

// In the "Touch" slider mode a press on the bar away from its handle does nothing.
TEST_F(ValueBoxes, TouchModeTakesOnlyTheBarsHandle)
{
    const int32_t savedSlider = USlider::getSliderMode();
    ASSERT_TRUE(USlider::setSliderMode(1));
    UValueBox* box = add(makeValue(0, 100, 100), UTextDisplay::kFramed | UValueBox::kValueBar,
                         URect(10, 10, 110, 37));
    const URect& c = box->getClientRect();
    UController::setLastMouseButtons(1);
    EXPECT_FALSE(box->onMouseDown(UPoint(2, c.getHeight() - 2)));
    EXPECT_FALSE(box->onFrameMouseDown(UPoint(c.left + 3, c.bottom + 1), 0));
    EXPECT_EQ(box->getValue()->getValue(), 100);
    USlider::setSliderMode(savedSlider);
}

TEST_F(ValueBoxes, DisabledValueSwallowsPressesAndWheel)
{
    UValueBox* box = add(makeValue(0, 100, 5));
    box->getValue()->setEnabled(false);
    const URect& c = box->getClientRect();
    EXPECT_TRUE(box->onFrameMouseDown(UPoint(c.right + 4, 3), 0));
    EXPECT_TRUE(box->onMouseDown(UPoint(3, 3)));
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 120);
    EXPECT_EQ(box->notify(wheel), 1);
    EXPECT_EQ(box->getValue()->getValue(), 5);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(ValueBoxes, LooksMatchTheReferencePicture)
{
    constexpr int32_t W = 260, H = 160;
    const int32_t b = scheme->getMetric(UTextDisplay::kMetricDataFieldBorder);
    auto* plain = new UValueBox(URect(10, 10, 150, 30), UTextDisplay::kFramed, 42, 0, 100, FString("Gain"), 60);
    auto* bar = new UValueBox(URect(10, 40, 150, 60), UTextDisplay::kFramed | UValueBox::kValueBar, 75, 0, 100,
                              FString("Level"), 60);
    auto* centre = new UValueBox(URect(10, 80, 150, 100),
                                 UTextDisplay::kFramed | UValueBox::kValueBar | UValueBox::kBarFromCentre, 25, 0, 100,
                                 FString(), 80);
    auto* led = new UValueBox(URect(10, 120, 100, 138), UTextDisplay::kFramed | UTextDisplay::kLedLook, 7, 0, 10,
                              FString(), 60);
    auto* bare = new UValueBox(URect(170, 10, 240, 30), UValueBox::kNoArrows, 3, 0, 10, FString(), 0);
    for (UValueBox* box : {plain, bar, centre, led, bare})
        window->addView(box);
    pump();
    const platform::Bitmap px =
        xscreenshot::shown(window->getHandle(), platform::IRect{0, 0, W, H}, [this] { pump(); });

    ASSERT_NO_FATAL_FAILURE(matchReferencePicture(px, "valueboxes.png"));

    // What holds exactly, whatever the fonts.
    auto at = [&px](UValueBox* box, int32_t x, int32_t y) {
        return px.at(box->getSize().left + x, box->getSize().top + y) & 0xFFFFFF;
    };
    // The arrows' gadget is button face beside the field, with black glyphs.
    const URect pc = plain->getClientRect();
    int32_t glyph = 0, face = 0;
    for (int32_t y = 0; y < plain->getSize().getHeight(); ++y)
        for (int32_t x = pc.right; x < pc.right + 10; ++x) {
            glyph += at(plain, x, y) == 0;
            face += at(plain, x, y) == kFace;
        }
    EXPECT_GE(glyph, 8);
    EXPECT_GE(face, 30);
    // The value bar under the field: 2 pixels high, filled to the handle at 75 %.
    const URect bc = bar->getClientRect();
    const int32_t barLeft = bc.left - (b - 1) + 1, barRight = bc.right + (b - 1) - 1 - 1;
    const int32_t barTop = bc.bottom + (b - 1) + 1;
    const int32_t handle = barLeft + (barRight - barLeft - 3) * 3 / 4 + ((barRight - barLeft - 3) * 3 % 4 >= 2);
    EXPECT_EQ(at(bar, barLeft, barTop), kBar);
    EXPECT_EQ(at(bar, handle, barTop + 1), kBarHandle);
    EXPECT_EQ(at(bar, handle + 3, barTop), kBarBack);
    EXPECT_EQ(at(bar, barLeft, barTop + 2), kFieldBack) << "the bar is 2 pixels high";
    // From the centre: the part left of the centre fills from the handle.
    const URect cc = centre->getClientRect();
    const int32_t cLeft = cc.left - (b - 1) + 1, cRight = cc.right + (b - 1) - 1 - 1;
    const int32_t cBarTop = cc.bottom + (b - 1) + 1;
    const int32_t middle = cLeft + (cRight - cLeft - 3) / 2;
    EXPECT_EQ(at(centre, cLeft, cBarTop), kBarBack);
    EXPECT_EQ(at(centre, middle - 1, cBarTop), kBar);
    EXPECT_EQ(at(centre, middle + 1, cBarTop), kBarBack);
}

// The value bar opens a horizontal popup under the field, Alt a vertical one
// to its right; the popup's drag moves the value and closes with the button.
TEST_F(ValueBoxes, BarAndAltOpenThePopupSlider)
{
    const int32_t savedSlider = USlider::getSliderMode();
    ASSERT_TRUE(USlider::setSliderMode(0));
    // Low enough that the vertical popup needs no moving to stay on the screen.
    UValueBox* box = add(makeValue(0, 100, 50), UTextDisplay::kFramed | UValueBox::kValueBar,
                         URect(10, 110, 110, 137));
    const URect& c = box->getClientRect();
    struct Case
    {
        const char* what;
        platform::IPoint at;
        bool alt;
        UPoint anchor; // in the box's local coordinates
        bool vertical;
    } cases[] = {
        {"bar", screen(box, UPoint(c.left + 20, c.bottom - 2)), false, UPoint(c.getWidth() / 2, c.getHeight() + 5),
         false},
        {"alt", field(box), true, UPoint(c.getWidth() + 10, c.getHeight() / 2), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        URect seen;
        UPoint anchor = k.anchor;
        box->getScreenPosition(anchor);
        if (k.alt)
            platform::injectKeyState(platform::VK_MENU, true);
        press(1, k.at,
              {{0,
                [&] {
                    if (UPopupSlider* p = controlstest::openPopupSlider())
                        seen = p->getSize();
                }},
               {20, [] { platform::injectKeyState(platform::VK_MENU, false); }},
               {40, [] { releaseAt(1, platform::getCursorPos())(); }}});
        ASSERT_FALSE(seen.isEmpty());
        if (k.vertical) {
            EXPECT_EQ(seen.left, anchor.x);
            EXPECT_EQ(seen.top + seen.getHeight() / 2, anchor.y);
        } else {
            EXPECT_EQ(seen.top, anchor.y);
            EXPECT_EQ(seen.left + seen.getWidth() / 2, anchor.x);
        }
        EXPECT_EQ(controlstest::openPopupSlider(), nullptr);
    }
    USlider::setSliderMode(savedSlider);
}

TEST_F(ValueBoxes, CopyHasItsOwnClosedCell)
{
    UValueBox* box = add(makeValue(0, 100, 5));
    controller->setFocusView(box);
    ASSERT_TRUE(box->getCell().isOpen());
    auto* copy = static_cast<UValueBox*>(box->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getClassName(), "UValueBox");
    EXPECT_TRUE(copy->isTypeOf("UTextDisplay"));
    EXPECT_FALSE(copy->getCell().isOpen());
    EXPECT_EQ(copy->getCell().getOwner(), copy);
    EXPECT_EQ(copy->getCell().getValue(), box->getValue());
    copy->release();
    controller->releaseFocus();
    EXPECT_FALSE(box->getCell().isOpen());
}

// The middle button steps at every message: up while the mouse is above the
// press, down below it, the last way at the same height; one edit in all.
TEST_F(ValueBoxes, MiddleButtonStepsWithEveryMessage)
{
    UValueBox* box = add(makeValue(0, 1000, 500));
    const platform::IPoint at = field(box);
    std::vector<int32_t> seen;
    auto record = [&seen, box] { seen.push_back(box->getValue()->getValue()); };
    MiddleSteps::steps = {moveTo({at.x, at.y - 4}), record, record, moveTo({at.x, at.y + 4}), record, record,
                          moveTo(at), record, record, releaseAt(2, at)};
    MiddleSteps::next = 0;
    platform::setCursorPos(at);
    platform::setTimer(nullptr, 0, 10, &MiddleSteps::run);
    platform::injectButton(2, true, at);
    pump();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_GT(seen[0], 500);
    EXPECT_GT(seen[1], seen[0]) << "above the press: up";
    EXPECT_LT(seen[3], seen[2]) << "below the press: down";
    EXPECT_LT(seen[5], seen[4]) << "at the press's height: the last way";
    EXPECT_EQ(pairs(), 1);
    MiddleSteps::steps.clear();
}
