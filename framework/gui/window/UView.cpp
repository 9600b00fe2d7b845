#include "framework/gui/window/UView.h"

#include <algorithm>

#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UDrawPort.h"

UView::ControllerHooks UView::hooks;

namespace {

URect offsetCopy(URect r, int32_t dx, int32_t dy)
{
    r.offset(dx, dy);
    return r;
}

} // namespace

UView::UView() = default;

UView::UView(const URect& r, const FString& n) : client(0, 0, r.getWidth(), r.getHeight()), size(r), name(n) {}

UView::UView(const UView& other)
    : CmObject(other), flags(other.flags), client(other.client), size(other.size), name(other.name),
      tooltip(other.tooltip)
{
}

UView::~UView()
{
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
    changed(kDestroyed);
}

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
    for (UView* sub : std::vector<UView*>(subViews)) {
        if (!(sub->flags & kVisible))
            continue;
        URect r;
        if (!update.getIntersection(sub->size, r) || r.isEmpty())
            continue;
        r.offset(-sub->size.left, -sub->size.top);
        drawSubView(sub, r);
    }
    return true;
}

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

bool UView::onActivate(bool active)
{
    if (flags & kDisabled)
        return false;
    for (auto it = subViews.rbegin(); it != subViews.rend(); ++it)
        (*it)->onActivate(active);
    return true;
}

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
    if (isOffscreenDrawn())
        return invalidateRect(r);
    UDrawPort port(this);
    port.eraseRect(r);
    draw(r);
    return true;
}

bool UView::isOffscreenDrawn() { return parent ? parent->isOffscreenDrawn() : true; }

bool UView::isVisible() { return (flags & kVisible) && parent && parent->isVisible(); }

bool UView::show()
{
    if (flags & kVisible)
        return true;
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
    if (isAttached())
        removed(parent);
    flags &= ~kVisible;
    invalidateInParent();
    return true;
}

const UBrush& UView::getBackground()
{
    if (parent)
        return parent->getBackground();
    static UBrush windowBack(UColor::standard(17));
    return windowBack;
}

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
        if (s->isVisible() && !(s->flags & kDisabled) && s->hitTest(local) && s->onMouseUp(local))
            return true;
    }
    return false;
}

void UView::setEnabled(bool enable)
{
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
    return false;
}

void UView::showFocus(bool) {}

bool UView::insertView(int32_t index, UView* view)
{
    if (!view || index < 0 || index > int32_t(subViews.size()))
        return false;
    subViews.insert(subViews.begin() + index, view);
    view->parent = this;
    view->updateClientRect();
    if (isVisible()) {
        view->attached(this);
        invalidateRect(view->size);
    }
    return true;
}

bool UView::removeView(UView* view)
{
    auto it = std::find(subViews.begin(), subViews.end(), view);
    if (!view || it == subViews.end())
        return false;
    if (isVisible()) {
        view->removed(this);
        invalidateRect(view->size);
    }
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

bool UView::containsView(UView* view)
{
    for (UView* s : subViews)
        if (s == view || s->containsView(view))
            return true;
    return false;
}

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

bool UView::setSize(const URect& r, bool invalidate)
{
    if (r == size)
        return true;
    URect oldClient = client;
    URect old = size;
    if (parent && invalidate) {
        if (r.left == old.left && r.top == old.top) {
            int32_t rightBorder = old.getWidth() - client.right, bottomBorder = old.getHeight() - client.bottom;
            URect a(std::min(old.right, r.right), old.top, std::max(old.right, r.right), std::max(old.bottom, r.bottom));
            URect b(old.left, std::min(old.bottom, r.bottom), std::min(old.right, r.right), std::max(old.bottom, r.bottom));
            if (!a.isEmpty()) {
                a.left -= rightBorder + 1;
                parent->invalidateRect(a);
            }
            if (!b.isEmpty()) {
                b.top -= bottomBorder + 1;
                parent->invalidateRect(b);
            }
        } else {
            parent->invalidateRect(old);
            parent->invalidateRect(r);
        }
    }
    size = r;
    updateClientRect();
    resizeSubViews(oldClient);
    if (r.left != old.left || r.top != old.top)
        positionChanged();
    return true;
}

bool UView::positionChanged()
{
    for (UView* s : subViews)
        s->positionChanged();
    return true;
}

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

bool UView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    if (child)
        child->setSize(r, invalidate);
    return true;
}

void UView::autoSize(int32_t h, int32_t v)
{
    if (subViews.empty())
        return;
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

bool UView::hitTest(const UPoint& p) { return p.x >= 0 && p.x < getWidth() && p.y >= 0 && p.y < getHeight(); }

UWindow* UView::getWindow() { return parent ? parent->getWindow() : nullptr; }
UView* UView::getWindowView() { return parent ? parent->getWindowView() : nullptr; }
bool UView::isAttached() { return parent && parent->isAttached(); }

void UView::setPort(UDrawDevice* port)
{
    if (port)
        port->addRef();
    if (ownPort)
        ownPort->release();
    ownPort = port;
}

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

bool UView::addWindowOffset(UPoint& p)
{
    if (parent)
        parent->addWindowOffset(p);
    p.x += size.left + client.left;
    p.y += size.top + client.top;
    return true;
}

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

UPoint& UView::windowToFrame(UPoint& p)
{
    windowToLocal(p);
    p.x += client.left;
    p.y += client.top;
    return p;
}

bool UView::getVisibleRect(URect& out)
{
    // The client area clipped by every ancestor's, in this view's local coordinates.
    URect r(0, 0, getWidth(), getHeight());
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
    if (!getVisibleRect(r))
        return true;
    return drawRect(r);
}
