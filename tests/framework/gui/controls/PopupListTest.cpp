// Popup lists: a string list shown by runPopup, picked with a press and
// release, closed with Esc during a drag, Return without a selection, and a
// second popup refused while one runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/controls/ModalSteps.h"
#include "tests/framework/gui/controls/OpenPopups.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Keys.h"

namespace popuplisttest {

// The scheme sets this metric to 16, and the row positions in the tests are worked out from that.
constexpr int32_t kRowHeightMetric = 7;
// Written as 0xRRGGBB, the form in which the screenshot's pixel is compared.
constexpr uint32_t kSelectFill = 0x3050A0;

// Fixes the row height and the selection colour, so that pointer positions and the pixel check do
// not depend on the system's settings.
class RowScheme : public UScheme
{
public:
    RowScheme()
    {
        // Loaded first: the other way round, the system's metrics could overwrite the fixed row
        // height.
        loadSystemMetrics();
        setMetric(kRowHeightMetric, 16);
        UColor fill;
        fill.setRGB(int32_t(kSelectFill));
        setEntryColor(findColorIndex("listselect"), fill);
    }
};

// Runs a popup from a script. runPopup does not return until the popup closes, so the presses and
// checks happen in timer steps while it runs.
class PopupLists : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new RowScheme;
        UScheme::setDefault(scheme);
        scheme->release();
        // Ten items, six of which show.
        constexpr uint64_t style =
            UMatrixView::kSelect | UMatrixView::kExclusive | UMatrixView::kTypeAhead | UMatrixView::kVScroll;
        // 96 pixels hold six rows of 16, which leaves four of the ten items to scroll to.
        list = new UStringList(URect(0, 0, 120, 96), style, 0);
        for (int32_t i = 0; i < 10; ++i)
            list->addString(("item " + std::to_string(i)).c_str());
        client = new UMatrixPopupClient(list);
    }
    void TearDown() override
    {
        // Injected key states stay until they are changed, so a test that ended with the button or
        // Esc down would disturb the next one.
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_ESCAPE})
            platform::injectKeyState(vk, false);
        // run() clears the timer itself; this catches one that was left running, before the steps
        // it calls are gone.
        if (steps.timer)
            UTimer::stop(steps.timer);
        // The client was built on the list, so it goes first.
        delete client;
        list->release();
        pump();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    // Runs the popup at (200, 150) with one step per 10 ms tick; a last step
    // closes a popup the steps left open, so a fault cannot hang the test.
    bool run(std::vector<std::function<void()>> script, int32_t& item)
    {
        // Added behind the test's own steps, so it comes into play after all of them have run.
        script.push_back(controlstest::closePopupListLeftOpen);
        steps.steps = std::move(script);
        steps.next = 0;
        // Started before runPopup, which blocks: a timer started afterwards would come too late.
        steps.timer = controller->startTimer(&steps, 0, 10);
        int32_t sub = -1;
        const bool chosen = client->runPopup(URect(200, 150, 260, 170), item, sub, 0);
        UTimer::stop(steps.timer);
        steps.timer = nullptr;
        return chosen;
    }
    // A point on a row of the list, on the screen.
    platform::IPoint rowOnScreen(int32_t row)
    {
        // The middle of the row: row 3 lies at y = 3 * 16 + 8 = 56. The point is in the list's
        // coordinates and is converted to the screen while the popup is open.
        UPoint p(30, row * 16 + 8);
        list->getMatrixClient()->getScreenPosition(p);
        return {p.x, p.y};
    }
    // Returns a step instead of moving at once, because the row has its place on the screen only
    // when the popup is up. The row is captured by value, since the step runs later.
    std::function<void()> moveTo(int32_t row)
    {
        return [this, row] {
            const platform::IPoint s = rowOnScreen(row);
            // Both the cursor position and a move event are set, so code that asks for the
            // position and code that handles events see the same point.
            platform::setCursorPos(s);
            platform::injectMouseMove(s);
        };
    }

    controlstest::ModalSteps steps;
    UStringList* list = nullptr;
    UMatrixPopupClient* client = nullptr;
};

TEST_F(PopupLists, APressAndReleaseOnARowChoosesIt)
{
    int32_t item = -1;
    std::vector<int32_t> seen;
    const bool chosen = run({[this] {
                                 ASSERT_NE(nullptr, UPopupListWindow::getCurrent());
                                 EXPECT_STREQ("UPopupWindow", UPopupListWindow::getCurrent()->getClassName());
                                 // The window sits at the anchor's corner, the list at its origin.
                                 EXPECT_EQ(URect(0, 0, 120, 96), list->getSize());
                                 // The second pair of parentheses runs the step now, as part of
                                 // this one.
                                 moveTo(1)();
                             },
                             [this] { platform::injectButton(1, true, rowOnScreen(1)); },
                             [this, &seen] {
                                 // Each step records what the one before it caused: here the press
                                 // on row 1, in the next step the drag to row 3.
                                 seen.push_back(list->getSelectedIndex());
                                 moveTo(3)();
                             },
                             [this, &seen] {
                                 seen.push_back(list->getSelectedIndex());
                                 // The highlight as X shows it in the popup window.
                                 UPoint p(100, 3 * 16 + 8);
                                 // x = 100 is chosen in row 3 for the fill colour; the point is
                                 // converted because the pixel is read from the popup window and
                                 // not from the list.
                                 list->getMatrixClient()->localToWindow(p);
                                 UPopupListWindow* open = UPopupListWindow::getCurrent();
                                 ASSERT_NE(nullptr, open);
                                 EXPECT_EQ(kSelectFill, xscreenshot::pixel(open->getHandle(), p.x, p.y));
                                 platform::injectButton(1, false, rowOnScreen(3));
                             }},
                            item);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(3, item);
    EXPECT_EQ((std::vector<int32_t>{1, 3}), seen);
    EXPECT_EQ(nullptr, UPopupListWindow::getCurrent());
    // After the popup the list has no parent, so it is free to be shown again.
    EXPECT_EQ(nullptr, list->getParent());
}

TEST_F(PopupLists, EscHeldDuringADragClosesThePopupUnanswered)
{
    int32_t item = -1;
    // The button stays down throughout, and Esc is injected as a key state instead of a key event,
    // so the drag itself has to notice it.
    const bool chosen = run({moveTo(2), [this] { platform::injectButton(1, true, rowOnScreen(2)); }, moveTo(4),
                             [] { platform::injectKeyState(platform::VK_ESCAPE, true); }},
                            item);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(nullptr, UPopupListWindow::getCurrent());
    // The variable keeps the last highlighted row; callers act on the answer.
    EXPECT_EQ(4, item);
}

TEST_F(PopupLists, ASecondPopupIsRefusedWhileOneRuns)
{
    UStringList* other = new UStringList(URect(0, 0, 80, 48), UMatrixView::kSelect, 0);
    other->addString("x");
    UMatrixPopupClient second(other);
    int32_t item = -1;
    // Both flags start as true, so the test also fails if the step that sets them never runs.
    bool secondAnswer = true;
    bool secondShown = true;
    const bool chosen = run({[&] {
                                 UPopupListWindow* first = UPopupListWindow::getCurrent();
                                 int32_t i = 0, s = 0;
                                 // Called from inside the first popup's loop. It must return at
                                 // once; if it opened a loop of its own, the first popup would
                                 // have to wait.
                                 secondAnswer = second.runPopup(URect(10, 10, 20, 20), i, s, 0);
                                 secondShown = other->getParent() != nullptr;
                                 // The refusal must leave the first popup as the current one, so
                                 // Esc in the next step closes that one.
                                 EXPECT_EQ(first, UPopupListWindow::getCurrent());
                             },
                             [this] { key(platform::VK_ESCAPE); }},
                            item);
    EXPECT_FALSE(secondAnswer);
    EXPECT_FALSE(secondShown);
    EXPECT_FALSE(chosen);
    other->release();
}

TEST_F(PopupLists, ReturnChoosesTheSelectedRowAndWithoutOneLeavesThePopupOpen)
{
    int32_t item = -1;
    bool openAfterReturn = false;
    // The first Return finds no selection. The next step can look at the popup only if it is still
    // open, then selects row 5 and presses Return again.
    const bool chosen = run({[this] { key(platform::VK_RETURN); },
                             [&] {
                                 openAfterReturn = UPopupListWindow::getCurrent() != nullptr;
                                 list->selectRow(5);
                                 key(platform::VK_RETURN);
                             }},
                            item);
    EXPECT_TRUE(openAfterReturn);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(5, item);
}

// Notes the time of every change of the list's scroll position.
class ScrollSampler : public IIdleHandler
{
public:
    // Starts from the present position, so the first time noted is that of a real change. Set the
    // scroll position before making one.
    explicit ScrollSampler(UScrollView* view) : view(view), last(view->getScrollY()) {}
    void onIdle() override
    {
        if (view->getScrollY() == last)
            return;
        last = view->getScrollY();
        times.push_back(platform::tickCount());
    }
    UScrollView* view;
    int32_t last;
    std::vector<uint32_t> times;
};

TEST_F(PopupLists, DraggingBelowTheListScrollsFasterFurtherAway)
{
    // Sixty rows, 54 of them hidden: about 300 ms at the faster rate, with more than 5 ms a row,
    // give at most some 50 steps, so the end of the list does not cut the measurement short.
    for (int32_t i = 10; i < 60; ++i)
        list->addString(("item " + std::to_string(i)).c_str());
    struct Case
    {
        int32_t below, interval;
    };
    for (const Case& c : {Case{25, 75}, Case{70, 5}}) {
        SCOPED_TRACE(c.below);
        // Back to the top before the sampler is made, since the sampler takes the current position
        // as its start.
        list->setScrollY(0);
        ScrollSampler sampler(list);
        controller->addIdleHandler(&sampler);
        int32_t item = -1;
        auto below = [this, &c] {
            // Measured from the list's lower edge: 25 below a height of 96 is y = 121.
            UPoint p(30, list->getHeight() + c.below);
            list->getScreenPosition(p);
            platform::setCursorPos({p.x, p.y});
            platform::injectMouseMove({p.x, p.y});
        };
        std::vector<std::function<void()>> script = {[this] { platform::injectButton(1, true, rowOnScreen(1)); },
                                                      below};
        // About 300 ms of dragging, then Esc.
        for (int32_t i = 0; i < 30; ++i)
            script.push_back([] {});
        // Follows 30 empty steps of 10 ms each, during which the pointer rests and the scrolling
        // goes on by itself.
        script.push_back([] { platform::injectKeyState(platform::VK_ESCAPE, true); });
        run(script, item);
        // Both states are cleared before the next case, whose popup would otherwise find Esc
        // already down and close.
        platform::injectKeyState(platform::VK_ESCAPE, false);
        platform::injectKeyState(platform::VK_LBUTTON, false);
        // The sampler ends with this pass of the loop, so it is taken off before the assertion
        // below can leave the test.
        controller->removeIdleHandler(&sampler);
        ASSERT_GE(sampler.times.size(), 3u);
        // One row a step: the scroll unit is the row.
        for (size_t i = 1; i < sampler.times.size(); ++i) {
            // Unsigned subtraction gives the right gap even when the tick count wraps between two
            // samples.
            const uint32_t gap = sampler.times[i] - sampler.times[i - 1];
            EXPECT_GT(gap, uint32_t(c.interval)) << i;
            // The 15 ms allow for the grain of the timer and the idle steps: the gaps may be 76 to
            // 90 ms at 25 pixels and 6 to 20 ms at 70.
            EXPECT_LE(gap, uint32_t(c.interval + 15)) << i;
        }
    }
}

TEST_F(PopupLists, OtherKeysGoToTheListBehindItsScrollBar)
{
    list->addString("zeta");
    // The bar must exist for the test to mean anything: the keys have to reach the list and not
    // stop at the bar.
    ASSERT_NE(nullptr, list->getVerticalBar());
    int32_t item = -1;
    const bool chosen = run({[this] { key('Z'); }, [this] { key(platform::VK_RETURN); }}, item);
    EXPECT_TRUE(chosen);
    // "zeta" is the eleventh item, index 10, and the only one that begins with z, so typing Z
    // selects it and Return chooses it.
    EXPECT_EQ(10, item);
}

} // namespace popuplisttest
