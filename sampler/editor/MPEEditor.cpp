/*
 * Edits an envelope by mouse and keys: points are dragged, added, removed and selected, segments
 * bent, loop markers moved, and the time axis zoomed over a grid. An envelope stores durations,
 * not times, so a point's time is the sum of the durations before it and changing one shifts the
 * points after it. layoutHandles turns the envelope into pixel rectangles, which the hit tests and
 * several edits read, so it has to run before them; timeAt and levelAt lead back from pixels.
 * mouse passes a press first to the loop markers, then to editWithMouse, whose drags run their own
 * loops until the button is released. Writes go through setDuration and setLevel, and
 * notifyListener reports them with editKind.
 */
#include "sampler/editor/MPEEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "sampler/editor/COffsetZoomControl.h"
#include "sampler/engine/MultiPointEnvelope.h"

int32_t mpeeditor::nearest(double x)
{
    // Only NaN differs from itself. The clamp would let it through, and converting it to an
    // integer is undefined.
    if (!(x == x))
        return 0;
    // The clamp keeps huge or infinite values inside the int32_t range before the conversion. 2.5
    // becomes 3 and 2.4 becomes 2.
    return int32_t(std::clamp(x + 0.5, -1.0e9, 1.0e9));
}

namespace {
constexpr int32_t kArrowCursor = 0, kLeftRightCursor = 5, kUpDownCursor = 6, kMoveCursor = 9;
using mpeeditor::nearest;

int32_t truncatedInt(double x)
{
    if (!(x == x))
        return 0;
    return int32_t(std::clamp(x, -1.0e9, 1.0e9));
}
} // namespace

// ---- MPEGrid -------------------------------------------------------------------------------

void MPEGrid::update(double p)
{
    // p is the scale in pixels per unit of time. A scale that is not finite counts as 0, which
    // ends in the coarsest grid below.
    if (!std::isfinite(p))
        p = 0.0;
    int32_t d = base;
    // Tries the finest grid first and takes the first whose lines lie at least minSpacing pixels
    // apart. With base 4, minSpacing 10 and p 500, 64 lines a unit give 8 pixels and fail, 32
    // lines give 16 and win: steps 32, denominator 8.
    for (int32_t e = 256; e >= 2; e /= 2) {
        d = base * e;
        if (triplet)
            d = nearest(d * 1.5);
        if (nearest(p / d) >= minSpacing) {
            steps = d;
            denominator = e;
            labelScale = 1.0;
            return;
        }
    }
    // Even the coarsest denominator is too dense here, so its line count is halved until the lines
    // fit, down to one a unit. With base 4, minSpacing 10 and p 30, 8 lines become 4, then 2 at 15
    // pixels.
    double g = d;
    while (double(minSpacing) > p / g) {
        g /= 2.0;
        if (nearest(g) < 1) {
            g = 1.0;
            break;
        }
    }
    steps = std::max(1, nearest(g));
    denominator = 1;
    // How many lines of the undivided grid one drawn line stands for, so that labels go on
    // counting the same steps: 8 / 2 = 4 in the example above.
    labelScale = double(d) / double(steps);
}

int32_t MPEGrid::labelIndex(int32_t line) const
{
    return nearest(line * labelScale / (denominator == 1 ? 2.0 : 1.0));
}

bool MPEGrid::isMajor(int32_t line) const
{
    // Coarse grids have a major line every `base` indices, finer ones every fourth, or every sixth
    // with triplets. The test for a zero base avoids a division by zero in the remainder.
    const int32_t index = labelIndex(line);
    if (denominator <= 2)
        return base != 0 && index % base == 0;
    return index % (triplet ? 6 : 4) == 0;
}

// ---- MPEEditor: model and geometry ------------------------------------------------------

MPEEditor::MPEEditor(const CRect& size, CControlListener* l, int32_t t, MultiPointEnvelope* e, CBitmap* back,
                     int32_t flags)
    : CControl(size, l, t, back), styleFlags(flags), envelope(e)
{
    // The sustain point is drawn with a flat stretch after it, 15 % of the initial width: 60
    // pixels for a view 400 wide. It takes no time, so conversions between x and time must add or
    // remove it.
    sustainGap = int32_t(size.getWidth() * 0.15);
    setFocusable(true);
}

// The editor owns the offscreen but not the envelope.
MPEEditor::~MPEEditor() { delete offscreen; }

bool MPEEditor::attachedTo(CView* parent)
{
    // A failed allocation leaves the pointer null, so code that uses the offscreen has to test it.
    if (!offscreen)
        offscreen = new (std::nothrow) COffscreenContext(nullptr, getWidth(), getHeight(), offscreenColour);
    CControl::attachedTo(parent);
    return true;
}

bool MPEEditor::removedFrom(CView* parent)
{
    delete offscreen;
    // Null lets the next attachedTo build a new offscreen and keeps the destructor from deleting
    // this one again.
    offscreen = nullptr;
    CControl::removedFrom(parent);
    return true;
}

bool MPEEditor::setSize(const URect& r, bool invalidate)
{
    // An offscreen of the old size would be copied cut short.
    if (offscreen && (r.getWidth() != offscreen->getWidth() || r.getHeight() != offscreen->getHeight())) {
        delete offscreen;
        offscreen = new (std::nothrow) COffscreenContext(nullptr, r.getWidth(), r.getHeight(), offscreenColour);
    }
    return CControl::setSize(r, invalidate);
}

void MPEEditor::setZoom(double z)
{
    // A value that is not finite leaves the old zoom in place; the view is redrawn either way.
    if (std::isfinite(z))
        zoom = z;
    setDirty(true);
}

void MPEEditor::setOffset(double o)
{
    if (std::isfinite(o))
        offset = o;
    setDirty(true);
}

int32_t MPEEditor::pointCount() const
{
    // The limit keeps indices within the handle and selection arrays, even if the envelope holds
    // more points.
    return envelope ? std::clamp(envelope->getCount(), 0, kMaxHandles) : 0;
}

int32_t MPEEditor::getMaxPointCount() { return pointCount(); }

// The share of the drawable width that one unit of time takes. zoom 1 shows m - 1 units, the
// longest an envelope of m points gets when each duration is at most 1; zoom 0 shows a hundredth
// of a unit. The cube gives fine control when zoomed in: with 5 points, zoom 0.5 shows 0.125 *
// 3.99 + 0.01, about 0.51 units.
double MPEEditor::getVisibleScale()
{
    if (!envelope)
        return 100.0;
    const int32_t m = getMaxPointCount();
    double v = zoom * zoom * zoom * (m - 1 - 0.01) + 0.01;
    v = std::min(v, double(m - 1));
    // Written as a negated comparison so that NaN is caught too. An envelope of one point also
    // ends here, as m - 1 is 0.
    if (!(v >= 0.01))
        return 100.0;
    return 1.0 / v;
}

double MPEEditor::getPixelsPerUnit() { return drawableWidth() * getVisibleScale(); }

int32_t MPEEditor::getTimeZeroX()
{
    return std::max(0, getLeftMargin() - nearest(offset * getPixelsPerUnit()));
}

bool MPEEditor::isSyncOn() const { return envelope && (envelope->getFlags() & MultiPointEnvelope::kFlagSync); }
bool MPEEditor::isLoopOn() const { return envelope && (envelope->getFlags() & MultiPointEnvelope::kFlagLoop); }
bool MPEEditor::isTripletOn() const
{
    return envelope && (envelope->getFlags() & MultiPointEnvelope::kFlagTriplet);
}

// The sum of the durations of the points before i, so point 0 is at time 0.
double MPEEditor::pointTime(int32_t i) const { return envelope ? envelope->sumDurations(0, i) : 0.0; }

// Rebuilds the handle rectangles from the envelope, offset and zoom. They go stale as soon as one
// of these changes, so callers run this before they hit-test or ask centreOf.
void MPEEditor::layoutHandles()
{
    const int32_t n = pointCount();
    if (n < 1)
        return;
    const double p = getPixelsPerUnit();
    const int32_t left = getLeftMargin(), h = bandHeight(), sustain = envelope->getSustainIndex();
    double t = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const MpPoint& point = envelope->pointAt(i);
        double x = (t - offset) * p + left - handleHalf;
        // Points after the sustain are moved right by the gap. timeAt takes it off again when told
        // that the point lies behind the sustain.
        if (i > sustain)
            x += sustainGap;
        const double level = std::clamp(point.level, 0.0, 1.0);
        // Height is the cube root of the level, which gives quiet levels more room: level 0.125
        // sits at half height. Edits therefore cube a height before they store it.
        double y = h - std::cbrt(level) * h;
        const int32_t hx = int32_t(std::clamp(x, -32000.0, 32000.0));
        const int32_t hy = int32_t(std::clamp(y, -32000.0, 32000.0));
        handles[i] = CRect(hx, hy, hx + 2 * handleHalf, hy + 2 * handleHalf);
        // The sustain handle is stretched across the gap, so its middle is no longer where the
        // point is.
        if (i == sustain)
            handles[i].right += sustainGap;
        t += point.duration;
    }
}

UPoint MPEEditor::centreOf(int32_t i) const
{
    // Measured from the left edge and not as the middle of the rectangle, because the sustain
    // handle is wider than the others.
    const CRect& r = getHandle(i);
    return UPoint(r.left + handleHalf, r.top + handleHalf);
}

// The inverse of the x computed in layoutHandles. afterSustain must be true for a point behind the
// sustain, or its time comes out too late by the width of the gap.
double MPEEditor::timeAt(int32_t x, bool afterSustain)
{
    const double p = getPixelsPerUnit();
    if (!(p > 0.0))
        return offset;
    double t = (x - getLeftMargin()) / p + offset;
    if (afterSustain)
        t -= sustainGap / p;
    return t;
}

// Returns the height from 0 to 1, not the level; callers cube it. With a height of 120 and
// handleHalf 5, y 60 gives (120 - 5 - 60) / 110 = 0.5, which is stored as level 0.125.
double MPEEditor::levelAt(int32_t y) const
{
    const int32_t h0 = getHeight() - 2 * handleHalf;
    if (h0 <= 0)
        return 0.0;
    const double f = std::clamp(double(getHeight() - handleHalf - y) / h0, 0.0, 1.0);
    return f;
}

void MPEEditor::layoutLoopMarkers()
{
    if (!envelope)
        return;
    const double p = getPixelsPerUnit();
    const int32_t left = getLeftMargin(), height = getHeight();
    // The sustain gap is not added, since editLoopMarkers sets no loop point beyond the sustain.
    const int32_t xs = left + nearest((pointTime(envelope->getLoopStart()) - offset) * p);
    const int32_t xe = left + nearest((pointTime(envelope->getLoopEnd()) - offset) * p);
    loopMarkers[0] = CRect(xs - 3, height - 8, xs + 3, height - 2);
    loopMarkers[1] = CRect(xe - 3, height - 8, xe + 3, height - 2);
}

// ---- Zoom and grid ------------------------------------------------------------------------

void MPEEditor::setScale(double p)
{
    // Solves getVisibleScale for zoom. Edits that add or remove points read the scale first and
    // set it again afterwards, because the same zoom means another scale once the point count
    // changes. With 400 pixels, p 100 and 5 points, (4 - 0.01) / 3.99 gives zoom 1.
    const int32_t m = getMaxPointCount();
    // Under two points there is no span to zoom, and no scale gives no zoom.
    if (m < 2 || !(p > 0.0) || !std::isfinite(p))
        return;
    const double ratio = double(drawableWidth()) / p - 0.01;
    double z = 0.0;
    // More than 100 pixels a unit per pixel of width: the finest zoom.
    if (ratio > 0.0)
        z = std::cbrt(ratio / (m - 1 - 0.01));
    if (std::isfinite(z))
        zoom = std::clamp(z, 0.0, 1.0);
    grid.update(getPixelsPerUnit());
    setDirty(true);
}

// Takes the triplet flag from the envelope and refits the grid to the present scale. The parent
// hears of it only when the denominator changes.
void MPEEditor::updateGrid()
{
    grid.triplet = isTripletOn() ? 1 : 0;
    const int32_t before = grid.denominator;
    grid.update(getPixelsPerUnit());
    if (grid.denominator != before)
        sendToParent("Grid Changed");
}

void MPEEditor::setGridDenominator(int32_t den)
{
    if (den == grid.denominator)
        return;
    grid.triplet = isTripletOn() ? 1 : 0;
    // Lines per unit times the least spacing is the smallest scale at which the lines fit exactly.
    // Base 4, denominator 8 and minSpacing 10 ask for 320 pixels a unit. setScale limits the zoom,
    // so the grid may still settle on another denominator.
    double d = double(den) * grid.base;
    if (grid.triplet)
        d = nearest(d * 1.5);
    setScale(d * grid.minSpacing);
}

// The length of one grid step in units of time; the lower limit guards against a division by zero.
double MPEEditor::gridStep() const { return 1.0 / std::max(1, grid.steps); }

// The time at which a segment ends as the grid counts it. From the sustain point on the grid
// starts again at zero, so the sustain's own time is taken off. The envelope must not be null.
double MPEEditor::gridEndTime(int32_t segment) const
{
    double e = pointTime(segment + 1);
    if (segment >= envelope->getSustainIndex())
        e -= pointTime(envelope->getSustainIndex());
    return e;
}

void MPEEditor::snapDuration(int32_t k)
{
    if (!isSyncOn() || k < 0 || k >= pointCount())
        return;
    const double s = gridStep(), e = gridEndTime(k);
    // Changes the duration by the distance from the segment's end to the nearest grid line. With a
    // step of 0.25 an end at 0.53 goes to 0.5, so the duration loses 0.03. Without sync nothing is
    // changed.
    setDuration(k, std::max(0.0, envelope->pointAt(k).duration - (e - nearest(e / s) * s)));
}

// Moves the end of segment k by d and lets the next segment take up the difference, so that the
// points after it keep their times. The last segment has no neighbour to do so and simply changes
// its length.
void MPEEditor::shiftSegmentEnd(int32_t k, double d)
{
    const int32_t n = pointCount();
    if (!envelope || k < 0 || k >= n)
        return;
    const bool sync = isSyncOn();
    if (sync) {
        const double s = gridStep(), e = gridEndTime(k);
        // With sync, d is replaced by the distance to the grid line nearest the wanted end.
        d = nearest((e + d) / s) * s - e;
    }
    const bool absorbs = k + 1 < n - 1;
    double g = d;
    if (absorbs) {
        double next = envelope->points[k + 1].duration;
        if (next < 0.001)
            next = 0.0;
        // The next segment can shrink to 0 or grow to 1, which limits the move. With 0.2 left in
        // it, a move of 0.5 to the right becomes 0.2.
        g = d > 0.0 ? next : -(1.0 - next);
    }
    // With sync a move that does not fit is dropped whole, since cutting it short would put the
    // end off the grid.
    if (std::fabs(d) > std::fabs(g))
        d = sync ? 0.0 : g;
    const double before = envelope->pointAt(k).duration;
    setDuration(k, std::clamp(before + d, 0.0, 1.0));
    // Uses the change that segment k really made after its own clamp, not d, so both durations
    // keep their sum.
    if (absorbs)
        setDuration(k + 1, std::clamp(envelope->pointAt(k + 1).duration - (envelope->pointAt(k).duration - before),
                                      0.0, 1.0));
}

void MPEEditor::fillPoints(int32_t n)
{
    if (!envelope)
        return;
    const int32_t count = pointCount();
    // New points go in at the selected point, but not before the first point and, given at least
    // three points, not behind the last.
    const int32_t p = std::clamp(selectedPoint, 1, std::max(1, count - 2));
    const double level = p < count ? envelope->pointAt(p).level : 1.0;
    double duration = 0.5;
    if (isSyncOn()) {
        // The segment before is brought onto the grid first, so that new points one grid step long
        // start on a line.
        snapDuration(p - 1);
        duration = gridStep();
    } else if (p >= 1 && p - 1 < count && envelope->pointAt(p - 1).duration >= 0.001) {
        duration = envelope->pointAt(p - 1).duration;
    }
    const double scale = getPixelsPerUnit();
    const int32_t room = std::min(envelope->getCapacity(), int32_t(kMaxHandles));
    for (int32_t k = 0; k < n && envelope->getCount() < room; ++k) {
        const int32_t at = envelope->insertPoint(p);
        // Any index other than the requested one means the point did not go in as asked, and
        // writing on would change the wrong point.
        if (at != p)
            break;
        setDuration(at, duration);
        setLevel(at, level);
    }
    setScale(scale);
    setDirty(true);
}

// ---- Selection -------------------------------------------------------------------------

bool MPEEditor::isPointSelected(int32_t i)
{
    // selectedPoint counts as selected even when its entry in the array is 0, and without
    // kMultiSelect it is the only one that does.
    if (i == selectedPoint)
        return true;
    return (styleFlags & kMultiSelect) && i >= 0 && i < kMaxHandles && selection[i];
}

void MPEEditor::clearSelection() { std::fill(std::begin(selection), std::end(selection), uint8_t(0)); }

void MPEEditor::selectPoint(int32_t i, bool clearOthers)
{
    if (clearOthers)
        clearSelection();
    if (i >= 0 && i < kMaxHandles)
        selection[i] = 1;
}

void MPEEditor::deselectPoint(int32_t i)
{
    if (i >= 0 && i < kMaxHandles)
        selection[i] = 0;
}

void MPEEditor::selectAll()
{
    const int32_t n = pointCount();
    for (int32_t i = 0; i < kMaxHandles; ++i)
        selection[i] = i < n ? 1 : 0;
}

// Returns 0 both for point 0 and for an empty selection; selectionCount tells them apart.
int32_t MPEEditor::firstSelected() const
{
    for (int32_t i = 0; i < kMaxHandles; ++i)
        if (selection[i])
            return i;
    return 0;
}

// Counts the array alone, so selectedPoint is left out if its entry is not set.
int32_t MPEEditor::selectionCount() const
{
    return int32_t(std::count(std::begin(selection), std::end(selection), uint8_t(1)));
}

// ---- Notifications, cursor, tooltip -------------------------------------------------------

void MPEEditor::setDuration(int32_t k, double value)
{
    // Voices copy the envelope at note start meanwhile: one whole shape each.
    EditScope edit(envelope->edits);
    // Neither k nor the envelope is checked here; callers must have done both.
    storeShared(envelope->points[k].duration, value);
}

// Takes the level itself, so callers with a height from levelAt cube it first.
void MPEEditor::setLevel(int32_t k, double value)
{
    EditScope edit(envelope->edits);
    storeShared(envelope->points[k].level, value);
}

void MPEEditor::notifyListener()
{
    if (listener)
        listener->valueChanged(this);
    // The kind holds for one notification only. Loops that notify at each step have to set
    // editKind again each time.
    editKind = kEditOther;
}

void MPEEditor::setFrameCursor(int32_t cursor)
{
    if (CFrame* frame = getFrame())
        frame->setCursor(cursor);
}

void MPEEditor::sendToParent(const char* message)
{
    UView* parent = getParent();
    // The cast is valid only for a CView, so for any other parent the message is dropped.
    if (parent && parent->isTypeOf(CView::kClassName))
        static_cast<CView*>(parent)->onMessage(this, message);
}

bool MPEEditor::onMouseExit()
{
    setFrameCursor(kArrowCursor);
    return true;
}

bool MPEEditor::onMouseMove(const UPoint& where)
{
    takeCurrentEnvelope();
    const int32_t n = pointCount();
    int32_t cursor = kArrowCursor;
    if (n > 0) {
        layoutHandles();
        for (int32_t i = 0; i < n; ++i) {
            // The space to the left of a handle belongs to the segment ending there, whose curve
            // bends under a drag. The search runs from left to right, so the first match decides.
            const int32_t previousRight = i == 0 ? 0 : handles[i - 1].right;
            if (where.x >= previousRight && where.x < handles[i].left) {
                cursor = kUpDownCursor;
                break;
            }
            if (handles[i].contains(where)) {
                // The cursor shows what dragPoint allows: the first point has no time to change,
                // the last point's level stays at 0, and those between move both ways.
                cursor = i == 0 ? kUpDownCursor : i == n - 1 ? kLeftRightCursor : kMoveCursor;
                break;
            }
        }
    }
    setFrameCursor(cursor);
    return true;
}

namespace {
void appendLevelText(char* text, size_t size, double level)
{
    // The logarithm of 0 is not finite, so silence gets a text of its own. Level 0.5 reads -6.021
    // dB.
    if (level <= 0.0)
        std::snprintf(text, size, "-%s dB", "oo");
    else
        std::snprintf(text, size, "%2.3f dB", 20.0 * std::log10(level));
}

int32_t roundedHalfAway(double x) { return truncatedInt(x < 0.0 ? x - 0.5 : x + 0.5); }
} // namespace

void MPEEditor::getTooltip(FString& out, const UPoint&)
{
    takeCurrentEnvelope();
    const int32_t n = pointCount();
    // During a drag the read-out follows the dragged point, otherwise the selected one.
    const int32_t shown = draggedPoint >= 0 ? draggedPoint : selectedPoint;
    if (n < 1 || shown < 0 || shown >= n) {
        out = FString();
        return;
    }
    const MpPoint& point = envelope->pointAt(shown);
    char text[160], part[64];
    std::snprintf(text, sizeof text, "Point %d selected\n", selectedPoint + 1);
    appendLevelText(part, sizeof part, point.level);
    std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), "%s", part);
    if (shown > 0) {
        // One unit of duration is ten seconds: 0.25 reads 2.500 sec. The time shown is the length
        // of the segment that leads to the point, which is stored with the point before it.
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), "\n%2.3f sec",
                      10.0 * envelope->pointAt(shown - 1).duration);
        // The bend is shown from -10.0 to 10.0 for -1 to 1, and left out when it rounds to zero:
        // 0.256 becomes 26 and reads 2.6.
        const int32_t curve = roundedHalfAway(point.bend * 100.0);
        if (curve != 0)
            std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), ", curve %.1f", curve / 10.0);
    }
    tooltipText = FString(text);
    out = tooltipText;
}

// ---- Mouse -------------------------------------------------------------------------------

void MPEEditor::localMouse(CDrawContext* context, UPoint& out)
{
    context->getMouseLocation(out);
    out.x -= getSize().left;
    out.y -= getSize().top;
}

void MPEEditor::mouse(CDrawContext* context, UPoint& where)
{
    takeCurrentEnvelope();
    if (!envelope || !getMouseEnabled())
        return;
    // The editing code below counts on at least one point.
    if (envelope->getCount() < 1)
        envelope->insertPoint(-1);
    const UPoint p(where.x - getSize().left, where.y - getSize().top);
    const int32_t buttons = context->getMouseButtons();
    if (switchesEnvelope(buttons))
        return;
    if (isLoopOn() && editLoopMarkers(context, p))
        return;
    editWithMouse(context, p, buttons);
}

// Returns true when the press is used up here, so that the points are not edited by it as well.
bool MPEEditor::editLoopMarkers(CDrawContext* context, const UPoint& p)
{
    layoutLoopMarkers();
    for (int32_t m = 0; m < 2; ++m) {
        CRect hit = loopMarkers[m];
        // A negative inset enlarges the area: the 6-pixel marker is hit within 16 pixels.
        hit.inset(-5);
        if (!hit.contains(p))
            continue;
        setFrameCursor(kLeftRightCursor);
        // Differs from the press position, so the first pass works even before the mouse has
        // moved.
        int32_t lastX = p.x - 1;
        while (context->getMouseButtons() & kLButton) {
            UPoint now;
            localMouse(context, now);
            if (now.x != lastX) {
                lastX = now.x;
                const double p0 = getPixelsPerUnit();
                const double t = p0 > 0.0 ? std::max(0.0, (now.x - getLeftMargin()) / p0 + offset) : 0.0;
                const int32_t sustain = envelope->getSustainIndex();
                int32_t u = 1;
                // Finds the first point at or after the pointer's time, searching no further than
                // the sustain. For point times 0, 0.2, 0.5 and 0.9 with sustain 3, a pointer at
                // 0.3 gives point 2.
                while (u < sustain && pointTime(u) < t)
                    ++u;
                u = std::min(u, sustain);
                if (m == 0) {
                    // The start stays at least one point before the end, and below the end is held
                    // at least one after the start, so the loop never becomes empty or reversed by
                    // a drag.
                    u = std::min(u, envelope->getLoopEnd() - 1);
                    if (u != envelope->getLoopStart() && u >= 1) {
                        envelope->setLoopStart(u);
                        editKind = kEditLoopStart;
                        notifyListener();
                        setDirty(true);
                    }
                } else {
                    u = std::max(u, envelope->getLoopStart() + 1);
                    if (u != envelope->getLoopEnd() && u <= sustain) {
                        envelope->setLoopEnd(u);
                        editKind = kEditLoopEnd;
                        notifyListener();
                        setDirty(true);
                    }
                }
            }
            if (!trackStep(context))
                break;
        }
        setFrameCursor(kArrowCursor);
        return true;
    }
    // A press on the strip at the bottom that misses both markers is used up too and does nothing.
    // The strip is taller with a time ruler or sync.
    const int32_t strip = ((styleFlags & kTimeRuler) || isSyncOn()) ? 18 : 10;
    return p.y >= getHeight() - strip + handleHalf;
}

void MPEEditor::editWithMouse(CDrawContext* context, const UPoint& p, int32_t b)
{
    layoutHandles();
    const int32_t n = pointCount();
    const uint32_t now = context->getTicks();
    // Only the plain left button can double-click, as a modifier makes b differ. The unsigned
    // difference stays right when the tick counter wraps.
    const bool doubleClick = b == kLButton && lastClickTicks != 0 && now - lastClickTicks < 300;
    // Zero means no earlier click, so a third quick click starts anew instead of counting as
    // another double click.
    lastClickTicks = doubleClick ? 0 : now;
    const int32_t sustain = envelope->getSustainIndex();

    int32_t grabbed = -1;
    // Runs backwards, so where handles overlap the later point is grabbed.
    for (int32_t i = n - 1; i >= 0; --i) {
        if (!handles[i].contains(p))
            continue;
        // The right end of the stretched sustain handle does not grab the sustain point, which
        // leaves a place to bend the next curve or add a point.
        if (i == sustain && p.x >= handles[i].right - 2 * handleHalf && sustainGap > 0)
            continue;
        grabbed = i;
        break;
    }

    if (grabbed >= 0 && doubleClick) {
        const int32_t i = grabbed;
        // At least three points stay, the first and last cannot be removed, and neither can point
        // 1 while it is the sustain. A double click that fails this test still ends here.
        if (n > 3 && i != 0 && i != n - 1 && !(i == 1 && sustain == 1)) {
            const double scale = getPixelsPerUnit();
            envelope->removePoint(i);
            if (selectedPoint >= pointCount())
                selectedPoint = std::max(0, pointCount() - 1);
            setScale(scale);
            editKind = kEditOther;
            notifyListener();
            setDirty(true);
        }
        return;
    }

    if (grabbed < 0) {
        // A press beside the points reduces the selection to the selected point.
        if (styleFlags & kMultiSelect)
            selectPoint(selectedPoint, true);
        const int32_t room = std::min(envelope->getCapacity(), int32_t(kMaxHandles));
        if (doubleClick && n < room) {
            addPointAt(p);
        } else if (((b & kMButton) || (b & kAlt)) && zoomControl) {
            zoomDrag(context, p);
        } else {
            editCurve(context, p, b);
        }
        // The flag is raised before the notification that closes the gesture, so the listener can
        // see it during that call.
        releaseFlag = 1;
        notifyListener();
        return;
    }

    const int32_t i = grabbed;
    selectedPoint = i;
    if (styleFlags & kMultiSelect) {
        const bool shift = b & kShift;
        if (!shift) {
            // selectedPoint is already i, so it is the array entry that decides. A point outside
            // the group becomes the only one selected, while a press inside the group keeps it so
            // that it can be dragged together.
            if (!isPointSelected(i) || !selection[i])
                selectPoint(i, true);
            draggedPoint = i;
            setDirty(true);
        }
        // Without a drag the press is a click: plain, it selects this point alone; with Shift it
        // toggles the point. Removing the last one selects it again, so the selection does not
        // become empty.
        if (!context->detectDrag()) {
            if (!shift) {
                selectPoint(i, true);
            } else if (selection[i]) {
                deselectPoint(i);
                if (selectionCount() == 0)
                    selectPoint(selectedPoint, true);
                else
                    selectedPoint = firstSelected();
            } else {
                selectPoint(i, false);
            }
            setDirty(true);
            draggedPoint = -1;
            releaseFlag = 1;
            notifyListener();
            return;
        }
        // A Shift press that turns into a drag adds the grabbed point to the selection.
        selectPoint(selectedPoint, false);
    }
    dragPoint(context, p, i);
}

// Inserts a point at the pointer and splits the segment it falls in. It reads centreOf, so the
// handles must have been laid out for the present envelope.
void MPEEditor::addPointAt(const UPoint& p)
{
    const int32_t n = pointCount();
    int32_t index = n;
    for (int32_t i = 0; i < n; ++i)
        if (centreOf(i).x > p.x) {
            index = i == 0 ? 1 : i;
            break;
        }
    const int32_t sustainBefore = envelope->getSustainIndex();
    if (sustainBefore == 0 && index == 1)
        index = 0;
    // Scale and time are read before the insertion, since the new point changes the point count
    // and with it the scale.
    const double scale = getPixelsPerUnit();
    const int32_t x = std::clamp(p.x, getLeftMargin(), std::max(getLeftMargin(), getWidth() - handleHalf));
    const double t = timeAt(x, index > sustainBefore);
    const double f = levelAt(p.y);
    const int32_t at = envelope->insertPoint(index);
    if (at != index)
        return;
    setLevel(at, f * f * f);
    setDuration(at, 0.0);
    // The point before gives up the time from the new point on, so later points keep theirs;
    // a point put first has nothing before it.
    if (at >= 1) {
        const double old = envelope->pointAt(at - 1).duration;
        // pointTime(at) is the old end of the segment being split. If it ran from 0.4 to 1.0 and
        // the pointer is at 0.7, the point before keeps 0.6 - 0.3 = 0.3 and the new point gets the
        // other 0.3.
        setDuration(at - 1, std::clamp(old + (t - pointTime(at)), 0.0, 1.0));
        // Snapped before the rest is worked out, so the new point receives what the snapped length
        // leaves over.
        snapDuration(at - 1);
        setDuration(at, std::clamp(old - envelope->pointAt(at - 1).duration, 0.0, 1.0));
        snapDuration(at);
    }
    setScale(scale);
    updateGrid();
    setDirty(true);
}

void MPEEditor::zoomDrag(CDrawContext* context, const UPoint& p)
{
    setFrameCursor(kMoveCursor);
    const double o0 = zoomControl->getOffset(), z0 = zoomControl->getZoom();
    UPoint last = p;
    while (context->getMouseButtons() & (kLButton | kMButton)) {
        UPoint now;
        localMouse(context, now);
        if (!(now == last) && getWidth() > 0 && getHeight() > 0) {
            last = now;
            const double dx = now.x - p.x, dy = now.y - p.y;
            // Counted from the values at the press, so rounding does not add up over the drag.
            // Moving right by a quarter of the width lowers the offset by 0.25; moving down lowers
            // the zoom in the same way.
            zoomControl->setOffset(float(std::clamp(o0 - dx / getWidth(), 0.0, 1.0)));
            zoomControl->setZoom(float(std::clamp(z0 - dy / getHeight(), 0.0, 1.0)));
        }
        if (!trackStep(context))
            break;
    }
    setFrameCursor(kArrowCursor);
}

void MPEEditor::editCurve(CDrawContext* context, const UPoint& p, int32_t b)
{
    const int32_t n = pointCount();
    int32_t i = -1;
    for (int32_t k = 1; k < n; ++k)
        if (centreOf(k).x > p.x) {
            i = k;
            break;
        }
    // To the right of the last point there is no segment to bend.
    if (i < 1)
        return;
    bentSegment = i - 1;
    editKind = kEditCurve;
    if (b & kControl) {
        envelope->setBend(i - 1, 0.0);
        editKind = kEditCurve;
        notifyListener();
        setDirty(true);
        editKind = kEditOther;
        return;
    }
    setFrameCursor(kUpDownCursor);
    const double b0 = envelope->pointAt(i - 1).bend;
    // Half the segment's width on screen scales the drag, so wide segments bend more slowly, and
    // Shift halves the speed again. The lower limit of 1 avoids a division by zero.
    double k = (handles[i].right - handles[i - 1].left) / 2.0;
    if (b & kShift)
        k *= 2.0;
    k = std::max(k, 1.0);
    const bool rising = handles[i].top <= handles[i - 1].top;
    UPoint last = p;
    while (context->getMouseButtons() & kLButton) {
        UPoint now;
        localMouse(context, now);
        if (!(now == last)) {
            last = now;
            const int32_t dx = now.x - p.x, dy = now.y - p.y;
            // Screen y grows downwards. On a rising segment moving right or down raises the bend,
            // on a falling one right or up.
            const int32_t s = rising ? dx + dy : dx - dy;
            // Always worked out from the bend at the press. With k 100, a movement of 40 is halved
            // to 20 and adds 0.2.
            envelope->setBend(i - 1, std::clamp(b0 + (s >> 1) / k, -1.0, 1.0));
            editKind = kEditCurve;
            notifyListener();
            setDirty(true);
        }
        if (!trackStep(context))
            break;
    }
    setFrameCursor(kArrowCursor);
    editKind = kEditOther;
}

void MPEEditor::dragPoint(CDrawContext* context, const UPoint& p, int32_t i)
{
    draggedPoint = -1;
    // The grab keeps the press's distance to the handle's centre: the point does not jump.
    const UPoint centre = centreOf(i);
    const UPoint grab(centre.x - p.x, centre.y - p.y);
    const UPoint start(p.x + grab.x, p.y + grab.y);
    editKind = kEditGrab;
    notifyListener();

    const int32_t n = pointCount();
    const int32_t buttonsAtPress = context->getMouseButtons();
    const bool shiftAtPress = buttonsAtPress & kShift;
    bool shiftSeen = false, first = true;
    UPoint anchor = start, previous = start, position = start;
    double spreadAnchor = 0.0, spreadLast = 0.0;
    bool spreading = false;
    // The left button is added so that the loop runs once even if it has been released already.
    int32_t buttons = buttonsAtPress | kLButton;
    while (buttons & kLButton) {
        UPoint m;
        localMouse(context, m);
        m.x += grab.x;
        m.y += grab.y;
        const bool shift = buttons & kShift, ctrl = buttons & kControl, alt = buttons & kAlt;
        // When Shift alone goes down during the drag, the slow movement starts from where the
        // point is, which avoids a jump.
        if (shift && !ctrl && !alt && !shiftSeen && !shiftAtPress)
            anchor = previous;
        if (shift && !ctrl && !alt)
            shiftSeen = true;
        UPoint q = m;
        // Ctrl holds the height and Alt the time, with Ctrl winning if both are down. Shift slows
        // the movement to a fifth: 50 pixels move the point 10.
        if (ctrl) {
            setFrameCursor(kLeftRightCursor);
            q.y = previous.y;
            if (shift)
                q.x = anchor.x + (m.x - anchor.x) / 5;
        } else if (alt) {
            setFrameCursor(kUpDownCursor);
            q.x = previous.x;
            if (shift)
                q.y = anchor.y + (m.y - anchor.y) / 5;
        } else if (shift) {
            setFrameCursor(kMoveCursor);
            q.x = anchor.x + (m.x - anchor.x) / 5;
            q.y = anchor.y + (m.y - anchor.y) / 5;
        } else {
            setFrameCursor(kArrowCursor);
        }
        q.x = std::max(q.x, handleHalf);
        q.y = std::clamp(q.y, handleHalf, std::max(handleHalf, getHeight() - handleHalf));
        if (first) {
            draggedPoint = i;
            setDirty(true);
        }
        // Point 0 has no segment before it, so its time stays fixed.
        if (q.x != position.x && i > 0) {
            const int32_t x = std::clamp(q.x, getLeftMargin(), std::max(getLeftMargin(), getWidth() - handleHalf));
            const double t = timeAt(x, i > envelope->getSustainIndex());
            const bool spread = (styleFlags & kMultiSelect) && ctrl && selectionCount() > 1;
            if (spread) {
                if (!spreading)
                    spreadAnchor = spreadLast = t;
                spreading = true;
                double step = t - spreadLast;
                if (isSyncOn()) {
                    const double s = gridStep();
                    step = 0.0;
                    // Moves by whole grid steps, at most one a pass, and the anchor follows by the
                    // same step so the remainder is kept. With a step of 0.25, a movement of 0.3
                    // gives one step and leaves 0.05 for later.
                    if (t - spreadAnchor >= s) {
                        step = s;
                        spreadAnchor += s;
                    } else if (spreadAnchor - t >= s) {
                        step = -s;
                        spreadAnchor -= s;
                    }
                }
                spreadLast = t;
                for (int32_t l = 1; l < n; ++l)
                    if (selection[l])
                        shiftSegmentEnd(l - 1, l < i ? -step : step);
            } else {
                const double difference = t - pointTime(i);
                // With editMode set, the next segment makes up for the change and later points
                // stay in place; otherwise they all move along.
                if (editMode != 0) {
                    shiftSegmentEnd(i - 1, difference);
                } else {
                    setDuration(i - 1, std::clamp(envelope->pointAt(i - 1).duration + difference, 0.0, 1.0));
                    snapDuration(i - 1);
                }
            }
            editKind = i == 1 ? kEditFirstSegment : i == 2 ? kEditSecondSegment : i == n - 1 ? kEditLastSegment
                                                                                              : kEditOther;
            notifyListener();
            draggedPoint = i;
            setDirty(true);
        }
        if (q.y != position.y) {
            // The last point always gets height 0 from a drag of its own.
            const double f = i == n - 1 ? 0.0 : levelAt(q.y);
            if (!(styleFlags & kMultiSelect)) {
                setLevel(i, f * f * f);
            } else {
                // Read before the loop, which also overwrites point i. The group moves by equal
                // heights, not equal levels: when the grabbed point goes from 0.5 to 0.6, one at
                // 0.3 goes to 0.4 and is stored as 0.064.
                const double own = std::cbrt(std::clamp(envelope->pointAt(i).level, 0.0, 1.0));
                for (int32_t l = 0; l < n; ++l)
                    if (isPointSelected(l)) {
                        const double v = std::clamp(
                            std::cbrt(std::clamp(envelope->pointAt(l).level, 0.0, 1.0)) + f - own, 0.0, 1.0);
                        setLevel(l, v * v * v);
                    }
            }
            editKind = i == envelope->getSustainIndex() ? kEditSustainLevel : kEditOther;
            notifyListener();
            draggedPoint = i;
            setDirty(true);
        }
        previous = q;
        position = q;
        first = false;
        if (!trackStep(context))
            break;
        buttons = context->getMouseButtons();
    }
    setFrameCursor(kArrowCursor);
    // The read-out stays while the right button or the fourth modifier is held.
    if (context->getMouseButtons() & (kRButton | kApple)) {
        draggedPoint = i;
        setDirty(true);
        while ((context->getMouseButtons() & (kRButton | kApple)) && trackStep(context)) {
        }
    }
    draggedPoint = -1;
    setDirty(true);
    releaseFlag = 1;
    notifyListener();
}

// ---- Keys ---------------------------------------------------------------------------------

void MPEEditor::deleteSelectedPoints()
{
    const int32_t n = pointCount();
    const int32_t sustain = envelope->getSustainIndex();
    const double scale = getPixelsPerUnit();
    bool any = false;
    int32_t sustainNow = sustain;
    // Goes from the end to the start, so a removal does not shift the indices still to be visited.
    // The first and last points and the sustain are kept, and so are at least three points.
    for (int32_t i = n - 2; i >= 1; --i) {
        if (envelope->getCount() <= 3)
            break;
        if (!isPointSelected(i) || i == sustainNow)
            continue;
        envelope->removePoint(i);
        // A point removed before the sustain moves its index down by one.
        if (i < sustainNow)
            --sustainNow;
        any = true;
    }
    if (!any)
        return;
    if (selectedPoint >= pointCount())
        selectedPoint = std::max(0, pointCount() - 1);
    setScale(scale);
    if (styleFlags & kMultiSelect)
        selectPoint(selectedPoint, true);
    notifyListener();
    setDirty(true);
}

// Returns 1 for a key that was used and -1 for one that was not.
int32_t MPEEditor::onKeyCode(VstKeyCode& key)
{
    takeCurrentEnvelope();
    if (!envelope)
        return -1;
    const int32_t n = pointCount();
    auto selectionMoved = [&](int32_t to, bool add) {
        selectedPoint = to;
        if (styleFlags & kMultiSelect)
            selectPoint(to, !add);
        setDirty(true);
    };
    switch (key.virt) {
    case 1:
    case 3:
    case 22:
        deleteSelectedPoints();
        return 1;
    case 11:
        // The lowest modifier bit adds the new point to the selection instead of replacing it. The
        // index stops at the first and last point.
        selectionMoved(std::max(0, selectedPoint - 1), key.modifier & 1);
        return 1;
    case 13:
        selectionMoved(std::clamp(selectedPoint + 1, 0, std::max(0, n - 1)), key.modifier & 1);
        return 1;
    default: break;
    }
    const int32_t c = key.character;
    if ((c == 'a' || c == 'A') && key.modifier == 8) {
        if (!(styleFlags & kMultiSelect))
            return -1;
        selectAll();
        setDirty(true);
        return 1;
    }
    if ((c == 'a' || c == 'A') && key.modifier == 9) {
        selectedPoint = 0;
        // Empties the array, yet point 0 still counts as selected through selectedPoint.
        clearSelection();
        setDirty(true);
        return 1;
    }
    if (c == 'g' || c == 'h' || c == 'G' || c == 'H') {
        if (!zoomControl)
            return -1;
        // G steps down and H up by 0.05 within 0 to 1: the offset when the modifier is exactly 1,
        // otherwise the zoom.
        const float step = (c == 'g' || c == 'G') ? -0.05f : 0.05f;
        if (key.modifier == 1)
            zoomControl->setOffset(std::clamp(zoomControl->getOffset() + step, 0.0f, 1.0f));
        else
            zoomControl->setZoom(std::clamp(zoomControl->getZoom() + step, 0.0f, 1.0f));
        return 1;
    }
    return -1;
}
