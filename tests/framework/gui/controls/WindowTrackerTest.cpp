// Frameless windows moved by their client area and resized by their edges and
// by size handles, with injected input on the virtual clock; the rectangles
// are read back from X.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/framework/gui/controls/IdleScript.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/USizeHandle.h"
#include "framework/gui/controls/UWindowTracker.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UDesktop.h"
#include "platform/gui/Keys.h"

namespace windowtrackertest {

// Resizing by the edges needs the first two flags and moving by the client area the third. Tests
// leave out one of them to see that ability go.
constexpr int32_t kFrameless = UWindow::kNoFrame | UWindow::kSizable | UWindow::kClientMovable;

// Counts what the window tells about sizing.
class SizeLog : public UDocWindow
{
public:
    SizeLog(const URect& r, int32_t style) : UDocWindow(r, style, FString("tracked")) {}
    // Counts first and then calls the base class, so that the window's own handling still runs.
    // onSizeEnd does the same.
    void onSizeStart() override
    {
        ++starts;
        UDocWindow::onSizeStart();
    }
    void onSizeEnd() override
    {
        ++ends;
        UDocWindow::onSizeEnd();
    }
    int32_t starts = 0;
    int32_t ends = 0;
};

using Steps = std::vector<std::pair<uint32_t, std::function<void()>>>;

// Gives each test a controller with a tracker, an idle script that feeds input while a resize loop
// holds the thread, and a list of the windows to close at the end.
class Tracker : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        controller->addIdleHandler(&script);
        // Made after the base SetUp because the tracker puts itself into the controller. The
        // fixture owns this reference.
        tracker = static_cast<UWindowTracker*>(UWindowTracker::create());
    }
    void TearDown() override
    {
        controller->removeIdleHandler(&script);
        // Key states are shared by the whole process. The Escape test ends with the left button
        // still down, which would leak into the next test.
        for (int32_t vk : {platform::VK_LBUTTON, platform::VK_RBUTTON, platform::VK_ESCAPE})
            platform::injectKeyState(vk, false);
        // The list must hold open windows only. A test that closes a window itself also pops it,
        // or it would be closed a second time here.
        for (UWindow* w : windows)
            w->close();
        pump();
        // Null when a test has released the tracker itself.
        if (tracker)
            tracker->release();
        ControllerFixture::TearDown();
    }
    // 200 by 100 at 100, 100 on the screen.
    SizeLog* open(int32_t style = kFrameless)
    {
        auto* w = new SizeLog(URect(100, 100, 300, 200), style);
        w->show();
        pump();
        windows.push_back(w);
        return w;
    }
    // The window's outer rectangle as X has it.
    URect shown(UWindow* w)
    {
        // Lets the window system handle what is queued, so the rectangle read below is the one
        // after the latest change.
        pump();
        Display* d = xscreenshot::display();
        if (!d) {
            ADD_FAILURE() << "no display (run under xvfb-run)";
            return URect();
        }
        // Waits until the server has worked through the requests sent on this connection before
        // the geometry is asked for.
        XSync(d, False);
        const Window xw = Window(platform::nativeWindow(w->getHandle()));
        XWindowAttributes a{};
        XGetWindowAttributes(d, xw, &a);
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent window. Translating the window's
        // 0, 0 to the root gives the screen position whoever the parent is.
        XTranslateCoordinates(d, xw, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        return URect(x, y, x + a.width, y + a.height);
    }
    static UPoint onScreen(UView* v, UPoint p) { return v->getScreenPosition(p); }
    static std::function<void()> moveTo(UPoint screen)
    {
        return [screen] { platform::setCursorPos({screen.x, screen.y}); };
    }
    // A left press at the window's point; the steps run at their times while a loop holds the thread.
    void press(UWindow* w, UPoint at, Steps later = {}, int32_t button = 1)
    {
        const UPoint s = onScreen(w, at);
        platform::setCursorPos({s.x, s.y});
        const uint32_t start = platform::tickCount();
        // Callers give times in milliseconds after the press, and the script compares with the
        // tick count: a step at 40 becomes start + 40.
        for (auto& step : later)
            step.first += start;
        script.steps = std::move(later);
        platform::injectButton(button, true, {s.x, s.y});
        pump();
        // Drops steps that were not reached, such as the button release after Escape has ended the
        // loop, so they cannot run in a later press.
        script.steps.clear();
    }
    // Drags an edge of the window from the point by the distance and lets go.
    void dragEdge(UWindow* w, UPoint at, UPoint by, Steps extra = {})
    {
        // Worked out once, before the drag. Dragging the left or top edge moves the window's
        // origin, and a later conversion would give another point.
        const UPoint s = onScreen(w, at);
        // Goes half way at 20 and the full distance at 40, so the window is sized more than once
        // in a drag. Extra steps with times between 40 and 100 see the final size while the loop
        // still runs.
        Steps steps{{20, moveTo(UPoint(s.x + by.x / 2, s.y + by.y / 2))}, {40, moveTo(UPoint(s.x + by.x, s.y + by.y))}};
        for (auto& e : extra)
            steps.push_back(std::move(e));
        // Lets go at the point of the last move, so that the release itself does not change the
        // size.
        steps.emplace_back(100, [s, by] { platform::injectButton(1, false, {s.x + by.x, s.y + by.y}); });
        press(w, at, std::move(steps));
    }
    static platform::CursorHandle system(int32_t id) { return platform::loadSystemCursor(id); }

    controllertest::IdleScript script;
    UWindowTracker* tracker = nullptr;
    std::vector<UWindow*> windows;
};

// The border is 5 pixels wide. In a width of 200, x = 2 is in the left zone and 5 no longer is,
// while 195 is still inside and 196 is in the right zone. Results are -1 for left or top, 1 for
// right or bottom and 0 for neither.
TEST_F(Tracker, EdgeZonesOfA200By100WindowShowTheirResizeCursors)
{
    UWindow* w = open();
    ASSERT_EQ(w->getWidth(), 200);
    ASSERT_EQ(w->getHeight(), 100);
    struct Case
    {
        UPoint at;
        int32_t horizontal, vertical;
        int32_t cursor; // 0: none
    };
    const Case cases[] = {
        {{2, 50}, -1, 0, platform::IDC_SIZEWE},    {{198, 50}, 1, 0, platform::IDC_SIZEWE},
        {{100, 2}, 0, -1, platform::IDC_SIZENS},   {{100, 98}, 0, 1, platform::IDC_SIZENS},
        {{198, 98}, 1, 1, platform::IDC_SIZENWSE}, {{2, 2}, -1, -1, platform::IDC_SIZENWSE},
        {{2, 98}, -1, 1, platform::IDC_SIZENESW},  {{198, 2}, 1, -1, platform::IDC_SIZENESW},
        {{100, 50}, 0, 0, 0},                      {{5, 5}, 0, 0, 0},
        {{195, 95}, 0, 0, 0},                      {{196, 96}, 1, 1, platform::IDC_SIZENWSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y);
        // Starts from a value that is no valid answer, so a 0 in the result shows that getZones
        // writes both outputs even when the point is in no zone.
        int32_t h = 7, v = 7;
        tracker->getZones(w, c.at, h, v);
        EXPECT_EQ(h, c.horizontal);
        EXPECT_EQ(v, c.vertical);
        // Through the controller, as the mouse moves over the window.
        const UPoint s = onScreen(w, c.at);
        platform::setCursorPos({s.x, s.y});
        controller->updateMouseOver(s);
        // The cursor is read back after the controller's own mouse handling, so this covers the
        // way from controller to tracker. The direct call to adjustCursor below covers its result.
        EXPECT_EQ(platform::getCursor(), system(c.cursor ? c.cursor : platform::IDC_ARROW));
        EXPECT_EQ(tracker->adjustCursor(w, c.at), c.cursor != 0);
    }
}

// Each window fails one condition: the first has a frame, the second is not sizable and the third
// is maximized.
TEST_F(Tracker, OnlySizableFramelessWindowsThatAreNotMaximizedShowEdges)
{
    UWindow* framed = open(UWindow::kSizable | UWindow::kClientMovable);
    UWindow* fixed = open(UWindow::kNoFrame | UWindow::kClientMovable);
    UWindow* maximized = open(kFrameless | UWindow::kMaximize);
    maximized->setMaximized(true);
    pump();
    ASSERT_TRUE(maximized->isMaximized());
    for (UWindow* w : {framed, fixed, maximized}) {
        EXPECT_FALSE(tracker->canResize(w));
        EXPECT_FALSE(tracker->adjustCursor(w, UPoint(2, 2)));
    }
    // A frame rules out resizing by the tracker but not moving by the client area. Being maximized
    // rules out both.
    EXPECT_TRUE(tracker->canMove(framed));
    EXPECT_FALSE(tracker->canMove(maximized));
}

// The press is 100, 50 inside the window, and that offset is kept for the whole move. With the
// mouse at 260, 190 the corner is at 160, 140.
TEST_F(Tracker, DraggingTheClientAreaMovesTheWindowAlsoPastTheScreensEdge)
{
    UWindow* w = open();
    press(w, UPoint(100, 50)); // the screen point 200, 150
    EXPECT_TRUE(tracker->isMoving());
    // Capture keeps the mouse moves coming to this window when the pointer is outside it.
    EXPECT_EQ(platform::getCapture(), w->getHandle());
    platform::injectMouseMove({260, 190});
    EXPECT_EQ(shown(w), URect(160, 140, 360, 240));
    // Held over the screen's top left corner the window hangs off it by the grip's offset.
    platform::injectMouseMove({-40, -30});
    // The result is that of a pointer at 0, 0, not at -40, -30: the pointer stops at the screen's
    // corner, and 0 - 100 and 0 - 50 give the new origin.
    EXPECT_EQ(shown(w), URect(-100, -50, 100, 50));
    platform::injectButton(1, false, {0, 0});
    pump();
    EXPECT_FALSE(tracker->isMoving());
    EXPECT_EQ(platform::getCapture(), nullptr);
    platform::injectMouseMove({300, 300});
    EXPECT_EQ(shown(w), URect(-100, -50, 100, 50)) << "moves after the release leave it";
}

TEST_F(Tracker, PressesThatNeitherMoveNorResize)
{
    struct Case
    {
        const char* what;
        int32_t style;
        bool maximized, disabled;
        int32_t button;
    };
    const Case cases[] = {
        {"the right button", kFrameless, false, false, 3},
        {"a disabled tracker", kFrameless, false, true, 1},
        {"not clientmovable", UWindow::kNoFrame | UWindow::kSizable, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UWindow* w = open(c.style);
        const URect before = shown(w);
        // disable() and enable() return whether the tracker was enabled before the call, hence
        // true here and, further down, false for this case alone.
        if (c.disabled)
            EXPECT_TRUE(tracker->disable());
        press(w, UPoint(100, 50), {}, c.button);
        EXPECT_FALSE(tracker->isMoving());
        platform::injectMouseMove({400, 400});
        // Lifts the button again, so the next case starts with no button down.
        platform::injectButton(c.button, false, {400, 400});
        EXPECT_EQ(shown(w), before);
        // Also turns the tracker on again for the next case.
        EXPECT_EQ(tracker->enable(), !c.disabled);
        w->close();
        pump();
        windows.pop_back();
    }
}

// Disabling stops moves but not resizes. The right edge goes from 300 to 340, and the 10 pixels
// downwards have no effect because the grip is in no vertical zone.
TEST_F(Tracker, ADisabledTrackerStillResizesByTheEdges)
{
    SizeLog* w = open();
    tracker->disable();
    dragEdge(w, UPoint(198, 50), UPoint(40, 10));
    EXPECT_EQ(shown(w), URect(100, 100, 340, 200));
    EXPECT_EQ(w->starts, 1);
    EXPECT_EQ(w->ends, 1);
}

// The side cases also drag a little along the edge, and that part must be ignored. For "left" the
// distance is -30, 7: the left edge goes from 100 to 70 and the top stays at 100.
TEST_F(Tracker, EachBorderAndCornerMovesItsOwnEdges)
{
    struct Case
    {
        const char* what;
        UPoint at, by;
        URect expected;
    };
    const Case cases[] = {
        {"left", {2, 50}, {-30, 7}, {70, 100, 300, 200}},
        {"right", {198, 50}, {30, 7}, {100, 100, 330, 200}},
        {"top", {100, 2}, {5, -20}, {100, 80, 300, 200}},
        {"bottom", {100, 98}, {5, 20}, {100, 100, 300, 220}},
        {"top left", {2, 2}, {-30, -20}, {70, 80, 300, 200}},
        {"top right", {198, 2}, {30, -20}, {100, 80, 330, 200}},
        {"bottom left", {2, 98}, {-30, 20}, {70, 100, 300, 220}},
        {"bottom right", {198, 98}, {30, 20}, {100, 100, 330, 220}},
        {"right, shrinking", {198, 50}, {-50, 0}, {100, 100, 250, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SizeLog* w = open();
        platform::CursorHandle during = nullptr;
        // Picks the cursor from the grip: x = 100 is the top or bottom edge and y = 50 the left or
        // right one. For corners both comparisons agree at the top left and bottom right. At 198,
        // 2 they differ, which gives the other diagonal.
        const int32_t cursor = c.at.x == 100 ? platform::IDC_SIZENS
                               : c.at.y == 50 ? platform::IDC_SIZEWE
                               : (c.at.x < 100) == (c.at.y < 50) ? platform::IDC_SIZENWSE
                                                                 : platform::IDC_SIZENESW;
        // Reads the cursor at 60, after the last move and before the release, while the resize
        // loop still runs.
        dragEdge(w, c.at, c.by, {{60, [&] { during = platform::getCursor(); }}});
        EXPECT_EQ(shown(w), c.expected);
        // The window's own idea of its rectangle must agree with the one X reports.
        EXPECT_EQ(w->getSize(), c.expected);
        EXPECT_EQ(during, system(cursor)) << "the resize cursor shows while dragging";
        // The mouse stays over the moved edge; the arrow comes back once it leaves.
        EXPECT_EQ(platform::getCursor(), system(cursor));
        const UPoint middle = onScreen(w, UPoint(w->getWidth() / 2, w->getHeight() / 2));
        platform::setCursorPos({middle.x, middle.y});
        // Moving the pointer is not enough for the check. The controller has to be told, as that
        // is where the tracker gets to choose the cursor.
        controller->updateMouseOver(middle);
        EXPECT_EQ(platform::getCursor(), system(platform::IDC_ARROW));
        EXPECT_EQ(w->starts, 1);
        EXPECT_EQ(w->ends, 1);
        EXPECT_FALSE(tracker->isMoving()) << "a resize is no move";
        w->close();
        pump();
        windows.pop_back();
    }
}

// For "left past the minimum" the width would shrink from 200 to 100. The limit is 150, so the
// left edge stops at 300 - 150 = 150. For "bottom right past the maximum" the edges stop at 100 +
// 260 = 360 and 100 + 150 = 250.
TEST_F(Tracker, TheMovingEdgeStopsAtTheSizeLimitsAndTheOppositeEdgeStays)
{
    struct Case
    {
        const char* what;
        UPoint at, by;
        URect expected;
    };
    // Minimum 150 by 60, maximum 260 by 150.
    const Case cases[] = {
        {"left past the minimum", {2, 50}, {100, 0}, {150, 100, 300, 200}},
        {"left past the maximum", {2, 50}, {-100, 0}, {40, 100, 300, 200}},
        {"right past the minimum", {198, 50}, {-100, 0}, {100, 100, 250, 200}},
        {"top past the minimum", {100, 2}, {0, 60}, {100, 140, 300, 200}},
        {"bottom right past the maximum", {198, 98}, {100, 100}, {100, 100, 360, 250}},
        {"top left past both minimums", {2, 2}, {90, 70}, {150, 140, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UWindow* w = open();
        // The rectangle is used as four numbers and not as a place: left and top are the smallest
        // width and height, right and bottom the largest.
        w->setSizeLimits(URect(150, 60, 260, 150));
        pump();
        dragEdge(w, c.at, c.by);
        EXPECT_EQ(shown(w), c.expected);
        w->close();
        pump();
        windows.pop_back();
    }
}

// The top left corner goes by -40, -30 to 60, 70 before Escape puts it back. Both sizes are
// checked, since without the first a resize that never began would pass too.
TEST_F(Tracker, EscapeRestoresTheRectangleTheResizeBeganWith)
{
    SizeLog* w = open();
    URect during;
    const UPoint s = onScreen(w, UPoint(2, 2));
    press(w, UPoint(2, 2),
          {{20, moveTo(UPoint(s.x - 40, s.y - 30))},
           {40, [&] { during = w->getSize(); }},
           {60, [] { platform::injectKeyState(platform::VK_ESCAPE, true); }},
           {100, [] { platform::injectButton(1, false, {0, 0}); }}});
    platform::injectKeyState(platform::VK_ESCAPE, false);
    EXPECT_EQ(during, URect(60, 70, 300, 200));
    EXPECT_EQ(shown(w), URect(100, 100, 300, 200));
    // A cancelled resize still reports its end, so each start has its matching end.
    EXPECT_EQ(w->ends, 1);
    EXPECT_TRUE(platform::getAsyncKeyState(platform::VK_LBUTTON) & 0x8000)
        << "Escape ends the loop before the button goes up";
}

// The handle is gripped in its middle, 192, 92 for the corner one. Its zone numbers say which
// edges follow, so the left handle ignores the 15 pixels downwards.
TEST_F(Tracker, ASizeHandleResizesItsWindowByItsZones)
{
    struct Case
    {
        const char* what;
        URect handle;
        int32_t horizontal, vertical;
        UPoint by;
        URect expected;
        int32_t cursor;
    };
    const Case cases[] = {
        {"bottom right corner", {185, 85, 200, 100}, 1, 1, {40, 30}, {100, 100, 340, 230}, platform::IDC_SIZENWSE},
        {"left side", {0, 40, 10, 60}, -1, 0, {-20, 15}, {80, 100, 300, 200}, platform::IDC_SIZEWE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Not sizable by its edges: only the handle sizes it.
        UWindow* w = open(UWindow::kNoFrame);
        auto* handle = new USizeHandle(c.handle, c.horizontal, c.vertical);
        EXPECT_TRUE(handle->isTypeOf("UView"));
        EXPECT_TRUE(handle->getName().isEmpty());
        // The window takes the view over. The test does not release it.
        w->addView(handle);
        pump();
        const UPoint inside((c.handle.left + c.handle.right) / 2, (c.handle.top + c.handle.bottom) / 2);
        // Entering the handle is enough to set its cursor. No edge zone is involved, as the window
        // is not sizable.
        EXPECT_TRUE(handle->onMouseEnter(UPoint(1, 1)));
        EXPECT_EQ(platform::getCursor(), system(c.cursor));
        dragEdge(w, inside, c.by);
        EXPECT_EQ(shown(w), c.expected);
        w->close();
        pump();
        windows.pop_back();
    }
}

TEST_F(Tracker, WithoutATrackerASizeHandleTakesThePressAndDoesNothing)
{
    tracker->release(); // takes itself out of the controller
    // Keeps TearDown from releasing the tracker a second time.
    tracker = nullptr;
    EXPECT_EQ(controller->getWindowTracker(), nullptr);
    UWindow* w = open();
    auto* handle = new USizeHandle(URect(185, 85, 200, 100), 1, 1);
    w->addView(handle);
    pump();
    // The handle still says it took the event, but with no tracker the cursor is left as it was.
    EXPECT_TRUE(handle->onMouseEnter(UPoint(1, 1)));
    EXPECT_NE(platform::getCursor(), system(platform::IDC_SIZENWSE));
    // Neither the handle nor the window's own edges or client area do anything.
    for (UPoint at : {UPoint(192, 92), UPoint(2, 50), UPoint(100, 50)}) {
        // No steps are given: without a tracker no resize loop starts, so the press returns even
        // on an edge.
        press(w, at);
        platform::injectMouseMove({400, 400});
        platform::injectButton(1, false, {400, 400});
        EXPECT_EQ(shown(w), URect(100, 100, 300, 200));
    }
}

TEST(WindowTrackerStartup, TheApplicationMakesTheControllersTracker)
{
    platform::setTestMode(true);
    {
        testsupport::TempHome home;
        // The process id keeps the application names of test processes running side by side apart.
        UApplication app(UController::kWindowMode, ("TrackerTest" + std::to_string(getpid())).c_str(), false);
        CmObject* made = app.createWindowPlacement();
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->isTypeOf("CmObject"));
        auto* tracker = static_cast<UWindowTracker*>(made);
        EXPECT_EQ(UController::getInstance()->getWindowTracker(), tracker);
        EXPECT_TRUE(tracker->isEnabled());
        EXPECT_FALSE(tracker->isMoving());
        EXPECT_EQ(tracker->getBorderSize(), UPoint(5, 5));
        // The caller owns what createWindowPlacement returns, and this one release is enough to
        // take the tracker out of the controller.
        made->release();
        EXPECT_EQ(UController::getInstance()->getWindowTracker(), nullptr);
    }
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace windowtrackertest
