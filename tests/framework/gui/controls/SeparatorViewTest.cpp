// Separators: where construction puts the bar and the panes, drag limits with
// injected input on the virtual clock, minimums kept when the parent shrinks,
// a restored position taken only within the drag limits, and the reset.

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"

namespace separatorviewtest {

using S = USeparatorView;

TEST(SeparatorConstruction, PlacesTheBarAndThePanes)
{
    struct Case
    {
        const char* what;
        int32_t style;
        URect first, second;
        URect firstAfter, secondAfter, bar;
    };
    const std::vector<Case> cases{
        {"10 apart: the bar fills the gap", S::kVertical, {0, 0, 200, 100}, {0, 110, 200, 300},
         {0, 0, 200, 100}, {0, 110, 200, 300}, {0, 100, 200, 110}},
        {"2 apart: a 4-pixel bar around the middle", S::kVertical, {0, 0, 200, 100}, {0, 102, 200, 300},
         {0, 0, 200, 99}, {0, 103, 200, 300}, {0, 99, 200, 103}},
        {"2 apart, simple", S::kVertical | S::kSimple, {0, 0, 200, 100}, {0, 102, 200, 300},
         {0, 0, 200, 100}, {0, 102, 200, 300}, {0, 100, 200, 102}},
        {"6 overlapping: each gives up 3 first", S::kVertical, {0, 0, 200, 100}, {0, 94, 200, 300},
         {0, 0, 200, 95}, {0, 99, 200, 300}, {0, 95, 200, 99}},
        {"touching, keep-tl: the second gives way by 5", S::kVertical | S::kKeepTopLeft, {0, 0, 200, 100},
         {0, 100, 200, 300}, {0, 0, 200, 100}, {0, 105, 200, 300}, {0, 100, 200, 105}},
        {"touching, keep-tl, simple: by 3", S::kVertical | S::kKeepTopLeft | S::kSimple, {0, 0, 200, 100},
         {0, 100, 200, 300}, {0, 0, 200, 100}, {0, 103, 200, 300}, {0, 100, 200, 103}},
        {"side by side, 10 apart", 0, {0, 0, 100, 200}, {110, 0, 300, 200}, {0, 0, 100, 200},
         {110, 0, 300, 200}, {100, 0, 110, 200}},
        {"across: the narrower span of the two", S::kVertical, {0, 0, 200, 100}, {20, 110, 180, 300},
         {0, 0, 200, 100}, {20, 110, 180, 300}, {20, 100, 180, 110}},
    };
    for (const Case& c : cases) {
        auto* a = new UView(c.first, FString());
        auto* b = new UView(c.second, FString());
        auto* s = new S(a, b, c.style, nullptr);
        EXPECT_EQ(a->getSize(), c.firstAfter) << c.what;
        EXPECT_EQ(b->getSize(), c.secondAfter) << c.what;
        EXPECT_EQ(s->getSize(), c.bar) << c.what;
        s->release();
        a->release();
        b->release();
    }
    // tl-max fixes min-bottomright at the first pane's length; setMinBottomRight is then ignored.
    auto* a = new UView(URect(0, 0, 200, 100), FString());
    auto* b = new UView(URect(0, 110, 200, 300), FString());
    auto* s = new S(a, b, S::kVertical | S::kTopLeftMax, nullptr);
    s->setMinBottomRight(10);
    EXPECT_EQ(s->getMinBottomRight(), 100);
    s->release();
    a->release();
    b->release();
}

class Separators : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 440, 440), 0, FString("separators"));
        window->show();
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        window->close();
        pump();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    // Two panes stacked 10 apart in a 200 x 300 parent.
    S* make(int32_t style)
    {
        parent = new UView(URect(0, 0, 200, 300), FString());
        window->addView(parent);
        first = new UView(URect(0, 0, 200, 100), FString());
        second = new UView(URect(0, 110, 200, 300), FString());
        parent->addView(first);
        parent->addView(second);
        auto* s = new S(first, second, S::kVertical | style, nullptr);
        parent->addView(s);
        pump();
        return s;
    }
    // Presses the separator at its middle and drags to y (window coordinates) before letting go.
    void drag(S* s, int32_t toY)
    {
        UPoint at(100, 2);
        s->getScreenPosition(at);
        platform::setCursorPos({at.x, at.y});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        UPoint target(100, toY);
        window->getScreenPosition(target);
        const uint32_t now = platform::tickCount();
        script.steps = {{now + 20, [target] { platform::setCursorPos({target.x, target.y}); }},
                        {now + 60, [] { platform::injectKeyState(platform::VK_LBUTTON, false); }}};
        s->onMouseDown(UPoint(100, 2));
        script.steps.clear();
    }

    controllertest::IdleScript script;
    UWindow* window = nullptr;
    UView* parent = nullptr;
    UView* first = nullptr;
    UView* second = nullptr;
};

TEST_F(Separators, DragsStayWithinTheLimits)
{
    struct Case
    {
        const char* what;
        int32_t style;
        int32_t toY;
        int32_t top;
    };
    for (const Case& c : std::vector<Case>{{"up: the first pane keeps 35", 0, 5, 35},
                                           {"down: the second pane's end less 35", 0, 400, 265},
                                           {"live moves end at the same place", S::kUpdate, 5, 35},
                                           {"within the limits", 0, 152, 150},
                                           {"tl-max: 35 more than the first pane had", S::kTopLeftMax, 400, 135}}) {
        S* s = make(c.style);
        drag(s, c.toY);
        EXPECT_EQ(s->getSize().top, c.top) << c.what;
        EXPECT_EQ(first->getSize().bottom, c.top) << c.what;
        EXPECT_EQ(second->getSize().top, c.top + 10) << c.what;
        EXPECT_EQ(s->getStyle() & S::kDragging, 0) << c.what;
        window->removeView(parent);
        parent->release();
    }
}

TEST_F(Separators, MinimumsAreKeptWhenTheParentShrinks)
{
    S* s = make(0);
    struct Case
    {
        int32_t height;
        int32_t top;
    };
    // The second pane is attached to all edges: below 35 it pushes the bar up,
    // until the first pane would fall below its own minimum.
    for (const Case& c : std::vector<Case>{{150, 100}, {140, 95}, {120, 75}, {90, 45}, {70, 45}}) {
        parent->setSize(URect(0, 0, 200, c.height), true);
        EXPECT_EQ(s->getSize().top, c.top) << c.height;
        EXPECT_EQ(first->getSize().bottom, c.top) << c.height;
    }
}

TEST_F(Separators, ARestoredPositionIsTakenOnlyWithinTheLimits)
{
    S* s = make(0);
    FAttributes stored;
    EXPECT_TRUE(s->storeAttributes(stored));
    int32_t position = 0;
    EXPECT_TRUE(stored.getInt32("Position", position));
    EXPECT_EQ(position, 100);
    struct Case
    {
        int32_t position;
        int32_t top;
    };
    for (const Case& c : std::vector<Case>{{100, 100}, {50, 50}, {10, 50}, {-400, 50}, {230, 230}, {5000, 230}}) {
        FAttributes a;
        a.setInt("Position", c.position);
        EXPECT_TRUE(s->restoreAttributes(a));
        EXPECT_EQ(s->getSize().top, c.top) << c.position;
        EXPECT_EQ(second->getSize().top, c.top + 10) << c.position;
    }
    FAttributes none;
    EXPECT_TRUE(s->restoreAttributes(none));
}

// A parent may take the reset over; else the separator returns to where it entered the window.
class ResetTaker : public UView
{
public:
    ResetTaker() : UView(URect(0, 0, 200, 300), FString()) {}
    int32_t answer = 0;
    int32_t heard = 0;
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("Reset Position") && m.getObjectAttribute("Separator"))
            ++heard;
        return answer;
    }
};

TEST_F(Separators, ADoubleClickResets)
{
    auto* taker = new ResetTaker;
    window->addView(taker);
    first = new UView(URect(0, 0, 200, 100), FString());
    second = new UView(URect(0, 110, 200, 300), FString());
    taker->addView(first);
    taker->addView(second);
    auto* s = new S(first, second, S::kVertical | S::kResetDoubleClick, nullptr);
    taker->addView(s);
    EXPECT_EQ(s->getResetPosition(), 100);
    EXPECT_TRUE(s->hasTooltip());
    s->moveBy(40, true);
    UPoint at(100, 2);
    s->getScreenPosition(at);
    for (int32_t answer : {1, 0}) {
        taker->answer = answer;
        UController::resetDoubleClick();
        // Both clicks queued: the first press looks ahead for the second.
        platform::injectMouseMove({at.x, at.y});
        for (int i = 0; i < 2; ++i) {
            platform::injectButton(1, true, {at.x, at.y});
            platform::injectButton(1, false, {at.x, at.y});
        }
        pump();
        EXPECT_EQ(s->getSize().top, answer ? 140 : 100) << answer;
    }
    EXPECT_EQ(taker->heard, 2);
}

} // namespace separatorviewtest
