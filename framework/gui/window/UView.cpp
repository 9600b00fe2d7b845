/*
 * Implements the view tree: drawing, mouse routing, layout, searches, stored state and scrolling
 * into sight. A view's size is its frame in the parent's client coordinates, and client is the
 * client area within that frame, so each step down the tree subtracts the left and top of both.
 * subViews runs from back to front: drawing walks it forwards, mouse presses backwards. Questions
 * about the window, visibility and scheme climb the parent links. Loops that call into sub views
 * often walk a copy of the list, since such calls may change it.
 */
#include "framework/gui/window/UView.h"

#include "framework/gui/window/UScheme.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UToolTipCollection.h"

#include <algorithm>

#include "framework/core/CmContainer.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/CmDLinkedList.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UWindow.h"
#include "framework/gui/value/UValue.h"

// Installed from outside; each hook is tested before it is called, so views also work with none
// set.
UView::ControllerHooks UView::hooks;
void (*UView::removeEventHandlers)(UView*) = nullptr;

namespace {

URect offsetCopy(URect r, int32_t dx, int32_t dy)
{
    r.offset(dx, dy);
    return r;
}

} // namespace

UView::UView() = default;

// The client area starts at 0,0 with the full extent of the frame, so a new view has no border.
UView::UView(const URect& r, const FString& n) : client(0, 0, r.getWidth(), r.getHeight()), size(r), name(n) {}

// Sub views, parent and port are not taken over: the copy stands outside the tree.
UView::UView(const UView& other)
    : CmObject(other), flags(other.flags), client(other.client), size(other.size), name(other.name),
      tooltip(other.tooltip)
{
}

UView::~UView()
{
    // Comes first, so that the tooltip collection drops its pointer before anything of the view is
    // taken down.
    UToolTipCollection::instance().viewGone(this);
    // The view holds one reference to each sub view. A sub view that somebody else still holds
    // lives on, so its parent pointer is cleared before the release.
    for (UView* v : subViews) {
        v->parent = nullptr;
        v->release();
    }
    subViews.clear();
    if (ownPort)
        ownPort->release();
    ownPort = nullptr;
    if (hooks.viewRemoved)
        hooks.viewRemoved(this);
    if (removeEventHandlers)
        removeEventHandlers(this);
    // Dependents hear of the end last. Parts of derived classes are already gone by now, so a
    // dependent may do little more than forget the pointer.
    changed(kDestroyed);
}

// Takes the update in the sub view's frame coordinates, draws the frame, then the client part in
// client coordinates. With client (2,2,98,48) an update of (0,0,10,10) meets it in (2,2,10,10),
// and draw() receives (0,0,8,8). The focus mark comes last, so it lies on top.
void UView::drawSubView(UView* sub, const URect& frameUpdate)
{
    sub->drawFrame(frameUpdate);
    URect local;
    frameUpdate.getIntersection(sub->client, local);
    local.offset(-sub->client.left, -sub->client.top);
    if (!local.isEmpty())
        sub->draw(local);
    if (sub->isFocusable())
        sub->showFocus(sub->isFocusView());
}

bool UView::draw(const URect& update)
{
    if (subViews.empty())
        return false;
    UDrawPort port(this);
    // Back to front, so that front views paint over rear ones.
    for (UView* sub : std::vector<UView*>(subViews)) {
        if (!(sub->flags & kVisible))
            continue;
        URect r;
        if (!update.getIntersection(sub->size, r) || r.isEmpty())
            continue;
        // From this view's coordinates into the sub view's frame: an update of (0,0,50,50) meets a
        // sub view at (40,40,90,90) in (40,40,50,50), which becomes (0,0,10,10).
        r.offset(-sub->size.left, -sub->size.top);
        drawSubView(sub, r);
    }
    return true;
}

// Draws one view through a port on this one. The update is already in that view's frame
// coordinates, and its visibility is not asked.
bool UView::paintView(UView* view, const URect& update)
{
    if (!view)
        return false;
    UDrawPort port(this);
    drawSubView(view, update);
    return true;
}

bool UView::drawFrame(const URect&) { return true; }

bool UView::setActiveState(bool state)
{
    if (bool(flags & kActive) != state) {
        setFlag(kActive, state);
        invalidateRect(URect(0, 0, getWidth(), getHeight()));
    }
    return state;
}

bool UView::setStateFlag(bool state)
{
    if (bool(flags & kStateFlag) != state) {
        setFlag(kStateFlag, state);
        invalidateInParent();
    }
    return state;
}

// A disabled view keeps the news from its whole subtree; otherwise the front sub view hears it
// first.
bool UView::onActivate(bool active)
{
    if (flags & kDisabled)
        return false;
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it)
        (*it)->onActivate(active);
    return true;
}

// Clips the rectangle in local coordinates, then moves it into window coordinates and hands it to
// the window. False means that nothing was marked: no window, a hidden view, or a rectangle that
// lies wholly out of sight.
bool UView::invalidateRect(const URect& r)
{
    UView* window = getWindowView();
    if (!window || !isVisible())
        return false;
    URect visibleRect;
    getVisibleRect(visibleRect);
    URect clipped = r;
    if (!clipped.intersect(visibleRect))
        return false;
    if (window == this)
        return false; // a window overrides this with its native invalidation
    UPoint offset;
    addWindowOffset(offset);
    return window->invalidateRect(offsetCopy(clipped, offset.x, offset.y));
}

// The counterpart of invalidateRect(), but without clipping and without asking whether the view is
// visible.
bool UView::validateRect(const URect& r)
{
    UView* window = getWindowView();
    if (!window || window == this)
        return false;
    UPoint offset;
    addWindowOffset(offset);
    return window->validateRect(offsetCopy(r, offset.x, offset.y));
}

bool UView::drawRect(const URect& r)
{
    if (!isVisible())
        return true;
    // Here drawing is left to the next paint of the window, and the area is only marked.
    if (isOffscreenDrawn())
        return invalidateRect(r);
    UDrawPort port(this);
    port.eraseRect(r);
    draw(r);
    return true;
}

bool UView::drawRectBuffered(const URect& r)
{
    UWindow* window = getWindow();
    if (!window)
        return false;
    // The buffer is placed in window coordinates, while the port is given the same area in the
    // view's own.
    URect inWindow = r;
    UPoint offset;
    addWindowOffset(offset);
    inWindow.offset(offset.x, offset.y);
    URect area = r;
    // Closing the port shows the buffer.
    UDrawPort port(this, new (std::nothrow) UOffscreen(window, inWindow), &area, 0);
    draw(r);
    return true;
}

// The topmost view decides; a view without a parent answers true.
bool UView::isOffscreenDrawn() { return parent ? parent->isOffscreenDrawn() : true; }

// The climb ends in false at a view without a parent. A view can therefore be visible only below
// an ancestor that answers for itself, as a window has to.
bool UView::isVisible() { return (flags & kVisible) && parent && parent->isVisible(); }

bool UView::show()
{
    if (flags & kVisible)
        return true;
    // Must precede attached(), which passes over sub views that are not visible, and their
    // visibility depends on this flag.
    flags |= kVisible;
    if (isAttached())
        attached(parent);
    invalidateInParent();
    return true;
}

bool UView::hide()
{
    if (!(flags & kVisible))
        return true;
    // Its tip goes while the view still knows its window.
    UToolTipCollection::instance().viewGone(this);
    // Must precede the clearing of the flag: removed() reaches visible sub views only, and once
    // the flag is gone none of them counts as visible.
    if (isAttached())
        removed(parent);
    flags &= ~kVisible;
    invalidateInParent();
    return true;
}

// Climbs to the topmost view, whose scheme supplies the brush; without a scheme, one static brush
// serves all.
const UBrush& UView::getBackground()
{
    if (parent)
        return parent->getBackground();
    if (UScheme* scheme = getScheme())
        return scheme->getBrush(17);
    static UBrush windowBack(UColor::standard(17));
    return windowBack;
}

UScheme* UView::getScheme() { return parent ? parent->getScheme() : UScheme::getCurrent(); }

bool UView::setCursor(UCursor* cursor)
{
    if (UController* c = UController::getInstance())
        return c->setCursor(cursor, this);
    // Without a controller to take the cursor, the caller's reference is given up here.
    if (cursor)
        cursor->release();
    return false;
}

// Offers the press to the sub views under the point, front first, until one takes it. A view that
// declines lets the press through to the one behind it. A disabled view takes no part and passes
// nothing to its sub views.
bool UView::onMouseDown(const UPoint& p)
{
    if (subViews.empty() || (flags & kDisabled))
        return false;
    std::vector<UView*> order(subViews);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UView* s = *it;
        if (!s->isVisible() || (s->flags & kDisabled) || !s->size.contains(p))
            continue;
        int32_t buttons = hooks.getLastMouseButtons ? hooks.getLastMouseButtons() : 1;
        UView* focus = hooks.getFocusView ? hooks.getFocusView() : nullptr;
        // Focus moves before the press is delivered, and only for button state 1. If the focus
        // lies deeper inside this sub view and the press falls on the focus view itself, the focus
        // stays where it is.
        if (s->isFocusable() && buttons == 1 && focus != s && hooks.setFocusView) {
            bool keep = false;
            if (focus && s->containsView(focus)) {
                // The press in the focus view's parent coordinates.
                UPoint q = p;
                localToWindow(q);
                if (focus->parent)
                    focus->parent->windowToLocal(q);
                keep = focus->size.contains(q);
            }
            if (!keep)
                hooks.setFocusView(s);
        }
        // Client coordinates for hitTest(); a press outside the client area goes to the frame
        // handler in frame coordinates. For p (30,30), a frame at (10,10) and client at (2,2),
        // these are (18,18) and (20,20).
        UPoint local(p.x - s->size.left - s->client.left, p.y - s->size.top - s->client.top);
        bool taken = s->hitTest(local) ? s->onMouseDown(local)
                                       : s->onFrameMouseDown(UPoint(p.x - s->size.left, p.y - s->size.top), 0);
        if (taken)
            return true;
    }
    return false;
}

bool UView::onMouseUp(const UPoint& p)
{
    if (subViews.empty() || (flags & kDisabled))
        return false;
    std::vector<UView*> order(subViews);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        UView* s = *it;
        UPoint local(p.x - s->size.left - s->client.left, p.y - s->size.top - s->client.top);
        // Unlike a press, a release over the frame is not reported, and the focus plays no part.
        if (s->isVisible() && !(s->flags & kDisabled) && s->hitTest(local) && s->onMouseUp(local))
            return true;
    }
    return false;
}

void UView::setEnabled(bool enable)
{
    // kDisabled is the opposite of enable, hence the negation: equal means that the state is
    // already right.
    if (bool(flags & kDisabled) == !enable)
        return;
    invalidateInParent();
    setFlag(kDisabled, !enable);
}

bool UView::onKeyDown(const UKeyCode& key)
{
    if (key.modifiers)
        return false;
    // Paging belongs to the nearest scroll view, which the controls layer provides.
    constexpr uint8_t kPageUp = 15, kPageDown = 16;
    if (key.code != kPageUp && key.code != kPageDown)
        return false;
    // The climb starts at this view and ends at the first scroll view, even if that one can't
    // scroll. It is recognised by class name and reached through an interface, so its class need
    // not be known here.
    for (UView* a = this; a; a = a->parent)
        if (a->isTypeOf("UScrollView")) {
            auto* access = dynamic_cast<IScrollViewAccess*>(a);
            return access && access->scrollByPage(key.code == kPageUp ? -2 : 2);
        }
    return false;
}

void UView::showFocus(bool) {}

// Puts the view before the given index; an index equal to the count puts it in front of all
// others. No reference is added, yet the destructor and removeAllViews() release one: the caller's
// reference passes to this view.
bool UView::insertView(int32_t index, UView* view)
{
    if (!view || index < 0 || index > int32_t(subViews.size()))
        return false;
    subViews.insert(subViews.begin() + index, view);
    // The parent has to be set first, since attached() and the invalidation climb through it.
    view->parent = this;
    view->updateClientRect();
    if (isVisible()) {
        view->attached(this);
        invalidateRect(view->size);
    }
    return true;
}

// Takes the view out without releasing it; its reference goes back to the caller.
bool UView::removeView(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (!view || it == subViews.end())
        return false;
    // Needs the parent link, because the native tip is found through the view's window.
    UToolTipCollection::instance().viewGone(view);
    if (isVisible()) {
        view->removed(this);
        invalidateRect(view->size);
    }
    // Searched again, since removed() may have changed the list and made the first iterator stale.
    subViews.erase(std::find(subViews.begin(), subViews.end(), view));
    view->parent = nullptr;
    return true;
}

void UView::removeAllViews()
{
    while (!subViews.empty()) {
        UView* v = subViews.front();
        removeView(v);
        v->release();
    }
}

// Searches at any depth; the view does not contain itself.
bool UView::containsView(UView* view)
{
    for (UView* s : subViews)
        if (s == view || s->containsView(view))
            return true;
    return false;
}

// The end of the list is the front. A view not found is ignored with the same answer, and nothing
// is redrawn.
bool UView::bringViewToFront(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (it != subViews.end()) {
        subViews.erase(it);
        subViews.push_back(view);
    }
    return true;
}

bool UView::sendViewToBack(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (it != subViews.end()) {
        subViews.erase(it);
        subViews.insert(subViews.begin(), view);
    }
    return true;
}

// Sets the frame and carries the change down to the sub views. The old client area is saved first,
// because resizeSubViews() works from the difference between it and the new one.
bool UView::setSize(const URect& r, bool invalidate)
{
    if (r == size)
        return true;
    URect oldClient = client;
    URect old = size;
    if (parent && invalidate) {
        if (r.left == old.left && r.top == old.top) {
            int32_t rightBorder = old.getWidth() - client.right, bottomBorder = old.getHeight() - client.bottom;
            // With the top left corner fixed only two strips change. From (0,0,100,50) to
            // (0,0,120,60), a is (100,0,120,60) at the right and b is (0,50,100,60) at the bottom.
            // Shrinking gives the same strips, thanks to min and max.
            URect a(std::min(old.right, r.right), old.top, std::max(old.right, r.right), std::max(old.bottom, r.bottom));
            URect b(old.left, std::min(old.bottom, r.bottom), std::min(old.right, r.right), std::max(old.bottom, r.bottom));
            if (!a.isEmpty()) {
                // Widens the strip over the old border, which would otherwise remain in the middle
                // of the grown view. With a border of 2, a starts at 97 instead of 100.
                a.left -= rightBorder + 1;
                parent->invalidateRect(a);
            }
            if (!b.isEmpty()) {
                b.top -= bottomBorder + 1;
                parent->invalidateRect(b);
            }
        } else {
            // After a move nothing can be kept: both the old and the new place are redrawn.
            parent->invalidateRect(old);
            parent->invalidateRect(r);
        }
    }
    size = r;
    // The client area must be current before the sub views are laid out, since they measure
    // against it.
    updateClientRect();
    resizeSubViews(oldClient);
    if (r.left != old.left || r.top != old.top)
        positionChanged();
    return true;
}

bool UView::positionChanged()
{
    // Passed to all descendants, whose place in the window changes though their own frames do not.
    for (UView* s : subViews)
        s->positionChanged();
    return true;
}

// Applies the growth of the client area to each attached sub view. With 20 more in width,
// (10,0,50,20) attached left and right stretches to (10,0,70,20); attached right only, it moves to
// (30,0,70,20). kSizeChanged is announced even when there is nothing to lay out.
bool UView::resizeSubViews(const URect& oldClient)
{
    if (!subViews.empty() && !(flags & kNoAutoLayout)) {
        int32_t dw = getWidth() - oldClient.getWidth(), dh = getHeight() - oldClient.getHeight();
        for (UView* s : std::vector<UView*>(subViews)) {
            if (!(s->flags & (kAttachMask | kRelayout)))
                continue;
            URect r = s->size;
            if (s->flags & kAttachRight) {
                r.right += dw;
                if (!(s->flags & kAttachLeft))
                    r.left += dw;
            }
            if (s->flags & kAttachBottom) {
                r.bottom += dh;
                if (!(s->flags & kAttachTop))
                    r.top += dh;
            }
            if (r != s->size)
                s->setSize(r, s->flags & kVisible);
            else if (s->flags & kRelayout)
                s->resizeSubViews(s->client);
        }
    }
    changed(kSizeChanged);
    return true;
}

// autoSize() and the laid-out insertions and removals resize a child through here rather than by
// calling setSize() on it.
bool UView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    if (child)
        child->setSize(r, invalidate);
    return true;
}

// Fits the frame to the far edges of the sub views plus a margin; a negative margin leaves that
// direction alone. The border is kept: a frame height of 50 with a client height of 46, sub views
// down to 30 and v = 5 give 4 + 30 + 5 = 39.
void UView::autoSize(int32_t h, int32_t v)
{
    if (subViews.empty())
        return;
    // Starts inside out, so the first join takes over that sub view's edges.
    URect u(30000, 30000, -30000, -30000);
    for (UView* s : subViews)
        u.join(s->size);
    URect r = size;
    if (v >= 0)
        r.bottom = r.top + (size.getHeight() - getHeight()) + u.bottom + v;
    if (h >= 0)
        r.right = r.left + (size.getWidth() - getWidth()) + u.right + h;
    if (r == size)
        return;
    if (parent)
        parent->resizeChild(this, r, isVisible());
    else
        setSize(r, false);
}

void UView::updateClientRect() { client = URect(0, 0, size.getWidth(), size.getHeight()); }

// Finds the frontmost visible sub view whose frame holds the point, and with deep goes on inside
// it. When no sub view is hit the answer is this view, not null.
UView* UView::getViewAt(const UPoint& p, bool deep)
{
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it) {
        UView* s = *it;
        if (s->isVisible() && s->size.contains(p))
            return deep ? s->getViewAt(UPoint(p.x - s->size.left - s->client.left, p.y - s->size.top - s->client.top),
                                       true)
                        : s;
    }
    return this;
}

// Right and bottom edges are outside: a width of 100 accepts 0 to 99.
bool UView::hitTest(const UPoint& p) { return p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight(); }

// These three climb to the top, where null or false stands for a view outside any window. A window
// therefore has to answer for itself.
UWindow* UView::getWindow() { return parent ? parent->getWindow() : nullptr; }
UView* UView::getWindowView() { return parent ? parent->getWindowView() : nullptr; }
bool UView::isAttached() { return parent && parent->isAttached(); }

void UView::setPort(UDrawDevice* port)
{
    // The new port is held before the old one is released, so setting the same port again can't
    // free it.
    if (port)
        port->addRef();
    if (ownPort)
        ownPort->release();
    ownPort = port;
}

// Finds the nearest port up the tree and adds up the offsets on the way; the view that owns it
// adds none. The port comes with a reference that the caller must release.
UDrawDevice* UView::getPort(UPoint& offset)
{
    if (ownPort) {
        ownPort->addRef();
        return ownPort;
    }
    if (!parent)
        return nullptr;
    offset.x += size.left + client.left;
    offset.y += size.top + client.top;
    return parent->getPort(offset);
}

// Adds to p instead of setting it, so a caller who wants the view's origin starts from 0,0. The
// result is the origin of the client area, not of the frame.
bool UView::addWindowOffset(UPoint& p)
{
    if (parent)
        parent->addWindowOffset(p);
    p.x += size.left + client.left;
    p.y += size.top + client.top;
    return true;
}

// Has to be called while the views are still linked and visible; hidden sub views were already
// told when they were hidden.
bool UView::removed(UView*)
{
    if (subViews.empty())
        return false;
    for (UView* s : std::vector<UView*>(subViews))
        if (s->isVisible())
            s->removed(this);
    return true;
}

bool UView::attached(UView*)
{
    if (subViews.empty())
        return false;
    for (UView* s : std::vector<UView*>(subViews))
        if (s->isVisible())
            s->attached(this);
    return true;
}

// Counts the ancestors, so a topmost view has depth 0. Stored view states are checked against it.
int32_t UView::getDepth() const
{
    int32_t d = 0;
    for (UView* p = parent; p; p = p->parent)
        ++d;
    return d;
}

bool UView::isDescendantOf(const UView* ancestor) const
{
    for (UView* p = parent; p; p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// Compares with isEqual(), not by address, and the first match counts.
int32_t UView::indexOfSubView(const UView* view) const
{
    if (!view)
        return -1;
    for (size_t i = 0; i < subViews.size(); ++i)
        if (subViews[i]->isEqual(view))
            return int32_t(i);
    return -1;
}

UPoint& UView::localToParent(UPoint& p) const
{
    p.x += size.left + client.left;
    p.y += size.top + client.top;
    return p;
}

UPoint& UView::parentToLocal(UPoint& p) const
{
    p.x -= size.left + client.left;
    p.y -= size.top + client.top;
    return p;
}

UPoint& UView::localToWindow(UPoint& p)
{
    UPoint o;
    addWindowOffset(o);
    p.x += o.x;
    p.y += o.y;
    return p;
}

UPoint& UView::windowToLocal(UPoint& p)
{
    UPoint o;
    addWindowOffset(o);
    p.x -= o.x;
    p.y -= o.y;
    return p;
}

UPoint& UView::getScreenPosition(UPoint& p)
{
    localToWindow(p);
    UWindow* window = getWindow();
    // Without a native window the point stays in window coordinates.
    if (window && window->getHandle()) {
        const platform::IPoint s = platform::clientToScreen(window->getHandle(), {p.x, p.y});
        p = UPoint(s.x, s.y);
    }
    return p;
}

// Only shifts are involved, so it is enough to find where the local 0,0 lies on the screen and
// subtract that.
UPoint& UView::screenToLocal(UPoint& p)
{
    UPoint origin;
    getScreenPosition(origin);
    p.x -= origin.x;
    p.y -= origin.y;
    return p;
}

UPoint& UView::getMousePosition(UPoint& p)
{
    const platform::IPoint cursor = platform::getCursorPos();
    p = UPoint(cursor.x, cursor.y);
    return screenToLocal(p);
}

UPoint& UView::windowToFrame(UPoint& p)
{
    windowToLocal(p);
    // The frame's corner lies before the client area: with client at (2,2), the local point (0,0)
    // is (2,2) in the frame.
    p.x += client.left;
    p.y += client.top;
    return p;
}

bool UView::getVisibleRect(URect& out)
{
    // The client area clipped by every ancestor's, in this view's local coordinates.
    URect r(0, 0, getWidth(), getHeight());
    // Window coordinates are the common ground on which this area and those of the ancestors can
    // be intersected. A view of width 40 at x = 80 in a parent of width 100 is cut from 80..120 to
    // 80..100, which shifts back to 0..20.
    UPoint o;
    addWindowOffset(o);
    r.offset(o.x, o.y);
    for (UView* a = parent; a; a = a->parent) {
        UPoint ao;
        a->addWindowOffset(ao);
        URect ac(ao.x, ao.y, ao.x + a->getWidth(), ao.y + a->getHeight());
        r.intersect(ac);
    }
    r.offset(-o.x, -o.y);
    out = r;
    return !r.isEmpty();
}

bool UView::getVisibleFrame(URect& out)
{
    URect r(0, 0, size.getWidth(), size.getHeight());
    UPoint o;
    addWindowOffset(o);
    // Steps back from the client origin to the frame's, so the result is in frame coordinates and
    // includes the border.
    o.x -= client.left;
    o.y -= client.top;
    r.offset(o.x, o.y);
    for (UView* a = parent; a; a = a->parent) {
        UPoint ao;
        a->addWindowOffset(ao);
        r.intersect(URect(ao.x, ao.y, ao.x + a->getWidth(), ao.y + a->getHeight()));
    }
    r.offset(-o.x, -o.y);
    out = r;
    return !r.isEmpty();
}

bool UView::drawNow()
{
    URect r;
    // Nothing in sight counts as drawn.
    if (!getVisibleRect(r))
        return true;
    return drawRect(r);
}

// ---------------------------------------------------------------------------
// Searching the tree

bool UView::canFocusNow(UView* view, void*)
{
    // The rectangle itself is not used; what matters is whether the ancestors leave any part of
    // the view in sight.
    URect visible;
    return view->isFocusable() && view->isVisible() && !(view->flags & kDisabled) && view->getVisibleRect(visible);
}

bool UView::isSameView(UView* view, void* other) { return view == other; }

bool UView::isOfClass(UView* view, void* className)
{
    return className && view->isTypeOf(static_cast<const char*>(className));
}

// Tests the view itself, then its descendants, a parent before its children. Without a container
// the first match is returned. With one, all matches are collected and the answer is null even
// when there were some.
UView* UView::findView(UView* view, Predicate p, void* data, CmContainer* container, bool deep)
{
    if (!view)
        return nullptr;
    if (p(view, data)) {
        if (!container)
            return view;
        container->add(view);
    }
    if (deep)
        for (UView* s : std::vector<UView*>(view->subViews))
            if (UView* found = findView(s, p, data, container, true))
                return found;
    return nullptr;
}

// Like findView(), but leaves out this view itself and returns the first match only.
UView* UView::findSubView(Predicate p, void* data, bool deep)
{
    for (UView* s : std::vector<UView*>(subViews)) {
        if (p(s, data))
            return s;
        if (deep)
            if (UView* found = s->findSubView(p, data, true))
                return found;
    }
    return nullptr;
}

UView* UView::findFirstSubView(Predicate p, void* data)
{
    for (UView* s : subViews)
        if (p(s, data))
            return s;
    return nullptr;
}

UView* UView::findLastSubView(Predicate p, void* data)
{
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it)
        if (p(*it, data))
            return *it;
    return nullptr;
}

// Searches towards the front, starting behind the given view in the list. Null, or a view that is
// not a direct sub view, yields null.
UView* UView::findNextSubView(Predicate p, void* data, UView* after)
{
    auto it = std::find(subViews.begin(), subViews.end(), after);
    if (!after || it == subViews.end())
        return nullptr;
    for (++it; it != subViews.end(); ++it)
        if (p(*it, data))
            return *it;
    return nullptr;
}

UView* UView::findPreviousSubView(Predicate p, void* data, UView* before)
{
    auto it = std::find(subViews.begin(), subViews.end(), before);
    if (!before || it == subViews.end())
        return nullptr;
    while (it != subViews.begin()) {
        // Stepping back before the test keeps the given view itself out of the search.
        --it;
        if (p(*it, data))
            return *it;
    }
    return nullptr;
}

UView* UView::getNextSubView(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (!view || it == subViews.end() || it + 1 == subViews.end())
        return nullptr;
    return *(it + 1);
}

UView* UView::getPreviousSubView(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (!view || it == subViews.end() || it == subViews.begin())
        return nullptr;
    return *(it - 1);
}

// Lists descendants before the view that holds them. With A (holding A1, A2) and B, forward gives
// A1, A2, A, B and backward gives B, A2, A1, A. The second is not the first reversed: in both, a
// view follows its own descendants.
void UView::descendantOrder(std::vector<UView*>& out, bool forward) const
{
    auto visit = [&out, forward](UView* s) {
        s->descendantOrder(out, forward);
        out.push_back(s);
    };
    if (forward)
        for (UView* s : subViews)
            visit(s);
    else
        for (auto it = subViews.rbegin(); it != subViews.rend(); ++it)
            visit(*it);
}

UView* UView::findFirstDescendant(Predicate p, void* data)
{
    std::vector<UView*> order;
    descendantOrder(order, true);
    for (UView* v : order)
        if (p(v, data))
            return v;
    return nullptr;
}

UView* UView::findLastDescendant(Predicate p, void* data)
{
    std::vector<UView*> order;
    descendantOrder(order, false);
    for (UView* v : order)
        if (p(v, data))
            return v;
    return nullptr;
}

UView* UView::findNextDescendant(Predicate p, void* data, UView* current)
{
    std::vector<UView*> order;
    descendantOrder(order, true);
    // A view's descendants come before it in both orders: what follows it never holds them.
    auto it = std::find(order.begin(), order.end(), current);
    if (!current || it == order.end())
        return nullptr;
    for (++it; it != order.end(); ++it)
        if (p(*it, data))
            return *it;
    return nullptr;
}

UView* UView::findPreviousDescendant(Predicate p, void* data, UView* current)
{
    std::vector<UView*> order;
    // Previous means next in the backward order: from B it leads to the descendants of the view
    // before it, and then to that view.
    descendantOrder(order, false);
    auto it = std::find(order.begin(), order.end(), current);
    if (!current || it == order.end())
        return nullptr;
    for (++it; it != order.end(); ++it)
        if (p(*it, data))
            return *it;
    return nullptr;
}

// Adds this view without testing the point; that is up to the caller. Then follow the visible sub
// views under the point, back to front, each with its own subtree when deep.
void UView::collectViewsAt(const UPoint& p, CmContainer* container, bool deep)
{
    if (!container)
        return;
    container->add(this);
    for (UView* s : std::vector<UView*>(subViews)) {
        if (!s->isVisible() || !s->size.contains(p))
            continue;
        if (deep)
            s->collectViewsAt(UPoint(p.x - s->size.left - s->client.left, p.y - s->size.top - s->client.top),
                              container, true);
        else
            container->add(s);
    }
}

void UView::collectViewsOfClass(const char* className, CmContainer* container, bool deep)
{
    if (!container || !className)
        return;
    for (UView* s : std::vector<UView*>(subViews)) {
        // findView() only fills the container here, and the cast is harmless because isOfClass()
        // merely reads the name.
        if (deep)
            findView(s, isOfClass, const_cast<char*>(className), container, true);
        else if (s->isTypeOf(className))
            container->add(s);
    }
}

void UView::setControlsState(bool enable)
{
    for (UView* s : std::vector<UView*>(subViews)) {
        // The descent ends at a control: whatever lies inside it is left to its own enable().
        if (s->isTypeOf("UControl"))
            static_cast<UControl*>(s)->enable(enable);
        else
            s->setControlsState(enable);
    }
}

// ---------------------------------------------------------------------------
// Rows and columns

namespace {

// Such a view gives way by stretching or shrinking, not by moving.
bool attachedToBothEdges(UView* v, bool vertical)
{
    uint32_t both = vertical ? (UView::kAttachTop | UView::kAttachBottom) : (UView::kAttachLeft | UView::kAttachRight);
    return (v->getFlags() & both) == both;
}

// Whether q lies entirely beyond n, seen from the view (touching counts).
bool liesBeyond(const URect& q, const URect& n, bool vertical, bool after)
{
    if (vertical)
        return after ? q.top >= n.bottom : q.bottom <= n.top;
    return after ? q.left >= n.right : q.right <= n.left;
}

std::vector<UView*> listed(CmDLinkedList& list)
{
    std::vector<UView*> out;
    for (int32_t i = 0, n = list.count(); i < n; ++i)
        out.push_back(static_cast<UView*>(list.at(i)));
    return out;
}

} // namespace

// Lists the sub views that share the view's column (vertical) or row and start no earlier than it,
// or for the other direction end no later, nearest first. The view need not be a sub view yet. The
// answer is whether any sub view overlaps it, listed or not.
bool UView::collectNeighbours(UView* view, CmDLinkedList& list, int32_t direction)
{
    if (!view)
        return false;
    bool vertical = direction & kLayoutVertical, after = direction & kLayoutAfter;
    const URect& r = view->size;
    bool meets = false;
    std::vector<UView*> found;
    for (UView* q : subViews) {
        if (q == view)
            continue;
        const URect& o = q->size;
        if (o.intersects(r))
            meets = true;
        if (vertical) {
            // Touching edges count as sharing the column, so a view right beside it is listed too.
            if (!(r.left <= o.right && o.left <= r.right))
                continue;
            if (after ? o.top < r.top : o.bottom > r.bottom)
                continue;
        } else {
            if (!(r.top <= o.bottom && o.top <= r.bottom))
                continue;
            if (after ? o.left < r.left : o.right > r.right)
                continue;
        }
        found.push_back(q);
    }
    // Nearest first; equal edges keep their list order.
    auto edge = [vertical, after](UView* v) {
        const URect& o = v->size;
        // Negated for the backward direction, so that one ascending sort serves both: bottoms of
        // 40 and 90 become -40 and -90, and 90, the nearer one, comes first.
        return vertical ? (after ? o.top : -o.bottom) : (after ? o.left : -o.right);
    };
    std::stable_sort(found.begin(), found.end(), [&](UView* a, UView* b) { return edge(a) < edge(b); });
    for (UView* v : found)
        list.add(v);
    return meets;
}

// Makes room before adding. With a height of 20 and spacing 5 the neighbours below give way by 25:
// a fixed one at 0..30 moves to 25..55, and one at 30..100 attached at top and bottom shrinks to
// 55..100. If nothing overlaps, the view is simply added.
bool UView::addViewLaidOut(UView* view, int32_t spacing, int32_t direction)
{
    if (!view)
        return false;
    if (subViews.empty())
        return addView(view);
    CmDLinkedList list;
    if (!collectNeighbours(view, list, direction))
        return addView(view);
    bool vertical = direction & kLayoutVertical, after = direction & kLayoutAfter;
    URect r = view->size;
    if (vertical)
        (after ? r.bottom += spacing : r.top -= spacing);
    else
        (after ? r.right += spacing : r.left -= spacing);
    int32_t h = vertical ? r.getHeight() : r.getWidth();
    std::vector<UView*> waiting = listed(list);
    for (size_t i = 0; i < waiting.size(); ++i) {
        UView* n = waiting[i];
        URect nr = n->size;
        if (attachedToBothEdges(n, vertical)) {
            if (vertical)
                (after ? nr.top += h : nr.bottom -= h);
            else
                (after ? nr.left += h : nr.right -= h);
            const URect& old = n->size;
            // The shrinking view absorbs the shift, so views beyond it stay put and leave the
            // queue. The comparison needs the places before the move, hence it comes ahead of
            // resizeChild(). Only entries after i are erased, which keeps the index valid.
            waiting.erase(std::remove_if(waiting.begin() + i + 1, waiting.end(),
                                         [&](UView* q) { return liesBeyond(q->size, old, vertical, after); }),
                          waiting.end());
        } else {
            int32_t d = after ? h : -h;
            nr.offset(vertical ? 0 : d, vertical ? d : 0);
        }
        if (nr != n->size)
            resizeChild(n, nr, true);
    }
    addView(view);
    return true;
}

// Closes the space that addViewLaidOut() opened, with the signs reversed. As with removeView(),
// the reference goes back to the caller.
bool UView::removeViewLaidOut(UView* view, int32_t, int32_t direction)
{
    if (!view)
        return false;
    CmDLinkedList list;
    collectNeighbours(view, list, direction);
    std::vector<UView*> waiting = listed(list);
    if (waiting.empty())
        return removeView(view);
    bool vertical = direction & kLayoutVertical, after = direction & kLayoutAfter;
    const URect r = view->size;
    // A copy, because the loop resizes this very neighbour.
    const URect f = waiting.front()->size;
    // The shift reaches from the view's edge to that of its nearest neighbour and so includes the
    // spacing: a view at 0..20 with the next at 25 gives 25.
    int32_t g = vertical ? (after ? f.top - r.top : r.bottom - f.bottom) : (after ? f.left - r.left : r.right - f.right);
    for (size_t i = 0; i < waiting.size(); ++i) {
        UView* n = waiting[i];
        URect nr = n->size;
        if (attachedToBothEdges(n, vertical)) {
            if (vertical)
                (after ? nr.top -= g : nr.bottom += g);
            else
                (after ? nr.left -= g : nr.right += g);
            const URect& old = n->size;
            waiting.erase(std::remove_if(waiting.begin() + i + 1, waiting.end(),
                                         [&](UView* q) { return liesBeyond(q->size, old, vertical, after); }),
                          waiting.end());
        } else {
            int32_t d = after ? -g : g;
            nr.offset(vertical ? 0 : d, vertical ? d : 0);
        }
        if (nr != n->size)
            resizeChild(n, nr, true);
    }
    removeView(view);
    return true;
}

// ---------------------------------------------------------------------------
// State of marked views

void UView::collectMarked(std::vector<UView*>& out) const
{
    // Breadth-first: each sub-view list in turn, its views' own lists queued behind it.
    std::vector<const std::vector<UView*>*> queue{&subViews};
    // Runs by index because the queue grows during the walk, which would invalidate iterators.
    for (size_t i = 0; i < queue.size(); ++i)
        for (UView* v : *queue[i]) {
            if (v->flags & kKeepState)
                out.push_back(v);
            if (!v->subViews.empty())
                queue.push_back(&v->subViews);
        }
}

// Stores the frame and one entry for each marked descendant. The entries carry no names:
// restoreViewState() pairs them by position, so their order must stay that of collectMarked().
bool UView::storeViewState(FAttributes& a)
{
    if (subViews.empty())
        return true;
    URect frame = size;
    a.storeMember("FrameRect", &frame);
    std::vector<UView*> marked;
    collectMarked(marked);
    for (UView* v : marked) {
        auto* entry = new FAttributes;
        v->storeAttributes(*entry);
        entry->setInt("View Depth", v->getDepth());
        a.addToSubList("SubViews", entry);
    }
    return true;
}

// Fails only when no frame was stored; entries that don't fit the present tree are passed over
// without an error.
bool UView::restoreViewState(FAttributes& a)
{
    if (subViews.empty())
        return true;
    URect stored;
    if (!a.restoreMember("FrameRect", &stored))
        return false;
    bool resized = false;
    URect present = size;
    if (stored != size) {
        // The views are restored at the size they were stored at, then follow
        // the container back to its present size by their attachments.
        setSize(stored, false);
        resized = true;
    }
    std::vector<UView*> marked;
    collectMarked(marked);
    // A different number of marked views means that the tree has changed, and pairing by position
    // would give views the state of others.
    if (int32_t(marked.size()) == a.countListItems("SubViews")) {
        a.resetListCursor("SubViews");
        for (UView* v : marked) {
            FAttributes* entry = a.nextFromSubList("SubViews");
            if (!entry)
                continue;
            int32_t depth = 0;
            // An entry without a depth is accepted. A wrong depth ends the pairing, as the entries
            // after it can't be relied on either.
            bool mismatch = entry->getInt32("View Depth", depth) && depth != v->getDepth();
            if (!mismatch)
                v->restoreAttributes(*entry);
            entry->release();
            if (mismatch)
                break;
        }
        a.resetListCursor("SubViews");
    }
    if (resized)
        setSize(present, false);
    return true;
}

// ---------------------------------------------------------------------------
// Scrolling into sight

namespace {

// One axis: brings [r0, r1) into [v0, v1) by the scroll value. -1 when a rate
// limit refused the step, 1 when the value changed, else 0.
int32_t scrollAxis(IScrollViewAccess& access, bool vertical, int32_t r0, int32_t r1, int32_t v0, int32_t v1)
{
    UValue* value = access.getScrollValue(vertical);
    if (!value)
        return 0;
    bool outside = r0 < v0 || r1 > v1;
    // A rectangle that already fills the whole visible range is left alone; scrolling could show
    // no more of it.
    bool covers = r0 <= v0 && v0 <= v1 && v1 <= r1;
    if (!outside || covers)
        return 0;
    int32_t unit = access.getScrollUnit(vertical);
    int32_t oldValue = value->getValue();
    // With a unit the scroll value counts in steps, so it is turned into a distance first and back
    // again below.
    int32_t old = unit > 0 ? oldValue * unit : oldValue;
    int32_t distance, position;
    // A rectangle that starts too early, or is too long to fit, is aligned at its start, any other
    // at its end. With 0..100 visible and the scroll position at 40, 130..150 lies 50 too far and
    // leads to 90, while -30..10 leads back to 10.
    if (r0 < v0 || r1 - r0 > v1 - v0) {
        distance = v0 - r0;
        position = old - distance;
    } else {
        distance = r1 - v1;
        position = old + distance;
    }
    if (unit > 0)
        position /= unit;
    if (!access.stepScrollValue(vertical, float(distance) / 50.0f, position > oldValue ? 2 : 1, position))
        return -1;
    value->getIValue2()->setValue(position);
    // Read back, so a request that leaves the value as it was counts as no change.
    return value->getValue() != oldValue ? 1 : 0;
}

} // namespace

bool UView::makeRectVisible(const URect& rect, bool local)
{
    URect r = rect;
    // A rectangle that is not local is taken as window coordinates.
    if (!local) {
        UPoint o;
        addWindowOffset(o);
        r.offset(-o.x, -o.y);
    }
    int32_t passed = 0;
    UView* scroller = nullptr;
    for (UView* a = parent; a; a = a->parent) {
        ++passed;
        if (a->isTypeOf("UScrollView")) {
            scroller = a;
            break;
        }
    }
    if (!scroller)
        return false;
    // Each call climbs one level, so the count falls until the scroll view is near enough.
    if (passed > 2) {
        // Farther up: the parent scrolls its own rectangle around this one.
        r.offset(size.left + client.left, size.top + client.top);
        return parent->makeRectVisible(r, true);
    }
    auto* access = dynamic_cast<IScrollViewAccess*>(scroller);
    if (!access)
        return false;
    // What the ancestors leave visible, in this view's coordinates. Not
    // clipped to the view itself: a view wholly out of sight has no visible
    // part to measure from, yet must scroll into sight.
    UPoint o;
    addWindowOffset(o);
    URect v(-30000, -30000, 30000, 30000);
    for (UView* a = parent; a; a = a->parent) {
        UPoint ao;
        a->addWindowOffset(ao);
        // Each ancestor's client area is shifted by this view's origin, so it can be compared
        // directly with r.
        v.intersect(URect(ao.x - o.x, ao.y - o.y, ao.x - o.x + a->getWidth(), ao.y - o.y + a->getHeight()));
    }
    // Vertical comes first; when its step is refused, the horizontal one is not tried.
    int32_t vertical = scrollAxis(*access, true, r.top, r.bottom, v.top, v.bottom);
    if (vertical < 0)
        return false;
    int32_t horizontal = scrollAxis(*access, false, r.left, r.right, v.left, v.right);
    if (horizontal < 0)
        return false;
    bool scrolled = vertical > 0 || horizontal > 0;
    // When views draw directly, the controller gets a turn after each scroll.
    if (scrolled && !isOffscreenDrawn())
        if (UController* controller = UController::getInstance())
            controller->yield();
    return scrolled;
}
