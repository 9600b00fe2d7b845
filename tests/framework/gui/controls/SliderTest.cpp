// Sliders and the popup slider dragged with injected input on the virtual
// clock: every mouse mode, Shift, the detent, the ramp's timing, keys, a
// slider without a track, and the popup's placement, cursor and lifetime.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/controls/TemplateTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UPopupSlider.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace slidertest {

// What the value tells its target: "B" and "E" for the edit's begin and end,
// the value at each report, and the virtual time of each value.
class EditLog : public CmObject
{
public:
    std::vector<std::string> events;
    std::vector<std::pair<uint32_t, int32_t>> values;
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender)) {
            events.push_back(std::to_string(v->getValue()));
            values.emplace_back(platform::tickCount(), v->getValue());
        }
    }
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("BeginEdit"))
            events.push_back("B");
        else if (m.isNamed("EndEdit"))
            events.push_back("E");
        return 0;
    }
    int32_t count(const char* what) const
    {
        int32_t n = 0;
        for (const auto& e : events)
            n += e == what;
        return n;
    }
    void clear()
    {
        events.clear();
        values.clear();
    }
};

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

class Sliders : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        USlider::setSliderMode(USlider::kModeJump);
        controller->addIdleHandler(&script);
        log = new EditLog;
        window = new UWindow(URect(40, 40, 440, 440), 0, FString("sliders"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_SHIFT, platform::VK_MENU})
            platform::injectKeyState(vk, false);
        USlider::setSliderMode(USlider::kModeJump);
        window->close();
        pump();
        log->release();
        PlainSchemeFixture::TearDown();
    }
    // 0..1024 at 512, telling the log of values and edits.
    UValue* makeValue(UIntValue* v = nullptr)
    {
        if (!v)
            v = new UIntValue(0, 1024);
        v->setValue(512);
        v->setFlag(UValue::kEditMessages, true);
        v->setTarget(log, 3, false);
        return v;
    }
    // Vertical: 16 wide, 272 tall, so the track is 256 pixels long.
    USlider* addVertical(UValue* v, int32_t style = USlider::kVertical, const URect& r = URect(10, 10, 26, 282))
    {
        auto* s = new USlider(r, style, v);
        s->setFocusable(true);
        window->addView(s); // takes our reference
        pump();
        return s;
    }
    static UPoint toScreen(UView* view, UPoint p)
    {
        view->getScreenPosition(p);
        return p;
    }
    static std::function<void()> moveTo(UView* view, UPoint p)
    {
        return [view, p] {
            const UPoint s = toScreen(view, p);
            platform::setCursorPos({s.x, s.y});
        };
    }
    static std::function<void()> key(int32_t vk, bool down)
    {
        return [vk, down] { platform::injectKeyState(vk, down); };
    }
    static std::function<void()> release() { return key(platform::VK_LBUTTON, false); }
    // The button goes down at the view's point with the modifiers held; the steps run at their times.
    void press(UView* view, UPoint at, int32_t modifiers, Steps later)
    {
        const UPoint screen = toScreen(view, at);
        platform::setCursorPos({screen.x, screen.y});
        platform::injectKeyState(platform::VK_SHIFT, modifiers & kModifierShift);
        platform::injectKeyState(platform::VK_MENU, modifiers & kModifierAlt);
        controller->updateModifiers();
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t start = platform::tickCount();
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        view->onMouseDown(at);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_MENU, false);
        controller->updateModifiers();
        script.steps.clear();
    }

    controllertest::IdleScript script;
    EditLog* log = nullptr;
    UWindow* window = nullptr;
};

// ---- drags, one table for every mode ----

TEST_F(Sliders, EveryModeDragsAsOneEdit)
{
    // The handle of 512 covers y 128..143; a pixel is 4 steps of the value.
    struct Move
    {
        uint32_t at;
        UPoint to;
    };
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t style;
        int32_t modifiers;
        UPoint pressAt;
        std::vector<Move> moves;
        std::vector<std::pair<uint32_t, int32_t>> keys; // Shift changes: time, down
        int32_t after;
        bool edited;
    };
    const int32_t V = USlider::kVertical;
    const std::vector<Case> cases = {
        {"jump beside: the handle's centre comes to the mouse", 0, V, 0, {8, 40}, {}, {}, 896, true},
        {"jump on the handle: nothing until it moves", 0, V, 0, {8, 130}, {}, {}, 512, true},
        {"jump on the handle keeps the grabbed point", 0, V, 0, {8, 130}, {{50, {8, 66}}}, {}, 768, true},
        {"positions beyond the track clamp", 0, V, 0, {8, 130}, {{50, {8, -40}}}, {}, 1024, true},
        {"touch beside does nothing", 1, V, 0, {8, 40}, {{50, {8, 20}}}, {}, 512, false},
        {"touch beside with Alt jumps", 1, V, kModifierAlt, {8, 40}, {}, {}, 896, true},
        {"touch on the handle drags", 1, V, 0, {8, 130}, {{50, {8, 66}}}, {}, 768, true},
        {"the style's jump overrides the setting", 1, V | USlider::kJump, 0, {8, 40}, {}, {}, 896, true},
        {"the style's touch overrides the setting", 0, V | USlider::kTouch, 0, {8, 40}, {}, {}, 512, false},
        // Fine: 64 pixels up move the value by a tenth of 256 steps.
        {"Shift moves a tenth", 0, V, kModifierShift, {8, 130}, {{50, {8, 66}}}, {}, 538, true},
        // Shift let go: the grabbed point is under the mouse again.
        {"Shift released jumps back", 0, V, kModifierShift, {8, 130}, {{50, {8, 66}}, {150, {8, 65}}},
         {{100, 0}}, 772, true},
        // Shift pressed mid-drag: no jump, fine movement from there.
        {"Shift pressed mid-drag does not jump", 0, V, 0, {8, 130}, {{50, {8, 66}}, {150, {8, 2}}},
         {{100, 1}}, 794, true},
        {"relative beside leaves the value", 3, V, 0, {8, 40}, {}, {}, 512, true},
        {"relative: 10 pixels move the handle 10 pixels", 3, V, 0, {8, 40}, {{50, {8, 30}}}, {}, 552, true},
        {"relative on the handle works as touch", 3, V, 0, {8, 130}, {{50, {8, 66}}}, {}, 768, true},
        {"ramp on the handle drags", 2, V, 0, {8, 130}, {{50, {8, 66}}}, {}, 768, true},
        {"a reversed slider runs top-down", 0, USlider::kVerticalSmallReversed, 0, {8, 40}, {}, {}, 128, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(USlider::setSliderMode(c.mode));
        UValue* v = makeValue();
        USlider* s = addVertical(v, c.style);
        // The small styles are 10 thick: the same press points would hit elsewhere.
        if (s->getThickness() != 16)
            s->setThickness(16);
        log->clear();
        Steps steps;
        for (const Move& m : c.moves)
            steps.emplace_back(m.at, moveTo(s, m.to));
        for (const auto& k : c.keys)
            steps.emplace_back(k.first, key(platform::VK_SHIFT, k.second));
        std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        steps.emplace_back(300, release());
        press(s, c.pressAt, c.modifiers, std::move(steps));
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_EQ(log->count("B"), c.edited ? 1 : 0) << c.what;
        EXPECT_EQ(log->count("E"), c.edited ? 1 : 0) << c.what;
        if (c.edited && !log->events.empty()) {
            EXPECT_EQ(log->events.front(), "B") << c.what;
            EXPECT_EQ(log->events.back(), "E") << c.what;
        }
        window->removeView(s);
        s->release();
        v->release();
    }
}

TEST_F(Sliders, HorizontalRelativeGainsOnePixelOnTheFirstMove)
{
    UValue* v = makeValue();
    // 272 wide: the handle of 512 covers x 128..143.
    auto* s = new USlider(URect(10, 300, 282, 316), USlider::kHorizontal, v);
    window->addView(s);
    pump();
    ASSERT_TRUE(USlider::setSliderMode(USlider::kModeRelative));
    press(s, UPoint(40, 8), 0, {{50, moveTo(s, UPoint(30, 8))}, {300, release()}});
    // Ten pixels left, one of them eaten by the grab offset that is a pixel smaller.
    EXPECT_EQ(v->getValue(), 512 - 9 * 4);
    v->release();
}

TEST_F(Sliders, TheDefaultIsADetent)
{
    // The default 642 lies between the pixels of 644 and 640.
    auto* def = new UIntDefValue(0, 1024, 642);
    UValue* v = makeValue(def);
    USlider* s = addVertical(v);
    press(s, UPoint(8, 130), 0, {{50, moveTo(s, UPoint(8, 97))}, {300, release()}});
    EXPECT_EQ(v->getValue(), 642);
    // Going on past it leaves it.
    press(s, UPoint(8, 98), 0, {{50, moveTo(s, UPoint(8, 90))}, {300, release()}});
    EXPECT_EQ(v->getValue(), 676);
    v->release();
}

TEST_F(Sliders, TheHandleMovesOnScreenWithoutATrace)
{
    window->setBackgroundColor(UBrush(UColor(int32_t(0x303030))));
    UValue* v = makeValue();
    v->setImmediateNotify(true);
    USlider* s = addVertical(v);
    const uint32_t face = uint32_t(UScheme::getDefault()->getBrush(0).getColor().getRGB()) & 0xFFFFFF;
    // Left of the groove, on a row of the handle's face (between its grip ridges).
    auto shown = [&](int32_t y) {
        UPoint p(3, y);
        s->localToWindow(p);
        return xscreenshot::pixel(window->getHandle(), p.x, p.y, [this] { pump(); });
    };
    const uint32_t back = shown(60);
    EXPECT_NE(back, face);
    EXPECT_EQ(shown(128 + 4), face);
    // The value's change redraws only where the handle was and where it goes.
    v->getIValue2()->setValue(0);
    EXPECT_EQ(shown(256 + 4), face);
    EXPECT_EQ(shown(128 + 4), back);
    v->getIValue2()->setValue(640); // overlapping the old place by 6 rows
    EXPECT_EQ(shown(96 + 4), face);
    EXPECT_EQ(shown(256 + 4), back);
    v->release();
}

TEST_F(Sliders, TheValueBarLookShowsTheBarTheHandleAndTheRest)
{
    UScheme* scheme = UScheme::getDefault();
    scheme->setNamedColor("valuebar", UColor(int32_t(0x2040C0)));
    scheme->setNamedColor("valuebarhandle", UColor(int32_t(0xE0E020)));
    scheme->setNamedColor("valuebarback", UColor(int32_t(0x101010)));
    UValue* v = makeValue();
    // 272 wide and 16 high: the handle is as thick as the slider is high and stands at 128.
    auto* s = new USlider(URect(10, 300, 282, 316), USlider::kHorizontal | USlider::kPopup, v);
    window->addView(s);
    pump();
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), [this] { pump(); });
    auto at = [&](int32_t x) { return shot.at(10 + x, 300 + 8) & 0xFFFFFF; };
    EXPECT_EQ(at(0), 0x2040C0u);
    EXPECT_EQ(at(127), 0x2040C0u);
    EXPECT_EQ(at(128), 0xE0E020u);
    EXPECT_EQ(at(143), 0xE0E020u);
    EXPECT_EQ(at(144), 0x101010u);
    EXPECT_EQ(at(271), 0x101010u);
    v->release();
}

// The thin ramp styles keep 12 pixels at each end for a step arrow, white on a
// dark background and black on a light one; the groove between them is sunken.
TEST_F(Sliders, StepArrowsContrastWithTheBackgroundAndTheGrooveIsSunken)
{
    UScheme* scheme = UScheme::getDefault();
    scheme->loadSystemColors();
    const uint32_t shadow = uint32_t(scheme->getPen(8).color.getRGB()) & 0xFFFFFF;
    const uint32_t light = uint32_t(scheme->getPen(7).color.getRGB()) & 0xFFFFFF;
    ASSERT_NE(shadow, light);
    struct Case
    {
        uint32_t back, mark;
    };
    for (const Case& c : {Case{0x303030, 0xFFFFFF}, Case{0xD0D0D0, 0x000000}}) {
        window->setBackgroundColor(UBrush(UColor(int32_t(c.back))));
        UValue* v = makeValue();
        v->getIValue2()->setValue(0); // the handle stands at the bottom, rows 78 to 88
        // 16 by 100: the arrows' side is 16 / 5, centred one pixel left of the middle.
        USlider* s = addVertical(v, USlider::kVerticalSmall | USlider::kRamp, URect(10, 10, 26, 110));
        ASSERT_TRUE(s->hasStepZones());
        const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), [this] { pump(); });
        auto at = [&](int32_t x, int32_t y) {
            UPoint p(x, y);
            s->localToWindow(p);
            return shot.at(p.x, p.y) & 0xFFFFFF;
        };
        // Whether the row shows the arrow's colour about the middle.
        auto marked = [&](int32_t y) {
            for (int32_t x = 4; x <= 10; ++x)
                if (at(x, y) == c.mark)
                    return true;
            return false;
        };
        SCOPED_TRACE(c.back);
        // Upper arrow from its tip 2 pixels below the top to its base 3 further
        // down, the base 2 × 3 wide; the lower one ends 4 pixels above the bottom.
        for (int32_t y : {2, 3, 4, 5, 93, 94, 95, 96})
            EXPECT_TRUE(marked(y)) << y;
        for (int32_t y : {1, 6, 92, 97})
            EXPECT_FALSE(marked(y)) << y;
        EXPECT_EQ(at(7, 2), c.mark);
        EXPECT_EQ(at(4, 5), c.mark);
        EXPECT_EQ(at(3, 5), c.back);
        EXPECT_EQ(at(7, 96), c.mark);
        // The groove runs 2 pixels wide from 11 to 88, shadow left and light right.
        EXPECT_EQ(at(7, 50), shadow);
        EXPECT_EQ(at(8, 50), light);
        EXPECT_EQ(at(6, 50), c.back);
        EXPECT_EQ(at(9, 50), c.back);
        EXPECT_EQ(at(7, 11), shadow);
        EXPECT_EQ(at(7, 10), c.back);
        window->removeView(s);
        s->release();
        v->release();
    }
}

// ---- the ramp ----

TEST_F(Sliders, RampStepsAtOnceAfterHalfASecondThenEvery50ms)
{
    ASSERT_TRUE(USlider::setSliderMode(USlider::kModeRamp));
    UValue* v = makeValue();
    USlider* s = addVertical(v);
    const uint32_t start = platform::tickCount();
    press(s, UPoint(8, 20), 0, {{600, release()}});
    ASSERT_EQ(log->values.size(), 3u);
    EXPECT_EQ(log->values[0].first - start, 0u);
    const uint32_t second = log->values[1].first - start;
    EXPECT_GT(second, 500u);
    EXPECT_LE(second, 515u);
    const uint32_t third = log->values[2].first - start;
    EXPECT_GT(third - second, 50u);
    EXPECT_LE(third - second, 60u);
    // Big steps of 0.01 upwards (the value rounds to the nearest step).
    EXPECT_EQ(log->values[0].second, 522);
    EXPECT_EQ(log->values[1].second, 532);
    EXPECT_EQ(log->values[2].second, 543);
    EXPECT_EQ(log->count("B"), 1);
    EXPECT_EQ(log->count("E"), 1);
    v->release();
}

TEST_F(Sliders, RampStopsWhenTheHandleReachesTheMouse)
{
    ASSERT_TRUE(USlider::setSliderMode(USlider::kModeRamp));
    struct Case
    {
        const char* what;
        int32_t modifiers;
        UPoint at;
        int32_t after;
    };
    const Case cases[] = {
        // Seven steps of 0.01 bring the centre to y 118.
        {"upwards", 0, {8, 120}, 584},
        {"downwards", 0, {8, 160}, 410},
        // Steps of 1/300 while Shift is held.
        {"Shift takes small steps", kModifierShift, {8, 124}, 563},
    };
    for (const Case& c : cases) {
        UValue* v = makeValue();
        USlider* s = addVertical(v);
        press(s, c.at, c.modifiers, {{1500, release()}});
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_EQ(log->count("E"), 1) << c.what;
        log->clear();
        window->removeView(s);
        s->release();
        v->release();
    }
}

TEST_F(Sliders, StepZonesRampOnlyAtTheEnds)
{
    // Thin and ramping: 12 pixels at each end are step zones, the track is 238 long.
    const int32_t style = USlider::kVerticalSmall | USlider::kRamp;
    struct Case
    {
        const char* what;
        UPoint at;
        int32_t after;
    };
    const Case cases[] = {
        {"the top zone steps up once before the release", {5, 5}, 522},
        {"the bottom zone steps down", {5, 268}, 502},
        {"inside the zones the press jumps", {5, 100}, 667},
    };
    for (const Case& c : cases) {
        UValue* v = makeValue();
        USlider* s = addVertical(v, style, URect(10, 10, 20, 282));
        ASSERT_TRUE(s->hasStepZones());
        press(s, c.at, 0, {{100, release()}});
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        EXPECT_EQ(log->count("E"), 1) << c.what;
        log->clear();
        window->removeView(s);
        s->release();
        v->release();
    }
}

// ---- what sets nothing ----

TEST_F(Sliders, ASliderNoLongerThanItsHandleSetsNothing)
{
    for (int32_t height : {16, 10}) {
        UValue* v = makeValue();
        USlider* s = addVertical(v, USlider::kVertical, URect(10, 10, 26, 10 + height));
        press(s, UPoint(8, 3), 0, {{20, moveTo(s, UPoint(8, 1))}, {100, release()}});
        EXPECT_EQ(v->getValue(), 512) << height;
        EXPECT_TRUE(log->events.empty()) << height;
        window->removeView(s);
        s->release();
        v->release();
    }
}

TEST_F(Sliders, DisabledAndTransparentPresses)
{
    UValue* v = makeValue();
    USlider* s = addVertical(v, USlider::kVertical | USlider::kMouseTransparent);
    // Beside the handle the press is refused so the view beneath gets it.
    EXPECT_FALSE(s->onMouseDown(UPoint(8, 40)));
    v->setEnabled(false);
    EXPECT_TRUE(s->onMouseDown(UPoint(8, 130)));
    EXPECT_TRUE(s->onKeyDown(UKeyCode(0, 15, 0)));
    EXPECT_EQ(v->getValue(), 512);
    EXPECT_TRUE(log->events.empty());
    v->release();
}

// ---- keys, wheel, mode ----

TEST_F(Sliders, KeysStepWithoutAnEdit)
{
    struct Case
    {
        uint8_t code;
        uint8_t modifiers;
        bool taken;
        int32_t after;
    };
    const Case cases[] = {
        {15, 0, true, 522}, {16, 0, true, 502}, {12, 0, true, 513}, {13, 0, true, 513}, {11, 0, true, 511},
        {14, 0, true, 511}, {9, 0, true, 0},    {10, 0, true, 1024}, {7, 0, true, 600}, {15, 4, false, 512},
        {20, 0, false, 512},
    };
    for (const Case& c : cases) {
        auto* def = new UIntDefValue(0, 1024, 600);
        UValue* v = makeValue(def);
        USlider* s = addVertical(v);
        log->clear();
        EXPECT_EQ(s->onKeyDown(UKeyCode(0, c.code, c.modifiers)), c.taken) << int(c.code);
        EXPECT_EQ(v->getValue(), c.after) << int(c.code);
        EXPECT_EQ(log->count("B"), 0);
        s->setFocusable(false);
        EXPECT_FALSE(s->onKeyDown(UKeyCode(0, c.code, c.modifiers)));
        window->removeView(s);
        s->release();
        v->release();
    }
}

TEST_F(Sliders, HorizontalWheelTurnsHorizontalSlidersOnly)
{
    UValue* v = makeValue();
    auto* h = new USlider(URect(10, 300, 282, 316), USlider::kHorizontal, v);
    USlider* vs = addVertical(v);
    FMessage wheel("Wheel");
    wheel.setIntAttribute("Distance", 1);
    wheel.setIntAttribute("Axis", 2);
    EXPECT_EQ(h->notify(wheel), 1);
    EXPECT_EQ(v->getValue(), 522);
    EXPECT_EQ(vs->notify(wheel), 1);
    EXPECT_EQ(v->getValue(), 522);
    h->release();
    v->release();
}

TEST_F(Sliders, AModeOutsideItsRangeIsRefused)
{
    ASSERT_TRUE(USlider::setSliderMode(2));
    for (int32_t bad : {-1, 4, 0x10002})
        EXPECT_FALSE(USlider::setSliderMode(bad));
    EXPECT_EQ(USlider::getSliderMode(), 2);
}

TEST_F(Sliders, GeometryOfTheStyles)
{
    struct Case
    {
        int32_t style;
        URect size;
        int32_t thickness;
        bool vertical, zones;
        URect client;
    };
    const Case cases[] = {
        {USlider::kVertical, {0, 0, 16, 100}, 16, true, false, {0, 0, 16, 100}},
        {USlider::kVerticalSmall | USlider::kRamp, {0, 0, 10, 100}, 10, true, true, {0, 0, 10, 100}},
        {USlider::kHorizontalSmallReversed | USlider::kRamp, {0, 0, 100, 10}, 10, false, false, {0, 0, 100, 10}},
        {USlider::kHorizontal | USlider::kPopup | USlider::kBorder, {0, 0, 100, 12}, 12, false, false, {2, 2, 98, 10}},
    };
    for (const Case& c : cases) {
        USlider s(c.size, c.style, nullptr);
        EXPECT_EQ(s.getThickness(), c.thickness);
        EXPECT_EQ(s.isVertical(), c.vertical);
        EXPECT_EQ(s.hasStepZones(), c.zones);
        EXPECT_EQ(s.getClientRect(), c.client);
    }
    // Step zones keep 12 pixels at each end: the track is 24 shorter.
    USlider zoned(URect(0, 0, 10, 100), USlider::kVerticalSmall | USlider::kRamp, nullptr);
    URect h;
    int32_t length = 0;
    EXPECT_EQ(zoned.getHandleRect(h, 1.0f, &length), 22);
    EXPECT_EQ(length, 100 - 10 - 24);
    EXPECT_EQ(h, URect(0, 12, 10, 22));
}

TEST_F(Sliders, TheSchemeMakesSliders)
{
    UValue* v = makeValue();
    UControl* c = UScheme::getDefault()->createControl(5, URect(0, 0, 16, 100), USlider::kVertical, v, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isTypeOf("USlider"));
    EXPECT_EQ(c->getValue(), v);
    c->release();
    v->release();
}

// ---- the popup slider ----

class PopupSliders : public Sliders
{
protected:
    URect monitor()
    {
        URect r;
        UDesktop* d = controller->getDesktop();
        d->getMonitorRect(d->getMonitorIndexOfPoint(UPoint(0, 0)), r, false);
        return r;
    }
};

TEST_F(PopupSliders, APopupStyleSliderDragsInAPopupWithTheCursorOnItsHandle)
{
    UValue* v = makeValue();
    USlider* s = addVertical(v, USlider::kVertical | USlider::kPopup, URect(10, 10, 26, 226));
    const UPoint pressAt(8, 100);
    const UPoint pressScreen = toScreen(s, pressAt);
    UPoint anchor(16 + 10, 108);
    s->getScreenPosition(anchor);
    UPoint cursorSeen, popupAt;
    URect popupSize;
    bool sawPopup = false;
    Steps steps;
    steps.emplace_back(0, [&] {
        if (UPopupSlider* p = controlstest::openPopupSlider()) {
            sawPopup = true;
            popupSize = p->getSize();
            const platform::IPoint c = platform::getCursorPos();
            cursorSeen = UPoint(c.x, c.y);
        }
    });
    // 32 pixels up on the popup's 128-pixel track: a quarter of the range.
    steps.emplace_back(50, [&] {
        const platform::IPoint c = platform::getCursorPos();
        platform::setCursorPos({c.x, c.y - 32});
    });
    steps.emplace_back(300, release());
    press(s, pressAt, 0, std::move(steps));
    ASSERT_TRUE(sawPopup);
    // Beside the slider, centred on the anchor's height, 20 by 150.
    EXPECT_EQ(popupSize.left, anchor.x);
    EXPECT_EQ(popupSize.top, anchor.y - 75);
    EXPECT_EQ(popupSize.getWidth(), 20);
    EXPECT_EQ(popupSize.getHeight(), 150);
    // On the handle of 512: half the popup's width right of the slider's left edge, one pixel
    // above the handle's centre.
    EXPECT_EQ(cursorSeen, UPoint(popupSize.left + 3 + 10, popupSize.top + 147 - 64 - 8 - 1));
    EXPECT_EQ(v->getValue(), 768);
    EXPECT_EQ(log->count("B"), 1);
    EXPECT_EQ(log->count("E"), 1);
    // Closed, and the cursor is back where the press was.
    EXPECT_EQ(controlstest::openPopupSlider(), nullptr);
    const platform::IPoint back = platform::getCursorPos();
    EXPECT_EQ(UPoint(back.x, back.y), pressScreen);
    v->release();
}

TEST_F(PopupSliders, TheTouchModeStillDragsAtOnce)
{
    ASSERT_TRUE(USlider::setSliderMode(USlider::kModeTouch));
    UValue* v = makeValue();
    auto* s = new USlider(URect(10, 300, 282, 316), USlider::kHorizontal | USlider::kPopup, v);
    window->addView(s);
    pump();
    URect popupSize;
    UPoint anchor(136, 16 + 5);
    s->getScreenPosition(anchor);
    Steps steps;
    steps.emplace_back(0, [&] {
        if (UPopupSlider* p = controlstest::openPopupSlider())
            popupSize = p->getSize();
    });
    steps.emplace_back(50, [&] {
        const platform::IPoint c = platform::getCursorPos();
        platform::setCursorPos({c.x + 32, c.y});
    });
    steps.emplace_back(300, release());
    press(s, UPoint(100, 8), 0, std::move(steps));
    // Centred under the slider, 5 pixels below it.
    EXPECT_EQ(popupSize, URect(anchor.x - 75, anchor.y, anchor.x + 75, anchor.y + 20));
    EXPECT_EQ(v->getValue(), 768);
    v->release();
}

TEST_F(PopupSliders, APopupStaysOnTheScreenNearItsEdges)
{
    const URect screen = monitor();
    struct Case
    {
        const char* what;
        UPoint at;
        int32_t style;
        URect expected;
    };
    const Case cases[] = {
        {"near the bottom it ends at the bottom", {100, screen.bottom - 10}, 1,
         {100, screen.bottom - 150, 120, screen.bottom}},
        {"near the top it starts at the top", {100, screen.top + 5}, 1, {100, screen.top, 120, screen.top + 150}},
        {"near the right it ends at the right", {screen.right - 3, 100}, 8,
         {screen.right - 150, 100, screen.right, 120}},
    };
    for (const Case& c : cases) {
        UValue* v = makeValue();
        URect seen;
        script.steps = {{platform::tickCount(), [&] {
                             if (UPopupSlider* p = controlstest::openPopupSlider())
                                 seen = p->getSize();
                         }}};
        openPopupSlider(nullptr, c.at, v, c.style);
        EXPECT_EQ(seen, c.expected) << c.what;
        EXPECT_EQ(controlstest::openPopupSlider(), nullptr) << c.what;
        v->release();
    }
}

TEST(PopupSliderPlacement, KeepsToThePointsMonitor)
{
    // Two monitors side by side; the second starts at x 1280 and is shorter.
    const URect left(0, 0, 1280, 1024), right(1280, 0, 2560, 800);
    EXPECT_EQ(UPopupSlider::placeAt(UPoint(1400, 790), 20, 150, true, right), UPoint(1400, 650));
    EXPECT_EQ(UPopupSlider::placeAt(UPoint(1300, 100), 150, 20, false, right), UPoint(1280, 100));
    EXPECT_EQ(UPopupSlider::placeAt(UPoint(1270, 100), 150, 20, false, left), UPoint(1130, 100));
    EXPECT_EQ(UPopupSlider::placeAt(UPoint(600, 500), 20, 150, true, left), UPoint(600, 425));
}

TEST_F(PopupSliders, OnlyASliderNamedPopupSliderIsTaken)
{
    templatetest::FakeBuilder builder;
    UValue* v = makeValue();
    // A template whose "popupSlider" is a plain view: the standard slider serves.
    builder.makers["PopupSliderVertical"] = [&] {
        auto* root = new UView(URect(0, 0, 30, 200), FString());
        auto* named = new UView(URect(0, 0, 30, 200), FString("popupSlider"));
        root->addView(builder.lastController->verifyView(named, nullptr));
        return root;
    };
    // A template with a real slider of that name: the popup takes its size.
    builder.makers["PopupSliderHorizontal"] = [&] {
        auto* root = new UView(URect(0, 0, 200, 30), FString());
        auto* slider = new USlider(URect(5, 5, 195, 25), USlider::kHorizontal, v);
        slider->setName(FString("popupSlider"));
        root->addView(builder.lastController->verifyView(slider, nullptr));
        return root;
    };
    auto* fallback = new UPopupSlider(v, 1);
    ASSERT_NE(fallback->getSlider(), nullptr);
    EXPECT_TRUE(fallback->getSlider()->isTypeOf("USlider"));
    EXPECT_EQ(fallback->getSlider()->getSize(), URect(3, 3, 17, 147));
    EXPECT_EQ(fallback->getWidth(), 20);
    EXPECT_EQ(fallback->getHeight(), 150);
    EXPECT_EQ(builder.built["PopupSliderVertical"], 1);
    IController* asked = fallback->getControllerInterface();
    EXPECT_EQ(asked->getParameter("popupSlider"), v);
    EXPECT_EQ(asked->getParameter("PopupSlider"), nullptr);
    fallback->destroy();

    auto* skinned = new UPopupSlider(v, 8);
    ASSERT_NE(skinned->getSlider(), nullptr);
    EXPECT_EQ(skinned->getSlider()->getSize(), URect(5, 5, 195, 25));
    EXPECT_EQ(skinned->getWidth(), 200);
    EXPECT_EQ(skinned->getHeight(), 30);
    skinned->destroy();
    v->release();
}

TEST_F(PopupSliders, APopupClosedDuringItsDragIsNotDestroyedAgain)
{
    UValue* v = makeValue();
    v->setTag(1);
    bool closed = false;
    Steps steps;
    steps.emplace_back(20, [&] {
        if (UPopupSlider* p = controlstest::openPopupSlider()) {
            p->update(v, kChanged);
            closed = p->isDestroyed();
        }
    });
    steps.emplace_back(40, moveTo(window, UPoint(5, 5)));
    steps.emplace_back(100, release());
    platform::injectKeyState(platform::VK_LBUTTON, true);
    const uint32_t start = platform::tickCount();
    for (auto& s : steps)
        s.first += start;
    script.steps = std::move(steps);
    UPoint at(200, 200);
    window->getScreenPosition(at);
    openPopupSlider(window, at, v, 1);
    platform::injectKeyState(platform::VK_LBUTTON, false);
    EXPECT_TRUE(closed);
    EXPECT_EQ(controlstest::openPopupSlider(), nullptr);
    // The drag ended with its window: one edit, begun and ended.
    EXPECT_EQ(log->count("B"), 1);
    EXPECT_EQ(log->count("E"), 1);
    v->release();
}

TEST_F(PopupSliders, ASecondPopupClosesTheFirst)
{
    UValue* v = makeValue();
    auto* stale = new UPopupSlider(v, 1);
    ASSERT_EQ(controlstest::openPopupSlider(), stale);
    UPopupSlider* during = nullptr;
    int32_t popups = 0;
    script.steps = {{platform::tickCount(), [&] {
                         during = controlstest::openPopupSlider();
                         UDesktop* d = UDesktop::getInstance();
                         for (UView* w : d->getPlane(0)->getSubViews())
                             popups += w->isTypeOf(UPopupSlider::kClassName);
                     }}};
    UPoint at(200, 200);
    window->getScreenPosition(at);
    openPopupSlider(nullptr, at, v, 1);
    EXPECT_NE(during, nullptr);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(controlstest::openPopupSlider(), nullptr);
    v->release();
}

} // namespace slidertest
