// Controls dragged with the real pointer through XTest, as a person drags
// them: the press, each motion step and the release reach the toolkit through
// X while the control's own tracking loop runs. Each step waits until the
// control has followed the pointer (its value, and what X shows) before the
// next one. Run without a window manager and under one (the .wm tests).

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/gui/StateDeadline.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/framework/gui/controls/PointerSteps.h"
#include "tests/support/XTestInput.h"

#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/USlider.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Menu.h"

namespace realinputtest {

using testsupport::PointerSteps;

using Clock = std::chrono::steady_clock;

// One pixel of an X window as X shows it now (0xRRGGBB).
uint32_t onScreen(platform::WindowHandle window, int32_t x, int32_t y)
{
    Display* d = xscreenshot::display();
    XSync(d, False);
    uint32_t pixel = 0xFFFFFFFF;
    if (XImage* image = XGetImage(d, Window(platform::nativeWindow(window)), x, y, 1, 1, AllPlanes, ZPixmap)) {
        pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    }
    return pixel;
}

class RealInput : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        window = new UWindow(URect(60, 60, 460, 420), 0, FString("real input"));
        window->setBackgroundColor(UBrush(UColor(int32_t(0x303030))));
        window->show();
        ASSERT_TRUE(viewable()) << "the window never showed";
    }
    void TearDown() override
    {
        if (window) {
            window->close();
            pump();
        }
        PlainSchemeFixture::TearDown();
    }
    void pumpOnce()
    {
        platform::Message m;
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        return statedeadline::pumpUntil(done, [this] {
            pumpOnce();
            platform::sleepMilliseconds(2);
        });
    }
    bool viewable()
    {
        return pumpUntil([this] {
            XWindowAttributes a{};
            const Window w = Window(platform::nativeWindow(window->getHandle()));
            return w && XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
        });
    }
    // Where a view's point is on the root window, as X has placed the window.
    UPoint onRoot(UView* view, UPoint p)
    {
        view->localToWindow(p);
        const auto [left, top] = x.rootOrigin(Window(platform::nativeWindow(window->getHandle())));
        return UPoint(left + p.x, top + p.y);
    }
    // Presses at `from` (root coordinates) and drags through the points; the
    // steps followed.
    size_t drag(UPoint from, std::vector<UPoint> points, std::function<bool(size_t)> followed)
    {
        PointerSteps steps(x, std::move(points), std::move(followed));
        controller->addIdleHandler(&steps);
        x.moveTo(from.x, from.y);
        pumpOnce();
        x.buttonDown();
        // A control with a tracking loop of its own runs the steps from it and
        // ends with the release; one that tracks by messages, from this loop.
        statedeadline::pumpUntil([this] { return controller->getMouseButtonsNow() == 0; },
                               [this] {
                                   pumpOnce();
                                   controller->onIdle(true);
                               });
        pumpOnce();
        controller->removeIdleHandler(&steps);
        return steps.stepsFollowed();
    }
    // 20 points from `from`, `step` apart.
    static std::vector<UPoint> line(UPoint from, UPoint step)
    {
        std::vector<UPoint> out;
        for (int32_t i = 1; i <= 20; ++i)
            out.emplace_back(from.x + step.x * i, from.y + step.y * i);
        return out;
    }

    testsupport::XTestInput x;
    UWindow* window = nullptr;
};

TEST_F(RealInput, ASliderDraggedFollowsThePointerStepByStep)
{
    USlider::setSliderMode(USlider::kModeJump);
    auto* v = new UIntValue(0, 1024);
    v->setValue(512);
    v->setImmediateNotify(true);
    // 16 wide, 272 tall: a track of 256 pixels, 4 steps of the value each; the handle of 512 at y 128.
    auto* s = new USlider(URect(10, 10, 26, 282), USlider::kVertical, v);
    window->addView(s);
    pumpOnce();
    const uint32_t face = uint32_t(UScheme::getDefault()->getBrush(0).getColor().getRGB()) & 0xFFFFFF;
    // A row of the handle's face left of the groove, where X shows it.
    auto faceShownAt = [&](int32_t handleTop) {
        UPoint p(3, handleTop + 4);
        s->localToWindow(p);
        return onScreen(window->getHandle(), p.x, p.y) == face;
    };
    ASSERT_TRUE(pumpUntil([&] { return faceShownAt(128); }));
    std::vector<int32_t> seen;
    const UPoint press = onRoot(s, UPoint(8, 136));
    const size_t followed = drag(press, line(press, UPoint(0, -3)), [&](size_t i) {
        const int32_t expected = 512 + 12 * int32_t(i + 1);
        if (v->getValue() != expected)
            return false;
        seen.push_back(v->getValue());
        return faceShownAt(128 - 3 * int32_t(i + 1));
    });
    EXPECT_EQ(followed, 20u) << "values seen: " << ::testing::PrintToString(seen);
    EXPECT_EQ(v->getValue(), 512 + 240);
    v->release();
}

TEST_F(RealInput, AKnobDraggedFollowsThePointerStepByStep)
{
    UKnob::setKnobMode(UKnob::kModeLinear);
    auto* v = new UIntValue(0, 1000);
    v->setValue(500);
    v->setImmediateNotify(true);
    auto* k = new UKnob(URect(100, 100, 180, 180), 0, v);
    window->addView(k);
    pumpOnce();
    const platform::IRect area{100, 100, 180, 180};
    platform::Bitmap before = xscreenshot::shown(window->getHandle(), area);
    // 200 pixels cover the range: 3 up are 15 of the value.
    const UPoint press = onRoot(k, UPoint(40, 40));
    const size_t followed = drag(press, line(press, UPoint(0, -3)), [&](size_t i) {
        const int32_t expected = 500 + 15 * int32_t(i + 1);
        if (std::abs(v->getValue() - expected) > 1)
            return false;
        // The handle turned where X shows it: the picture changed and is what the knob drew.
        platform::Bitmap now = xscreenshot::shown(window->getHandle(), area);
        if (now == before)
            return false;
        before = std::move(now);
        return true;
    });
    UKnob::setKnobMode(UKnob::kModeCircular);
    EXPECT_EQ(followed, 20u) << "value " << v->getValue();
    EXPECT_NEAR(v->getValue(), 800, 1);
    v->release();
}

TEST_F(RealInput, AScrollBarThumbDraggedFollowsThePointer)
{
    auto* position = new UScrollValue;
    position->setMax(1000);
    position->setValue(0);
    auto* bar = new UScrollBar(URect(250, 10, 250, 330), 1, position);
    window->addView(bar);
    pumpOnce();
    const int32_t width = bar->getWidth();
    // The thumb starts below the upper arrow (as long as the bar is wide).
    const UPoint press = onRoot(bar, UPoint(width / 2, width + 3));
    std::vector<int32_t> seen;
    int32_t last = 0;
    const size_t followed = drag(press, line(press, UPoint(0, 5)), [&](size_t) {
        if (position->getValue() <= last)
            return false;
        last = position->getValue();
        seen.push_back(last);
        return true;
    });
    EXPECT_EQ(followed, 20u) << ::testing::PrintToString(seen);
    EXPECT_GT(position->getValue(), 200);
    position->release();
}

TEST_F(RealInput, ASplitterDraggedMovesThePanesWithThePointer)
{
    auto* parent = new UView(URect(0, 0, 200, 330), FString());
    window->addView(parent);
    auto* first = new UView(URect(0, 0, 200, 100), FString());
    auto* second = new UView(URect(0, 110, 200, 330), FString());
    parent->addView(first);
    parent->addView(second);
    auto* separator = new USeparatorView(first, second, USeparatorView::kVertical | USeparatorView::kUpdate, nullptr);
    parent->addView(separator);
    pumpOnce();
    const UPoint press = onRoot(separator, UPoint(100, 2));
    const size_t followed = drag(press, line(press, UPoint(0, 4)), [&](size_t i) {
        return first->getSize().bottom == 100 + 4 * int32_t(i + 1);
    });
    EXPECT_EQ(followed, 20u) << "first pane ends at " << first->getSize().bottom;
    EXPECT_EQ(first->getSize().bottom, 180);
    EXPECT_EQ(second->getSize().top, 190);
}

TEST_F(RealInput, ATooltipShowsOverNativeControlsAfterTheDelay)
{
    auto* button = new UTextButton(URect(20, 20, 140, 44), 0, nullptr, "Press");
    button->setTooltip(FString("the button"));
    auto* field = new UTextEdit(URect(20, 80, 220, 104), 0, "some text", FString(), 0);
    field->setTooltip(FString("the field"));
    auto* bar = new UScrollBar(URect(300, 20, 300, 200), 1, nullptr);
    bar->setTooltip(FString("the bar"));
    window->addView(button);
    window->addView(field);
    window->addView(bar);
    pumpOnce();
    auto pump = [this] {
        pumpOnce();
        controller->onIdle(true);
    };
    const platform::ToolTipHandle tip = window->getToolTipControl();
    ASSERT_NE(tip, nullptr);
    auto showsBelow = [&](const UPoint& at) {
        const platform::WindowHandle t = platform::toolTipWindow(tip);
        return t && platform::isVisible(t) && platform::getWindowRect(t).top >= at.y;
    };
    const std::vector<std::pair<UView*, UPoint>> cases{
        {button, UPoint(40, 12)}, {field, UPoint(60, 12)}, {bar, UPoint(5, 90)}};
    for (auto [view, at] : cases) {
        SCOPED_TRACE(view->getClassName());
        // Onto the control in a few moves, then at rest.
        const UPoint to = onRoot(view, at);
        for (int32_t i = 3; i >= 0; --i) {
            x.moveTo(to.x - 3 * i, to.y);
            pump();
        }
        const uint32_t rest = platform::tickCount();
        EXPECT_TRUE(statedeadline::pumpUntil([&] { return showsBelow(to); }, pump));
        EXPECT_GE(platform::tickCount() - rest, platform::kToolTipInitialDelay - 50);
        EXPECT_TRUE(platform::hasTool(tip, uintptr_t(view)));
    }
}

} // namespace realinputtest
