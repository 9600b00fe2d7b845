/*
 * Draws an envelope of up to four points and lets the mouse edit it in place. Positions run from 0
 * to 127 and levels from 0 to 65535; layout() turns them into 10-pixel handles in view
 * coordinates, and both drawing and mouse handling call it before they use the handles. A press
 * starts a loop in dragPoint or bendCurve that lasts until the button is released, writing into
 * the envelope and calling trackStep each round. Meanwhile labelPoint and dragCurve tell the
 * drawing code which value box to show. The envelope is not owned here and may be replaced or set
 * to null during such a loop.
 */
#include "sampler/editor/XFadeEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/gui/draw/UDrawDevice.h"
#include "framework/gui/draw/UPen.h"
#include "sampler/files/XFadeEnvelope.h"

XFadeEditor::XFadeEditor(const CRect& r, CControlListener* l, int32_t t, XFadeEnvelope* e, CBitmap* back,
                         int32_t f)
    : CControl(r, l, t, back), envelope(e), flags(f)
{
    // layout(), area() and the curve drawing all subtract textHeight, so zero gives the row's
    // space to the curve.
    if (flags & (kPreview | kNoTextRow))
        textHeight = 0;
}

XFadeEditor::~XFadeEditor() { delete offscreen; }

bool XFadeEditor::attachedTo(CView* parent)
{
    // A failed allocation leaves null, and draw() then paints straight into the window's context.
    if (!offscreen)
        offscreen = new (std::nothrow) COffscreenContext(nullptr, getWidth(), getHeight(), backgroundColor);
    return CControl::attachedTo(parent);
}

bool XFadeEditor::removedFrom(CView* parent)
{
    delete offscreen;
    offscreen = nullptr;
    return CControl::removedFrom(parent);
}

bool XFadeEditor::setSize(const URect& r, bool invalidate)
{
    // An offscreen of the old size would be copied cut short or read past.
    if (offscreen && (r.getWidth() != offscreen->getWidth() || r.getHeight() != offscreen->getHeight())) {
        delete offscreen;
        offscreen = new (std::nothrow) COffscreenContext(nullptr, r.getWidth(), r.getHeight(), backgroundColor);
    }
    return CControl::setSize(r, invalidate);
}

void XFadeEditor::setEnvelope(XFadeEnvelope* curve)
{
    if (curve == envelope)
        return;
    envelope = curve;
    // Both are point indexes of the old curve. A running drag loop sees the changed pointer and
    // ends by itself.
    dragCurve = labelPoint = -1;
    setDirty(true);
}

// Bounds the loops over the handles whatever count the envelope reports; no envelope means no
// points.
int32_t XFadeEditor::pointCount() const { return envelope ? std::clamp(envelope->getCount(), 0, 4) : 0; }

CRect XFadeEditor::area() const
{
    return CRect(handleRadius, handleRadius, getWidth() - handleRadius, getHeight() - handleRadius - textHeight);
}

void XFadeEditor::layout()
{
    // Ten pixels less than the view, so a handle at the far end still fits. With a width of 210, w
    // is 200 and position 64 gives left = int(100.79 + 0.5) = 101. Levels are flipped: 65535 gives
    // top 0, and 0 gives top h.
    const int32_t w = getWidth() - 10, h = getHeight() - 10 - textHeight;
    for (int32_t i = 0; i < pointCount(); ++i) {
        const int32_t left = int32_t(envelope->x[i] / 127.0 * w + 0.5);
        const int32_t top = int32_t((1.0 - envelope->y[i] / 65535.0) * h + 0.5);
        handles[i] = CRect(left, top, left + 10, top + 10);
    }
}

void XFadeEditor::draw(CDrawContext* context)
{
    const URect& r = getSize();
    if (offscreen) {
        // The offscreen has its origin at the view's corner, while the direct path must add the
        // view's position; drawInto takes that origin as o.
        drawInto(offscreen, UPoint(0, 0));
        offscreen->copyTo(context, CRect(r));
    } else {
        drawInto(context, UPoint(r.left, r.top));
    }
    setDirty(false);
}

void XFadeEditor::drawInto(CDrawContext* c, const UPoint& o)
{
    const URect& r = getSize();
    const CRect whole(o.x, o.y, o.x + r.getWidth(), o.y + r.getHeight());
    if (background) {
        const UPoint from(r.left, r.top);
        background->draw(c, whole, &from);
    } else {
        c->setFillColor(backgroundColor);
        c->fillRect(whole);
    }
    if (!envelope)
        return;
    layout();
    const int32_t count = pointCount();
    CRect a = area();
    a.offset(o.x, o.y);
    c->setFrameColor(gridColor);
    c->drawRect(a);
    const float aw = float(a.getWidth()), ah = float(a.getHeight());
    for (int32_t i = 1; i <= 3; ++i) {
        const int32_t y = a.bottom - int32_t(float(i) * ah / 4), x = a.right - int32_t(float(i) * aw / 4);
        c->moveTo(UPoint(a.left, y));
        c->lineTo(UPoint(a.right - 1, y));
        c->moveTo(UPoint(x, a.top));
        c->lineTo(UPoint(x, a.bottom - 1));
    }
    c->moveTo(UPoint(a.left, a.bottom));
    c->lineTo(UPoint(a.right, a.top));
    if (count < 1)
        return;

    auto antialias = [c](bool on) {
        if (UDrawDevice* port = c->getPort())
            port->getPen().antialias = on;
    };
    c->setFrameColor(curveColor);
    c->setLineWidth(2);
    antialias(true);
    // Handles and centres are in view coordinates; this moves them to the target's.
    auto at = [&o](const UPoint& p) { return UPoint(p.x + o.x, p.y + o.y); };
    // The first point's level is held out to the left edge, as the last point's is to the right
    // edge further down.
    c->moveTo(at(UPoint(5, centre(0).y)));
    c->lineTo(at(centre(0)));
    const int32_t areaHeight = getHeight() - 10 - textHeight;
    for (int32_t j = 1; j < count; ++j) {
        const UPoint from = centre(j - 1), to = centre(j);
        if (from.x < 0 && to.x < 0)
            continue;
        // Only the first segment (curveIn) and the third (curveOut) can bend; the middle one is
        // drawn straight whatever shape holds here.
        const float shape = j == 1 ? envelope->curveIn : envelope->curveOut;
        const bool near = std::abs(to.x - from.x) <= 3 || std::abs(to.y - from.y) <= 3;
        const int32_t distance = handles[j].left - handles[j - 1].left;
        // A distance above 1 also keeps the divisor distance - 1 from being zero. For a distance
        // of 41, k runs from 0 to 40 and the fraction from 0 to 1, one line piece per pixel
        // column.
        if (!near && (j == 1 || j == 3) && shape != 0.0f && distance > 1) {
            c->moveTo(at(from));
            for (int32_t k = 0; k < distance; ++k) {
                const int32_t level = envelope->apply(j == 1, float(k) / float(distance - 1));
                // The same mapping as in layout(), plus 5 to get from a handle's top to its centre
                // line.
                const int32_t y = int32_t((1.0 - level / 65535.0) * areaHeight + 0.5) + 5;
                c->lineTo(at(UPoint(handles[j - 1].left + k + 5, y)));
            }
        } else {
            c->moveTo(at(from));
            c->lineTo(at(to));
        }
    }
    c->moveTo(at(centre(count - 1)));
    c->lineTo(at(UPoint(5 + (getWidth() - 10), centre(count - 1).y)));
    // Width and antialiasing stay set on the context, so both go back before the handles and boxes
    // are drawn.
    c->setLineWidth(1);
    antialias(false);

    const bool preview = flags & kPreview;
    const int32_t inset = preview ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        CRect h = handles[i];
        h = CRect(h.left + inset + o.x, h.top + inset + o.y, h.right - inset + o.x, h.bottom - inset + o.y);
        c->setFillColor(backgroundColor);
        c->fillRect(h);
        c->setFrameColor(!preview && i == selectedPoint ? selectedColor : curveColor);
        c->drawRect(h);
    }
    if (preview)
        return;
    if (labelPoint >= 0 || dragCurve >= 0)
        drawValueBox(c, o);
    if (textHeight > 0) {
        c->setFont(fontId);
        c->setFontColor(curveColor);
        // count is at least 1 here because an empty curve returned earlier. A width of 200 with
        // four points gives cells of 50 pixels.
        const int32_t cell = getWidth() / count;
        for (int32_t j = 0; j < count; ++j) {
            char text[40];
            // Points 0 and 2 begin the two segments that bend, so their cells add the bend, scaled
            // to -10 to 10: position 12 with a bend of 0.25 reads "12 (2.5)".
            if (j == 0 || j == 2)
                std::snprintf(text, sizeof text, "%d (%.1f)", envelope->x[j],
                              double((j == 0 ? envelope->curveIn : envelope->curveOut) * 10.0f));
            else
                std::snprintf(text, sizeof text, "%d", envelope->x[j]);
            c->drawString(text, CRect(o.x + j * cell, o.y + getHeight() - textHeight, o.x + (j + 1) * cell,
                                      o.y + getHeight()));
        }
    }
}

void XFadeEditor::drawValueBox(CDrawContext* c, const UPoint& o)
{
    // A dragged point takes precedence over a bend. dragCurve is 0 or 2, which is also the index
    // of the point where the bent segment starts, so the box sits beside that handle.
    const int32_t point = labelPoint >= 0 ? labelPoint : dragCurve;
    if (point < 0 || point >= pointCount())
        return;
    char text[40];
    if (labelPoint >= 0) {
        // Level first, then position. Dividing by 512 brings the level to the same 0 to 127 scale:
        // 65535 / 512 = 127.
        std::snprintf(text, sizeof text, "%d - %d", envelope->y[point] / 512, envelope->x[point]);
    } else {
        const float shape = (dragCurve == 0 ? envelope->curveIn : envelope->curveOut) * 10.0f;
        if (shape >= 10.0f)
            std::snprintf(text, sizeof text, "10");
        else if (shape <= -10.0f)
            std::snprintf(text, sizeof text, "-10");
        else
            std::snprintf(text, sizeof text, "%.1f", double(shape));
    }
    const CRect& h = handles[point];
    const int32_t width = labelPoint >= 0 ? 56 : 23;
    CRect box(h.right, h.top, h.right + width, h.bottom);
    // Flips to the handle's left when the right side has no room. The box must still be in view
    // coordinates for this test, so the origin is added only afterwards.
    if (box.right > getWidth())
        box = CRect(h.left - width, h.top, h.left, h.bottom);
    if (box.bottom >= getHeight())
        box.offset(0, -1);
    box.offset(o.x, o.y);
    c->setFont(fontId);
    c->setFontColor(curveColor);
    CColor fill = backgroundColor;
    fill.alpha = 180;
    c->setFillColor(fill);
    c->fillRect(box);
    c->setFrameColor(curveColor);
    c->drawRect(box);
    c->drawString(text, box);
}

void XFadeEditor::mouse(CDrawContext* context, UPoint& where)
{
    if (!getMouseEnabled() || (flags & kPreview) || !envelope)
        return;
    const UPoint p(where.x - getSize().left, where.y - getSize().top);
    layout();
    const int32_t count = pointCount();
    // Backwards, because draw() paints later handles over earlier ones; where two overlap, the
    // press takes the one on top.
    for (int32_t i = count - 1; i >= 0; --i)
        if (handles[i].contains(p)) {
            dragPoint(context, p, i);
            return;
        }
    // Any height between the two handles will do, not just a press on the line. The gap between
    // points 1 and 2 starts nothing.
    if (count >= 2 && p.x > handles[0].left && p.x < handles[1].left)
        bendCurve(context, p, 0);
    else if (count >= 4 && p.x > handles[2].left && p.x < handles[3].left)
        bendCurve(context, p, 2);
}

void XFadeEditor::bendCurve(CDrawContext* context, const UPoint& pressed, int32_t curve)
{
    XFadeEnvelope* const edited = envelope;
    // Refers into the envelope itself, so the loop compares the pointer again after each trackStep
    // before writing through it.
    float& shape = curve == 0 ? edited->curveIn : edited->curveOut;
    const int32_t atPress = context->getMouseButtons();
    dragCurve = curve;
    // The reset comes before startShape is read, so a drag that follows bends from straight.
    if (atPress & kControl) {
        shape = 0.0f;
        changed();
        setDirty(true);
    }
    const float startShape = shape;
    // The divisor of a low view is kept at 1 at least.
    const int32_t divisor =
        std::max(1, (atPress & kShift) ? (getHeight() & ~1) : getHeight() / 2);
    // Fixed at the press; it flips the vertical direction for a falling segment.
    const bool firstHigher = handles[curve].top < handles[curve + 1].top;
    UPoint last(pressed.x + getSize().left, pressed.y + getSize().top);
    const UPoint start = last;
    while ((context->getMouseButtons() & kLButton) && envelope == edited) {
        UPoint now;
        context->getMouseLocation(now);
        if (!(now == last)) {
            last = now;
            const int32_t vertical = firstHigher ? start.y - now.y : now.y - start.y;
            const int32_t w = (now.x - start.x) + vertical;
            // Measured from the press, not from the last move, so rounding does not add up. In a
            // view 100 high the divisor is 50, or 100 with Shift. On a rising segment, 10 pixels
            // right and 20 down give w = 30, and 15 / 50 adds 0.3 to the starting shape.
            shape = std::clamp(float(int32_t(std::floor(w / 2.0))) / float(divisor) + startShape, -1.0f, 1.0f);
            changed();
            setDirty(true);
        }
        if (!trackStep(context) || envelope != edited)
            break;
    }
    dragCurve = -1;
    setDirty(true);
}

void XFadeEditor::dragPoint(CDrawContext* context, const UPoint& pressed, int32_t point)
{
    selectedPoint = point;
    labelPoint = -1;
    const CRect a = area();
    // A curve area under a pixel has no positions or levels to map to.
    const bool room = a.getWidth() >= 1 && a.getHeight() >= 1;
    // Keeps the point at the same distance from the mouse as when it was grabbed, so it does not
    // jump at the press.
    const UPoint offset(pressed.x - centre(point).x, pressed.y - centre(point).y);
    UPoint target = centre(point), anchor = target, lastTarget = target;
    bool shiftWas = false, first = true;
    const int32_t last = pointCount() - 1;
    XFadeEnvelope* const edited = envelope;
    int32_t buttons = context->getMouseButtons();
    bool keepLabel = buttons & (kRButton | kApple);
    while (buttons & kLButton) {
        UPoint m;
        context->getMouseLocation(m);
        m = UPoint(m.x - getSize().left - offset.x, m.y - getSize().top - offset.y);
        const bool shift = buttons & kShift, ctrl = buttons & kControl, alt = buttons & kAlt;
        // Fine movement counts from where the point was when Shift went down: from there 50 pixels
        // of mouse travel move it 10.
        if (shift && !shiftWas)
            anchor = lastTarget;
        shiftWas = shift;
        UPoint t = m;
        if (shift) {
            t.x = anchor.x + (m.x - anchor.x) / 5;
            t.y = anchor.y + (m.y - anchor.y) / 5;
        }
        // Control holds the height and Alt the position; Control wins when both are down.
        if (ctrl)
            t.y = lastTarget.y, t.x = shift ? t.x : m.x;
        else if (alt)
            t.x = lastTarget.x, t.y = shift ? t.y : m.y;
        t.x = std::max(t.x, 5);
        t.y = std::clamp(t.y, 5, 5 + std::max(0, a.getHeight()));
        // The value box appears on the press itself, before anything has moved or been written.
        if (first) {
            first = false;
            labelPoint = point;
            setDirty(true);
        }
        if (room && !(t == target)) {
            target = t;
            lastTarget = t;
            const int32_t x = std::clamp(t.x, a.left, a.right), y = std::clamp(t.y, a.top, a.bottom);
            // Both results are cut, not rounded. A quarter of the way down the area gives 0.75 *
            // 65535, level 49151; a quarter of the way across gives 31.75, position 31.
            const int32_t level = int32_t((1.0 - double(y - a.top) / double(a.getHeight())) * 65535.0);
            int32_t position = int32_t(double(x - a.left) / double(a.getWidth()) * 127.0);
            // With fixed ends the first and last points change only their level.
            if ((flags & kFixedEnds) && (point == 0 || point == last))
                position = envelope->x[point];
            envelope->setPoint(point, position, level, true);
            changed();
            labelPoint = point;
            setDirty(true);
        }
        // The curve may have gone with its zone while the loop ran.
        if (!trackStep(context) || envelope != edited)
            break;
        buttons = context->getMouseButtons();
        // Latched: a right button seen at any time in the drag leads into the waiting loop below,
        // which then checks whether it is still held.
        keepLabel = keepLabel || (buttons & (kRButton | kApple));
    }
    // The value box stays while the right button or the fourth modifier is held.
    while (keepLabel && (context->getMouseButtons() & (kRButton | kApple)) && trackStep(context)) {
    }
    labelPoint = -1;
    setDirty(true);
}
