// The track ball and the offset-zoom bar under the mouse and the wheel, by
// injected input on the virtual clock.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/editor/CTrackBall.h"
#include "sampler/editor/XFadeEditor.h"
#include "sampler/files/XFadeEnvelope.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"

namespace {

// Plays its steps one per idle pass once the press has been dispatched: what
// the user does while a control's mouse loop runs.
class Script : public CmObject
{
public:
    // The click position acts as a gate: gesture() first sets the last click to (-1, -1), so no
    // step runs until the press has been dispatched and the position matches. After that one step
    // runs per idle message, which lets the control's loop see each change by itself.
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("Idle") && next < steps.size() && UController::getLastClickPosition() == click)
            steps[next++]();
        return 0;
    }
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    UPoint click;
};

// What the controls report: their values at each call.
class Listener : public CControlListener
{
public:
    // The track ball and the zoom bar report two numbers. Other controls, such as the crossfade
    // editor, are recorded with their value and 0, so for those the number of entries is what
    // counts.
    void valueChanged(CControl* control) override
    {
        if (auto* ball = dynamic_cast<CTrackBall*>(control))
            seen.push_back({ball->x, ball->y});
        else if (auto* bar = dynamic_cast<COffsetZoomControl*>(control))
            seen.push_back({bar->getOffset(), bar->getZoom()});
        else
            seen.push_back({control->getValue(), 0.0});
    }
    struct Pair
    {
        double a, b;
    };
    std::vector<Pair> seen;
};

class EditorControls : public controllertest::PlainSchemeFixture
{
protected:
    // The frame starts at (0, 0) of the window, so a view's rectangle can be used directly as
    // client coordinates in gesture(). The script joins the idle receivers last, after the window
    // is up. A failed ASSERT leaves this helper but not the calling test.
    void put(CView* view)
    {
        window = new UWindow(URect(0, 0, 600, 200), 0, FString("controls"));
        frame = new CFrame(CRect(0, 0, 600, 200));
        frame->addView(view);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
        controller->addIdleReceiver(&script);
    }
    void TearDown() override
    {
        // The script is a member of the fixture, so it must be off the controller's list before
        // the fixture is destroyed. The modifier keys are let go here too, in case a test stopped
        // early with one held.
        controller->removeIdleReceiver(&script);
        platform::injectKeyState(platform::VK_SHIFT, false);
        platform::injectKeyState(platform::VK_CONTROL, false);
        // Null when the test has already closed its window itself.
        if (window)
            window->close();
        pump();
        controllertest::PlainSchemeFixture::TearDown();
    }
    platform::IPoint screen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // A press at (x, y), the script's steps during the gesture, then the release.
    void gesture(int32_t x, int32_t y, std::vector<std::function<void()>> steps)
    {
        script.steps = std::move(steps);
        script.next = 0;
        // The closing step lifts the left button in the key state, which is what ends the
        // control's mouse loop. Being added here, it also ends gestures that were given no steps.
        script.steps.push_back([] { platform::injectKeyState(platform::VK_LBUTTON, false); });
        const platform::IPoint at = screen(x, y);
        script.click = UPoint(at.x, at.y);
        // Must come before the press: a click left from an earlier gesture at the same point would
        // otherwise open the script's gate too soon.
        UController::setLastClickPosition(UPoint(-1, -1));
        platform::injectMouseMove(at);
        platform::injectButton(1, true, at);
        // The control's loop runs inside this call, and the steps with it. The button-up message
        // is injected afterwards, when the loop is over.
        pump();
        platform::injectButton(1, false, screen(x, y));
        pump();
    }
    std::function<void()> moveTo(int32_t x, int32_t y)
    {
        // The conversion to screen coordinates happens when the step runs, not when the list is
        // built.
        return [this, x, y] { platform::injectMouseMove(screen(x, y)); };
    }
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    Script script;
    Listener listener;
};

// A pad of 60 by 60 pixels, which is why the tests expect positions in sixtieths.
CSmoothTrackBall* editorBall(CControlListener* listener)
{
    auto* ball = new CSmoothTrackBall(CRect(100, 50, 160, 110), listener, 0, nullptr, nullptr);
    ball->absolute = true;
    ball->springBackX = true;
    ball->setWheelStep(0.05f);
    return ball;
}

TEST_F(EditorControls, TrackBallFollowsAThirdOfTheDragAndSpringsBack)
{
    struct Case
    {
        bool shift;
        int32_t knobX; // from the pad's left edge, pressed at 10
    };
    // Pressed at 10 and dragged 30 px: 10 + 30 / 3 = 20, and with Shift 10 + 30 / 5 = 16.
    for (const Case& c : {Case{false, 20}, Case{true, 16}}) {
        CSmoothTrackBall* ball = editorBall(&listener);
        put(ball);
        listener.seen.clear();
        platform::injectKeyState(platform::VK_SHIFT, c.shift);
        // The empty step gives the loop one more pass with the button still down, so the move is
        // handled before the release.
        gesture(110, 80, {moveTo(140, 80), [] {}});
        platform::injectKeyState(platform::VK_SHIFT, false);
        // At least three reports: the press, the drag and the spring back. The indexed checks
        // below rely on this.
        ASSERT_GE(listener.seen.size(), 3u) << c.shift;
        // The press puts the knob where it was pressed, the drag of 30 px a third (a fifth) of that on.
        EXPECT_DOUBLE_EQ(listener.seen[0].a, 10.0 / 60);
        EXPECT_DOUBLE_EQ(listener.seen[1].a, double(c.knobX) / 60) << c.shift;
        EXPECT_DOUBLE_EQ(listener.seen[1].b, 30.0 / 60);
        // Released: x back to the centre, y stays.
        EXPECT_DOUBLE_EQ(listener.seen.back().a, 0.5);
        EXPECT_DOUBLE_EQ(ball->x, 0.5);
        EXPECT_DOUBLE_EQ(ball->y, 30.0 / 60);
        window->close();
        pump();
        // Cleared so that TearDown does not close the same window twice if the test ends here.
        window = nullptr;
    }
}

TEST_F(EditorControls, TrackBallCtrlClickRecentresAndTheWheelStepsByItsStep)
{
    CSmoothTrackBall* ball = editorBall(&listener);
    put(ball);
    ball->x = 0.2;
    ball->y = 0.9;
    platform::injectKeyState(platform::VK_CONTROL, true);
    // The press is at 10/60 of the pad, away from the centre, so a result of 0.5 shows that the
    // knob did not go to the mouse. One report covers both axes.
    gesture(110, 60, {});
    platform::injectKeyState(platform::VK_CONTROL, false);
    EXPECT_EQ(listener.seen.size(), 1u);
    EXPECT_DOUBLE_EQ(ball->x, 0.5);
    EXPECT_DOUBLE_EQ(ball->y, 0.5);

    listener.seen.clear();
    CDrawContext context(ball);
    EXPECT_TRUE(ball->onWheel(&context, UPoint(120, 60), 1.0f));
    EXPECT_NEAR(ball->y, 0.45, 1e-6); // up: modulation grows by 0.05
    // With this key held the wheel moves x instead of y: 0.5 + 0.05 is reported as 0.55. The
    // return to 0.5 brings no third report.
    platform::injectKeyState(platform::VK_MENU, true);
    ball->onWheel(&context, UPoint(120, 60), 1.0f);
    platform::injectKeyState(platform::VK_MENU, false);
    ASSERT_EQ(listener.seen.size(), 2u);
    EXPECT_NEAR(listener.seen[1].a, 0.55, 1e-6); // reported moved, then back
    EXPECT_DOUBLE_EQ(ball->x, 0.5);
}

TEST_F(EditorControls, TrackBallGestureEndsWithTheButtonsNotTheModifiers)
{
    CSmoothTrackBall* ball = editorBall(&listener);
    put(ball);
    // Shift stays held after the release (its key-up went to another window).
    platform::injectKeyState(platform::VK_SHIFT, true);
    gesture(120, 70, {[] {}});
    EXPECT_DOUBLE_EQ(ball->x, 0.5); // the loop ended and sprang back
    // On the virtual clock, a loop that kept turning long after the release would exceed this
    // bound even if the ball came back in the end.
    EXPECT_LT(platform::tickCount(), 10000u);
}

TEST_F(EditorControls, TrackBallInAPadUnderAPixelChangesNothing)
{
    // Width and height are both 0, so there is nothing to divide a mouse position by. Spring back
    // is left off, since it would move x from 0.3 by itself.
    auto* ball = new CSmoothTrackBall(CRect(100, 50, 100, 50), &listener, 0, nullptr, nullptr);
    ball->absolute = true;
    put(ball);
    ball->x = 0.3;
    CDrawContext context(ball);
    UPoint p(100, 50);
    script.steps = {[] { platform::injectKeyState(platform::VK_LBUTTON, false); }};
    // No press is dispatched in this test, so the script is given the current last click and its
    // gate is open from the start.
    script.click = UController::getLastClickPosition();
    // The control is called directly and its loop looks at the key state, so the button has to be
    // down before the call. The script's single step lifts it again.
    platform::injectKeyState(platform::VK_LBUTTON, true);
    ball->mouse(&context, p);
    EXPECT_DOUBLE_EQ(ball->x, 0.3);
    EXPECT_TRUE(listener.seen.empty());
}

COffsetZoomControl* zoomBar(CControlListener* listener)
{
    return new COffsetZoomControl(CRect(50, 20, 550, 40), listener, 0, nullptr, nullptr, 0);
}

TEST_F(EditorControls, ZoomBarThumbWidthsFollowTheZoom)
{
    COffsetZoomControl* bar = zoomBar(&listener);
    put(bar);
    struct Case
    {
        float zoom, offset;
        CRect thumb;
    };
    // On a 500-pixel bar the thumb is 400 - 280 * zoom wide, so 260 at zoom 0.5. The offset
    // spreads the remaining room: at offset 1 the left edge is 50 + (500 - 260) = 290.
    const Case cases[] = {
        {0.0f, 0.0f, CRect(50, 20, 450, 40)},
        {1.0f, 0.0f, CRect(50, 20, 170, 40)},
        {0.5f, 0.0f, CRect(50, 20, 310, 40)},
        {0.5f, 1.0f, CRect(290, 20, 550, 40)},
    };
    for (const Case& c : cases) {
        bar->setZoomNoNotify(c.zoom);
        bar->setValue(c.offset);
        EXPECT_EQ(bar->thumbRect(), c.thumb) << c.zoom << " " << c.offset;
    }
    EXPECT_TRUE(listener.seen.empty()); // setZoomNoNotify never reports
    bar->setZoom(0.5f);                  // the same value still reports
    EXPECT_EQ(listener.seen.size(), 1u);
}

TEST_F(EditorControls, ZoomBarTrackPressJumpsAndTheHandleStepsTheZoom)
{
    COffsetZoomControl* bar = zoomBar(&listener);
    put(bar);
    bar->setZoomNoNotify(1.0f);
    bar->setValue(1.0f); // thumb at 430..550
    // On the track, left of the thumb. 125 of the 500 pixels gives the offset 0.25.
    gesture(50 + 125, 30, {});
    ASSERT_FALSE(listener.seen.empty());
    EXPECT_FLOAT_EQ(listener.seen[0].a, 0.25f);

    struct Case
    {
        bool shift;
        float start, expected;
    };
    // One pixel up lowers the zoom by 0.03, or by 0.003 with Shift. The last case starts at the
    // lower end, where the zoom stays at 0 and nothing is reported.
    for (const Case& c : {Case{false, 0.5f, 0.47f}, Case{true, 0.5f, 0.497f}, Case{false, 0.0f, 0.0f}}) {
        bar->setZoomNoNotify(c.start);
        bar->setValue(0.5f);
        listener.seen.clear();
        // Worked out after zoom and offset are set, because the handle moves with the thumb.
        const CRect handle = bar->handleRect(bar->thumbRect());
        const int32_t hx = handle.left + 5, hy = 30;
        platform::injectKeyState(platform::VK_SHIFT, c.shift);
        gesture(hx, hy, {moveTo(hx, hy - 1), [] {}});
        platform::injectKeyState(platform::VK_SHIFT, false);
        EXPECT_NEAR(bar->getZoom(), c.expected, 1e-6) << c.shift << " " << c.start;
        EXPECT_EQ(listener.seen.size(), c.start == c.expected ? 0u : 1u);
    }
}

TEST_F(EditorControls, ZoomBarDragsOnlyWithRoomToMoveIn)
{
    // A thumb as wide as the bar: the offset drag has no room and nothing changes.
    auto* bar = new COffsetZoomControl(CRect(0, 0, 120, 20), &listener, 0, nullptr, nullptr, 0);
    put(bar);
    bar->setZoomNoNotify(1.0f);
    bar->setValue(0.3f);
    // A drag of 50 px that starts on the thumb. The room is 120 - 120 = 0, so it must not be used
    // as a divisor, and the offset keeps its 0.3.
    gesture(10, 10, {moveTo(60, 10), [] {}});
    EXPECT_FLOAT_EQ(bar->getOffset(), 0.3f);
    EXPECT_TRUE(listener.seen.empty());
}

// 137 px wide: the curve area is 127 px, one position per pixel, from x 5.
XFadeEnvelope rampEnvelope()
{
    // Up from 0 to full height at 40, level until 80, then down to 0 at 127. Positions run to 127
    // and heights to 65535, the full range of 16 bits.
    XFadeEnvelope e(4);
    const uint8_t xs[4] = {0, 40, 80, 127};
    const uint16_t ys[4] = {0, 65535, 65535, 0};
    for (int i = 0; i < 4; ++i)
        e.x[i] = xs[i], e.y[i] = ys[i];
    return e;
}

TEST_F(EditorControls, CrossfadePointDraggedPastItsNeighbourPushesIt)
{
    XFadeEnvelope envelope = rampEnvelope();
    auto* editor = new XFadeEditor(CRect(20, 30, 157, 115), &listener, 106, &envelope, nullptr, 0);
    put(editor);
    const int32_t y = 30 + 5;
    // The press is at 45 - 5 = 40 on the top edge, exactly on point 1. The drag ends at 105 - 5 =
    // 100, beyond point 2 at 80, which has to move along to keep the positions in order.
    gesture(20 + 45, y, {moveTo(20 + 105, y), [] {}});
    EXPECT_EQ(editor->getSelectedPoint(), 1);
    EXPECT_EQ(envelope.x[1], 100);
    EXPECT_GE(envelope.x[2], 100);
    EXPECT_EQ(envelope.y[1], envelope.y[2]);
    EXPECT_FALSE(listener.seen.empty()); // told after each change
}

TEST_F(EditorControls, CrossfadeFixedEndsKeepTheFirstPointsPosition)
{
    XFadeEnvelope envelope = rampEnvelope();
    auto* editor =
        new XFadeEditor(CRect(20, 30, 157, 115), nullptr, 0, &envelope, nullptr, XFadeEditor::kFixedEnds);
    put(editor);
    const int32_t bottom = 30 + 5 + 62;
    // Starts on point 0 at the bottom left and goes 55 px right and 31 px up. The sideways part is
    // ignored; 31 of 62 px is half the height, about 32767, and the limits below leave room for
    // pixel rounding.
    gesture(20 + 5, bottom, {moveTo(20 + 60, bottom - 31), [] {}});
    EXPECT_EQ(envelope.x[0], 0);
    EXPECT_GT(envelope.y[0], 30000);
    EXPECT_LT(envelope.y[0], 36000);
}

TEST_F(EditorControls, CrossfadeEditorTooSmallForItsAreaIgnoresDrags)
{
    XFadeEnvelope envelope = rampEnvelope();
    // The margins take 10 px of the width, so a width of 10 leaves a curve area of 0 pixels to
    // convert mouse positions with.
    auto* editor = new XFadeEditor(CRect(20, 30, 30, 40), nullptr, 0, &envelope, nullptr, 0);
    put(editor);
    gesture(25, 35, {moveTo(28, 39), moveTo(22, 31), [] {}});
    gesture(26, 32, {moveTo(29, 33), [] {}}); // on the curves
    const XFadeEnvelope original = rampEnvelope();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(envelope.x[i], original.x[i]);
        EXPECT_EQ(envelope.y[i], original.y[i]);
    }
    pump(); // and it draws
}

// What X shows of the test window's area, compared with a reference picture
// of the editor's controls (TESSEL_WRITE_REFERENCES=1 writes it instead).
void matchShown(UWindow* window, platform::IRect area, const char* name, const std::function<void()>& pump)
{
    const platform::Bitmap image = xscreenshot::shown(window->getHandle(), area, pump);
    // The corner pixel serves as the background colour, so the area has to begin outside the
    // controls, as it does in both tests below. The mask drops the top byte and keeps the three
    // colour bytes.
    fieldtest::matchReferencePicture(image, name, image.at(0, 0) & 0xFFFFFF, "tests/fixtures/editor-controls");
}

// Zoom 0, 1 and a half over a 500-pixel bar: thumbs of 400, 120 and 260
// pixels, the handle's "Zoom" and the percentage beside it.
TEST_F(EditorControls, ZoomBarsShowTheirThumbsAndPercentages)
{
    // Built by hand rather than with put(), which takes a single view and also connects the script
    // that these pictures do not need.
    window = new UWindow(URect(0, 0, 600, 200), 0, FString("zoom bars"));
    frame = new CFrame(CRect(0, 0, 600, 200));
    const float zooms[3] = {0.0f, 1.0f, 0.5f};
    const int32_t thumbs[3] = {400, 120, 260};
    for (int32_t i = 0; i < 3; ++i) {
        auto* bar = new COffsetZoomControl(CRect(50, 20 + 40 * i, 550, 40 + 40 * i), nullptr, 0, nullptr, nullptr, 0);
        bar->setZoomNoNotify(zooms[i]);
        bar->setValue(0.0f);
        EXPECT_EQ(bar->thumbRect().getWidth(), thumbs[i]);
        frame->addView(bar);
    }
    window->addView(frame);
    ASSERT_TRUE(window->show());
    pump();
    matchShown(window, {40, 10, 560, 140}, "zoom-bars.png", [this] { pump(); });
}

// Shapes 0, 1 and -1 of the fade-in and fade-out, and the preview (no value row, not editable).
TEST_F(EditorControls, CrossfadeEditorsShowTheirShapesAndThePreview)
{
    window = new UWindow(URect(0, 0, 600, 200), 0, FString("crossfades"));
    frame = new CFrame(CRect(0, 0, 600, 200));
    // The editors receive pointers to these local envelopes, so the array has to outlast the
    // window. That is why the test closes the window itself at its end instead of leaving it to
    // TearDown.
    XFadeEnvelope envelopes[4] = {rampEnvelope(), rampEnvelope(), rampEnvelope(), rampEnvelope()};
    const float curves[4] = {0.0f, 1.0f, -1.0f, 0.0f};
    for (int32_t i = 0; i < 4; ++i) {
        envelopes[i].curveIn = envelopes[i].curveOut = curves[i];
        // Each editor is 137 px wide, giving one position per pixel, and stands 145 px from the
        // next. The last one ends at 147 + 435 = 582, inside the window's 600.
        frame->addView(new XFadeEditor(CRect(10 + 145 * i, 20, 147 + 145 * i, 105), nullptr, 0, &envelopes[i],
                                       nullptr, i == 3 ? XFadeEditor::kPreview : 0));
    }
    window->addView(frame);
    ASSERT_TRUE(window->show());
    pump();
    matchShown(window, {0, 10, 600, 115}, "crossfade-editors.png", [this] { pump(); });
    window->close();
    pump();
    window = nullptr;
}

} // namespace
