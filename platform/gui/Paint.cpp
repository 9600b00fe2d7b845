// Painting: update regions, paint and direct drawing into the backing store, scrolling.
#include "platform/gui/WindowSystem.h"

#include <algorithm>

namespace platform {
using namespace detail;

namespace detail {

namespace {
// Tracks what each window still has to draw and hands out clipped device contexts onto the
// top-level window's backing bitmap, which its children share; a frame the window draws itself has
// a bitmap of its own. Invalidation gathers client-relative regions in update and marks erasing
// and frames. findPaint picks a window with a non-empty update, and its WM_PAINT handler calls
// beginPaint, which takes over region and marks, then endPaint, which flushes the touched pixels
// to X and frees the context. Contexts from getDC and getWindowDC stand outside this cycle and go
// back through releaseDC.
Region clippedByParents(const WindowObject* w, Region r, IPoint o)
{
    if (w->style & WS_CLIPCHILDREN)
        for (WindowObject* c : w->children)
            if (c->style & WS_VISIBLE)
                r.subtract(coveredRegion(c, offsetRect(c->rect, o.x, o.y)));
    for (const WindowObject* c = w; c->parent; c = c->parent) {
        const WindowObject* p = c->parent;
        IPoint po = originInTop(p);
        r.intersect(Region(IRect{po.x, po.y, po.x + clientWidth(p), po.y + clientHeight(p)}));
        // Nothing of a child shows outside its outline.
        if (c->shaped)
            r.intersect(coveredRegion(c, offsetRect(c->rect, po.x, po.y)));
        if (c->style & WS_CLIPSIBLINGS)
            for (WindowObject* s : p->children) {
                // Children are kept front first, so only the siblings before c can cover it.
                if (s == c)
                    break;
                if (s->style & WS_VISIBLE)
                    r.subtract(coveredRegion(s, offsetRect(s->rect, po.x, po.y)));
            }
    }
    return r;
}
} // namespace

// The result is in the top-level window's coordinates, not the window's own, so it must be shifted
// by originInTop before it is combined with update or a client rectangle.
Region visibleRegion(const WindowObject* w)
{
    if (!shown(w))
        return {};
    IPoint o = originInTop(w);
    return clippedByParents(w, Region(IRect{o.x, o.y, o.x + clientWidth(w), o.y + clientHeight(w)}), o);
}

Region visibleOuterRegion(const WindowObject* w)
{
    if (!shown(w))
        return {};
    IPoint o = originInTop(w);
    // The client's origin less the inset is the outer corner: origin (50, 40), a 100 by 20 client
    // and an inset of 2 all round give (48, 38) to (152, 62).
    IRect outer{o.x - w->inset.left, o.y - w->inset.top, o.x + clientWidth(w) + w->inset.right,
                o.y + clientHeight(w) + w->inset.bottom};
    return clippedByParents(w, Region(outer), o);
}

void invalidateInParent(WindowObject* w, IRect rectInParent)
{
    if (!w->parent)
        return;
    invalidateArea(w->parent, Region(rectInParent), true);
    if (!(w->parent->style & WS_CLIPCHILDREN))
        return; // the parent's invalidation reached the siblings already
    // Siblings it uncovers are drawn again (a framed one with its frame).
    for (WindowObject* s : w->parent->children) {
        if (s == w || !(s->style & WS_VISIBLE) || intersect(s->rect, rectInParent).empty())
            continue;
        // A framed sibling is drawn again whole, since the shift below allows for its rectangle's
        // corner but not for its inset.
        if (s->inset != IRect{}) {
            invalidateArea(s, Region(IRect{0, 0, clientWidth(s), clientHeight(s)}), true);
            continue;
        }
        // From the parent's coordinates to the sibling's: a sibling at (30, 10) to (90, 50) hit by
        // (20, 0) to (60, 40) gets (0, 0) to (30, 30).
        Region part(intersect(s->rect, rectInParent));
        part.offset(-s->rect.left, -s->rect.top);
        invalidateArea(s, part, true);
    }
}

void invalidateArea(WindowObject* w, const Region& areaIn, bool erase)
{
    Region area = Region::combine(areaIn, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), Region::Op::And);
    // A framed child's frame (or a window's own frame) is drawn again with every erasing invalidation of it.
    if (erase && (w->parent || w->ownFrame) && w->inset != IRect{})
        w->framePending = true;
    // Tested after the frame mark is set, so an erasing invalidation that misses the client still
    // has the frame drawn with the next beginPaint.
    if (area.empty())
        return;
    w->update.unite(area);
    // fetch looks for windows to paint only when this count has changed since its last fruitless
    // look; without the step the new region could wait unseen.
    ++sys().paintChanges;
    if (erase)
        w->erasePending = true;
    if (!(w->style & WS_CLIPCHILDREN))
        for (WindowObject* c : w->children) {
            if (!(c->style & WS_VISIBLE) || !area.intersects(c->rect))
                continue;
            if (c->inset != IRect{} && erase)
                c->framePending = true;
            Region part = Region::combine(area, Region(c->rect), Region::Op::And);
            // A child's rectangle includes its frame, so the inset comes off too: with the child
            // at (10, 10) and an inset of 2, the parent's pixel (15, 15) is the child's (3, 3).
            part.offset(-c->rect.left - c->inset.left, -c->rect.top - c->inset.top);
            invalidateArea(c, part, erase);
        }
}

// The first shown window with something to paint: parents before children, front windows first.
WindowObject* findPaint(WindowObject* w, WindowObject* filter)
{
    // A hidden window ends the search for its whole subtree, whatever its children have pending.
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (!w->update.empty() && (!filter || filter == w))
        return w;
    for (WindowObject* c : w->children)
        if (WindowObject* f = findPaint(c, filter))
            return f;
    return nullptr;
}

} // namespace detail

// ---- painting ------------------------------------------------------------------

bool invalidateRect(WindowHandle w, const IRect* rect, bool erase)
{
    if (!alive(w))
        return false;
    invalidateArea(w, Region(rect ? *rect : IRect{0, 0, clientWidth(w), clientHeight(w)}), erase);
    return true;
}

bool invalidateRegion(WindowHandle w, const Region& region, bool erase)
{
    if (!alive(w))
        return false;
    invalidateArea(w, region, erase);
    return true;
}

bool validateRect(WindowHandle w, const IRect* rect)
{
    if (!alive(w))
        return false;
    if (rect)
        w->update.subtract(Region(*rect));
    else
        w->update = Region();
    // The erase mark covers the whole update region, so it stays until nothing of that region is
    // left.
    if (w->update.empty())
        w->erasePending = false;
    return true;
}

bool getUpdateRect(WindowHandle w, IRect& rect)
{
    if (!alive(w))
        return false;
    // One rectangle around all pending parts: (0, 0, 10, 10) and (50, 50, 60, 60) give (0, 0, 60,
    // 60). The region itself stays pending.
    rect = w->update.bounds();
    return !w->update.empty();
}

bool updateWindow(WindowHandle w)
{
    if (!alive(w))
        return false;
    // The search starts again after each message because a handler may invalidate more.
    // dispatchMessage validates a window whose handler did not paint, or the same one would be
    // found forever.
    for (;;) {
        WindowObject* p = findPaint(w, nullptr);
        if (!p) {
            WindowObject* top = topOf(w);
            if (top->xMapPending && !findPaint(top, nullptr))
                xb::mapPainted(top);
            return true;
        }
        Message m;
        m.window = p;
        m.message = WM_PAINT;
        dispatchMessage(m);
    }
}

DeviceContext* beginPaint(WindowHandle w, PaintStruct& ps)
{
    ps = PaintStruct{};
    if (!alive(w))
        return nullptr;
    if (w->framePending) {
        // Cleared before the message goes out, so that an invalidation made by the handler marks
        // the frame again.
        w->framePending = false;
        if ((w->parent || w->ownFrame) && w->inset != IRect{})
            sendMessage(w, WM_NCPAINT, 1, 0);
        if (!alive(w))
            return nullptr;
    }
    WindowObject* top = topOf(w);
    IPoint o = originInTop(w);
    Region update = w->update;
    bool erase = w->erasePending;
    // Region and mark are taken before WM_ERASEBKGND is sent: what a handler invalidates from here
    // on counts for the next paint instead of being wiped.
    w->update = Region();
    w->erasePending = false;
    update.offset(o.x, o.y);
    Region clip = Region::combine(visibleRegion(w), update, Region::Op::And);
    auto* dc = new DeviceContext(&top->backing);
    dc->setOrigin(o);
    dc->setSystemClip(&clip);
    ps.dc = dc;
    IRect b = clip.bounds();
    ps.paint = clip.empty() ? IRect{} : offsetRect(b, -o.x, -o.y);
    // ps.erase is true when the procedure answered 0, which leaves the background to the painter.
    if (erase)
        ps.erase = sendMessage(w, WM_ERASEBKGND, WParam(dc), 0) == 0;
    return dc;
}

bool endPaint(WindowHandle w, const PaintStruct& ps)
{
    if (!ps.dc)
        return false;
    // The window may have gone during its own painting; the context is freed all the same.
    if (alive(w)) {
        WindowObject* top = topOf(w);
        xb::flush(top, ps.dc->touchedBounds());
        // A window waiting to be mapped is mapped only once nothing in its whole tree has an
        // update left.
        if (top->xMapPending && !findPaint(top, nullptr))
            xb::mapPainted(top);
    }
    delete ps.dc;
    return true;
}

DeviceContext* getDC(WindowHandle w)
{
    if (!w) {
        System& s = sys();
        // When the root cannot be read, an earlier screen bitmap is kept; only an empty one is
        // created, at least 1024 by 768 and larger if a monitor reaches further right or down.
        if (!xb::readRoot(s.screen) && s.screen.empty()) {
            IRect r{0, 0, 1024, 768};
            for (const Monitor& m : getMonitors())
                r = {std::min(r.left, m.rect.left), std::min(r.top, m.rect.top), std::max(r.right, m.rect.right),
                     std::max(r.bottom, m.rect.bottom)};
            s.screen.create(r.right, r.bottom);
        }
        return new DeviceContext(&s.screen);
    }
    if (!alive(w))
        return nullptr;
    WindowObject* top = topOf(w);
    auto* dc = new DeviceContext(&top->backing);
    dc->setOrigin(originInTop(w));
    // The update region plays no part here: drawing reaches all that is visible and validates
    // nothing.
    Region clip = visibleRegion(w);
    dc->setSystemClip(&clip);
    return dc;
}

DeviceContext* getWindowDC(WindowHandle w)
{
    if (!alive(w))
        return nullptr;
    if (w->ownFrame) {
        // The frame's own pixels: the client area is the backing store's.
        auto* dc = new DeviceContext(&w->frameBacking);
        Region frame(w->frameBacking.bounds());
        // The client is cut out of the clip, so drawing with this context changes frame pixels
        // only.
        frame.subtract(Region(IRect{w->inset.left, w->inset.top, w->inset.left + clientWidth(w),
                                    w->inset.top + clientHeight(w)}));
        dc->setSystemClip(&frame);
        return dc;
    }
    WindowObject* top = topOf(w);
    auto* dc = new DeviceContext(&top->backing);
    IPoint o = originInTop(w);
    // Moves (0, 0) to the window's outer corner, so that a procedure can draw its frame from
    // there.
    dc->setOrigin({o.x - w->inset.left, o.y - w->inset.top});
    Region clip = w->parent ? visibleOuterRegion(w) : visibleRegion(w);
    dc->setSystemClip(&clip);
    return dc;
}

void releaseDC(WindowHandle w, DeviceContext* dc)
{
    if (!dc)
        return;
    if (!w) {
        if (dc->getTarget() == &sys().screen)
            xb::writeRoot(sys().screen, dc->touchedBounds());
        delete dc;
        return;
    }
    // The bitmap drawn into decides the flush, because a window with its own frame can have
    // contexts on either one. The window passed must be the one the context was got for.
    if (alive(w) && dc->getTarget() == &w->frameBacking)
        xb::flushFrame(w, dc->touchedBounds());
    else if (alive(w))
        xb::flush(topOf(w), dc->touchedBounds());
    delete dc;
}

Bitmap readScreenPixels()
{
    Bitmap copy;
    if (!xb::readRoot(copy))
        copy = sys().screen;
    return copy;
}

bool scrollWindow(WindowHandle w, int32_t dx, int32_t dy, const IRect* scrollRect, const IRect* clipRect,
                  Region* updateOut, uint32_t flags)
{
    if (!alive(w))
        return false;
    IRect client{0, 0, clientWidth(w), clientHeight(w)};
    IRect area = intersect(intersect(scrollRect ? *scrollRect : client, clipRect ? *clipRect : client), client);
    WindowObject* top = topOf(w);
    IPoint o = originInTop(w);
    Region visible = visibleRegion(w);
    visible.offset(-o.x, -o.y);
    Region areaVisible = Region::combine(visible, Region(area), Region::Op::And);
    // Pixels move only where both source and destination are on view; the rest is drawn anew.
    Region source = areaVisible;
    source.offset(dx, dy);
    Region moved = Region::combine(source, areaVisible, Region::Op::And);
    // Source and destination can overlap; reading from the bitmap being written would smear pixels
    // already moved.
    Bitmap copy = top->backing;
    for (const IRect& r : moved.rects())
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                top->backing.at(x + o.x, y + o.y) = copy.at(x - dx + o.x, y - dy + o.y);
    // With an area 100 wide and dx 10, the source shifts to 10 to 110, pixels land on 10 to 100,
    // and 0 to 10 is uncovered.
    Region uncovered = Region::combine(areaVisible, moved, Region::Op::Diff);
    // What was waiting to be painted moves with the pixels.
    Region pending = Region::combine(w->update, Region(area), Region::Op::And);
    if (!pending.empty()) {
        w->update.subtract(Region(area));
        pending.offset(dx, dy);
        // Pending parts pushed out of the scrolled area are dropped, as their pixels are no longer
        // there.
        pending.intersect(Region(area));
        w->update.unite(pending);
        ++sys().paintChanges;
    }
    if (flags & SW_SCROLLCHILDREN) {
        // A child that only touches the area moves as a whole, and no message tells it so.
        for (WindowObject* c : w->children)
            if (!intersect(c->rect, area).empty())
                c->rect = offsetRect(c->rect, dx, dy);
        followNativeChildren(top);
    }
    if (updateOut)
        *updateOut = uncovered;
    // Without SW_INVALIDATE nothing marks the uncovered strip, and drawing it is up to the caller,
    // who can get it through updateOut.
    if (flags & SW_INVALIDATE)
        invalidateArea(w, uncovered, flags & SW_ERASE);
    xb::flush(top, offsetRect(area, o.x, o.y));
    return true;
}

Bitmap readPixels(WindowHandle w)
{
    if (!alive(w))
        return {};
    WindowObject* top = topOf(w);
    IPoint o = originInTop(w);
    Bitmap out(clientWidth(w), clientHeight(w));
    for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x)
            if (x + o.x < top->backing.width() && y + o.y < top->backing.height())
                out.at(x, y) = top->backing.at(x + o.x, y + o.y);
    return out;
}

} // namespace platform
