/*
 * Drives windows, their views and the controller through injected native input and checks what
 * they report, in which order. Test controllers, views and windows append lines to one shared
 * trace, which the tests compare with the expected sequence. Input is queued by helpers such as
 * click() and takes effect when pump() or a modal loop dispatches it, while calls such as show()
 * and toFront() act at once. Time-dependent behaviour uses a virtual clock that tests advance
 * themselves or timers that fire inside a waiting loop. Objects on the stack, such as recorders,
 * hooks and timer targets, must be detached or outlive the windows and timers that refer to them.
 */
#include <gtest/gtest.h>

#include "ControllerTestSupport.h"

#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "tests/support/TempHome.h"

namespace {

// One list for all helpers, so lines from different windows and views interleave in the order in
// which they happened. Tests clear it again before the step they want to look at.
std::vector<std::string> trace;

// Records the messages a window sends its controller; answers what it is told to.
class Recorder : public FController
{
public:
    std::string prefix;
    // The answer to MsgCloseRequest: 0 agrees to the close and -1 refuses it. A test may change it
    // between two close() calls.
    int32_t closeAnswer = 0;
    explicit Recorder(const char* p) : prefix(p) {}
    UValue* getParameter(const char*) override { return nullptr; }
    // Writes the prefix and the message name, and adds the state only if the message carries one:
    // "a MsgWindowOnActivate 1", but plain "a Before Open".
    int32_t notify(FMessage& m) override
    {
        std::string line = prefix + " " + m.getName();
        if (m.hasAttribute("State"))
            line += " " + std::to_string(m.getIntAttribute("State"));
        trace.push_back(line);
        return m.isNamed("MsgCloseRequest") ? closeAnswer : 0;
    }
};

class Probe : public UView
{
public:
    // Must be set by the test before askDouble or waitDrag is used, because both ask the
    // controller from inside the press.
    UController* controller = nullptr;
    bool askDouble = false;
    bool waitDrag = false;
    Probe(const URect& r, const char* n, bool focusable = false) : UView(r, FString(n)) { setFocusable(focusable); }
    // The point is in the view's own coordinates: a click at (20, 20) in the window on a view
    // placed at (10, 10) is recorded as "10,10". The line is pushed only after the questions are
    // answered, so anything traced during waitForDrag() comes before it.
    bool onMouseDown(const UPoint& p) override
    {
        std::string line = std::string(getName().text()) + " down " + std::to_string(p.x) + "," + std::to_string(p.y);
        if (askDouble)
            line += controller->isDoubleClick() ? " double" : " single";
        if (waitDrag)
            line += controller->waitForDrag() ? " drag" : " click";
        trace.push_back(line);
        return true;
    }
    void focusIn() override { trace.push_back(std::string(getName().text()) + " in"); }
    void focusOut() override { trace.push_back(std::string(getName().text()) + " out"); }
};

class Windows : public controllertest::ControllerFixture
{
protected:
    // The trace outlives each test, so lines left by the one before must go before the controller
    // is set up.
    void SetUp() override
    {
        trace.clear();
        ControllerFixture::SetUp();
    }
    // Takes window client coordinates and only queues the input; the caller pumps, or lets a modal
    // loop handle it. The move comes first so that the cursor is already at the place of the
    // press.
    void click(UWindow* w, int32_t x, int32_t y, int32_t button = 1)
    {
        platform::IPoint p = platform::clientToScreen(w->getHandle(), {x, y});
        platform::injectMouseMove(p);
        platform::injectButton(button, true, p);
        platform::injectButton(button, false, p);
    }
    // The window is 200 wide, 100 high and not yet shown. The controller is set before show(),
    // otherwise "Before Open" would be missed. The recorder stays the test's own and has to live
    // until the window is closed.
    UWindow* makeWindow(const char* name, int32_t x, Recorder* recorder = nullptr)
    {
        auto* w = new UWindow(URect(x, 40, x + 200, 140), UWindow::kTitle, FString(name));
        if (recorder)
            w->setController(recorder);
        return w;
    }
    testsupport::TempHome home;
};

TEST_F(Windows, CreationShowingAndActivationReachTheControllerInOrder)
{
    Recorder ra("a"), rb("b");
    UWindow* a = makeWindow("a", 20, &ra);
    UWindow* b = makeWindow("b", 300, &rb);
    a->show();
    EXPECT_EQ(trace, (std::vector<std::string>{"a Before Open", "a MsgWindowOnActivate 1"}));
    trace.clear();
    b->show();
    // The window losing activation is told before the one gaining it.
    EXPECT_EQ(trace, (std::vector<std::string>{"b Before Open", "a MsgWindowOnActivate 0", "b MsgWindowOnActivate 1"}));
    EXPECT_EQ(controller->getActiveWindow(), b);
    EXPECT_EQ(controller->getDesktop()->getFrontDocWindow(), b);
    // A second show of a visible window says nothing more.
    trace.clear();
    b->show();
    EXPECT_TRUE(trace.empty());
    // A click activates the window behind.
    click(a, 10, 10);
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"b MsgWindowOnActivate 0", "a MsgWindowOnActivate 1"}));
    EXPECT_EQ(controller->getActiveWindow(), a);
    // A refused close leaves the window open; an agreed one says goodbye first.
    ra.closeAnswer = -1;
    EXPECT_FALSE(a->close());
    EXPECT_TRUE(platform::isWindow(a->getHandle()));
    ra.closeAnswer = 0;
    trace.clear();
    // Closing gives up the window's own reference. The extra one keeps the object alive for the
    // checks after close() and is dropped by the release() below.
    a->addRef();
    EXPECT_TRUE(a->close());
    // Only the first two lines are pinned down; activation messages that follow the close are left
    // open.
    EXPECT_EQ(trace.front(), "a MsgCloseRequest");
    EXPECT_EQ(trace[1], "a Before Close");
    EXPECT_FALSE(a->getHandle());
    // The desktop gives -1 for a window it no longer holds.
    EXPECT_EQ(controller->getDesktop()->findPlaneOf(a), -1);
    a->release();
    b->close();
    EXPECT_EQ(controller->getDesktop()->countWindows(), 0);
}

TEST_F(Windows, ClosingAWindowClosesItsChildrenFirstAndARefusingChildKeepsBoth)
{
    Recorder rp("parent"), rc("child");
    UWindow* parent = makeWindow("parent", 20, &rp);
    UWindow* child = makeWindow("child", 300, &rc);
    parent->show();
    child->show();
    parent->addChildWindow(child);
    EXPECT_EQ(child->getParentWindow(), parent);
    rc.closeAnswer = -1;
    trace.clear();
    // The parent's recorder agrees and only the child refuses, yet neither window may lose its
    // native handle.
    EXPECT_FALSE(parent->close());
    EXPECT_TRUE(parent->getHandle() && child->getHandle());
    rc.closeAnswer = 0;
    trace.clear();
    EXPECT_TRUE(parent->close());
    // Closing also moves the activation about, so only the request and close lines are kept for
    // the comparison.
    std::vector<std::string> requests;
    for (const std::string& line : trace)
        if (line.find("MsgCloseRequest") != std::string::npos || line.find("Before Close") != std::string::npos)
            requests.push_back(line);
    // Requests run from parent to child and the closing runs back from child to parent, so both
    // have agreed before either is closed.
    EXPECT_EQ(requests, (std::vector<std::string>{"parent MsgCloseRequest", "child MsgCloseRequest",
                                                  "child Before Close", "parent Before Close"}));
    EXPECT_EQ(controller->getDesktop()->countWindows(), 0);
}

TEST_F(Windows, AClickBehindAModalWindowIsSwallowedAndActivatesTheModalWindow)
{
    UWindow* document = makeWindow("document", 20);
    auto* behind = new Probe(URect(0, 0, 200, 100), "behind");
    document->addView(behind);
    document->show();
    UWindow* modal = makeWindow("modal", 400);
    auto* button = new Probe(URect(0, 0, 200, 100), "button");
    modal->addView(button);
    // Input queued now is looked at while the modal loop runs.
    click(document, 10, 10);
    platform::IPoint inModal = platform::clientToScreen(document->getHandle(), {10, 10});
    // The two windows are made at x 20 and x 400 with the same y and style, so adding 380 turns a
    // point in one into the same point in the other.
    inModal.x += 380; // the same spot on the modal window
    platform::injectMouseMove(inModal);
    platform::injectButton(1, true, inModal);
    platform::injectButton(1, false, inModal);
    // Once the input is through, a timer closes the modal window, which ends the loop.
    class Ender : public CmObject
    {
    public:
        UWindow* m = nullptr;
        int32_t notify(FMessage&) override
        {
            // Noted before the close, while the modal window can still be the active one.
            trace.push_back(std::string("active ") + (platform::getActiveWindow() == m->getHandle() ? "modal" : "other"));
            m->close();
            return 1;
        }
    } ender;
    ender.m = modal;
    // The timer has to be started before runModal(), which returns only once the modal window is
    // closed. The target is a local, so the timer is stopped before it goes out of scope.
    UTimer* t = controller->startTimer(&ender, 0, 50);
    controller->runModal(modal);
    controller->stopTimer(t);
    // There is no "behind down" line: the first click was dropped for the document's view, while
    // the second reached the modal window's button.
    EXPECT_EQ(trace, (std::vector<std::string>{"button down 10,10", "active modal"}));
    EXPECT_FALSE(controller->isModal());
    document->close();
}

TEST_F(Windows, FocusLeavesWithItsWindowAndComesBackWithIt)
{
    UWindow* a = makeWindow("a", 20);
    UWindow* b = makeWindow("b", 300);
    auto* va = new Probe(URect(10, 10, 60, 40), "va", true);
    auto* vb = new Probe(URect(10, 10, 60, 40), "vb", true);
    a->addView(va);
    b->addView(vb);
    a->show();
    b->show();
    pump();
    // The point (20, 20) lies in the view at (10, 10) to (60, 40), which is focusable, so the
    // press both activates window a and focuses the view.
    click(a, 20, 20);
    pump();
    EXPECT_EQ(controller->getFocusView(), va);
    trace.clear();
    click(b, 20, 20);
    pump();
    // The focus has already moved when the press arrives, so a view handling onMouseDown can rely
    // on having the focus.
    EXPECT_EQ(trace, (std::vector<std::string>{"va out", "vb in", "vb down 10,10"}));
    trace.clear();
    // Activating a again gives it back its own focus view.
    a->toFront();
    EXPECT_EQ(trace, (std::vector<std::string>{"vb out", "va in"}));
    EXPECT_EQ(controller->getFocusView(), va);
    // A view that goes takes the focus with it.
    a->removeView(va);
    // removeView leaves the caller with the reference, so it is released here. The controller must
    // not keep the pointer, which is why the focus view has to be null afterwards.
    va->release();
    EXPECT_EQ(controller->getFocusView(), nullptr);
    a->close();
    b->close();
}

// Each press is judged when it comes, by its own time and place against the
// press before: the first is a single click at once, the second a double
// click only in time and in place, a third starts anew.
TEST_F(Windows, DoubleClicksFollowTheVirtualClock)
{
    // Set explicitly so that a gap of 100 is in time and one of 400 is late, whatever the default
    // is.
    platform::setDoubleClickTime(300);
    UWindow* w = makeWindow("w", 20);
    auto* v = new Probe(URect(0, 0, 200, 100), "v");
    v->controller = controller;
    v->askDouble = true;
    w->addView(v);
    w->show();
    pump();
    struct Case
    {
        uint32_t gap;
        int32_t secondX;
        const char* second;
    } cases[] = {
        {100, 10, "v down 10,10 double"}, // in time, same place
        {100, 13, "v down 13,10 double"}, // 3 pixels away still counts
        {400, 10, "v down 10,10 single"}, // too late
        {100, 14, "v down 14,10 single"}, // moved away
    };
    for (const Case& c : cases) {
        // A pause well above the limit of 300 keeps the first press of this case from pairing with
        // the last press of the case before.
        platform::advanceClock(1000);
        trace.clear();
        click(w, 10, 10);
        pump();
        // Judged before the second press exists: nothing waits for it.
        ASSERT_EQ(trace, std::vector<std::string>{"v down 10,10 single"});
        platform::advanceClock(c.gap);
        click(w, c.secondX, 10);
        pump();
        ASSERT_EQ(trace.size(), 2u);
        EXPECT_EQ(trace[1], c.second) << c.gap << " " << c.secondX;
    }
    // Three quick presses: the third is no second double click.
    platform::advanceClock(1000);
    trace.clear();
    // All three presses are queued before the pump, 50 apart on the clock. They can be told apart
    // only by the time stamped on each one, not by the time at which they are handled.
    for (int32_t i = 0; i < 3; ++i) {
        click(w, 10, 10);
        platform::advanceClock(50);
    }
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"v down 10,10 single", "v down 10,10 double", "v down 10,10 single"}));
    w->close();
}

// A window that records the moves it gets.
class MoveWindow : public UWindow
{
public:
    using UWindow::UWindow;
    // Records moves in the window's client coordinates, which may lie outside the window while it
    // holds the capture.
    bool onMouseMove(const UPoint& p) override
    {
        trace.push_back("move " + std::to_string(p.x) + "," + std::to_string(p.y));
        return true;
    }
};

TEST_F(Windows, ADragKeepsTheMouseInItsWindowUntilRelease)
{
    auto* w = new MoveWindow(URect(20, 40, 220, 140), UWindow::kTitle, FString("drag"));
    auto* v = new Probe(URect(0, 0, 200, 100), "v");
    v->controller = controller;
    v->waitDrag = true;
    w->addView(v);
    w->show();
    pump();
    // A press released where it was is a click.
    click(w, 50, 50);
    pump();
    // Only the last line is compared, because click() also injects a move that may be traced
    // before it.
    EXPECT_EQ(trace.back(), "v down 50,50 click");
    // Captured, the moves far outside still come to the window, in its coordinates.
    trace.clear();
    // Without the capture a move 400 to the right and 300 down would lie outside the window and
    // not be sent to it.
    platform::setCapture(w->getHandle());
    platform::IPoint start = platform::clientToScreen(w->getHandle(), {50, 50});
    platform::injectButton(1, true, start);
    platform::injectMouseMove({start.x + 1, start.y});
    platform::injectMouseMove({start.x + 400, start.y + 300});
    pump();
    // (Moves waiting together are one move.)
    EXPECT_EQ(trace, (std::vector<std::string>{"move 450,350", "v down 50,50 drag"}));
    // The button is let go before the capture, so the release still belongs to the window in which
    // the drag began.
    platform::injectButton(1, false, {start.x + 400, start.y + 300});
    platform::releaseCapture();
    pump();
    w->close();
}

// Steps through two nested modal loops by timers. Each message is matched to its step by comparing
// the timer object it carries.
class ModalScript : public CmObject
{
public:
    UController* c = nullptr;
    UWindow* outer = nullptr;
    UWindow* inner = nullptr;
    UTimer* openInner = nullptr;
    UTimer* closeInner = nullptr;
    UTimer* closeOuter = nullptr;
    int32_t notify(FMessage& message) override
    {
        auto* t = static_cast<UTimer*>(message.getObjectAttribute("Timer"));
        // Stopping comes before the branches because runModal() below stays inside this call until
        // the inner window ends, and the 10 ms timer could fire again meanwhile and open it a
        // second time.
        c->stopTimer(t); // each one stops itself in its own message
        if (t == openInner) {
            trace.push_back("inner opens");
            // Blocks here while the inner loop goes on dispatching timers. The message that closes
            // the inner window is therefore handled inside this one, and "close inner" is traced
            // before "inner ended".
            c->runModal(inner);
            trace.push_back(std::string("inner ended, frame ") +
                            (platform::isEnabled(c->getFrameWindowHandle()) ? "enabled" : "disabled") +
                            (c->isModal() ? ", still modal" : ""));
        } else if (t == closeInner) {
            trace.push_back("close inner");
            inner->close();
        } else if (t == closeOuter) {
            trace.push_back("close outer");
            outer->close();
        }
        return 1;
    }
};

TEST_F(Windows, NestedModalLoopsEndInnerFirstAndKeepTheFrameDisabledUntilTheOuterEnds)
{
    // The process id makes the name differ between test processes running at the same time.
    UController::setApplicationName(("ModalTest" + std::to_string(getpid())).c_str());
    ASSERT_TRUE(controller->startup(""));
    ModalScript script;
    script.c = controller;
    script.outer = makeWindow("outer", 20);
    script.inner = makeWindow("inner", 300);
    // All three are started before the outer loop, since runModal() does not return in between.
    // The delays of 10, 30 and 60 put the steps in order: open inner, close inner, close outer.
    script.openInner = controller->startTimer(&script, 1, 10);
    script.closeInner = controller->startTimer(&script, 2, 30);
    script.closeOuter = controller->startTimer(&script, 3, 60);
    controller->runModal(script.outer);
    trace.push_back(std::string("outer ended, frame ") +
                    (platform::isEnabled(controller->getFrameWindowHandle()) ? "enabled" : "disabled"));
    // When the inner loop ends the outer one is still running, so the frame has to stay disabled.
    // It is enabled again only when the last modal window has gone.
    EXPECT_EQ(trace, (std::vector<std::string>{"inner opens", "close inner", "inner ended, frame disabled, still modal",
                                               "close outer", "outer ended, frame enabled"}));
    EXPECT_FALSE(controller->isModal());
    EXPECT_EQ(controller->getDesktop()->getModalWindow(), nullptr);
    controller->shutdown();
}

class Counter : public CmObject
{
public:
    std::vector<int32_t> tags;
    int32_t notify(FMessage& message) override
    {
        // Notes which timer fired by its tag, so two timers with the same target can be told
        // apart.
        tags.push_back(static_cast<UTimer*>(message.getObjectAttribute("Timer"))->getTag());
        return 1;
    }
};

TEST_F(Windows, AStaleTimerMessageNeverReachesANewerTimer)
{
    Counter counter;
    UTimer* old = controller->startTimer(&counter, 1, 10);
    platform::advanceClock(10);
    platform::Message m;
    // PM_NOREMOVE leaves the message in the queue. This confirms that the old timer's message is
    // really waiting when the timer is stopped.
    ASSERT_TRUE(platform::peekMessage(m, nullptr, platform::WM_TIMER, platform::WM_TIMER, platform::PM_NOREMOVE));
    controller->stopTimer(old); // its message may still wait
    UTimer* fresh = controller->startTimer(&counter, 2, 1000);
    // Delivers the stale message while the new timer is running but far from due. Any tag recorded
    // now would mean the message had been passed on to the wrong timer or to a stopped one.
    pump();
    EXPECT_TRUE(counter.tags.empty());
    platform::advanceClock(1000);
    pump();
    EXPECT_EQ(counter.tags, (std::vector<int32_t>{2}));
    controller->stopTimer(fresh);
}

// A window living as a native child of another window's client area.
class NestedWindow : public UWindow
{
public:
    NestedWindow(platform::WindowHandle parent) : UWindow(URect(0, 0, 60, 30), 0, FString("nested")), parent(parent) {}
    // The rectangle from (40, 25) to (100, 55) is in the parent's client area and is 60 by 30, the
    // size given to the constructor. The check on the handle keeps a second call from making a
    // second native window.
    bool createNativeWindow() override
    {
        if (!handle)
            handle = platform::createWindow("UWindow", "nested", platform::WS_CHILD | platform::WS_VISIBLE, 0,
                                            {40, 25, 100, 55}, parent, this);
        readNativeSize();
        return handle != nullptr;
    }
    // The parent's native window must exist before createNativeWindow() is called, so the test
    // shows the outer window first.
    platform::WindowHandle parent;
};

TEST_F(Windows, ResizingAChildWindowKeepsItsPlaceInTheParent)
{
    UWindow* outer = makeWindow("outer", 300);
    outer->show();
    auto* nested = new NestedWindow(outer->getHandle());
    ASSERT_TRUE(nested->createNativeWindow());
    nested->setWindowSize(UPoint(90, 45));
    const platform::IRect r = platform::getWindowRect(nested->getHandle());
    // getWindowRect answers in screen coordinates, while a child is placed in those of its parent.
    // Converting back shows whether the resize mixed the two up: the corner must still be (40,
    // 25).
    const platform::IPoint topLeft = platform::screenToClient(outer->getHandle(), {r.left, r.top});
    EXPECT_EQ(topLeft.x, 40);
    EXPECT_EQ(topLeft.y, 25);
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 45);
    // The nested window goes first, while the native parent it lives in still exists.
    nested->close();
    outer->close();
}

TEST_F(Windows, StateAndLayoutRoundTripThroughAttributes)
{
    const int32_t style = UWindow::kTitle | UWindow::kSizable | UWindow::kMaximize | UWindow::kMinimize |
                          UWindow::kMenu | UWindow::kTransparent;
    auto* w = new UWindow(URect(100, 100, 300, 200), style, FString("layout"));
    w->show();
    w->setFrame(UPoint(250, 150));
    w->setWindowSize(UPoint(180, 120));
    w->setTransparency(0.5f);
    FAttributes layout;
    w->storeAttributes(layout);
    // Place, size and opacity are all moved away from the stored values, so each check below
    // passes only if restoring really sets that value.
    w->setFrame(UPoint(30, 30));
    w->setWindowSize(UPoint(300, 300));
    w->setTransparency(1.0f);
    w->restoreAttributes(layout);
    EXPECT_EQ(w->getSize().left, 250);
    EXPECT_EQ(w->getSize().top, 150);
    EXPECT_EQ(w->getWidth(), 180);
    EXPECT_EQ(w->getHeight(), 120);
    EXPECT_FLOAT_EQ(w->getTransparency(), 0.5f);
    EXPECT_FLOAT_EQ(platform::getWindowOpacity(w->getHandle()), 0.5f);
    // Maximized and back through the native size messages.
    w->setMaximized(true);
    EXPECT_TRUE(w->isMaximized());
    // The maximized state is stored as well: restoring these attributes into a normal window has
    // to maximize it again.
    FAttributes maximized;
    w->storeAttributes(maximized);
    w->setMaximized(false);
    EXPECT_FALSE(w->isMaximized());
    w->restoreAttributes(maximized);
    EXPECT_TRUE(w->isMaximized());
    w->close();
}

TEST_F(Windows, MinimizeAndMaximizeRequestsWithoutTheStyleRestoreTheWindow)
{
    Recorder r("w");
    UWindow* w = makeWindow("w", 20, &r);
    w->show();
    for (uint32_t command : {platform::SC_MINIMIZE, platform::SC_MAXIMIZE}) {
        trace.clear();
        // sendMessage handles the command before it returns, so no pump is needed ahead of the
        // checks.
        platform::sendMessage(w->getHandle(), platform::WM_SYSCOMMAND, command, 0);
        EXPECT_FALSE(platform::isMinimized(w->getHandle()));
        EXPECT_FALSE(platform::isMaximized(w->getHandle()));
        EXPECT_FALSE(w->isMinimized() || w->isMaximized());
        ASSERT_FALSE(trace.empty());
        // The controller is told of the request although the window lacks the style for it and
        // ends up restored.
        EXPECT_EQ(trace.front(), command == platform::SC_MINIMIZE ? "w MsgWindowWillMinimize" : "w MsgWindowWillMaximize");
    }
    // The opacity entries of the system menu: 100 is opaque, 105 half, 109 a tenth.
    for (auto [command, opacity] : {std::pair{100, 1.0f}, {105, 0.5f}, {109, 0.1f}}) {
        // This window has neither kMenu nor kTransparent, so the command ids alone set the
        // opacity, with or without the menu entries. For example 105 is five steps of ten below
        // opaque.
        platform::sendMessage(w->getHandle(), platform::WM_SYSCOMMAND, platform::WParam(command), 0);
        EXPECT_FLOAT_EQ(w->getTransparency(), opacity);
    }
    w->close();
}

class WheelView : public UView
{
public:
    WheelView(const URect& r, const char* n) : UView(r, FString(n)) {}
    // Traces each wheel message but takes it only in the view named "inner". Any other view
    // answers 0, which lets the message travel on.
    int32_t notify(FMessage& m) override
    {
        if (!m.isNamed("Wheel"))
            return 0;
        trace.push_back(std::string(getName().text()) + " wheel " + std::to_string(m.getIntAttribute("Distance")));
        return std::string(getName().text()) == "inner" ? 1 : 0;
    }
};

TEST_F(Windows, TheWheelGoesToTheDeepestViewUnderTheCursorFirst)
{
    UWindow* w = makeWindow("w", 20);
    auto* outer = new WheelView(URect(0, 0, 200, 100), "outer");
    auto* inner = new WheelView(URect(10, 10, 60, 60), "inner");
    outer->addView(inner);
    w->addView(outer);
    w->show();
    pump();
    platform::IPoint overInner = platform::clientToScreen(w->getHandle(), {20, 20});
    platform::IPoint overOuter = platform::clientToScreen(w->getHandle(), {150, 80});
    platform::injectMouseMove(overInner);
    platform::injectWheel(-1, overInner);
    platform::injectMouseMove(overOuter);
    platform::injectWheel(2, overOuter);
    pump();
    // The outer view has no line for -1, because the inner view took that message and ended its
    // way up.
    EXPECT_EQ(trace, (std::vector<std::string>{"inner wheel -1", "outer wheel 2"}));
    // Less than a notch is no distance.
    trace.clear();
    // Called directly with a raw wheel delta and a screen point. A notch is 120, so 60 divides to
    // a distance of 0. The view is still asked, and the result is false because the outer view
    // does not take it.
    EXPECT_FALSE(w->onMouseWheel(60, UPoint(overOuter.x, overOuter.y)));
    EXPECT_EQ(trace, (std::vector<std::string>{"outer wheel 0"}));
    w->close();
}

class HoverView : public UView
{
public:
    HoverView(const URect& r, const char* n) : UView(r, FString(n)) {}
    bool onMouseEnter(const UPoint&) override
    {
        trace.push_back(std::string(getName().text()) + " enter");
        return true;
    }
    bool onMouseExit() override
    {
        trace.push_back(std::string(getName().text()) + " exit");
        return true;
    }
};

TEST_F(Windows, MouseOverFollowsTheCursorInIdleStepsButNotWhileTracking)
{
    UWindow* w = makeWindow("w", 20);
    w->addView(new HoverView(URect(0, 0, 50, 50), "left"));
    w->addView(new HoverView(URect(100, 0, 150, 50), "right"));
    w->show();
    pump();
    // updateMouseOver() takes screen coordinates, so the window points are converted first.
    auto at = [&](int32_t x, int32_t y) {
        platform::IPoint p = platform::clientToScreen(w->getHandle(), {x, y});
        return UPoint(p.x, p.y);
    };
    controller->updateMouseOver(at(10, 10));
    controller->updateMouseOver(at(20, 20)); // still inside: no new enter
    controller->updateMouseOver(at(110, 10));
    // The old view is left before the new one is entered, so at no moment do two views believe the
    // mouse is over them.
    EXPECT_EQ(trace, (std::vector<std::string>{"left enter", "left exit", "right enter"}));
    trace.clear();
    controller->suspendMouseOver(true);
    // While suspended, even a move onto another view changes nothing: neither an exit for "right"
    // nor an enter for "left" is sent.
    controller->updateMouseOver(at(10, 10));
    EXPECT_TRUE(trace.empty());
    controller->suspendMouseOver(false);
    w->close();
    // The closed window's views are gone, so the controller must not go on holding one as the view
    // under the mouse.
    EXPECT_EQ(controller->getMouseOverView(), nullptr);
}

TEST_F(Windows, AWaitCursorSurvivesOtherCursorsUntilItEnds)
{
    UWindow* w = makeWindow("w", 20);
    w->show();
    controller->setCursor(4, w);
    EXPECT_EQ(platform::getCursorShape(), 4);
    controller->setWaitCursor(true);
    EXPECT_EQ(platform::getCursorShape(), 1);
    // Dropped while waiting: shape 5 is neither shown now nor recorded for later, which is why 4
    // and not 5 returns when the wait ends.
    controller->setCursor(5, w);
    EXPECT_EQ(platform::getCursorShape(), 1);
    controller->setCursor(UController::kReshowCursor);
    EXPECT_EQ(platform::getCursorShape(), 1);
    controller->setWaitCursor(false);
    EXPECT_EQ(platform::getCursorShape(), 4); // the recorded cursor again
    controller->setCursor(0);
    EXPECT_EQ(platform::getCursorShape(), 0);
    w->close();
}

TEST_F(Windows, ANonBlockingModalWindowDropsClicksOnOtherWindows)
{
    UWindow* document = makeWindow("document", 20);
    document->addView(new Probe(URect(0, 0, 200, 100), "behind"));
    document->show();
    UWindow* progress = makeWindow("progress", 400);
    progress->addView(new Probe(URect(0, 0, 200, 100), "front"));
    progress->show();
    // Unlike runModal() this returns at once and leaves the dispatching to the caller. That suits
    // a window shown while work goes on, so the test pumps by itself.
    controller->beginModal(progress);
    EXPECT_TRUE(controller->isModal());
    click(document, 10, 10);
    click(progress, 10, 10);
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"front down 10,10"}));
    // Ends only the modal state. The window stays open and is closed separately below.
    controller->endModal(progress);
    EXPECT_FALSE(controller->isModal());
    trace.clear();
    click(document, 10, 10);
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"behind down 10,10"}));
    document->close();
    progress->close();
}

} // namespace

namespace {

class KeyProbe : public UView
{
public:
    int32_t takes; // the key code it handles
    KeyProbe(const URect& r, const char* n, int32_t code, bool focusable) : UView(r, FString(n)), takes(code)
    {
        setFocusable(focusable);
    }
    // Records the key even when it does not take it, so the trace shows each view the key was
    // offered to. Returning false passes the key on.
    bool onKeyDown(const UKeyCode& key) override
    {
        trace.push_back(std::string(getName().text()) + " " + std::to_string(key.code));
        return key.code == takes;
    }
};

class Hook : public IKeyHook
{
public:
    bool onKeyDown(UKeyCode key) override
    {
        trace.push_back("hook " + std::to_string(key.code));
        // Decides by the character, while the trace shows the code. Taking the key here keeps it
        // from the views.
        return key.character == 'q';
    }
    bool onKeyUp(UKeyCode) override { return false; }
};

TEST_F(Windows, KeysTravelHookThenModifierViewUnderTheCursorThenFocusThenWindow)
{
    UWindow* w = makeWindow("w", 20);
    auto* focused = new KeyProbe(URect(0, 0, 50, 50), "focused", 145, true); // 'A'
    auto* hovered = new KeyProbe(URect(100, 0, 150, 50), "hovered", 54, false); // Shift
    w->addView(focused);
    w->addView(hovered);
    w->show();
    pump();
    controller->setFocusView(focused);
    Hook hook;
    // The hook is a local and the controller holds a pointer to it, so it has to be taken out
    // again before the test ends.
    controller->setKeyHook(&hook);
    platform::injectMouseMove(platform::clientToScreen(w->getHandle(), {120, 20}));
    pump();
    trace.clear();
    platform::injectKey(platform::VK_SHIFT, true);
    platform::injectKey(platform::VK_SHIFT, false);
    platform::injectKey('A', true);
    platform::injectKey('A', false);
    platform::injectKey('Q', true);
    platform::injectKey('Q', false);
    pump();
    // Shift is offered to the view under the cursor, which takes it, so the focus view gets no 54.
    // The letter A is no modifier and skips the hovered view. Q, 16 letters on from 145, is 161
    // and stops at the hook.
    EXPECT_EQ(trace, (std::vector<std::string>{"hook 54", "hovered 54", "hook 145", "focused 145", "hook 161"}));
    controller->setKeyHook(nullptr);
    w->close();
}

// Lets the key go from inside the wait: waitKeyRelease() blocks the test, so only a timer message
// handled by its loop can change the key's state.
class KeyReleaser : public CmObject
{
public:
    int32_t notify(FMessage&) override
    {
        platform::injectKeyState('A', false);
        return 1;
    }
};

TEST_F(Windows, WaitingForAKeyReleaseSwallowsItsRepeats)
{
    UWindow* w = makeWindow("w", 20);
    w->show();
    pump();
    UKeyCode a;
    a.character = 'a';
    a.code = 145;
    EXPECT_FALSE(controller->waitKeyRelease(a)); // not held
    platform::injectKeyState('A', true);
    platform::injectKey('A', true); // auto-repeats
    platform::injectKey('A', true);
    KeyReleaser releaser;
    UTimer* t = controller->startTimer(&releaser, 0, 30);
    EXPECT_TRUE(controller->waitKeyRelease(a));
    controller->stopTimer(t);
    platform::Message m;
    // The repeats queued before the wait must be gone, or the held key would act again after it
    // was released.
    EXPECT_FALSE(platform::peekMessage(m, nullptr, platform::WM_KEYDOWN, platform::WM_KEYDOWN, platform::PM_NOREMOVE));
    // Another key ends the wait while the first is still held.
    platform::injectKeyState('A', true);
    platform::injectKey('B', true);
    EXPECT_TRUE(controller->waitKeyRelease(a));
    // The B that ended the wait has to stay in the queue, since it is a new key that still needs
    // its normal handling.
    EXPECT_TRUE(platform::peekMessage(m, nullptr, platform::WM_KEYDOWN, platform::WM_KEYDOWN, platform::PM_NOREMOVE));
    // Key A is still marked as held at this point and would affect the input handled afterwards.
    platform::injectKeyState('A', false);
    pump();
    w->close();
}

TEST_F(Windows, WindowsTileWithoutOverlapAndTooManyStayWhereTheyAre)
{
    UDesktop* desktop = controller->getDesktop();
    std::vector<UWindow*> windows;
    for (int32_t i = 0; i < 4; ++i) {
        // The windows start only 10 apart while being 200 wide, so they overlap until they are
        // tiled.
        windows.push_back(makeWindow(("w" + std::to_string(i)).c_str(), 20 + i * 10));
        windows.back()->show();
    }
    EXPECT_TRUE(desktop->tileWindows(true, &windows));
    for (size_t i = 0; i < windows.size(); ++i)
        for (size_t j = i + 1; j < windows.size(); ++j) {
            URect a = windows[i]->getSize(), b = windows[j]->getSize();
            // Strict comparisons, so two windows that merely share an edge do not count as
            // overlapping.
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) << i << j;
        }
    // The list repeats one window, since only a long list is wanted. The refusal must leave the
    // window's place and size as they were.
    std::vector<UWindow*> tooMany(129, windows.front());
    const URect before = windows.front()->getSize();
    EXPECT_FALSE(desktop->tileWindows(true, &tooMany));
    EXPECT_EQ(windows.front()->getSize(), before);
    for (UWindow* w : windows)
        w->close();
}

TEST_F(Windows, AnExclusiveDrawWindowHoldsBackEveryOtherWindowUntilItEnds)
{
    UWindow* a = makeWindow("a", 20);
    UWindow* b = makeWindow("b", 300);
    a->show();
    b->show();
    // Works off the paints caused by showing the windows, so that the update area found later does
    // not stem from them.
    pump();
    // The setting belongs to the class and holds for all windows. It must be set back to null or
    // it would reach into later tests.
    UWindow::setExclusiveDrawWindow(a);
    EXPECT_FALSE(b->invalidate());
    EXPECT_TRUE(a->invalidate());
    pump();
    UWindow::setExclusiveDrawWindow(nullptr);
    platform::IRect update;
    // b's own invalidate() was refused, so its update area must come from ending the exclusive
    // mode, which marks the windows that were held back.
    EXPECT_TRUE(platform::getUpdateRect(b->getHandle(), update)); // everyone else draws again
    {
        // The hold lasts as long as this object, so the inner braces decide when the window stops
        // being drawn offscreen.
        UWindowDrawHold hold(a);
        EXPECT_TRUE(a->isOffscreenDrawn());
    }
    EXPECT_FALSE(a->isOffscreenDrawn());
    a->close();
    b->close();
}

} // namespace

namespace {

TEST_F(Windows, AWindowPaintedFirstInFrontFocusesItsFirstFocusableView)
{
    UWindow* w = makeWindow("w", 20);
    // Added first but not focusable, so it has to be passed over in favour of the field.
    auto* label = new Probe(URect(0, 0, 50, 20), "label");
    auto* field = new Probe(URect(0, 30, 50, 50), "field", true);
    w->addView(label);
    w->addView(field);
    w->show();
    // Showing the window does not set the focus yet; that waits for the paint.
    EXPECT_EQ(controller->getFocusView(), nullptr);
    pump(); // the first paint
    EXPECT_EQ(controller->getFocusView(), field);
    EXPECT_EQ(trace, (std::vector<std::string>{"field in"}));
    w->close();
}

} // namespace

namespace {

class RightClicks : public Recorder
{
public:
    using Recorder::Recorder;
    // Takes the place of the recording in the base class, so opening and activation messages leave
    // no lines and the trace holds right clicks alone.
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("RightMouseClick")) {
            auto* view = static_cast<UView*>(m.getObjectAttribute("MouseView"));
            trace.push_back(std::string("right click on ") + (view ? view->getName().text() : "nothing"));
            return 1;
        }
        return 0;
    }
};

TEST_F(Windows, ARightClickNoViewTakesGoesToTheControllerWithTheDeepestView)
{
    RightClicks r("w");
    UWindow* w = makeWindow("w", 20, &r);
    auto* outer = new UView(URect(0, 0, 100, 80), FString("outer"));
    outer->addView(new UView(URect(10, 10, 40, 40), FString("inner")));
    w->addView(outer);
    w->show();
    pump();
    trace.clear();
    click(w, 20, 20, 3);
    click(w, 150, 90, 3);
    pump();
    // The point (20, 20) lies in both views and gives the inner one. The point (150, 90) is
    // outside the outer view, which ends at (100, 80), so the window itself is named.
    EXPECT_EQ(trace, (std::vector<std::string>{"right click on inner", "right click on w"}));
    w->close();
}

TEST_F(Windows, SizeLimitsAndMinimizingWithoutTheStyle)
{
    UWindow* w = makeWindow("w", 20);
    w->show();
    // In the limits, left and top are the minimum width and height, right and bottom the maximum.
    struct Case
    {
        URect limits;
        UPoint request;
        UPoint expected;
    } cases[] = {
        {URect(0, 0, 0, 0), UPoint(10, 5), UPoint(80, 20)},           // the defaults' minimum
        {URect(100, 50, 300, 200), UPoint(500, 500), UPoint(300, 200)}, // cut to the maximum
        {URect(-1, -1, -1, -1), UPoint(150, 150), UPoint(150, 150)},  // 0 or less keeps a limit
        {URect(400, 0, 350, 0), UPoint(380, 100), UPoint(400, 100)},  // a minimum above the maximum wins
    };
    // The cases build on each other, because a limit of 0 or less keeps the value set before. In
    // the last case the height still has 50 to 200 from the second, so 100 stays, while the width
    // 380 ends at the minimum of 400.
    for (const Case& c : cases) {
        w->setSizeLimits(c.limits);
        w->setWindowSize(c.request);
        EXPECT_EQ(w->getWidth(), c.expected.x) << c.request.x;
        EXPECT_EQ(w->getHeight(), c.expected.y) << c.request.y;
    }
    // Without the "minimize" style minimizing hides the window; bringing it to the front shows it again.
    w->setMinimized(true);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(platform::isVisible(w->getHandle()));
    w->toFront();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());
    EXPECT_TRUE(platform::isVisible(w->getHandle()));
    w->close();
}

} // namespace

namespace {

TEST_F(Windows, AnUnhandledKeyIsOfferedOnceAndAnUnhandledSystemKeyTwice)
{
    UWindow* w = makeWindow("w", 20);
    // The code 0 does not match Z, so the view declines the key and the trace counts how often it
    // was offered.
    auto* focused = new KeyProbe(URect(0, 0, 50, 50), "focused", 0, true);
    w->addView(focused);
    w->show();
    pump();
    controller->setFocusView(focused);
    trace.clear();
    platform::injectKey('Z', true);
    platform::injectKey('Z', false);
    pump();
    EXPECT_EQ(trace, (std::vector<std::string>{"focused 170"}));
    trace.clear();
    platform::injectKey(platform::VK_MENU, true);
    platform::injectKey('Z', true); // Alt+Z: a system key
    platform::injectKey('Z', false);
    platform::injectKey(platform::VK_MENU, false);
    pump();
    std::vector<std::string> zs;
    // The Alt key may leave lines of its own, so only those for Z, 145 + 25 = 170, are counted.
    for (const std::string& line : trace)
        if (line == "focused 170")
            zs.push_back(line);
    EXPECT_EQ(zs.size(), 2u);
    w->close();
}

} // namespace

namespace {

TEST_F(Windows, AMaximizedWindowKeepsItsRestoredPlaceAndSize)
{
    const int32_t style = UWindow::kTitle | UWindow::kSizable | UWindow::kMaximize | UWindow::kRememberSize |
                          UWindow::kRememberPos;
    auto* first = new UWindow(URect(100, 100, 300, 200), style, FString("restored"));
    first->show();
    // Moves the window away from the place given at construction, so the restored place can be
    // told from the initial one.
    first->setFrame(UPoint(120, 110));
    // Copied into locals, because the values are needed again after the window has been closed.
    const URect before = first->getSize();
    const int32_t width = first->getWidth(), height = first->getHeight();
    first->setMaximized(true);
    ASSERT_TRUE(first->isMaximized());
    EXPECT_GT(first->getWidth(), width);
    UPoint position, clientSize;
    first->getRestoredPosition(position);
    first->getRestoredSize(clientSize);
    EXPECT_EQ(position.x, before.left);
    EXPECT_EQ(position.y, before.top);
    EXPECT_EQ(clientSize.x, width);
    EXPECT_EQ(clientSize.y, height);
    first->close(); // remembers the restored place, not the maximized one

    // Same name and style but another rectangle, so a matching place and size can only come from
    // what the first window left behind.
    auto* second = new UWindow(URect(0, 0, 50, 50), style, FString("restored"));
    second->show();
    EXPECT_EQ(second->getSize().left, before.left);
    EXPECT_EQ(second->getWidth(), width);
    EXPECT_EQ(second->getHeight(), height);
    second->close();
}

} // namespace

namespace {

// Does without the fixture, because the controller has to be destroyed in the middle of the test.
// The test mode and the window system are therefore set up and reset by hand.
TEST(ScreenSaver, TheControllerGivesBackTheStateItFound)
{
    if (!platform::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    platform::setTestMode(true);
    ASSERT_TRUE(platform::setScreenSaverActive(true));
    {
        // The braces end the controller's life before the last check. It leaves the screen saver
        // switched off, so finding it on again shows that the destructor restored it.
        UController controller(1);
        controller.setScreenSaverActive(false);
        EXPECT_FALSE(platform::isScreenSaverActive());
        controller.setScreenSaverActive(true);
        controller.setScreenSaverActive(false);
    }
    EXPECT_TRUE(platform::isScreenSaverActive());
    platform::resetWindowSystem();
    platform::setTestMode(false);
}

} // namespace

namespace {

// A window that takes no outer width above 300.
class Narrow : public UWindow
{
public:
    using UWindow::UWindow;
    // Corrects the proposal in place and returns false to say so. The left edge stays and the
    // right one moves; a width of exactly 300 is accepted.
    bool acceptsSize(URect& proposed) override
    {
        if (proposed.getWidth() <= 300)
            return true;
        proposed.right = proposed.left + 300;
        return false;
    }
};

TEST_F(Windows, UserSizingIsToldAndASizeTheWindowRefusesIsChanged)
{
    Recorder recorder("w");
    auto* window = new Narrow(URect(20, 40, 220, 140), UWindow::kTitle | UWindow::kSizable, FString("narrow"));
    window->setController(&recorder);
    window->show();
    trace.clear();
    platform::sendMessage(window->getHandle(), platform::WM_ENTERSIZEMOVE, 0, 0);
    platform::IRect wide{20, 40, 420, 140}, small{20, 40, 200, 140};
    // The rectangle is passed by pointer and rewritten by the window, and the answer 1 says that
    // it was changed. A width of 400 is cut to 300, so the right edge becomes 20 + 300 = 320.
    EXPECT_EQ(platform::sendMessage(window->getHandle(), platform::WM_SIZING, 8, platform::LParam(&wide)), 1);
    EXPECT_EQ(wide, (platform::IRect{20, 40, 320, 140}));
    // At a width of 180 the proposal is accepted, so the rectangle stays as it is and the answer
    // must differ from 1.
    EXPECT_NE(platform::sendMessage(window->getHandle(), platform::WM_SIZING, 8, platform::LParam(&small)), 1);
    EXPECT_EQ(small, (platform::IRect{20, 40, 200, 140}));
    platform::sendMessage(window->getHandle(), platform::WM_EXITSIZEMOVE, 0, 0);
    // Only the start and the end of the sizing reach the controller; the two proposals in between
    // send it nothing.
    EXPECT_EQ(trace, (std::vector<std::string>{"w MsgWindowSizeStart", "w MsgWindowSizeEnd"}));
    window->close();
}

TEST_F(Windows, DefaultAndCopiedWindows)
{
    UWindow empty;
    EXPECT_EQ(empty.getStyle(), 0);
    EXPECT_EQ(empty.getWindowFlags(), 0);
    EXPECT_FALSE(empty.isVisible());
    EXPECT_FALSE(empty.getHandle());

    Recorder recorder("r");
    // The windows in this test live on the stack and are not shown, so they get no native window
    // and need no close().
    UWindow original(URect(0, 0, 100, 50), UWindow::kTitle | UWindow::kSizable, FString("first"));
    original.setController(&recorder);
    original.setIdentifier(FString("help.topic"));
    original.setSizeLimits(URect(120, 60, 900, 700));
    UWindow child(URect(0, 0, 10, 10), 0, FString("child"));
    original.addChildWindow(&child);
    UWindow copy(original);
    EXPECT_EQ(copy.getStyle(), original.getStyle());
    EXPECT_EQ(copy.getWindowFlags(), original.getWindowFlags());
    EXPECT_EQ(copy.getController(), &recorder);
    EXPECT_STREQ(copy.getIdentifier().text(), "help.topic");
    URect limits, originalLimits;
    copy.getSizeLimits(limits);
    original.getSizeLimits(originalLimits);
    EXPECT_EQ(originalLimits, URect(120, 60, 900, 700));
    EXPECT_EQ(limits, originalLimits);
    // The copy lists the same child object as the original; the child itself is not duplicated.
    EXPECT_EQ(copy.getChildWindows(), original.getChildWindows());
    EXPECT_FALSE(copy.getHandle()); // the native window stays the original's
    // The child is declared after the original and so destroyed before it. Unlinking it first
    // keeps the original from holding a pointer to a destroyed window.
    original.removeChildWindow(&child);
}

} // namespace
