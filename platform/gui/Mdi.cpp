/*
 * Runs document windows inside a client window: it keeps track of the active child, arranges and
 * resizes the children, and draws and hit-tests their frames. The state for each client lives in
 * the clients map from WM_NCCREATE to WM_NCDESTROY, and a window without an entry there is treated
 * as no client. Requests arrive through the client's procedure, the default procedures for
 * children and frames, and the hooks for creating, showing and destroying a child, and they meet
 * in activateChild, maximize, restore and minimize. Sent messages run other handlers that may
 * destroy windows or change the active child, so activation and frame dragging check their handles
 * again after such calls.
 */
#include "platform/gui/Mdi.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Text.h"
#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"
#include "platform/gui/WindowSystem.h"

namespace platform {
using namespace detail;

namespace {

// Two lists of the same windows matter here: this record keeps creation order for menu ids, while
// the window's own children list holds the stacking order.
struct Client
{
    // Null while no child is active, for instance after the last shown one has been destroyed.
    WindowHandle active = nullptr;
    // A child's menu id is idFirstChild plus its position here, so removing one shifts the ids of
    // those created after it.
    std::vector<WindowHandle> children; // creation order
    ClientCreateStruct create;
    // Counts up with each child placed by default and is reduced modulo 8 where it is used.
    int32_t cascadeSlot = 0;
};
// Map nodes stay in place when other clients come or go, so a Client pointer remains valid until
// its own entry is erased.
std::map<WindowHandle, Client> clients;

// The pointer ends with the client's WM_NCDESTROY. Code that sends messages in between has to look
// it up again.
Client* clientOf(WindowHandle w)
{
    auto it = clients.find(w);
    return it == clients.end() ? nullptr : &it->second;
}

// Serves as the membership test for handles that arrive in messages. Liveness is checked first
// because the later conditions read through the handle, and a non-null result guarantees that
// clientOf finds a record for it.
WindowHandle clientOfChild(WindowHandle child)
{
    if (!alive(child) || !(child->exStyle & WS_EX_MDICHILD) || !child->parent || !clientOf(child->parent))
        return nullptr;
    return child->parent;
}

// The document windows front to back, optionally only those that are shown.
std::vector<WindowHandle> zOrder(WindowHandle client, bool shownOnly)
{
    // Collects into a separate vector, so callers can raise, move or activate windows while
    // walking the result even though that reorders the client's own list. Child windows that were
    // not recorded as documents are left out.
    std::vector<WindowHandle> out;
    Client* c = clientOf(client);
    for (WindowObject* w : client->children)
        if (c && std::find(c->children.begin(), c->children.end(), w) != c->children.end() &&
            (!shownOnly || (w->style & WS_VISIBLE)))
            out.push_back(w);
    return out;
}

IRect clientArea(WindowHandle client) { return {0, 0, clientWidth(client), clientHeight(client)}; }

// The outer rectangle that puts the frame just outside the client area.
IRect maximizedRect(WindowHandle client, WindowHandle child)
{
    // With an 800 by 600 client and insets of 4 left, 23 top, 4 right and 4 bottom, the result is
    // {-4, -23, 804, 604}: the child's own client area then covers the client exactly and its
    // frame is clipped away.
    IRect a = clientArea(client);
    return {a.left - child->inset.left, a.top - child->inset.top, a.right + child->inset.right,
            a.bottom + child->inset.bottom};
}

void maximize(WindowHandle client, WindowHandle child)
{
    if (child->maximized)
        return;
    // A minimized window's rect is only its caption bar, and its normal rectangle was saved when
    // it was minimized. Saving again here would lose that.
    if (!child->minimized)
        child->restoreRect = child->rect;
    // The flags change before the move and before WM_SIZE, so the handler already sees the new
    // state.
    child->minimized = false;
    child->maximized = true;
    moveWindow(child, maximizedRect(client, child), true);
    if (alive(child))
        sendMessage(child, WM_SIZE, SIZE_MAXIMIZED, makeLParam(clientWidth(child), clientHeight(child)));
}

// Goes straight back to the normal rectangle, even for a window that was maximized before it was
// minimized. For a normal window it does nothing, which lets cascade and tile call it without
// testing.
void restore(WindowHandle child)
{
    if (!child->maximized && !child->minimized)
        return;
    child->maximized = child->minimized = false;
    moveWindow(child, child->restoreRect, true);
    if (alive(child))
        sendMessage(child, WM_SIZE, SIZE_RESTORED, makeLParam(clientWidth(child), clientHeight(child)));
}

// Leaves the active child as it is: a minimized window can stay active.
void minimize(WindowHandle client, WindowHandle child)
{
    if (child->minimized)
        return;
    // A maximized window already has its normal rectangle in restoreRect. Its current rect is the
    // oversized one and must not replace it.
    if (!child->maximized)
        child->restoreRect = child->rect;
    child->maximized = false;
    child->minimized = true;
    // A caption bar along the bottom, in the first free place from the left.
    const int32_t h = child->inset.top + child->inset.bottom, w = 160;
    IRect a = clientArea(client);
    int32_t x = a.left;
    // The windows come in stacking order, not from left to right, so the scan repeats until a pass
    // finds no bar at x. With bars at 0 and 160 the result is 320, and if the bar at 0 goes away
    // the next window minimized takes that place. Only bars that sit on the present bottom edge
    // count as occupying a place.
    for (bool moved = true; moved;) {
        moved = false;
        for (WindowHandle o : zOrder(client, true))
            if (o != child && o->minimized && o->rect.left == x && o->rect.bottom == a.bottom) {
                x += w;
                moved = true;
            }
    }
    // The height is just the top and bottom insets, which leaves the child a client area of height
    // zero.
    moveWindow(child, IRect{x, a.bottom - h, x + w, a.bottom}, true);
    if (alive(child))
        sendMessage(child, WM_SIZE, SIZE_MINIMIZED, 0);
}

// Hands activation from one child to another in a fixed order: the record changes first, then the
// old window is told, then the new one is raised, told and given the focus. WM_MDIACTIVATE carries
// the old and the new window to both sides.
void activateChild(WindowHandle client, WindowHandle child)
{
    Client* c = clientOf(client);
    // Returning when the child is already active also ends the recursion that arises when a focus
    // change asks for the same activation again.
    if (!c || child == c->active || (child && !alive(child)))
        return;
    WindowHandle old = alive(c->active) ? c->active : nullptr;
    c->active = child;
    // Noted before any message goes out, since the handlers of the old window may change or
    // destroy it.
    const bool carryMaximized = old && old->maximized && child;
    if (old) {
        sendMessage(old, WM_NCACTIVATE, 0, 0);
        if (alive(old))
            sendMessage(old, WM_MDIACTIVATE, WParam(old), LParam(child));
    }
    // The handlers just called may have destroyed either window or activated a third one. In the
    // last case the nested call has done its own work, and going on would put a window in front
    // that is no longer the active one.
    Client* still = alive(client) ? clientOf(client) : nullptr;
    if (!child || !alive(child) || !still || still->active != child)
        return;
    bringToTop(child);
    // The new window is enlarged before the old one shrinks, so the client stays covered during
    // the change. A child that is already maximized passes through maximize unchanged.
    if (carryMaximized && alive(old)) {
        maximize(client, child);
        restore(old);
    }
    sendMessage(child, WM_NCACTIVATE, 1, 0);
    if (alive(child))
        sendMessage(child, WM_MDIACTIVATE, WParam(old), LParam(child));
    // Focus moves only if the child belongs to the active top-level window. Otherwise activating a
    // document in the background would take the keyboard from another window.
    if (alive(child) && topOf(child) == sys().active) {
        WindowObject* f = sys().focus;
        bool inside = false;
        // Walks up from the focused window. If the focus is already on a control inside the child,
        // it stays there instead of jumping to the child itself.
        for (; alive(f) && f; f = f->parent)
            inside |= f == child;
        if (!inside)
            setFocus(child);
    }
}

// Steps through the shown, enabled children in stacking order. With A, B, C front to back, a
// forward step activates B and sends A to the back, giving B, C, A; a backward step then takes the
// last one, A, and restores A, B, C.
void next(WindowHandle client, WindowHandle from, bool backwards)
{
    std::vector<WindowHandle> z = zOrder(client, true);
    z.erase(std::remove_if(z.begin(), z.end(), [](WindowHandle w) { return w->style & WS_DISABLED; }), z.end());
    if (z.size() < 2)
        return;
    Client* c = clientOf(client);
    if (!alive(from))
        from = c->active;
    if (backwards) {
        activateChild(client, z.back());
        return;
    }
    // A starting window that is hidden, disabled or last in the order leads to the front window.
    auto at = std::find(z.begin(), z.end(), from);
    WindowHandle target = (at == z.end() || at + 1 == z.end()) ? z.front() : *(at + 1);
    activateChild(client, target);
    // The window left goes behind the others, so repeating walks through them all.
    if (alive(from) && from != target) {
        // This is the window's stacking list, not the record's creation order, so menu ids stay
        // the same. Editing it directly moves nothing on screen by itself, hence the invalidation
        // of the area the window covered.
        auto& list = client->children;
        list.erase(std::remove(list.begin(), list.end(), from), list.end());
        list.push_back(from);
        invalidateArea(client, Region(from->rect), true);
    }
}

int32_t captionStep() { return getSystemMetrics(SM_CYCAPTION) + getSystemMetrics(SM_CYFRAME); }

// Lays out the shown windows that are not minimized, from back to front, and raises each in turn,
// so their stacking order survives.
void cascade(WindowHandle client)
{
    std::vector<WindowHandle> z = zOrder(client, true);
    std::reverse(z.begin(), z.end()); // the front window ends at the front, lowest and rightmost
    z.erase(std::remove_if(z.begin(), z.end(), [](WindowHandle w) { return w->minimized; }), z.end());
    IRect a = clientArea(client);
    const int32_t step = captionStep(), n = int32_t(z.size());
    // The size leaves room for the offsets of the other windows: in a client 800 wide, three
    // windows with a step of 20 are 760 wide, and the last runs from 40 to 800. With many windows
    // the system minimum takes over and the last ones reach past the edge.
    const int32_t width = std::max(getSystemMetrics(SM_CXMIN), (a.right - a.left) - step * (n - 1));
    const int32_t height = std::max(getSystemMetrics(SM_CYMIN), (a.bottom - a.top) - step * (n - 1));
    for (int32_t i = 0; i < n; ++i) {
        // Restoring first clears the maximized flag. With the flag still set, the next WM_SIZE of
        // the client would stretch the active window over everything again.
        restore(z[i]);
        moveWindow(z[i], IRect{a.left + i * step, a.top + i * step, a.left + i * step + width, a.top + i * step + height},
                   true);
        bringToTop(z[i]);
    }
}

void tile(WindowHandle client, bool horizontal)
{
    std::vector<WindowHandle> z = zOrder(client, true);
    z.erase(std::remove_if(z.begin(), z.end(), [](WindowHandle w) { return w->minimized; }), z.end());
    const int32_t n = int32_t(z.size());
    if (n == 0)
        return;
    IRect a = clientArea(client);
    // A grid as square as the count allows; the last row or column takes the windows left over.
    int32_t lines = std::max(1, int32_t(std::sqrt(double(n))));
    const int32_t across = a.right - a.left, down = a.bottom - a.top;
    int32_t placed = 0;
    for (int32_t line = 0; line < lines; ++line) {
        // The remainder is spread one window at a time over the last lines: 7 windows make 2 lines
        // of 3 and 4, and 11 make 3 lines of 3, 4 and 4.
        int32_t inLine = n / lines + (line >= lines - n % lines ? 1 : 0);
        for (int32_t k = 0; k < inLine; ++k, ++placed) {
            // Each edge is multiplied before it is divided, so neighbours share the same value and
            // rounding leaves no gap: three windows across 100 pixels meet at 33 and 66 and end at
            // 100.
            IRect r;
            if (horizontal) // one above the other, lines as columns
                r = {a.left + across * line / lines, a.top + down * k / inLine, a.left + across * (line + 1) / lines,
                     a.top + down * (k + 1) / inLine};
            else // side by side, lines as rows
                r = {a.left + across * k / inLine, a.top + down * line / lines, a.left + across * (k + 1) / inLine,
                     a.top + down * (line + 1) / lines};
            restore(z[placed]);
            moveWindow(z[placed], r, true);
        }
    }
}

// The top and left lines stop one pixel short, so the top right and bottom left corners belong to
// the second colour.
void drawEdge(DeviceContext& dc, IRect r, ColorRef topLeft, ColorRef bottomRight)
{
    dc.fillRect({r.left, r.top, r.right - 1, r.top + 1}, Brush{BrushStyle::Solid, topLeft});
    dc.fillRect({r.left, r.top, r.left + 1, r.bottom - 1}, Brush{BrushStyle::Solid, topLeft});
    dc.fillRect({r.left, r.bottom - 1, r.right, r.bottom}, Brush{BrushStyle::Solid, bottomRight});
    dc.fillRect({r.right - 1, r.top, r.right, r.bottom}, Brush{BrushStyle::Solid, bottomRight});
}

// Computed in one place for drawing and hit testing, so a click lands on the button that was
// painted. The maximize and minimize boxes are either both present or both empty.
struct FrameParts
{
    IRect caption, close, maximize, minimize; // window coordinates; empty when absent
};

FrameParts partsOf(const WindowObject* w)
{
    FrameParts p;
    const int32_t width = w->rect.right - w->rect.left;
    const int32_t border = w->inset.left;
    // WS_CAPTION consists of more than one style bit, so the whole mask is compared; a plain
    // border shares one of the bits.
    if ((w->style & WS_CAPTION) != WS_CAPTION)
        return p;
    // The top inset holds the border and the caption together; taking off the caption height
    // leaves the border. Buttons are then laid out from the right: for a caption ending at 196
    // with a height of 19, close spans 177 to 194, maximize 158 to 175 and minimize 141 to 158.
    const int32_t top = w->inset.top - getSystemMetrics(SM_CYCAPTION);
    p.caption = {border, top, width - w->inset.right, w->inset.top};
    const int32_t bh = getSystemMetrics(SM_CYCAPTION) - 4, bw = bh + 2;
    int32_t right = p.caption.right - 2;
    if (w->style & WS_SYSMENU) {
        p.close = {right - bw, top + 2, right, top + 2 + bh};
        right = p.close.left - 2;
    }
    // One of the two styles is enough to show both boxes. The one without its style is drawn gray
    // and ignores clicks.
    if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
        p.maximize = {right - bw, top + 2, right, top + 2 + bh};
        p.minimize = {p.maximize.left - bw, top + 2, p.maximize.left, top + 2 + bh};
    }
    return p;
}

// The glyph is a hit-test code; a value without a case of its own, such as the 0 passed by
// drawChildFrame, gives the restore picture.
void drawButton(DeviceContext& dc, IRect r, int32_t glyph, bool enabled)
{
    dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
    drawEdge(dc, r, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_3DDKSHADOW));
    drawEdge(dc, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, getSysColor(COLOR_3DLIGHT),
             getSysColor(COLOR_BTNSHADOW));
    Brush ink{BrushStyle::Solid, getSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)};
    const int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (glyph) {
    case HTCLOSE: // a cross of two-pixel strokes
        for (int32_t i = -3; i <= 3; ++i) {
            dc.fillRect({cx + i - 1, cy + i, cx + i + 1, cy + i + 1}, ink);
            dc.fillRect({cx - i - 1, cy + i, cx - i + 1, cy + i + 1}, ink);
        }
        break;
    case HTMAXBUTTON: // a window with a thick top
        dc.fillRect({cx - 4, cy - 4, cx + 5, cy - 2}, ink);
        dc.fillRect({cx - 4, cy - 2, cx - 3, cy + 4}, ink);
        dc.fillRect({cx + 4, cy - 2, cx + 5, cy + 4}, ink);
        dc.fillRect({cx - 4, cy + 3, cx + 5, cy + 4}, ink);
        break;
    case HTMINBUTTON: // a bar at the bottom
        dc.fillRect({cx - 3, cy + 2, cx + 3, cy + 4}, ink);
        break;
    default: // restore: two small windows
        // The rear window is drawn first, shifted two pixels to the right and up. The front
        // window's area is then filled with the button colour to hide the overlap before its
        // outline is drawn on the second pass.
        for (int32_t o : {2, 0}) {
            IRect b{cx - 4 + o, cy - 4 + (2 - o), cx + 3 + o, cy + 2 + (2 - o)};
            dc.fillRect({b.left, b.top, b.right, b.top + 2}, ink);
            dc.fillRect({b.left, b.top, b.left + 1, b.bottom}, ink);
            dc.fillRect({b.right - 1, b.top, b.right, b.bottom}, ink);
            dc.fillRect({b.left, b.bottom - 1, b.right, b.bottom}, ink);
            if (o == 0)
                break;
            dc.fillRect({cx - 4, cy - 2, cx + 3, cy + 4}, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
        }
        break;
    }
}

} // namespace

// ---- child frames ------------------------------------------------------------------------

void detail::drawChildFrame(WindowObject* w)
{
    DeviceContext* dc = getWindowDC(w);
    if (!dc)
        return;
    // Both rectangles are in window coordinates, with the origin at the outer corner of the frame
    // rather than at the client area.
    const IRect outer{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    const IRect client{w->inset.left, w->inset.top, outer.right - w->inset.right, outer.bottom - w->inset.bottom};
    const Brush ring{BrushStyle::Solid, getSysColor(w->frameActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)};
    // Four strips around the client area instead of one full rectangle, so the child's content is
    // not painted over.
    dc->fillRect({0, 0, outer.right, client.top}, ring);
    dc->fillRect({0, client.bottom, outer.right, outer.bottom}, ring);
    dc->fillRect({0, client.top, client.left, client.bottom}, ring);
    dc->fillRect({client.right, client.top, outer.right, client.bottom}, ring);
    // The raised look needs two nested one-pixel edges; a thinner frame gets a single line.
    if (w->inset.left >= 2) {
        drawEdge(*dc, outer, getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_3DDKSHADOW));
        drawEdge(*dc, {1, 1, outer.right - 1, outer.bottom - 1}, getSysColor(COLOR_BTNHIGHLIGHT),
                 getSysColor(COLOR_BTNSHADOW));
    } else {
        drawEdge(*dc, outer, getSysColor(COLOR_WINDOWFRAME), getSysColor(COLOR_WINDOWFRAME));
    }
    FrameParts p = partsOf(w);
    if (p.caption != IRect{}) {
        dc->fillRect(p.caption, Brush{BrushStyle::Solid,
                                      getSysColor(w->frameActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)});
        // The title ends two pixels before the leftmost button, or at the end of the caption when
        // there are no buttons.
        const IRect textEnd = p.minimize != IRect{} ? p.minimize : p.close != IRect{} ? p.close : p.caption;
        Region textClip(IRect{p.caption.left, p.caption.top, textEnd == p.caption ? p.caption.right : textEnd.left - 2,
                              p.caption.bottom});
        // The clip rectangle was built in window coordinates, so it is moved by the origin of the
        // device context before use.
        textClip.offset(dc->getOrigin().x, dc->getOrigin().y);
        dc->setClip(&textClip);
        dc->setFont(FontSpec{"Tahoma", -11, 700});
        dc->setBackgroundMode(BackgroundMode::Transparent);
        dc->setTextColor(getSysColor(w->frameActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        dc->setTextAlign(kTextAlignLeft | kTextAlignTop);
        dc->textOut(p.caption.left + 4, p.caption.top + 3, w->title.c_str(), int32_t(w->title.size()));
        // The buttons lie outside the title's clip and would not appear if it stayed in force.
        dc->setClip(nullptr);
        if (p.close != IRect{})
            drawButton(*dc, p.close, HTCLOSE, true);
        if (p.maximize != IRect{}) {
            drawButton(*dc, p.maximize, w->maximized ? 0 : HTMAXBUTTON, (w->style & WS_MAXIMIZEBOX) != 0);
            drawButton(*dc, p.minimize, w->minimized ? 0 : HTMINBUTTON, (w->style & WS_MINIMIZEBOX) != 0);
        }
    }
    releaseDC(w, dc);
}

int32_t detail::hitChildFrame(WindowObject* w, IPoint screen)
{
    IPoint o = clientOriginOnScreen(w);
    // The client origin is the known point on screen, and adding the insets moves the zero point
    // to the outer corner. With the client origin at (104, 123) and insets of 4 and 23, the screen
    // point (100, 100) becomes (0, 0).
    IPoint p{screen.x - o.x + w->inset.left, screen.y - o.y + w->inset.top};
    const IRect outer{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (!inside(outer, p))
        return HTNOWHERE;
    const IRect client{w->inset.left, w->inset.top, outer.right - w->inset.right, outer.bottom - w->inset.bottom};
    if (inside(client, p))
        return HTCLIENT;
    // The buttons lie within the caption rectangle, so they have to be tested before it.
    FrameParts parts = partsOf(w);
    if (inside(parts.close, p))
        return HTCLOSE;
    if (inside(parts.maximize, p))
        return HTMAXBUTTON;
    if (inside(parts.minimize, p))
        return HTMINBUTTON;
    if (inside(parts.caption, p))
        return HTCAPTION;
    if (!(w->style & WS_THICKFRAME) || w->maximized || w->minimized)
        return HTBORDER;
    // A corner reaches one caption height along both edges, which makes it easier to grab than the
    // thin border alone: with a height of 19, a point on the top edge 10 pixels from the left
    // counts as top left.
    const int32_t corner = getSystemMetrics(SM_CYCAPTION);
    const bool left = p.x < corner, right = p.x >= outer.right - corner;
    const bool top = p.y < corner, bottom = p.y >= outer.bottom - corner;
    const bool onLeft = p.x < w->inset.left, onRight = p.x >= outer.right - w->inset.right;
    // The left inset stands in for the thickness of the top border, because the top inset includes
    // the caption.
    const bool onTop = p.y < w->inset.left, onBottom = p.y >= outer.bottom - w->inset.bottom;
    if ((onTop && left) || (onLeft && top))
        return HTTOPLEFT;
    if ((onTop && right) || (onRight && top))
        return HTTOPRIGHT;
    if ((onBottom && left) || (onLeft && bottom))
        return HTBOTTOMLEFT;
    if ((onBottom && right) || (onRight && bottom))
        return HTBOTTOMRIGHT;
    return onLeft ? HTLEFT : onRight ? HTRIGHT : onTop ? HTTOP : HTBOTTOM;
}

namespace {

// The new outer rectangle (parent coordinates) for a drag of the frame part by (dx, dy).
IRect dragged(const WindowObject* w, IRect r, int32_t hit, int32_t dx, int32_t dy)
{
    if (hit == HTCAPTION)
        return offsetRect(r, dx, dy);
    // The smallest height is the frame alone, so a window can be sized down until its client area
    // has no height.
    const int32_t minW = getSystemMetrics(SM_CXMIN), minH = w->inset.top + w->inset.bottom;
    // Only the dragged edge is limited and the opposite one stays put. With left 100, right 300
    // and a minimum of 112, a drag by 150 gives min(250, 188) = 188.
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT)
        r.left = std::min(r.left + dx, r.right - minW);
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT)
        r.right = std::max(r.right + dx, r.left + minW);
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT)
        r.top = std::min(r.top + dy, r.bottom - minH);
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
        r.bottom = std::max(r.bottom + dy, r.top + minH);
    return r;
}

// Moving by the caption and sizing by the border: the frame follows the mouse
// until the button comes up. Other messages are handled meanwhile.
void trackFrame(WindowObject* w, int32_t hit)
{
    // Positions are computed from this starting point and rectangle, not from the previous step,
    // so limits reached on the way do not build up into an offset between mouse and frame.
    const IPoint start = getCursorPos();
    const IRect from = w->rect;
    setCapture(w);
    sendMessage(w, WM_ENTERSIZEMOVE, 0, 0);
    for (;;) {
        Message m;
        // A handler that destroys the window or takes the capture ends the drag.
        if (!alive(w) || getCapture() != w)
            break;
        if (!peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (isTestMode())
                break; // the injected input is used up
            waitMessage(50);
            continue;
        }
        // The message has been removed from the queue, so it is posted again for the outer message
        // loop, which would otherwise keep running.
        if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam));
            break;
        }
        if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
            IRect next = dragged(w, from, hit, m.point.x - start.x, m.point.y - start.y);
            // The handler of WM_SIZING may alter the rectangle through the pointer, and the move
            // below uses what it left there. The edge code counts from 1 at HTLEFT.
            if (hit != HTCAPTION) {
                sendMessage(w, WM_SIZING, WParam(hit - HTLEFT + 1), LParam(&next));
                if (!alive(w))
                    break;
            }
            moveWindow(w, next, true);
            // Tested after the move, so the position at which the button was released still takes
            // effect.
            if (m.message == WM_LBUTTONUP)
                break;
            continue;
        }
        // Other mouse input is dropped, so no window receives clicks in the middle of a drag.
        if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            continue;
        translateMessage(m);
        dispatchMessage(m);
    }
    if (alive(w)) {
        // If another window has taken the capture, it must keep it.
        if (getCapture() == w)
            releaseCapture();
        sendMessage(w, WM_EXITSIZEMOVE, 0, 0);
    }
}

} // namespace

// The buttons act through WM_SYSCOMMAND, so the window's own procedure can step in before
// defMdiChildProc carries the command out. A minimized window can still be moved by its caption,
// but not sized.
void detail::childFrameClick(WindowObject* w, int32_t hit)
{
    switch (hit) {
    case HTCAPTION:
        if (!w->maximized)
            trackFrame(w, hit);
        break;
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOM:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        if ((w->style & WS_THICKFRAME) && !w->maximized && !w->minimized)
            trackFrame(w, hit);
        break;
    case HTCLOSE:
        sendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case HTMAXBUTTON:
        if (w->style & WS_MAXIMIZEBOX)
            sendMessage(w, WM_SYSCOMMAND, w->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
        break;
    case HTMINBUTTON:
        if (w->style & WS_MINIMIZEBOX)
            sendMessage(w, WM_SYSCOMMAND, w->minimized ? SC_RESTORE : SC_MINIMIZE, 0);
        break;
    default:
        break;
    }
}

// Walks up from the window that was hit, often a control deep inside a document. The innermost
// document window wins, and the search ends there even when it is already active.
void detail::activateMdiChildAt(WindowObject* target)
{
    for (WindowObject* w = target; w; w = w->parent)
        if (WindowHandle client = clientOfChild(w)) {
            if (clientOf(client)->active != w)
                activateChild(client, w);
            return;
        }
}

// ---- the client ------------------------------------------------------------------------------

namespace {

LResult clientProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    // Null during WM_NCCREATE, which creates the record, and for messages outside the record's
    // lifetime; the cases below test for it where they need it.
    Client* c = clientOf(w);
    switch (message) {
    case WM_NCCREATE:
        // The structure is copied, so the caller's may go away after creation.
        clients[w].create = lParam ? *reinterpret_cast<const ClientCreateStruct*>(lParam) : ClientCreateStruct{};
        return 1;
    case WM_NCDESTROY:
        clients.erase(w);
        return 0;
    case WM_ERASEBKGND:
        if (wParam)
            reinterpret_cast<DeviceContext*>(wParam)->fillRect(clientArea(w),
                                                               Brush{BrushStyle::Solid, getSysColor(COLOR_APPWORKSPACE)});
        return 1;
    // Keeps a maximized active child fitted to the new size. The frame lies outside the client, so
    // the rectangle has to be computed anew.
    case WM_SIZE:
        if (c && alive(c->active) && c->active->maximized)
            moveWindow(c->active, maximizedRect(w, c->active), true);
        return 0;
    // The client does not keep the keyboard focus itself while it has an active child.
    case WM_SETFOCUS:
        if (c && alive(c->active))
            setFocus(c->active);
        return 0;
    case WM_MDICREATE: {
        const auto* m = reinterpret_cast<const MdiCreateStruct*>(lParam);
        if (!m || !m->className)
            return 0;
        IRect a = clientArea(w);
        int32_t x = m->x, y = m->y, cx = m->width, cy = m->height;
        // One default coordinate replaces both, and the same holds for the size below. Positions
        // step down and to the right, and the ninth child starts at the corner again.
        if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
            const int32_t slot = c ? c->cascadeSlot++ % 8 : 0;
            x = a.left + slot * captionStep();
            y = a.top + slot * captionStep();
        }
        if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT) {
            cx = std::max(getSystemMetrics(SM_CXMIN), (a.right - a.left) * 3 / 4);
            cy = std::max(getSystemMetrics(SM_CYMIN), (a.bottom - a.top) * 3 / 4);
        }
        WindowHandle child = createWindow(m->className, m->title ? m->title : "", m->style | WS_CHILD | WS_CLIPSIBLINGS,
                                          WS_EX_MDICHILD, IRect{x, y, x + cx, y + cy}, w,
                                          reinterpret_cast<void*>(m->param));
        return LResult(child);
    }
    case WM_MDIDESTROY:
        // A handle that is not one of this client's own children is ignored, here and in the cases
        // below.
        if (clientOfChild(reinterpret_cast<WindowHandle>(wParam)) == w)
            destroyWindow(reinterpret_cast<WindowHandle>(wParam));
        return 0;
    case WM_MDIACTIVATE:
        if (clientOfChild(reinterpret_cast<WindowHandle>(wParam)) == w) {
            WindowHandle child = reinterpret_cast<WindowHandle>(wParam);
            // A minimized child otherwise stays a bar when activated. Here it returns to its
            // normal size first, and activateChild then maximizes it in place of the old window.
            if (child->minimized && c->active && c->active->maximized)
                restore(child);
            activateChild(w, child);
        }
        return 0;
    case WM_MDIGETACTIVE:
        // The pointer is optional and receives whether the active child is maximized.
        if (lParam)
            *reinterpret_cast<bool*>(lParam) = c && alive(c->active) && c->active->maximized;
        return c && alive(c->active) ? LResult(c->active) : 0;
    case WM_MDINEXT:
        next(w, reinterpret_cast<WindowHandle>(wParam), lParam != 0);
        return 0;
    case WM_MDIMAXIMIZE:
        if (clientOfChild(reinterpret_cast<WindowHandle>(wParam)) == w) {
            WindowHandle child = reinterpret_cast<WindowHandle>(wParam);
            // Maximizing comes before activation, so activateChild finds the work done for this
            // child and only has to restore the previous one.
            maximize(w, child);
            activateChild(w, child);
        }
        return 0;
    case WM_MDIRESTORE:
        if (clientOfChild(reinterpret_cast<WindowHandle>(wParam)) == w)
            restore(reinterpret_cast<WindowHandle>(wParam));
        return 0;
    case WM_MDITILE:
        tile(w, (wParam & MDITILE_HORIZONTAL) != 0);
        return 1;
    case WM_MDICASCADE:
        cascade(w);
        return 1;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

} // namespace

// Answers false for other class names and leaves the output untouched. The comparison ignores
// case, but the output gets the one fixed spelling, so a single registration serves all spellings.
bool detail::registerMdiClass(const std::string& name, std::string& registered)
{
    if (!equalsNoCase(name, kMdiClientClass))
        return false;
    registered = kMdiClientClass;
    if (!isClassRegistered(registered))
        registerClass({registered, clientProc, 0, 0xFFFFFFFF});
    return true;
}

void detail::mdiChildCreated(WindowHandle child)
{
    WindowHandle client = clientOfChild(child);
    if (!client)
        return;
    Client* c = clientOf(client);
    // Recorded before anything else, because zOrder lists only windows found here.
    c->children.push_back(child);
    // A new document takes over the maximized state. The old window is restored during the
    // activation that follows.
    if (c->active && c->active->maximized)
        maximize(client, child);
    activateChild(client, child);
}

// Has to run while the child is still alive and attached to its parent, since clientOfChild would
// otherwise find no client and the record would keep the handle.
void detail::mdiChildDestroying(WindowHandle child)
{
    WindowHandle client = clientOfChild(child);
    if (!client)
        return;
    Client* c = clientOf(client);
    if (c->active == child) {
        // The next window behind takes over, maximized when this one was.
        WindowHandle following = nullptr;
        // The child is still in both lists at this point, so it has to be skipped by hand. The
        // first other shown window is the nearest one behind, and it may be a minimized one.
        for (WindowHandle o : zOrder(client, true))
            if (o != child && !following)
                following = o;
        const bool wasMaximized = child->maximized;
        if (following) {
            if (wasMaximized)
                maximize(client, following);
            activateChild(client, following);
        } else {
            c->active = nullptr;
        }
    }
    // Activation sent messages that may have destroyed the client, so the record is fetched again
    // before the child is removed.
    c = alive(client) ? clientOf(client) : nullptr;
    if (c)
        c->children.erase(std::remove(c->children.begin(), c->children.end(), child), c->children.end());
}

// True means the command has been carried out; false leaves it to the caller. Maximizing goes
// through the client's message and so also activates the child, while minimizing and restoring do
// not.
bool detail::mdiChildShow(WindowHandle child, int32_t command)
{
    WindowHandle client = clientOfChild(child);
    if (!client)
        return false;
    switch (command) {
    case SW_SHOWMAXIMIZED:
        sendMessage(client, WM_MDIMAXIMIZE, WParam(child), 0);
        return true;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        minimize(client, child);
        return true;
    case SW_RESTORE:
        restore(child);
        return true;
    default:
        return false;
    }
}

// ---- default procedures ----------------------------------------------------------------------

LResult defMdiChildProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    // A window that is not a document of a client gets the general default handling.
    WindowHandle client = clientOfChild(w);
    if (!client)
        return defWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        sendMessage(client, WM_MDIDESTROY, WParam(w), 0);
        return 0;
    // Focus that arrives by a click or from code makes the document active. The test keeps the
    // focus change made by activateChild from starting a second activation.
    case WM_SETFOCUS:
        if (clientOf(client)->active != w)
            activateChild(client, w);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command for itself, so they are masked off.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            sendMessage(client, WM_MDIMAXIMIZE, WParam(w), 0);
            return 0;
        case SC_RESTORE:
            sendMessage(client, WM_MDIRESTORE, WParam(w), 0);
            return 0;
        case SC_MINIMIZE:
            minimize(client, w);
            return 0;
        // Sent to the window itself rather than straight to the client, so its own procedure can
        // ask the user or refuse to close.
        case SC_CLOSE:
            sendMessage(w, WM_CLOSE, 0, 0);
            return 0;
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            sendMessage(client, WM_MDINEXT, WParam(w), (wParam & 0xFFF0) == SC_PREVWINDOW);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

LResult defFrameProc(WindowHandle frame, WindowHandle client, uint32_t message, WParam wParam, LParam lParam)
{
    Client* c = isWindow(client) ? clientOf(client) : nullptr;
    if (c) {
        switch (message) {
        case WM_SIZE:
            // A client that is a direct child fills the whole frame. One nested deeper is laid out
            // by its own parent, and minimizing the frame leaves its size alone.
            if (getParent(client) == frame && wParam != SIZE_MINIMIZED)
                moveWindow(client, getClientRect(frame), true);
            return 0;
        case WM_SETFOCUS:
            setFocus(client);
            return 0;
        case WM_COMMAND: {
            // The window menu's entries name the document windows by position.
            const uint32_t id = uint32_t(wParam & 0xFFFF);
            // With idFirstChild 1000 and three children, ids 1000 to 1002 belong to the documents
            // and 1001 picks children[1]. An idFirstChild of 0 switches this off, and other ids go
            // on to the default procedure.
            if (c->create.idFirstChild && id >= c->create.idFirstChild &&
                id < c->create.idFirstChild + c->children.size()) {
                WindowHandle child = c->children[id - c->create.idFirstChild];
                if (child->minimized)
                    sendMessage(client, WM_MDIRESTORE, WParam(child), 0);
                sendMessage(client, WM_MDIACTIVATE, WParam(child), 0);
                return 0;
            }
            break;
        }
        default:
            break;
        }
    }
    return defWindowProc(frame, message, wParam, lParam);
}

// Handles Ctrl+F4 to close and Ctrl+F6 to step through the documents, backwards with Shift. True
// means the key has been used up, so the caller should not dispatch the message as well.
bool translateMdiSysAccel(WindowHandle client, const Message& m)
{
    Client* c = isWindow(client) ? clientOf(client) : nullptr;
    if (!c || !alive(c->active) || (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN))
        return false;
    // The high bit of the key state says that the key is down. With Alt held as well, the
    // combination is left to others.
    if (!(getKeyState(VK_CONTROL) & 0x8000) || (getKeyState(VK_MENU) & 0x8000))
        return false;
    if (m.wParam == WParam(VK_F1 + 3)) {
        sendMessage(c->active, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    }
    if (m.wParam == WParam(VK_F1 + 5)) {
        sendMessage(c->active, WM_SYSCOMMAND, (getKeyState(VK_SHIFT) & 0x8000) ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
        return true;
    }
    return false;
}

// Returns a copy in creation order, so the caller can close windows while walking it.
std::vector<WindowHandle> getMdiChildren(WindowHandle client)
{
    Client* c = isWindow(client) ? clientOf(client) : nullptr;
    return c ? c->children : std::vector<WindowHandle>{};
}

// The counterpart of the id lookup in defFrameProc, with 0 for no id. An id holds only until an
// earlier document closes: the one with 1002 then becomes 1001.
uint32_t getMdiChildId(WindowHandle client, WindowHandle child)
{
    Client* c = isWindow(client) ? clientOf(client) : nullptr;
    if (!c || !c->create.idFirstChild)
        return 0;
    auto it = std::find(c->children.begin(), c->children.end(), child);
    return it == c->children.end() ? 0 : c->create.idFirstChild + uint32_t(it - c->children.begin());
}

void* getMdiWindowMenu(WindowHandle client)
{
    Client* c = isWindow(client) ? clientOf(client) : nullptr;
    return c ? c->create.windowMenu : nullptr;
}

bool isMdiClient(WindowHandle window) { return isWindow(window) && clientOf(window) != nullptr; }

} // namespace platform
