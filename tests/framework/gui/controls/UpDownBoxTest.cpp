// Up/down boxes pressed on the virtual clock: steps while a half is held, the
// momentary one-arrow form and its pulses, the frames the scheme is asked for,
// and the arrows as X shows them.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/UUpDownBox.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace updowntest {

constexpr uint32_t kBack = 0x303030, kFace = 0xC0C0C0, kLedBack = 0x204020;

// Writes down every frame it draws.
class FrameScheme : public UScheme
{
public:
    FrameScheme()
    {
        loadSystemMetrics();
        UColor face;
        face.setRGB(int32_t(kFace));
        setEntryColor(0, face);
        UColor led;
        led.setRGB(int32_t(kLedBack));
        setEntryColor(38, led);
    }
    bool drawFrame(UDrawPort& port, const URect& r, int32_t type, const char* title) override
    {
        frames.emplace_back(type, URect(r));
        return UScheme::drawFrame(port, r, type, title);
    }
    std::vector<std::pair<int32_t, URect>> frames;
};

// What the value tells its target, with the virtual time of each report.
class Reports : public CmObject
{
public:
    std::vector<std::pair<uint32_t, int32_t>> seen;
    std::function<void()> onSecond; // run at the second report
    void update(CmObject* sender, int32_t) override
    {
        if (auto* v = cmCast<UValue>(sender))
            seen.emplace_back(platform::tickCount(), v->getValue());
        if (seen.size() == 2 && onSecond)
            onSecond();
    }
};

using Script = controllertest::IdleScript;

class UpDownBoxes : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        scheme = new FrameScheme;
        UScheme::setDefault(scheme);
        scheme->release();
        controller->addIdleHandler(&script);
        reports = new Reports;
        window = new UWindow(URect(40, 40, 240, 200), 0, FString("boxes"));
        window->setBackgroundColor(UBrush(UColor(int32_t(kBack))));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        window->close();
        pump();
        reports->release();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    UIntValue* makeValue(int32_t minimum, int32_t maximum, int32_t initial)
    {
        auto* v = new UIntValue(minimum, maximum);
        v->setValue(initial);
        v->setTarget(reports, 3, false);
        return v;
    }
    UUpDownBox* add(int32_t style, UValue* v, const URect& r = URect(10, 10, 30, 40))
    {
        auto* box = new UUpDownBox(r, style, v, FString("spin"));
        window->addView(box); // the window takes our reference
        pump();
        return box;
    }
    // The button goes down at the box's point `at`; the script moves it and lets go.
    void press(UUpDownBox* box, UPoint at, std::vector<std::pair<uint32_t, std::function<void()>>> later)
    {
        const UPoint screen = toScreen(box, at);
        platform::setCursorPos({screen.x, screen.y});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t start = platform::tickCount();
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        box->onMouseDown(at);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        script.steps.clear();
    }
    static UPoint toScreen(UView* view, UPoint p)
    {
        view->localToWindow(p);
        const platform::IPoint s = platform::clientToScreen(view->getWindow()->getHandle(), {p.x, p.y});
        return UPoint(s.x, s.y);
    }
    static std::function<void()> release()
    {
        return [] { platform::injectKeyState(platform::VK_LBUTTON, false); };
    }
    static std::function<void()> moveTo(UUpDownBox* box, UPoint p)
    {
        return [box, p] {
            const UPoint s = toScreen(box, p);
            platform::setCursorPos({s.x, s.y});
        };
    }
    std::vector<uint32_t> times(uint32_t start) const
    {
        std::vector<uint32_t> out;
        for (const auto& r : reports->seen)
            out.push_back(r.first - start);
        return out;
    }
    FrameScheme* scheme = nullptr;
    Reports* reports = nullptr;
    UWindow* window = nullptr;
    Script script;
};

// Held on the up half for a second: at the press, 200 ms later, then every 50 ms.
TEST_F(UpDownBoxes, HoldingTheUpHalfForOneSecondStepsEighteenTimes)
{
    UIntValue* v = makeValue(0, 100, 0);
    UUpDownBox* box = add(UUpDownBox::kStacked, v);
    scheme->frames.clear();
    const uint32_t start = platform::tickCount();
    press(box, UPoint(5, 5), {{1000, release()}});
    EXPECT_EQ(v->getValue(), 18);
    std::vector<uint32_t> expected{0, 200};
    for (uint32_t t = 250; t <= 1000; t += 50)
        expected.push_back(t);
    EXPECT_EQ(times(start), expected);
    v->release();
    // The half showed pressed at once; afterwards the box is drawn raised again.
    ASSERT_FALSE(scheme->frames.empty());
    EXPECT_EQ(scheme->frames.front().first, 10);
    EXPECT_EQ(scheme->frames.front().second, URect(0, 0, 20, 15));
    scheme->frames.clear();
    pump();
    ASSERT_FALSE(scheme->frames.empty());
    for (const auto& frame : scheme->frames)
        EXPECT_EQ(frame.first, 9);
}

TEST_F(UpDownBoxes, HalvesStepTheirWayAndNothingOutsideThem)
{
    struct Case
    {
        const char* what;
        int32_t style;
        UPoint at;
        std::vector<std::pair<uint32_t, UPoint>> moves; // when the pointer moves where
        int32_t after;
    };
    const Case cases[] = {
        {"stacked bottom steps down", UUpDownBox::kStacked, {5, 20}, {}, 49},
        {"side by side left steps down", UUpDownBox::kSideBySide, {3, 5}, {}, 49},
        {"side by side right steps up", UUpDownBox::kSideBySide, {15, 5}, {}, 51},
        {"both styles: stacked wins", UUpDownBox::kStacked | UUpDownBox::kSideBySide, {15, 25}, {}, 49},
        // Up twice (0 and 200 ms), then outside until the release: nothing more.
        {"outside steps nothing", UUpDownBox::kStacked, {5, 5}, {{210, {50, 5}}}, 52},
        // Up at 0 ms, down at 200, 250, 300 and 350 ms.
        {"moving to the other half", UUpDownBox::kStacked, {5, 5}, {{100, {5, 25}}}, 47},
    };
    for (const Case& c : cases) {
        UIntValue* v = makeValue(0, 100, 50);
        UUpDownBox* box = add(c.style, v, URect(10, 10, 30, 40));
        std::vector<std::pair<uint32_t, std::function<void()>>> steps;
        for (const auto& m : c.moves)
            steps.emplace_back(m.first, moveTo(box, m.second));
        steps.emplace_back(c.moves.empty() ? 100 : 380, release());
        press(box, c.at, std::move(steps));
        EXPECT_EQ(v->getValue(), c.after) << c.what;
        window->removeView(box);
        box->release();
        v->release();
    }
}

TEST_F(UpDownBoxes, TheValueKeepsItsOwnLimits)
{
    UIntValue* v = makeValue(0, 10, 9);
    UUpDownBox* box = add(UUpDownBox::kStacked, v);
    press(box, UPoint(5, 5), {{600, release()}});
    EXPECT_EQ(v->getValue(), 10);
    EXPECT_EQ(reports->seen.size(), 1u);
    v->release();
}

TEST_F(UpDownBoxes, OneArrowHoldsTheMaximumWhilePressed)
{
    UIntValue* v = makeValue(0, 1, 0);
    UUpDownBox* box = add(UUpDownBox::kArrowUp, v);
    const uint32_t start = platform::tickCount();
    press(box, UPoint(5, 5), {{420, release()}});
    ASSERT_EQ(reports->seen.size(), 2u);
    EXPECT_EQ(reports->seen[0], std::make_pair(start, 1));
    EXPECT_EQ(reports->seen[1].second, 0);
    EXPECT_GE(reports->seen[1].first, start + 420);
    window->removeView(box);
    box->release();

    // Pulsing: from 300 ms, every 50 ms, down and at once up again.
    reports->seen.clear();
    box = add(UUpDownBox::kArrowUp | UUpDownBox::kPulse, v);
    const uint32_t pulsed = platform::tickCount();
    press(box, UPoint(5, 5), {{420, release()}});
    std::vector<std::pair<uint32_t, int32_t>> got;
    for (const auto& r : reports->seen)
        got.emplace_back(r.first - pulsed, r.second);
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got.front(), std::make_pair(0u, 1));
    const uint32_t pulses[] = {300, 350, 400};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[1 + 2 * i].second, 0) << i;
        EXPECT_EQ(got[2 + 2 * i].second, 1) << i;
        EXPECT_EQ(got[1 + 2 * i].first, pulses[i]) << i;
        EXPECT_EQ(got[2 + 2 * i].first, pulses[i]) << i;
    }
    EXPECT_EQ(got.back().second, 0);
    v->release();
}

// The target takes the box out of its window while it is held: the press
// ends with the button, and the box goes only then.
TEST_F(UpDownBoxes, TargetMayRemoveTheBoxWhileItIsHeld)
{
    for (int32_t style : {int32_t(UUpDownBox::kStacked), int32_t(UUpDownBox::kArrowUp | UUpDownBox::kPulse)}) {
        reports->seen.clear();
        UIntValue* v = makeValue(0, 100, 0);
        UUpDownBox* box = add(style, v);
        reports->onSecond = [this, box] {
            window->removeView(box);
            box->release(); // the window's reference: the press holds its own
        };
        press(box, UPoint(5, 5), {{400, release()}});
        reports->onSecond = nullptr;
        EXPECT_GE(reports->seen.size(), 2u) << style;
        v->release();
    }
}

// Dark arrow ink inside the rectangle (window client coordinates), as X shows it.
std::vector<int32_t> inkBounds(UWindow* window, const URect& area)
{
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), {area.left, area.top, area.right, area.bottom});
    URect ink(10000, 10000, -1, -1);
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            if ((shot.at(x, y) & 0xFFFFFF) == 0) {
                ink.left = std::min(ink.left, x + area.left);
                ink.top = std::min(ink.top, y + area.top);
                ink.right = std::max(ink.right, x + area.left + 1);
                ink.bottom = std::max(ink.bottom, y + area.top + 1);
            }
    return {ink.left, ink.top, ink.right, ink.bottom};
}

TEST_F(UpDownBoxes, ArrowsAreCentredTrianglesOnRaisedHalves)
{
    UIntValue* v = makeValue(0, 100, 0);
    scheme->frames.clear();
    add(UUpDownBox::kStacked, v, URect(10, 10, 30, 40));
    // Halves 20 by 15; s = 5: the up arrow spans 10 by 5 (11 by 6 pixels with its outline),
    // centred in the top half and moved up and left by one pixel. (Inside the frames.)
    EXPECT_EQ(inkBounds(window, URect(12, 12, 28, 23)), std::vector<int32_t>({10 + 4, 10 + 4, 10 + 15, 10 + 10}));
    EXPECT_EQ(inkBounds(window, URect(12, 27, 28, 38)), std::vector<int32_t>({10 + 4, 25 + 4, 10 + 15, 25 + 10}));
    ASSERT_EQ(scheme->frames.size(), 2u);
    EXPECT_EQ(scheme->frames[0].first, 9);
    EXPECT_EQ(scheme->frames[0].second, URect(0, 0, 20, 15));
    EXPECT_EQ(scheme->frames[1].second, URect(0, 15, 20, 30));

    // The one-arrow form: s is a fifth, the arrow one pixel up while off.
    scheme->frames.clear();
    add(UUpDownBox::kArrowRight, v, URect(50, 10, 100, 60));
    EXPECT_EQ(inkBounds(window, URect(52, 12, 98, 58)), std::vector<int32_t>({50 + 20, 10 + 14, 50 + 31, 10 + 35}));
    ASSERT_EQ(scheme->frames.size(), 1u);
    EXPECT_EQ(scheme->frames[0].first, 9);

    // Invisible: nothing drawn, yet it steps.
    UUpDownBox* hidden = add(UUpDownBox::kStacked | UUpDownBox::kInvisible, v, URect(120, 10, 140, 40));
    const platform::Bitmap shot = xscreenshot::shown(window->getHandle(), {120, 10, 140, 40});
    for (int32_t y = 0; y < shot.height(); ++y)
        for (int32_t x = 0; x < shot.width(); ++x)
            ASSERT_EQ(shot.at(x, y) & 0xFFFFFF, kBack) << x << "," << y;
    press(hidden, UPoint(5, 5), {{100, release()}});
    EXPECT_EQ(v->getValue(), 1);
    v->release();
}

} // namespace updowntest
