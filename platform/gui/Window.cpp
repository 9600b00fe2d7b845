// The window model: classes, windows, their tree, geometry and default processing.
#include "platform/gui/WindowSystem.h"
#include "platform/IdlePath.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/Button.h"
#include "platform/gui/Edit.h"

#include "platform/gui/Menu.h"
#include "platform/gui/Keys.h"

#include <algorithm>
#include <utility>

namespace platform {
using namespace detail;

namespace detail {

// True for an owned window with a full caption, no minimize or maximize box and no tool-window
// style. The caption is compared against its whole mask, so a window with just some of those bits
// does not count. showWindow moves such windows onto the work area when they open.
bool dialogLike(const WindowObject* w)
{
    return w->owner && (w->style & WS_CAPTION) == WS_CAPTION && !(w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) &&
           !(w->exStyle & WS_EX_TOOLWINDOW);
}

// The state is built on the first call, so it does not depend on the order in which the units'
// statics are initialised.
TESSEL_IDLE_PATH System& sys()
{
    static System s;
    return s;
}

IRect intersect(IRect a, IRect b)
{
    // Rectangles that do not meet give crossed edges: 0..10 and 20..30 make left 20 and right 10.
    // These collapse to the zero rectangle, so callers do not meet negative sizes.
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.empty() ? IRect{} : r;
}
IRect offsetRect(IRect r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Looks the pointer up without following it, so a handle to a window already destroyed may be
// asked about. Since a message handler can destroy windows, code here asks again after sendMessage
// before it touches the object.
TESSEL_IDLE_PATH bool alive(WindowObject* w) { return w && sys().live.count(w); }

WindowObject* topOf(WindowObject* w)
{
    while (w && w->parent)
        w = w->parent;
    return w;
}

int32_t clientWidth(const WindowObject* w)
{
    // A window smaller than its own frame has a client width of 0, not a negative one.
    return std::max(0, (w->rect.right - w->rect.left) - w->inset.left - w->inset.right);
}
int32_t clientHeight(const WindowObject* w)
{
    return std::max(0, (w->rect.bottom - w->rect.top) - w->inset.top - w->inset.bottom);
}

// Client origin of a window in its top-level window's client coordinates.
IPoint originInTop(const WindowObject* w)
{
    // Each level adds its position in the parent's client area and its own inset. A child at 10
    // with inset 1, inside a frameless child at 20, starts at 10 + 1 + 20 = 31. The top-level
    // window adds nothing, so for itself the result is 0, 0.
    IPoint p;
    while (w->parent) {
        p.x += w->rect.left + w->inset.left;
        p.y += w->rect.top + w->inset.top;
        w = w->parent;
    }
    return p;
}

IPoint clientOriginOnScreen(const WindowObject* w)
{
    IPoint p = originInTop(w);
    const WindowObject* top = topOf(const_cast<WindowObject*>(w));
    // A hosted root's rectangle counts from the host's window, which the user moves.
    if (top->hosted)
        p = {p.x + top->hostOrigin.x, p.y + top->hostOrigin.y};
    return {p.x + top->rect.left + top->inset.left, p.y + top->rect.top + top->inset.top};
}

// Visible means that the window and each of its ancestors carry WS_VISIBLE; being minimized does
// not count here. A null pointer would answer true, so the handle is tested beforehand.
bool shown(const WindowObject* w)
{
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

void computeInset(WindowObject* w)
{
    w->inset = {};
    if (w->parent || w->hosted)
        return;
    // The frame around an empty client area is the inset with its signs turned: a sizing frame
    // with a caption gives {-4, -23, 4, 4}, hence insets of 4, 23, 4 and 4. Children and hosted
    // roots leave earlier with no inset; a child's own border is added by computeChildInset.
    IRect outer = adjustWindowRect(IRect{0, 0, 0, 0}, w->style, w->menuBar);
    w->inset = {-outer.left, -outer.top, outer.right, outer.bottom};
}

void computeChildInset(WindowObject* w)
{
    if (!w->parent || !(w->style & (WS_BORDER | WS_THICKFRAME)))
        return;
    IRect client = w->rect;
    // The window's own procedure decides how much of its rectangle the frame takes, so a class can
    // replace the default. The handler may also destroy the window, hence the check that follows.
    sendMessage(w, WM_NCCALCSIZE, 0, LParam(&client));
    if (!alive(w))
        return;
    // The distances are held at 0 or more, in case the procedure answers a client area reaching
    // outside the window.
    w->inset = {std::max(0, client.left - w->rect.left), std::max(0, client.top - w->rect.top),
                std::max(0, w->rect.right - client.right), std::max(0, w->rect.bottom - client.bottom)};
    w->framePending = true;
}

void resizeBacking(WindowObject* w)
{
    if (w->parent)
        return;
    // A hidden window paints nothing: a top-level window never shown gets its
    // stores when it first shows, so one made and kept hidden costs no pixels.
    if (!(w->style & WS_VISIBLE) && w->backing.empty() && w->frameBacking.empty())
        return;
    if (w->ownFrame) {
        const int32_t ow = std::max(1, w->rect.right - w->rect.left), oh = std::max(1, w->rect.bottom - w->rect.top);
        if (w->frameBacking.width() != ow || w->frameBacking.height() != oh)
            w->frameBacking = Bitmap(ow, oh);
    }
    // The store keeps at least one pixel each way, even when the client area is empty.
    int32_t cw = std::max(1, clientWidth(w)), ch = std::max(1, clientHeight(w));
    if (w->backing.width() == cw && w->backing.height() == ch)
        return;
    Bitmap next(cw, ch);
    // Starts as the whole new area and loses what the old store covered. Growing from 100 x 50 to
    // 120 x 50 leaves the strip from 100 to 120; shrinking leaves nothing, and no descendant is
    // invalidated.
    Region lost(IRect{0, 0, cw, ch});
    if (!w->backing.empty()) {
        for (int32_t y = 0; y < std::min(ch, w->backing.height()); ++y)
            std::copy_n(w->backing.row(y), std::min(cw, w->backing.width()), next.row(y));
        lost.subtract(Region(w->backing.bounds()));
    }
    w->backing = std::move(next);
    // The store kept no pixels for the new area: the window's own paint comes
    // with its sizing, but child windows kept out of it (clip-children) would
    // show nothing there until something else made them paint.
    if (!lost.empty())
        invalidateDescendants(w, &lost);
}

// Marks the visible descendants for painting where they meet the area, given in the client
// coordinates of w; null means everywhere. A hidden child is skipped with all below it.
void invalidateDescendants(WindowObject* w, const Region* area)
{
    for (WindowObject* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        Region part(c->rect);
        if (area)
            part.intersect(*area);
        if (part.empty())
            continue;
        // From the parent's coordinates to the child's client area: for a child at 30 with inset
        // 1, x = 40 becomes 9. The same part is then the area for the child's own children.
        part.offset(-c->rect.left - c->inset.left, -c->rect.top - c->inset.top);
        invalidateArea(c, part, true);
        invalidateDescendants(c, &part);
    }
}

} // namespace detail

// ---- classes and windows ------------------------------------------------------

bool registerClass(const WindowClass& c)
{
    noteGuiThread();
    // A name already taken is refused rather than replaced, so the class that existing windows
    // point to stays as it is.
    if (c.name.empty() || !c.proc || sys().classes.count(c.name))
        return false;
    // Held by pointer: windows keep the address of their class, which must not move when the table
    // grows.
    sys().classes[c.name] = std::make_unique<WindowClass>(c);
    return true;
}

bool unregisterClass(const std::string& name)
{
    System& s = sys();
    auto it = s.classes.find(name);
    if (it == s.classes.end())
        return false;
    // Windows hold a bare pointer to their class, so erasing one in use would leave them pointing
    // at freed memory.
    for (WindowObject* w : s.live)
        if (w->windowClass == it->second.get())
            return false; // still in use
    s.classes.erase(it);
    return true;
}

bool isClassRegistered(const std::string& name) { return sys().classes.count(name) != 0; }

IRect adjustWindowRect(const IRect& client, uint32_t style, bool hasMenu)
{
    // Fixed metrics: the window manager's real frame may differ, but the
    // framework computes its layouts with these.
    int32_t border = (style & WS_THICKFRAME) ? 4 : (style & (WS_BORDER | WS_CAPTION)) ? 1 : 0;
    // A caption needs the whole WS_CAPTION mask, while a part of it is enough for the thin border
    // above. A captioned window with a menu and a client area of {0, 0, 100, 50} gets {-1, -39,
    // 101, 51}: 1 + 19 + 19 at the top.
    int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
    if (style & WS_CHILD)
        border = caption = 0;
    return {client.left - border, client.top - border - caption - (hasMenu ? 19 : 0), client.right + border,
            client.bottom + border};
}

WindowObject* detail::makeWindow(const std::string& className, const std::string& title, uint32_t style,
                                uint32_t exStyle, const IRect& rect, WindowObject* parent, uintptr_t foreign,
                                void* createParam)
{
    System& s = sys();
    noteGuiThread();
    auto c = s.classes.find(className);
    // Built-in classes are registered when first asked for. The second lookup uses the name they
    // answer, because the caller's spelling may differ in case from the registered one.
    if (c == s.classes.end()) {
        std::string builtIn;
        if (!registerBuiltInClass(className, builtIn) && !registerMdiClass(className, builtIn) &&
            !registerButtonClass(className, builtIn) && !registerEditClass(className, builtIn))
            return nullptr;
        c = s.classes.find(builtIn);
        if (c == s.classes.end())
            return nullptr;
    }
    // Checked before anything is stored, so that a refusal has nothing to undo.
    if ((style & WS_CHILD) && !alive(parent))
        return nullptr;
    auto owned = std::make_unique<WindowObject>();
    WindowObject* w = owned.get();
    w->windowClass = c->second.get();
    w->proc = c->second->proc;
    w->title = title;
    // The window starts hidden even if it is to be visible. showWindow then finds it hidden after
    // creation and goes through the full first showing: stores, invalidation, mapping and
    // activation.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = rect;
    // The marker is turned back into 0 so that a message-only window does not pass for a hosted
    // one; it gets no native window below.
    const bool messageOnly = foreign == kMessageOnlyForeign;
    if (messageOnly)
        foreign = 0;
    w->hosted = foreign != 0;
    w->messageOnly = messageOnly;
    // With WS_CHILD the given window becomes the parent. Otherwise its top-level window becomes
    // the owner, and a dead or null handle simply leaves the new window without one.
    if (style & WS_CHILD) {
        w->parent = parent;
        w->native = (c->second->style & CS_NATIVECHILD) != 0;
        if (w->native)
            ++s.nativeChildren;
    } else
        w->owner = alive(parent) ? topOf(parent) : nullptr;
    computeInset(w);
    s.storage.push_back(std::move(owned));
    s.live.insert(w);
    ++s.paintChanges;
    // The front of a list is the top of the stacking order, so a new child lies above its
    // siblings. A new top-level window goes to the back of its list until something raises it.
    if (w->parent)
        w->parent->children.insert(w->parent->children.begin(), w);
    else {
        s.topLevels.push_back(w);
        resizeBacking(w);
        if (!messageOnly)
            xb::createNative(w, foreign);
    }
    // From here on the window's own procedure runs, and it may destroy the window at any message.
    bool made = sendMessage(w, WM_NCCREATE, 0, LParam(createParam)) && alive(w);
    if (made)
        computeChildInset(w);
    // Creation fails when WM_NCCREATE answers 0 or WM_CREATE answers -1. The order of the tests
    // keeps WM_CREATE from a window that is gone, and destroyWindow does nothing for one that no
    // longer lives.
    if (!made || !alive(w) || sendMessage(w, WM_CREATE, 0, LParam(createParam)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    if (!alive(w))
        return nullptr;
    sendMessage(w, WM_SIZE, SIZE_RESTORED, makeLParam(clientWidth(w), clientHeight(w)));
    sendMessage(w, WM_MOVE, 0, makeLParam(w->rect.left + w->inset.left, w->rect.top + w->inset.top));
    if (alive(w) && (style & WS_VISIBLE))
        showWindow(w, SW_SHOW);
    if (alive(w) && (exStyle & WS_EX_MDICHILD))
        mdiChildCreated(w);
    if (alive(w) && w->parent)
        followNativeChildren(topOf(w));
    return alive(w) ? w : nullptr;
}

void detail::followNativeChildren(WindowObject* top)
{
    // The count spares the walk through the tree while no native child exists. The top may be null
    // or already destroyed, as it can be after destroyWindow and showWindow.
    if (sys().nativeChildren == 0 || !alive(top))
        return;
    std::function<void(WindowObject*)> walk = [&](WindowObject* x) {
        for (WindowObject* c : x->children) {
            // A parent is placed before its descendants, so nested native children are placed from
            // the outside in.
            if (c->native)
                xb::placeNativeChild(c);
            walk(c);
        }
    };
    walk(top);
}

// A mark and not an address to follow: createWindow compares it and passes no parent on.
const WindowHandle kMessageOnly = reinterpret_cast<WindowHandle>(uintptr_t(-3));

WindowHandle createWindow(const std::string& className, const std::string& title, uint32_t style, uint32_t exStyle,
                          const IRect& rect, WindowHandle parent, void* createParam)
{
    if (parent == kMessageOnly) {
        if (style & WS_CHILD)
            return nullptr;
        // The visible bit is dropped here and showWindow refuses message-only windows, so neither
        // way brings one onto the screen.
        return makeWindow(className, title, style & ~WS_VISIBLE, exStyle, rect, nullptr, kMessageOnlyForeign,
                          createParam);
    }
    return makeWindow(className, title, style, exStyle, rect, parent, 0, createParam);
}

bool destroyWindow(WindowHandle w)
{
    System& s = sys();
    if (!alive(w))
        return false;
    // Remembered now, because the window is freed by the time its tree's native children are
    // placed again. A top-level window takes its whole tree along and leaves null here.
    WindowObject* const top = w->parent ? topOf(w) : nullptr;
    // A document window hands its activation on before it goes.
    if (w->exStyle & WS_EX_MDICHILD)
        mdiChildDestroying(w);
    if (!alive(w))
        return false;
    // Owned windows go first, then the window itself from the top down.
    for (WindowObject* t : std::vector<WindowObject*>(s.topLevels))
        if (alive(t) && t->owner == w)
            destroyWindow(t);
    // Destroying the owned windows ran their handlers, which may have destroyed this window as
    // well.
    if (!alive(w))
        return false;
    // Has to come before the visible bit is cleared: afterwards shown() is false and the parent
    // would not repaint the place the window leaves.
    if (shown(w) && w->parent)
        invalidateInParent(w, w->rect);
    w->style &= ~WS_VISIBLE;
    // The capture is given up if the window itself or any descendant holds it, found by walking up
    // from the holder.
    if (alive(s.capture) && (s.capture == w || topOf(s.capture) == w || [&] {
            for (WindowObject* p = s.capture; p; p = p->parent)
                if (p == w)
                    return true;
            return false;
        }()))
        releaseCapture();
    if (!w->parent)
        activateNext(w);
    for (WindowObject* f = s.focus; f; f = f->parent)
        if (f == w) {
            WindowObject* old = s.focus;
            // Cleared before the message goes out, so a WM_KILLFOCUS handler that asks for the
            // focus does not find the window that is losing it.
            s.focus = nullptr;
            sendMessage(old, WM_KILLFOCUS, 0, 0);
            break;
        }
    // Parents come before their children in this list. With C inside B inside A, WM_DESTROY goes
    // to A, B, C, while WM_NCDESTROY and the freeing go C, B, A, so a window still has its parent
    // when it leaves the parent's list.
    std::vector<WindowObject*> order;
    std::function<void(WindowObject*)> collect = [&](WindowObject* x) {
        order.push_back(x);
        for (WindowObject* c : x->children)
            collect(c);
    };
    collect(w);
    for (WindowObject* x : order)
        if (alive(x))
            sendMessage(x, WM_DESTROY, 0, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        WindowObject* x = *it;
        // A handler may have destroyed part of the tree itself; the list still holds those
        // pointers, which must not be followed.
        if (!alive(x))
            continue;
        sendMessage(x, WM_NCDESTROY, 0, 0);
        // After its last message, the references to the window are taken out one by one, among
        // them timers, queued messages, focus and activation, so that none outlives the object
        // freed at the end of this pass.
        detail::windowGone(x);
        dropTargetGone(x);
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [x](const Timer& t) { return t.window == x; }),
                       s.timers.end());
        removeMessagesFor(x);
        if (s.lastDownWindow == x)
            s.lastDownWindow = nullptr;
        if (s.pointerHosted == x)
            s.pointerHosted = nullptr;
        if (s.focus == x)
            s.focus = nullptr;
        if (s.active == x)
            s.active = nullptr;
        if (x->parent) {
            if (x->native) {
                xb::destroyNative(x);
                --s.nativeChildren;
            }
            auto& sib = x->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), x), sib.end());
        } else {
            s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), x), s.topLevels.end());
            xb::destroyNative(x);
        }
        for (WindowObject* t : s.topLevels)
            if (t->lastActivePopup == x)
                t->lastActivePopup = nullptr;
        // Out of the live set first, then freed: erasing the owning pointer deletes the object,
        // and x is just an address after that.
        s.live.erase(x);
        s.storage.erase(std::remove_if(s.storage.begin(), s.storage.end(),
                                       [x](const std::unique_ptr<WindowObject>& p) { return p.get() == x; }),
                        s.storage.end());
    }
    // What it covered of a native sibling shows again.
    followNativeChildren(top);
    return true;
}

bool isWindow(WindowHandle w) { return alive(w); }
WindowProc getWindowProc(WindowHandle w) { return alive(w) ? w->proc : nullptr; }
WindowProc setWindowProc(WindowHandle w, WindowProc proc)
{
    if (!alive(w) || !proc)
        return nullptr;
    // Answers the procedure it replaces, so that the new one can pass on the messages it does not
    // handle.
    return std::exchange(w->proc, proc);
}
void* getUserData(WindowHandle w) { return alive(w) ? w->userData : nullptr; }
void setUserData(WindowHandle w, void* data)
{
    if (alive(w))
        w->userData = data;
}
std::string getClassName(WindowHandle w) { return alive(w) ? w->windowClass->name : std::string(); }
uint32_t getStyle(WindowHandle w) { return alive(w) ? w->style : 0; }
void setStyle(WindowHandle w, uint32_t style)
{
    if (alive(w))
        w->style = (w->style & (WS_VISIBLE | WS_CHILD)) | (style & ~(WS_VISIBLE | WS_CHILD));
}
uint32_t getExStyle(WindowHandle w) { return alive(w) ? w->exStyle : 0; }
std::string getWindowText(WindowHandle w) { return alive(w) ? w->title : std::string(); }
void setWindowText(WindowHandle w, const std::string& text)
{
    if (!alive(w))
        return;
    w->title = text;
    xb::setTitle(w);
    // Controls that keep a text of their own (edit fields) take it from here.
    const std::string given = text;
    // The title is already set, so default processing finds the same text and does not set the
    // native title a second time.
    sendMessage(w, WM_SETTEXT, 0, LParam(given.c_str()));
}

WindowHandle getParent(WindowHandle w) { return alive(w) ? w->parent : nullptr; }
WindowHandle getTopLevel(WindowHandle w) { return alive(w) ? topOf(w) : nullptr; }
WindowHandle getOwner(WindowHandle w) { return alive(w) ? w->owner : nullptr; }

void setOwner(WindowHandle w, WindowHandle owner)
{
    if (!alive(w) || w->parent)
        return;
    // The owner is taken as its top-level window, so a control may be named. A null or dead handle
    // removes the present owner.
    WindowObject* top = alive(owner) ? topOf(owner) : nullptr;
    // A window owned by itself or by one of its own would never be shown or go.
    for (WindowObject* o = top; o; o = o->owner)
        if (o == w)
            return;
    w->owner = top;
    xb::updateTransient(w);
}

void setModalHint(WindowHandle w, bool modal)
{
    if (alive(w) && !w->parent)
        xb::setModal(w, modal);
}
// The list is a copy, so a caller can destroy or reorder the children while going through it.
std::vector<WindowHandle> getChildren(WindowHandle w) { return alive(w) ? w->children : std::vector<WindowHandle>{}; }
std::vector<WindowHandle> getTopLevelWindows() { return sys().topLevels; }

namespace {
bool showWindowNow(WindowHandle w, int32_t command);
}

bool showWindow(WindowHandle w, int32_t command)
{
    // Taken first, because a handler run while showing may destroy the window.
    WindowObject* const top = alive(w) ? topOf(w) : nullptr;
    const bool was = showWindowNow(w, command);
    followNativeChildren(top);
    return was;
}

namespace {
bool showWindowNow(WindowHandle w, int32_t command)
{
    System& s = sys();
    if (!alive(w) || w->messageOnly)
        return false;
    // The window's own bit, not whether its ancestors are visible too. This is the answer for each
    // command, apart from the refusals above.
    bool was = w->style & WS_VISIBLE;
    if (command == SW_HIDE) {
        if (!was)
            return false;
        sendMessage(w, WM_SHOWWINDOW, 0, 0);
        if (!alive(w))
            return was;
        w->style &= ~WS_VISIBLE;
        if (w->parent)
            invalidateInParent(w, w->rect);
        else {
            xb::unmap(w);
            activateNext(w);
        }
        // If the focus lies in the hidden window or below it, it goes to the parent, or nowhere
        // for a top-level window.
        for (WindowObject* f = s.focus; f; f = f->parent)
            if (f == w) {
                setFocus(w->parent ? w->parent : nullptr);
                break;
            }
        if (alive(w) && w->menuBar)
            detail::menuBarFollow(w);
        return was;
    }
    // A document window is maximized, minimized and restored within its client area.
    if ((w->exStyle & WS_EX_MDICHILD) && mdiChildShow(w, command)) {
        if (!alive(w) || was)
            return was;
        // The document client has dealt with the command, but a window still hidden has to become
        // visible below. SW_SHOWNA is not among the commands that activate.
        command = SW_SHOWNA;
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
        // Minimizing keeps the rectangle, so restoring needs no stored position unless the window
        // is maximized as well.
        if (!w->minimized) {
            w->minimized = true;
            sendMessage(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
    } else if (command == SW_SHOWMAXIMIZED && !w->maximized && !w->parent) {
        // Both lines must come before moveWindow: it overwrites the rectangle, and it reads the
        // flag to choose between SIZE_MAXIMIZED and SIZE_RESTORED.
        w->restoreRect = w->rect;
        w->maximized = true;
        w->minimized = false;
        std::vector<Monitor> monitors = getMonitors();
        // The monitor holding the client area's origin is used, or the first one if none does.
        IRect area = monitors.empty() ? w->rect : monitors.front().workArea;
        for (const Monitor& m : monitors)
            if (inside(m.rect, {w->rect.left + w->inset.left, w->rect.top + w->inset.top}))
                area = m.workArea;
        // The frame is pushed outside the work area so that the client area fills it. With insets
        // of 4, 23, 4 and 4, an area of {0, 0, 1920, 1040} gives a window of {-4, -23, 1924,
        // 1044}.
        moveWindow(w, IRect{area.left - w->inset.left, area.top - w->inset.top, area.right + w->inset.right,
                            area.bottom + w->inset.bottom}, true);
    } else if (command == SW_RESTORE && (w->minimized || w->maximized)) {
        w->minimized = false;
        if (w->maximized) {
            w->maximized = false;
            moveWindow(w, w->restoreRect, true);
        }
        // Sent in addition to what moveWindow sends, because a window coming back from minimized
        // has an unchanged rectangle and would otherwise not hear of its size.
        sendMessage(w, WM_SIZE, SIZE_RESTORED, makeLParam(clientWidth(w), clientHeight(w)));
    }
    if (!alive(w))
        return was;
    if (!was) {
        sendMessage(w, WM_SHOWWINDOW, 1, 0);
        if (!alive(w))
            return was;
        // Wherever its caller put it, a dialog opens whole on the screen.
        if (!w->parent && !w->hosted && detail::dialogLike(w)) {
            const IRect on = slideOntoWorkArea(w->rect);
            if (!(on == w->rect))
                moveWindow(w, on, false);
            if (!alive(w))
                return was;
        }
        // The bit must be set before resizeBacking, which makes no stores for a hidden window that
        // has none. Stores and invalid areas are then ready before the window is mapped.
        w->style |= WS_VISIBLE;
        ++sys().paintChanges;
        resizeBacking(w);
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
        // Children that tried to paint while it was hidden drew nothing.
        invalidateDescendants(w, nullptr);
        if (!w->parent && !w->minimized)
            xb::map(w);
    }
    // SW_SHOWNA, SW_MINIMIZE and SW_SHOWMINNOACTIVE are left out: they change the window without
    // activating it.
    bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED ||
                     command == SW_RESTORE || command == SW_SHOWMINIMIZED;
    if (alive(w) && w->menuBar)
        detail::menuBarFollow(w);
    if (!w->parent && activates && !w->hosted && !(w->style & WS_DISABLED))
        activate(w, false);
    return was;
}
} // namespace

bool isVisible(WindowHandle w) { return alive(w) && shown(w); }

bool enableWindow(WindowHandle w, bool enable)
{
    System& s = sys();
    if (!alive(w))
        return false;
    bool wasDisabled = w->style & WS_DISABLED;
    // Already in the wanted state, so no WM_ENABLE is sent. The answer tells in either case
    // whether the window was disabled before the call.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else {
        w->style |= WS_DISABLED;
        // The focus is taken away even when a descendant holds it, whereas the capture is released
        // just for the window itself.
        for (WindowObject* f = s.focus; f; f = f->parent)
            if (f == w) {
                setFocus(nullptr);
                break;
            }
        if (s.capture == w)
            releaseCapture();
    }
    sendMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool isEnabled(WindowHandle w) { return alive(w) && !(w->style & WS_DISABLED); }
bool isMinimized(WindowHandle w) { return alive(w) && w->minimized; }
bool isMaximized(WindowHandle w) { return alive(w) && w->maximized; }

IRect getWindowRect(WindowHandle w)
{
    if (!alive(w))
        return {};
    if (!w->parent)
        return w->rect;
    // A child's rectangle is kept in its parent's client coordinates, so the parent's client
    // origin brings it to the screen; a top-level window's is stored as it is.
    IPoint o = clientOriginOnScreen(w->parent);
    return offsetRect(w->rect, o.x, o.y);
}

IRect getClientRect(WindowHandle w) { return alive(w) ? IRect{0, 0, clientWidth(w), clientHeight(w)} : IRect{}; }

IRect getRestoredRect(WindowHandle w)
{
    if (!alive(w))
        return {};
    return w->maximized ? w->restoreRect : w->rect;
}

bool moveWindow(WindowHandle w, const IRect& rect, bool repaint)
{
    if (!alive(w))
        return false;
    IRect old = w->rect;
    if (old == rect)
        return true;
    // A move with the same size differs from a resize below: WM_SIZE goes out for a changed size
    // and WM_MOVE for a changed left or top edge, both when both changed.
    bool sized = (old.right - old.left) != (rect.right - rect.left) || (old.bottom - old.top) != (rect.bottom - rect.top);
    w->rect = rect;
    if (!w->parent) {
        resizeBacking(w);
        xb::setGeometry(w, rect);
    } else if (shown(w) && repaint) {
        invalidateInParent(w, old);
    }
    // A top-level window that merely moved keeps its pixels in its store. A child is drawn at
    // another place of its surroundings and paints anew after a move too.
    if (sized || w->parent)
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
    // Drops pending paint areas that now lie outside a client area that shrank.
    w->update.intersect(Region(IRect{0, 0, clientWidth(w), clientHeight(w)}));
    if (sized)
        sendMessage(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    makeLParam(clientWidth(w), clientHeight(w)));
    if (alive(w) && (old.left != rect.left || old.top != rect.top))
        sendMessage(w, WM_MOVE, 0, makeLParam(rect.left + w->inset.left, rect.top + w->inset.top));
    if (alive(w) && w->menuBar)
        detail::menuBarFollow(w);
    if (alive(w))
        followNativeChildren(topOf(w));
    return true;
}

namespace {

bool ownedBy(const WindowObject* w, const WindowObject* owner)
{
    // The walk ends because setOwner refuses an owner that would close a circle.
    for (const WindowObject* o = w->owner; o; o = o->owner)
        if (o == owner)
            return true;
    return false;
}

// X raises a window above all others; the windows that stay above it here
// (those it owns, then the topmost ones unless it is one) go up after it, so
// that no window manager is needed for that order.
void raiseAbove(WindowObject* w)
{
    // Expects w to be in the list already, as bringToTop leaves it. Shown, non-hosted windows that
    // belong above it are raised after it.
    std::vector<WindowObject*>& list = sys().topLevels;
    const bool topmost = w->exStyle & WS_EX_TOPMOST;
    auto at = std::find(list.begin(), list.end(), w);
    std::vector<WindowObject*> owned;
    // Owned windows of the same topmost standing are collected and put right before w, keeping
    // their order: w, d, x with d owned by w becomes d, w, x. Each erase invalidates iterators, so
    // the place of w is looked up again.
    for (auto it = list.begin(); it != list.end();)
        if (it != at && ownedBy(*it, w) && ((*it)->exStyle & WS_EX_TOPMOST) == (w->exStyle & WS_EX_TOPMOST)) {
            owned.push_back(*it);
            it = list.erase(it);
            at = std::find(list.begin(), list.end(), w);
        } else
            ++it;
    list.insert(at, owned.begin(), owned.end());
    xb::raise(w);
    // Goes from the back of the list to the front, so the frontmost window is raised last and ends
    // up highest.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        WindowObject* t = *it;
        if (t != w && shown(t) && !t->hosted && (ownedBy(t, w) || (!topmost && (t->exStyle & WS_EX_TOPMOST))))
            xb::raise(t);
    }
}

} // namespace

bool bringToTop(WindowHandle w)
{
    System& s = sys();
    if (!alive(w))
        return false;
    std::vector<WindowObject*>& list = w->parent ? w->parent->children : s.topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    auto at = list.begin();
    // A window that is not topmost stops below the topmost ones at the front: with T1 and T2
    // topmost, T1, T2, a, w becomes T1, T2, w, a.
    if (!w->parent && !(w->exStyle & WS_EX_TOPMOST))
        while (at != list.end() && ((*at)->exStyle & WS_EX_TOPMOST))
            ++at;
    list.insert(at, w);
    if (w->parent && shown(w))
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
    if (!w->parent)
        raiseAbove(w);
    else
        followNativeChildren(topOf(w));
    return true;
}

void setTopmost(WindowHandle w, bool topmost)
{
    if (!alive(w) || w->parent)
        return;
    if (topmost)
        w->exStyle |= WS_EX_TOPMOST;
    else
        w->exStyle &= ~WS_EX_TOPMOST;
    xb::setAbove(w, topmost);
    // Comes after the style change, because the place in the list is chosen by that bit.
    bringToTop(w);
}

bool otherTopmostShown(WindowHandle w)
{
    // Topmost windows that w owns are left out, since they belong above it anyway.
    for (WindowObject* t : sys().topLevels)
        if (t != w && shown(t) && !t->hosted && (t->exStyle & WS_EX_TOPMOST) && !(alive(w) && ownedBy(t, w)))
            return true;
    return false;
}

void keepAboveOurTopmost(WindowHandle dialog)
{
    // A dialog that is not topmost would open beneath a topmost window already showing, so it is
    // made topmost itself.
    if (alive(dialog) && !dialog->parent && !(dialog->exStyle & WS_EX_TOPMOST) && otherTopmostShown(dialog))
        setTopmost(dialog, true);
}

IPoint clientToScreen(WindowHandle w, IPoint p)
{
    if (!alive(w))
        return p;
    IPoint o = clientOriginOnScreen(w);
    return {p.x + o.x, p.y + o.y};
}

IPoint screenToClient(WindowHandle w, IPoint p)
{
    if (!alive(w))
        return p;
    IPoint o = clientOriginOnScreen(w);
    return {p.x - o.x, p.y - o.y};
}

WindowHandle windowFromPoint(IPoint screen)
{
    // Front to back, so the first window whose client area holds the point wins. The frame is not
    // part of the test, and a point on it can reach a window further back.
    for (WindowObject* t : sys().topLevels) {
        if (!shown(t) || t->minimized || t->hosted)
            continue;
        IPoint o = clientOriginOnScreen(t);
        IRect client{o.x, o.y, o.x + clientWidth(t), o.y + clientHeight(t)};
        if (inside(client, screen))
            return hitChild(t, {screen.x - o.x, screen.y - o.y});
    }
    // A hosted root only while X has the pointer in it.
    if (WindowObject* h = sys().pointerHosted; alive(h) && shown(h)) {
        IPoint o = clientOriginOnScreen(h);
        if (inside(IRect{o.x, o.y, o.x + clientWidth(h), o.y + clientHeight(h)}, screen))
            return hitChild(h, {screen.x - o.x, screen.y - o.y});
    }
    return nullptr;
}

LResult defWindowProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (!alive(w))
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return 1;
    case WM_CLOSE:
        destroyWindow(w);
        return 0;
    case WM_PAINT: {
        PaintStruct ps;
        beginPaint(w, ps);
        endPaint(w, ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // A background of 0xFFFFFFFF stands for no erasing by default, and without a device
        // context there is nothing to draw on. The answer 0 tells that nothing was erased.
        if (w->windowClass->background == 0xFFFFFFFF || !wParam)
            return 0;
        auto* dc = reinterpret_cast<DeviceContext*>(wParam);
        Brush b;
        b.color = w->windowClass->background;
        dc->fillRect(IRect{0, 0, clientWidth(w), clientHeight(w)}, b);
        return 1;
    }
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) != WA_INACTIVE && !w->minimized) {
            WindowObject* f = sys().focus;
            // If the focus is already inside the activated window it stays there, so a control
            // focused by the window's own handler keeps it.
            if (!alive(f) || topOf(f) != w)
                setFocus(w);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->parent) {
            // The ancestors are asked first, and an answer other than 0 settles it; otherwise the
            // click activates.
            LResult r = sendMessage(w->parent, message, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
        // An unhandled wheel message climbs from parent to parent until a procedure takes it or
        // the top is reached.
        return w->parent ? sendMessage(w->parent, message, wParam, lParam) : 0;
    case WM_NCACTIVATE:
        w->frameActive = wParam != 0;
        if ((w->parent || w->ownFrame) && w->inset != IRect{} && shown(w))
            sendMessage(w, WM_NCPAINT, 1, 0);
        return 1;
    case WM_SETTEXT:
        if (lParam && w->title != reinterpret_cast<const char*>(lParam)) {
            w->title = reinterpret_cast<const char*>(lParam);
            xb::setTitle(w);
        }
        return 1;
    case WM_NCCALCSIZE:
        if (lParam && !w->hosted) {
            // A child's frame is as thick as a top-level window's of the same styles.
            IRect frame = adjustWindowRect(IRect{}, w->style & ~WS_CHILD, w->parent ? false : w->menuBar);
            // The frame's left and top are negative and its right and bottom positive, so
            // subtracting shrinks the rectangle: {10, 10, 110, 60} with a thin border becomes {11,
            // 11, 109, 59}. WS_CHILD was masked out because adjustWindowRect gives children no
            // frame.
            auto* r = reinterpret_cast<IRect*>(lParam);
            *r = {r->left - frame.left, r->top - frame.top, r->right - frame.right, r->bottom - frame.bottom};
        }
        return 0;
    case WM_NCPAINT:
        if (w->parent && w->inset != IRect{})
            drawChildFrame(w);
        return 0;
    case WM_NCHITTEST:
        return w->parent && w->inset != IRect{} ? hitChildFrame(w, {loWord(lParam), hiWord(lParam)}) : HTCLIENT;
    case WM_NCLBUTTONDOWN:
        childFrameClick(w, int32_t(wParam));
        return 0;
    case WM_SYSCHAR:
        // Alt+Space opens the system menu; Alt with another key looks for a bar title.
        if (wParam == ' ' && !w->parent)
            sendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        else if (wParam != ' ' && topOf(w)->menuBar)
            sendMessage(topOf(w), WM_SYSCOMMAND, SC_KEYMENU, LParam(wParam));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        passHostedKey(w, message, wParam);
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        passHostedKey(w, message, wParam);
        // Alt released alone (a system key up) or F10 enters the bar.
        if (((message == WM_SYSKEYUP && wParam == VK_MENU) || wParam == VK_F1 + 9) && topOf(w)->menuBar)
            sendMessage(topOf(w), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are masked off, so a command matches whatever they hold.
        switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
            // A space asks for the system menu, which needs WS_SYSMENU and a top-level window.
            // Other values go to the menu bar: a character to look up, or 0 when Alt or F10 was
            // pressed alone.
            if (lParam == ' ' && (w->style & WS_SYSMENU) && !w->parent)
                trackSystemMenu(w);
            else if (lParam != ' ' && w->menuBar)
                detail::keyMenuBar(w, uint32_t(lParam));
            break;
        case SC_MINIMIZE:
            showWindow(w, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            showWindow(w, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            showWindow(w, SW_RESTORE);
            break;
        case SC_CLOSE:
            // Posted rather than sent, so the window is closed from the message loop and not in
            // the middle of the command being handled.
            postMessage(w, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

void resetWindowSystem()
{
    System& s = sys();
    // Windows go before the classes, because each one points to its class and its handlers still
    // run while it is destroyed. The copy is needed as every destruction changes the list; handles
    // that died along with an owner are refused by destroyWindow.
    for (WindowObject* t : std::vector<WindowObject*>(s.topLevels))
        destroyWindow(t);
    s.classes.clear();
    s.posted.clear();
    forgetGuiThread();
    s.input.clear();
    s.hostedKey = 0;
    // Tested before the flag is cleared below, so the shield on native children is taken off just
    // when a foreign modal state had been noted.
    if (s.foreignModalPumped)
        xb::shieldNativeChildren(false);
    s.foreignModalPumped = false;
    s.foreignModalOver = false;
    s.timers.clear();
    s.quitPending = false;
    s.capture = s.focus = s.active = nullptr;
    std::fill(std::begin(s.keyState), std::end(s.keyState), 0);
    std::fill(std::begin(s.asyncKeyState), std::end(s.asyncKeyState), 0);
    std::fill(std::begin(s.pressedSinceAsked), std::end(s.pressedSinceAsked), 0);
    if (s.cursorDisplayCount != 0) {
        s.cursorDisplayCount = 0;
        for (WindowObject* w : s.topLevels)
            xb::applyCursor(w);
    }
    s.lastDownTime = 0;
    s.lastDownButton = 0;
    s.lastDownWindow = nullptr;
    s.pointerHosted = nullptr;
    s.messagePos = {};
    s.waitHook = nullptr;
    s.cursorShape = 0;
    s.shownCursor = loadSystemCursor(IDC_ARROW);
    // Comes last, so what the display still has to say about the destroyed windows is pumped
    // against the emptied state.
    if (xb::connected()) {
        xb::sync();
        xb::pump();
    }
}

} // namespace platform
