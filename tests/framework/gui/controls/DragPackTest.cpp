/*
 * Runs drags through packages, drop targets and data objects and checks what views, feedback
 * objects and other programs get to see. Local drags run in the drag loop, with scripted steps
 * fired by a timer; other tests call the window's drop target directly with a stand-alone data
 * object. Views and feedback objects write into one shared trace, so the order of calls between
 * them can be compared as a list. The current package is global state: a target uses the one that
 * exists or builds one from the data it is given. Further tests cover the formats offered, the
 * pixels of the feedback, and objects converted by filters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/StateDeadline.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FNPath.h"
#include "framework/gui/controls/UConverter.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/controls/UDragDataObject.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/controls/UScroller.h"
#include "framework/gui/controls/UStandardDragFeedback.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"
#include "tests/support/TimerSteps.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Fontconfig's and Pango's caches are suppressed for the whole folder (UDocWindowTest.cpp).

using namespace platform;

namespace {

// Shared by the views and the feedback objects, so one list shows how their calls interleave. The
// fixture empties it, and tests clear it midway to look at a single phase.
std::vector<std::string> dragTrace;

std::string at(const UPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Records the drag protocol; answers as set.
class DropView : public UView
{
public:
    DropView(const URect& r, const char* name) : UView(r, FString(name)) {}
    bool draw(const URect&) override
    {
        // A plain ground of one colour, so any pixel that changes in the screen comparisons comes
        // from the feedback.
        UDrawPort port(this);
        port.setBrush(UBrush(UColor(0xE0E0E0)));
        port.fillRect(URect(0, 0, getWidth(), getHeight()));
        return true;
    }
    bool onDragEnter(const UPoint& p, UDragPack* pack) override
    {
        dragTrace.push_back(std::string(getName().text()) + " enter " + at(p));
        // The feedback is handed over once and the pointer cleared, because the package deletes it
        // when the view is left. A view that refuses the drag keeps its feedback.
        if (accept && feedback) {
            pack->setFeedback(feedback);
            feedback = nullptr;
        }
        return accept;
    }
    bool onDragOver(const UPoint& p, UDragPack*) override
    {
        dragTrace.push_back(std::string(getName().text()) + " over " + at(p));
        ++overs;
        return overAnswer;
    }
    bool onDragLeave(const UPoint&, UDragPack*) override
    {
        dragTrace.push_back(std::string(getName().text()) + " leave");
        return true;
    }
    int32_t onDrop(const UPoint& p, UDragPack* pack) override
    {
        dragTrace.push_back(std::string(getName().text()) + " drop " + at(p));
        // Noted during the drop, since the package built for another program's drag is gone by the
        // time the test looks.
        dropped = pack->count();
        return dropResult;
    }
    bool accept = true;
    bool overAnswer = true;
    int32_t dropResult = UDragPack::kCopied;
    int32_t overs = 0;
    // Stays -1 until a drop arrives, which tells no drop apart from a drop of an empty package.
    int32_t dropped = -1;
    IDragFeedback* feedback = nullptr;
};

class RecordingFeedback : public IDragFeedback
{
public:
    // Traced so that a test can see when the package gives the object up, which it does by
    // deleting it.
    ~RecordingFeedback() override { dragTrace.push_back("feedback deleted"); }
    void show(UDragPack*, UView*) override { dragTrace.push_back("feedback show"); }
    void hide(UDragPack*, UView*) override { dragTrace.push_back("feedback hide"); }
    void move(UDragPack* pack, UView*, const UPoint& p) override
    {
        // The position is recorded as given, in screen coordinates, unlike the local points the
        // views record.
        dragTrace.push_back("feedback move " + at(p) + (pack->isCopying() ? " copy" : " move"));
    }
};

// A scroll view for the auto-scroll: only the values and the class name.
class FakeScroll : public UView, public IScrollViewAccess
{
public:
    // The range 0 to 100 is the limit at which the auto-scroll has to stop.
    FakeScroll(const URect& r) : UView(r, FString("scroll")), vertical(new UIntValue(0, 100)) {}
    ~FakeScroll() override { vertical->release(); }
    bool isTypeOf(const char* name) const override
    {
        // Answers to the scroll view's class name without deriving from it, so that the search for
        // something to scroll accepts this view.
        return std::strcmp(name, "UScrollView") == 0 || UView::isTypeOf(name);
    }
    // Only the vertical direction has a value; null says that there is nothing to scroll sideways.
    UValue* getScrollValue(bool v) override { return v ? vertical : nullptr; }
    int32_t getScrollUnit(bool) override { return 0; }
    UIntValue* vertical;
};

// Steps of a drag run one per timer tick inside the drag loop.
struct DragSteps;
// References to the static state of the timer helper. It outlives a single test, so the fixture
// empties the list and sets the index back.
std::vector<std::function<void()>>& steps = testsupport::TimerSteps<DragSteps>::steps;
size_t& nextStep = testsupport::TimerSteps<DragSteps>::next;
constexpr TimerProc runStep = &testsupport::TimerSteps<DragSteps>::run;

// A data object of another program.
class ForeignData final : public IDataObject
{
public:
    // The raw bytes exactly as they are to appear in global memory; no terminator is added, which
    // lets tests offer text without one.
    std::vector<uint8_t> files;
    std::vector<uint8_t> text;
    bool hasFiles = false, hasText = false;
    // Starts at 1 for the test that declares the object.
    int32_t count = 1;

    HResult queryInterface(const Guid&, void** o) override
    {
        *o = nullptr;
        return kENoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    // Counts but does not delete, so the object can live on the stack of a test while targets and
    // packages add and release references.
    uint32_t release() override { return uint32_t(--count); }
    HResult getData(const FormatEtc* f, StgMedium* m) override
    {
        if (f->format == CF_HDROP && hasFiles) {
            m->tymed = TYMED_HGLOBAL;
            // Fresh memory on every call, owned by the receiver. The same data object can
            // therefore serve the entry, the drop and several packages.
            m->global = globalFromBytes(files.data(), files.size());
            return kSOk;
        }
        if (f->format == CF_TEXT && hasText) {
            m->tymed = TYMED_HGLOBAL;
            m->global = globalFromBytes(text.data(), text.size());
            return kSOk;
        }
        return kDvEFormatEtc;
    }
    HResult getDataHere(const FormatEtc*, StgMedium*) override { return kENotImpl; }
    HResult queryGetData(const FormatEtc* f) override
    {
        // Gives the same verdict as getData, so a caller that asks first is not told of a format
        // it cannot get.
        return (f->format == CF_HDROP && hasFiles) || (f->format == CF_TEXT && hasText) ? kSOk : kDvEFormatEtc;
    }
    HResult getCanonicalFormatEtc(const FormatEtc*, FormatEtc*) override { return kENotImpl; }
    HResult setData(const FormatEtc*, StgMedium*, int32_t) override { return kENotImpl; }
    HResult enumFormatEtc(uint32_t, IEnumFormatEtc**) override { return kENotImpl; }
    HResult dAdvise(const FormatEtc*, uint32_t, IUnknown*, uint32_t*) override { return kENotImpl; }
    HResult dUnadvise(uint32_t) override { return kENotImpl; }
    HResult enumDAdvise(IUnknown**) override { return kENotImpl; }
};

// One window with two drop views, A at 10,10 and B at 200,10, each 100 x 100, under a controller
// in test mode. The tests move the mouse in window coordinates; the views record local ones, so
// window point 210,30 shows up as 10,20 in B.
class DragPack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Switched on before any window or controller exists and off again last, after the window
        // system has been reset.
        setTestMode(true);
        dragTrace.clear();
        steps.clear();
        nextStep = 0;
        controller = new UController(1);
        // No test hands the converter on: packages find its filters by themselves. It has to exist
        // before the first package is made and is deleted only after the window is gone.
        converter = new UConverter;
        converter->registerFileFilter(new UTextFilter);
        window = new UWindow(URect(100, 100, 500, 400), 0, FString("drops"));
        a = new DropView(URect(10, 10, 110, 110), "A");
        b = new DropView(URect(200, 10, 300, 110), "B");
        window->addView(a);
        window->addView(b);
        window->show();
        pump();
    }
    void TearDown() override
    {
        // A test that closes the window itself sets the pointer to null, so it is not closed
        // twice.
        if (window)
            window->close();
        // Messages left by the close are handled while the controller still exists, as it is the
        // one that processes them.
        pump();
        delete converter;
        delete controller;
        resetWindowSystem();
        setTestMode(false);
    }
    void pump()
    {
        Message m;
        // The peek leaves the message in the queue; processMessage takes it out. The loop ends
        // when nothing is waiting.
        while (peekMessage(m, nullptr, 0, 0, PM_NOREMOVE))
            controller->processMessage();
    }
    // A client point of the window on the screen.
    UPoint screen(int32_t x, int32_t y)
    {
        IPoint p = clientToScreen(window->getHandle(), {x, y});
        return UPoint(p.x, p.y);
    }
    // The press that starts a drag at a client point.
    void press(int32_t x, int32_t y)
    {
        UPoint p = screen(x, y);
        // A package reads its start from the last click position. The cursor and the button state
        // are set to match, as the drag code looks at them as well.
        UController::setLastClickPosition(p);
        setCursorPos({p.x, p.y});
        injectKeyState(VK_LBUTTON, true);
    }
    void moveTo(int32_t x, int32_t y)
    {
        UPoint p = screen(x, y);
        injectMouseMove({p.x, p.y});
    }
    // Runs the steps inside a drag of the package, one every 10 ms.
    int32_t drag(UDragPack& pack)
    {
        // The timer has to be set first, because doDragDrop runs its own loop and returns only
        // when the drag is over. One of the steps must therefore release the button or press
        // Escape.
        setTimer(nullptr, 0, 10, runStep);
        return pack.doDragDrop();
    }
    IDropTarget* target() { return getDropTarget(window->getHandle()); }

    UController* controller = nullptr;
    UConverter* converter = nullptr;
    UWindow* window = nullptr;
    DropView* a = nullptr;
    DropView* b = nullptr;
    testsupport::TempHome home;
};

} // namespace

TEST_F(DragPack, EveryWindowRegistersADropTargetThatTheWindowRevokes)
{
    ASSERT_NE(target(), nullptr);
    // The handle is kept because the window object must not be touched after the close.
    WindowHandle h = window->getHandle();
    window->close();
    window = nullptr;
    pump();
    EXPECT_EQ(getDropTarget(h), nullptr);
}

TEST_F(DragPack, ALocalDragEntersLeavesAndDropsOnViewsAndAnswersTheDropResult)
{
    auto* text = new CmString("take me");
    press(20, 20);
    // The release has to be the last step and happens at the point of the last move, so the drop
    // goes to B without another position in between.
    steps = {
        [&] { moveTo(30, 40); },
        [&] { moveTo(150, 40); }, // between the views: A is left
        [&] { moveTo(210, 30); },
        [&] { injectButton(1, false, {screen(210, 30).x, screen(210, 30).y}); },
    };
    UDragPack pack(text, a, 0);
    // The package holds its own reference to the text, so the test's can go before the drag
    // starts.
    text->release();
    // Constructing a package is enough to make it the current one; the drag need not have begun.
    EXPECT_EQ(UDragPack::getCurrent(), &pack);
    // Pressed at window point 20,20, which is 10,10 in A.
    EXPECT_EQ(pack.getStartInSource(), UPoint(10, 10));
    const int32_t result = drag(pack);
    EXPECT_EQ(result, UDragPack::kCopied);
    EXPECT_EQ(b->dropped, 1);
    // A's leave comes before B's enter, an enter is followed by an over at the same point, and
    // after the drop B still gets its leave. A view can therefore do its cleaning up in the leave
    // alone.
    const std::vector<std::string> expected = {
        "A enter 10,10", "A over 10,10", // the press point, as the drag begins
        "A over 20,30",  "A leave",      "B enter 10,20", "B over 10,20", "B drop 10,20", "B leave",
    };
    EXPECT_EQ(dragTrace, expected);
    // After the loop the package must not point at a view or window that may be destroyed before
    // the package is.
    EXPECT_EQ(pack.getTargetView(), nullptr);
    EXPECT_EQ(pack.getTargetWindow(), nullptr);
}

TEST_F(DragPack, EscapeCancelsWithoutADropAndTheResultStaysZero)
{
    press(20, 20);
    // The move ends over B, so cancelling has to take the drag out of B: its leave is the last
    // entry.
    steps = {[&] { moveTo(210, 30); }, [&] { injectKey(VK_ESCAPE, true); }};
    UDragPack pack(nullptr, a, 0);
    EXPECT_EQ(drag(pack), 0);
    ASSERT_FALSE(dragTrace.empty());
    EXPECT_EQ(dragTrace.back(), "B leave");
    for (const std::string& s : dragTrace)
        EXPECT_EQ(s.find("drop"), std::string::npos) << s;
}

TEST_F(DragPack, DropEffectsFollowFlagsModifiersAndAnswers)
{
    // The flags and the key state decide between move and copy, the view's answer whether anything
    // is possible at all. The last two rows have no local package.
    struct Case
    {
        uint32_t constructionFlags;
        uint32_t keyState;
        bool over;
        bool foreign;
        uint32_t effect;
    };
    const Case cases[] = {
        {0, 0, true, false, DROPEFFECT_MOVE},
        {0, MK_ALT, true, false, DROPEFFECT_MOVE}, // copying not allowed
        {8, 0, true, false, DROPEFFECT_MOVE},
        {8, MK_ALT, true, false, DROPEFFECT_COPY},
        {8, MK_ALT | MK_SHIFT, true, false, DROPEFFECT_COPY},
        {8, MK_ALT, false, false, DROPEFFECT_NONE}, // a declining position
        {0, 0, true, true, DROPEFFECT_COPY},        // another program's drag always copies
        {0, MK_SHIFT, false, true, DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        dragTrace.clear();
        a->overAnswer = c.over;
        ForeignData data;
        data.hasText = true;
        data.text = {'h', 'i', 0};
        // Without a package of its own the test leaves it to the target to build one from the
        // data. With one, the target uses the current package, and the data object only fills the
        // parameter.
        UDragPack* local = c.foreign ? nullptr : new UDragPack(nullptr, b, c.constructionFlags);
        // The source allows both effects, so the answer shows the target's own choice.
        uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        UPoint p = screen(40, 40);
        ASSERT_EQ(target()->dragEnter(&data, c.keyState, {p.x, p.y}, &effect), kSOk);
        EXPECT_EQ(effect, c.effect) << c.constructionFlags << " " << c.keyState << " " << c.over << " " << c.foreign;
        UDragPack* pack = UDragPack::getCurrent();
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->isExternal(), c.foreign);
        EXPECT_EQ(pack->getTargetView(), a);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        // One pixel further, so that it counts as a move; the effect has to be the same as at the
        // entry.
        ASSERT_EQ(target()->dragOver(c.keyState, {p.x + 1, p.y}, &effect), kSOk);
        EXPECT_EQ(effect, c.effect);
        ASSERT_EQ(target()->dragLeave(), kSOk);
        if (c.foreign)
            EXPECT_EQ(UDragPack::getCurrent(), nullptr); // the last hold went with the leave
        // A local package outlives the leave and stays current until it is deleted; for a foreign
        // drag the pointer is null and nothing happens.
        delete local;
        EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    }
    // Without a drag the target has nothing to pass on.
    uint32_t effect = 0;
    // Over and leave need a current package and report an error without one, while a drop with no
    // data simply ends well.
    EXPECT_EQ(target()->dragOver(0, {0, 0}, &effect), kEUnexpected);
    EXPECT_EQ(target()->dragLeave(), kEUnexpected);
    EXPECT_EQ(target()->drop(nullptr, 0, {0, 0}, &effect), kSOk);
}

TEST_F(DragPack, AModifierChangeWithoutAMoveMovesTheFeedbackAtTheSamePosition)
{
    a->feedback = new RecordingFeedback;
    // With copying allowed, Alt alone switches between move and copy, which is the change this
    // test needs.
    UDragPack pack(nullptr, b, UDragPack::kCopyAllowedFlag);
    ForeignData data;
    uint32_t effect = 0;
    UPoint p = screen(40, 40);
    setCursorPos({p.x, p.y});
    target()->dragEnter(&data, 0, {p.x, p.y}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    // The entry is not of interest; from here on the trace holds only what the repeated calls at
    // one position cause.
    dragTrace.clear();
    target()->dragOver(MK_ALT, {p.x, p.y}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    target()->dragOver(0, {p.x, p.y}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    // Nothing changed: no move.
    target()->dragOver(0, {p.x, p.y}, &effect);
    // The view hears an over for all three calls, at its local 30,30. The feedback is moved for
    // the two changes of the effect only, at the screen position.
    const std::vector<std::string> expected = {
        "A over 30,30", "feedback move " + at(p) + " copy", "A over 30,30", "feedback move " + at(p) + " move",
        "A over 30,30",
    };
    EXPECT_EQ(dragTrace, expected);
    target()->dragLeave();
    EXPECT_EQ(dragTrace.back(), "feedback deleted");
}

TEST_F(DragPack, DirectionLocksFollowCtrlOrTheForcedFlag)
{
    // The move is given relative to the press at 20,20. Locking a coordinate puts it back to its
    // start: with 30,5 the mouse is at 50,25, and a locked y makes that 50,20.
    struct Case
    {
        uint32_t flags;
        bool ctrl;
        int32_t dx, dy;   // the move from the press point
        UPoint expected;  // the constrained position in the window
        bool xLocked, yLocked;
    };
    const Case cases[] = {
        {1, true, 30, 5, UPoint(50, 20), false, true},  // mostly horizontal: y kept at the start
        {1, true, 5, 30, UPoint(20, 50), true, false},  // mostly vertical: x kept
        {1, true, 10, 10, UPoint(20, 30), true, false}, // equal distances lock x
        {1, false, 30, 5, UPoint(50, 25), false, false}, // no Ctrl, no lock
        {2, true, 30, 5, UPoint(50, 20), false, true},
        {4 | 1, false, 30, 5, UPoint(50, 20), false, true}, // forced: no key needed
        {0, true, 30, 5, UPoint(50, 25), false, false},      // not allowed
    };
    for (const Case& c : cases) {
        press(20, 20);
        UDragPack pack(nullptr, a, c.flags);
        ForeignData data;
        uint32_t effect = 0;
        // Ctrl is taken from the keyboard's state: the key state passed to the target is 0 in
        // these calls, and the lock comes all the same.
        injectKeyState(VK_CONTROL, c.ctrl);
        UPoint p = screen(20 + c.dx, 20 + c.dy);
        setCursorPos({p.x, p.y});
        target()->dragEnter(&data, 0, {p.x, p.y}, &effect);
        // The first answer comes from the search; the constraint starts with the next move.
        target()->dragOver(0, {p.x, p.y}, &effect);
        UPoint position;
        pack.getPosition(position);
        // The package reports screen coordinates; the expected points are in the window.
        window->screenToLocal(position);
        EXPECT_EQ(position, c.expected) << c.flags << " " << c.dx << "," << c.dy;
        EXPECT_EQ(pack.isXLocked(), c.xLocked);
        EXPECT_EQ(pack.isYLocked(), c.yLocked);
        target()->dragLeave();
        // Let go again, so that the key does not reach the next case or test.
        injectKeyState(VK_CONTROL, false);
    }
}

TEST_F(DragPack, ALockStaysWhileCtrlIsHeldAndGoesWithIt_ForcedChoosesAtEveryMove)
{
    press(20, 20);
    ForeignData data;
    uint32_t effect = 0;
    {
        // Allows locks but does not force them, so Ctrl decides.
        UDragPack pack(nullptr, a, 1);
        injectKeyState(VK_CONTROL, true);
        // 30 across and 5 down from the press: mostly horizontal, so y is locked.
        UPoint p = screen(50, 25);
        setCursorPos({p.x, p.y});
        target()->dragEnter(&data, 0, {p.x, p.y}, &effect);
        target()->dragOver(0, {p.x, p.y}, &effect);
        EXPECT_TRUE(pack.isYLocked());
        // Turning to a vertical move keeps the lock chosen first.
        p = screen(55, 80);
        setCursorPos({p.x, p.y});
        // Now 35 across and 60 down. Chosen afresh, this would lock x, but with Ctrl held the
        // first choice stands.
        target()->dragOver(0, {p.x, p.y}, &effect);
        EXPECT_TRUE(pack.isYLocked());
        EXPECT_FALSE(pack.isXLocked());
        // Releasing Ctrl frees both coordinates.
        injectKeyState(VK_CONTROL, false);
        target()->dragOver(0, {p.x, p.y}, &effect);
        EXPECT_FALSE(pack.isYLocked());
        UPoint position;
        pack.getPosition(position);
        // Without a lock the position is the mouse's own again, with no offset left from the time
        // it was locked.
        EXPECT_EQ(position, p);
        target()->dragLeave();
    }
    {
        // Forced, with Ctrl up. No key marks the start of a lock here, so the direction is chosen
        // anew at every move.
        UDragPack pack(nullptr, a, 1 | 4);
        UPoint p = screen(50, 25);
        setCursorPos({p.x, p.y});
        target()->dragEnter(&data, 0, {p.x, p.y}, &effect);
        target()->dragOver(0, {p.x, p.y}, &effect);
        EXPECT_TRUE(pack.isYLocked());
        p = screen(25, 80);
        setCursorPos({p.x, p.y});
        target()->dragOver(0, {p.x, p.y}, &effect);
        // From the press it is now 5 across and 60 down, so the lock changes from y to x, unlike
        // above.
        EXPECT_TRUE(pack.isXLocked());
        EXPECT_FALSE(pack.isYLocked());
        target()->dragLeave();
    }
}

TEST_F(DragPack, AutoScrollStepsOnItsClockUntilTheMouseMoves)
{
    auto* scroll = new FakeScroll(URect(10, 150, 110, 250));
    // 400 high inside a view of 100. It is the target of the drag, while the view around it is the
    // one that scrolls.
    auto* inner = new DropView(URect(0, 0, 100, 400), "inner");
    scroll->addView(inner);
    window->addView(scroll);
    pump();
    press(20, 20);
    UDragPack pack(nullptr, a, 0);
    ForeignData data;
    uint32_t effect = 0;
    // 5 pixels above the scroll view's bottom edge: the margin of 20 reaches 15 past it.
    UPoint p = screen(40, 245);
    setCursorPos({p.x, p.y});
    injectKeyState(VK_LBUTTON, true);
    target()->dragEnter(&data, MK_LBUTTON, {p.x, p.y}, &effect);
    // The scrolling starts from the target view, so the rest makes sense only if the point hits
    // the inner one.
    ASSERT_EQ(pack.getTargetView(), inner);
    // The mouse moves 120 ms later.
    setTimer(nullptr, 0, 120, [](WindowHandle, uint32_t, uintptr_t id, uint32_t) {
        // Fires once. The move by one pixel is what ends the scrolling inside the running dragOver
        // call.
        killTimer(nullptr, id);
        injectMouseMove({getCursorPos().x + 1, getCursorPos().y});
    });
    const uint32_t before = tickCount();
    // This call does the scrolling itself and returns only when something ends it; the timer set
    // above runs while it waits.
    target()->dragOver(MK_LBUTTON, {p.x, p.y}, &effect);
    // 15 pixels a step, one each 50 ms; the step after the timer's turn
    // still comes before the move is read.
    EXPECT_EQ(scroll->vertical->getValue(), 60);
    EXPECT_EQ(tickCount() - before, 150u);
    target()->dragLeave();

    // A view that never scrolls.
    scroll->vertical->setValue(0);
    // The flag sits on the target view, not on the scrolling one, and is enough to stop the
    // search.
    inner->setFlag(UDragPack::kNoAutoScrollViewFlag, true);
    UDragPack other(nullptr, a, 0);
    target()->dragEnter(&data, MK_LBUTTON, {p.x, p.y}, &effect);
    target()->dragOver(MK_LBUTTON, {p.x, p.y}, &effect);
    EXPECT_EQ(scroll->vertical->getValue(), 0);
    target()->dragLeave();
}

TEST_F(DragPack, ScrollingEndsWithTheButtonOrAtTheEndOfTheRange)
{
    auto* scroll = new FakeScroll(URect(10, 150, 110, 250));
    auto* inner = new DropView(URect(0, 0, 100, 400), "inner");
    scroll->addView(inner);
    window->addView(scroll);
    UDragPack pack(nullptr, a, 0);
    ForeignData data;
    uint32_t effect = 0;
    UPoint p = screen(40, 245);
    setCursorPos({p.x, p.y});
    // Needed for the first half: the steps run only while a mouse button is held.
    injectKeyState(VK_LBUTTON, true);
    // Nothing else happens: the steps go on to the end of the range (100), on the clock.
    const uint32_t before = tickCount();
    target()->dragEnter(&data, MK_LBUTTON, {p.x, p.y}, &effect);
    target()->dragOver(MK_LBUTTON, {p.x, p.y}, &effect);
    // Six steps of 15 reach 90 and the seventh is cut off at 100. Seven steps have six waits
    // between them, hence the least time below.
    EXPECT_EQ(scroll->vertical->getValue(), 100);
    EXPECT_GE(tickCount() - before, 6u * UDragPack::kAutoScrollStepMs);
    // Without a button nothing scrolls.
    scroll->vertical->setValue(0);
    injectKeyState(VK_LBUTTON, false);
    // The button flag is still passed, but the keyboard's state says that it is up, and that
    // decides.
    target()->dragOver(MK_LBUTTON, {p.x + 1, p.y}, &effect);
    EXPECT_EQ(scroll->vertical->getValue(), 0);
    target()->dragLeave();
}

TEST_F(DragPack, ATargetViewDestroyedMidDragIsForgotten)
{
    // Given to the package when A is entered. It must be deleted although A disappears without
    // ever getting a leave.
    a->feedback = new RecordingFeedback;
    press(220, 20);
    // The view is destroyed from inside the loop, between two moves. The next move goes to the
    // place where it was, and the drag has to carry on to B without calling it.
    steps = {
        [&] { moveTo(30, 40); },
        [&] {
            // The view goes while the drag is over it.
            window->removeView(a);
            a->release();
            a = nullptr;
        },
        [&] { moveTo(35, 45); },
        [&] { moveTo(210, 30); },
        [&] { injectButton(1, false, {screen(210, 30).x, screen(210, 30).y}); },
    };
    UDragPack pack(nullptr, b, 0);
    // The drop on B counts as usual: losing an earlier target does not cancel the drag.
    EXPECT_EQ(drag(pack), UDragPack::kCopied);
    EXPECT_EQ(dragTrace.back(), "B leave");
    EXPECT_NE(std::find(dragTrace.begin(), dragTrace.end(), "feedback deleted"), dragTrace.end());
    EXPECT_NE(std::find(dragTrace.begin(), dragTrace.end(), "B drop 10,20"), dragTrace.end());
}

TEST_F(DragPack, ASecondDragWhileOneRunsIsRefused)
{
    press(20, 20);
    int32_t second = -1;
    HResult platformAnswer = 0;
    steps = {
        [&] { moveTo(30, 40); },
        [&] {
            // Made while a drag runs, this package must not become the current one, or the running
            // drag would lose its own.
            UDragPack other(nullptr, b, 0);
            EXPECT_NE(UDragPack::getCurrent(), &other);
            // Returns 0 at once, without starting a second loop inside the first.
            second = other.doDragDrop();
            // A value that is no answer, so the test sees that the refusal writes the effect.
            uint32_t effect = 7;
            ForeignData data;
            UDragDropSource* source = new UDragDropSource;
            // The platform's own function refuses as well, independently of the check in the
            // package.
            platformAnswer = doDragDrop(&data, source, DROPEFFECT_COPY, &effect);
            source->release();
            EXPECT_EQ(effect, DROPEFFECT_NONE);
        },
        [&] { injectButton(1, false, {screen(30, 40).x, screen(30, 40).y}); },
    };
    UDragPack pack(nullptr, a, 0);
    EXPECT_EQ(drag(pack), UDragPack::kCopied);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(platformAnswer, kEUnexpected);
    // The refused package has been destroyed by now, and its end must not have cleared the current
    // one.
    EXPECT_EQ(UDragPack::getCurrent(), &pack);
}

TEST_F(DragPack, TheDropSourceDropsOnReleaseAndCancelsOnEscape)
{
    UDragDropSource* source = new UDragDropSource;
    // Escape counts first, even while the button is still held.
    EXPECT_EQ(source->queryContinueDrag(1, MK_LBUTTON), kDragDropSCancel);
    EXPECT_EQ(source->queryContinueDrag(0, MK_LBUTTON), kSOk);
    EXPECT_EQ(source->queryContinueDrag(0, MK_RBUTTON), kSOk);
    // Shift is no button: with neither the left nor the right one down, the drag ends in a drop.
    EXPECT_EQ(source->queryContinueDrag(0, MK_SHIFT), kDragDropSDrop);
    EXPECT_EQ(source->giveFeedback(DROPEFFECT_COPY), kDragDropSUseDefaultCursors);
    // Starts as something other than null, so the check below shows that a failed query clears it.
    void* out = &out;
    EXPECT_EQ(source->queryInterface(kIIDIDropTarget, &out), kENoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(source->queryInterface(kIIDIDropSource, &out), kSOk);
    // The successful query added a reference to the one from new, so two releases are needed: 2 to
    // 1, then 1 to 0.
    EXPECT_EQ(source->release(), 1u);
    EXPECT_EQ(source->release(), 0u);
}

// ---- what crosses to other programs ---------------------------------------------------------

TEST_F(DragPack, AFileListOfTwoPathsHasTheHeaderTheNamesAndAClosingZero)
{
    UDragPack pack(nullptr, nullptr, 0);
    auto* first = new FNPath("/tmp/a b.wav", kPathFile);
    auto* second = new FNPath("/Samples/Piano/C3.wav", kPathFile);
    pack.add(first);
    pack.add(second);
    first->release();
    second->release();
    // The data object turns the package into the formats other programs read, here a single list
    // for both paths.
    UDragDataObject* data = new UDragDataObject(&pack);
    FormatEtc f;
    f.format = CF_HDROP;
    StgMedium m;
    ASSERT_EQ(data->getData(&f, &m), kSOk);
    EXPECT_EQ(m.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(m.releaseUnknown, nullptr);
    // The header takes 20 bytes. The names follow with a zero each, 13 and 22 bytes, and one more
    // zero closes the list: 56 bytes in all.
    std::vector<uint8_t> expected = {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const char* name : {"/tmp/a b.wav", "/Samples/Piano/C3.wav"}) {
        expected.insert(expected.end(), name, name + std::strlen(name));
        expected.push_back(0);
    }
    expected.push_back(0);
    const auto* bytes = static_cast<const uint8_t*>(globalLock(m.global));
    // The size of the memory is compared along with the bytes, so padding after the closing zero
    // would fail.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + globalSize(m.global)), expected);
    globalUnlock(m.global);
    // The memory belongs to the caller once getData has succeeded, so it is freed here and not by
    // the data object.
    releaseStgMedium(&m);
    // No text can be written of paths; nothing else is offered.
    f.format = CF_TEXT;
    EXPECT_EQ(data->getData(&f, &m), kEUnexpected);
    f.format = 2;
    EXPECT_EQ(data->getData(&f, &m), kEUnexpected);
    // Asking for an unknown format gets the format error, while fetching it gets the general one.
    EXPECT_EQ(data->queryGetData(&f), kDvEFormatEtc);
    EXPECT_EQ(data->getDataHere(&f, &m), kENotImpl);
    data->release();
}

TEST_F(DragPack, TextComesBeforeTheFileListAndOnlyWhatThePackageHoldsIsOffered)
{
    struct Case
    {
        bool string, path;
        std::vector<uint16_t> formats;
    };
    // All combinations of a string and a path. With both, the text is offered first even though
    // the path was added first.
    const Case cases[] = {
        {true, false, {CF_TEXT}},
        {false, true, {CF_HDROP}},
        {true, true, {CF_TEXT, CF_HDROP}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        UDragPack pack(nullptr, nullptr, 0);
        // The path first: the order of the formats does not follow the objects'.
        if (c.path) {
            auto* p = new FNPath("/tmp/x", kPathFile);
            pack.add(p);
            p->release();
        }
        if (c.string) {
            auto* s = new CmString("words");
            pack.add(s);
            s->release();
        }
        UDragDataObject* data = new UDragDataObject(&pack);
        IEnumFormatEtc* e = nullptr;
        ASSERT_EQ(data->enumFormatEtc(DATADIR_GET, &e), kSOk);
        std::vector<uint16_t> got;
        FormatEtc f[4];
        uint32_t fetched = 0;
        // Four are asked for and at most two exist, so the answer says that fewer came, and the
        // count tells how many entries of the array are valid.
        EXPECT_EQ(e->next(4, f, &fetched), kSFalse);
        for (uint32_t i = 0; i < fetched; ++i) {
            got.push_back(f[i].format);
            EXPECT_EQ(f[i].tymed, TYMED_HGLOBAL);
            EXPECT_EQ(f[i].aspect, DVASPECT_CONTENT);
            EXPECT_EQ(f[i].index, -1);
            EXPECT_EQ(f[i].targetDevice, nullptr);
        }
        EXPECT_EQ(got, c.formats);
        e->release();
        if (c.string) {
            FormatEtc t;
            t.format = CF_TEXT;
            StgMedium m;
            ASSERT_EQ(data->getData(&t, &m), kSOk);
            // Five letters and the closing zero, with nothing behind them.
            EXPECT_EQ(globalSize(m.global), 6u);
            EXPECT_STREQ(static_cast<const char*>(globalLock(m.global)), "words");
            globalUnlock(m.global);
            releaseStgMedium(&m);
        }
        data->release();
    }
}

TEST_F(DragPack, TheEnumeratorSkipsStopsAtTheEndAndClones)
{
    UDragPack pack(nullptr, nullptr, 0);
    auto* s = new CmString("x");
    auto* p = new FNPath("/tmp/x", kPathFile);
    pack.add(s);
    pack.add(p);
    s->release();
    p->release();
    UDragDataObject* data = new UDragDataObject(&pack);
    IEnumFormatEtc* e = nullptr;
    data->enumFormatEtc(DATADIR_GET, &e);
    FormatEtc f;
    // A value the enumerator would not give, so the 0 written at the end of the list is noticed.
    uint32_t fetched = 9;
    EXPECT_EQ(e->skip(1), kSOk);
    IEnumFormatEtc* copy = nullptr;
    // The clone starts where the original stands, behind the text, and then moves by itself:
    // reading from it leaves the original in front of the file list.
    ASSERT_EQ(e->clone(&copy), kSOk);
    EXPECT_EQ(copy->next(1, &f, &fetched), kSOk);
    EXPECT_EQ(f.format, CF_HDROP);
    // One format is left, so skipping five falls short. The enumerator then stands at the end, and
    // the next read gives nothing.
    EXPECT_EQ(e->skip(5), kSFalse);
    EXPECT_EQ(e->next(1, &f, &fetched), kSFalse);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(e->reset(), kSOk);
    // The count may be left out when a single format is asked for.
    EXPECT_EQ(e->next(1, &f, nullptr), kSOk);
    EXPECT_EQ(f.format, CF_TEXT);
    copy->release();
    e->release();
    data->release();
}

TEST_F(DragPack, FilesOfAnotherProgramBecomePathsWithoutALengthLimit)
{
    const std::string folder = home.path() + "/dropped folder";
    // The folder has to exist, because whether a dropped path is a folder cannot be told from the
    // text of its name.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // A name far past 260 bytes.
    std::string longName = home.path() + "/" + std::string(300, 'n') + ".wav";
    ForeignData data;
    data.hasFiles = true;
    data.files = makeDropFiles({folder, longName, "/tmp/third"});
    // Both formats are offered, yet the package holds just the three paths.
    data.hasText = true; // the file list wins
    data.text = {'t', 0};
    auto* pack = new UDragPack(&data);
    EXPECT_TRUE(pack->isExternal());
    EXPECT_EQ(UDragPack::getCurrent(), pack);
    ASSERT_EQ(pack->count(), 3);
    EXPECT_EQ(pack->getDroppedFileCount(), 3);
    auto* f = static_cast<FNPath*>(pack->get(0, "FNPath"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isFolder());
    auto* l = static_cast<FNPath*>(pack->get(1, "FNPath"));
    ASSERT_NE(l, nullptr);
    // This file does not exist; a path that cannot be found counts as a file.
    EXPECT_FALSE(l->isFolder());
    FString text;
    l->getPathString(text);
    // The name comes back whole: 300 letters plus the folder and the ending.
    EXPECT_EQ(std::string(text.text()), longName);
    pack->release();
    // The test held the last reference, and the end of the package clears the current one.
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
}

TEST_F(DragPack, TextOfAnotherProgramIsReadWithinItsSizeAndRepaired)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string expected;
    };
    // Valid UTF-8 is kept as it is. Otherwise the bytes are read as Windows-1252, so a lone 0xE9
    // becomes the two bytes C3 A9, and a lone 0x80 becomes the euro sign, the same three bytes as
    // in the row above it.
    const Case cases[] = {
        {{'a', 'b', 'c', 0}, "abc"},
        {{'a', 'b', 'c'}, "abc"}, // no terminator: the size ends it
        {{'c', 'a', 'f', 0xE9, 0}, "caf\xC3\xA9"}, // not UTF-8: Windows-1252
        {{'\xE2' & 0xFF, 0x82, 0xAC, 0}, "\xE2\x82\xAC"},
        {{0x80, 0}, "\xE2\x82\xAC"},
        {{'a', 'b', 0, 'x', 'y'}, "ab"},
    };
    for (const Case& c : cases) {
        ForeignData data;
        data.hasText = true;
        data.text = c.bytes;
        auto* pack = new UDragPack(&data);
        ASSERT_EQ(pack->count(), 1);
        auto* s = cmCast<CmString>(pack->get(0, "CmString"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s->text()), c.expected);
        pack->release();
    }
    // A long text ends at its terminator, whatever the rest of the memory holds.
    {
        ForeignData data;
        data.hasText = true;
        data.text.assign(300, 'a');
        data.text.push_back(0);
        // Filler behind the terminator, which must not end up in the text although the size of the
        // memory covers it.
        data.text.insert(data.text.end(), 400, 'g');
        auto* pack = new UDragPack(&data);
        auto* s = cmCast<CmString>(pack->get(0, "CmString"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(std::string(s->text()), std::string(300, 'a'));
        pack->release();
    }
    // Neither files nor text: an empty package.
    ForeignData nothing;
    // The package is made all the same and has to be released like the others.
    auto* pack = new UDragPack(&nothing);
    EXPECT_EQ(pack->count(), 0);
    pack->release();
}

TEST_F(DragPack, DroppedFilesReachTheViewThroughTheDropTarget)
{
    ForeignData data;
    data.hasFiles = true;
    data.files = makeDropFiles({"/tmp/one", "/tmp/two"});
    uint32_t effect = DROPEFFECT_COPY;
    UPoint p = screen(40, 40);
    setCursorPos({p.x, p.y});
    ASSERT_EQ(target()->dragEnter(&data, MK_LBUTTON, {p.x, p.y}, &effect), kSOk);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // The effect still holds the answer of the entry when it goes in, and the drop replaces it by
    // what the view's result stands for.
    ASSERT_EQ(target()->drop(&data, 0, {p.x, p.y}, &effect), kSOk);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Two paths in one drop arrive as one package with two objects, not as two drops.
    EXPECT_EQ(a->dropped, 2);
    EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    EXPECT_EQ(dragTrace.back(), "A leave");
}

// ---- the standard feedback ------------------------------------------------------------------

namespace {

class LabelFeedback : public UStandardDragFeedback
{
public:
    explicit LabelFeedback(const char* label) { text = FString(label); }
};

// What X shows of the window's client area.
Bitmap shownByX(WindowHandle h)
{
    // A connection of the test's own, opened once and kept: it shows what the server has, not what
    // the program believes it has drawn.
    static Display* d = XOpenDisplay(nullptr);
    Bitmap out;
    IRect c = getClientRect(h);
    out.create(c.right, c.bottom);
    XSync(d, False);
    // Asking X for the picture of a window that is not viewable is an error, so the empty bitmap
    // is returned instead.
    if (!xscreenshot::viewable(d, Window(nativeWindow(h))))
        return out;
    XImage* image = XGetImage(d, Window(nativeWindow(h)), 0, 0, unsigned(c.right), unsigned(c.bottom), AllPlanes,
                              ZPixmap);
    if (!image)
        return out;
    // The highest byte is set to a fixed value, so that two pictures differ only where their
    // colours do.
    for (int32_t y = 0; y < c.bottom; ++y)
        for (int32_t x = 0; x < c.right; ++x)
            out.at(x, y) = 0xFF000000u | (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
}

bool anyPixelDiffers(const Bitmap& before, const Bitmap& after, const URect& area);

// Whether X shows the area as before (or, with `differ`, changed); our own
// connection's pictures may reach the server after the question.
bool xShows(WindowHandle h, const Bitmap& before, const URect& area, bool differ)
{
    // Asks again every 5 ms until the picture is as wanted or the time is up. A true answer means
    // that it was seen once, not that it stays that way.
    for (const statedeadline::Deadline limit; !limit.passed();) {
        if (anyPixelDiffers(before, shownByX(h), area) == differ)
            return true;
        usleep(5000);
    }
    return false;
}

// Both pictures must cover the area; right and bottom are exclusive.
bool anyPixelDiffers(const Bitmap& before, const Bitmap& after, const URect& area)
{
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x)
            if (before.at(x, y) != after.at(x, y))
                return true;
    return false;
}

} // namespace

TEST_F(DragPack, TheStandardFeedbackShowsItsLabelOnlyOnMoveAndErasesIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    pump();
    // The window without any label, against which every later picture is compared.
    const Bitmap clean = shownByX(window->getHandle());
    auto* label = new LabelFeedback("copy");
    UDragPack pack(nullptr, b, 0);
    UPoint p = screen(60, 80);
    setCursorPos({p.x, p.y});
    label->show(&pack, a);
    pump();
    // Showing the feedback only prepares it: the label has no position before the first move, so
    // the window must look unchanged.
    EXPECT_TRUE(xShows(window->getHandle(), clean, URect(0, 0, 400, 300), false));
    EXPECT_TRUE(label->getDrawnArea().isEmpty());
    label->move(&pack, a, p);
    URect drawn = label->getDrawnArea();
    ASSERT_FALSE(drawn.isEmpty());
    // Above and to the right of the mouse (a's local 50, 70).
    EXPECT_EQ(drawn.left, 52);
    EXPECT_EQ(drawn.bottom, 68);
    URect inWindow = drawn;
    // The drawn area is local to A, which lies at 10,10 in the window, while the pictures cover
    // the whole window.
    inWindow.offset(10, 10);
    EXPECT_TRUE(xShows(window->getHandle(), clean, inWindow, true));
    // Moving on erases the old label at once: nothing stays behind the new one.
    p = screen(60, 110);
    setCursorPos({p.x, p.y});
    label->move(&pack, a, p);
    // Window point 110 is 100 in A, less two. The label is now 30 pixels lower, which leaves its
    // former place free for the next check.
    EXPECT_EQ(label->getDrawnArea().bottom, 98);
    EXPECT_TRUE(xShows(window->getHandle(), clean, inWindow, false));
    label->hide(&pack, a);
    pump();

    EXPECT_TRUE(xShows(window->getHandle(), clean, URect(0, 0, 400, 300), false));
    EXPECT_TRUE(label->getDrawnArea().isEmpty());

    // Two lines near the top-left corner start at 0, 0 instead of above the mouse.
    auto* twoLines = new LabelFeedback("first\nsecond ");
    p = screen(12, 12);
    setCursorPos({p.x, p.y});
    twoLines->move(&pack, a, p);
    // The mouse is at 2,2 in A, so the label starts at 4. Two lines do not fit above it, so the
    // top is held at 0 rather than going negative.
    EXPECT_EQ(twoLines->getDrawnArea().left, 4);
    EXPECT_EQ(twoLines->getDrawnArea().top, 0);
    EXPECT_GT(twoLines->getDrawnArea().getHeight(), 2 * 8);
    twoLines->hide(&pack, a);
    // The labels were used directly and not handed to the package, so the test deletes them
    // itself.
    delete twoLines;
    delete label;

    // With no text there is nothing to draw: the area stays empty, and hiding it has to work as
    // well.
    LabelFeedback empty("");
    empty.move(&pack, a, p);
    EXPECT_TRUE(empty.getDrawnArea().isEmpty());
    empty.hide(&pack, a);
}

// ---- windows of the application framework ---------------------------------------------------

namespace {

// Filled by the application below and emptied before each case.
std::vector<std::string> openedPaths;

// An application that can open paths containing ".song" and notes every path it is asked to open,
// including those it then declines.
class OpeningApp : public UApplication
{
public:
    OpeningApp(const char* name) : UApplication(UController::kFrameMode, name, false) {}
    bool canOpenDocument(const FPath& path) override
    {
        FString text;
        path.getPathString(text);
        return std::string(text.text()).find(".song") != std::string::npos;
    }
    bool openDocument(const FPath& path, CmObject*) override
    {
        FString text;
        path.getPathString(text);
        openedPaths.push_back(text.text());
        return canOpenDocument(path);
    }
};

} // namespace

TEST(DragDropWindows, DocumentWindowsHaveTheirOwnTargetAndTheFrameOpensDroppedFiles)
{
    setTestMode(true);
    testsupport::TempHome home;
    openedPaths.clear();
    UConverter converter;
    // The process number keeps the name apart from that of another run of this test at the same
    // time.
    const std::string name = "DragDocs" + std::to_string(getpid());
    auto* app = new OpeningApp(name.c_str());
    // The test makes no controller itself; creating the application has done it.
    UController* c = UController::getInstance();
    ASSERT_NE(c, nullptr);
    WindowHandle frame = c->getFrameWindowHandle();
    ASSERT_NE(getDropTarget(frame), nullptr);
    // The frame's target works for the desktop, whereas a document window's target works for that
    // window.
    EXPECT_EQ(static_cast<UDropTarget*>(getDropTarget(frame))->getWindow(), c->getDesktop());

    auto* doc = new UDocWindow(URect(), UWindow::kWindowStyle, FString("doc"));
    doc->show();
    IDropTarget* docTarget = getDropTarget(doc->getHandle());
    ASSERT_NE(docTarget, nullptr);
    EXPECT_NE(docTarget, getDropTarget(frame));
    EXPECT_EQ(static_cast<UDropTarget*>(docTarget)->getWindow(), doc);

    // Files dropped on the frame's empty client area go to the application.
    WindowHandle client = c->getClientWindowHandle();
    IPoint p = clientToScreen(client, {5, 5});
    // Checks that the point is not covered by the document window, whose own target would get the
    // files otherwise.
    ASSERT_EQ(getDropTarget(windowFromPoint(p)), getDropTarget(frame));
    struct Case
    {
        std::vector<std::string> files;
        uint32_t effect;
        std::vector<std::string> opened;
    };
    // One file that can be opened is enough for the whole drop to be taken, and then every file is
    // passed on, the text file too. With the text file alone the entry is refused and nothing is
    // opened.
    const Case cases[] = {
        {{"/tmp/a.song", "/tmp/b.txt"}, DROPEFFECT_COPY, {"/tmp/a.song", "/tmp/b.txt"}},
        {{"/tmp/b.txt"}, DROPEFFECT_NONE, {}},
    };
    for (const Case& k : cases) {
        openedPaths.clear();
        ForeignData data;
        data.hasFiles = true;
        data.files = makeDropFiles(k.files);
        uint32_t effect = DROPEFFECT_COPY;
        IDropTarget* t = getDropTarget(windowFromPoint(p));
        ASSERT_EQ(t->dragEnter(&data, MK_LBUTTON, p, &effect), kSOk);
        EXPECT_EQ(effect, k.effect);
        // The effect is not set again, so in the second case the drop starts from the refusal
        // given at the entry.
        ASSERT_EQ(t->drop(&data, 0, p, &effect), kSOk);
        EXPECT_EQ(effect, k.effect);
        EXPECT_EQ(openedPaths, k.opened);
        EXPECT_EQ(UDragPack::getCurrent(), nullptr);
    }
    // Closed before the application is deleted, while the controller it belongs to still exists.
    doc->close();
    delete app;
    resetWindowSystem();
    setTestMode(false);
}

// ---- data packages ------------------------------------------------------------------------------

TEST(DataPackage, ObjectsOfAnotherClassComeThroughTheFilters)
{
    // Constructing the converter makes it known to packages; it is not passed to them, but it has
    // to outlive their use of it.
    UConverter converter;
    converter.registerObjectFilter(new UrlFromPathFilter);
    UDataPackage package;
    auto* path = new FNPath("/Samples/a.wav", kPathFile);
    auto* text = new CmString("words");
    EXPECT_TRUE(package.add(path));
    EXPECT_TRUE(package.add(text));
    EXPECT_FALSE(package.add(nullptr));
    // One reference from new and one taken by the package.
    EXPECT_EQ(path->getRefCount(), 2);
    EXPECT_EQ(package.count(), 2);
    EXPECT_EQ(package.get(0, nullptr), path);
    // A base class name fits as well, since the path is an FPath by descent.
    EXPECT_EQ(package.get(0, "FPath"), path);
    // Asking with get does not convert: an object of another class gives null, as does an index
    // out of range.
    EXPECT_EQ(package.get(1, "FPath"), nullptr);
    EXPECT_EQ(package.get(2, nullptr), nullptr);
    EXPECT_EQ(package.get(-1, nullptr), nullptr);

    // The object itself, referenced; or a new one a filter makes; or nothing.
    CmObject* same = package.getObject(0, "FNPath");
    EXPECT_EQ(same, path);
    EXPECT_EQ(path->getRefCount(), 3);
    same->release();
    EXPECT_TRUE(package.canGetObject(0, "FUrl"));
    // The package holds no URL, so the filter builds a new one from the path. It belongs to the
    // caller alone.
    CmObject* url = package.getObject(0, "FUrl");
    ASSERT_NE(url, nullptr);
    EXPECT_TRUE(url->isA("FUrl"));
    url->release();
    EXPECT_FALSE(package.canGetObject(1, "FUrl"));
    EXPECT_EQ(package.getObject(1, "FUrl"), nullptr);
    EXPECT_EQ(package.getObject(5, "FUrl"), nullptr);

    // A copy holds the same objects; removing them gives the references back.
    UDataPackage copy(package);
    EXPECT_EQ(path->getRefCount(), 3);
    copy.removeAll();
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(path->getRefCount(), 2);
    path->release();
    text->release();
}

TEST(DataPackage, ForeignPathsAreConvertedWhenTheSwitchIsOn)
{
    setTestMode(true);
    UConverter converter;
    converter.registerObjectFilter(new UrlFromPathFilter);
    // What a filter makes of a native path as "CmObject": here a URL.
    ForeignData data;
    data.hasFiles = true;
    data.files = makeDropFiles({"/tmp/x"});
    // The same data object serves both rounds. The package holds either the URL or the native
    // path, not both.
    for (bool on : {false, true}) {
        UDragPack::setConvertDroppedPaths(on);
        auto* pack = new UDragPack(&data);
        ASSERT_EQ(pack->count(), 1);
        EXPECT_EQ(pack->get(0, "FUrl") != nullptr, on);
        EXPECT_EQ(pack->get(0, "FNPath") != nullptr, !on);
        pack->release();
    }
    // The switch is static and would otherwise stay on for the tests that expect native paths.
    UDragPack::setConvertDroppedPaths(false);
    setTestMode(false);
}

TEST_F(DragPack, TheDefaultFrameInvertsTheScreenAndRestoresIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs X";
    press(20, 20);
    UDragPack pack(nullptr, a, 0);
    pack.setDragRect(URect(0, 0, 40, 30)); // grabbed at 10, 10 of the source view
    // The press at window point 20,20 is 10,10 in A and the rectangle starts at 0,0, so the frame
    // is held 10 pixels in from its corner.
    EXPECT_EQ(pack.getGrabOffset(), UPoint(10, 10));
    const Bitmap before = readScreenPixels();
    UPoint at;
    pack.getPosition(at);
    pack.showFeedbackOrFrame();
    EXPECT_TRUE(pack.isFeedbackShown());
    const Bitmap shown = readScreenPixels();
    // The outline's top-left corner lies at the position less the grab offset.
    const int32_t x = at.x - 10, y = at.y - 10;
    EXPECT_NE(shown.at(x, y), before.at(x, y));
    // 20,15 is the middle of the 40 x 30 frame.
    EXPECT_EQ(shown.at(x + 20, y + 15), before.at(x + 20, y + 15)); // the inside is left alone
    pack.hideFeedbackOrFrame();
    EXPECT_FALSE(pack.isFeedbackShown());
    // The whole screen is compared, so a single pixel left of the outline would be noticed.
    EXPECT_TRUE(readScreenPixels() == before);

    // Handing over a feedback object while the frame shows replaces the frame.
    pack.showFeedbackOrFrame();
    dragTrace.clear();
    // The package takes over the new object. It first removes the frame, which has to happen
    // before the feedback shows, or the outline would stay on the screen.
    pack.setFeedback(new RecordingFeedback);
    EXPECT_TRUE(readScreenPixels() == before);
    EXPECT_EQ(dragTrace, (std::vector<std::string>{"feedback show"}));
    pack.clearFeedback();
    // Clearing hides the object before deleting it. The drag still counts as shown, so the package
    // falls back to its frame.
    EXPECT_EQ(dragTrace, (std::vector<std::string>{"feedback show", "feedback hide", "feedback deleted"}));
    EXPECT_TRUE(pack.isFeedbackShown()); // the frame again
    pack.hideFeedbackOrFrame();
    // The frame that came back is also removed without a trace.
    EXPECT_TRUE(readScreenPixels() == before);
}
