/*
 * Moves and resizes windows that have no system frame, driven by mouse events and the pointer
 * position. A press goes to onMouseDown, which tries an edge resize first and a move second. The
 * two work differently: trackResize runs its own loop until the button is released, while a move
 * is spread over beginMove, repeated moveStep calls and endMove, tied together by the moving flag
 * and the stored offset. The controller holds the tracker in use, and creation and destruction
 * keep that entry current.
 */
#include "framework/gui/controls/UWindowTracker.h"

#include "framework/gui/controls/UPointHelpers.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

// The application makes the tracker at start-up through this maker.
const bool trackerMakerInstalled = (UApplication::setWindowPlacementFactory(&UWindowTracker::create), true);

} // namespace

UWindowTracker::~UWindowTracker()
{
    // The entry is cleared only while it still names this tracker, so destroying an old one does
    // not remove its successor.
    if (UController* c = UController::getInstance())
        if (c->getWindowTracker() == this)
            c->setWindowTracker(nullptr);
}

CmObject* UWindowTracker::create()
{
    auto* tracker = new UWindowTracker();
    if (UController* c = UController::getInstance())
        c->setWindowTracker(tracker);
    return tracker;
}

bool UWindowTracker::canMove(UWindow* window) const
{
    return window && (window->getStyle() & UWindow::kClientMovable) && !window->isMaximized();
}

bool UWindowTracker::canResize(UWindow* window) const
{
    const int32_t both = UWindow::kSizable | UWindow::kNoFrame;
    // Comparing with both bits demands the two styles together; a plain bit test would also accept
    // a sizable window that has a frame.
    return window && (window->getStyle() & both) == both && !window->isMaximized();
}

void UWindowTracker::getZones(UWindow* window, const UPoint& where, int32_t& horizontal, int32_t& vertical) const
{
    const int32_t w = window ? window->getWidth() : 0, h = window ? window->getHeight() : 0;
    // With a width of 100 and a border of 5, x from 0 to 4 gives -1, 5 to 95 gives 0, and 96
    // upwards gives 1. Points outside the window fall into the nearest edge's zone.
    horizontal = where.x < borderSize.x ? -1 : where.x > w - borderSize.x ? 1 : 0;
    vertical = where.y < borderSize.y ? -1 : where.y > h - borderSize.y ? 1 : 0;
}

void UWindowTracker::setCursorForZones(UView* view, int32_t horizontal, int32_t vertical)
{
    if (!view || (!horizontal && !vertical))
        return;
    // Standard cursors: 5 west-east, 6 north-south, 7 north-west to south-east, 8 north-east to south-west.
    int32_t index = 6;
    // Equal signs mean the top left or bottom right corner, which share cursor 7; for example 1
    // and -1, the top right corner, gives 8.
    if (horizontal && vertical)
        index = horizontal == vertical ? 7 : 8;
    else if (horizontal)
        index = 5;
    if (UCursor* cursor = UCursor::createStandard(index))
        view->setCursor(cursor);
}

bool UWindowTracker::adjustCursor(UWindow* window, const UPoint& where)
{
    if (!canResize(window))
        return false;
    int32_t horizontal = 0, vertical = 0;
    getZones(window, where, horizontal, vertical);
    if (!horizontal && !vertical)
        return false;
    setCursorForZones(window, horizontal, vertical);
    return true;
}

bool UWindowTracker::onMouseDown(UWindow* window)
{
    UController* c = UController::getInstance();
    if (!c || !window || UController::getLastMouseButtons() != 1)
        return false;
    if (canResize(window)) {
        UPoint p;
        c->getMousePosition(p);
        // The zones are measured against the window's width and height, so the screen position
        // must become local first.
        window->screenToLocal(p);
        int32_t horizontal = 0, vertical = 0;
        getZones(window, p, horizontal, vertical);
        // A press away from the edges has zones 0 and 0; trackResize refuses it at once and the
        // press can still start a move.
        if (trackResize(window, horizontal, vertical))
            return true;
    }
    if (!canMove(window))
        return false;
    beginMove(window);
    return true;
}

void UWindowTracker::beginMove(UWindow* window)
{
    if (!isEnabled() || !window)
        return;
    UPoint position;
    window->getRestoredPosition(position);
    const UPoint click = UController::getLastClickPosition();
    // The offset keeps the grabbed point under the pointer. A window at 100, 80 clicked at 130, 90
    // stores -30, -10; with the pointer at 200, 150 it is placed at 170, 140.
    moveOffset = UPoint(position.x - click.x, position.y - click.y);
    setMoving(true);
    // The capture keeps mouse events coming to this window when the pointer leaves it during the
    // drag.
    platform::setCapture(window->getHandle());
    moveStep(window);
}

void UWindowTracker::moveStep(UWindow* window)
{
    UController* c = UController::getInstance();
    if (!isMoving() || !window || !c)
        return;
    UPoint p;
    c->getMousePosition(p);
    if (UDesktop* desktop = c->getDesktop())
        clampPointToRect(p, desktop->getScreenRect());
    // The window may hang over the screen's edges while it is dragged.
    const bool was = UWindow::setFreePlacement(true);
    window->setFrame(UPoint(p.x + moveOffset.x, p.y + moveOffset.y));
    // The placement flag is shared by all windows, so the former state is put back and not simply
    // cleared.
    UWindow::setFreePlacement(was);
}

void UWindowTracker::endMove(UWindow*)
{
    // Leaving early here also avoids releasing a capture that no move of this tracker has taken.
    if (!isMoving())
        return;
    setMoving(false);
    platform::releaseCapture();
}

bool UWindowTracker::trackResize(UWindow* window, int32_t a, int32_t b)
{
    UController* c = UController::getInstance();
    if ((!a && !b) || !window || !c)
        return false;
    window->addRef(); // the loop's messages may close it
    const URect start = window->getSize();
    URect r = start;
    URect limits;
    window->getSizeLimits(limits); // minimum width, height, maximum width, height
    UPoint s;
    c->getMousePosition(s);
    UPoint last = s;
    window->onSizeStart();
    while (c->getMouseButtonsNow()) {
        if (c->isEscapePressed()) {
            window->setSize(start, true);
            break;
        }
        UPoint p;
        c->getMousePosition(p);
        // An unmoved pointer only yields, which spares the window a resize to the same rectangle.
        if (p.x == last.x && p.y == last.y) {
            c->yield();
            continue;
        }
        // Edges are computed from the starting rectangle and pointer, not from the last step, so
        // stopping at a limit adds up no error. With a right edge at 300 grabbed at 298, a pointer
        // at 320 gives 322.
        if (a < 0)
            r.left = p.x + start.left - s.x;
        else if (a > 0)
            r.right = p.x + start.right - s.x;
        if (b < 0)
            r.top = p.y + start.top - s.y;
        else if (b > 0)
            r.bottom = p.y + start.bottom - s.y;
        // The moving edge stops at a limit; the opposite edge stays.
        const int32_t width = r.right - r.left;
        // With edges at 100 and 300 and a minimum width of 150, dragging the left edge to 200
        // leaves 100, so left becomes 150. An axis that is not dragged is checked as well and is
        // corrected at its right or bottom edge.
        if (width < limits.left || width > limits.right) {
            const int32_t limit = width < limits.left ? limits.left : limits.right;
            if (a < 0)
                r.left = r.right - limit;
            else
                r.right = r.left + limit;
        }
        const int32_t height = r.bottom - r.top;
        if (height < limits.top || height > limits.bottom) {
            const int32_t limit = height < limits.top ? limits.top : limits.bottom;
            if (b < 0)
                r.top = r.bottom - limit;
            else
                r.bottom = r.top + limit;
        }
        window->setSize(r, true);
        last = p;
        c->yield();
        setCursorForZones(window, a, b);
    }
    window->onSizeEnd();
    window->setCursor(nullptr);
    // The reference is dropped last, because the two calls before it still use the window.
    window->release();
    return true;
}

bool UWindowTracker::disable()
{
    const bool was = isEnabled();
    // Only the enabled bit changes; a move already under way goes on, as moveStep tests just the
    // moving bit.
    setEnabled(false);
    return was;
}

bool UWindowTracker::enable()
{
    const bool was = isEnabled();
    setEnabled(true);
    return was;
}
