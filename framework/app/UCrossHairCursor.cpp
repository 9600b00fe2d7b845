#include "framework/app/UCrossHairCursor.h"

#include <algorithm>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"

namespace {

struct CrossHairSettings
{
    bool enabled = false;
    int32_t maskWidth = 2;
    int32_t maskColor = 0xFFFFFF;
    int32_t lineColor = 0;
    int32_t lineStyle = 2;
};

CrossHairSettings& settings()
{
    static CrossHairSettings shared;
    return shared;
}

// The dots of a dotted line fall on every second pixel: a stretch drawn
// again must start and end where the whole line has dots.
int32_t evenTowardZero(int32_t v) { return v - v % 2; }
int32_t evenAwayFromZero(int32_t v) { return v + v % 2; }

} // namespace

// ---- Settings ----

bool isCrossHairCursorEnabled() { return settings().enabled; }
void setCrossHairCursorEnabled(bool state) { settings().enabled = state; }
int32_t getCrossHairMaskWidth() { return settings().maskWidth; }
void setCrossHairMaskWidth(int32_t width)
{
    settings().maskWidth = std::clamp(width, kCrossHairMinMaskWidth, kCrossHairMaxMaskWidth);
}
int32_t getCrossHairMaskColor() { return settings().maskColor; }
void setCrossHairMaskColor(int32_t rgb) { settings().maskColor = rgb; }
int32_t getCrossHairLineColor() { return settings().lineColor; }
void setCrossHairLineColor(int32_t rgb) { settings().lineColor = rgb; }
int32_t getCrossHairLineStyle() { return settings().lineStyle; }
void setCrossHairLineStyle(int32_t style)
{
    settings().lineStyle = std::clamp(style, kCrossHairMinLineStyle, kCrossHairMaxLineStyle);
}

// ---- UCrossHairCursor ----

UCrossHairCursor::UCrossHairCursor(UView* view, bool verticalOnly)
    : view(view), options(verticalOnly ? kVerticalOnly : 0)
{
}

void UCrossHairCursor::readSettings()
{
    pen.color = UColor(getCrossHairLineColor());
    pen.dotted = int16_t(getCrossHairLineStyle());
    maskBrush.getColor() = UColor(getCrossHairMaskColor());
    maskWidth = getCrossHairMaskWidth();
}

void UCrossHairCursor::show()
{
    if (isVisible())
        return;
    state |= kVisible;
    invalidate(0);
}

void UCrossHairCursor::hide()
{
    if (!isVisible())
        return;
    state &= ~kVisible;
    invalidate(kNoRedraw);
}

void UCrossHairCursor::getLineRects(CrossHairLineRects& rects)
{
    URect visible;
    if (view)
        view->getVisibleRect(visible);
    const int32_t m = (2 * maskWidth + 1) / 2;
    rects.vertical = URect(position.x - m, visible.top, position.x + 2 * m, visible.bottom);
    if (isVerticalOnly())
        rects.horizontal = URect(0, 0, 0, 0);
    else
        rects.horizontal = URect(visible.left, position.y - m, visible.right, position.y + 2 * m);
}

void UCrossHairCursor::invalidate(int32_t flags)
{
    if (!view)
        return;
    CrossHairLineRects rects;
    getLineRects(rects);
    UWindow* window = view->getWindow();
    auto invalidateBand = [&](const URect& band) {
        if (band.isEmpty())
            return;
        view->invalidateRect(band);
        // Only the band is painted: a move stays cheap in a large window.
        if (window && !(flags & kNoRedraw))
            window->redrawInvalid(true);
    };
    if (!(flags & kSkipHorizontal))
        invalidateBand(rects.horizontal);
    if (!(flags & kSkipVertical))
        invalidateBand(rects.vertical);
}

void UCrossHairCursor::moveTo(const UPoint& point)
{
    if (point == position)
        return;
    int32_t keep = 0;
    if (point.y == position.y)
        keep |= kKeepHorizontal;
    if (point.x == position.x)
        keep |= kKeepVertical;
    const bool wasVisible = isVisible();
    if (wasVisible) {
        // The moving line's old band is drawn again without the cursor.
        state &= ~kVisible;
        moving = keep;
        invalidate(keep);
        moving = 0;
    }
    position = point;
    if (wasVisible) {
        state |= kVisible;
        invalidate(keep);
    }
}

void UCrossHairCursor::draw(const URect& update)
{
    if (!view || (!isVisible() && moving == 0))
        return;
    CrossHairLineRects rects;
    getLineRects(rects);
    if (!rects.intersects(update))
        return;
    UDrawPort port(view);
    port.setPen(pen);
    port.setBrush(maskBrush);
    const int32_t c = maskWidth, x = position.x, y = position.y;
    const URect& h = rects.horizontal;
    const URect& w = rects.vertical;
    if (isVisible()) {
        port.fillRect(URect(x - c + 1, w.top, x + c, w.bottom));
        if (!isVerticalOnly())
            port.fillRect(URect(h.left + 1, y - c + 1, h.right, y + c));
        port.moveTo(UPoint(x, w.top));
        port.lineTo(UPoint(x, w.bottom));
        if (!isVerticalOnly()) {
            port.moveTo(UPoint(h.left, y));
            port.lineTo(UPoint(h.right, y));
        }
        return;
    }
    // During a move: the stretch of the line that stays where the moving
    // line's old band crossed it.
    if ((moving & kKeepHorizontal) && !isVerticalOnly()) {
        const int32_t l = evenTowardZero(w.left - 1), r = evenAwayFromZero(w.right + 1);
        port.fillRect(URect(l, y - c + 1, r, y + c));
        port.moveTo(UPoint(l, y));
        port.lineTo(UPoint(r, y));
    }
    if (moving & kKeepVertical) {
        const int32_t t = evenTowardZero(h.top - 1), b = evenAwayFromZero(h.bottom + 1);
        port.fillRect(URect(x - c + 1, t, x + c, b));
        port.moveTo(UPoint(x, t));
        port.lineTo(UPoint(x, b));
    }
}

// ---- CrossHairCursorHost ----

CrossHairCursorHost::~CrossHairCursorHost()
{
    if (crossHair)
        crossHair->release();
}

void CrossHairCursorHost::setCrossHairCursor(UCrossHairCursor* cursor)
{
    if (crossHair)
        crossHair->release();
    crossHair = cursor;
}

void CrossHairCursorHost::draw(const URect& update)
{
    if (crossHair)
        crossHair->draw(update);
}

void CrossHairCursorHost::moveTo(const UPoint& point)
{
    if (crossHair)
        crossHair->moveTo(convertPoint(point));
}

void CrossHairCursorHost::showAt(const UPoint& point)
{
    if (!crossHair)
        return;
    crossHair->moveTo(convertPoint(point));
    crossHair->show();
}

void CrossHairCursorHost::hide()
{
    if (crossHair)
        crossHair->hide();
}

// ---- UCrossHairView ----

UCrossHairView::UCrossHairView(const URect& rect) : UView(rect, FString())
{
    auto* cursor = new (std::nothrow) UCrossHairCursor(this, false);
    // A cursor of mask width 0 has empty bands and would never be drawn.
    if (cursor)
        cursor->readSettings();
    host.setCrossHairCursor(cursor);
}

bool UCrossHairView::draw(const URect& update)
{
    UView::draw(update);
    host.draw(update);
    return true;
}

bool UCrossHairView::onMouseEnter(const UPoint& p)
{
    host.showAt(p);
    return true;
}

bool UCrossHairView::onMouseMove(const UPoint& p)
{
    host.moveTo(p);
    return true;
}

bool UCrossHairView::onMouseExit()
{
    host.hide();
    return true;
}
