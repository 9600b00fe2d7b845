// How the envelope editor draws: background, loop region, what lies behind
// the envelopes, the other envelope, the grid or ruler, the edited envelope
// with its handles, the loop markers and the read-out of a dragged point.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/ULineBatch.h"
#include "sampler/editor/MPEEditor.h"
#include "sampler/engine/MultiPointEnvelope.h"

namespace mpedrawing {
using mpeeditor::nearest;

// Changes the pen held by the context's device, so the setting stays until it is changed back;
// drawEnvelope switches it off again before its handles and text. A context without a device is
// left as it is.
void setAntialias(CDrawContext* c, bool on)
{
    if (UDrawDevice* port = c->getPort())
        port->getPen().antialias = on;
}

void line(CDrawContext* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    c->moveTo(UPoint(x0, y0));
    c->lineTo(UPoint(x1, y1));
}

// The products are cut, not rounded: a channel of 255 becomes 191. Alpha is kept.
CColor darker(CColor c)
{
    return CColor{uint8_t(c.red * 0.75), uint8_t(c.green * 0.75), uint8_t(c.blue * 0.75), c.alpha};
}

// One painter shared by all WaveMultiMPEEditor views. It is null until setPeakPainter is called,
// and drawBehindEnvelopes then draws no waveform.
WaveMultiMPEEditor::PeakPainter peakPainter = nullptr;
} // namespace mpedrawing

using namespace mpedrawing;

// The colour is that of the segment ending at point i. With the sustain at index 2, the segment to
// point 1 has the attack colour, the one to point 2 the middle colour and those to point 3 and
// later the release colour. The attack test comes first, so with the sustain at index 0 the
// segment to point 1 still counts as attack.
CColor MPEEditor::getPointColor(int32_t i)
{
    const MPEStyle& s = getStyle();
    if (!s.phaseColours)
        return s.lineColour;
    if (i <= 1)
        return s.attackColour;
    if (envelope && i > envelope->getSustainIndex())
        return s.releaseColour;
    return s.middleColour;
}

void MPEEditor::draw(CDrawContext* context)
{
    // Must come before anything reads the envelope: a subclass may resolve a selected index into
    // the pointer here.
    takeCurrentEnvelope();
    const URect& r = getSize();
    // Without an offscreen of its own the view draws into one for this paint.
    COffscreenContext* target = offscreen;
    COffscreenContext* temporary = nullptr;
    if (!target)
        target = temporary = new (std::nothrow) COffscreenContext(nullptr, getWidth(), getHeight(), offscreenColour);
    if (target) {
        target->setFont(12);
        drawInto(target);
        // drawInto works in coordinates that start at 0,0; this copy puts the result at the view's
        // place.
        target->copyTo(context, CRect(r));
    }
    // Deletes just the context made for this paint. With an offscreen of the view's own, temporary
    // is null and the delete does nothing.
    delete temporary;
    setDirty(false);
}

void MPEEditor::paintBackground(CDrawContext* c)
{
    c->setFillColor(offscreenColour);
    c->fillRect(CRect(0, 0, getWidth(), getHeight()));
}

// Paints from back to front, so the order of the calls decides what covers what. After the early
// return the envelope is known to exist and to hold at least one point, which the scale and grid
// methods rely on when they read its sustain index.
void MPEEditor::drawInto(CDrawContext* c)
{
    paintBackground(c);
    if (!envelope || pointCount() < 1)
        return;
    if (isLoopOn())
        drawLoopRegion(c);
    paintBehind(c);
    bool withHandles = true;
    // With this flag the handles show just while the view has the focus. A view outside a frame
    // cannot have it and draws none.
    if (styleFlags & kHandlesWithFocus) {
        CFrame* frame = getFrame();
        withHandles = frame && frame->getFocusView() == this;
    }
    // No label stands under a handle: a handle over a figure leaves only its
    // edges showing, read as marks of their own. A time label is left out
    // (its neighbours tell the time); a level label moves along its scale,
    // since the scale's ends have none to stand for them.
    // The envelope behind laid its own handles out: these are the edited one's.
    labelsAvoidHandles = withHandles && getStyle().handleMode != 0;
    if (labelsAvoidHandles)
        layoutHandles();
    // Sync replaces both the time ruler and the phase markers, whatever their flags say.
    if (isSyncOn()) {
        drawSyncGrid(c);
    } else {
        if (styleFlags & kTimeRuler)
            drawTimeRuler(c);
        if (styleFlags & kPhaseMarkers)
            drawPhaseMarkers(c);
    }
    labelsAvoidHandles = false;
    drawEnvelope(c, withHandles);
    if (isLoopOn())
        drawLoopMarkers(c);
    if (draggedPoint >= 0)
        drawReadout(c);
}

// Draws the envelope that the member points to, which paintBehind swaps for another one for a
// while. The handle rectangles are laid out anew for that envelope, so after the call they belong
// to it. Lines come first, then the handles over their ends, then the curve values.
void MPEEditor::drawEnvelope(CDrawContext* c, bool withHandles)
{
    const int32_t n = pointCount();
    if (n < 1)
        return;
    layoutHandles();
    const MPEStyle& s = getStyle();
    const int32_t width = getWidth(), sustain = envelope->getSustainIndex();
    const int32_t lw = std::max(1, s.lineWidth);
    UDrawDevice* device = c->getPort();
    c->setLineStyle(0);
    c->setLineWidth(lw);
    setAntialias(c, true);
    for (int32_t i = 1; i < n; ++i) {
        const CColor colour = getPointColor(i);
        UPoint a = centreOf(i - 1);
        const UPoint b = centreOf(i);
        // The release starts sustainGap pixels to the right of the sustain point. The gap gets a
        // line of its own if no handles are drawn; the segment itself begins after the gap in
        // either case.
        if (i - 1 == sustain && sustainGap != 0) {
            if (!withHandles || s.handleMode == 0) {
                c->setFrameColor(colour);
                c->setLineWidth(1);
                c->setLineStyle(1);
                setAntialias(c, false);
                // The thickness comes from stacked one-pixel rows: a line width of 2 gives rows at
                // a.y and a.y + 1.
                for (int32_t row = 0; row < lw; ++row)
                    line(c, a.x, a.y + row, a.x + sustainGap, a.y + row);
                c->setLineStyle(0);
                c->setLineWidth(lw);
                setAntialias(c, true);
            }
            a.x += sustainGap;
        }
        if (a.x < 0 && b.x < 0)
            continue;
        c->setFrameColor(colour);
        // A segment this flat or this narrow shows no visible bend, so a straight line will do.
        // The test also keeps dx away from zero for the divisions by it below.
        if (std::abs(b.x - a.x) <= 3 || std::abs(b.y - a.y) <= 3) {
            line(c, a.x, a.y, b.x, b.y);
            if (s.doubleLine) {
                c->setFrameColor(s.doubleLineColour);
                line(c, a.x + lw, a.y + lw, b.x + lw, b.y + lw);
            }
            continue;
        }
        // The size of the bend, capped at 1, mixes the table's curve with a straight line. With a
        // bend of 0.25, a table value of 0.8 halfway along and dy of 100, the height is 0.8 * 0.25
        // + 0.75 * 0.5 = 0.575, so the point lies 57 pixels from a.y.
        const double bend = envelope->pointAt(i - 1).bend;
        const double strength = std::min(1.0, std::fabs(bend));
        const float* table = MultiPointEnvelope::bendCurveTable(bend);
        const int32_t dx = b.x - a.x, dy = b.y - a.y;
        auto yAt = [&](int32_t j) {
            const double t = double(j) / dx;
            // The clamp is needed for j equal to dx, which would index one entry past the table.
            // That happens when b.x is 0: with a.x at -40, dx and first are both 40.
            const int32_t k = std::clamp(int32_t(std::floor(double(j) * MultiPointEnvelope::kBendTableSize / dx)), 0,
                                         MultiPointEnvelope::kBendTableSize - 1);
            return a.y + int32_t((table[k] * strength + (1.0 - strength) * t) * dy);
        };
        // Columns left of the view are skipped: a segment starting at -40 is drawn from its column
        // 40, which is x = 0.
        const int32_t first = a.x < 0 ? -a.x : 0;
        // The second pass draws the double line, moved right and down by one line width.
        for (int32_t pass = 0; pass < (s.doubleLine ? 2 : 1); ++pass) {
            const int32_t shift = pass ? lw : 0;
            c->setFrameColor(pass ? s.doubleLineColour : colour);
            ULineBatch batch(device, 512);
            UPoint previous(a.x + first + shift, yAt(first) + shift);
            bool reachedEnd = true;
            // One short piece for each pixel column. The first piece to end beyond the right edge
            // is the last one; the rest of the segment could not be seen.
            for (int32_t j = first + 1; j < dx; ++j) {
                const UPoint now(a.x + j + shift, yAt(j) + shift);
                batch.addLine(previous.x, previous.y, now.x, now.y);
                previous = now;
                if (now.x > width) {
                    reachedEnd = false;
                    break;
                }
            }
            // The last piece goes to the end point itself and not to a table value, so that the
            // next segment joins on without a step.
            if (reachedEnd)
                batch.addLine(previous.x, previous.y, b.x + shift, b.y + shift);
        }
    }
    setAntialias(c, false);
    c->setLineWidth(1);
    if (!withHandles || s.handleMode == 0)
        return;
    c->setFont(12);
    c->setFontColor(s.textColour);
    for (int32_t i = 0; i < n; ++i) {
        CRect h = handles[i];
        // The same insets are used in meetsHandle, which must know the handles as they are drawn
        // here. Change both together.
        h.inset(s.handleMode == 3 ? 4 : 1);
        c->setFrameColor(isPointSelected(i) ? s.selectedFrame : s.handleFrame);
        c->setFillColor(s.handleFill);
        char text[32];
        // The sustain point has a rectangle in all handle modes, also in mode 2, where the other
        // points are ellipses. Numbers count from 1, so index 2 reads "3 (Sustain)"; mode 3 has no
        // text.
        if (i == sustain) {
            c->fillRect(h);
            c->drawRect(h);
            if (s.handleMode != 3) {
                std::snprintf(text, sizeof text, "%d (Sustain)", i + 1);
                c->drawString(text, h);
            }
            continue;
        }
        if (s.handleMode == 2) {
            c->fillEllipse(h);
            c->drawEllipse(h);
        } else {
            c->fillRect(h);
            c->drawRect(h);
        }
        if (s.handleMode != 3) {
            std::snprintf(text, sizeof text, "%1d", i + 1);
            CRect t = h;
            t.offset(1, 0);
            c->drawString(text, t);
        }
    }
    // The curve values stand beside the handles on the view's ground, where
    // the handles' text (for their fill) would not show: in the scale's colour.
    c->setFontColor(s.gridColour);
    // A bend belongs to the segment that leaves its point, so the last point has none to show.
    for (int32_t i = 0; i + 1 < n; ++i) {
        const double b = envelope->pointAt(i).bend * 10.0;
        // Tenths rounded away from zero, since the cast alone would cut towards it: a bend of
        // -0.25 gives -3. A bend of 0.04 gives 0 and is not labelled.
        const int32_t curve = int32_t(b < 0.0 ? b - 0.5 : b + 0.5);
        if (curve == 0)
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "%d", curve);
        const CRect& h = handles[i];
        CRect box(h.right, h.top + 9, h.right + 12, std::min(h.top + 19, getHeight()));
        c->drawString(text, box);
    }
}

// Sets the pen and font that the ruler and the sync grid share, draws the base line and returns
// the pixels per time unit. A result of 0 tells the caller to draw no marks.
double MPEEditor::beginScale(CDrawContext* c)
{
    const MPEStyle& st = getStyle();
    c->setFrameColor(st.gridColour);
    c->setFontColor(st.gridColour);
    c->setLineWidth(1);
    c->setLineStyle(0);
    c->setFont(12);
    // Drawn before the width is tested, so the level scale does not depend on there being room for
    // a time scale.
    if (styleFlags & kLevelScale)
        drawLevelScale(c);
    const double p = getPixelsPerUnit();
    // A view narrower than its margins has no scale: no tick or grid line
    // would ever stand far enough apart.
    if (!(p > 0.0))
        return 0.0;
    // The base line leaves 9 pixels below it for the labels, or 19 with the loop on. drawTimeRuler
    // and levelScaleBottom work out the same row and must agree with this one.
    const int32_t y = getHeight() - (isLoopOn() ? 19 : 9);
    line(c, getTimeZeroX(), y, getWidth(), y);
    return p;
}

// Calls mark(x, n) for the marks up to the sustain point and then for those of the release, with n
// starting at 0 in both parts. With 100 pixels per unit, a left margin of 10, the sustain at 0.5,
// a gap of 20 and no offset, the release counts from x = 10 + 50 + 20 = 80, and a step of 0.1 puts
// its mark 1 at 90.
template <class Mark>
void MPEEditor::forEachMark(double step, int32_t before, int32_t after, Mark mark)
{
    const double p = getPixelsPerUnit(), ts = pointTime(envelope->getSustainIndex());
    const int32_t left = getLeftMargin(), width = getWidth();
    // The release counts again from 0 after the sustain gap.
    const int32_t origins[2] = {left, left + nearest(ts * p) + sustainGap};
    const int32_t counts[2] = {before, after};
    for (int32_t part = 0; part < 2; ++part)
        for (int32_t n = 0; n < counts[part]; ++n) {
            const int32_t x = origins[part] + nearest((n * step - offset) * p);
            // Positions grow with n, so nothing later in this part can be visible; the other part
            // still runs. Marks left of the view are passed on, and the callers have to test for x
            // below 0.
            if (x > width)
                break;
            mark(x, n);
        }
}

void MPEEditor::drawSyncGrid(CDrawContext* c)
{
    // Needed first: the steps, the denominator and the labels below are read from the grid.
    updateGrid();
    const double p = beginScale(c);
    if (!(p > 0.0))
        return;
    const double s = 1.0 / std::max(1, grid.steps);
    const double ts = pointTime(envelope->getSustainIndex());
    const int32_t m = getMaxPointCount();
    // The extra 1 takes in the line at the sustain point: with 16 steps and the sustain at 0.5
    // there are 9 lines, 0 to 8. For the release, 4 points give 3 * 16 + 1 = 49.
    forEachMark(s, nearest(ts / s) + 1, nearest((m - 1 + s) / s), [&](int32_t x, int32_t n) { drawGridLine(c, x, n); });
    // The last line may have been a minor one, which leaves line style 1 set.
    c->setLineStyle(0);
}

void MPEEditor::drawGridLine(CDrawContext* c, int32_t x, int32_t n)
{
    if (x < 0 || x > getWidth())
        return;
    const bool major = grid.isMajor(n);
    const int32_t wanted = major ? 0 : 1;
    // The style is changed just where major and minor lines alternate, not for each line.
    if (c->getLineStyle() != wanted)
        c->setLineStyle(wanted);
    const int32_t end = getHeight() - (isLoopOn() ? 18 : 8);
    line(c, x, 2, x, end);
    if (!major)
        return;
    char text[32];
    // Zero has no fraction. Otherwise a label index of 3 with a denominator of 4 reads "3/4", or
    // "3/4T" with triplets on.
    if (n == 0)
        std::snprintf(text, sizeof text, "0");
    else if (grid.denominator == 1)
        std::snprintf(text, sizeof text, "%d", grid.labelIndex(n));
    else
        std::snprintf(text, sizeof text, isTripletOn() ? "%d/%dT" : "%d/%d", grid.labelIndex(n), grid.denominator);
    const CRect box(x - 30, end + 1, x + 30, std::min(end + 9, getHeight()));
    if (!labelUnderHandle(c, text, box))
        c->drawString(text, box);
}

// Measures the text, so that a label is judged by its figures and not by its wider box. A width of
// 15 around a middle of 100 covers 93 to 108. The handles must have been laid out already; the
// flag is set just for the stretch of drawInto where that holds.
bool MPEEditor::labelUnderHandle(CDrawContext* c, const char* text, const CRect& box)
{
    if (!labelsAvoidHandles)
        return false;
    // The text is centred in its box.
    const int32_t w = c->getStringWidth(text), middle = (box.left + box.right) / 2;
    return meetsHandle(CRect(middle - w / 2, box.top, middle + (w + 1) / 2, box.bottom));
}

bool MPEEditor::meetsHandle(const CRect& text)
{
    // A pixel of ground between a label and a handle, as drawn.
    CRect ink = text;
    ink.inset(-1);
    const int32_t inset = getStyle().handleMode == 3 ? 4 : 1;
    for (int32_t i = 0; i < pointCount(); ++i) {
        CRect h = handles[i];
        h.inset(inset);
        // The comparisons are strict, so touching edges do not meet. A label ending at 50 is
        // widened to 51: a handle starting at 51 is clear, one starting at 50 is not.
        if (h.left < ink.right && ink.left < h.right && h.top < ink.bottom && ink.top < h.bottom)
            return true;
    }
    return false;
}

void MPEEditor::drawTimeRuler(CDrawContext* c)
{
    const double p = beginScale(c);
    if (!(p > 0.0))
        return;
    double e = 10000.0;
    // Looks for the finest power of ten whose ticks stand at least 5 pixels apart, with e as ticks
    // per unit. At 200 pixels per unit, e drops from 10000 to 10, where ticks are 20 pixels apart.
    // It does not go below 1.
    while (nearest(p / e) < 5 && e > 1.0)
        e /= 10.0;
    // Every g-th tick has a label, so that labels are about 30 pixels apart or more. For ticks 20
    // pixels apart, g is 30 / 20 rounded up, so 2. The cap of 1.0e9 keeps the cast in range when
    // the scale is tiny.
    int64_t g = 1;
    if (p / e < 30.0)
        g = std::max<int64_t>(2, int64_t(std::min(std::ceil(30.0 * e / p), 1.0e9)));
    const int32_t baseline = getHeight() - (isLoopOn() ? 19 : 9);
    const double ts = pointTime(envelope->getSustainIndex());
    const int32_t m = getMaxPointCount();
    auto tick = [&](int32_t x, int32_t l) {
        const bool labelled = l % g == 0;
        line(c, x, baseline, x, baseline - (labelled ? 4 : 2));
        if (!labelled)
            return;
        char text[32];
        // One time unit is ten seconds, as in drawReadout. With e at 10 a tick is one second and
        // needs no decimals; at 100 it is 0.1 and at 1000 it is 0.01 seconds.
        const double seconds = l / e * 10.0;
        std::snprintf(text, sizeof text, e >= 1000.0 ? "%.3lf" : e < 100.0 ? "%.0lf" : "%.1lf", seconds);
        // The band ends at the view's bottom: the last pixel row below it would cut the figures.
        const CRect box(x - 30, baseline + 2, x + 30, std::min(baseline + 10, getHeight()));
        if (!labelUnderHandle(c, text, box))
            c->drawString(text, box);
    };
    forEachMark(1.0 / e, nearest(ts * e) + 1, nearest((m - 1 + 1.0 / e) * e), [&](int32_t x, int32_t l) {
        if (x >= 0)
            tick(x, l);
    });
}

void MPEEditor::drawLevelScale(CDrawContext* c)
{
    // The scale stands at time zero and so scrolls with the envelope. Once it has left the view on
    // the left, none is drawn.
    const int32_t x = getLeftMargin() - nearest(offset * getPixelsPerUnit());
    if (x < 1)
        return;
    c->setLineStyle(0);
    const int32_t d = levelScaleBottom();
    line(c, x, 2, x, d);
    struct Mark
    {
        double v;
        const char* label;
    };
    // The first value is the height of the mark as a fraction of the scale, 1.0 at the top and 0.0
    // at the bottom. The marks run from top to bottom, and the label search relies on ticks[0]
    // being the upper end.
    static constexpr Mark kMarks[] = {{1.0, "0"},   {0.78, "-5"}, {0.65, "-10"},
                                      {0.45, "-20"}, {0.15, "-50"}, {0.0, "-oo"}};
    constexpr int32_t kCount = int32_t(sizeof kMarks / sizeof kMarks[0]);
    int32_t ticks[kCount];
    for (int32_t k = 0; k < kCount; ++k) {
        // With the bottom d at 102, the mark at 0.45 lies at 102 - 45 = 57. The top mark would lie
        // at 2 and is moved to 6, so that its label, which reaches 4 pixels up, is not cut off.
        ticks[k] = d - int32_t((d - 2) * kMarks[k].v);
        if (ticks[k] < 4)
            ticks[k] += 4;
    }
    for (int32_t k = 0; k < kCount; ++k) {
        const char* label = kMarks[k].label;
        const int32_t w = c->getStringWidth(label);
        // Right-aligned in its band, clear of the handles and of the other labels.
        const auto clearAt = [&](int32_t y) {
            if (meetsHandle(CRect(x - 3 - w, y - 4, x - 3, y + 4)))
                return false;
            // Labels are 8 pixels high, so one that moves keeps more than 8 pixels from the ticks
            // of the others.
            for (int32_t j = 0; j < kCount; ++j)
                if (j != k && std::abs(ticks[j] - y) <= 8)
                    return false;
            return true;
        };
        int32_t y = ticks[k];
        // The tick is drawn before the search, so it keeps marking the true level when its label
        // moves.
        line(c, x - 2, y, x + 3, y);
        // A point on the scale hides the tick under its handle, its centre
        // standing for the level: the label moves off the handle to the
        // nearest clear place between the scale's ends. Where there is none it
        // stays, under the handle.
        if (labelsAvoidHandles && meetsHandle(CRect(x - 3 - w, y - 4, x - 3, y + 4))) {
            // Searches outwards pixel by pixel and tries up before down, so of two places equally
            // near the upper one wins.
            for (int32_t step = 1; step <= d - ticks[0]; ++step) {
                if (y - step >= ticks[0] && clearAt(y - step)) {
                    y -= step;
                    break;
                }
                if (y + step <= d && clearAt(y + step)) {
                    y += step;
                    break;
                }
            }
        }
        c->drawString(label, CRect(x - 3 - getLeftMargin(), y - 4, x - 3, y + 4), false, 2);
    }
}

int32_t MPEEditor::levelScaleBottom() { return getHeight() - (isLoopOn() ? 19 : 9); }

void MPEEditor::drawPhaseMarkers(CDrawContext* c)
{
    const int32_t n = pointCount();
    if (n < 1)
        return;
    layoutHandles();
    const MPEStyle& st = getStyle();
    // The index is held within the points, since it is used to look one up.
    const int32_t sustain = std::clamp(envelope->getSustainIndex(), 0, n - 1);
    c->setLineWidth(1);
    c->setLineStyle(0);
    // The ends of the attack and of the middle part, and the start of the release beyond the
    // sustain gap. An envelope of a single point uses that point for the attack line too.
    const struct
    {
        int32_t x;
        CColor colour;
    } markers[] = {{centreOf(std::min(1, n - 1)).x, darker(st.attackColour)},
                   {centreOf(sustain).x, darker(st.middleColour)},
                   {centreOf(sustain).x + sustainGap, darker(st.releaseColour)}};
    for (const auto& mk : markers) {
        if (mk.x < 0 || mk.x >= getWidth())
            continue;
        c->setFrameColor(mk.colour);
        line(c, mk.x, handleHalf, mk.x, getHeight());
    }
}

// Fills from the outer edge of the first marker to the outer edge of the second, cut to the view.
// It is painted before the waveform and the envelopes, so they stay visible on it.
void MPEEditor::drawLoopRegion(CDrawContext* c)
{
    layoutLoopMarkers();
    const int32_t left = std::max(0, loopMarkers[0].left);
    const int32_t right = std::min(getWidth(), loopMarkers[1].right);
    // Leaves the band at the bottom free, which is higher when a ruler or a sync grid puts labels
    // there.
    const int32_t bottom = getHeight() - (((styleFlags & kTimeRuler) || isSyncOn()) ? 18 : 10);
    if (right <= left || left > getWidth() || bottom <= 2)
        return;
    c->setFillColor(getStyle().loopRegionColour);
    c->fillRect(CRect(left, 2, right, bottom));
}

void MPEEditor::drawLoopMarkers(CDrawContext* c)
{
    layoutLoopMarkers();
    const MPEStyle& st = getStyle();
    const int32_t y = (loopMarkers[0].top + loopMarkers[0].bottom) / 2;
    c->setLineStyle(0);
    c->setLineWidth(2);
    c->setFrameColor(st.loopBarColour);
    // The bar joins the inner edges of the two markers. It comes first so that the marker boxes
    // cover its ends.
    line(c, std::max(0, loopMarkers[0].right - 1), y, std::min(getWidth(), loopMarkers[1].left), y);
    c->setLineWidth(1);
    for (const CRect& marker : loopMarkers) {
        if (marker.right < 0 || marker.left > getWidth())
            continue;
        c->setFillColor(st.handleFill);
        c->fillRect(marker);
        c->setFrameColor(st.selectedFrame);
        c->drawRect(marker);
    }
}

// The first point has a level but no time, the last a time but no level; the points between show
// both boxes, one below the other.
void MPEEditor::drawReadout(CDrawContext* c)
{
    const int32_t n = pointCount(), i = draggedPoint;
    if (i < 0 || i >= n)
        return;
    layoutHandles();
    const MPEStyle& st = getStyle();
    const CRect& h = handles[i];
    const bool sync = isSyncOn();
    const int32_t sustain = envelope->getSustainIndex();
    const bool middle = i != 0 && i != n - 1;
    if ((styleFlags & kTimeRuler) && middle) {
        c->setFrameColor(st.gridColour);
        c->setLineWidth(1);
        c->setLineStyle(1);
        // The sustain handle's point is measured from its left edge and not from the middle of the
        // rectangle.
        const int32_t cx = i == sustain ? h.left + handleHalf : (h.left + h.right) / 2;
        const int32_t cy = (h.top + h.bottom) / 2 - 1;
        if (!sync)
            line(c, cx, h.bottom, cx, getHeight() - (isLoopOn() ? 18 : 8));
        line(c, getTimeZeroX(), cy, h.left, cy);
        c->setLineStyle(0);
    }
    c->setFont(10);
    c->setFontColor(kWhiteCColor);
    c->setFillColor(kBlackCColor);
    c->setFrameColor(kWhiteCColor);
    const int32_t boxHeight = h.getHeight();
    CRect box(h.right, h.top, h.right + 70, h.bottom);
    // No room on the right: a handle ending at 150 in a view 200 wide would put the box's edge at
    // 220, so it goes to the left of the handle.
    if (box.right > getWidth())
        box = CRect(h.left - 70, h.top, h.left, h.bottom);
    // Moves the pair up until both boxes fit. With boxes 20 high in a view of 100, a top at 70
    // would end at 110, so it moves to 60.
    if (middle && box.top + 2 * boxHeight > getHeight())
        box.offset(0, getHeight() - 2 * boxHeight - box.top);
    auto drawBox = [&](const CRect& r, const char* text) {
        CRect b = r;
        b.inset(1);
        c->fillRect(b);
        c->drawRect(b);
        c->drawString(text, b);
    };
    char text[64];
    CRect next = box;
    if (i != n - 1) {
        const double level = envelope->pointAt(i).level;
        // Zero has no logarithm and is shown as minus infinity. A level of 0.5 reads "-6.021 dB".
        if (level <= 0.0)
            std::snprintf(text, sizeof text, "-%s dB", "oo");
        else
            std::snprintf(text, sizeof text, "%2.3f dB", 20.0 * std::log10(level));
        drawBox(box, text);
        // The time box goes below the level box. The last point has no level box, so its time
        // takes the first place.
        next.offset(0, boxHeight);
    }
    if (i != 0) {
        // A point's time is the length of the segment leading to it, which is stored with the
        // point before. Without sync, 0.25 reads "2.500 sec".
        const double duration = envelope->pointAt(i - 1).duration;
        if (sync) {
            // Rounded to whole grid steps, so the fraction shown is the nearest one on the grid.
            const int32_t steps = nearest(duration * grid.steps);
            const int32_t index = nearest(steps * grid.labelScale / (grid.denominator == 1 ? 2.0 : 1.0));
            std::snprintf(text, sizeof text, isTripletOn() ? "%d/%dT" : "%d/%d", index, grid.denominator);
        } else {
            std::snprintf(text, sizeof text, "%2.3f sec", duration * 10.0);
        }
        drawBox(next, text);
    }
}

// ---- MultiMPEEditor ------------------------------------------------------------------------

MultiMPEEditor::MultiMPEEditor(const CRect& size, CControlListener* l, int32_t t, int32_t count, CBitmap* back,
                               int32_t flags)
    : MPEEditor(size, l, t, nullptr, back, flags), envelopeCount(std::clamp(count, 0, 2))
{
    // Its background without a bitmap: the scale's labels stand on it.
    offscreenColour = kBlackCColor;
    style.lineWidth = 2;
    style.handleMode = 2;
    style.doubleLine = 0;
    style.handleFill = kGreyCColor;
    style.handleFrame = kBlackCColor;
    style.selectedFrame = kWhiteCColor;
    inactiveStyle.lineWidth = 2;
    // Mode 0 means no handles, so an envelope that is not being edited is drawn as a line alone.
    inactiveStyle.handleMode = 0;
    inactiveStyle.doubleLine = 0;
    inactiveStyle.textColour = kBlackCColor;
    inactiveStyle.handleFrame = kBlackCColor;
    inactiveStyle.selectedFrame = kWhiteCColor;
    const CColor grey{80, 80, 80, 255};
    // The line colour and the phase colours are the same grey, so getPointColor gives grey whether
    // phase colours are on or not.
    inactiveStyle.handleFill = inactiveStyle.lineColour = inactiveStyle.doubleLineColour = grey;
    inactiveStyle.attackColour = inactiveStyle.middleColour = inactiveStyle.releaseColour = grey;
}

MultiMPEEditor::~MultiMPEEditor() = default;

// Turns the selected index into the pointer that the base class draws and edits. An index out of
// range gives null, for which drawInto paints the background alone.
void MultiMPEEditor::takeCurrentEnvelope()
{
    envelope = currentEnvelope >= 0 && currentEnvelope < envelopeCount ? envelopes[currentEnvelope] : nullptr;
}

// Taken over all the envelopes and not just the edited one, so the number of release marks does
// not change with the selection. Empty slots count as 0.
int32_t MultiMPEEditor::getMaxPointCount()
{
    int32_t m = 0;
    for (int32_t i = 0; i < envelopeCount; ++i)
        if (envelopes[i])
            m = std::max(m, std::clamp(envelopes[i]->getCount(), 0, kMaxHandles));
    return m;
}

// Compares the pointer and not just the index: while paintBehind has put another envelope in its
// place, the inactive style applies.
const MPEStyle& MultiMPEEditor::getStyle()
{
    const bool current = currentEnvelope >= 0 && currentEnvelope < envelopeCount && envelope == envelopes[currentEnvelope];
    return current ? style : inactiveStyle;
}

void MultiMPEEditor::selectEnvelope(int32_t index)
{
    if (index < 0 || index >= envelopeCount)
        return;
    if (index != currentEnvelope) {
        currentEnvelope = index;
        setDirty(true);
        if (!envelope || envelope->getCount() < selectedPoint)
            selectedPoint = 0;
        if (styleFlags & kMultiSelect)
            selectPoint(selectedPoint, true);
    }
    takeCurrentEnvelope();
    // Sent also when the index was selected already; an index out of range sends nothing.
    sendToParent("Select Envelope");
}

void MultiMPEEditor::paintBackground(CDrawContext* c) { drawBackground(c); }

void MultiMPEEditor::drawBackground(CDrawContext* c)
{
    if (background) {
        // The target rectangle starts at 0,0 because the drawing goes to an offscreen. The view's
        // own position is passed along as the offset into the bitmap.
        const UPoint from(getSize().left, getSize().top);
        background->draw(c, CRect(0, 0, getWidth(), getHeight()), &from);
    } else {
        c->setFillColor(kBlackCColor);
        c->fillRect(CRect(0, 0, getWidth(), getHeight()));
    }
}

void MultiMPEEditor::paintBehind(CDrawContext* c)
{
    // The waveform comes first, below all the envelopes, and while the pointer still names the
    // edited one, whose sustain time sets its width.
    drawBehindEnvelopes(c);
    MultiPointEnvelope* current = envelope;
    for (int32_t k = envelopeCount - 1; k >= 0; --k) {
        if (k == currentEnvelope || !envelopes[k] || envelopes[k]->getCount() < 1)
            continue;
        envelope = envelopes[k];
        drawEnvelope(c, false);
    }
    // Must be put back: the scale, the handles and the edited envelope are drawn from this pointer
    // next.
    envelope = current;
}

bool MultiMPEEditor::switchesEnvelope(int32_t buttons)
{
    // Accepts the right button in any combination, or the left button with kApple as long as the
    // middle one is not held too.
    if (!(buttons & kRButton) && (buttons & (kLButton | kRButton | kMButton | kApple)) != (kLButton | kApple))
        return false;
    if (envelopeCount > 0)
        selectEnvelope((currentEnvelope + 1) % envelopeCount);
    notifyListener();
    return true;
}

// ---- WaveMultiMPEEditor --------------------------------------------------------------------

WaveMultiMPEEditor::WaveMultiMPEEditor(const CRect& size, CControlListener* l, int32_t t, int32_t count,
                                       CBitmap* back, int32_t flags)
    : MultiMPEEditor(size, l, t, count, back, flags)
{
}

WaveMultiMPEEditor::~WaveMultiMPEEditor() = default;

void WaveMultiMPEEditor::setPeakPainter(PeakPainter painter) { peakPainter = painter; }

void WaveMultiMPEEditor::drawBehindEnvelopes(CDrawContext* c)
{
    if (!sampleDisplay || !peakPainter || !envelope)
        return;
    const double p = getPixelsPerUnit();
    UDrawDevice* port = c->getPort();
    if (!(p > 0.0) || !port)
        return;
    // The waveform fills the time from zero to the sustain point. Both ends move with the scroll
    // offset, so x0 may be negative.
    const int32_t x0 = getLeftMargin() - nearest(offset * p);
    const int32_t x1 = x0 + nearest(pointTime(envelope->getSustainIndex()) * p);
    CRect band(std::max(0, x0), handleHalf, std::min(getWidth(), x1), getHeight() - getBottomInset());
    if (band.isEmpty())
        return;
    UPen pen = port->getPen();
    pen.color = editortoolkit::toUColor(CColor{63, 63, 63, 255});
    pen.width = 1;
    pen.dotted = 0;
    pen.antialias = true;
    port->setPen(pen);
    // The fourth argument is the number of pixels scrolled out on the left: with x0 at -30 the
    // band starts at 0 and the painter is given 30.
    peakPainter(*sampleDisplay, *port, band, band.left - x0, p);
    // Just the antialiasing is set back here; drawEnvelope sets its own colour, width and line
    // style.
    port->getPen().antialias = false;
}
