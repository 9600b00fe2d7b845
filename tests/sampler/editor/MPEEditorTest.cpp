// The multi-point envelope editor: what it shows of two envelopes over a
// decaying sample, what a drag, a double click, the keys and a bend do to the
// envelope, and views at the edges (no scale, one point, a fine grid).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Window.h"
#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/engine/MultiPointEnvelope.h"
#include "sampler/import/WaveOverview.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/sampler/editor/EditorTestSupport.h"
#include "tests/support/PinnedFonts.h"
#include "tests/support/SourcePath.h"

namespace {

// Reaches the editor's own gestures and counts what it reports.
class Probe : public WaveMultiMPEEditor, public CControlListener
{
public:
    Probe(const CRect& r, int32_t flags) : WaveMultiMPEEditor(r, nullptr, 0, 2, nullptr, flags) { setListener(this); }
    using MPEEditor::addPointAt;
    void valueChanged(CControl*) override { kinds.push_back(getEditKind()); }
    std::vector<int32_t> kinds;
};

// Durations (units of 10 s) and levels of each point.
void shape(MultiPointEnvelope& e, std::vector<std::pair<double, double>> points, int32_t sustain)
{
    e.count = 0;
    for (const auto& [duration, level] : points) {
        const int32_t i = e.insertPoint(-1);
        e.points[i].set(duration, level, 0.0);
    }
    e.sustainIndex = sustain;
}

class MPEEditorViews : public controllertest::PlainSchemeFixture
{
protected:
    void put(CView* view, int32_t width = 520, int32_t height = 220)
    {
        window = new UWindow(URect(0, 0, width, height), 0, FString("envelopes"));
        frame = new CFrame(CRect(0, 0, width, height));
        frame->addView(view);
        window->addView(frame);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        for (int32_t vk : {platform::VK_SHIFT, platform::VK_CONTROL, platform::VK_LBUTTON})
            platform::injectKeyState(vk, false);
        if (window)
            window->close();
        pump();
        WaveMultiMPEEditor::setPeakPainter(nullptr);
        controllertest::PlainSchemeFixture::TearDown();
    }
    void idle()
    {
        FMessage m("Idle");
        frame->notify(m);
        pump();
    }
    platform::Bitmap shot(CView* view, platform::IRect area)
    {
        view->setDirty(true);
        return xscreenshot::shown(window->getHandle(), area, [this] { idle(); });
    }
    platform::IPoint screen(int32_t x, int32_t y) { return platform::clientToScreen(window->getHandle(), {x, y}); }
    // A press at (x, y) with the keys held, the pointer through the path one
    // point per idle pass, then the release. With `look`, what X shows of the
    // area at the end of the path, before the release.
    void drag(int32_t x, int32_t y, std::vector<UPoint> path, std::vector<int32_t> keys = {},
              platform::Bitmap* look = nullptr, platform::IRect area = {})
    {
        for (int32_t vk : keys)
            platform::injectKeyState(vk, true);
        size_t next = 0;
        int32_t passes = 0, looks = 0;
        steps.step = [&] {
            if (++passes % 2)
                return;
            if (next < path.size()) {
                platform::injectMouseMove(screen(path[next].x, path[next].y));
                platform::setCursorPos(screen(path[next].x, path[next].y));
                ++next;
            } else if (look && passes <= 2 * int32_t(path.size()) + 4) {
                // The last step is drawn first.
            } else if (look && looks++ < 200 && !xscreenshot::shownNow(window->getHandle(), area, *look)) {
                // X has not shown it yet: look again at the next pass.
            } else {
                platform::injectKeyState(platform::VK_LBUTTON, false);
            }
        };
        controller->addIdleReceiver(&steps);
        const platform::IPoint at = screen(x, y);
        platform::injectMouseMove(at);
        pump();
        platform::injectButton(1, true, at);
        pump();
        steps.step = nullptr;
        platform::injectButton(1, false, platform::getCursorPos());
        pump();
        controller->removeIdleReceiver(&steps);
        for (int32_t vk : keys)
            platform::injectKeyState(vk, false);
    }
    // A press released at the next idle pass, as the editor's mouse loops need.
    void click(int32_t x, int32_t y) { drag(x, y, {}); }
    void matchExactly(const platform::Bitmap& image, const char* name)
    {
        editortest::matchReferenceExactly(image,
                                          testsupport::sourcePath("tests/fixtures/envelope-editor") + "/" + name);
    }
    UWindow* window = nullptr;
    CFrame* frame = nullptr;
    editortest::Steps steps;
};

// Eight amplifier points with the sustain on point 4 and a loop 2-3, in
// phase colours, the filter envelope behind and the peaks of a decaying sine.
TEST_F(MPEEditorViews, TwoEnvelopesOverADecayingSample)
{
    if (!xscreenshot::display())
        GTEST_SKIP() << "needs an X display";
    MultiPointEnvelope amp, filter;
    shape(amp, {{0.02, 0.0}, {0.03, 1.0}, {0.05, 0.6}, {0.06, 0.5}, {0.04, 0.3}, {0.05, 0.2}, {0.04, 0.05}, {0.0, 0.0}},
          3);
    amp.points[1].bend = 0.6;
    amp.points[4].bend = -0.8;
    amp.setLoopStart(1);
    amp.setLoopEnd(2);
    amp.setFlags(MultiPointEnvelope::kFlagLoop);
    shape(filter, {{0.05, 0.1}, {0.1, 0.8}, {0.1, 0.4}, {0.15, 0.0}}, 2);

    // 3 s at 44.1 kHz, a peak for each 16 frames.
    WaveOverview peaks;
    peaks.points = 3 * 44100 / 16;
    peaks.maxima = new uint8_t[size_t(peaks.points)];
    peaks.minima = new uint8_t[size_t(peaks.points)];
    for (int32_t i = 0; i < peaks.points; ++i) {
        const double level = std::exp(-3.0 * i / peaks.points) * std::fabs(std::sin(i * 0.05));
        peaks.maxima[i] = uint8_t(255 * level);
        peaks.minima[i] = uint8_t(200 * level);
    }
    peaks.valid = 1;
    WaveMultiMPEEditor::setPeakPainter([](const WaveOverview& display, UDrawDevice& port, const URect& rect,
                                          int32_t first, double pixelsPerUnit) {
        display.draw(port, rect, first, display.sampleRate * 10.0 / pixelsPerUnit);
    });

    auto* editor = new Probe(CRect(10, 10, 510, 210), MPEEditor::kTimeRuler | MPEEditor::kLevelScale);
    editor->envelopes[0] = &filter;
    editor->envelopes[1] = &amp;
    editor->editStyle().phaseColours = 1;
    editor->setSampleDisplay(&peaks);
    editor->setZoom(0.3);
    put(editor);
    matchExactly(shot(editor, {0, 0, 520, 220}), "two-envelopes.png");
}

// Dragging the release point right lengthens the segment into it by what
// the pointer moved, without a jump at the press; the listener hears the grab
// and the last segment's kind.
TEST_F(MPEEditorViews, DraggingTheLastPointMovesItsTimeWithoutAJump)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.02, 0.0}, {0.05, 1.0}, {0.05, 0.5}, {0.05, 0.0}}, 2);
    auto* editor = new Probe(CRect(0, 0, 500, 200), 0);
    editor->envelopes[1] = &amp;
    put(editor);
    editor->layoutHandles();
    const double p = editor->getPixelsPerUnit();
    ASSERT_GT(p, 0.0);
    const UPoint c = editor->centreOf(3);
    // Pressed 3 px left of the centre, moved 40 px right.
    drag(c.x - 3, c.y, {UPoint(c.x + 17, c.y), UPoint(c.x + 37, c.y)});
    EXPECT_NEAR(amp.points[2].duration, 0.05 + 40.0 / p, 1.0 / p);
    EXPECT_DOUBLE_EQ(amp.points[3].level, 0.0);
    ASSERT_FALSE(editor->kinds.empty());
    EXPECT_EQ(editor->kinds.front(), MPEEditor::kEditGrab);
    EXPECT_NE(std::find(editor->kinds.begin(), editor->kinds.end(), int32_t(MPEEditor::kEditLastSegment)),
              editor->kinds.end());
    EXPECT_EQ(editor->releaseFlag, 1);
}

// A point added between two others takes its time from the point before it:
// the later points keep theirs. With the sustain on point 0 a point put first
// leaves nothing before it changed.
TEST_F(MPEEditorViews, AnAddedPointLeavesLaterPointsWhereTheyWere)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.1, 0.2}, {0.1, 1.0}, {0.1, 0.5}, {0.0, 0.0}}, 2);
    Probe editor(CRect(0, 0, 500, 200), 0);
    editor.envelopes[1] = &amp;
    editor.selectEnvelope(1);
    editor.layoutHandles();
    const UPoint a = editor.centreOf(1), b = editor.centreOf(2);
    const double before2 = amp.sumDurations(0, 2), before3 = amp.sumDurations(0, 3);
    editor.addPointAt(UPoint((a.x + b.x) / 2, 100));
    ASSERT_EQ(amp.getCount(), 5);
    EXPECT_NEAR(amp.sumDurations(0, 3), before2, 1e-12);
    EXPECT_NEAR(amp.sumDurations(0, 4), before3, 1e-12);
    EXPECT_GT(amp.points[1].duration, 0.0);
    EXPECT_LT(amp.points[1].duration, 0.1);

    MultiPointEnvelope held;
    shape(held, {{0.1, 0.7}, {0.1, 0.5}, {0.0, 0.0}}, 0);
    editor.envelopes[1] = &held;
    editor.selectEnvelope(1);
    editor.layoutHandles();
    editor.addPointAt(UPoint(editor.centreOf(0).x + 5, 50));
    ASSERT_EQ(held.getCount(), 4);
    EXPECT_DOUBLE_EQ(held.points[1].level, 0.7);
    EXPECT_DOUBLE_EQ(held.points[1].duration, 0.1);
    EXPECT_DOUBLE_EQ(held.points[0].duration, 0.0);
}

// Delete removes the selected points but never point 0, the last point or
// the sustain point, and never leaves fewer than three.
TEST_F(MPEEditorViews, DeleteKeepsTheEndsTheSustainAndThreePoints)
{
    struct Case
    {
        int32_t count, sustain;
        std::vector<int32_t> selected;
        int32_t left;
    };
    for (const Case& c : {Case{6, 2, {0, 1, 2, 5}, 5}, Case{6, 2, {1, 3, 4}, 3}, Case{3, 1, {1}, 3},
                          Case{5, 1, {2, 3}, 3}}) {
        MultiPointEnvelope e;
        std::vector<std::pair<double, double>> points;
        for (int32_t i = 0; i < c.count; ++i)
            points.push_back({0.05, 0.5});
        shape(e, points, c.sustain);
        Probe editor(CRect(0, 0, 400, 200), MPEEditor::kMultiSelect);
        editor.envelopes[1] = &e;
        editor.selectEnvelope(1);
        editor.clearSelection();
        for (int32_t s : c.selected)
            editor.selectPoint(s, false);
        VstKeyCode key{0, 22, 0};
        EXPECT_EQ(editor.onKeyCode(key), 1);
        EXPECT_EQ(e.getCount(), c.left) << c.count << " " << c.sustain;
        EXPECT_LT(e.getSustainIndex(), e.getCount());
    }
}

// The zoom for a scale: no points to span or no scale keep the zoom; a scale
// finer than the view can show gives zoom 0; never NaN.
TEST_F(MPEEditorViews, TheZoomForAScaleIsAlwaysANumber)
{
    struct Case
    {
        int32_t points;
        double scale;
        double zoom;
    };
    for (const Case& c : {Case{1, 500.0, 0.55}, Case{0, 500.0, 0.55}, Case{4, 0.0, 0.55}, Case{4, -3.0, 0.55},
                          Case{4, 1.0e9, 0.0}, Case{4, 1.0, 1.0}}) {
        MultiPointEnvelope e;
        std::vector<std::pair<double, double>> points(size_t(c.points), {0.1, 0.5});
        shape(e, points, 0);
        Probe editor(CRect(0, 0, 400, 200), 0);
        editor.envelopes[1] = &e;
        editor.selectEnvelope(1);
        editor.setScale(c.scale);
        EXPECT_DOUBLE_EQ(editor.getZoom(), c.zoom) << c.points << " " << c.scale;
    }
}

// Views at the edges draw and return: a view narrower than its margins with
// the ruler and with the grid, one point, zoom 1 with the finest grid asked
// for, and more points than handles.
TEST_F(MPEEditorViews, EdgeViewsDrawAndReturn)
{
    MultiPointEnvelope narrow, one, fine, many;
    shape(narrow, {{0.1, 0.5}, {0.2, 1.0}, {0.0, 0.0}}, 1);
    shape(one, {{0.0, 0.5}}, 0);
    shape(fine, {{1.0, 0.5}, {1.0, 1.0}, {1.0, 0.2}, {0.0, 0.0}}, 2);
    fine.setFlags(MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagLoop);
    shape(many, std::vector<std::pair<double, double>>(32, {0.01, 0.5}), 10);
    auto* a = new Probe(CRect(0, 0, 30, 100), MPEEditor::kTimeRuler | MPEEditor::kLevelScale);
    a->envelopes[1] = &narrow;
    auto* b = new Probe(CRect(40, 0, 70, 100), MPEEditor::kTimeRuler);
    b->envelopes[1] = &fine;
    auto* c = new Probe(CRect(80, 0, 280, 100), MPEEditor::kTimeRuler | MPEEditor::kPhaseMarkers);
    c->envelopes[1] = &one;
    auto* d = new Probe(CRect(0, 110, 400, 210), MPEEditor::kTimeRuler);
    d->envelopes[1] = &fine;
    auto* f = new Probe(CRect(410, 110, 500, 210), MPEEditor::kTimeRuler);
    f->envelopes[1] = &many;
    window = new UWindow(URect(0, 0, 520, 220), 0, FString("edges"));
    frame = new CFrame(CRect(0, 0, 520, 220));
    for (CView* v : {static_cast<CView*>(a), static_cast<CView*>(b), static_cast<CView*>(c), static_cast<CView*>(d),
                     static_cast<CView*>(f)})
        frame->addView(v);
    window->addView(frame);
    ASSERT_TRUE(window->show());
    d->setZoom(1.0);
    d->setGridDenominator(256);
    b->setGridDenominator(256);
    // Read past the handles: a count the file claimed.
    many.count = 40;
    for (CView* v : {static_cast<CView*>(a), static_cast<CView*>(b), static_cast<CView*>(c), static_cast<CView*>(d),
                     static_cast<CView*>(f)})
        v->setDirty(true);
    idle();
    many.count = 32;
    EXPECT_LE(a->getPixelsPerUnit(), 0.0);
    EXPECT_TRUE(std::isfinite(d->getZoom()));
    EXPECT_GE(d->getGrid().denominator, 1);
    EXPECT_LE(d->getGrid().denominator, 256);
}

// The tempo grid of a synced envelope: 1/16 and triplet 1/8 lines with their
// labels, the release grid starting again at 0 after the gap, the dB scale.
TEST_F(MPEEditorViews, SyncGridsShowNoteValues)
{
    if (!xscreenshot::display())
        GTEST_SKIP() << "needs an X display";
    struct Case
    {
        int32_t denominator;
        int32_t flags;
        const char* reference;
    };
    for (const Case& c : {Case{16, MultiPointEnvelope::kFlagSync, "sync-16.png"},
                          Case{8, MultiPointEnvelope::kFlagSync | MultiPointEnvelope::kFlagTriplet, "sync-8t.png"}}) {
        MultiPointEnvelope amp;
        shape(amp, {{0.0125, 0.0}, {0.025, 1.0}, {0.0375, 0.4}, {0.025, 0.2}, {0.0, 0.0}}, 2);
        amp.setFlags(c.flags);
        auto* editor = new Probe(CRect(10, 10, 510, 210), 13);
        editor->envelopes[1] = &amp;
        editor->selectEnvelope(1);
        editor->setGridDenominator(c.denominator);
        put(editor);
        EXPECT_EQ(editor->getGrid().denominator, c.denominator) << c.reference;
        matchExactly(shot(editor, {0, 0, 520, 220}), c.reference);
        window->close();
        pump();
        window = nullptr;
    }
}

// The seconds ruler at two more zooms: close in, a tick each 10 ms with
// every third labelled to the millisecond; far out, a tick each second with
// every sixth labelled in whole seconds, the release counted again from 0.
TEST_F(MPEEditorViews, TheSecondsRulerFollowsTheZoom)
{
    if (!xscreenshot::display())
        GTEST_SKIP() << "needs an X display";
    struct Case
    {
        double zoom;
        std::vector<std::pair<double, double>> points;
        int32_t sustain;
        const char* reference;
    };
    const Case cases[] = {
        {0.2, {{0.002, 0.0}, {0.003, 1.0}, {0.004, 0.5}, {0.0, 0.0}}, 2, "ruler-close.png"},
        {1.0,
         {{0.1, 0.0}, {0.2, 1.0}, {0.2, 0.7}, {0.2, 0.6}, {0.1, 0.4}, {0.1, 0.2}, {0.1, 0.1}, {0.0, 0.0}},
         5,
         "ruler-far.png"},
    };
    for (const Case& c : cases) {
        MultiPointEnvelope amp;
        shape(amp, c.points, c.sustain);
        auto* editor = new Probe(CRect(10, 10, 510, 210), MPEEditor::kTimeRuler | MPEEditor::kLevelScale);
        editor->envelopes[1] = &amp;
        editor->selectEnvelope(1);
        editor->setZoom(c.zoom);
        put(editor);
        matchExactly(shot(editor, {0, 0, 520, 220}), c.reference);
        window->close();
        pump();
        window = nullptr;
    }
}

// While a point is dragged its level and the time of the segment into it
// stand in two boxes beside it, with guides to the ruler.
TEST_F(MPEEditorViews, ADraggedPointShowsItsLevelAndTime)
{
    if (!xscreenshot::display())
        GTEST_SKIP() << "needs an X display";
    MultiPointEnvelope amp;
    shape(amp, {{0.02, 0.0}, {0.05, 1.0}, {0.05, 0.5}, {0.05, 0.25}, {0.0, 0.0}}, 3);
    auto* editor = new Probe(CRect(10, 10, 510, 210), 13);
    editor->envelopes[1] = &amp;
    put(editor);
    editor->selectEnvelope(1);
    editor->layoutHandles();
    const UPoint c = editor->centreOf(2);
    platform::Bitmap look;
    drag(c.x + 10, c.y + 10, {UPoint(c.x + 20, c.y + 25), UPoint(c.x + 30, c.y + 40)}, {}, &look, {0, 0, 520, 220});
    matchExactly(look, "readout.png");
}

// Ctrl on a segment straightens it; a bend drag clamps at 1.
TEST_F(MPEEditorViews, CtrlOnASegmentStraightensIt)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.05, 0.0}, {0.1, 1.0}, {0.1, 0.5}, {0.0, 0.0}}, 2);
    amp.points[1].bend = 0.5;
    auto* editor = new Probe(CRect(0, 0, 500, 200), 0);
    editor->envelopes[1] = &amp;
    put(editor);
    editor->selectEnvelope(1);
    editor->layoutHandles();
    const UPoint a = editor->centreOf(1), b = editor->centreOf(2);
    const int32_t x = (a.x + b.x) / 2, y = (a.y + b.y) / 2 - 20;
    drag(x, y, {UPoint(x + 1, y)}, {platform::VK_CONTROL});
    EXPECT_DOUBLE_EQ(amp.points[1].bend, 0.0);
    EXPECT_EQ(editor->kinds.front(), MPEEditor::kEditCurve);
    // Down and right on a falling segment bends it up to the limit.
    drag(x, y, {UPoint(x + 100, y - 80), UPoint(x + 150, y - 100)});
    EXPECT_DOUBLE_EQ(amp.points[1].bend, 1.0);
}

// With sync a point after the sustain lands on the grid counted from the sustain point.
TEST_F(MPEEditorViews, SyncedPointsAfterTheSustainSnapFromIt)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.0133, 0.0}, {0.031, 1.0}, {0.05, 0.5}, {0.0, 0.0}}, 1);
    amp.setFlags(MultiPointEnvelope::kFlagSync);
    auto* editor = new Probe(CRect(0, 0, 500, 200), 0);
    editor->envelopes[1] = &amp;
    put(editor);
    editor->selectEnvelope(1);
    editor->setGridDenominator(16);
    ASSERT_EQ(editor->getGrid().denominator, 16);
    editor->layoutHandles();
    const UPoint c = editor->centreOf(2);
    drag(c.x, c.y, {UPoint(c.x + 13, c.y), UPoint(c.x + 27, c.y)});
    const double step = 1.0 / editor->getGrid().steps;
    const double fromSustain = amp.sumDurations(0, 2) - amp.sumDurations(0, 1);
    EXPECT_NEAR(std::fmod(fromSustain + step / 2, step), step / 2, 1e-9);
    EXPECT_GT(fromSustain, 0.05);
}

// A double click on empty space adds a point there; on a point that may go it deletes it.
TEST_F(MPEEditorViews, DoubleClicksAddAndDeletePoints)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.05, 0.0}, {0.1, 1.0}, {0.1, 0.5}, {0.0, 0.0}}, 1);
    auto* editor = new Probe(CRect(0, 0, 500, 200), 0);
    editor->envelopes[1] = &amp;
    put(editor);
    editor->selectEnvelope(1);
    editor->layoutHandles();
    const double later = amp.sumDurations(0, 3);
    const UPoint a = editor->centreOf(2), b = editor->centreOf(3);
    platform::advanceClock(1000);
    click((a.x + b.x) / 2, 150);
    platform::advanceClock(100);
    click((a.x + b.x) / 2, 150);
    ASSERT_EQ(amp.getCount(), 5);
    EXPECT_NEAR(amp.sumDurations(0, 4), later, 1e-12);
    editor->layoutHandles();
    const UPoint added = editor->centreOf(3);
    platform::advanceClock(1000);
    click(added.x, added.y);
    platform::advanceClock(100);
    click(added.x, added.y);
    EXPECT_EQ(amp.getCount(), 4);
}

// "g" and "h" move the zoom control one step (Shift: its offset), never past its ends.
TEST_F(MPEEditorViews, GAndHStepTheZoomControl)
{
    MultiPointEnvelope amp;
    shape(amp, {{0.05, 0.0}, {0.1, 1.0}, {0.0, 0.0}}, 1);
    Probe editor(CRect(0, 0, 400, 200), 0);
    editor.envelopes[1] = &amp;
    editor.selectEnvelope(1);
    VstKeyCode g{'g', 0, 0};
    EXPECT_EQ(editor.onKeyCode(g), -1);
    COffsetZoomControl bar(CRect(0, 0, 300, 12), nullptr, 0, nullptr, nullptr, 0);
    editor.setZoomControl(&bar);
    bar.setZoomNoNotify(0.5f);
    bar.setOffset(0.0f);
    VstKeyCode h{'h', 0, 0}, shiftG{'g', 0, 1}, shiftH{'h', 0, 1};
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(editor.onKeyCode(h), 1);
    EXPECT_NEAR(bar.getZoom(), 0.65, 1e-6);
    EXPECT_EQ(editor.onKeyCode(shiftG), 1);
    EXPECT_FLOAT_EQ(bar.getOffset(), 0.0f);
    EXPECT_EQ(editor.onKeyCode(shiftH), 1);
    EXPECT_NEAR(bar.getOffset(), 0.05, 1e-6);
    bar.setZoomNoNotify(0.0f);
    EXPECT_EQ(editor.onKeyCode(g), 1);
    EXPECT_FLOAT_EQ(bar.getZoom(), 0.0f);
}

} // namespace
