#include "platform/gui/Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <memory>
#include <thread>
#include <unordered_set>

#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"

namespace platform {

struct WindowObject
{
    const WindowClass* windowClass = nullptr;
    WindowProc proc = nullptr;
    std::string title;
    uint32_t style = 0, exStyle = 0;
    IRect rect;           // outer, in the parent's client coordinates (screen for top-level)
    IRect inset;          // non-client thickness: left, top, right, bottom
    WindowObject* parent = nullptr; // child windows only
    WindowObject* owner = nullptr;  // top-level windows only
    std::vector<WindowObject*> children; // front to back
    void* userData = nullptr;
    Region update;        // client coordinates
    bool erasePending = false;
    bool minimized = false, maximized = false;
    IRect restoreRect;
    WindowObject* lastActivePopup = nullptr;
    // Top-level windows only.
    Bitmap backing;
    Window xwin = 0;
    bool hosted = false;
    float opacity = 1.0f;
    int32_t configuresPending = 0; // our own geometry requests X has not answered yet
    IRect xGeometry;               // the X window's geometry as last asked for or told: x, y, width, height
};

namespace {

struct Timer
{
    WindowObject* window;
    uintptr_t id;
    uint32_t elapse;
    uint32_t due;
    TimerProc proc;
    uint64_t serial;
};

enum class InputKind { Move, Down, Up, Wheel, Key };

struct RawInput
{
    InputKind kind;
    int32_t button = 0; // 1 left, 2 middle, 3 right; wheel: delta
    IPoint screen;
    uint32_t time = 0;
    KeyInfo key;
    bool down = false;
    bool alt = false;
    uint32_t character = 0;
    uint32_t flags = 0; // buttons and modifiers when it happened
    WindowObject* hostedTarget = nullptr;
};

struct System
{
    std::map<std::string, std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<WindowObject>> storage;
    std::unordered_set<WindowObject*> live;
    std::vector<WindowObject*> topLevels; // front to back
    std::deque<Message> posted;
    std::deque<RawInput> input;
    std::vector<Timer> timers;
    uint64_t nextTimerSerial = 1;
    uintptr_t nextTimerId = 1;
    bool quitPending = false;
    int32_t quitCode = 0;
    Message current;
    WindowObject* capture = nullptr;
    WindowObject* focus = nullptr;
    WindowObject* active = nullptr;
    uint8_t keyState[256] = {};
    uint8_t asyncKeyState[256] = {};
    IPoint cursor;
    // Double clicks.
    uint32_t lastDownTime = 0;
    int32_t lastDownButton = 0;
    IPoint lastDownPoint;
    WindowObject* lastDownWindow = nullptr;
    bool lastWasDouble = false;
    std::function<void()> waitHook;
    std::map<uint32_t, std::string> localAtoms;
    bool altAlone = false;
    int32_t cursorShape = 0;
};

System& sys()
{
    static System s;
    return s;
}

std::atomic<bool> testMode{false};
std::atomic<uint32_t> virtualClock{0};
std::atomic<uint32_t> dblClickTime{500};
int wakeFd = -1;

Display* dpy = nullptr;
bool displayTried = false;
Atom atomDelete = 0, atomProtocols = 0, atomMessage = 0;
XErrorHandler previousErrorHandler = nullptr;

// Xlib's default handler ends the process. Inside a host, the host may destroy
// its window (and so our root beneath it) before it closes the editor, and our
// next request on that window fails: an error on our own connection is not
// worth the host's life. Errors on other connections go to whoever handled
// them before.
int onXError(Display* display, XErrorEvent* error)
{
    if (display == dpy)
        return 0;
    return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

Display* display()
{
    if (!displayTried) {
        displayTried = true;
        XInitThreads();
        // A busy server may refuse a connection for a moment.
        for (int attempt = 0; attempt < 5 && !dpy && getenv("DISPLAY"); ++attempt) {
            dpy = XOpenDisplay(nullptr);
            if (!dpy)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (dpy) {
            previousErrorHandler = XSetErrorHandler(onXError);
            atomDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
            atomProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
            atomMessage = XInternAtom(dpy, "TESSEL_MESSAGE", False);
        }
    }
    return dpy;
}

IRect intersect(IRect a, IRect b)
{
    IRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.empty() ? IRect{} : r;
}
IRect offsetRect(IRect r, int32_t dx, int32_t dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

bool alive(WindowObject* w) { return w && sys().live.count(w); }

WindowObject* topOf(WindowObject* w)
{
    while (w && w->parent)
        w = w->parent;
    return w;
}

int32_t clientWidth(const WindowObject* w)
{
    return std::max(0, (w->rect.right - w->rect.left) - w->inset.left - w->inset.right);
}
int32_t clientHeight(const WindowObject* w)
{
    return std::max(0, (w->rect.bottom - w->rect.top) - w->inset.top - w->inset.bottom);
}

// Client origin of a window in its top-level window's client coordinates.
IPoint originInTop(const WindowObject* w)
{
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
    return {p.x + top->rect.left + top->inset.left, p.y + top->rect.top + top->inset.top};
}

bool shown(const WindowObject* w)
{
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

// The pixels of the window's client area that drawing may touch, in top-level client coordinates.
Region visibleRegion(const WindowObject* w)
{
    if (!shown(w))
        return {};
    IPoint o = originInTop(w);
    Region r(IRect{o.x, o.y, o.x + clientWidth(w), o.y + clientHeight(w)});
    if (w->style & WS_CLIPCHILDREN)
        for (WindowObject* c : w->children)
            if (c->style & WS_VISIBLE)
                r.subtract(Region(offsetRect(c->rect, o.x, o.y)));
    for (const WindowObject* c = w; c->parent; c = c->parent) {
        const WindowObject* p = c->parent;
        IPoint po = originInTop(p);
        r.intersect(Region(IRect{po.x, po.y, po.x + clientWidth(p), po.y + clientHeight(p)}));
        if (c->style & WS_CLIPSIBLINGS)
            for (WindowObject* s : p->children) {
                if (s == c)
                    break;
                if (s->style & WS_VISIBLE)
                    r.subtract(Region(offsetRect(s->rect, po.x, po.y)));
            }
    }
    return r;
}

void flush(WindowObject* top, IRect area)
{
    if (!top || !top->xwin || !dpy || top->backing.empty())
        return;
    area = intersect(area, top->backing.bounds());
    if (area.empty())
        return;
    int screen = DefaultScreen(dpy);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(top->backing.data()), top->backing.width(),
                                 top->backing.height(), 32, top->backing.strideBytes());
    if (!image)
        return;
    XPutImage(dpy, top->xwin, DefaultGC(dpy, screen), image, area.left, area.top, area.left, area.top,
              area.right - area.left, area.bottom - area.top);
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(dpy);
}

uint32_t keyFlags()
{
    System& s = sys();
    uint32_t f = 0;
    if (s.asyncKeyState[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (s.asyncKeyState[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (s.asyncKeyState[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (s.asyncKeyState[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (s.asyncKeyState[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

void setKey(uint8_t* table, int32_t vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    if (down && !(table[vk] & 0x80))
        table[vk] ^= 1; // toggle on each press
    table[vk] = uint8_t((table[vk] & 1) | (down ? 0x80 : 0));
}

void removeMessagesFor(WindowObject* w)
{
    auto& q = sys().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const Message& m) { return m.window == w; }), q.end());
}

void computeInset(WindowObject* w)
{
    w->inset = {};
    if (w->parent || w->hosted)
        return;
    IRect outer = adjustWindowRect(IRect{0, 0, 0, 0}, w->style, false);
    w->inset = {-outer.left, -outer.top, outer.right, outer.bottom};
}

void resizeBacking(WindowObject* w)
{
    if (w->parent)
        return;
    int32_t cw = std::max(1, clientWidth(w)), ch = std::max(1, clientHeight(w));
    if (w->backing.width() == cw && w->backing.height() == ch)
        return;
    Bitmap next(cw, ch);
    if (!w->backing.empty())
        for (int32_t y = 0; y < std::min(ch, w->backing.height()); ++y)
            std::copy_n(w->backing.row(y), std::min(cw, w->backing.width()), next.row(y));
    w->backing = std::move(next);
}

void applyCursor(WindowObject* w);

void createNative(WindowObject* w, Window foreignParent)
{
    Display* d = display();
    if (!d)
        return;
    int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
    attributes.background_pixmap = None;
    attributes.override_redirect = (w->style & WS_POPUP) && !(w->style & WS_CAPTION) ? True : False;
    Window parent = foreignParent ? foreignParent : RootWindow(d, screen);
    IPoint at = foreignParent ? IPoint{w->rect.left, w->rect.top}
                              : IPoint{w->rect.left + w->inset.left, w->rect.top + w->inset.top};
    w->xwin = XCreateWindow(d, parent, at.x, at.y, std::max(1, clientWidth(w)), std::max(1, clientHeight(w)), 0,
                            CopyFromParent, InputOutput, CopyFromParent,
                            CWEventMask | CWBackPixmap | CWOverrideRedirect, &attributes);
    if (!w->xwin)
        return;
    w->xGeometry = {at.x, at.y, std::max(1, clientWidth(w)), std::max(1, clientHeight(w))};
    XSetWMProtocols(d, w->xwin, &atomDelete, 1);
    XStoreName(d, w->xwin, w->title.c_str());
    applyCursor(w);
    XFlush(d);
}

WindowObject* fromNative(Window x)
{
    for (WindowObject* w : sys().topLevels)
        if (w->xwin == x)
            return w;
    return nullptr;
}

void invalidateArea(WindowObject* w, const Region& area, bool erase);

void invalidateInParent(WindowObject* w, IRect rectInParent)
{
    if (w->parent)
        invalidateArea(w->parent, Region(rectInParent), true);
}

void invalidateArea(WindowObject* w, const Region& areaIn, bool erase)
{
    Region area = Region::combine(areaIn, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), Region::Op::And);
    if (area.empty())
        return;
    w->update.unite(area);
    if (erase)
        w->erasePending = true;
    if (!(w->style & WS_CLIPCHILDREN))
        for (WindowObject* c : w->children) {
            if (!(c->style & WS_VISIBLE) || !area.intersects(c->rect))
                continue;
            Region part = Region::combine(area, Region(c->rect), Region::Op::And);
            part.offset(-c->rect.left - c->inset.left, -c->rect.top - c->inset.top);
            invalidateArea(c, part, erase);
        }
}

// The first shown window with something to paint: parents before children, front windows first.
WindowObject* findPaint(WindowObject* w, WindowObject* filter)
{
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    if (!w->update.empty() && (!filter || filter == w))
        return w;
    for (WindowObject* c : w->children)
        if (WindowObject* f = findPaint(c, filter))
            return f;
    return nullptr;
}

bool matches(const Message& m, WindowObject* w, uint32_t first, uint32_t last)
{
    if (w && m.window != w)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

WindowObject* keyTarget()
{
    System& s = sys();
    return alive(s.focus) ? s.focus : alive(s.active) ? s.active : nullptr;
}

WindowObject* hitChild(WindowObject* w, IPoint clientPoint)
{
    for (WindowObject* c : w->children)
        if ((c->style & WS_VISIBLE) && inside(c->rect, clientPoint))
            return hitChild(c, {clientPoint.x - c->rect.left - c->inset.left, clientPoint.y - c->rect.top - c->inset.top});
    return w;
}

WindowObject* enabledPopupOf(WindowObject* top)
{
    System& s = sys();
    auto ownedBy = [top](WindowObject* w) {
        for (WindowObject* o = w->owner; o; o = o->owner)
            if (o == top)
                return true;
        return false;
    };
    WindowObject* p = top->lastActivePopup;
    if (alive(p) && shown(p) && !(p->style & WS_DISABLED) && ownedBy(p))
        return p;
    for (WindowObject* w : s.topLevels)
        if (w != top && shown(w) && !(w->style & WS_DISABLED) && ownedBy(w))
            return w;
    return nullptr;
}

void activate(WindowObject* w, bool click);

// Turns one raw input into a message. False when it is swallowed (or has no
// target); `apply` false only looks at what it would be.
bool cook(const RawInput& in, Message& m, bool apply)
{
    System& s = sys();
    m = Message{};
    m.time = in.time;
    m.point = in.screen;
    if (in.kind == InputKind::Key) {
        WindowObject* target = keyTarget();
        if (!target)
            return false;
        bool sys_ = in.alt || in.key.virtualKey == VK_F1 + 9;
        m.window = target;
        m.message = in.down ? (sys_ ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys_ ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = WParam(in.key.virtualKey);
        bool wasDown = s.keyState[in.key.virtualKey & 0xFF] & 0x80;
        m.lParam = LParam(1 | (in.key.scanCode & 0xFF) << 16 | (in.key.extended ? 1u << 24 : 0) |
                          (in.alt ? 1u << 29 : 0) | ((wasDown || !in.down) ? 1u << 30 : 0) |
                          (in.down ? 0 : 1u << 31));
        m.character = in.character;
        if (apply)
            setKey(s.keyState, in.key.virtualKey, in.down);
        return true;
    }
    if (in.kind == InputKind::Wheel) {
        WindowObject* target = keyTarget();
        if (!target)
            return false;
        m.window = target;
        m.message = WM_MOUSEWHEEL;
        m.wParam = WParam(uint32_t(uint16_t(int16_t(in.button))) << 16 | in.flags);
        m.lParam = makeLParam(in.screen.x, in.screen.y);
        return true;
    }
    WindowObject* target = nullptr;
    if (alive(s.capture))
        target = s.capture;
    else if (alive(in.hostedTarget))
        target = hitChild(in.hostedTarget, {in.screen.x - clientOriginOnScreen(in.hostedTarget).x,
                                            in.screen.y - clientOriginOnScreen(in.hostedTarget).y});
    else
        target = windowFromPoint(in.screen);
    if (!target)
        return false;
    IPoint origin = clientOriginOnScreen(target);
    m.window = target;
    m.lParam = makeLParam(in.screen.x - origin.x, in.screen.y - origin.y);
    m.wParam = in.flags;
    // Disabled windows get no mouse input (a press is handled below: it activates the enabled pop-up).
    if (!alive(s.capture) && in.kind != InputKind::Down &&
        ((topOf(target)->style & WS_DISABLED) || (target->style & WS_DISABLED)))
        return false;
    static constexpr uint32_t downCodes[4] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static constexpr uint32_t upCodes[4] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    if (in.kind == InputKind::Move) {
        m.message = WM_MOUSEMOVE;
        if (apply)
            s.cursor = in.screen;
        return true;
    }
    int32_t b = std::clamp(in.button, 1, 3);
    if (in.kind == InputKind::Up) {
        m.message = upCodes[b];
        return true;
    }
    m.message = downCodes[b];
    bool dbl = (target->windowClass->style & CS_DBLCLKS) && !s.lastWasDouble && s.lastDownButton == b &&
               s.lastDownWindow == target && in.time - s.lastDownTime <= doubleClickTime() &&
               std::abs(in.screen.x - s.lastDownPoint.x) <= 2 && std::abs(in.screen.y - s.lastDownPoint.y) <= 2;
    if (dbl)
        m.message += 2;
    if (!apply)
        return true;
    s.lastWasDouble = dbl;
    s.lastDownTime = in.time;
    s.lastDownButton = b;
    s.lastDownPoint = in.screen;
    s.lastDownWindow = target;
    if (alive(s.capture))
        return true;
    // Activation comes with the press, before the press itself.
    WindowObject* top = topOf(target);
    if ((top->style & WS_DISABLED) || (target->style & WS_DISABLED)) {
        if (WindowObject* popup = enabledPopupOf(top))
            activate(popup, true);
        return false;
    }
    if (top != s.active && !top->hosted) {
        LResult r = sendMessage(target, WM_MOUSEACTIVATE, WParam(top), makeLParam(1, int32_t(m.message)));
        if (!alive(target))
            return false;
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
            activate(top, true);
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
            return false;
    } else if (top->hosted && !isTestMode() && top->xwin && dpy) {
        // Inside a host, keys come to us only once we take the focus on a click.
        XSetInputFocus(dpy, top->xwin, RevertToParent, CurrentTime);
    }
    return alive(target);
}

void activate(WindowObject* w, bool click)
{
    System& s = sys();
    w = topOf(w);
    if (w == s.active)
        return;
    WindowObject* old = alive(s.active) ? s.active : nullptr;
    if (old) {
        sendMessage(old, WM_NCACTIVATE, 0, LParam(w));
        sendMessage(old, WM_ACTIVATE, WA_INACTIVE, LParam(w));
    }
    s.active = w;
    if (!w) {
        if (s.focus && alive(s.focus))
            setFocus(nullptr);
        return;
    }
    bringToTop(w);
    if (w->owner)
        w->owner->lastActivePopup = w;
    sendMessage(w, WM_NCACTIVATE, 1, LParam(old));
    sendMessage(w, WM_ACTIVATE, click ? WA_CLICKACTIVE : WA_ACTIVE, LParam(old));
}

void activateNext(WindowObject* leaving)
{
    System& s = sys();
    if (s.active != leaving)
        return;
    s.active = nullptr;
    WindowObject* next = nullptr;
    if (alive(leaving->owner) && shown(leaving->owner) && !(leaving->owner->style & WS_DISABLED))
        next = leaving->owner;
    for (WindowObject* t : s.topLevels)
        if (!next && t != leaving && shown(t) && !(t->style & WS_DISABLED) && !(t->exStyle & WS_EX_TOOLWINDOW))
            next = t;
    if (alive(s.focus) && topOf(s.focus) == leaving) {
        WindowObject* f = s.focus;
        s.focus = nullptr;
        sendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    if (next)
        activate(next, false);
}

void pumpX();

bool nextTimer(uint32_t& due)
{
    bool any = false;
    for (const Timer& t : sys().timers)
        if (!any || int32_t(t.due - due) < 0) {
            due = t.due;
            any = true;
        }
    return any;
}

// One pass over every source in order; true with a message when one matched.
bool fetch(Message& out, WindowObject* w, uint32_t first, uint32_t last, uint32_t remove)
{
    System& s = sys();
    pumpX();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it)
        if (matches(*it, w, first, last)) {
            out = *it;
            if (remove & PM_REMOVE)
                s.posted.erase(it);
            return true;
        }
    for (auto it = s.input.begin(); it != s.input.end();) {
        Message m;
        RawInput in = *it;
        if (!cook(in, m, false)) {
            it = s.input.erase(it);
            continue;
        }
        if (!matches(m, w, first, last)) {
            ++it;
            continue;
        }
        if (!(remove & PM_REMOVE)) {
            out = m;
            return true;
        }
        it = s.input.erase(it);
        if (cook(in, m, true)) {
            out = m;
            return true;
        }
        it = s.input.begin(); // activation may have changed the queue
    }
    if (s.quitPending && (first == 0 && last == 0)) {
        out = Message{};
        out.message = WM_QUIT;
        out.wParam = WParam(s.quitCode);
        if (remove & PM_REMOVE)
            s.quitPending = false;
        return true;
    }
    if ((first == 0 && last == 0) || (first <= WM_PAINT && last >= WM_PAINT))
        for (WindowObject* t : s.topLevels)
            if (WindowObject* p = findPaint(t, w)) {
                out = Message{};
                out.window = p;
                out.message = WM_PAINT;
                out.time = tickCount();
                return true;
            }
    if ((first == 0 && last == 0) || (first <= WM_TIMER && last >= WM_TIMER)) {
        uint32_t now = tickCount();
        for (Timer& t : s.timers)
            if (int32_t(now - t.due) >= 0 && (!w || t.window == w)) {
                out = Message{};
                out.window = t.window;
                out.message = WM_TIMER;
                out.wParam = t.id;
                out.lParam = LParam(t.proc);
                out.time = now;
                out.serial = t.serial;
                if (remove & PM_REMOVE)
                    t.due = now + t.elapse;
                return true;
            }
    }
    return false;
}

void drainWake()
{
    if (wakeFd >= 0) {
        uint64_t v;
        while (read(wakeFd, &v, sizeof v) == sizeof v) {
        }
    }
}

// Blocks until X or a wake-up reports something, or the time passes.
void block(int timeoutMs)
{
    if (wakeFd < 0)
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pollfd fds[2];
    int n = 0;
    fds[n++] = {wakeFd, POLLIN, 0};
    if (dpy) {
        if (XPending(dpy))
            return;
        fds[n++] = {ConnectionNumber(dpy), POLLIN, 0};
    }
    poll(fds, nfds_t(n), timeoutMs);
    drainWake();
}

RawInput rawInput(InputKind kind)
{
    RawInput in;
    in.kind = kind;
    return in;
}

void pushInput(RawInput in)
{
    System& s = sys();
    in.flags = keyFlags();
    if (in.kind == InputKind::Move && !s.input.empty() && s.input.back().kind == InputKind::Move)
        s.input.back() = in; // moves are coalesced
    else
        s.input.push_back(in);
}

// Alt alone makes system keys (its release too, unless another key came meanwhile).
void pushKey(KeyInfo key, bool down, uint32_t character)
{
    System& s = sys();
    bool wasAltDown = s.asyncKeyState[VK_MENU] & 0x80;
    setKey(s.asyncKeyState, key.virtualKey, down);
    RawInput in = rawInput(InputKind::Key);
    in.key = key;
    in.down = down;
    in.time = tickCount();
    in.character = character;
    if (key.virtualKey == VK_MENU) {
        if (down && !wasAltDown)
            s.altAlone = true;
        in.alt = down || s.altAlone;
    } else {
        s.altAlone = false;
        in.alt = wasAltDown;
    }
    pushInput(in);
}

void pumpX()
{
    if (!dpy)
        return;
    System& s = sys();
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        WindowObject* w = fromNative(e.xany.window);
        switch (e.type) {
        case Expose:
            if (w)
                flush(w, {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
            break;
        case ConfigureNotify:
            // The answers to our own requests come late: only a size that nobody here asked for counts, or a
            // stale answer would size the window back and start a ping-pong with the server.
            if (w && !e.xconfigure.send_event && w->configuresPending > 0) {
                --w->configuresPending;
                break;
            }
            if (w && !e.xconfigure.send_event)
                w->xGeometry = {e.xconfigure.x, e.xconfigure.y, e.xconfigure.width, e.xconfigure.height};
            if (w && !w->hosted && (e.xconfigure.width != clientWidth(w) || e.xconfigure.height != clientHeight(w))) {
                IRect r = w->rect;
                r.right = r.left + e.xconfigure.width + w->inset.left + w->inset.right;
                r.bottom = r.top + e.xconfigure.height + w->inset.top + w->inset.bottom;
                moveWindow(w, r, true);
            }
            break;
        case ClientMessage:
            if (w && Atom(e.xclient.message_type) == atomProtocols && Atom(e.xclient.data.l[0]) == atomDelete)
                postMessage(w, WM_CLOSE, 0, 0);
            else if (w && Atom(e.xclient.message_type) == atomMessage)
                postMessage(w, uint32_t(e.xclient.data.l[0]), WParam(e.xclient.data.l[1]), 0);
            break;
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify: {
            if (!w)
                break;
            IPoint origin = clientOriginOnScreen(w);
            IPoint p{origin.x + e.xbutton.x, origin.y + e.xbutton.y};
            if (e.type == MotionNotify) {
                RawInput in = rawInput(InputKind::Move);
                in.screen = p;
                in.time = tickCount();
                in.hostedTarget = w->hosted ? w : nullptr;
                pushInput(in);
                break;
            }
            unsigned b = e.xbutton.button;
            bool down = e.type == ButtonPress;
            if (b == 4 || b == 5) {
                if (down)
                    injectWheel(b == 4 ? 1 : -1, p);
                break;
            }
            int32_t button = b == 1 ? 1 : b == 2 ? 2 : b == 3 ? 3 : 0;
            if (!button)
                break;
            static constexpr int32_t vks[4] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
            setKey(s.asyncKeyState, vks[button], down);
            RawInput in = rawInput(down ? InputKind::Down : InputKind::Up);
            in.button = button;
            in.screen = p;
            in.time = tickCount();
            in.hostedTarget = w->hosted ? w : nullptr;
            pushInput(in);
            break;
        }
        case KeyPress:
        case KeyRelease: {
            char text[8] = {};
            KeySym keysym = 0;
            int len = XLookupString(&e.xkey, text, sizeof text - 1, &keysym, nullptr);
            KeyInfo key = keyFromKeysym(keysym);
            if (!key.virtualKey)
                break;
            bool down = e.type == KeyPress;
            pushKey(key, down, down && len == 1 ? uint8_t(text[0]) : 0);
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// ---- clock -----------------------------------------------------------------

uint32_t tickCount()
{
    if (testMode)
        return virtualClock;
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleepMilliseconds(uint32_t ms)
{
    if (testMode)
        virtualClock += ms;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t doubleClickTime() { return dblClickTime; }
void setDoubleClickTime(uint32_t ms) { dblClickTime = ms; }

// ---- classes and windows ------------------------------------------------------

bool registerClass(const WindowClass& c)
{
    if (c.name.empty() || !c.proc || sys().classes.count(c.name))
        return false;
    sys().classes[c.name] = std::make_unique<WindowClass>(c);
    return true;
}

bool unregisterClass(const std::string& name)
{
    System& s = sys();
    auto it = s.classes.find(name);
    if (it == s.classes.end())
        return false;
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
    int32_t caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
    if (style & WS_CHILD)
        border = caption = 0;
    return {client.left - border, client.top - border - caption - (hasMenu ? 19 : 0), client.right + border,
            client.bottom + border};
}

static WindowObject* makeWindow(const std::string& className, const std::string& title, uint32_t style,
                                uint32_t exStyle, const IRect& rect, WindowObject* parent, Window foreign,
                                void* createParam)
{
    System& s = sys();
    auto c = s.classes.find(className);
    if (c == s.classes.end())
        return nullptr;
    if ((style & WS_CHILD) && !alive(parent))
        return nullptr;
    auto owned = std::make_unique<WindowObject>();
    WindowObject* w = owned.get();
    w->windowClass = c->second.get();
    w->proc = c->second->proc;
    w->title = title;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = rect;
    w->hosted = foreign != 0;
    if (style & WS_CHILD)
        w->parent = parent;
    else
        w->owner = alive(parent) ? topOf(parent) : nullptr;
    computeInset(w);
    s.storage.push_back(std::move(owned));
    s.live.insert(w);
    if (w->parent)
        w->parent->children.insert(w->parent->children.begin(), w);
    else {
        s.topLevels.push_back(w);
        resizeBacking(w);
        createNative(w, foreign);
    }
    if (!sendMessage(w, WM_NCCREATE, 0, LParam(createParam)) || !alive(w) ||
        sendMessage(w, WM_CREATE, 0, LParam(createParam)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    if (!alive(w))
        return nullptr;
    sendMessage(w, WM_SIZE, SIZE_RESTORED, makeLParam(clientWidth(w), clientHeight(w)));
    sendMessage(w, WM_MOVE, 0, makeLParam(w->rect.left + w->inset.left, w->rect.top + w->inset.top));
    if (alive(w) && (style & WS_VISIBLE))
        showWindow(w, SW_SHOW);
    return alive(w) ? w : nullptr;
}

WindowHandle createWindow(const std::string& className, const std::string& title, uint32_t style, uint32_t exStyle,
                          const IRect& rect, WindowHandle parent, void* createParam)
{
    return makeWindow(className, title, style, exStyle, rect, parent, 0, createParam);
}

WindowHandle createHostedWindow(const std::string& className, uintptr_t foreignParent, const IRect& rect,
                                void* createParam)
{
    if (!foreignParent || !display())
        return nullptr;
    return makeWindow(className, std::string(), WS_CLIPCHILDREN, 0, rect, nullptr, Window(foreignParent),
                      createParam);
}

bool destroyWindow(WindowHandle w)
{
    System& s = sys();
    if (!alive(w))
        return false;
    // Owned windows go first, then the window itself from the top down.
    for (WindowObject* t : std::vector<WindowObject*>(s.topLevels))
        if (alive(t) && t->owner == w)
            destroyWindow(t);
    if (!alive(w))
        return false;
    if (shown(w) && w->parent)
        invalidateInParent(w, w->rect);
    w->style &= ~WS_VISIBLE;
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
            s.focus = nullptr;
            sendMessage(old, WM_KILLFOCUS, 0, 0);
            break;
        }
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
        if (!alive(x))
            continue;
        sendMessage(x, WM_NCDESTROY, 0, 0);
        detail::windowGone(x);
        s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [x](const Timer& t) { return t.window == x; }),
                       s.timers.end());
        removeMessagesFor(x);
        if (s.lastDownWindow == x)
            s.lastDownWindow = nullptr;
        if (s.focus == x)
            s.focus = nullptr;
        if (s.active == x)
            s.active = nullptr;
        if (x->parent) {
            auto& sib = x->parent->children;
            sib.erase(std::remove(sib.begin(), sib.end(), x), sib.end());
        } else {
            s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), x), s.topLevels.end());
            if (x->xwin && dpy) {
                XDestroyWindow(dpy, x->xwin);
                XFlush(dpy);
            }
        }
        for (WindowObject* t : s.topLevels)
            if (t->lastActivePopup == x)
                t->lastActivePopup = nullptr;
        s.live.erase(x);
        s.storage.erase(std::remove_if(s.storage.begin(), s.storage.end(),
                                       [x](const std::unique_ptr<WindowObject>& p) { return p.get() == x; }),
                        s.storage.end());
    }
    return true;
}

bool isWindow(WindowHandle w) { return alive(w); }
WindowProc getWindowProc(WindowHandle w) { return alive(w) ? w->proc : nullptr; }
WindowProc setWindowProc(WindowHandle w, WindowProc proc)
{
    if (!alive(w) || !proc)
        return nullptr;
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
    if (w->xwin && dpy) {
        XStoreName(dpy, w->xwin, text.c_str());
        XFlush(dpy);
    }
}

WindowHandle getParent(WindowHandle w) { return alive(w) ? w->parent : nullptr; }
WindowHandle getTopLevel(WindowHandle w) { return alive(w) ? topOf(w) : nullptr; }
WindowHandle getOwner(WindowHandle w) { return alive(w) ? w->owner : nullptr; }
std::vector<WindowHandle> getChildren(WindowHandle w) { return alive(w) ? w->children : std::vector<WindowHandle>{}; }
std::vector<WindowHandle> getTopLevelWindows() { return sys().topLevels; }

bool showWindow(WindowHandle w, int32_t command)
{
    System& s = sys();
    if (!alive(w))
        return false;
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
            if (w->xwin && dpy) {
                XUnmapWindow(dpy, w->xwin);
                XFlush(dpy);
            }
            activateNext(w);
        }
        for (WindowObject* f = s.focus; f; f = f->parent)
            if (f == w) {
                setFocus(w->parent ? w->parent : nullptr);
                break;
            }
        return was;
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) {
        if (!w->minimized) {
            w->minimized = true;
            sendMessage(w, WM_SIZE, SIZE_MINIMIZED, 0);
        }
    } else if (command == SW_SHOWMAXIMIZED && !w->maximized && !w->parent) {
        w->restoreRect = w->rect;
        w->maximized = true;
        w->minimized = false;
        std::vector<Monitor> monitors = getMonitors();
        IRect area = monitors.empty() ? w->rect : monitors.front().workArea;
        for (const Monitor& m : monitors)
            if (inside(m.rect, {w->rect.left + w->inset.left, w->rect.top + w->inset.top}))
                area = m.workArea;
        moveWindow(w, IRect{area.left - w->inset.left, area.top - w->inset.top, area.right + w->inset.right,
                            area.bottom + w->inset.bottom}, true);
    } else if (command == SW_RESTORE && (w->minimized || w->maximized)) {
        w->minimized = false;
        if (w->maximized) {
            w->maximized = false;
            moveWindow(w, w->restoreRect, true);
        }
        sendMessage(w, WM_SIZE, SIZE_RESTORED, makeLParam(clientWidth(w), clientHeight(w)));
    }
    if (!alive(w))
        return was;
    if (!was) {
        sendMessage(w, WM_SHOWWINDOW, 1, 0);
        if (!alive(w))
            return was;
        w->style |= WS_VISIBLE;
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
        if (!w->parent && w->xwin && dpy && !w->minimized) {
            XMapWindow(dpy, w->xwin);
            XFlush(dpy);
        }
    }
    bool activates = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED ||
                     command == SW_RESTORE || command == SW_SHOWMINIMIZED;
    if (!w->parent && activates && !w->hosted && !(w->style & WS_DISABLED))
        activate(w, false);
    return was;
}

bool isVisible(WindowHandle w) { return alive(w) && shown(w); }

bool enableWindow(WindowHandle w, bool enable)
{
    System& s = sys();
    if (!alive(w))
        return false;
    bool wasDisabled = w->style & WS_DISABLED;
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else {
        w->style |= WS_DISABLED;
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
    bool sized = (old.right - old.left) != (rect.right - rect.left) || (old.bottom - old.top) != (rect.bottom - rect.top);
    w->rect = rect;
    if (!w->parent) {
        resizeBacking(w);
        if (w->xwin && dpy) {
            const IRect g = w->hosted ? IRect{rect.left, rect.top, std::max(1, clientWidth(w)), std::max(1, clientHeight(w))}
                                      : IRect{rect.left + w->inset.left, rect.top + w->inset.top,
                                              std::max(1, clientWidth(w)), std::max(1, clientHeight(w))};
            // X answers a request only when it changes something.
            if (!(g == w->xGeometry)) {
                ++w->configuresPending;
                w->xGeometry = g;
                XMoveResizeWindow(dpy, w->xwin, g.left, g.top, unsigned(g.right), unsigned(g.bottom));
                XFlush(dpy);
            }
        }
    } else if (shown(w) && repaint) {
        invalidateInParent(w, old);
    }
    if (sized || w->parent)
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
    w->update.intersect(Region(IRect{0, 0, clientWidth(w), clientHeight(w)}));
    if (sized)
        sendMessage(w, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                    makeLParam(clientWidth(w), clientHeight(w)));
    if (alive(w) && (old.left != rect.left || old.top != rect.top))
        sendMessage(w, WM_MOVE, 0, makeLParam(rect.left + w->inset.left, rect.top + w->inset.top));
    return true;
}

bool bringToTop(WindowHandle w)
{
    System& s = sys();
    if (!alive(w))
        return false;
    std::vector<WindowObject*>& list = w->parent ? w->parent->children : s.topLevels;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    auto at = list.begin();
    if (!w->parent && !(w->exStyle & WS_EX_TOPMOST))
        while (at != list.end() && ((*at)->exStyle & WS_EX_TOPMOST))
            ++at;
    list.insert(at, w);
    if (w->parent && shown(w))
        invalidateArea(w, Region(IRect{0, 0, clientWidth(w), clientHeight(w)}), true);
    if (!w->parent && w->xwin && dpy) {
        XRaiseWindow(dpy, w->xwin);
        XFlush(dpy);
    }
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
    bringToTop(w);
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
    for (WindowObject* t : sys().topLevels) {
        if (!shown(t) || t->minimized || t->hosted)
            continue;
        IPoint o = clientOriginOnScreen(t);
        IRect client{o.x, o.y, o.x + clientWidth(t), o.y + clientHeight(t)};
        if (inside(client, screen))
            return hitChild(t, {screen.x - o.x, screen.y - o.y});
    }
    return nullptr;
}

// ---- messages ----------------------------------------------------------------

LResult sendMessage(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (!alive(w))
        return 0;
    return w->proc(w, message, wParam, lParam);
}

bool postMessage(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (w && !alive(w))
        return false;
    Message m;
    m.window = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = tickCount();
    m.point = sys().cursor;
    sys().posted.push_back(m);
    return true;
}

void postQuitMessage(int32_t exitCode)
{
    sys().quitPending = true;
    sys().quitCode = exitCode;
}

bool peekMessage(Message& message, WindowHandle w, uint32_t first, uint32_t last, uint32_t remove)
{
    if (!fetch(message, w, first, last, remove))
        return false;
    if (remove & PM_REMOVE)
        sys().current = message;
    return true;
}

bool getMessage(Message& message, WindowHandle w, uint32_t first, uint32_t last)
{
    System& s = sys();
    for (;;) {
        if (fetch(message, w, first, last, PM_REMOVE)) {
            s.current = message;
            return message.message != WM_QUIT;
        }
        uint32_t due = 0;
        bool timer = nextTimer(due);
        if (testMode && timer) {
            // The virtual clock runs straight to the next timer.
            uint32_t now = tickCount();
            if (int32_t(due - now) > 0)
                virtualClock = due;
            continue;
        }
        int timeout = -1;
        if (timer)
            timeout = std::max<int32_t>(0, int32_t(due - tickCount()));
        if (s.waitHook) {
            s.waitHook();
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
            if (fetch(message, w, first, last, PM_NOREMOVE))
                continue;
        }
        block(timeout);
    }
}

bool nothingPending()
{
    Message m;
    return sys().timers.empty() && !fetch(m, nullptr, 0, 0, PM_NOREMOVE);
}

bool waitMessage(uint32_t timeoutMs)
{
    Message m;
    if (fetch(m, nullptr, 0, 0, PM_NOREMOVE))
        return true;
    if (testMode) {
        virtualClock += timeoutMs;
        return fetch(m, nullptr, 0, 0, PM_NOREMOVE);
    }
    block(int(timeoutMs));
    return fetch(m, nullptr, 0, 0, PM_NOREMOVE);
}

bool translateMessage(const Message& m)
{
    if ((m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) || !m.character)
        return false;
    Message c = m;
    c.message = m.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = m.character;
    c.character = 0;
    sys().posted.push_front(c); // the character comes right after its key
    return true;
}

LResult dispatchMessage(const Message& m)
{
    System& s = sys();
    if (m.message == WM_TIMER) {
        // A message of a timer killed or set again since is dropped.
        auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.serial == m.serial; });
        if (it == s.timers.end())
            return 0;
        if (it->proc) {
            it->proc(m.window, WM_TIMER, m.wParam, m.time);
            return 0;
        }
    }
    if (!alive(m.window))
        return 0;
    LResult r = m.window->proc(m.window, m.message, m.wParam, m.lParam);
    if (m.message == WM_PAINT && alive(m.window) && !m.window->update.empty()) {
        // A handler that did not paint still validates, or the queue would never empty.
        PaintStruct ps;
        beginPaint(m.window, ps);
        endPaint(m.window, ps);
    }
    return r;
}

LResult callWindowProc(WindowProc proc, WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    return proc ? proc(w, message, wParam, lParam) : 0;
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
            if (!alive(f) || topOf(f) != w)
                setFocus(w);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (w->parent) {
            LResult r = sendMessage(w->parent, message, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
        return w->parent ? sendMessage(w->parent, message, wParam, lParam) : 0;
    case WM_NCACTIVATE:
        return 1;
    case WM_SYSCHAR:
        // Alt+Space opens the system menu.
        if (wParam == ' ' && !w->parent)
            sendMessage(w, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
            if (lParam == ' ' && (w->style & WS_SYSMENU) && !w->parent)
                trackSystemMenu(w);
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

const Message& currentMessage() { return sys().current; }

void wakeUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (wakeFd < 0)
            wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    });
    uint64_t one = 1;
    if (wakeFd >= 0)
        (void)!write(wakeFd, &one, sizeof one);
}

void setWaitHook(std::function<void()> hook) { sys().waitHook = std::move(hook); }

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
    if (w->update.empty())
        w->erasePending = false;
    return true;
}

bool getUpdateRect(WindowHandle w, IRect& rect)
{
    if (!alive(w))
        return false;
    rect = w->update.bounds();
    return !w->update.empty();
}

bool updateWindow(WindowHandle w)
{
    if (!alive(w))
        return false;
    for (;;) {
        WindowObject* p = findPaint(w, nullptr);
        if (!p)
            return true;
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
    WindowObject* top = topOf(w);
    IPoint o = originInTop(w);
    Region update = w->update;
    bool erase = w->erasePending;
    w->update = Region();
    w->erasePending = false;
    update.offset(o.x, o.y);
    Region clip = Region::combine(visibleRegion(w), update, Region::Op::And);
    auto* dc = new DeviceContext(&top->backing);
    dc->setOrigin(o);
    dc->setClip(&clip);
    ps.dc = dc;
    IRect b = clip.bounds();
    ps.paint = clip.empty() ? IRect{} : offsetRect(b, -o.x, -o.y);
    if (erase)
        ps.erase = sendMessage(w, WM_ERASEBKGND, WParam(dc), 0) == 0;
    return dc;
}

bool endPaint(WindowHandle w, const PaintStruct& ps)
{
    if (!ps.dc)
        return false;
    if (alive(w)) {
        IPoint o = originInTop(w);
        flush(topOf(w), offsetRect(ps.paint, o.x, o.y));
    }
    delete ps.dc;
    return true;
}

DeviceContext* getDC(WindowHandle w)
{
    if (!alive(w))
        return nullptr;
    WindowObject* top = topOf(w);
    auto* dc = new DeviceContext(&top->backing);
    dc->setOrigin(originInTop(w));
    Region clip = visibleRegion(w);
    dc->setClip(&clip);
    return dc;
}

void releaseDC(WindowHandle w, DeviceContext* dc)
{
    if (!dc)
        return;
    if (alive(w) && dc->getClip())
        flush(topOf(w), dc->getClip()->bounds());
    delete dc;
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
    Bitmap copy = top->backing;
    for (const IRect& r : moved.rects())
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                top->backing.at(x + o.x, y + o.y) = copy.at(x - dx + o.x, y - dy + o.y);
    Region uncovered = Region::combine(areaVisible, moved, Region::Op::Diff);
    // What was waiting to be painted moves with the pixels.
    Region pending = Region::combine(w->update, Region(area), Region::Op::And);
    if (!pending.empty()) {
        w->update.subtract(Region(area));
        pending.offset(dx, dy);
        pending.intersect(Region(area));
        w->update.unite(pending);
    }
    if (flags & SW_SCROLLCHILDREN)
        for (WindowObject* c : w->children)
            if (!intersect(c->rect, area).empty())
                c->rect = offsetRect(c->rect, dx, dy);
    if (updateOut)
        *updateOut = uncovered;
    if (flags & SW_INVALIDATE)
        invalidateArea(w, uncovered, flags & SW_ERASE);
    flush(top, offsetRect(area, o.x, o.y));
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

// ---- timers ----------------------------------------------------------------------

uintptr_t setTimer(WindowHandle w, uintptr_t id, uint32_t elapse, TimerProc proc)
{
    System& s = sys();
    if (w && !alive(w))
        return 0;
    if (!w) {
        // Ids of window-less timers only grow, so no old message can reach a new timer.
        id = s.nextTimerId++;
    } else
        killTimer(w, id);
    Timer t{w, id, std::max<uint32_t>(elapse, 1), tickCount() + std::max<uint32_t>(elapse, 1), proc,
            s.nextTimerSerial++};
    s.timers.push_back(t);
    return w ? (id ? id : 1) : id;
}

bool killTimer(WindowHandle w, uintptr_t id)
{
    System& s = sys();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == s.timers.end())
        return false;
    uint64_t serial = it->serial;
    s.timers.erase(it);
    auto& q = s.posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Message& m) { return m.message == WM_TIMER && m.serial == serial; }),
            q.end());
    return true;
}

// ---- capture, focus, activation, state ----------------------------------------------

WindowHandle setCapture(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.capture) ? s.capture : nullptr;
    if (!alive(w) || old == w)
        return old;
    s.capture = w;
    if (old)
        sendMessage(old, WM_CAPTURECHANGED, 0, LParam(w));
    return old;
}

bool releaseCapture()
{
    System& s = sys();
    WindowObject* old = alive(s.capture) ? s.capture : nullptr;
    s.capture = nullptr;
    if (old)
        sendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle getCapture() { return alive(sys().capture) ? sys().capture : nullptr; }

WindowHandle setFocus(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.focus) ? s.focus : nullptr;
    if (w && !alive(w))
        return nullptr;
    if (w == old)
        return old;
    if (w && (w->style & WS_DISABLED))
        return nullptr;
    if (w && topOf(w) != s.active) {
        activate(topOf(w), false); // which may already move the focus into the window
        old = alive(s.focus) ? s.focus : nullptr;
        if (old == w || !alive(w))
            return old;
    }
    s.focus = w;
    if (old)
        sendMessage(old, WM_KILLFOCUS, WParam(w), 0);
    if (w && alive(w) && s.focus == w)
        sendMessage(w, WM_SETFOCUS, WParam(old), 0);
    return old;
}

WindowHandle getFocus() { return alive(sys().focus) ? sys().focus : nullptr; }

WindowHandle setActiveWindow(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.active) ? s.active : nullptr;
    if (w && !alive(w))
        return nullptr;
    activate(w, false);
    return old;
}

WindowHandle getActiveWindow() { return alive(sys().active) ? sys().active : nullptr; }

int16_t getKeyState(int32_t vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    uint8_t v = sys().keyState[vk];
    return int16_t((v & 0x80 ? 0x8000 : 0) | (v & 1));
}

int16_t getAsyncKeyState(int32_t vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    return (sys().asyncKeyState[vk] & 0x80) ? int16_t(0x8000) : 0;
}

IPoint getCursorPos() { return sys().cursor; }

void setCursorPos(IPoint screen)
{
    sys().cursor = screen;
    if (!testMode && dpy) {
        XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, screen.x, screen.y);
        XFlush(dpy);
    }
}

namespace {

void applyCursor(WindowObject* w)
{
    static constexpr unsigned int shapes[8] = {XC_left_ptr,    XC_watch, XC_xterm,           XC_crosshair,
                                               XC_hand2,       XC_fleur, XC_sb_h_double_arrow, XC_sb_v_double_arrow};
    if (!dpy || !w->xwin)
        return;
    static Cursor made[8] = {};
    int32_t id = sys().cursorShape;
    if (!made[id])
        made[id] = XCreateFontCursor(dpy, shapes[id]);
    XDefineCursor(dpy, w->xwin, made[id]);
}

} // namespace

bool grabPointer(WindowHandle w)
{
    if (!alive(w) || testMode || !dpy)
        return false;
    WindowObject* top = topOf(w);
    if (!top->xwin)
        return false;
    // A window just mapped may not be viewable yet.
    for (int attempt = 0; attempt < 20; ++attempt) {
        XSync(dpy, False);
        if (XGrabPointer(dpy, top->xwin, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
            return true;
        usleep(5000);
    }
    return false;
}

void releasePointerGrab()
{
    if (testMode || !dpy)
        return;
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
}

void setCursorShape(int32_t identifier)
{
    System& s = sys();
    s.cursorShape = identifier >= 0 && identifier < 8 ? identifier : 0;
    for (WindowObject* w : s.topLevels)
        applyCursor(w);
    if (dpy)
        XFlush(dpy);
}

int32_t getCursorShape() { return sys().cursorShape; }

bool setWindowOpacity(WindowHandle w, float opacity)
{
    if (!alive(w) || w->parent)
        return false;
    w->opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (dpy && w->xwin) {
        Atom property = XInternAtom(dpy, "_NET_WM_WINDOW_OPACITY", False);
        if (w->opacity >= 1.0f)
            XDeleteProperty(dpy, w->xwin, property);
        else {
            unsigned long value = (unsigned long)(double(w->opacity) * 0xFFFFFFFFu);
            XChangeProperty(dpy, w->xwin, property, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&value), 1);
        }
        XFlush(dpy);
    }
    return true;
}

float getWindowOpacity(WindowHandle w) { return alive(w) ? w->opacity : 1.0f; }

// ---- test mode ------------------------------------------------------------------------

void setTestMode(bool on)
{
    testMode = on;
    if (on)
        virtualClock = 0;
}
bool isTestMode() { return testMode; }
void advanceClock(uint32_t ms) { virtualClock += ms; }

void injectMouseMove(IPoint screen)
{
    RawInput in = rawInput(InputKind::Move);
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectButton(int32_t button, bool down, IPoint screen)
{
    static constexpr int32_t vks[4] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    if (button < 1 || button > 3)
        return;
    setKey(sys().asyncKeyState, vks[button], down);
    RawInput in = rawInput(down ? InputKind::Down : InputKind::Up);
    in.button = button;
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectWheel(int32_t notches, IPoint screen)
{
    RawInput in = rawInput(InputKind::Wheel);
    in.button = notches * 120;
    in.screen = screen;
    in.time = tickCount();
    pushInput(in);
}

void injectKey(int32_t vk, bool down)
{
    System& s = sys();
    uint32_t character = 0;
    if (down) {
        bool ctrl = s.asyncKeyState[VK_CONTROL] & 0x80;
        bool shift = s.asyncKeyState[VK_SHIFT] & 0x80;
        character = ctrl ? (vk >= 'A' && vk <= 'Z' ? uint32_t(vk - 'A' + 1) : 0) : characterFromVirtualKey(vk, shift);
    }
    pushKey(keyInfoFromVirtualKey(vk), down, character);
}

void injectKeyState(int32_t vk, bool down)
{
    setKey(sys().asyncKeyState, vk, down);
    setKey(sys().keyState, vk, down);
}

// ---- display, monitors, hosted mode, instances ---------------------------------------------

bool hasDisplay() { return display() != nullptr; }

std::vector<Monitor> getMonitors()
{
    std::vector<Monitor> out;
    Display* d = display();
    if (!d) {
        out.push_back({{0, 0, 1024, 768}, {0, 0, 1024, 768}, true, "default"});
        return out;
    }
    Window root = DefaultRootWindow(d);
    int count = 0;
    XRRMonitorInfo* infos = XRRGetMonitors(d, root, True, &count);
    for (int i = 0; infos && i < count; ++i) {
        Monitor m;
        m.rect = {infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height};
        m.primary = infos[i].primary;
        if (char* name = XGetAtomName(d, infos[i].name)) {
            m.name = name;
            XFree(name);
        }
        out.push_back(m);
    }
    if (infos)
        XRRFreeMonitors(infos);
    if (out.empty()) {
        int screen = DefaultScreen(d);
        out.push_back({{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)}, {}, true, "default"});
    }
    if (std::none_of(out.begin(), out.end(), [](const Monitor& m) { return m.primary; }))
        out.front().primary = true;
    std::stable_partition(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    // The work area the window manager announces, else the whole monitor.
    IRect work{};
    Atom type;
    int format;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    Atom workArea = XInternAtom(d, "_NET_WORKAREA", True);
    if (workArea && XGetWindowProperty(d, root, workArea, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after,
                                       &data) == Success && data && items >= 4 && format == 32) {
        long* v = reinterpret_cast<long*>(data);
        work = {int32_t(v[0]), int32_t(v[1]), int32_t(v[0] + v[2]), int32_t(v[1] + v[3])};
    }
    if (data)
        XFree(data);
    for (Monitor& m : out) {
        m.workArea = work.empty() ? m.rect : intersect(m.rect, work);
        if (m.workArea.empty())
            m.workArea = m.rect;
    }
    return out;
}

void pumpPending()
{
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam)); // the host's loop, not ours, ends the program
            break;
        }
        translateMessage(m);
        dispatchMessage(m);
    }
}

uintptr_t nativeWindow(WindowHandle w) { return alive(w) ? uintptr_t(w->xwin) : 0; }

bool claimInstance(const std::string& className, WindowHandle receiver, uintptr_t& other)
{
    other = 0;
    Display* d = display();
    if (!d || !alive(receiver) || !topOf(receiver)->xwin)
        return true; // nothing to ask: this is the first
    Atom selection = XInternAtom(d, ("TESSEL_INSTANCE_" + className).c_str(), False);
    XGrabServer(d);
    Window owner = XGetSelectionOwner(d, selection);
    if (owner == None)
        XSetSelectionOwner(d, selection, topOf(receiver)->xwin, CurrentTime);
    XUngrabServer(d);
    XSync(d, False);
    if (owner != None) {
        other = uintptr_t(owner);
        return false;
    }
    return true;
}

bool sendToInstance(uintptr_t other, uint32_t message, const std::string& text)
{
    Display* d = display();
    if (!d || !other)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(other);
    e.xclient.message_type = atomMessage;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(message);
    e.xclient.data.l[1] = long(globalAddAtom(text));
    Status ok = XSendEvent(d, Window(other), False, NoEventMask, &e);
    XFlush(d);
    return ok != 0;
}

uint32_t globalAddAtom(const std::string& text)
{
    if (Display* d = display())
        return uint32_t(XInternAtom(d, text.c_str(), False));
    System& s = sys();
    for (auto& [k, v] : s.localAtoms)
        if (v == text)
            return k;
    uint32_t k = 0xC000 + uint32_t(s.localAtoms.size());
    s.localAtoms[k] = text;
    return k;
}

std::string globalGetAtomName(uint32_t atom)
{
    if (Display* d = display()) {
        std::string out;
        if (char* name = XGetAtomName(d, Atom(atom))) {
            out = name;
            XFree(name);
        }
        return out;
    }
    auto it = sys().localAtoms.find(atom);
    return it == sys().localAtoms.end() ? std::string() : it->second;
}

namespace {
int savedScreenSaverTimeout = -1; // the timeout found before we switched the saver off
} // namespace

bool setScreenSaverActive(bool active)
{
    Display* d = display();
    if (!d)
        return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    if (active == (timeout != 0))
        return true;
    if (!active)
        savedScreenSaverTimeout = timeout;
    const int restored = savedScreenSaverTimeout > 0 ? savedScreenSaverTimeout : 600;
    XSetScreenSaver(d, active ? restored : 0, interval, blanking, exposures);
    XFlush(d);
    return true;
}

bool isScreenSaverActive()
{
    Display* d = display();
    if (!d)
        return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    return timeout != 0;
}

void resetWindowSystem()
{
    System& s = sys();
    for (WindowObject* t : std::vector<WindowObject*>(s.topLevels))
        destroyWindow(t);
    s.classes.clear();
    s.posted.clear();
    s.input.clear();
    s.timers.clear();
    s.quitPending = false;
    s.capture = s.focus = s.active = nullptr;
    std::fill(std::begin(s.keyState), std::end(s.keyState), 0);
    std::fill(std::begin(s.asyncKeyState), std::end(s.asyncKeyState), 0);
    s.lastDownTime = 0;
    s.lastDownButton = 0;
    s.lastDownWindow = nullptr;
    s.waitHook = nullptr;
    s.cursorShape = 0;
    if (dpy) {
        XSync(dpy, False);
        pumpX();
    }
}

} // namespace platform
