/*
 * Shows a step envelope as bars and turns mouse drags into step values. mouse() hands a press to
 * ramp() or paint(), which poll the pointer in a loop of their own until the left button is up and
 * write through store(), which also snaps. Drawing goes through an offscreen kept from
 * attachedTo() to removedFrom(). The envelope is borrowed, so it must stay alive while it is set.
 */
#include "sampler/editor/StepEnvelopeEditor.h"

#include <algorithm>
#include <new>

#include "sampler/engine/StepEnvelope.h"

StepEnvelopeEditor::StepEnvelopeEditor(const CRect& r, CControlListener* l, int32_t t, CBitmap* back)
    : CControl(r, l, t, back)
{
}

StepEnvelopeEditor::~StepEnvelopeEditor() { delete offscreen; }

void StepEnvelopeEditor::setEnvelope(StepEnvelope* e)
{
    envelope = e;
    setDirty(true);
}

// Existing values stay as they are; only later stores land on the grid.
void StepEnvelopeEditor::setSnap(bool state)
{
    if (state == snap)
        return;
    snap = state;
    setDirty(true);
}

int32_t StepEnvelopeEditor::stepCount() const
{
    // A count read from a damaged file may exceed the values there are.
    return envelope ? std::clamp(envelope->stepCount, 0, int32_t(StepEnvelope::kMaxSteps)) : 0;
}

void StepEnvelopeEditor::snapStep(int32_t index)
{
    double* v = envelope && index < stepCount() ? envelope->getStep(index) : nullptr;
    if (!v)
        return;
    // Adding 0.5 before the cut rounds to the nearest grid line: 0.3 gives int(3.6 + 0.5) = 4, so
    // 4/12, in absolute mode and int(7.2 + 0.5) = 7, so 7/24, in bipolar mode.
    const double r = (envelope->mode & StepEnvelope::kModeAbsolute) ? 1.0 / 12.0 : 1.0 / 24.0;
    *v = int32_t(*v / r + 0.5) * r;
}

void StepEnvelopeEditor::store(int32_t index, double v)
{
    // stepCount() is 0 without an envelope, so for an index from 0 up this test also keeps a null
    // envelope from being used.
    double* step = index < stepCount() ? envelope->getStep(index) : nullptr;
    if (!step)
        return;
    *step = v;
    if (snap)
        snapStep(index);
}

bool StepEnvelopeEditor::attachedTo(CView* parent)
{
    if (!offscreen)
        offscreen = new (std::nothrow) COffscreenContext(getFrame(), getWidth(), getHeight(), kBlackCColor);
    return true;
}

bool StepEnvelopeEditor::removedFrom(CView*)
{
    delete offscreen;
    // Cleared so that the destructor does not delete it again and the next attachedTo() makes a
    // new one.
    offscreen = nullptr;
    return true;
}

// ---- Mouse ------------------------------------------------------------------------------------

void StepEnvelopeEditor::mouse(CDrawContext* context, UPoint& where)
{
    // ramp() and paint() divide by the step count, the column width and the height, so none of
    // them may be zero.
    if (!envelope || stepCount() == 0 || getWidth() <= 0 || getHeight() <= 0)
        return;
    const int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
        return;
    // Alt chooses the ramp only at the press; pressed later, during a paint drag, it mirrors the
    // painted step instead.
    if (buttons & kAlt)
        ramp(context, where, buttons);
    else
        paint(context, buttons);
}

void StepEnvelopeEditor::ramp(CDrawContext* context, const UPoint& pressed, int32_t buttons)
{
    const URect& r = getSize();
    const int32_t count = stepCount();
    const double column = double(r.getWidth()) / count, height = r.getHeight();
    lineMode = true;
    anchorStep = std::clamp(int32_t((pressed.x - r.left) / column), 0, count - 1);
    const double anchor = 1.0 - (pressed.y - r.top) / height;
    int32_t lastStep = -1;
    double lastValue = 0.0;
    bool first = true;
    while (buttons & kLButton) {
        UPoint p;
        context->getMouseLocation(p);
        const int32_t t = std::clamp(int32_t((p.x - r.left) / column), 0, count - 1);
        const double v = std::clamp(1.0 - (p.y - r.top) / height, 0.0, 1.0);
        if (first || t != lastStep || v != lastValue) {
            first = false;
            lastStep = t;
            lastValue = v;
            const int32_t lo = std::min(t, anchorStep), hi = std::max(t, anchorStep);
            // With pointer and anchor in one column nothing is written, which also avoids dividing
            // by zero.
            for (int32_t k = 0; hi > lo && k <= hi - lo; ++k) {
                double c = anchor + k * (v - anchor) / (hi - lo);
                // k counts from the left end but c starts at the anchor's value, so a drag to the
                // left swaps the ends: with anchor 0.2 at step 5 and pointer 0.6 at step 1, c =
                // 0.2 at k = 0 becomes 0.6.
                if (t < anchorStep)
                    c = v - c + anchor;
                c = std::clamp(c, 0.0, 1.0);
                store(lo + k, c);
                // The mirror step counts from the other end: with 16 steps, step 3 also writes
                // step 12.
                if (buttons & kShift)
                    store(count - (lo + k) - 1, c);
            }
            currentStep = t;
            setDirty(true);
            changed();
        }
        if (!trackStep(context))
            break;
        buttons = context->getMouseButtons();
    }
    lineMode = false;
    setDirty(true);
}

void StepEnvelopeEditor::paint(CDrawContext* context, int32_t buttons)
{
    const URect& r = getSize();
    const int32_t count = stepCount();
    const double column = double(r.getWidth()) / count, height = r.getHeight();
    while (buttons & kLButton) {
        UPoint p;
        context->getMouseLocation(p);
        // Unlike in ramp(), a pointer beside the view changes nothing, while one above or below it
        // is clamped to 1 or 0.
        if (p.x >= r.left && p.x < r.right) {
            const double f = (buttons & kControl) ? 0.5 : std::clamp(1.0 - (p.y - r.top) / height, 0.0, 1.0);
            const int32_t g = int32_t((p.x - r.left) / column);
            const double* step = g < count ? envelope->getStep(g) : nullptr;
            if (step && *step != f) {
                if (buttons & kShift) {
                    for (int32_t i = 0; i < count; ++i)
                        store(i, f);
                } else {
                    store(g, f);
                    if (buttons & kAlt)
                        store(count - g - 1, f);
                }
                setDirty(true);
                changed();
            }
        }
        if (!trackStep(context))
            break;
        buttons = context->getMouseButtons();
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

int32_t StepEnvelopeEditor::rowOf(double v) const
{
    const int32_t h = getHeight();
    if (envelope->mode & StepEnvelope::kModeAbsolute)
        return int32_t((1.0 - v) * h);
    // At height 100 the values 1, 0.5 and 0 give the rows 1, 50 and 98.
    return h / 2 - int32_t((2.0 * v - 1.0) * (h / 2.0 - 1.0) + 0.5);
}

void StepEnvelopeEditor::draw(CDrawContext* context)
{
    if (offscreen) {
        drawInto(offscreen);
        offscreen->copyTo(context, CRect(getSize()));
    } else {
        drawInto(context);
    }
}

void StepEnvelopeEditor::drawInto(CDrawContext* c)
{
    const URect& size = getSize();
    const int32_t w = size.getWidth(), h = size.getHeight();
    // Without an offscreen the view draws at its place in the parent.
    const UPoint o = offscreen ? UPoint(0, 0) : UPoint(size.left, size.top);
    auto at = [&o](int32_t x, int32_t y) { return UPoint(o.x + x, o.y + y); };
    const CRect whole(o.x, o.y, o.x + w, o.y + h);
    if (background) {
        background->draw(c, whole, &backgroundOffset);
    } else {
        c->setFillColor(kBlackCColor);
        c->fillRect(whole);
    }
    setDirty(false);
    const int32_t count = stepCount();
    if (count < 1)
        return;
    const bool absolute = envelope->mode & StepEnvelope::kModeAbsolute;
    auto line = [&](int32_t y) {
        c->moveTo(at(0, y));
        c->lineTo(at(w, y));
    };
    c->setLineWidth(1);
    if (snap) {
        c->setLineStyle(1);
        c->setFrameColor(gridColor);
        if (absolute) {
            for (int32_t i = 0; i <= 12; ++i)
                line(int32_t(h / 12.0 * i + 0.5));
        } else {
            // Twenty-five lines for 24 intervals, laid in two halves: at height 100 the first runs
            // from 0 to 45, the second from 49 to 98.
            const double s = (h - 2) / 24.0;
            for (int32_t i = 0; i <= 11; ++i)
                line(int32_t(i * s + 0.5));
            for (int32_t i = 0; i <= 12; ++i)
                line(int32_t(i * s + 0.5) + h / 2 - 1);
        }
        c->setLineStyle(0);
    }
    const double column = double(w) / count;
    // Bars start at fractional columns but share one whole width: 32 steps in 100 pixels start at
    // 0, 3, 6 ... 21, 25, each 2 wide after the gap.
    const int32_t barWidth = w / count;
    // One pixel between the bars while they are wide enough to show it.
    const int32_t gap = barWidth > 2 ? 1 : 0;
    const int32_t base = absolute ? h - 1 : h / 2;
    c->setFillColor(backColor);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t left = int32_t(column * i), row = rowOf(*envelope->getStep(i));
        // A bipolar bar spans from its value to the middle row; the extra pixel keeps a value of
        // 0.5 visible.
        const int32_t top = absolute ? row : std::min(row, base), bottom = absolute ? h : std::max(row, base) + 1;
        c->fillRect(CRect(o.x + left, o.y + top, o.x + left + barWidth - gap, o.y + bottom));
    }
    c->setLineStyle(snap ? 0 : 1);
    c->setFrameColor(gridColor);
    line(base);
    c->setLineStyle(0);
    // Both steps start at -1 and the count is read anew at each draw, so they are checked before
    // they index the envelope.
    if (lineMode && anchorStep >= 0 && anchorStep < count && currentStep >= 0 && currentStep < count) {
        c->setFrameColor(kWhiteCColor);
        c->moveTo(at(int32_t(column * anchorStep + column / 2), rowOf(*envelope->getStep(anchorStep))));
        c->lineTo(at(int32_t(column * currentStep + column / 2), rowOf(*envelope->getStep(currentStep))));
    }
}
