/*
 * Drives a controller, its windows and its desktop with injected input and a virtual clock, and
 * checks what views, timers and services report. The usual path is to build a window, show it,
 * pump once, inject input, pump again and then read the outcome. Views, timer targets and a window
 * procedure append to one shared trace, so a test can compare the order of calls as well as their
 * content. Injected input reaches the views when pump hands it out, which lets a test queue
 * several things before the first is handled. The hand-over and embedding tests go through a real
 * X server and so wait against real deadlines, and the crash test runs its loop in a child
 * process.
 */
#include <gtest/gtest.h>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/StateDeadline.h"
#include "framework/core/FException.h"

#include "ControllerTestSupport.h"

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/Crash.h"
#include "platform/Registry.h"
#include "platform/gui/Keys.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

// Stands at file scope because the views and the plain window procedure catcher have no pointer to
// the fixture. It outlives a test, so it has to be emptied between tests.
std::vector<std::string> events;

// A focusable rectangle that writes its key presses and focus changes to the trace under its own
// name. The paint tests use it too, as a plain patch of colour.
class KeyView : public UView
{
public:
    // Channels run up to 0xFFFF: a red of 0xFFFF is read back from the window as 255.
    UColor color;
    KeyView(const URect& r, const char* n, UColor c) : UView(r, FString(n)), color(c) { setFocusable(true); }
    bool draw(const URect& update) override
    {
        // Coordinates start at the view's own corner, not the window's. The black bar is inset by
        // 2: in a view 80 wide and 60 high it covers x 2 to 6 and y 2 to 58, so a pixel probe for
        // the colour has to stay clear of it.
        UDrawPort port(this);
        port.setBrush(UBrush(color));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        port.setBrush(UBrush(UColor(0, 0, 0)));
        port.fillRect(URect(2, 2, 6, getHeight() - 2));
        return UView::draw(update);
    }
    // Takes the press without asking for the focus. The focus test relies on the click itself
    // making this the focus view.
    bool onMouseDown(const UPoint&) override { return true; }
    bool onKeyDown(const UKeyCode& key) override
    {
        // A key without a character is written as '-', since a zero character would put a NUL into
        // the string. The letter A gives "b down 145 a" in view b.
        events.push_back(std::string(getName().text()) + " down " + std::to_string(key.code) + " " +
                         std::string(1, char(key.character ? key.character : '-')));
        return key.code != 2; // Tab goes on to focus navigation
    }
    void focusIn() override { events.push_back(std::string(getName().text()) + " in"); }
    void focusOut() override { events.push_back(std::string(getName().text()) + " out"); }
};

class EventLoop : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // Without this the trace of an earlier test would stand in front of this one's.
        events.clear();
        ControllerFixture::SetUp();
    }
};

TEST_F(EventLoop, KeysGoToTheFocusViewAndTabMovesTheFocus)
{
    // View a is added before b, so b is the last in the focus order and Tab from it has to wrap
    // round to a.
    auto* window = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("keys"));
    auto* a = new KeyView(URect(10, 10, 60, 40), "a", UColor(0xFFFF, 0, 0));
    auto* b = new KeyView(URect(80, 10, 130, 40), "b", UColor(0, 0xFFFF, 0));
    window->addView(a);
    window->addView(b);
    ASSERT_TRUE(window->show());
    pump();
    // A primary click on b makes it the focus view.
    platform::IPoint p = platform::clientToScreen(window->getHandle(), {90, 20});
    // The client point (90, 20) lies inside b, which spans 80 to 130 across and 10 to 40 down.
    platform::injectButton(1, true, p);
    platform::injectButton(1, false, p);
    pump();
    EXPECT_EQ(controller->getFocusView(), b);
    // Drops what the click itself logged, so that the comparison below covers the keys alone.
    events.clear();
    platform::injectKey('A', true);
    platform::injectKey('A', false);
    platform::injectKey(platform::VK_TAB, true);
    platform::injectKey(platform::VK_TAB, false);
    pump();
    // The focus view sees Tab first, as code 2, and declines it by answering false; only then does
    // the focus leave b and enter a. Key releases leave no entry because KeyView does not override
    // a handler for them.
    EXPECT_EQ(events, (std::vector<std::string>{"b down 145 a", "b down 2 \t", "b out", "a in"}));
    EXPECT_EQ(controller->getFocusView(), a);
    window->close(); // closing gives up the window's own reference
}

// The modifiers a view reads at a press, as the controller has them then.
class PressView : public UView
{
public:
    explicit PressView(const URect& r) : UView(r, FString("press")) {}
    bool onMouseDown(const UPoint&) override
    {
        UController* c = UController::getInstance();
        // A missing controller is recorded as -1, which matches none of the expected values and so
        // fails the comparison instead of passing as "no modifiers".
        seen.push_back(c ? c->getModifiers() : -1);
        return true;
    }
    std::vector<int32_t> seen;
};

// A press handed out after the keys queued behind it have moved their
// modifiers (a busy loop, a slow machine) keeps the modifiers it was made with.
TEST_F(EventLoop, APressKeepsTheModifiersItWasMadeWithWhenKeysBehindItMoveThem)
{
    auto* window = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("press"));
    auto* view = new PressView(URect(10, 10, 110, 60));
    window->addView(view);
    ASSERT_TRUE(window->show());
    pump();
    // Client point (30, 30) is inside the view, which spans 10 to 110 and 10 to 60.
    const platform::IPoint p = platform::clientToScreen(window->getHandle(), {30, 30});
    struct Key
    {
        int32_t vk;
        bool down;
    };
    struct Case
    {
        const char* what;
        std::vector<Key> before, after; // keys queued before and after the press
        int32_t expected;
    };
    // The expected value follows from the keys queued before the press alone. In the second case
    // the queue holds Shift down, press, release, Shift up, and the view must still read
    // kModifierShift.
    const std::vector<Case> cases{
        {"Shift goes down after the press", {}, {{platform::VK_SHIFT, true}}, 0},
        {"Shift held at the press, up after it", {{platform::VK_SHIFT, true}}, {{platform::VK_SHIFT, false}},
         kModifierShift},
        {"Ctrl and Alt held at the press, up after it",
         {{platform::VK_CONTROL, true}, {platform::VK_MENU, true}},
         {{platform::VK_MENU, false}, {platform::VK_CONTROL, false}}, kModifierCtrl | kModifierAlt},
        {"Ctrl up before the press, Shift down after", {{platform::VK_CONTROL, true}, {platform::VK_CONTROL, false}},
         {{platform::VK_SHIFT, true}, {platform::VK_SHIFT, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->seen.clear();
        for (const Key& k : c.before)
            platform::injectKey(k.vk, k.down);
        // Nothing is pumped between the injections, so the keys of c.after are already queued when
        // the press is handed out. Pumping earlier would remove the very situation under test.
        platform::injectButton(1, true, p);
        platform::injectButton(1, false, p);
        for (const Key& k : c.after)
            platform::injectKey(k.vk, k.down);
        pump();
        EXPECT_EQ(view->seen, std::vector<int32_t>{c.expected});
        // A case may leave a key down, as the first one does with Shift, and that would count as
        // held in the next case. The high bit 0x8000 is set while a key is down, so only such keys
        // get a release.
        for (int32_t vk : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU})
            if (platform::getAsyncKeyState(vk) & 0x8000)
                platform::injectKey(vk, false);
        // Handles the releases now, so that the next case starts from an empty queue.
        pump();
    }
    window->close();
}

// The double-click answer of each press.
class ClickView : public UView
{
public:
    explicit ClickView(const URect& r) : UView(r, FString("clicks")) {}
    bool onMouseDown(const UPoint&) override
    {
        UController* c = UController::getInstance();
        // One entry per press; without a controller the press counts as a single click.
        answers.push_back(c && c->isDoubleClick());
        return true;
    }
    std::vector<bool> answers;
};

// However late a press is handled, a second press already queued is judged
// by the time it was made: within the double-click time a double click,
// after it a click of its own. The first press is a single click either way.
TEST_F(EventLoop, AQueuedSecondPressIsJudgedByItsOwnTimeHoweverLateTheFirstIsHandled)
{
    auto* window = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("clicks"));
    auto* view = new ClickView(URect(10, 10, 110, 60));
    window->addView(view);
    ASSERT_TRUE(window->show());
    pump();
    const platform::IPoint p = platform::clientToScreen(window->getHandle(), {30, 30});
    struct Case
    {
        const char* what;
        // In milliseconds of the virtual clock, added between the release of the first click and
        // the second press.
        uint32_t gap; // between the clicks
        std::vector<bool> expected;
    };
    const std::vector<Case> cases{
        {"a quick second click", 100, {false, true}},
        {"a second click after the double-click time", platform::doubleClickTime() + 100, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->answers.clear();
        // Sets this case's first press well apart from the last click of the case before, which
        // could otherwise pair with it and make the first answer true.
        platform::advanceClock(2000);
        platform::injectButton(1, true, p);
        platform::injectButton(1, false, p);
        platform::advanceClock(c.gap);
        platform::injectButton(1, true, p);
        platform::injectButton(1, false, p);
        // Both presses are now handled at one and the same clock value. If the gap were measured
        // at handling it would be 0, and the second case would wrongly come out as a double click.
        platform::advanceClock(2 * platform::doubleClickTime()); // the thread was busy meanwhile
        pump();
        EXPECT_EQ(view->answers, c.expected);
    }
    window->close();
}

// A timer target that plays a fixed scene: the first timer opens a modal loop inside its own
// message, the second ends that inner loop and the third ends the outer one. Timers are told apart
// by pointer.
class Script : public CmObject
{
public:
    UController* controller;
    UTimer* first = nullptr;
    UTimer* second = nullptr;
    UTimer* third = nullptr;
    int32_t notify(FMessage& message) override
    {
        // Answers 0 for a message it does not handle and 1 for a timer message. The cast below
        // relies on the "Timer" attribute holding a UTimer.
        if (!message.isNamed("Timer"))
            return 0;
        auto* t = static_cast<UTimer*>(message.getObjectAttribute("Timer"));
        if (t == first) {
            events.push_back("inner begins");
            // Stopped before the nested loop starts, because that loop also delivers timer
            // messages and this timer would open yet another loop from within it.
            controller->stopTimer(first); // stopped inside its own message
            first = nullptr;
            // Does not return until the second timer calls stopModal, so the line after it is
            // logged from inside the first timer's message, while the outer loop is still waiting
            // for it.
            controller->runModal(nullptr);
            events.push_back("inner ended");
        } else if (t == second) {
            events.push_back("stop inner");
            controller->stopTimer(second);
            second = nullptr;
            // Ends the innermost loop only. The same call made later by the third timer therefore
            // ends the outer one.
            controller->stopModal(nullptr);
        } else if (t == third) {
            events.push_back("stop outer");
            controller->stopTimer(third);
            third = nullptr;
            controller->stopModal(nullptr);
        }
        return 1;
    }
};

TEST_F(EventLoop, NestedModalLoopsEndInOrderAndStoppedTimersStayQuiet)
{
    Script script;
    script.controller = controller;
    // The periods 10, 20 and 40 fix the scene: the inner loop opens at 10, is stopped at 20, and
    // the outer loop ends at 40. The third timer has to come after the inner loop has ended, or
    // its stop would hit the wrong loop.
    script.first = controller->startTimer(&script, 1, 10);
    script.second = controller->startTimer(&script, 2, 20);
    script.third = controller->startTimer(&script, 3, 40);
    controller->runModal(nullptr);
    events.push_back("outer ended");
    // "inner ended" standing before "stop outer" shows that control came back out of the nested
    // loop before the third timer was handled.
    EXPECT_EQ(events, (std::vector<std::string>{"inner begins", "stop inner", "inner ended", "stop outer", "outer ended"}));
    // Two runs and two stops leave no modal loop behind.
    EXPECT_FALSE(controller->isModal());
}

// Counts its timer messages; the first one stops the timer and starts the next.
class Relay : public CmObject
{
public:
    UController* controller = nullptr;
    UTimer* timer = nullptr;
    // Set on the first relay only. It is the target of the replacement timer, and being null means
    // there is nothing to start.
    CmObject* successorTarget = nullptr;
    int32_t count = 0;
    int32_t notify(FMessage& message) override
    {
        // Counts a message only if it carries the very timer this relay holds; a relay whose timer
        // is still null ignores all timer messages.
        if (!message.isNamed("Timer") || message.getObjectAttribute("Timer") != timer)
            return 0;
        ++count;
        if (successorTarget) {
            // The old timer goes before the new one is made, so timer is a dead pointer until the
            // assignment below replaces it. The exchange also clears the target, so the
            // replacement happens once.
            UTimer::stop(timer);
            // Often made at the address just freed: a stale message must not find it.
            timer = controller->startTimer(std::exchange(successorTarget, nullptr), 0, 1000);
        }
        return 1;
    }
};

TEST_F(EventLoop, ATimerStartedInPlaceOfAStoppedOneWaitsForItsOwnPeriod)
{
    Relay first, second;
    first.controller = controller;
    second.controller = controller;
    first.timer = controller->startTimer(&first, 0, 10);
    first.successorTarget = &second;
    EXPECT_TRUE(first.timer->isRunning());
    // Fifty steps of 10 bring the clock to 500. The first timer fires at 10 and is replaced there,
    // so the new one, with its period of 1000, is not due before about 1010.
    for (int i = 0; i < 50; ++i) {
        platform::advanceClock(10);
        pump();
    }
    // From here both relays name the same timer, so it must be stopped through one of them only.
    second.timer = first.timer; // the replacement, started by the relay
    EXPECT_EQ(1, first.count);
    EXPECT_EQ(0, second.count);
    // Moves the clock from 500 to 1100, past the due time near 1010 but short of a second period,
    // so exactly one message is expected.
    platform::advanceClock(600);
    pump();
    EXPECT_EQ(1, second.count);
    // The relays live on the stack, so the running timer has to stop before they go. The 2000 that
    // follow would hold two more periods if it were still running.
    UTimer::stop(second.timer);
    platform::advanceClock(2000);
    pump();
    EXPECT_EQ(1, second.count);
}

TEST_F(EventLoop, BufferedWindowPaintEqualsUnbufferedPaint)
{
    // The shared bitmap is larger than the 160 by 100 windows, so a whole window fits into it.
    ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(1024, 768));
    // Builds two windows that differ only in style and place. The views overlap between (50, 40)
    // and (90, 70), so the comparison also covers which view is painted on top.
    auto make = [](int32_t style, int32_t x) {
        auto* w = new UWindow(URect(x, 0, x + 160, 100), style, FString("paint"));
        w->addView(new KeyView(URect(10, 10, 90, 70), "a", UColor(0xFFFF, 0, 0)));
        w->addView(new KeyView(URect(50, 40, 150, 95), "b", UColor(0, 0, 0xFFFF)));
        w->show();
        return w;
    };
    UWindow* buffered = make(0, 0);
    // Placed at x 300, clear of the first window that ends at 160, so neither covers the other's
    // pixels.
    UWindow* direct = make(UWindow::kNoOffscreen, 300);
    pump();
    platform::Bitmap one = platform::readPixels(buffered->getHandle());
    platform::Bitmap two = platform::readPixels(direct->getHandle());
    EXPECT_EQ(one.width(), 160);
    EXPECT_TRUE(one == two);
    // Point (20, 20) is in the red view but right of its black bar, which covers x 12 to 16 in the
    // window, and outside the blue one. It guards against two windows that are equal merely
    // because both are blank.
    EXPECT_EQ(one.at(20, 20), platform::pixelFromRgb(platform::makeColorRef(255, 0, 0)));
    EXPECT_EQ(UOffscreen::getLiveViewOffscreens(), 0);
    // The windows close before the shared bitmap they paint through is released.
    buffered->close();
    direct->close();
    UOffscreen::releaseSharedOffscreenBitmap();
}

} // namespace

namespace {

TEST_F(EventLoop, DesktopPlanesKeepTheirFrontWindowFirst)
{
    UDesktop* desktop = controller->getDesktop();
    ASSERT_TRUE(desktop);
    auto* a = new UWindow(URect(0, 0, 100, 100), UWindow::kTitle, FString("a"));
    auto* b = new UWindow(URect(200, 0, 300, 100), UWindow::kTitle, FString("b"));
    auto* panel = new UWindow(URect(400, 0, 450, 100), 0, FString("panel"));
    a->show();
    b->show();
    panel->show();
    // The window added last becomes the front one of its plane. Panels have a plane of their own,
    // so adding one leaves the front document window as it was.
    controller->addDocWindow(a);
    controller->addDocWindow(b);
    controller->addPanel(panel);
    EXPECT_EQ(desktop->getFrontDocWindow(), b);
    EXPECT_EQ(desktop->getFrontPanel(), panel);
    EXPECT_EQ(desktop->countWindows(), 3);
    controller->bringWindowToFront(a);
    EXPECT_EQ(desktop->getFrontDocWindow(), a);
    EXPECT_TRUE(controller->isWindowInFront(a));
    EXPECT_EQ(desktop->findWindowByName("b"), b);
    // The search takes screen coordinates, so a point just inside b is converted first.
    platform::IPoint inB = platform::clientToScreen(b->getHandle(), {5, 5});
    EXPECT_EQ(desktop->findWindowAtPoint(UPoint(inB.x, inB.y)), b);
    // A window that goes leaves its plane.
    b->addRef();
    // Closing gives up the window's own reference. The one added above keeps b valid, so that it
    // can still be looked up afterwards, and is released at the end of the test.
    b->close();
    // The answer -1 means that the window is in no plane.
    EXPECT_EQ(desktop->findPlaneOf(b), -1);
    EXPECT_EQ(desktop->countWindows(), 2);

    URect screen = desktop->getScreenRect();
    EXPECT_FALSE(screen.isEmpty());
    URect r(0, 0, 100, 50);
    desktop->centerOnMainScreen(r);
    URect primary;
    desktop->getMonitorRect(desktop->getPrimaryMonitorIndex(), primary, false);
    // Half of the free width goes to the left: on a monitor 1024 wide that starts at 0, a
    // rectangle 100 wide begins at 462.
    EXPECT_EQ(r.left, primary.left + (primary.getWidth() - 100) / 2);
    // Lies wholly outside the monitor. Fitting moves it in to the margin of 10 and keeps its width
    // of 100.
    URect far(-500, -500, -400, -450);
    EXPECT_TRUE(desktop->fitToMonitorAt(UPoint(primary.left + 1, primary.top + 1), far, 10));
    EXPECT_EQ(far.left, primary.left + 10);
    EXPECT_EQ(far.getWidth(), 100);
    a->close();
    panel->close();
    b->release();
}

} // namespace

namespace {

// A window over one model, answering the desktop's "ModelCompare" for it
// alone or for a list that holds it.
class ModelWindow : public UWindow
{
public:
    ModelWindow(const URect& r, const char* name, CmObject* model)
        : UWindow(r, UWindow::kTitle, FString(name)), model(model)
    {
    }
    int32_t notify(FMessage& message) override
    {
        // Other messages must still reach UWindow, or the window would lose its normal handling of
        // them.
        if (!message.isNamed("ModelCompare"))
            return UWindow::notify(message);
        // A single model decides the answer by itself; the list is looked at only when there is
        // none.
        if (CmObject* one = message.getObjectAttribute("Model"))
            return one == model ? 1 : 0;
        // A missing attribute or one that is not a container gives null and so the answer 0.
        // Models are compared by identity, not by content.
        auto* list = cmCast<CmContainer>(message.getObjectAttribute("Models"));
        return list && list->containsIdentical(model) ? 1 : 0;
    }
    // Borrowed: the window neither adds nor releases a reference, so the model has to outlive it.
    CmObject* model;
};

class ObjectController : public IController
{
public:
    // A null object is allowed and stands for a controller with nothing behind it.
    explicit ObjectController(CmObject* object) : object(object) {}
    CmObject* getObject() override { return object; }
    UValue* getParameter(const char*) override { return nullptr; }
    CmObject* object;
};

TEST_F(EventLoop, TheDesktopFindsAndCollectsWindowsByModelsAndControllersAndSetsTheirControls)
{
    UDesktop* desktop = controller->getDesktop();
    ASSERT_TRUE(desktop);
    CmObject first, second, absent;
    FAttributes behind;
    ObjectController withObject(&behind), withoutObject(nullptr);
    auto* a = new ModelWindow(URect(0, 0, 100, 100), "a", &first);
    auto* b = new ModelWindow(URect(200, 0, 300, 100), "b", &second);
    // Shares its model with b on purpose, so a search for that model has two candidates and the
    // order of the planes decides.
    auto* panel = new ModelWindow(URect(400, 0, 450, 100), "panel", &second);
    auto* control = new UControl(URect(10, 10, 30, 30), FString("knob"), 0, 0, 10);
    a->addView(control);
    // The controllers and models are on the stack; the windows are closed at the end of the test,
    // before these go out of scope.
    a->setController(&withObject);
    b->setController(&withoutObject);
    for (UWindow* w : {static_cast<UWindow*>(a), static_cast<UWindow*>(b), static_cast<UWindow*>(panel)})
        w->show();
    controller->addDocWindow(a);
    controller->addDocWindow(b);
    controller->addPanel(panel);

    CmArray models(0, 4);
    // One match in the list is enough: no window shows absent, yet the search still succeeds
    // through second.
    models.add(&second);
    models.add(&absent);
    EXPECT_EQ(desktop->findWindowByModels(nullptr, &models), panel); // the panels' plane comes first
    // A class name narrows the search; "UWindow" lets these windows through although they are of a
    // derived type.
    EXPECT_EQ(desktop->findWindowByModels("UWindow", &models), panel);
    models.removeAll();
    models.add(&first);
    EXPECT_EQ(desktop->findWindowByModels(nullptr, &models), a);
    EXPECT_EQ(desktop->findWindow(nullptr, &second), panel);
    EXPECT_EQ(desktop->findWindow(nullptr, &absent), nullptr);

    CmArray found(0, 4);
    models.add(&second);
    // The list now holds first and second, so all three windows match. They arrive plane by plane
    // and front to back: the panel, then b, which was added last, then a.
    desktop->collectWindowsByModels(&models, found);
    ASSERT_EQ(found.count(), 3);
    EXPECT_EQ(found.at(0), panel);
    EXPECT_EQ(found.at(1), b);
    EXPECT_EQ(found.at(2), a);
    found.removeAll();
    // Without a list of models nothing is collected, rather than every window.
    desktop->collectWindowsByModels(nullptr, found);
    EXPECT_EQ(found.count(), 0);
    // A window needs a controller that has an object. That leaves a: the controller of b answers
    // null, and the panel was given none.
    desktop->collectWindowsWithControllerObject(found);
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0), a);
    found.removeAll();
    // The name is matched against the class of the controller's object, not of the window, which
    // is why "UWindow" finds nothing below.
    desktop->collectWindowsWithControllerObject(found, "FAttributes");
    EXPECT_EQ(found.count(), 1);
    found.removeAll();
    desktop->collectWindowsWithControllerObject(found, "UWindow");
    EXPECT_EQ(found.count(), 0);

    // The controls of every window follow, through their values.
    desktop->setStateOfViews(false);
    // The knob was never addressed itself: the desktop reached it through window a, which holds
    // it.
    EXPECT_FALSE(control->isValueEnabled());
    desktop->setControlsState(true);
    EXPECT_TRUE(control->isValueEnabled());

    // Without a frame window the screen stands in for the frame's client area.
    EXPECT_EQ(desktop->getFrameClientRect(), desktop->getScreenRect());
    EXPECT_EQ(desktop->getMainScreenRect(), desktop->getScreenRect());
    for (UWindow* w : {static_cast<UWindow*>(a), static_cast<UWindow*>(b), static_cast<UWindow*>(panel)})
        w->close();
}

TEST_F(EventLoop, WindowsCentreInTheFramesClientArea)
{
    UController::setApplicationName("CentreTest");
    ASSERT_TRUE(controller->startup("first"));
    platform::WindowHandle frame = controller->getFrameWindowHandle();
    ASSERT_TRUE(frame);
    // The rectangle gives edges, not a size: 40 to 640 and 30 to 430 make a frame 600 by 400.
    platform::moveWindow(frame, {40, 30, 640, 430});
    UDesktop* desktop = controller->getDesktop();
    const platform::IRect client = platform::getClientRect(frame);
    const URect area = desktop->getFrameClientRect();
    // The area is in the frame's own client coordinates, so it starts at (0, 0) wherever the frame
    // stands on the screen.
    EXPECT_EQ(area, URect(0, 0, client.right - client.left, client.bottom - client.top));
    EXPECT_EQ(desktop->getMainScreenRect(), area); // one monitor
    URect r(500, 500, 600, 550);
    desktop->centerOnMainScreen(r);
    // Only the size of r matters, not where it was. With a client area of 600 by 400, a rectangle
    // of 100 by 50 would land at left 250 and top 175.
    EXPECT_EQ(r, URect((area.getWidth() - 100) / 2, (area.getHeight() - 50) / 2, (area.getWidth() - 100) / 2 + 100,
                       (area.getHeight() - 50) / 2 + 50));
    controller->shutdown();
}

TEST_F(EventLoop, WindowStateIsSavedAndRestoredOnce)
{
    const int32_t style = UWindow::kTitle | UWindow::kSizable | UWindow::kRememberSize | UWindow::kRememberPos;
    auto* first = new UWindow(URect(10, 10, 210, 110), style, FString("state"));
    first->show();
    first->setFrame(UPoint(300, 200));
    first->setWindowSize(UPoint(150, 90));
    EXPECT_EQ(first->getSize().left, 300);
    EXPECT_EQ(first->getWidth(), 150);
    FAttributes layout;
    // Taken before the close, as a second record that does not depend on what the window remembers
    // by itself.
    first->storeAttributes(layout);
    first->close(); // remembers size and place

    // Has the name and style of the first window. Its own rectangle at (10, 10) gives way to the
    // remembered place and size when it is first shown.
    auto* second = new UWindow(URect(10, 10, 210, 110), style, FString("state"));
    second->show();
    EXPECT_EQ(second->getSize().left, 300);
    EXPECT_EQ(second->getSize().top, 200);
    EXPECT_EQ(second->getWidth(), 150);
    EXPECT_EQ(second->getHeight(), 90);
    // Limits hold the client size; a far-away place comes back to the screen.
    second->setWindowSize(UPoint(10, 5));
    // A client area of 10 by 5 is below the limits and is raised to 80 by 20.
    EXPECT_EQ(second->getWidth(), 80);
    EXPECT_EQ(second->getHeight(), 20);
    second->setFrame(UPoint(-5000, -5000));
    URect screen = controller->getDesktop()->getScreenRect();
    // At least 50 of the window must reach past the screen's left and top edges, so that it can
    // still be grabbed.
    EXPECT_GE(second->getSize().right, screen.left + 50);
    EXPECT_GE(second->getSize().bottom, screen.top + 50);
    // A second show keeps where the user put it; a saved layout puts it back.
    second->hide();
    second->show();
    // The remembered place is applied at the first show only; otherwise this second one would have
    // put the window back at 300.
    EXPECT_NE(second->getSize().left, 300);
    second->restoreAttributes(layout);
    EXPECT_EQ(second->getSize().left, 300);
    EXPECT_EQ(second->getWidth(), 150);
    second->close();
}

} // namespace

namespace {

// A window procedure that stands in for the first instance. The command line travels as a global
// atom in wp, and its name is the text. Messages go on to the default handling, this one included.
platform::LResult catcher(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
{
    if (m == UController::kHandOverMessage)
        events.push_back("handed " + platform::globalGetAtomName(uint32_t(wp)));
    return platform::defWindowProc(w, m, wp, lp);
}

TEST_F(EventLoop, StartupMakesTheFrameAndShutdownStoresItsPlacement)
{
    UController::setApplicationName("StartupTest");
    ASSERT_TRUE(controller->startup("first"));
    platform::WindowHandle frame = controller->getFrameWindowHandle();
    ASSERT_TRUE(frame);
    for (const char* name : UController::kWindowClassNames)
        EXPECT_TRUE(platform::isClassRegistered(name)) << name;
    // The frame is moved after startup, so the values read back below must come from where it
    // stood at shutdown.
    platform::moveWindow(frame, {40, 30, 640, 430});
    controller->shutdown();
    EXPECT_FALSE(platform::isWindow(frame));
    platform::RegistryKey key;
    ASSERT_EQ(platform::Registry::openKey(platform::RegistryRoot::CurrentUser,
                                          std::string("Software\\") + UController::getCompanyName().text() +
                                              "\\StartupTest",
                                          platform::kKeyQueryValue, key),
              0);
    std::vector<uint8_t> data;
    uint32_t type = 0;
    ASSERT_EQ(platform::Registry::queryValue(key, "Framewindow", type, data), 0);
    // Five 32-bit integers of 4 bytes each. They are copied out because a byte buffer should not
    // be read through an int32_t pointer.
    ASSERT_EQ(data.size(), 20u);
    int32_t v[5];
    std::memcpy(v, data.data(), 20);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 40);
    // The width is stored, not the right edge: 640 minus 40 is 600.
    EXPECT_EQ(v[3], 600);
}

TEST_F(EventLoop, SecondInstanceHandsItsCommandLineToTheFirst)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // The selection lives on the X server, which other test programs share:
    // the name is this process's own.
    const std::string name = "TwiceTest" + std::to_string(getpid());
    UController::setApplicationName(name.c_str());
    // Has to equal the name that startup claims for this application, or the two would not meet
    // and startup would go on as a first instance.
    std::string frameClass = name + "FrameWindowClass";
    platform::registerClass({"Catcher", catcher, 0, 0xFFFFFFFF});
    platform::WindowHandle first = platform::createWindow("Catcher", "", 0, 0, {0, 0, 10, 10}, nullptr);
    uintptr_t other = 0;
    // The catcher takes the claim before startup runs, so the controller finds the place occupied,
    // hands its command line over and answers false.
    ASSERT_TRUE(platform::claimInstance(frameClass, first, other));
    EXPECT_FALSE(controller->startup("--open song.fxb"));
    // The hand-over goes through the X server, in real time whatever the
    // test clock says; a loaded machine may take a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends as soon as the message is in the trace; the deadline only limits how long a failure
    // takes. The virtual clock cannot serve here because it moves only when told to.
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        platform::waitMessage(10);
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(events, (std::vector<std::string>{"handed --open song.fxb"}));
}

} // namespace

namespace {

TEST_F(EventLoop, EditorWindowInsideAHostWindowPaintsAndTakesClicksOnIdleCalls)
{
    // A connection of the test's own, so the host window belongs to a different X client than the
    // editor, as it would in a separate host.
    Display* d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d) << "needs an X display (xvfb-run)";
    Window host = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 320, 240, 0, 0, 0);
    XMapWindow(d, host);
    // Makes sure the server knows the host window before the editor names it as its parent over
    // another connection.
    XSync(d, False);
    auto* editor = new UChildWindow(URect(0, 0, 200, 120), uintptr_t(host));
    auto* view = new KeyView(URect(20, 20, 80, 60), "knob", UColor(0xFFFF, 0, 0));
    editor->addView(view);
    ASSERT_TRUE(editor->show());
    unsigned long pixel = 0;
    // Each round gives the editor one idle call in place of a message loop. Point (50, 30) is
    // inside the view and right of its black bar, which covers x 22 to 26, so it must turn red.
    for (const statedeadline::Deadline limit; !limit.passed() && (pixel & 0xFFFFFF) != 0xFF0000;) {
        UChildWindow::idle();
        XSync(d, False);
        // Under a window manager the host's window shows once the manager has placed it.
        if (!xscreenshot::viewable(d, host)) {
            usleep(5000);
            continue;
        }
        // Runs only once the host is viewable: on an unviewable window XGetImage raises a BadMatch
        // error, and Xlib's default handler ends the program.
        if (XImage* image = XGetImage(d, host, 50, 30, 1, 1, AllPlanes, ZPixmap)) {
            pixel = XGetPixel(image, 0, 0);
            XDestroyImage(image);
        }
        usleep(5000);
    }
    // The mask keeps the 24 colour bits; a visual may put other bits above them.
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);

    XEvent e{};
    e.xbutton.type = ButtonPress;
    // Sent to the editor's own native window, so x and y count from that window's corner; (30, 30)
    // is inside the view.
    e.xbutton.window = Window(platform::nativeWindow(editor->getHandle()));
    e.xbutton.button = 1;
    e.xbutton.x = 30;
    e.xbutton.y = 30;
    e.xbutton.same_screen = True;
    XSendEvent(d, e.xbutton.window, False, ButtonPressMask, &e);
    XSync(d, False);
    // The event arrives through the server, so it may take several idle calls until the press is
    // handled and the view has the focus.
    for (const statedeadline::Deadline limit; !limit.passed() && controller->getFocusView() != view;) {
        UChildWindow::idle();
        usleep(5000);
    }
    EXPECT_EQ(controller->getFocusView(), view);
    // The editor goes first, because destroying the host on the server would destroy the windows
    // inside it as well.
    editor->close();
    XDestroyWindow(d, host);
    XCloseDisplay(d);
}

} // namespace

namespace {

TEST(GuiHelpers, LastErrorIsShownWithItsSystemText)
{
    errno = ENOENT;
    ::testing::internal::CaptureStderr();
    UController::showLastError();
    std::string text = ::testing::internal::GetCapturedStderr();
    // The expected words come from strerror too, since they depend on the C library and its
    // language.
    EXPECT_EQ(text, std::string("Error: ") + std::strerror(ENOENT) + "\n");
}

} // namespace

namespace {

// Fails in a way chosen by the message: 7 throws a standard exception, 10 the framework's own
// error, and 8 raises a segmentation fault. Message 9 only leaves a mark that shows the loop got
// that far.
platform::LResult crasher(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp)
{
    if (m == platform::WM_USER + 7)
        throw std::runtime_error("handler failed");
    if (m == platform::WM_USER + 10)
        throw FException(3, "The disk is full");
    if (m == platform::WM_USER + 8)
        std::raise(SIGSEGV);
    if (m == platform::WM_USER + 9)
        std::fprintf(stderr, "next message handled\n");
    return platform::defWindowProc(w, m, wp, lp);
}

// An exception out of a handler is told (headless: on stderr) and the loop
// handles the next message; a crash still ends the process with its report.
TEST(EventLoopDeath, AnExceptionInAHandlerIsToldAndTheLoopGoesOnButACrashEndsTheProcess)
{
    // In this style the child starts the test binary again and runs this test from its beginning
    // up to its own death check, so the loop below must take the same path each time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t message : {platform::WM_USER + 7, platform::WM_USER + 10, platform::WM_USER + 8}) {
        auto runOnce = [message] {
            platform::installCrashHandler();
            platform::setTestMode(true);
            UController controller(1);
            platform::registerClass({"Crasher", crasher, 0, 0xFFFFFFFF});
            platform::WindowHandle w = platform::createWindow("Crasher", "", 0, 0, {0, 0, 10, 10}, nullptr);
            // The failing message, the mark and the quit are queued before the loop starts. The
            // mark can appear only if the loop survived the first message, and the quit makes run
            // return.
            platform::postMessage(w, message, 0, 0);
            platform::postMessage(w, platform::WM_USER + 9, 0, 0);
            platform::postQuitMessage(0);
            controller.run(nullptr);
            std::fprintf(stderr, "the loop went on\n");
            // The checks for exit code 0 need the child to exit by itself; returning from the
            // lambda would count as a failed death test.
            std::exit(0);
        };
        // The patterns require the error text, the mark and the closing line in that order. For
        // the segmentation fault the child has to end abnormally, so reaching the exit with code 0
        // would fail.
        if (message == platform::WM_USER + 7)
            EXPECT_EXIT(runOnce(), ::testing::ExitedWithCode(0),
                        "handler failed(.|\n)*next message handled(.|\n)*the loop went on");
        else if (message == platform::WM_USER + 10) // the framework's error shows its own message
            EXPECT_EXIT(runOnce(), ::testing::ExitedWithCode(0),
                        "The disk is full(.|\n)*next message handled(.|\n)*the loop went on");
        else
            EXPECT_DEATH(runOnce(), "");
    }
}

} // namespace

namespace {

TEST_F(EventLoop, ServicesReachTheControllerByEitherIdentifier)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(kGuiServices2ClassID);
    // The factory hands out the services object the controller already has, not a new one.
    ASSERT_EQ(made, static_cast<FUnknown*>(controller->getServices()));
    void* first = nullptr;
    void* second = nullptr;
    EXPECT_EQ(made->queryInterface(kGuiServicesClassID, &first), kResultOk);
    EXPECT_EQ(made->queryInterface(kGuiServices2ClassID, &second), kResultOk);
    EXPECT_EQ(first, second);
    // Starts out non-null so that the check below proves a failed query clears the pointer.
    void* none = &second;
    EXPECT_EQ(made->queryInterface(FUID(1, 2, 3, 4), &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    IGuiServices2* services = controller->getServices();

    // The clock: sleeping moves the (test) tick count on.
    const uint32_t before = services->getTickCount();
    // The difference can be exact because the sleep moves the virtual clock. Unsigned subtraction
    // stays right even if the counter wraps in between.
    services->sleep(25);
    EXPECT_EQ(services->getTickCount() - before, 25u);

    // Escape counts while down and once after a press.
    EXPECT_FALSE(services->isEscapePressed());
    // Press and release are both handled before the question is asked, so the key is up by then.
    // The first call reports the remembered press and uses it up, and the second answers false.
    platform::injectKey(platform::VK_ESCAPE, true);
    platform::injectKey(platform::VK_ESCAPE, false);
    pump();
    EXPECT_TRUE(services->isEscapePressed());
    EXPECT_FALSE(services->isEscapePressed());

    // The cursor display counter goes down and up again.
    services->showCursor(false);
    // Hiding took the counter from 0 to -1, so showing again has to return 0. This also restores
    // the cursor for the tests that follow.
    EXPECT_EQ(platform::showCursor(true), 0);
}

TEST_F(EventLoop, ServicesOpenOneModalWindowAtATime)
{
    IGuiServices2* services = controller->getServices();
    // An object that is not a window is refused with the same code as null, and neither attempt
    // leaves a modal window open.
    URect notAWindow;
    EXPECT_EQ(services->beginModalWindow(&notAWindow), kInvalidArgument);
    EXPECT_EQ(services->beginModalWindow(nullptr), kInvalidArgument);
    EXPECT_EQ(services->endModalWindow(), kResultFailed); // nothing open

    auto* window = new UWindow(URect(50, 50, 250, 150), UWindow::kTitle, FString("modal"));
    auto* other = new UWindow(URect(300, 50, 500, 150), UWindow::kTitle, FString("other"));
    // The window has not been shown before: opening it as modal makes it visible.
    EXPECT_EQ(services->beginModalWindow(window), kResultOk);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller->getModalWindow(), window);
    EXPECT_TRUE(services->isModal());
    // A second window is refused rather than stacked, and the first stays the modal one until it
    // is ended.
    EXPECT_EQ(services->beginModalWindow(other), kResultFailed);
    EXPECT_EQ(services->endModalWindow(), kResultOk);
    EXPECT_EQ(controller->getModalWindow(), nullptr);
    EXPECT_FALSE(services->isModal());
    EXPECT_EQ(services->endModalWindow(), kResultFailed);
    // Ending the modal state does not use up the window, so the test still has to close it, along
    // with the one that was refused.
    window->close();
    other->close();
}

} // namespace
