// Frames: client areas, backgrounds and the invisible kinds that swallow input.
// Hover pads: which one is current as the mouse moves through a window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/UHoverPad.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"

namespace framehovertest {

// Records the presses and wheel turns that its sub-views leave to it, as a
// scroll view behind a frame would take them.
class Witness : public UView
{
public:
    explicit Witness(const URect& r) : UView(r, FString("witness")) {}
    // Sub-views get the press first through the base class; it is counted when none of them takes
    // it. The answer is true either way, so the press goes no further up.
    bool onMouseDown(const UPoint& p) override
    {
        if (UView::onMouseDown(p))
            return true;
        ++presses;
        return true;
    }
    // Answers 1 for a wheel turn, which ends its way here, and 0 for any other message.
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("Wheel"))
            ++wheels;
        return m.isNamed("Wheel") ? 1 : 0;
    }
    int32_t presses = 0, wheels = 0;
};

// Stands for the text edit that holds the capture while the user types.
class UTextEdit : public UView
{
    // Gives the class its own record, so that it can be recognised by the name "UTextEdit" at run
    // time.
    CM_DECLARE_CLASS(UTextEdit, UView)
public:
    UTextEdit() : UView(URect(0, 0, 50, 20), FString("edit")) {}
};

class FrameHoverFixture : public ::testing::Test
{
protected:
    // The controller exists before the window, as pump() hands it the window's messages.
    void SetUp() override
    {
        platform::setTestMode(true);
        controller = new UController(1);
        scheme = new UScheme();
        UScheme::setDefault(scheme);
        // The default keeps its own reference, so the pointer in the fixture stays valid until
        // TearDown sets the default to null.
        scheme->release();
        window = new UWindow(URect(20, 20, 420, 320), UWindow::kTitle, FString("frames"));
        window->show();
        pump();
    }
    // The order matters: closing the window posts messages that pump() still needs the controller
    // for, so the controller is deleted after it. The current pad is shared by the whole program
    // and is cleared, or the next test would start with a pad from this one.
    void TearDown() override
    {
        window->close();
        pump();
        UHoverPad::setCurrentPad(nullptr);
        delete controller;
        UScheme::setDefault(nullptr);
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    void pump()
    {
        platform::Message m;
        // The message is only looked at here; processMessage() takes it off the queue. The loop
        // ends when the queue is empty.
        while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            controller->processMessage();
    }
    // Injected mouse input takes screen coordinates, while the tests place views by the window's
    // client area.
    platform::IPoint onScreen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // Injecting the move just queues it: pump() delivers it, and the idle call then makes pads
    // enter and leave. Without that call the current pad would not change.
    void moveTo(int32_t x, int32_t y)
    {
        platform::injectMouseMove(onScreen(x, y));
        pump();
        controller->onIdle(false); // where the mouse-over view is found
    }
    // Moves the test clock forward instead of sleeping, then delivers the timers that have come
    // due.
    void wait(uint32_t ms)
    {
        platform::advanceClock(ms);
        pump();
        controller->onIdle(false);
    }
    // Makes a pad with a value from 0 to 1 that reads 1 while the pad is current. The value is
    // handed out as a bare pointer, valid as long as the pad lives.
    UHoverPad* addPad(const URect& r, int32_t style, UIntValue*& value)
    {
        value = new UIntValue(0, 1);
        value->setImmediateNotify(true);
        auto* pad = new UHoverPad(r, value, style);
        window->addView(pad);
        value->release(); // the pad keeps its own
        return pad;
    }
    UController* controller = nullptr;
    UScheme* scheme = nullptr;
    UWindow* window = nullptr;
};

// ---- frames ----------------------------------------------------------------------------------

TEST_F(FrameHoverFixture, ClientAreasFollowTheStyleAndTheCaption)
{
    URect text;
    UOffscreen::measureStringBounds(scheme->getFont(1), "Output", text);
    // The caption's top is the measured text height plus 4, taken from the scheme's font so that
    // the test does not depend on one font size.
    const int32_t captioned = text.bottom - text.top + 4;
    // Makes sure that a captioned top differs clearly from the plain inset of 2, as the cases
    // would prove nothing otherwise.
    ASSERT_GT(captioned, 6);
    struct Case
    {
        int32_t style;
        const char* name;
        URect client;
    };
    const Case cases[] = {
        {UFrame::kWorkArea, "Output", URect(2, 2, 98, 58)},
        {UFrame::kDialogFrame, "Output", URect(2, captioned, 98, 58)},
        {UFrame::kGroupFrame, "Output", URect(2, captioned, 98, 58)},
        {UFrame::kGroupFrame, "", URect(2, 2, 98, 58)},
        {UFrame::kTopTabInactive, "Output", URect(2, 2, 98, 58)},
        {UFrame::kSeparator, "", URect(2, 2, 98, 58)},
        {UFrame::kSolidRect, "Output", URect(0, 0, 100, 60)},
        {UFrame::kSolidRoundRect, "", URect(2, 2, 98, 58)},
        {UFrame::kFrameRect, "", URect(0, 0, 100, 60)},
        {UFrame::kInvisible, "", URect(2, 2, 98, 58)},
        {UFrame::kMouseDownTrue, "", URect(2, 2, 98, 58)},
        {UFrame::kWheelMoveTrue, "", URect(2, 2, 98, 58)},
    };
    for (const Case& c : cases) {
        UFrame frame(URect(10, 10, 110, 70), c.style, FString(c.name));
        EXPECT_EQ(frame.getClientRect(), c.client) << "style " << c.style << " '" << c.name << "'";
    }
    UFrame group(URect(0, 0, 100, 60), UFrame::kGroupFrame, FString("Output"));
    // Renaming has to work out the client area anew, in both directions.
    group.setName(FString());
    EXPECT_EQ(group.getClientRect(), URect(2, 2, 98, 58)) << "without a caption the top goes back";
    group.setName(FString("Output"));
    EXPECT_EQ(group.getClientRect().top, captioned);
}

TEST_F(FrameHoverFixture, BackgroundsComeFromTheParentOrTheFrame)
{
    UColor red;
    red.setRGB(0xC02020);
    UFrame solo(URect(0, 0, 50, 50), UFrame::kSolidRect, FString());
    solo.setBrush(UBrush(red));
    // Compares addresses, so the frame must give back its own brush itself and not an equal copy.
    EXPECT_EQ(&solo.getBackground(), &solo.getBrush()) << "no parent: its own brush";

    UColor back;
    back.setRGB(0x2040A0);
    window->setBackgroundColor(UBrush(back));
    // Both frames get the same red brush, so the difference below comes from their styles alone.
    auto* work = new UFrame(URect(0, 0, 50, 50), UFrame::kWorkArea, FString());
    work->setBrush(UBrush(red));
    auto* plain = new UFrame(URect(60, 0, 110, 50), UFrame::kFrameRect, FString());
    plain->setBrush(UBrush(red));
    window->addView(work);
    window->addView(plain);
    EXPECT_EQ(work->getBackground().color.getRGB(), 0x2040A0) << "a scheme frame shows the window's background";
    EXPECT_EQ(plain->getBackground().color.getRGB(), 0xC02020) << "a plain frame its own brush";
}

// The frame is a sub-view of the witness, so it gets input first. kMouseDownTrue keeps the press
// and lets the wheel through, kWheelMoveTrue does the reverse, and kInvisible lets both through.
TEST_F(FrameHoverFixture, InvisibleFramesSwallowPressesOrWheelTurns)
{
    struct Case
    {
        int32_t style;
        int32_t presses, wheels; // what reaches the view behind
    };
    const Case cases[] = {
        {UFrame::kMouseDownTrue, 0, 1},
        {UFrame::kWheelMoveTrue, 1, 0},
        {UFrame::kInvisible, 1, 1},
    };
    for (const Case& c : cases) {
        auto* behind = new Witness(URect(0, 0, 200, 200));
        auto* frame = new UFrame(URect(50, 50, 150, 150), c.style, FString());
        window->addView(behind);
        behind->addView(frame);
        // Inside the frame, which covers 50 to 150 both ways, and so inside the witness behind it.
        const platform::IPoint at = onScreen(100, 100);
        platform::injectButton(1, true, at);
        platform::injectButton(1, false, at);
        pump();
        platform::injectWheel(-1, at);
        pump();
        EXPECT_EQ(behind->presses, c.presses) << "style " << c.style;
        EXPECT_EQ(behind->wheels, c.wheels) << "style " << c.style;
        window->removeView(behind);
        // Taking the view out of the window leaves its reference to the caller, who has to release
        // it.
        behind->release();
        wait(1000); // no double click with the next case
    }
}

// The near corner stays at 10, 20. A client size of 120 by 40 plus 2 on each side makes 124 by 44,
// so the far corner lands at 134, 64.
TEST_F(FrameHoverFixture, SetClientSizeMovesTheFarEdges)
{
    UFrame frame(URect(10, 20, 110, 80), UFrame::kWorkArea, FString());
    frame.setClientSize(URect(0, 0, 120, 40), false);
    EXPECT_EQ(frame.getSize(), URect(10, 20, 134, 64));
    EXPECT_EQ(frame.getClientRect(), URect(2, 2, 122, 42));
    // Also 120 by 40, but from another origin: just the width and height count, so nothing moves.
    frame.setClientSize(URect(5, 5, 125, 45), false);
    EXPECT_EQ(frame.getSize(), URect(10, 20, 134, 64)) << "the same size changes nothing";
}

// ---- hover pads --------------------------------------------------------------------------------

TEST_F(FrameHoverFixture, MovingFromPadToPadHandsTheCurrentOn)
{
    UIntValue *a = nullptr, *b = nullptr;
    UHoverPad* padA = addPad(URect(10, 10, 60, 60), 0, a);
    UHoverPad* padB = addPad(URect(100, 10, 150, 60), 0, b);
    moveTo(20, 20);
    EXPECT_EQ(UHoverPad::getCurrentPad(), padA);
    EXPECT_EQ(a->getValue(), 1);
    EXPECT_EQ(b->getValue(), 0);
    moveTo(120, 20);
    EXPECT_EQ(UHoverPad::getCurrentPad(), padB);
    EXPECT_EQ(a->getValue(), 0);
    EXPECT_EQ(b->getValue(), 1);
    moveTo(250, 200);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr);
    EXPECT_EQ(b->getValue(), 0);
    FMessage wheel("Wheel");
    EXPECT_EQ(padA->notify(wheel), 0) << "the wheel passes on";
}

// Entering the pad starts a timer instead of making it current at once. The waits lie on both
// sides of the 75 ms: 40 is too short, 80 is enough.
TEST_F(FrameHoverFixture, AHesitatingPadWaitsForTheMouseToStay)
{
    UIntValue* v = nullptr;
    UHoverPad* pad = addPad(URect(10, 10, 60, 60), UHoverPad::kHesitate, v);
    moveTo(20, 20);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr);
    EXPECT_NE(pad->getTimer(), nullptr);
    wait(40);
    moveTo(250, 200); // left within 75 ms
    EXPECT_EQ(pad->getTimer(), nullptr) << "the timer is stopped";
    // Far longer than the delay, so a timer that had survived the exit would have fired by now.
    wait(200);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr) << "never became current";
    EXPECT_EQ(v->getValue(), 0);

    moveTo(20, 20);
    wait(80);
    EXPECT_EQ(UHoverPad::getCurrentPad(), pad);
    EXPECT_EQ(v->getValue(), 1);
    // The timer goes once it has fired; the pad is current and has nothing more to wait for.
    EXPECT_EQ(pad->getTimer(), nullptr);
}

// If the copy took over the timer pointer, releasing it would stop the original's timer, and the
// pad would never become current after the wait.
TEST_F(FrameHoverFixture, ACopyOfAWaitingPadLeavesTheOriginalsTimerAlone)
{
    UIntValue* v = nullptr;
    UHoverPad* pad = addPad(URect(10, 10, 60, 60), UHoverPad::kHesitate, v);
    moveTo(20, 20);
    ASSERT_NE(pad->getTimer(), nullptr);
    auto* copy = static_cast<UHoverPad*>(pad->clone());
    EXPECT_EQ(copy->getTimer(), nullptr) << "the copy starts without a timer";
    EXPECT_EQ(copy->getStyle(), UHoverPad::kHesitate);
    copy->release();
    wait(80);
    EXPECT_EQ(UHoverPad::getCurrentPad(), pad) << "the original's timer still ran";
}

// Shift, Control and Alt each make the pad current while held. The mouse moves after each key
// change, since the keys are looked at when a move arrives; the points stay inside the pad, so the
// key alone decides.
TEST_F(FrameHoverFixture, AModifiedPadFollowsTheModifierKeys)
{
    UIntValue* v = nullptr;
    UHoverPad* pad = addPad(URect(10, 10, 110, 110), UHoverPad::kModified, v);
    moveTo(20, 20);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr) << "no modifier held";
    for (int32_t key : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_MENU}) {
        platform::injectKey(key, true);
        pump();
        moveTo(30, 30);
        EXPECT_EQ(UHoverPad::getCurrentPad(), pad) << "key " << key;
        platform::injectKey(key, false);
        pump();
        moveTo(40, 40);
        EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr) << "key " << key << " released";
    }
}

// Leaving the pad while the edit holds the capture does not end it at once. The pad waits as a
// dependent of the edit and lets go when the edit reports a change.
TEST_F(FrameHoverFixture, ATextEditHoldingTheCaptureKeepsThePadCurrent)
{
    UIntValue* v = nullptr;
    UHoverPad* pad = addPad(URect(10, 10, 60, 60), 0, v);
    auto* edit = new UTextEdit();
    window->addView(edit);
    moveTo(20, 20);
    ASSERT_EQ(UHoverPad::getCurrentPad(), pad);
    controller->setCaptureView(edit);
    // Called directly, because the exit is what is tested here, and the mouse itself stays where
    // it is.
    EXPECT_TRUE(pad->onMouseExit());
    EXPECT_EQ(UHoverPad::getCurrentPad(), pad) << "kept while the edit holds the capture";
    controller->releaseCaptureView();
    edit->changed(kChanged);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr) << "the edit's change ends it";
    EXPECT_EQ(v->getValue(), 0);

    // A pad that goes while the edit holds it leaves the edit no dangling dependent.
    moveTo(20, 20);
    controller->setCaptureView(edit);
    // Makes the pad wait on the edit again, so that it is removed while it is still a dependent.
    pad->onMouseExit();
    controller->releaseCaptureView();
    // Cleared before the release, since the shared pointer would otherwise point to a deleted pad.
    UHoverPad::setCurrentPad(nullptr);
    window->removeView(pad);
    pad->release();
    // Would call into the deleted pad if the edit still listed it as a dependent.
    edit->changed(kChanged);
    EXPECT_EQ(UHoverPad::getCurrentPad(), nullptr);
}

// The registry finds the class by its text name, which breaks if the class is renamed or not
// registered. The caller owns the new object and releases it.
TEST_F(FrameHoverFixture, PadsAreMadeByClassName)
{
    CmObject* made = CmClassRegistry::getInstance()->createObject("UHoverPad");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("UControl"));
    const CmClassRecord* record = made->getClassRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getName(), "UHoverPad");
    made->release();
}

} // namespace framehovertest
