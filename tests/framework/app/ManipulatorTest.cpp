// Manipulators on the virtual clock with injected input: the phases they
// report, axis lock, clamping, scrolling, Escape, the selection rectangle's
// changes, and the "Size" and "LineManipulation" actions they send.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/app/ToolTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/app/GAction.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GManipulator.h"
#include "framework/app/GSelectManipulator.h"
#include "framework/app/GSelection.h"
#include "framework/app/GViewer.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace manipulatortest {

using toolsupport::ObjectViewer;

class Manipulators : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        controller->addIdleHandler(&script);
        window = new UWindow(URect(40, 40, 340, 280), 0, FString("manipulators"));
        viewer = new ObjectViewer(URect(20, 20, 220, 170));
        window->addView(viewer);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        for (int vk : {platform::VK_LBUTTON, platform::VK_CONTROL, platform::VK_SHIFT, platform::VK_ESCAPE,
                       platform::VK_MENU})
            platform::injectKeyState(vk, false);
        window->close();
        pump();
        toolsupport::dropToolModifierGroups();
        ControllerFixture::TearDown();
    }
    UPoint screen(int32_t x, int32_t y)
    {
        UPoint p(x, y);
        viewer->getScreenPosition(p);
        return p;
    }
    void pointTo(int32_t x, int32_t y)
    {
        const UPoint s = screen(x, y);
        platform::setCursorPos({s.x, s.y});
    }
    std::function<void()> moveTo(int32_t x, int32_t y)
    {
        const UPoint s = screen(x, y);
        return [s] { platform::setCursorPos({s.x, s.y}); };
    }
    static std::function<void()> hold(int vk, bool down)
    {
        return [vk, down] { platform::injectKeyState(vk, down); };
    }
    // Runs the manipulator with the button held from the start point; the
    // steps run that many milliseconds later, the button goes up at `release`.
    bool run(GManipulator* m, int32_t x, int32_t y, std::vector<std::pair<uint32_t, std::function<void()>>> later,
             uint32_t release)
    {
        pointTo(x, y);
        platform::injectKeyState(platform::VK_LBUTTON, release > 0);
        controller->updateModifiers();
        const uint32_t now = platform::tickCount();
        for (auto& step : later)
            step.first += now;
        later.emplace_back(now + release, hold(platform::VK_LBUTTON, false));
        script.steps = std::move(later);
        const bool result = m->manipulate();
        script.steps.clear();
        return result;
    }

    controllertest::IdleScript script;
    UWindow* window = nullptr;
    ObjectViewer* viewer = nullptr;
};

using Trace = std::vector<std::string>;

TEST_F(Manipulators, APressReleasedAtOnceReportsBeginAndEndAtTheStart)
{
    auto* direct = new GDirectManipulator(viewer, UPoint(30, 40), 0, nullptr);
    EXPECT_TRUE(run(direct, 30, 40, {}, 0));
    EXPECT_EQ(viewer->trace, (Trace{"d1 30,40", "d3 30,40"}));
    direct->release();

    viewer->trace.clear();
    auto* select = new GSelectManipulator(viewer, UPoint(30, 40), viewer->getSelection());
    EXPECT_TRUE(run(select, 30, 40, {}, 0));
    EXPECT_EQ(viewer->trace, (Trace{"1 30,40", "3 30,40"}));
    select->release();

    // The line's body runs once before the button is first tested; a
    // zero-length line sends nothing.
    viewer->trace.clear();
    auto* line = new GLineManipulator(viewer, UPoint(30, 40));
    EXPECT_TRUE(run(line, 30, 40, {}, 0));
    EXPECT_EQ(viewer->trace, (Trace{"1 30,40", "2 30,40", "3 30,40"}));
    EXPECT_TRUE(line->perform());
    EXPECT_TRUE(viewer->sent.empty());
    line->release();
}

TEST_F(Manipulators, NullManipulatorsAnswerAsBuilt)
{
    GNullManipulator handled(true), swallowed(false);
    EXPECT_TRUE(handled.perform());
    EXPECT_TRUE(handled.isAnnounced());
    EXPECT_FALSE(swallowed.perform());
    EXPECT_FALSE(swallowed.isAnnounced());
    EXPECT_TRUE(handled.getHandler()->handleManipulator(&handled));
    auto* copy = static_cast<GNullManipulator*>(handled.clone());
    EXPECT_TRUE(copy->getHandler()->handleManipulator(copy));
    copy->setPhase(0);
    EXPECT_FALSE(copy->getHandler()->handleManipulator(copy)); // the copy's own handler, not the source's
    copy->release();
}

TEST_F(Manipulators, AxisLockFollowsCtrl)
{
    struct Case
    {
        const char* what;
        bool ctrlFromStart;
        std::vector<std::pair<uint32_t, std::function<void()>>> steps;
        Trace expected;
    };
    std::vector<Case> cases;
    // Ctrl pressed mid-gesture after a 10 x 10 move: a tie locks vertically,
    // the lock stays while Ctrl is held and goes with it.
    cases.push_back({"pressed mid-gesture", false,
                     {{30, moveTo(60, 60)},
                      {60, hold(platform::VK_CONTROL, true)},
                      {90, moveTo(100, 65)},
                      {120, hold(platform::VK_CONTROL, false)},
                      {150, moveTo(101, 66)}},
                     {"d1 50,50", "d2 60,60", "d2 50,60", "d2 50,65", "d2 100,65", "d2 101,66", "d3 101,66"}});
    // Held from the start: the dominant direction at every step.
    cases.push_back({"held from the start", true,
                     {{30, moveTo(60, 52)}, {60, moveTo(55, 80)}},
                     {"d1 50,50", "d2 60,50", "d2 50,80", "d3 50,80"}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer->trace.clear();
        platform::injectKeyState(platform::VK_CONTROL, c.ctrlFromStart);
        auto* m = new GDirectManipulator(viewer, UPoint(50, 50), GDirectManipulator::kAxisLock, nullptr);
        EXPECT_TRUE(run(m, 50, 50, std::move(c.steps), 200));
        EXPECT_EQ(viewer->trace, c.expected);
        platform::injectKeyState(platform::VK_CONTROL, false);
        m->release();
    }
}

TEST_F(Manipulators, ADirectPointerOutsideIsReportedAtTheVisibleEdge)
{
    // The viewer is 200 x 150; the window clips nothing of it.
    auto* m = new GDirectManipulator(viewer, UPoint(50, 50), 0, nullptr);
    EXPECT_TRUE(run(m, 50, 50, {{30, moveTo(260, -40)}, {60, moveTo(270, -50)}}, 100));
    EXPECT_EQ(viewer->trace, (Trace{"d1 50,50", "d2 200,0", "d3 200,0"}));
    m->release();

    // Free axes are left as they come.
    viewer->trace.clear();
    m = new GDirectManipulator(viewer, UPoint(50, 50), GDirectManipulator::kFreeHorizontal, nullptr);
    EXPECT_TRUE(run(m, 50, 50, {{30, moveTo(260, -40)}}, 100));
    EXPECT_EQ(viewer->trace, (Trace{"d1 50,50", "d2 260,0", "d3 260,0"}));
    m->release();
}

// Counts its calls; taken for a text feedback hook, which a scroll hides and shows again.
class TextHook : public GManipulationHook
{
public:
    explicit TextHook(int32_t* calls) : calls(calls) {}
    TextHook(const TextHook& other) = default;
    bool isTypeOf(const char* name) const override
    {
        return cmNameEquals(name, "GStringFeedbackManipHook") || GManipulationHook::isTypeOf(name);
    }
    CmObject* clone() const override { return new TextHook(*this); }
    void onManipulate(GManipulator*, const UPoint&) override { ++*calls; }
    int32_t* calls;
};

// The viewer lies in no scroll view, so every scroll request fails.
TEST_F(Manipulators, AutoScrollStopsUntilThePointChanges)
{
    auto* m = new GDirectManipulator(viewer, UPoint(50, 50), GDirectManipulator::kAutoScroll | GDirectManipulator::kSnapping,
                                     nullptr);
    int32_t calls = 0;
    m->addHook(new TextHook(&calls));
    // Outside at once, then held still for many steps, then moved.
    EXPECT_TRUE(run(m, 50, 50, {{30, moveTo(250, 60)}, {300, moveTo(260, 70)}}, 400));
    EXPECT_EQ(viewer->trace, (Trace{"d1 50,50", "d2 200,60", "d2 200,70", "d3 200,70"}));
    // Four phase reports, and three tries to scroll (hiding and showing the
    // text each time): once after each change of the reported point, and
    // once more when the change itself came from a failed try.
    EXPECT_EQ(calls, 10);
    // The viewer snaps at every step, and each step waits up to 10 ms for
    // input instead of spinning: 400 ms of holding are some 40 steps.
    EXPECT_NEAR(viewer->snaps, 40, 2);
    m->release();
}

TEST_F(Manipulators, EscapeCancelsSelectionAndSizeGestures)
{
    auto* select = new GSelectManipulator(viewer, UPoint(10, 10), viewer->getSelection());
    EXPECT_FALSE(run(select, 10, 10, {{30, moveTo(80, 80)}, {60, hold(platform::VK_ESCAPE, true)}}, 200));
    EXPECT_EQ(viewer->trace.back(), "3 80,80");
    select->release();
    platform::injectKeyState(platform::VK_ESCAPE, false);

    CmObject* box = viewer->add("box", URect(20, 20, 60, 60));
    for (int32_t options : {GSizeManipulator::kRight, GSizeManipulator::kRight | GSizeManipulator::kEscapeCancels}) {
        auto* size = new GSizeManipulator(viewer, UPoint(59, 40), options, URect(20, 20, 60, 60), URect(0, 0, 200, 150),
                                          box);
        const bool result =
            run(size, 59, 40, {{30, moveTo(90, 40)}, {60, hold(platform::VK_ESCAPE, true)}}, 200);
        EXPECT_EQ(result, !(options & GSizeManipulator::kEscapeCancels)) << options;
        platform::injectKeyState(platform::VK_ESCAPE, false);
        size->release();
    }
}

TEST_F(Manipulators, ASelectionRectangleSelectsOrTogglesWhatItCatches)
{
    CmObject* a = viewer->add("a", URect(20, 20, 40, 40));
    CmObject* b = viewer->add("b", URect(50, 20, 70, 40));
    viewer->add("far", URect(150, 100, 170, 120));
    GSelection* selection = viewer->getSelection();

    // Dragged up and to the left: the band is normalised and catches both.
    auto* m = new GSelectManipulator(viewer, UPoint(80, 50), selection);
    EXPECT_TRUE(run(m, 80, 50, {{30, moveTo(10, 10)}}, 100));
    EXPECT_TRUE(m->perform());
    EXPECT_TRUE(selection->contains(a) && selection->contains(b));
    EXPECT_EQ(selection->count(), 2);
    m->release();

    // With Ctrl the caught objects toggle; exactly one caught gets the focus with 0.
    viewer->trace.clear();
    selection->removeAll();
    selection->add(a);
    m = new GSelectManipulator(viewer, UPoint(10, 10), selection);
    EXPECT_TRUE(run(m, 10, 10, {{30, moveTo(45, 45)}}, 100));
    platform::injectKeyState(platform::VK_CONTROL, true);
    controller->updateModifiers();
    EXPECT_TRUE(m->perform());
    EXPECT_FALSE(selection->contains(a));
    EXPECT_EQ(viewer->trace.back(), "focus a 0");
    m->release();

    // Nothing caught: false, the selection as it was.
    m = new GSelectManipulator(viewer, UPoint(100, 60), selection);
    EXPECT_TRUE(run(m, 100, 60, {{30, moveTo(110, 70)}}, 100));
    EXPECT_FALSE(m->perform());
    EXPECT_EQ(selection->count(), 0);
    m->release();
}

TEST_F(Manipulators, ASizeGestureSendsTheSizeAction)
{
    CmObject* box = viewer->add("box", URect(20, 20, 60, 60));
    CmObject* other = viewer->add("other", URect(20, 80, 70, 100));
    GSelection* selection = viewer->getSelection();
    selection->add(box);
    selection->add(other);

    // The right edge: the pointer's y is ignored and x stays within the limit.
    auto* m = new GSizeManipulator(viewer, UPoint(59, 40), GSizeManipulator::kRight | GSizeManipulator::kSizeSelection,
                                   URect(20, 20, 60, 60), URect(0, 0, 120, 150), box);
    m->addAdditionalObject(other);
    EXPECT_TRUE(run(m, 59, 40, {{30, moveTo(90, 100)}, {60, moveTo(190, 10)}}, 100));
    EXPECT_EQ(viewer->trace, (Trace{"1 59,40", "2 90,40", "2 120,40", "3 120,40"}));
    // Without option 0x80 the rectangle takes the position before clamping.
    EXPECT_EQ(m->getDeltaX(), 130);
    EXPECT_TRUE(m->perform());
    ASSERT_EQ(viewer->sent.size(), 1u);
    // Sorted by name; the uncounted ones are never copied.
    EXPECT_EQ(viewer->sent[0], "Size Additional Objects! MaxSize=0,0,120,150 NewSize=20,20,190,60 "
                               "Object=box! OldSize=20,20,60,60 SizeSelection=1");
    EXPECT_EQ(viewer->cloneNames, "MaxSize NewSize OldSize SizeSelection");
    m->release();

    // An unchanged rectangle sends nothing but answers true; without snapping
    // the viewer is never asked and "No Snapping" goes along.
    viewer->sent.clear();
    viewer->snaps = 0;
    m = new GSizeManipulator(viewer, UPoint(59, 40), GSizeManipulator::kRight | GSizeManipulator::kNoSnapping,
                             URect(20, 20, 60, 60), URect(), box);
    EXPECT_TRUE(run(m, 59, 40, {{30, moveTo(60, 40)}}, 100));
    EXPECT_TRUE(m->perform());
    EXPECT_TRUE(viewer->sent.empty());
    m->release();
    m = new GSizeManipulator(viewer, UPoint(59, 40), GSizeManipulator::kRight | GSizeManipulator::kNoSnapping,
                             URect(20, 20, 60, 60), URect(0, 0, 200, 150), box);
    EXPECT_TRUE(run(m, 59, 40, {{30, moveTo(80, 40)}}, 100));
    EXPECT_TRUE(m->perform());
    EXPECT_EQ(viewer->snaps, 0);
    ASSERT_EQ(viewer->sent.size(), 1u);
    EXPECT_EQ(viewer->sent[0], "Size MaxSize=0,0,200,150 NewSize=20,20,80,60 No Snapping=1 Object=box! "
                               "OldSize=20,20,60,60");
    m->release();
}

TEST_F(Manipulators, CommonPositionUsesTheCommonLimit)
{
    toolsupport::dropToolModifierGroups();
    auto* group = new GEditModifiers("Size Objects");
    gEditModifierPool.add(group);
    group->addModifier("Common Position", 1);
    CmObject* box = viewer->add("box", URect(20, 20, 60, 60));
    auto* m = new GSizeManipulator(viewer, UPoint(59, 40), GSizeManipulator::kRight, URect(20, 20, 60, 60),
                                   URect(0, 0, 200, 150), box);
    m->setCommonLimitRect(URect(0, 0, 100, 150));
    // Shift goes down without a move: the change alone reports a step.
    EXPECT_TRUE(run(m, 59, 40, {{30, moveTo(150, 40)}, {60, hold(platform::VK_SHIFT, true)}}, 100));
    EXPECT_EQ(viewer->trace, (Trace{"1 59,40", "2 150,40", "2 100,40", "3 100,40"}));
    EXPECT_TRUE(GSizeManipulator::isCommonPosition());
    EXPECT_TRUE(m->perform());
    ASSERT_EQ(viewer->sent.size(), 1u);
    EXPECT_EQ(viewer->sent[0], "Size Common Position=1 MaxSize=0,0,100,150 NewSize=20,20,150,60 Object=box! "
                               "OldSize=20,20,60,60");
    m->release();
}

TEST_F(Manipulators, ALineDrawnFromRightToLeftStartsAtItsLeftEnd)
{
    auto* m = new GLineManipulator(viewer, UPoint(150, 100));
    EXPECT_TRUE(run(m, 150, 100, {{30, moveTo(40, 20)}}, 100));
    EXPECT_EQ(m->getStart(), UPoint(40, 20));
    EXPECT_EQ(m->getEnd(), UPoint(150, 100));
    EXPECT_TRUE(m->perform());
    ASSERT_EQ(viewer->sent.size(), 1u);
    EXPECT_EQ(viewer->sent[0], "LineManipulation End=150,100! Start=40,20!");
    EXPECT_EQ(viewer->cloneNames, "");
    m->release();
}

} // namespace manipulatortest
