// The step envelope editor under the real pointer and keys (XTest), with a
// window manager and without: painting, Shift for every step, Ctrl for the
// middle, Alt mirroring, the Alt ramp, snapping; what X shows of absolute and
// bipolar envelopes; and a zone whose volume follows the painted steps.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cmath>
#include <functional>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"
#include "sampler/editor/StepEnvelopeEditor.h"
#include "sampler/engine/StepEnvelope.h"
#include "tests/framework/gui/controls/FieldTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/XTestInput.h"

namespace stepenvelopeeditortest {

// The editor's place: 16 steps of 20 pixels, 160 rows (a row per 1/160).
constexpr int32_t kLeft = 20, kTop = 20, kWidth = 320, kHeight = 160;

int32_t rowOf(double v) { return kTop + int32_t(std::lround((1.0 - v) * kHeight)); }
int32_t columnOf(int32_t step) { return kLeft + 20 * step + 10; }

// Runs its steps one per idle pass while the editor's mouse loop runs; a
// step answers false to be run again at the next pass.
class Script : public CmObject
{
public:
    int32_t notify(FMessage& m) override
    {
        if (m.isNamed("Idle") && next < steps.size() && steps[next]())
            ++next;
        return 0;
    }
    bool done() const { return next >= steps.size(); }
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
};

class Changes : public CControlListener
{
public:
    void valueChanged(CControl*) override { ++count; }
    int32_t count = 0;
};

class StepEditorRealInput : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        if (!x.ok())
            GTEST_SKIP() << "no X display with the XTest extension";
        platform::setTestMode(false);
        for (double& v : envelope.steps)
            v = 0.25;
        window = new UWindow(URect(100, 100, 460, 300), 0, FString("steps"));
        auto* frame = new CFrame(CRect(0, 0, 360, 200));
        editor = new StepEnvelopeEditor(CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), &changes, 0, nullptr);
        editor->backColor = CColor{90, 200, 234, 255};
        editor->gridColor = CColor{15, 110, 130, 255};
        editor->setEnvelope(&envelope);
        frame->addView(editor);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
        wmtest::waitManaged(x, xwin(), [this] { settled(); });
        controller->addIdleReceiver(&script);
    }
    void TearDown() override
    {
        if (controller)
            controller->removeIdleReceiver(&script);
        // A test that stopped inside a gesture leaves nothing held for the next.
        if (x.ok()) {
            x.buttonUp();
            for (KeySym k : {XK_Alt_L, XK_Shift_L, XK_Control_L})
                x.keyUp(k);
            x.sync();
        }
        if (window)
            window->close();
        pump();
        PlainSchemeFixture::TearDown();
    }
    Window xwin() { return Window(platform::nativeWindow(window->getHandle())); }
    // The queue, then the idle step in which the frame repaints its dirty views.
    void settled()
    {
        pump();
        controller->onIdle(false);
        platform::sleepMilliseconds(2);
    }
    void moveTo(int32_t wx, int32_t wy)
    {
        const auto [ox, oy] = x.rootOrigin(xwin());
        x.moveTo(ox + wx, oy + wy);
        x.sync();
    }
    // A step that waits a few idle passes, so X's events arrive before the next.
    static std::function<bool()> settle(int32_t passes = 6)
    {
        auto left = std::make_shared<int32_t>(passes);
        return [left] { return --*left <= 0; };
    }
    std::function<bool()> move(int32_t wx, int32_t wy)
    {
        return [this, wx, wy] {
            moveTo(wx, wy);
            return true;
        };
    }
    std::function<bool()> key(KeySym sym, bool down)
    {
        return [this, sym, down] {
            down ? x.keyDown(sym) : x.keyUp(sym);
            x.sync();
            return true;
        };
    }
    // Holds the keys, presses at (wx, wy), runs the steps while the button is
    // down, then lets go of the button and the keys.
    void gesture(int32_t wx, int32_t wy, std::vector<KeySym> held, std::vector<std::function<bool()>> steps)
    {
        moveTo(wx, wy);
        for (KeySym k : held)
            x.keyDown(k);
        x.sync();
        editortest::delivered(x, [this] { settled(); });
        script.steps = {settle()};
        for (auto& s : steps)
            script.steps.push_back(std::move(s)), script.steps.push_back(settle());
        script.steps.push_back([this] {
            x.buttonUp();
            x.sync();
            return true;
        });
        script.next = 0;
        x.buttonDown();
        x.sync();
        EXPECT_TRUE(testsupport::pumpUntil([this] { return script.done(); }, [this] { settled(); }))
            << "the editor's loop never ran the gesture";
        for (KeySym k : held)
            x.keyUp(k);
        x.sync();
        editortest::delivered(x, [this] { settled(); });
    }
    static bool windowManaged() { return !testsupport::windowManagerName().empty(); }

    testsupport::XTestInput x;
    UWindow* window = nullptr;
    StepEnvelopeEditor* editor = nullptr;
    StepEnvelope envelope{16, StepEnvelope::kModeAbsolute};
    Changes changes;
    Script script;
};

TEST_F(StepEditorRealInput, RealInputPaintsOneStepAllStepsOrTheMiddle)
{
    struct Case
    {
        const char* name;
        std::vector<KeySym> held;
        double expectedAt3, expectedElsewhere;
    };
    const Case cases[] = {
        {"plain", {}, 0.75, 0.25},
        {"Shift paints every step alike", {XK_Shift_L}, 0.75, 0.75},
        {"Ctrl sets the middle", {XK_Control_L}, 0.5, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (double& v : envelope.steps)
            v = 0.25;
        changes.count = 0;
        gesture(columnOf(3), rowOf(0.75), c.held, {});
        EXPECT_DOUBLE_EQ(envelope.steps[3], c.expectedAt3);
        for (int32_t i : {0, 2, 4, 15})
            EXPECT_DOUBLE_EQ(envelope.steps[i], c.expectedElsewhere) << "step " << i;
        EXPECT_GE(changes.count, 1);
    }
}

// Alt pressed during an ordinary drag paints the step and its mirror: step 0 mirrors step 15.
TEST_F(StepEditorRealInput, RealInputAltDuringADragMirrorsStepZeroIntoFifteen)
{
    gesture(columnOf(0), rowOf(0.75), {}, {key(XK_Alt_L, true), move(columnOf(0) + 3, rowOf(0.5))});
    x.keyUp(XK_Alt_L);
    x.sync();
    EXPECT_DOUBLE_EQ(envelope.steps[0], 0.5);
    EXPECT_DOUBLE_EQ(envelope.steps[15], 0.5);
    EXPECT_DOUBLE_EQ(envelope.steps[1], 0.25);
    EXPECT_DOUBLE_EQ(envelope.steps[14], 0.25);
}

// Dragging past the view's left edge paints nothing there; above the view the value is 1.
TEST_F(StepEditorRealInput, RealInputOutsideTheViewPaintsNothingAboveItPaintsTheTop)
{
    gesture(columnOf(1), rowOf(0.5), {}, {move(kLeft - 10, rowOf(0.75)), move(columnOf(2), kTop - 15)});
    EXPECT_DOUBLE_EQ(envelope.steps[0], 0.25);
    EXPECT_DOUBLE_EQ(envelope.steps[1], 0.5);
    EXPECT_DOUBLE_EQ(envelope.steps[2], 1.0);
}

TEST_F(StepEditorRealInput, RealInputSnapHoldsTwelfthsOrTwentyFourths)
{
    editor->setSnap(true);
    // Row 74 of 160 is 0.5375: a twelfth grid gives 0.5, a twenty-fourth grid 13/24.
    const int32_t y = kTop + 74;
    gesture(columnOf(5), y, {}, {});
    EXPECT_DOUBLE_EQ(envelope.steps[5], 0.5);
    envelope.mode = 0;
    gesture(columnOf(6), y, {}, {});
    EXPECT_DOUBLE_EQ(envelope.steps[6], 13.0 / 24.0);
}

// The ramp starts with Alt at the press, which a window manager takes for
// moving the window; it runs without one.
TEST_F(StepEditorRealInput, AltPressRampsFromTheAnchorAndShiftMirrorsIt)
{
    if (windowManaged())
        GTEST_SKIP() << "the window manager moves the window on Alt and a press";
    gesture(columnOf(2), rowOf(0.25), {XK_Alt_L}, {});
    for (double v : envelope.steps)
        EXPECT_DOUBLE_EQ(v, 0.25) << "a press released in place changes nothing";
    for (double& v : envelope.steps)
        v = 0.0;
    gesture(columnOf(2), rowOf(0.25), {XK_Alt_L, XK_Shift_L}, {move(columnOf(6), rowOf(0.75))});
    const double ramp[5] = {0.25, 0.375, 0.5, 0.625, 0.75};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(envelope.steps[2 + k], ramp[k]) << "step " << 2 + k;
        EXPECT_DOUBLE_EQ(envelope.steps[13 - k], ramp[k]) << "mirrored step " << 13 - k;
    }
    EXPECT_DOUBLE_EQ(envelope.steps[1], 0.0);
    EXPECT_DOUBLE_EQ(envelope.steps[7], 0.0);
    // Leftwards from the anchor the line still runs from the anchor's value to the pointer's.
    gesture(columnOf(10), rowOf(0.5), {XK_Alt_L}, {move(kLeft - 30, rowOf(1.0))});
    EXPECT_DOUBLE_EQ(envelope.steps[0], 1.0);
    EXPECT_DOUBLE_EQ(envelope.steps[5], 0.75);
    EXPECT_DOUBLE_EQ(envelope.steps[10], 0.5);
}

void matchShown(UWindow* window, const char* name, const std::function<void()>& pump)
{
    const platform::Bitmap image = xscreenshot::shown(window->getHandle(), {10, 10, 350, 190}, pump);
    fieldtest::matchReferencePicture(image, name, image.at(0, 0) & 0xFFFFFF, "tests/fixtures/editor-controls");
}

// An absolute envelope of rising steps with the twelfths grid.
TEST_F(StepEditorRealInput, RealInputAbsoluteStepsShowWithTheirSnapGrid)
{
    for (int32_t i = 0; i < 16; ++i)
        envelope.steps[i] = i / 15.0;
    editor->setSnap(true);
    matchShown(window, "step-editor-absolute.png", [this] { settled(); });
}

// A bipolar envelope while a ramp is drawn: bars above and below the middle,
// the twenty-fourths grid and the white ramp line from the anchor.
TEST_F(StepEditorRealInput, BipolarStepsShowTheRampLineDuringTheDrag)
{
    if (windowManaged())
        GTEST_SKIP() << "the window manager moves the window on Alt and a press";
    envelope.mode = 0;
    for (int32_t i = 0; i < 16; ++i)
        envelope.steps[i] = (i % 4) / 4.0 + 0.125;
    editor->setSnap(true);
    platform::Bitmap during;
    bool looked = false;
    gesture(columnOf(3), rowOf(0.125), {XK_Alt_L},
            {move(columnOf(12), rowOf(1.0)), settle(10), [&] {
                 looked = xscreenshot::shownNow(window->getHandle(), {10, 10, 350, 190}, during);
                 return true;
             }});
    ASSERT_TRUE(looked) << "X never showed the drag";
    fieldtest::matchReferencePicture(during, "step-editor-bipolar-ramp.png", during.at(0, 0) & 0xFFFFFF,
                                     "tests/fixtures/editor-controls");
}

// A step count beyond the 32 values (a damaged file) shows and paints 32 steps.
TEST_F(StepEditorRealInput, RealInputACountAbove32CountsAs32)
{
    envelope.stepCount = 40;
    for (double& v : envelope.steps)
        v = 0.25;
    settled();
    EXPECT_EQ(editor->stepCount(), 32);
    gesture(kLeft + kWidth - 3, rowOf(0.75), {XK_Shift_L}, {});
    for (double v : envelope.steps)
        EXPECT_DOUBLE_EQ(v, 0.75);
    EXPECT_EQ(envelope.stepCount, 40) << "the editor changes only step values";
    EXPECT_EQ(envelope.mode, StepEnvelope::kModeAbsolute);
}

TEST_F(StepEditorRealInput, RealInputWithoutAnEnvelopeOnlyTheBackgroundShowsAndClicksDoNothing)
{
    editor->setEnvelope(nullptr);
    moveTo(columnOf(3), rowOf(0.75));
    x.click();
    x.sync();
    editortest::delivered(x, [this] { settled(); });
    EXPECT_EQ(changes.count, 0);
    const platform::Bitmap shown = xscreenshot::shown(window->getHandle(), {kLeft, kTop, kLeft + kWidth, kTop + kHeight},
                                                      [this] { settled(); });
    for (int32_t yy = 0; yy < shown.height(); yy += 7)
        for (int32_t xx = 0; xx < shown.width(); xx += 7)
            ASSERT_EQ(shown.at(xx, yy) & 0xFFFFFF, 0u) << xx << "," << yy;
}

} // namespace stepenvelopeeditortest
