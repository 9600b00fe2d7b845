/*
 * Turns an offset (value) and a zoom into a thumb on a track, and mouse and wheel input back into
 * those two numbers. thumbRect maps the pair to pixels and handleRect derives the handle from its
 * result; painting and hit testing both use them, so what is seen and what is grabbed agree. Input
 * changes the state first, then marks the view dirty and calls changed. The bitmap variant
 * replaces the painting and keeps geometry and input.
 */
#include "sampler/editor/COffsetZoomControl.h"

#include <algorithm>
#include <cstdio>

#include "framework/gui/draw/UBitmap.h"
#include "framework/gui/draw/UBitmapCollection.h"
#include "framework/gui/draw/UBitmapTiling.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

// Lays four strokes over the filled box: light along left and top, black along right and bottom,
// then one pixel further in the fill colour and a grey shadow. The strokes meet at the corners, so
// their order matters there.
void drawRaisedBox(CDrawContext* c, const CRect& r, CColor fill)
{
    const int32_t l = r.left, t = r.top, rr = r.right, b = r.bottom;
    c->setFillColor(fill);
    c->fillRect(r);
    auto line = [c](CColor colour, std::initializer_list<UPoint> points) {
        c->setFrameColor(colour);
        const UPoint* p = points.begin();
        c->moveTo(*p);
        for (++p; p != points.end(); ++p)
            c->lineTo(*p);
    };
    line(CColor{224, 224, 224, 255}, {UPoint(l, b - 1), UPoint(l, t), UPoint(rr, t)});
    line(kBlackCColor, {UPoint(rr, t), UPoint(rr, b), UPoint(l - 1, b)});
    line(fill, {UPoint(l + 1, b - 2), UPoint(l + 1, t + 1), UPoint(rr - 1, t + 1)});
    line(CColor{128, 128, 128, 255}, {UPoint(rr - 1, t + 1), UPoint(rr - 1, b - 1), UPoint(l, b - 1)});
}

COffsetZoomControl::COffsetZoomControl(const CRect& r, CControlListener* l, int32_t t, CBitmap* back,
                                       CBitmap* handle, int32_t s)
    : CControl(r, l, t, back), style(s), handleBitmap(handle)
{
    // The control holds its own reference on the handle bitmap and gives it back in the
    // destructor.
    if (handleBitmap)
        handleBitmap->addRef();
}

COffsetZoomControl::COffsetZoomControl(const COffsetZoomControl& other)
    : CControl(other), IOffsetZoomControl(), zoom(other.zoom), zoomStep(other.zoomStep), style(other.style),
      maxFraction(other.maxFraction), thumbColor(other.thumbColor), handleColor(other.handleColor),
      textColor(other.textColor), handleBitmap(other.handleBitmap)
{
    if (handleBitmap)
        handleBitmap->addRef();
}

COffsetZoomControl::~COffsetZoomControl()
{
    if (handleBitmap)
        handleBitmap->release();
}

// Takes the offset unclamped. Only a difference marks the view dirty, but changed runs in either
// case, so setting the same offset again is still reported.
void COffsetZoomControl::setOffset(float offset)
{
    if (offset != value) {
        value = offset;
        setDirty(true);
    }
    changed();
}

void COffsetZoomControl::setZoom(float z)
{
    setZoomNoNotify(z);
    changed();
}

void COffsetZoomControl::setZoomNoNotify(float z)
{
    if (z != zoom) {
        zoom = z;
        setDirty(true);
    }
}

// Falls back to 60 without a usable bitmap; CBitmapOffsetZoomControl passes no handle bitmap and
// so gets 60 as well.
int32_t COffsetZoomControl::handleWidth() const
{
    return handleBitmap && handleBitmap->getBitmap() ? handleBitmap->getWidth() : 60;
}

// The thumb is two handle widths wide at zoom 1 and maxFraction of the track at zoom 0; the offset
// spreads over the free rest. With a track of 400, a handle of 60, zoom 0.5 and value 0.25, the
// width is 120 + 0.5 * (320 - 120) = 220 and the left edge lies at (400 - 220) * 0.25 = 45. Adding
// 0.5 rounds to the nearest pixel.
CRect COffsetZoomControl::thumbRect() const
{
    const URect& r = getSize();
    const int32_t w = r.getWidth(), h = handleWidth();
    const int32_t f = 2 * h + int32_t((1.0f - zoom) * (float(w) * maxFraction - float(2 * h)) + 0.5f);
    const int32_t left = r.left + int32_t(float(w - f) * value + 0.5f);
    return CRect(left, r.top, left + f, r.bottom);
}

// Stays in the coordinates of the thumb it is given, so it also serves a thumb moved to the view's
// own origin. A thumb from 45 to 265 with a handle of 60 gives 125 to 185.
CRect COffsetZoomControl::handleRect(const CRect& thumb) const
{
    const int32_t h = handleWidth();
    const int32_t left = thumb.left + thumb.getWidth() / 2 - h / 2;
    return CRect(left, thumb.top, left + h, thumb.bottom);
}

void COffsetZoomControl::draw(CDrawContext* c)
{
    const CRect all(getSize());
    if (background) {
        background->draw(c, all, &backgroundOffset);
    } else {
        c->setFillColor(kBlackCColor);
        c->fillRect(all);
    }
    c->setFontColor(textColor);
    c->setFont(12);
    const CRect thumb = thumbRect();
    drawRaisedBox(c, CRect(thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1), thumbColor);
    const CRect handle = handleRect(thumb);
    if (handleBitmap && handleBitmap->getBitmap()) {
        handleBitmap->draw(c, CRect(handle.left, handle.top, handle.left + handleBitmap->getWidth(),
                                    handle.top + handleBitmap->getHeight()));
    } else {
        drawRaisedBox(c, CRect(handle.left + 2, handle.top + 2, handle.right - 2, handle.bottom - 2), handleColor);
        c->drawString("Zoom", handle);
    }
    setDirty(false);
    if (!(style & kNoPercentStyle)) {
        char text[32];
        // The label runs against the stored number: zoom 0.2 prints 80%, zoom 0 prints 100%.
        std::snprintf(text, sizeof text, "%.0f%%", double((1.0f - zoom) * 100.0f));
        c->drawString(text, CRect(handle.right, handle.top, handle.right + handle.getWidth(), handle.bottom));
    }
}

// Keeps the zoom within 0 to 1 and reports real changes only: at a limit the clamp returns the
// same number, and neither a redraw nor changed follows. From 0.5 a step of -1 leads to 0.47 and
// the label 53%, with Shift to 0.497.
bool COffsetZoomControl::stepZoom(int32_t direction, bool fine)
{
    float step = direction < 0 ? -zoomStep : zoomStep;
    if (fine)
        step *= 0.1f;
    const float next = std::clamp(zoom + step, 0.0f, 1.0f);
    if (next == zoom)
        return false;
    zoom = next;
    setDirty(true);
    changed();
    return true;
}

// A null context counts as Shift not held. The event is taken even when the zoom already stands at
// its limit.
bool COffsetZoomControl::onWheel(CDrawContext* c, const UPoint&, float distance)
{
    stepZoom(distance > 0 ? 1 : -1, c && (c->getMouseButtons() & kShift));
    return true;
}

// Follows the whole press in one loop, until the left button is up or trackStep returns false. The
// place of the press decides what the drag does to its end: the handle changes the zoom, anything
// else the offset.
void COffsetZoomControl::mouse(CDrawContext* c, UPoint& p0)
{
    const URect& r = getSize();
    const int32_t width = r.getWidth();
    CRect thumb = thumbRect();
    const bool onHandle = handleRect(thumb).contains(p0);
    if (!thumb.contains(p0)) {
        // A press on the track: the offset jumps there (nothing to map to in a view under a pixel).
        if (width < 1)
            return;
        // On a track of 400 a press at 100 gives 0.25. The thumb is then computed again, because
        // the drag below measures from where it now stands.
        value = float(p0.x - r.left) / float(width);
        clampValue();
        setDirty(true);
        changed();
        thumb = thumbRect();
    }
    // Without Shift each position is worked out from the thumb's place at the press, so rounding
    // does not add up: with a0 45 and span 180, a pointer 36 pixels to the right gives 81 / 180 =
    // 0.45.
    const int32_t a0 = thumb.left - r.left;
    const int32_t span = width - thumb.getWidth();
    UPoint previous = p0;
    int32_t buttons = c->getMouseButtons();
    while (buttons & kLButton) {
        UPoint p;
        c->getMouseLocation(p);
        const bool fine = buttons & kShift;
        if (onHandle) {
            // One step for each pass in which the pointer moved vertically, however far it went.
            if (p.y != previous.y)
                stepZoom(p.y < previous.y ? -1 : 1, fine);
        } else if (p.x != previous.x && span >= 1) {
            float target = float(a0 + p.x - p0.x) / float(span);
            // With Shift each pointer move covers a tenth of the way from the current value to the
            // target: from 0.25 towards 0.45 it reaches 0.27.
            if (fine)
                target = value + (target - value) * 0.1f;
            target = std::clamp(target, 0.0f, 1.0f);
            if (target != value) {
                value = target;
                setDirty(true);
                changed();
            }
        }
        previous = p;
        if (!trackStep(c))
            break;
        buttons = c->getMouseButtons();
    }
}

CBitmapOffsetZoomControl::CBitmapOffsetZoomControl(const CRect& r, CControlListener* l, int32_t t,
                                                   UBitmapCollection* collection)
    : COffsetZoomControl(r, l, t, nullptr, nullptr, kNoPercentStyle), bitmaps(collection)
{
    if (bitmaps)
        bitmaps->addRef();
}

CBitmapOffsetZoomControl::CBitmapOffsetZoomControl(const CBitmapOffsetZoomControl& other)
    : COffsetZoomControl(other), bitmaps(other.bitmaps)
{
    if (bitmaps)
        bitmaps->addRef();
}

CBitmapOffsetZoomControl::~CBitmapOffsetZoomControl()
{
    if (bitmaps)
        bitmaps->release();
}

// Parts 8 to 11 are the track, the thumb's body and its left and right ends. A part beyond the end
// of the collection is left out; without the track the ground is filled instead.
bool CBitmapOffsetZoomControl::draw(const URect& update)
{
    if (!bitmaps)
        return CView::draw(update);
    UDrawPort port(this);
    const URect& r = getSize();
    const URect own(0, 0, r.getWidth(), r.getHeight());
    auto part = [this](int32_t index) { return index < bitmaps->count() ? bitmaps->at(index) : nullptr; };
    if (UBitmap* track = part(8)) {
        tileBitmapHorizontally(&port, track, own, own);
    } else {
        port.setBrush(UBrush(0));
        port.fillRect(own);
    }
    // thumbRect answers in toolkit coordinates while the port draws from the view's own corner,
    // hence the shift by the view's origin.
    CRect thumb = thumbRect();
    thumb.offset(-r.left, -r.top);
    if (UBitmap* body = part(9))
        tileBitmapHorizontally(&port, body, thumb, thumb);
    if (UBitmap* leftEnd = part(10))
        port.drawBitmap(leftEnd, URect(0, 0, leftEnd->getWidth(), leftEnd->getHeight()),
                        URect(thumb.left, thumb.top, thumb.left + leftEnd->getWidth(),
                              thumb.top + leftEnd->getHeight()),
                        4);
    if (UBitmap* rightEnd = part(11)) {
        const int32_t x = thumb.right - rightEnd->getWidth();
        port.drawBitmap(rightEnd, URect(0, 0, rightEnd->getWidth(), rightEnd->getHeight()),
                        URect(x, thumb.top, x + rightEnd->getWidth(), thumb.top + rightEnd->getHeight()), 4);
    }
    const CRect handle = handleRect(thumb);
    port.setBrush(UBrush(editortoolkit::toUColor(handleColor)));
    port.fillRect(handle);
    port.setPen(UPen(0));
    port.frameRect(handle);
    if (UScheme* scheme = getScheme())
        port.setFont(scheme->getFont(2));
    port.drawStringAligned("Zoom", handle, 0, 0);
    setDirty(false);
    return UView::draw(update);
}
