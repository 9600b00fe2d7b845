/*
 * Draws and erases a drag outline with one inverting stroke: a second drawing of the same shape
 * restores the pixels, and shown records which of the two states the screen is in. Each tracking
 * step therefore hides the band at its old rectangle, changes the rectangle according to the mode
 * flags, and shows it again. Code that changes the rectangle of a visible band has to keep that
 * order.
 */
#include "framework/gui/window/URubberBand.h"

#include <algorithm>
#include <utility>

#include "framework/gui/draw/UPen.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UDrawPort.h"

URubberBand::URubberBand(UView* v, const URect& r, const UPoint& start, int16_t f)
    : view(v), rect(r), grabOffset(start.x - r.left, start.y - r.top), flags(f)
{
}

URubberBand* URubberBand::URubberBandNoView(const URect& r, const UPoint& start, int16_t f)
{
    // The view stays null, which makes show draw on the desktop.
    auto* band = new URubberBand();
    band->rect = r;
    band->flags = f;
    if (f & kMove)
        band->grabOffset = UPoint(start.x - r.left, start.y - r.top);
    return band;
}

void URubberBand::setLimits(const URect& r) { limits = r; }

void URubberBand::setRect(const URect& r, const UPoint& point, bool redraw)
{
    if (redraw)
        hide();
    rect = r;
    // In move mode the point is the new grab position; the next track keeps this distance between
    // the mouse and the rectangle's corner.
    if (flags & kMove)
        grabOffset = UPoint(point.x - rect.left, point.y - rect.top);
    if (redraw)
        show();
}

void URubberBand::track(const UPoint& point)
{
    // An unmoved mouse needs no erase and redraw, which would only flicker; a hidden band still
    // appears.
    if (point == lastPoint) {
        if (!shown)
            show();
        return;
    }
    lastPoint = point;
    hide();
    if (flags & kLine) {
        rect.right = point.x;
        rect.bottom = point.y;
    } else if (flags & kMove) {
        const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
        // The right limit is applied after the left one and wins when the rectangle is wider than
        // the limits. With limits 0 to 100 and width 30, a wanted left of 90 becomes 70.
        int32_t left = std::max(point.x - grabOffset.x, limits.left);
        if (left + width > limits.right)
            left = limits.right - width;
        int32_t top = std::max(point.y - grabOffset.y, limits.top);
        if (top + height > limits.bottom)
            top = limits.bottom - height;
        rect.moveTo(UPoint(left, top));
    } else {
        const bool crossing = flags & kCrossing;
        bool swapH = false, swapV = false;
        if (flags & kLeft) {
            rect.left = point.x;
            if (rect.left > rect.right) {
                if (crossing)
                    swapH = true;
                else
                    rect.left = rect.right;
            }
        }
        if (flags & kRight) {
            rect.right = point.x;
            if (rect.right < rect.left) {
                if (crossing)
                    swapH = true;
                else
                    rect.right = rect.left;
            }
        }
        if (flags & kTop) {
            rect.top = point.y;
            if (rect.top > rect.bottom) {
                if (crossing)
                    swapV = true;
                else
                    rect.top = rect.bottom;
            }
        }
        if (flags & kBottom) {
            rect.bottom = point.y;
            if (rect.bottom < rect.top) {
                if (crossing)
                    swapV = true;
                else
                    rect.bottom = rect.top;
            }
        }
        // The dragged edge passed the opposite one. With kLeft on 10 to 50 and the mouse at 60,
        // the rectangle becomes 50 to 60 and the flag kRight, so the next step drags the right
        // edge.
        if (swapH) {
            flags = int16_t(flags ^ (kLeft | kRight));
            std::swap(rect.left, rect.right);
        }
        if (swapV) {
            flags = int16_t(flags ^ (kTop | kBottom));
            std::swap(rect.top, rect.bottom);
        }
        rect.intersect(limits);
    }
    show();
}

void URubberBand::drawOn(UDrawPort* port, URect r)
{
    if (!port)
        return;
    // Black in the inverting mode: each pixel becomes NOT (pixel XOR black), its inverse.
    UPen pen(0);
    pen.mode = UPen::kModeNotXor;
    port->setPen(pen);
    port->setBrushColor(1);
    if (flags & kLine) {
        port->moveTo(UPoint(r.left, r.top));
        port->lineTo(UPoint(r.right, r.bottom));
    } else {
        port->frameRect(r);
    }
}

void URubberBand::show()
{
    // A rectangle collapsed to a point is neither drawn nor marked shown, but a band on screen
    // passes, because hide erases through this call.
    if (!shown && rect.left == rect.right && rect.top == rect.bottom)
        return;
    {
        UDrawPort port(view ? view : static_cast<UView*>(UDesktop::getInstance()));
        drawOn(&port, rect);
    }
    shown = true;
}

void URubberBand::hide()
{
    if (!shown)
        return;
    // Inverts the same pixels back, so rect must still be the one that was drawn.
    show();
    shown = false;
}

void URubberBand::getRect(URect& out) { out = rect; }
