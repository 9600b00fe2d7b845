// Scroll views: automatic bars, ranges with and without units, the wheel,
// removing a bar, page keys, and scrolling by copying pixels compared with a
// full redraw as X shows it. Native bars: what the window system's bar is
// told and what its requests do.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/core/FDependencies.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/UScrollView.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UKeyCode.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/ScrollBar.h"

namespace scrollviewtest {

// Bands of 10 rows and 10 columns whose colour depends on where they lie in
// the client, so any misplaced copy shows.
class Pattern : public UView
{
public:
    explicit Pattern(const URect& r) : UView(r, FString()) {}
    bool draw(const URect& update) override
    {
        UDrawPort port(this);
        for (int32_t y = update.top / 10 * 10; y < update.bottom; y += 10)
            for (int32_t x = update.left / 10 * 10; x < update.right; x += 10) {
                const int32_t c = ((x / 10) * 37 + (y / 10) * 91) & 0xFF;
                port.setBrush(UBrush(UColor(uint16_t(c * 257), uint16_t((255 - c) * 257), uint16_t(((c * 3) & 0xFF) * 257))));
                port.fillRect(URect(x, y, x + 10, y + 10));
            }
        return true;
    }
};

// A window that keeps the names of the messages its views tell it.
class RecordingWindow : public UWindow
{
public:
    using UWindow::UWindow;
    std::vector<std::string> heard;
    int32_t notify(FMessage& m) override
    {
        heard.emplace_back(m.getName());
        return UWindow::notify(m);
    }
};

class ScrollViews : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        bar = UScheme::getDefault()->getMetric(UScheme::findMetricIndex("scrollbarwidth"));
        controller->addIdleHandler(&script);
        window = new RecordingWindow(URect(40, 40, 440, 440), 0, FString("scroll"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_MBUTTON, false);
        controller->removeIdleHandler(&script);
        window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    void settle()
    {
        if (FDependencies* d = FDependencies::getInstance())
            d->flushDeferred();
        pump();
    }
    UScrollView* add(int32_t style, const URect& clientRect, const URect& r = URect(0, 0, 200, 200))
    {
        auto* v = new UScrollView(r, style, new Pattern(clientRect), 0);
        window->addView(v);
        settle();
        return v;
    }
    static UScrollValue* value(UValue* v) { return UScrollValue::cast(v); }

    controllertest::IdleScript script;
    RecordingWindow* window = nullptr;
    int32_t bar = 0;
};

// The middle button drags the contents one value unit per pixel, told to the window around it.
TEST_F(ScrollViews, AMiddleDragMovesTheContents)
{
    UScrollView* v = add(0, URect(0, 0, 1000, 1000));
    v->setScrollX(100);
    v->setScrollY(100);
    settle();
    window->heard.clear();
    UPoint press(100, 100), to(70, 60);
    v->getScreenPosition(press);
    v->getScreenPosition(to);
    platform::setCursorPos({press.x, press.y});
    platform::injectKeyState(platform::VK_MBUTTON, true);
    UController::setLastMouseButtons(2);
    const uint32_t now = platform::tickCount();
    script.steps = {{now + 20, [to] { platform::setCursorPos({to.x, to.y}); }},
                    {now + 60, [] { platform::injectKeyState(platform::VK_MBUTTON, false); }}};
    EXPECT_TRUE(v->onMouseDown(UPoint(100, 100)));
    UController::setLastMouseButtons(0);
    settle();
    EXPECT_EQ(v->getHorizontalValue()->getValue(), 130);
    EXPECT_EQ(v->getVerticalValue()->getValue(), 140);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"WillScroll", "ScrollDone"}));
}

TEST_F(ScrollViews, AutomaticBarShowsOnlyPastSixteenPixels)
{
    UScrollView* v = add(UScrollView::kAutoVScroll, URect(0, 0, 200, 200));
    struct Case
    {
        int32_t height;
        bool shown;
    };
    for (const Case& c : std::vector<Case>{{200, false}, {201, false}, {216, false}, {217, true}, {300, true}, {200, false}}) {
        v->getClipView()->resizeChild(v->getClient(), URect(0, 0, 200, c.height), true);
        settle();
        EXPECT_EQ(v->getVerticalBar() != nullptr, c.shown) << c.height;
        EXPECT_EQ(v->getClipView()->getWidth(), c.shown ? 200 - bar : 200) << c.height;
    }
}

TEST_F(ScrollViews, RangesAndStepsWithAndWithoutUnits)
{
    // Unit 20, client 101, clip 40: 6 units, 2 visible, maximum 4, line 1, page 2.
    UScrollView* v = add(0, URect(0, 0, 40, 101), URect(0, 0, 40, 40));
    v->setScrollUnits(0, 20);
    UScrollValue* vertical = value(v->getVerticalValue());
    EXPECT_EQ(vertical->getVisibleSize(), 2);
    EXPECT_EQ(vertical->getMax(), 4);
    EXPECT_EQ(vertical->getVisibleSize() + vertical->getMax(), 6);
    EXPECT_EQ(vertical->getLineStep(), 1);
    EXPECT_EQ(vertical->getPageStep(), 2);
    // Without units, a 200-pixel clip: line 40, page 180.
    UScrollView* w = add(0, URect(0, 0, 200, 1000), URect(210, 0, 410, 200));
    UScrollValue* pixels = value(w->getVerticalValue());
    EXPECT_EQ(pixels->getLineStep(), 40);
    EXPECT_EQ(pixels->getPageStep(), 180);
    EXPECT_EQ(pixels->getVisibleSize(), 200);
    EXPECT_EQ(pixels->getMax(), 800);
    // Positions follow the units: 3 units down is 60 pixels.
    v->setScrollY(3);
    settle();
    EXPECT_EQ(v->getClient()->getSize().top, -60);
}

TEST_F(ScrollViews, WheelDirections)
{
    UScrollView* v = add(0, URect(0, 0, 1000, 1000));
    v->setScrollX(100);
    v->setScrollY(100);
    settle();
    const auto wheel = [&](int32_t notches, int32_t axis) {
        FMessage m("Wheel");
        m.setIntAttribute("Distance", notches);
        if (axis)
            m.setIntAttribute("Axis", axis);
        EXPECT_EQ(v->notify(m), 1);
        settle();
    };
    wheel(1, 0); // a notch up scrolls up by a fifth of the clip
    EXPECT_EQ(v->getVerticalValue()->getValue(), 60);
    wheel(-2, 0);
    EXPECT_EQ(v->getVerticalValue()->getValue(), 140);
    wheel(1, 2); // the horizontal wheel's default step is negative
    EXPECT_EQ(v->getHorizontalValue()->getValue(), 140);
    platform::injectKeyState(platform::VK_SHIFT, true);
    controller->updateModifiers();
    wheel(1, 0);
    EXPECT_EQ(v->getHorizontalValue()->getValue(), 180);
    EXPECT_EQ(v->getVerticalValue()->getValue(), 140);
    platform::injectKeyState(platform::VK_SHIFT, false);
    controller->updateModifiers();
    // Wheel steps of their own, in pixels divided by the unit.
    v->setWheelSteps(0, 30);
    wheel(1, 0);
    EXPECT_EQ(v->getVerticalValue()->getValue(), 110);
    EXPECT_EQ(v->getClient()->getSize().top, -110);
}

TEST_F(ScrollViews, RemovingABarResetsAndWidens)
{
    UScrollView* v = add(UScrollView::kHScroll, URect(0, 0, 400, 150));
    ASSERT_NE(v->getHorizontalBar(), nullptr);
    v->setScrollX(50);
    settle();
    EXPECT_EQ(v->getClient()->getSize().left, -50);
    v->getClipView()->resizeChild(v->getClient(), URect(-50, 0, 100, 150), true);
    settle();
    EXPECT_TRUE(v->removeStyle(UScrollView::kHScroll));
    settle();
    EXPECT_EQ(v->getHorizontalBar(), nullptr);
    EXPECT_EQ(v->getHorizontalValue()->getValue(), 0);
    EXPECT_EQ(v->getClient()->getSize(), URect(0, 0, 200, 200));
    EXPECT_FALSE(v->removeStyle(UScrollView::kHScroll));
    EXPECT_TRUE(v->addStyle(UScrollView::kHScroll));
    EXPECT_EQ(v->getClipView()->getHeight(), 200 - bar);
}

// A bar made later keeps the position its value had, beyond the bar's first range of 10.
TEST_F(ScrollViews, ANewBarKeepsThePosition)
{
    UScrollView* v = add(0, URect(0, 0, 200, 1000));
    v->setScrollY(300);
    settle();
    EXPECT_TRUE(v->addStyle(UScrollView::kVScroll));
    settle();
    EXPECT_EQ(v->getVerticalValue()->getValue(), 300);
    EXPECT_EQ(v->getClient()->getSize().top, -300);
}

TEST_F(ScrollViews, PageKeysOfTheClientPageTheScrollView)
{
    UScrollView* v = add(0, URect(0, 0, 200, 1000));
    EXPECT_TRUE(v->getClient()->onKeyDown(UKeyCode(0, 16, 0)));
    settle();
    EXPECT_EQ(v->getVerticalValue()->getValue(), 180);
    EXPECT_TRUE(v->getClient()->onKeyDown(UKeyCode(0, 15, 0)));
    settle();
    EXPECT_EQ(v->getVerticalValue()->getValue(), 0);
    EXPECT_FALSE(v->getClient()->onKeyDown(UKeyCode(0, 16, 1))); // Shift: not a page key
}

// Copying pixels on the screen leaves what a full redraw would: small steps,
// both axes at once, back again, and a jump past the visible size.
TEST_F(ScrollViews, ScrollingByCopyEqualsAFullRedraw)
{
    UScrollView* v = add(0, URect(0, 0, 1000, 1000), URect(10, 10, 210, 210));
    window->redraw(true);
    const platform::IRect area{10, 10, 210, 210};
    for (const auto& step : std::vector<std::pair<int32_t, int32_t>>{{0, 7}, {13, 0}, {5, 30}, {0, 3}, {400, 500}}) {
        v->setScrollX(step.first);
        v->setScrollY(step.second);
        settle();
        const platform::Bitmap scrolled = xscreenshot::shown(window->getHandle(), area, [this] { pump(); });
        window->invalidate();
        window->redraw(true);
        const platform::Bitmap redrawn = xscreenshot::shown(window->getHandle(), area, [this] { pump(); });
        int32_t differing = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x)
                differing += scrolled.at(x, y) != redrawn.at(x, y);
        EXPECT_EQ(differing, 0) << step.first << ", " << step.second;
    }
}

// A header above the clip view follows horizontal scrolling by growing to the
// left; points of the scroll view reach the client through the clip view.
TEST_F(ScrollViews, TheHeaderFollowsAndPointsReachTheClient)
{
    auto* v = new UScrollView(URect(0, 0, 200, 200), UScrollView::kTitle | UScrollView::kHeaderFollows,
                              new Pattern(URect(0, 0, 1000, 1000)), 20);
    window->addView(v);
    auto* header = new UView(URect(0, 0, 200, 20), FString("header"));
    EXPECT_TRUE(v->setHeaderView(header));
    URect clip;
    v->getClipRect(clip);
    EXPECT_EQ(clip, URect(0, 20, 200, 200));
    settle();
    v->setScrollX(30);
    v->setScrollY(40);
    settle();
    EXPECT_EQ(header->getSize(), URect(-30, 0, 200, 20));
    UPoint p(10, 25);
    EXPECT_TRUE(v->clientPointFromView(p));
    EXPECT_EQ(p, UPoint(40, 45));
    auto* plain = new UScrollView(URect(0, 0, 50, 50), 0, nullptr, 0);
    auto* other = new UView(URect(), FString());
    EXPECT_FALSE(plain->setHeaderView(other)); // no "title": the caller keeps its view
    UPoint q(1, 1);
    EXPECT_FALSE(plain->clientPointFromView(q));
    other->release();
    plain->release();
}

// ---- the native bar ----

TEST_F(ScrollViews, NativeBarShowsTheValueAndAsksToMove)
{
    UScrollView* v = add(UScrollView::kVScroll, URect(0, 0, 200, 2000));
    auto* scrollBar = cmCast<UScrollBar>(v->getVerticalBar());
    ASSERT_NE(scrollBar, nullptr);
    platform::WindowHandle native = scrollBar->getNativeWindow();
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(scrollBar->getWidth(), bar);
    platform::ScrollInfo info;
    info.mask = platform::SIF_ALL;
    platform::sendMessage(native, platform::SBM_GETSCROLLINFO, 0, platform::LParam(&info));
    // Maximum = value maximum + visible size - 1.
    EXPECT_EQ(info.min, 0);
    EXPECT_EQ(info.max, 1999);
    EXPECT_EQ(info.page, 200u);

    // A click on the lower arrow: one line (40), told to the window around it.
    window->heard.clear();
    const platform::IRect r = platform::getClientRect(native);
    const platform::IPoint at = platform::clientToScreen(native, {r.right / 2, r.bottom - 3});
    platform::injectMouseMove(at);
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    settle();
    EXPECT_EQ(v->getVerticalValue()->getValue(), 40);
    EXPECT_EQ(window->heard, (std::vector<std::string>{"VerticalScroll", "ScrollDone"}));
    platform::sendMessage(native, platform::SBM_GETSCROLLINFO, 0, platform::LParam(&info));
    EXPECT_EQ(info.pos, 40);

    // Requests from the bar, one table: page, top, bottom, thumb.
    struct Case
    {
        int32_t code, track, expected;
    };
    for (const Case& c : std::vector<Case>{{platform::SB_PAGEDOWN, 0, 220},
                                           {platform::SB_LINEUP, 0, 180},
                                           {platform::SB_BOTTOM, 0, 1800},
                                           {platform::SB_PAGEDOWN, 0, 1800},
                                           {platform::SB_TOP, 0, 0},
                                           {platform::SB_PAGEUP, 0, 0},
                                           {platform::SB_THUMBTRACK, 777, 777},
                                           {platform::SB_THUMBPOSITION, 5000, 1800}}) {
        scrollBar->handleScroll(c.code, c.track);
        settle();
        EXPECT_EQ(v->getVerticalValue()->getValue(), c.expected) << c.code;
    }
    scrollBar->handleScroll(platform::SB_ENDSCROLL, 0);

    // Nothing to scroll: the bar stays and its arrows are disabled.
    v->getClipView()->resizeChild(v->getClient(), URect(0, 0, 200, 100), true);
    settle();
    window->heard.clear();
    platform::injectButton(1, true, at);
    platform::injectButton(1, false, at);
    settle();
    EXPECT_TRUE(window->heard.empty());
    EXPECT_TRUE(platform::isVisible(native));
}

TEST_F(ScrollViews, WheelOverABarStepsByOneOrAPercent)
{
    struct Case
    {
        int32_t maximum, orientation, notches, axis, expected;
    };
    for (const Case& c : std::vector<Case>{{100, 0, 1, 2, 51},
                                           {100, 1, 1, 1, 49},
                                           {1000, 0, 1, 2, 510},
                                           {1000, 1, -2, 1, 520},
                                           {100, 0, 1, 1, 50}}) { // a horizontal bar leaves the vertical wheel
        auto* position = new UScrollValue;
        position->setMax(c.maximum);
        position->setValue(c.maximum / 2);
        auto* b = new UScrollBar(URect(0, 0, 100, 100), c.orientation, position);
        FMessage m("Wheel");
        m.setIntAttribute("Distance", c.notches);
        m.setIntAttribute("Axis", c.axis);
        b->notify(m);
        EXPECT_EQ(position->getValue(), c.expected) << c.maximum << " " << c.orientation;
        b->release();
        position->release();
    }
}

} // namespace scrollviewtest

namespace scrollviewtest {

// Native bars as X shows them: drawn, whenever they were made and however the window was sized.
class NativeBarsOnScreen : public controllertest::PlainSchemeFixture
{
protected:
    // The share of black pixels X shows in the rectangle (client coordinates)
    // of the window; a drawn bar has black only in its arrow glyphs.
    double blackShare(UWindow* w, const URect& r)
    {
        pump();
        const platform::Bitmap shown = xscreenshot::shown(w->getHandle(), {r.left, r.top, r.right, r.bottom},
                                                          [this] { pump(); });
        int32_t black = 0;
        for (int32_t y = 0; y < shown.height(); ++y)
            for (int32_t x = 0; x < shown.width(); ++x)
                black += (shown.at(x, y) & 0xFFFFFF) == 0;
        return double(black) / double(shown.width() * shown.height());
    }
    static URect inWindow(UView* v)
    {
        UPoint o;
        v->localToWindow(o);
        return URect(o.x, o.y, o.x + v->getWidth(), o.y + v->getHeight());
    }
};

TEST_F(NativeBarsOnScreen, ABarAddedBeforeShowAndAScrollViewsBarsAfterShrinkingAndGrowing)
{
    auto* window = new UWindow(URect(40, 40, 440, 440), 0, FString("bars"));
    auto* early = new UScrollBar(URect(300, 10, 316, 210), 1, nullptr);
    window->addView(early);
    auto* view = new UScrollView(URect(0, 0, 250, 250), UScrollView::kHScroll | UScrollView::kVScroll, new Pattern(URect(0, 0, 1000, 1000)), 0);
    window->addView(view);
    window->show();
    pump();
    ASSERT_NE(early->getNativeWindow(), nullptr) << "added before the window had its native window";
    EXPECT_LT(blackShare(window, inWindow(early)), 0.1);
    std::vector<UView*> bars;
    for (UView* v : view->getSubViews())
        if (v->isTypeOf("UScrollBar"))
            bars.push_back(v);
    ASSERT_EQ(2u, bars.size());
    for (UView* b : bars)
        EXPECT_LT(blackShare(window, inWindow(b)), 0.1) << "shown";
    window->setWindowSize(UPoint(120, 120));
    pump();
    window->setWindowSize(UPoint(400, 400));
    pump();
    for (UView* b : bars)
        EXPECT_LT(blackShare(window, inWindow(b)), 0.1) << "shrunk and grown";
    window->redraw(true);
    for (UView* b : bars)
        EXPECT_LT(blackShare(window, inWindow(b)), 0.1) << "redrawn";
    window->close();
    pump();
}

} // namespace scrollviewtest
