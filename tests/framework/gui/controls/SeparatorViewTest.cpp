// Separators: where construction puts the bar and the panes, drag limits with
// injected input on the virtual clock, minimums kept when the parent shrinks,
// a restored position taken only within the drag limits, the reset, and the
// drag image as X shows it.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/controls/PictureTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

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

class Separators : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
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
        PlainSchemeFixture::TearDown();
    }
    // Two panes stacked 10 apart in a 200 x 300 parent; patterned ones show
    // every pixel out of place.
    S* make(int32_t style, bool patterned = false)
    {
        parent = new UView(URect(0, 0, 200, 300), FString());
        window->addView(parent);
        auto pane = [patterned](const URect& r) {
            return patterned ? new picturetest::PatternView(r) : new UView(r, FString());
        };
        first = pane(URect(0, 0, 200, 100));
        second = pane(URect(0, 110, 200, 300));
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
        std::vector<std::pair<uint32_t, std::function<void()>>> steps;
        steps.emplace_back(20, moveTo(toY));
        press(s, std::move(steps), 60);
    }
    // The steps run that many milliseconds after the press; the button goes up at `release`.
    void press(S* s, std::vector<std::pair<uint32_t, std::function<void()>>> later, uint32_t release)
    {
        UPoint at(100, 2);
        s->getScreenPosition(at);
        platform::setCursorPos({at.x, at.y});
        platform::injectKeyState(platform::VK_LBUTTON, true);
        const uint32_t now = platform::tickCount();
        for (auto& step : later)
            step.first += now;
        later.emplace_back(now + release, [] { platform::injectKeyState(platform::VK_LBUTTON, false); });
        script.steps = std::move(later);
        s->onMouseDown(UPoint(100, 2));
        script.steps.clear();
    }
    std::function<void()> moveTo(int32_t y)
    {
        UPoint target(100, y);
        window->getScreenPosition(target);
        return [target] { platform::setCursorPos({target.x, target.y}); };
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

TEST_F(Separators, TheDragImageFollowsTheMouseAndLeavesNoTrace)
{
    constexpr uint32_t kImage = 0x787878; // standard grey 120
    S* s = make(0, true);
    const platform::IRect area{0, 0, 200, 300};
    auto shot = [&] { return xscreenshot::shown(window->getHandle(), area, [this] { pump(); }); };
    const platform::Bitmap before = shot();
    // During the drag the loop runs: read X without handling the queue.
    std::vector<platform::Bitmap> during;
    auto keep = [&] { during.push_back(xscreenshot::shown(window->getHandle(), area)); };
    // Down to 150, below the lower pane's minimum (clamped to 265), back to where it started.
    std::vector<std::pair<uint32_t, std::function<void()>>> steps;
    for (int32_t y : {152, 400, 102}) {
        steps.emplace_back(uint32_t(steps.size() * 20 + 20), moveTo(y));
        steps.emplace_back(uint32_t(steps.size() * 20 + 20), keep);
    }
    press(s, std::move(steps), 140);
    ASSERT_EQ(during.size(), 3u);
    const int32_t tops[] = {150, 265, 100};
    for (size_t i = 0; i < during.size(); ++i) {
        // The bar's rectangle shows grey where the image is; every other
        // pixel, the bar left at its place included, is as before the drag.
        int32_t wrong = 0;
        for (int32_t y = 0; y < 300; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const bool image = y >= tops[i] && y < tops[i] + 10;
                const uint32_t want = image ? kImage : before.at(x, y) & 0xFFFFFF;
                if ((during[i].at(x, y) & 0xFFFFFF) != want && wrong++ < 3)
                    ADD_FAILURE() << "image at " << tops[i] << ": pixel " << x << "," << y << std::hex << " is "
                                  << during[i].at(x, y) << " instead of " << want;
            }
        EXPECT_EQ(wrong, 0) << "image at " << tops[i];
    }
    // Back where it began: nothing moved, and the pixels under the image came back exactly.
    EXPECT_EQ(s->getSize().top, 100);
    EXPECT_TRUE(shot() == before);

    // A drag that ends elsewhere moves the bar once, at the release.
    drag(s, 152);
    EXPECT_EQ(s->getSize().top, 150);
    EXPECT_EQ(first->getSize().bottom, 150);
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
