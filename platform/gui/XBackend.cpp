// The X backend: the connection, native windows, showing backing stores, X events, and what else the X server holds (monitors, atoms, selections, cursors, the screen saver).
#include "platform/gui/WindowSystem.h"
#include "platform/IdlePath.h"
#include "platform/gui/SocketWatch.h"
#include "platform/gui/XDnd.h"
#include "platform/Text.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
using namespace detail;

namespace {
void syncModifiers(unsigned state);

Display* dpy = nullptr;
bool displayTried = false;
// The users that keep the connection open (holdDisplay).
std::atomic<int32_t> displayHolders{0};
// Stopped before the connection closes, and with the module.
SocketWatch socketWatch;
Atom atomDelete = 0, atomProtocols = 0, atomMessage = 0, atomModalEnded = 0;
XErrorHandler previousErrorHandler = nullptr;
// Ours is in Xlib's chain of handlers: installed, or left inside the chain of
// a handler installed after ours, which passes other connections' errors on.
bool errorHandlerInChain = false;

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

// Gives Xlib the handler before ours back; one installed after ours stays,
// and ours with it inside its chain.
void takeErrorHandlerOut()
{
    if (!errorHandlerInChain)
        return;
    const XErrorHandler current = XSetErrorHandler(previousErrorHandler);
    if (current != onXError)
        XSetErrorHandler(current);
    else
        errorHandlerInChain = false;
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
            // Once more after a reconnection would make the chain a ring.
            if (!errorHandlerInChain)
                previousErrorHandler = XSetErrorHandler(onXError);
            errorHandlerInChain = true;
            atomDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
            atomProtocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
            atomMessage = XInternAtom(dpy, "TESSEL_MESSAGE", False);
            atomModalEnded = XInternAtom(dpy, "TESSEL_MODAL_ENDED", False);
            socketWatch.start(ConnectionNumber(dpy));
        }
    }
    return dpy;
}

// The X window's shape, bounding and input alike: its outline, less the
// client pixels of the key colour. Neither: the whole window again.
void applyShape(WindowObject* w)
{
    if (!w->keyed && !w->shaped) {
        XShapeCombineMask(dpy, w->xwin, ShapeBounding, 0, 0, None, ShapeSet);
        XShapeCombineMask(dpy, w->xwin, ShapeInput, 0, 0, None, ShapeSet);
        return;
    }
    const IPoint client = clientInNative(w);
    Region r(IRect{0, 0, w->xGeometry.right, w->xGeometry.bottom});
    if (w->keyed && !w->backing.empty()) {
        Region kept = Region::fromBitmap(w->backing, pixelFromRgb(w->colorKey) & 0xFFFFFF);
        kept.offset(client.x, client.y);
        r.subtract(Region(IRect{client.x, client.y, client.x + w->backing.width(), client.y + w->backing.height()}));
        r.unite(kept);
    }
    if (w->shaped) {
        // The outline counts from the outer rectangle; the X window may start at the client.
        Region outline = w->shape;
        outline.offset(client.x - w->inset.left, client.y - w->inset.top);
        // Without a key the outline alone is the shape: X cuts it to the
        // window, so it needs no new shape when the window is sized.
        if (w->keyed)
            r.intersect(outline);
        else
            r = outline;
    }
    std::vector<XRectangle> rects;
    for (const IRect& b : r.rects())
        rects.push_back(XRectangle{short(b.left), short(b.top), (unsigned short)(b.right - b.left),
                                   (unsigned short)(b.bottom - b.top)});
    for (int kind : {ShapeBounding, ShapeInput})
        XShapeCombineRectangles(dpy, w->xwin, kind, 0, 0, rects.data(), int(rects.size()), ShapeSet, YXBanded);
}

WindowObject* fromNative(Window x)
{
    for (WindowObject* w : sys().topLevels)
        if (w->xwin == x)
            return w;
    return nullptr;
}

WindowObject* nativeChildOf(Window x)
{
    for (WindowObject* w : sys().live)
        if (w->native && w->xwin == x)
            return w;
    return nullptr;
}

void followHost(WindowObject* w);

bool hasProperty(Window x, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, x, property, 0, 0, False, AnyPropertyType, &type, &format, &count,
                                          &after, &data) == Success && type != None;
    if (data)
        XFree(data);
    return found;
}

// The host's own top-level window around `x` (a window of the host's): the
// one the window manager manages, which carries WM_STATE (its frame is the
// manager's), else the child of the root window it sits in.
Window hostTopLevel(Window x)
{
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    for (int depth = 0; depth < 64; ++depth) {
        if (hasProperty(x, wmState))
            return x;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, x, &root, &parent, &children, &count))
            return None;
        if (children)
            XFree(children);
        if (parent == None || parent == root)
            return x;
        x = parent;
    }
    return x;
}

// The X window a window owned by `owner` stays above: a hosted root's is the
// host's own top-level window.
Window transientTarget(WindowObject* owner)
{
    if (!owner->hosted)
        return owner->xwin;
    const Window host = hostTopLevel(owner->xwin);
    return host ? host : owner->xwin;
}

// An owned window stays above its owner; one owned by a hidden window (the
// frame of a program that shows none) stays above the window the user works in.
void setTransient(WindowObject* w)
{
    WindowObject* owner = w->owner;
    if (owner && !shown(owner) && !owner->hosted) {
        System& s = sys();
        owner = alive(s.active) && s.active != w && shown(s.active) && !s.active->insideOwner ? s.active : nullptr;
    }
    if (owner && owner->xwin)
        XSetTransientForHint(dpy, w->xwin, transientTarget(owner));
    else if (!owner && w->foreignOwner && xb::windowExists(w->foreignOwner))
        XSetTransientForHint(dpy, w->xwin, Window(w->foreignOwner));
    else
        XDeleteProperty(dpy, w->xwin, XA_WM_TRANSIENT_FOR);
}

void setAtomList(Window x, const char* property, const std::vector<const char*>& names)
{
    std::vector<Atom> atoms;
    for (const char* n : names)
        atoms.push_back(XInternAtom(dpy, n, False));
    XChangeProperty(dpy, x, XInternAtom(dpy, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

// A window manager that follows the desktop hints announces itself on the root window.
bool windowManagerRuns()
{
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
}

// Where X's focus is now.
struct FocusNow
{
    Window window = None;         // None, PointerRoot, the root or a window
    WindowObject* ours = nullptr; // ours that is it or holds it
    bool known = true;            // false when a window on the way up went
};

FocusNow focusNow()
{
    FocusNow f;
    int revert = 0;
    XGetInputFocus(dpy, &f.window, &revert);
    if (f.window == None || f.window == PointerRoot)
        return f;
    for (Window x = f.window; x && x != DefaultRootWindow(dpy);) {
        if ((f.ours = fromNative(x)))
            return f;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, x, &root, &parent, &children, &count)) {
            f.known = false;
            return f;
        }
        if (children)
            XFree(children);
        x = parent;
    }
    return f;
}

// The X focus went to a window that is none of ours (another program).
bool focusLeftUs()
{
    // No focus, or focus on the root, follows our own windows going away.
    const FocusNow f = focusNow();
    return f.window != None && f.window != PointerRoot && f.window != DefaultRootWindow(dpy) && !f.ours && f.known;
}

// Whether X's focus is in this window of ours now. A FocusIn read late (a
// busy moment) may tell of a focus that another client's window took since:
// a driver's dialog opened over ours.
bool focusNowIn(const WindowObject* top)
{
    const FocusNow f = focusNow();
    return f.ours && topOf(f.ours) == top;
}

// A window inside one of ours that a modal dialog disabled (a plug-in's
// editor taking the focus on a click) took X's focus from the active one:
// it reads no keys now, so without a window manager the active window takes
// the focus back.
void keepFocusFromDisabled(WindowObject* active)
{
    if (testMode || active->hosted || !active->xwin || (active->style & WS_DISABLED) || windowManagerRuns())
        return;
    const FocusNow f = focusNow();
    if (f.window != Window(active->xwin) && f.ours && (topOf(f.ours)->style & WS_DISABLED))
        XSetInputFocus(dpy, active->xwin, RevertToPointerRoot, CurrentTime);
}

// ---- typed characters ------------------------------------------------------------------------

// Characters come from an input method (dead keys, compose sequences, layouts
// beyond Latin-1). We live in a host's process and never set its locale: the
// method opens in whatever locale the process has (the C locale's composes
// too), with the modifiers the host chose. When the server they name is not
// there, the built-in method (no server) stands in, and the host's modifiers
// are put back. A locale Xlib does not know opens none: then a key's own
// symbol gives its character.
XIM inputMethod = nullptr;
bool inputMethodTried = false;
std::map<Window, XIC> inputContexts;

XIM openInputMethod()
{
    if (inputMethodTried)
        return inputMethod;
    inputMethodTried = true;
    inputMethod = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!inputMethod) {
        const char* current = XSetLocaleModifiers(nullptr);
        const std::string hosts = current ? current : "";
        if (XSetLocaleModifiers("@im=none"))
            inputMethod = XOpenIM(dpy, nullptr, nullptr, nullptr);
        XSetLocaleModifiers(hosts.c_str());
    }
    return inputMethod;
}

// The input context of a top-level X window, made when its first key comes.
XIC inputContextOf(Window x)
{
    if (auto it = inputContexts.find(x); it != inputContexts.end())
        return it->second;
    XIM im = openInputMethod();
    XIC ic = im ? XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, x,
                            XNFocusWindow, x, nullptr)
                : nullptr;
    if (ic)
        XSetICFocus(ic);
    inputContexts[x] = ic;
    return ic;
}

void dropInputContext(Window x)
{
    auto it = inputContexts.find(x);
    if (it == inputContexts.end())
        return;
    if (it->second)
        XDestroyIC(it->second);
    inputContexts.erase(it);
}

// Without an input method: the character of a key symbol (Latin-1 symbols are
// their code points, Unicode ones carry it above 0x1000000), control
// characters as X gives them.
uint32_t characterOfKeysym(KeySym keysym, const char* text, int length)
{
    if (length == 1 && static_cast<unsigned char>(text[0]) < 0x20)
        return static_cast<unsigned char>(text[0]);
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return uint32_t(keysym);
    if (keysym >= 0x1000100 && keysym <= 0x110FFFF)
        return uint32_t(keysym - 0x1000000);
    if (keysym == XK_EuroSign)
        return 0x20AC;
    return length == 1 && static_cast<unsigned char>(text[0]) < 0x80 ? static_cast<unsigned char>(text[0]) : 0;
}

// Key events X gave hosted roots, until it is known whether the editor takes
// them (a host forwards its keys to its own window, so one the editor passes
// on must not wait long; eight are plenty for the keys of one pump).
struct KeptKey
{
    uint32_t serial = 0;
    XKeyEvent event{};
};
std::array<KeptKey, 8> keptKeys;
uint32_t nextKeptSerial = 1;

uint32_t keepHostedKey(const XKeyEvent& k)
{
    KeptKey& slot = keptKeys[nextKeptSerial % keptKeys.size()];
    slot = {nextKeptSerial, k};
    const uint32_t serial = nextKeptSerial++;
    if (!nextKeptSerial)
        nextKeptSerial = 1;
    return serial;
}

// One key event: the virtual key from its symbol (else from where the key
// sits, as on the US layout the table knows), the characters from the input
// method. Characters without a key of their own (a composed one, one of a
// string) come as packet keys, each giving its character.
void keyEvent(XKeyEvent& k, bool hosted)
{
    const bool down = k.type == KeyPress;
    KeySym keysym = NoSymbol;
    std::string text;
    char buffer[64] = {};
    if (down) {
        XIC ic = inputContextOf(k.window);
        if (ic) {
            Status status = 0;
            int n = Xutf8LookupString(ic, &k, buffer, int(sizeof buffer), &keysym, &status);
            if (status == XBufferOverflow && n > 0) {
                text.resize(size_t(n));
                n = Xutf8LookupString(ic, &k, text.data(), n, &keysym, &status);
                text.resize(size_t(std::max(0, n)));
            } else if (n > 0)
                text.assign(buffer, size_t(n));
            if (status != XLookupKeySym && status != XLookupBoth)
                keysym = NoSymbol;
            if (status != XLookupChars && status != XLookupBoth)
                text.clear();
        } else {
            const int n = XLookupString(&k, buffer, int(sizeof buffer) - 1, &keysym, nullptr);
            if (const uint32_t c = characterOfKeysym(keysym, buffer, n))
                appendUtf8(text, char32_t(c));
        }
    } else
        XLookupString(&k, buffer, int(sizeof buffer) - 1, &keysym, nullptr);
    KeyInfo key = keyFromKeysym(keysym);
    if (!key.virtualKey && k.keycode >= 8)
        key = keyFromScanCode(k.keycode - 8);
    if (hosted && key.virtualKey)
        rememberHostedKey(key.virtualKey, down);
    // What the editor does not take goes on to the host, but not what a
    // host or another program sent us: that would go round again.
    uint32_t kept = hosted && !k.send_event ? keepHostedKey(k) : 0;
    std::vector<uint32_t> characters;
    for (size_t at = 0; at < text.size();)
        characters.push_back(uint32_t(decodeUtf8(text, at)));
    size_t next = 0;
    if (key.virtualKey)
        pushKey(key, down, next < characters.size() ? characters[next++] : 0, std::exchange(kept, 0));
    for (; next < characters.size(); ++next) {
        pushKey(keyInfoFromVirtualKey(VK_PACKET), true, characters[next], std::exchange(kept, 0));
        pushKey(keyInfoFromVirtualKey(VK_PACKET), false, 0);
    }
}

} // namespace

namespace {

// The area of the bitmap into the X window (or another drawable of its
// depth), moved by the offset.
void putImage(WindowObject* top, Bitmap& from, IRect area, IPoint to, Drawable target = None)
{
    if (!target)
        target = top->xwin;
    const int screen = DefaultScreen(dpy);
    if (top->xDepth == DefaultDepth(dpy, screen) || !top->xDepth) {
        XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                                     reinterpret_cast<char*>(from.data()), from.width(), from.height(), 32,
                                     from.strideBytes());
        if (!image)
            return;
        XPutImage(dpy, target, DefaultGC(dpy, screen), image, area.left, area.top, area.left + to.x,
                  area.top + to.y, area.right - area.left, area.bottom - area.top);
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    // A host window of another visual (a 32-bit one with alpha): the image
    // and the GC take the window's depth, and the pixels are opaque.
    area = {std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, from.width()),
            std::min(area.bottom, from.height())};
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0 || top->xDepth != 32 || !top->xVisual)
        return;
    std::vector<Pixel> opaque(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const Pixel* row = from.row(area.top + y) + area.left;
        for (int x = 0; x < width; ++x)
            opaque[size_t(y) * size_t(width) + size_t(x)] = row[x] | 0xFF000000u;
    }
    XImage* image = XCreateImage(dpy, static_cast<Visual*>(top->xVisual), 32, ZPixmap, 0,
                                 reinterpret_cast<char*>(opaque.data()), unsigned(width), unsigned(height), 32,
                                 width * 4);
    if (!image)
        return;
    GC gc = XCreateGC(dpy, target, 0, nullptr);
    XPutImage(dpy, target, gc, image, 0, 0, area.left + to.x, area.top + to.y, unsigned(width), unsigned(height));
    XFreeGC(dpy, gc);
    image->data = nullptr;
    XDestroyImage(image);
}

// The X window of a top-level window: its client area, or its whole outer
// rectangle when it draws its own frame.
IRect nativeGeometry(const WindowObject* w, IRect rect)
{
    if (w->hosted)
        return {rect.left, rect.top, std::max(1, clientWidth(w)), std::max(1, clientHeight(w))};
    if (w->ownFrame)
        return {rect.left, rect.top, std::max(1, rect.right - rect.left), std::max(1, rect.bottom - rect.top)};
    const IPoint c = clientInNative(w);
    IRect g{rect.left + w->inset.left - c.x, rect.top + w->inset.top - c.y, std::max(1, clientWidth(w) + c.x),
            std::max(1, clientHeight(w) + c.y)};
    if (w->insideOwner && w->owner) {
        // From the owner's X window, which moves it along.
        const WindowObject* o = w->owner;
        const IPoint oc = clientInNative(o);
        g.left -= o->rect.left + o->inset.left - oc.x;
        g.top -= o->rect.top + o->inset.top - oc.y;
    }
    return g;
}

std::string& applicationName()
{
    static std::string name = program_invocation_short_name;
    return name;
}

using detail::dialogLike;

// The position is the client's own (static gravity), so the window manager's
// frame goes around where the program put the window.
void setSizeHints(WindowObject* w, IRect g)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    hints->flags = PPosition | PSize | PWinGravity;
    hints->x = g.left;
    hints->y = g.top;
    hints->width = g.right;
    hints->height = g.bottom;
    hints->win_gravity = StaticGravity;
    if (!(w->style & WS_THICKFRAME)) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = g.right;
        hints->min_height = hints->max_height = g.bottom;
    }
    XSetWMNormalHints(dpy, w->xwin, hints);
    XFree(hints);
}

void setNames(WindowObject* w)
{
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    XChangeProperty(dpy, w->xwin, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(w->title.data()), int(w->title.size()));
    // Window managers that know only WM_NAME get it as Latin-1 text where it
    // is one, else as UTF-8.
    std::string latin1;
    const std::string& t = w->title;
    for (size_t i = 0; i < t.size(); ++i) {
        const unsigned char b = (unsigned char)t[i];
        if (b < 0x80)
            latin1 += char(b);
        else if ((b == 0xC2 || b == 0xC3) && i + 1 < t.size() && ((unsigned char)t[i + 1] & 0xC0) == 0x80)
            latin1 += char(((b & 0x03) << 6) | ((unsigned char)t[++i] & 0x3F));
        else {
            latin1.clear();
            break;
        }
    }
    const bool plain = !latin1.empty() || t.empty();
    const std::string& bytes = plain ? latin1 : t;
    XChangeProperty(dpy, w->xwin, XA_WM_NAME, plain ? XA_STRING : utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
}

} // namespace

namespace {

// What the window has painted becomes its X background before it maps: X
// fills the window with it the moment it shows, where it would otherwise show
// what was beneath it until our first picture came.
void showFirstPicture(WindowObject* w)
{
    const int screen = DefaultScreen(dpy);
    if (w->backing.empty() || (w->xDepth && w->xDepth != DefaultDepth(dpy, screen)))
        return;
    const unsigned width = unsigned(std::max(1, w->xGeometry.right));
    const unsigned height = unsigned(std::max(1, w->xGeometry.bottom));
    const Pixmap picture = XCreatePixmap(dpy, w->xwin, width, height, unsigned(DefaultDepth(dpy, screen)));
    if (!picture)
        return;
    // The frame it draws itself first; the client area goes over it.
    if (w->ownFrame && !w->frameBacking.empty())
        putImage(w, w->frameBacking, w->frameBacking.bounds(), {}, picture);
    putImage(w, w->backing, w->backing.bounds(), clientInNative(w), picture);
    XSetWindowBackgroundPixmap(dpy, w->xwin, picture);
    XFreePixmap(dpy, picture);
    w->xPictureBackground = true;
}

} // namespace

void xb::flush(WindowObject* top, IRect area)
{
    if (!top || !top->xwin || !dpy || top->backing.empty())
        return;
    area = intersect(area, top->backing.bounds());
    if (area.empty())
        return;
    putImage(top, top->backing, area, clientInNative(top));
    // Only a colour key follows the pixels; an outline alone changes with
    // setWindowRegion or the frame (setGeometry).
    if (top->keyed)
        applyShape(top);
    XFlush(dpy);
}

void xb::flushFrame(WindowObject* top, IRect area)
{
    if (!top || !top->xwin || !dpy || !top->ownFrame || top->frameBacking.empty())
        return;
    area = intersect(area, top->frameBacking.bounds());
    if (area.empty())
        return;
    // The client area shows the backing store, not this.
    const IRect client{top->inset.left, top->inset.top, top->inset.left + clientWidth(top),
                       top->inset.top + clientHeight(top)};
    Region frame(area);
    frame.subtract(Region(client));
    for (const IRect& r : frame.rects())
        putImage(top, top->frameBacking, r, {});
    XFlush(dpy);
}

void xb::setOwnFrame(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(dpy, w->xwin, CWOverrideRedirect, &attributes);
    XFlush(dpy);
}

void xb::createNative(WindowObject* w, uintptr_t foreignParent)
{
    Display* d = display();
    if (!d)
        return;
    int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask | EnterWindowMask |
                            LeaveWindowMask;
    attributes.background_pixmap = None;
    attributes.override_redirect = (w->style & WS_POPUP) && !(w->style & WS_CAPTION) ? True : False;
    Window parent = foreignParent ? foreignParent : RootWindow(d, screen);
    const IRect g = nativeGeometry(w, w->rect);
    // Of the parent's depth and visual (a host may make its window of a
    // 32-bit visual): the border and colormap then come from it too.
    XWindowAttributes parentAttributes{};
    const bool known = foreignParent && XGetWindowAttributes(d, parent, &parentAttributes);
    w->xDepth = known ? parentAttributes.depth : DefaultDepth(d, screen);
    w->xVisual = known ? parentAttributes.visual : DefaultVisual(d, screen);
    w->xwin = XCreateWindow(d, parent, g.left, g.top, unsigned(g.right), unsigned(g.bottom), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWEventMask | CWBackPixmap | CWOverrideRedirect, &attributes);
    if (!w->xwin)
        return;
    w->xGeometry = g;
    XSetWMProtocols(d, w->xwin, &atomDelete, 1);
    if (!foreignParent) {
        XClassHint classHint{const_cast<char*>(applicationName().c_str()), const_cast<char*>(applicationName().c_str())};
        XSetClassHint(d, w->xwin, &classHint);
        setSizeHints(w, g);
    }
    if (dialogLike(w)) {
        setAtomList(w->xwin, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DIALOG"});
        // Motif hints: functions move and close, resize when it has a sizing frame.
        long motif[5] = {1, 0x4 | 0x20 | ((w->style & WS_THICKFRAME) ? 0x2 : 0), 0, 0, 0};
        const Atom property = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        XChangeProperty(d, w->xwin, property, property, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
    } else if (w->exStyle & WS_EX_TOOLWINDOW) {
        // A tool window: no task-bar or pager entry, above the others when topmost.
        setAtomList(w->xwin, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
        std::vector<const char*> state{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
        if (w->exStyle & WS_EX_TOPMOST)
            state.push_back("_NET_WM_STATE_ABOVE");
        setAtomList(w->xwin, "_NET_WM_STATE", state);
    }
    setTransient(w);
    setNames(w);
    applyCursor(w);
    if (w->shaped)
        applyShape(w);
    if (w->hosted)
        followHost(w);
    XFlush(d);
}

void xb::placeNativeChild(WindowObject* w)
{
    WindowObject* top = topOf(w);
    if (!dpy || !top->xwin)
        return;
    const IPoint origin = originInTop(w);
    const IPoint inNative = clientInNative(top);
    // X knows no empty windows: an empty one stays unmapped at one pixel.
    const IRect g{origin.x + inNative.x, origin.y + inNative.y, std::max(1, clientWidth(w)),
                  std::max(1, clientHeight(w))};
    if (!w->xwin) {
        XSetWindowAttributes attributes{};
        attributes.event_mask = StructureNotifyMask;
        unsigned long mask = CWEventMask;
        if (w->windowClass->background != 0xFFFFFFFF) {
            const ColorRef c = w->windowClass->background;
            attributes.background_pixel = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
            mask |= CWBackPixel;
        }
        w->xwin = XCreateWindow(dpy, Window(top->xwin), g.left, g.top, unsigned(g.right), unsigned(g.bottom), 0,
                                CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
        if (!w->xwin)
            return;
        w->xGeometry = g;
        w->xMapped = false;
        w->xClip = Region(IRect{0, 0, g.right, g.bottom});
        w->configuresPending = 0;
    } else if (g != w->xGeometry) {
        ++w->configuresPending;
        w->xGeometry = g;
        XMoveResizeWindow(dpy, Window(w->xwin), g.left, g.top, unsigned(g.right), unsigned(g.bottom));
    }
    // Parents and siblings in front cut it as they cut our own drawing.
    Region clip = visibleRegion(w);
    clip.offset(-origin.x, -origin.y);
    const bool mapped = !clip.empty() && clientWidth(w) > 0 && clientHeight(w) > 0;
    if (mapped && !(clip == w->xClip)) {
        w->xClip = clip;
        if (clip == Region(IRect{0, 0, g.right, g.bottom}))
            XShapeCombineMask(dpy, Window(w->xwin), ShapeBounding, 0, 0, None, ShapeSet);
        else {
            std::vector<XRectangle> rects;
            for (const IRect& b : clip.rects())
                rects.push_back(XRectangle{short(b.left), short(b.top), (unsigned short)(b.right - b.left),
                                           (unsigned short)(b.bottom - b.top)});
            XShapeCombineRectangles(dpy, Window(w->xwin), ShapeBounding, 0, 0, rects.data(), int(rects.size()),
                                    ShapeSet, YXBanded);
        }
    }
    if (mapped != w->xMapped) {
        w->xMapped = mapped;
        if (mapped)
            XMapWindow(dpy, Window(w->xwin));
        else
            XUnmapWindow(dpy, Window(w->xwin));
    }
    XFlush(dpy);
}

namespace {

// Input-only windows over our windows that hold another client's window (a
// hosted root's or a native child's), while a foreign modal loop runs.
std::vector<Window> shields;

bool holdsNativeChild(const WindowObject* w)
{
    for (const WindowObject* c : w->children)
        if (c->native || holdsNativeChild(c))
            return true;
    return false;
}

} // namespace

void xb::shieldNativeChildren(bool on)
{
    if (!dpy)
        return;
    if (!on) {
        // A shield whose window went is gone with it; the error is ours to ignore.
        for (Window shield : shields)
            XDestroyWindow(dpy, shield);
        shields.clear();
        XFlush(dpy);
        return;
    }
    if (!shields.empty())
        return;
    for (WindowObject* top : sys().topLevels) {
        if (!top->xwin || !shown(top) || !(top->hosted || holdsNativeChild(top)))
            continue;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, Window(top->xwin), &a))
            continue;
        // It selects nothing: what the pointer does over it goes to our
        // window beneath it, not to the other client's.
        XSetWindowAttributes attributes{};
        const Window shield = XCreateWindow(dpy, Window(top->xwin), 0, 0, unsigned(a.width), unsigned(a.height), 0, 0,
                                            InputOnly, CopyFromParent, 0, &attributes);
        if (!shield)
            continue;
        XMapRaised(dpy, shield);
        shields.push_back(shield);
    }
    XFlush(dpy);
}

namespace {

// One atom of a window's _NET_WM_STATE on or off. A mapped window's state
// belongs to the window manager, which is asked; else the property is what it
// reads when the window maps.
void setStateAtom(WindowObject* w, const char* name, bool on)
{
    const Atom property = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom atom = XInternAtom(dpy, name, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(dpy, w->xwin, &attributes) && attributes.map_state != IsUnmapped && windowManagerRuns()) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w->xwin;
        e.xclient.message_type = property;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0; // add, else remove
        e.xclient.data.l[1] = long(atom);
        e.xclient.data.l[3] = 1; // from an application
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(dpy);
        return;
    }
    std::vector<Atom> state;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w->xwin, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success && data)
        for (unsigned long i = 0; i < count; ++i)
            if (reinterpret_cast<Atom*>(data)[i] != atom)
                state.push_back(reinterpret_cast<Atom*>(data)[i]);
    if (data)
        XFree(data);
    if (on)
        state.push_back(atom);
    XChangeProperty(dpy, w->xwin, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state.data()), int(state.size()));
    XFlush(dpy);
}

} // namespace

void xb::setModal(WindowObject* w, bool modal)
{
    if (!w->xwin || !dpy)
        return;
    setStateAtom(w, "_NET_WM_STATE_MODAL", modal);
}

void xb::setAbove(WindowObject* w, bool above)
{
    if (!w->xwin || !dpy || w->hosted || w->insideOwner)
        return;
    setStateAtom(w, "_NET_WM_STATE_ABOVE", above);
}

void xb::updateTransient(WindowObject* w)
{
    if (!w->xwin || !dpy || w->hosted || w->insideOwner)
        return;
    setTransient(w);
    XFlush(dpy);
}

namespace {

IPoint rootPosition(Window x, IPoint otherwise)
{
    Window child = None;
    int rx = 0, ry = 0;
    if (!XTranslateCoordinates(dpy, x, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child))
        return otherwise;
    return {rx, ry};
}

// A top-level window's X window was placed or sized. Our own requests come
// back late, some more than once (the window manager adds its own notices):
// an answer to one of them changes nothing, or a stale one would put the
// window back and start a ping-pong with the server. Anything else is the
// window manager's placement or the user's move or size, which the window takes.
void configured(WindowObject* w, const XConfigureEvent& e)
{
    if (w->insideOwner || w->hosted) {
        // Sized by us alone: the owner's window carries the strip. The host
        // may place our root anywhere in its window (centred, under a bar of
        // its own): the screen position is read again.
        w->geometriesAsked.clear();
        if (w->hosted && !e.send_event)
            followHost(w);
        return;
    }
    // Made before X handled our last request (the notice of an earlier one,
    // queued while we asked for more): that request has replaced what it
    // tells, and its own answer, or the window manager's, is still to come.
    if (long(e.serial - w->geometrySerial) < 0)
        return;
    // A window manager's own notice tells the root position; a real one counts
    // from the parent, the manager's frame once it took the window.
    IPoint root{e.x, e.y};
    if (!e.send_event && w->reparented)
        root = rootPosition(w->xwin, {w->xGeometry.left, w->xGeometry.top});
    const IRect now{root.x, root.y, e.width, e.height};
    if (now == w->xGeometry) {
        w->geometriesAsked.clear();
        return;
    }
    auto& asked = w->geometriesAsked;
    if (auto it = std::find(asked.begin(), asked.end(), now); it != asked.end()) {
        asked.erase(asked.begin(), it);
        return;
    }
    // A move alone keeps the size we asked for, even one still on its way.
    const bool sizeOurs = (e.width == w->xGeometry.right && e.height == w->xGeometry.bottom) ||
                          std::any_of(asked.begin(), asked.end(), [&](const IRect& g) {
                              return g.right == e.width && g.bottom == e.height;
                          });
    const IPoint c = clientInNative(w);
    IRect r = offsetRect(w->rect, root.x + c.x - w->inset.left - w->rect.left,
                         root.y + c.y - w->inset.top - w->rect.top);
    w->xGeometry.left = root.x;
    w->xGeometry.top = root.y;
    if (!sizeOurs) {
        w->xGeometry.right = e.width;
        w->xGeometry.bottom = e.height;
        r.right = r.left + e.width + (w->ownFrame ? 0 : w->inset.left + w->inset.right - c.x);
        r.bottom = r.top + e.height + (w->ownFrame ? 0 : w->inset.top + w->inset.bottom - c.y);
        // The user sized it: the window may take another size, which X is then told.
        sendMessage(w, WM_SIZING, 8, LParam(&r));
    }
    if (alive(w))
        moveWindow(w, r, true);
}

// A hosted root's screen position is the host's window's: the host moves it
// within its own windows, the window manager moves those. Each of them tells
// us (StructureNotify) once selected, also after the manager reparented one.
void followHost(WindowObject* w)
{
    Window x = w->xwin, parent = None;
    for (int depth = 0; depth < 64; ++depth) {
        Window root = None, up = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, x, &root, &up, &children, &count))
            break;
        if (children)
            XFree(children);
        if (up == None || up == root)
            break;
        if (depth == 0)
            parent = up;
        // Our own windows tell us already, with more than this.
        if (!fromNative(up) && !nativeChildOf(up))
            XSelectInput(dpy, up, StructureNotifyMask);
        x = up;
    }
    // Where X has our root, wherever in its window the host put it: the
    // rectangle's own offset counts on top of this.
    if (parent != None) {
        const IPoint at = rootPosition(w->xwin, {w->hostOrigin.x + w->rect.left, w->hostOrigin.y + w->rect.top});
        w->hostOrigin = {at.x - w->rect.left, at.y - w->rect.top};
    }
}

void hostMoved()
{
    for (WindowObject* w : sys().topLevels)
        if (w->hosted && w->xwin)
            followHost(w);
    // Without a window manager nothing keeps the windows a hosted root owns
    // above the host's window, which the host raises when it activates it:
    // they go up again after it.
    if (windowManagerRuns())
        return;
    for (WindowObject* t : sys().topLevels)
        if (t->xwin && !t->hosted && shown(t) && alive(t->owner) && t->owner->hosted)
            XRaiseWindow(dpy, t->xwin);
}

} // namespace

void xb::forwardHostedKey(uint32_t kept)
{
    KeptKey& slot = keptKeys[kept % keptKeys.size()];
    if (!dpy || !kept || slot.serial != kept)
        return;
    XKeyEvent k = slot.event;
    slot.serial = 0;
    // To the host's top-level window, where the key would have gone had we
    // not taken the focus: the window a host embeds us in may be one of
    // another connection of the host's that reads no keys (Ardour's does not).
    const Window host = hostTopLevel(k.window);
    if (host == None || host == k.window)
        return;
    // Where it happened, seen from there.
    Window child = None;
    XTranslateCoordinates(dpy, k.window, host, k.x, k.y, &k.x, &k.y, &child);
    k.window = host;
    k.subwindow = None;
    XEvent e{};
    e.xkey = k;
    XSendEvent(dpy, host, False, k.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    XFlush(dpy);
}

namespace {

uint32_t pointerFlags(unsigned state)
{
    uint32_t f = 0;
    if (state & ShiftMask)
        f |= MK_SHIFT;
    if (state & ControlMask)
        f |= MK_CONTROL;
    if (state & Button1Mask)
        f |= MK_LBUTTON;
    if (state & Button2Mask)
        f |= MK_MBUTTON;
    if (state & Button3Mask)
        f |= MK_RBUTTON;
    return f;
}

} // namespace

namespace {
// Quiet reads on; the last read left the connection empty, with this next
// request serial.
bool quietReads = false, quietKnown = false;
unsigned long quietSerial = 0;
// The next request serial when a read last left the connection empty.
bool readKnown = false;
unsigned long readSerial = 0;

// Nothing can wait that the last read did not see: no request went out since
// (a reply's wait is what lets Xlib take in events without our asking), none
// is queued, and the socket has nothing. A host idles us many times a second:
// a look at the socket is much less than a pass through Xlib's locks and
// queues, and the kernel's watch (two words in memory) much less than a poll.
bool nothingNewSinceTheLastRead()
{
    if (!readKnown || NextRequest(dpy) != readSerial || QLength(dpy) != 0)
        return false;
    if (const SocketWatch::News news = socketWatch.news(); news != SocketWatch::News::Unknown)
        return news == SocketWatch::News::Quiet;
    pollfd socket{ConnectionNumber(dpy), POLLIN, 0};
    return poll(&socket, 1, 0) == 0;
}
} // namespace

bool xb::beginQuietReads()
{
    const bool was = quietReads;
    quietReads = true;
    quietKnown = false;
    return was;
}

void xb::setQuietReads(bool on) { quietReads = on; }

TESSEL_IDLE_PATH void xb::pump()
{
    if (!dpy)
        return;
    if (quietReads && quietKnown && NextRequest(dpy) == quietSerial)
        return;
    if (!nothingNewSinceTheLastRead())
        pumpEvents();
    quietKnown = true;
    quietSerial = NextRequest(dpy);
}

// Not with the idle path's code: it runs only after something came or went
// out, and is the largest function there.
void xb::pumpEvents()
{
    System& s = sys();
    while (XPending(dpy)) {
        XEvent e;
        XNextEvent(dpy, &e);
        // The input method takes the keys it composes from; it needs the
        // window's context before it sees the first one.
        if ((e.type == KeyPress || e.type == KeyRelease) && fromNative(e.xkey.window))
            inputContextOf(e.xkey.window);
        if (XFilterEvent(&e, None))
            continue;
        WindowObject* w = fromNative(e.xany.window);
        switch (e.type) {
        case Expose:
            if (w && w->xPictureBackground) {
                // Later exposures show the backing store as it is then.
                w->xPictureBackground = false;
                XSetWindowBackgroundPixmap(dpy, Window(w->xwin), None);
            }
            if (w) {
                const IRect exposed{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                                    e.xexpose.y + e.xexpose.height};
                const IPoint c = clientInNative(w);
                flush(w, offsetRect(exposed, -c.x, -c.y));
                flushFrame(w, exposed);
            }
            break;
        case ConfigureNotify:
            if (WindowObject* c = w ? nullptr : nativeChildOf(e.xconfigure.window)) {
                // Our own requests come back first; a size that nobody here
                // asked for is the other client's, and the window takes it.
                if (e.xconfigure.send_event)
                    break;
                if (c->configuresPending > 0) {
                    --c->configuresPending;
                    break;
                }
                c->xGeometry.right = e.xconfigure.width;
                c->xGeometry.bottom = e.xconfigure.height;
                if (e.xconfigure.width != clientWidth(c) || e.xconfigure.height != clientHeight(c))
                    moveWindow(c,
                               {c->rect.left, c->rect.top,
                                c->rect.left + e.xconfigure.width + c->inset.left + c->inset.right,
                                c->rect.top + e.xconfigure.height + c->inset.top + c->inset.bottom},
                               true);
            } else if (w)
                configured(w, e.xconfigure);
            else
                hostMoved();
            break;
        case ReparentNotify:
        case MapNotify:
            if (w && !w->hosted && !w->insideOwner) {
                if (e.type == ReparentNotify)
                    w->reparented = e.xreparent.parent != DefaultRootWindow(dpy);
                // Where it is now, at the size it has.
                XConfigureEvent now{};
                now.serial = e.xany.serial;
                now.x = e.type == ReparentNotify ? e.xreparent.x : w->xGeometry.left;
                now.y = e.type == ReparentNotify ? e.xreparent.y : w->xGeometry.top;
                now.width = w->xGeometry.right;
                now.height = w->xGeometry.bottom;
                configured(w, now);
            } else if (!w && e.type == ReparentNotify)
                hostMoved();
            break;
        case SelectionRequest:
            xdnd::handleEvent(&e);
            break;
        case ClientMessage:
            if (xdnd::handleEvent(&e))
                break;
            if (w && Atom(e.xclient.message_type) == atomProtocols && Atom(e.xclient.data.l[0]) == atomDelete)
                postMessage(w, WM_CLOSE, 0, 0);
            else if (w && Atom(e.xclient.message_type) == atomMessage)
                postMessage(w, uint32_t(e.xclient.data.l[0]), WParam(e.xclient.data.l[1]), 0);
            else if (w && Atom(e.xclient.message_type) == atomModalEnded)
                foreignModalEnded();
            break;
        case ButtonPress:
        case ButtonRelease:
        case MotionNotify: {
            if (!w)
                break;
            IPoint origin = clientOriginOnScreen(w);
            const IPoint c = clientInNative(w);
            IPoint p{origin.x - c.x + e.xbutton.x, origin.y - c.y + e.xbutton.y};
            // The polled pointer follows X as the events arrive: tracking loops
            // read it without taking the moves from the queue.
            s.cursor = p;
            s.pointerHosted = w->hosted ? w : nullptr;
            // So do the modifiers: held while another client had the keyboard
            // (the host's window), their key events never came to us. Test
            // mode's injected state stays as the test set it.
            if (!testMode)
                syncModifiers(e.xbutton.state);
            // The modifiers and buttons as they were when it happened: the
            // keys that follow it in the queue may have moved them since.
            const unsigned state = e.type == MotionNotify ? e.xmotion.state : e.xbutton.state;
            RawInput in = rawInput(InputKind::Move);
            in.screen = p;
            in.time = tickCount();
            in.hostedTarget = w->hosted ? w : nullptr;
            in.stateKnown = !testMode;
            in.flags = pointerFlags(state);
            in.alt = (state & Mod1Mask) != 0;
            if (e.type == MotionNotify) {
                pushInput(in);
                break;
            }
            unsigned b = e.xbutton.button;
            bool down = e.type == ButtonPress;
            if (b == 4 || b == 5) {
                if (down) {
                    in.kind = InputKind::Wheel;
                    in.button = (b == 4 ? 1 : -1) * 120;
                    pushInput(in);
                }
                break;
            }
            int32_t button = b == 1 ? 1 : b == 2 ? 2 : b == 3 ? 3 : 0;
            if (!button)
                break;
            static constexpr int32_t vks[4] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
            static constexpr uint32_t masks[4] = {0, MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
            setKey(s.asyncKeyState, vks[button], down);
            // X's state is from before the event; the message has its own button as it is after.
            in.flags = down ? (in.flags | masks[button]) : (in.flags & ~masks[button]);
            in.kind = down ? InputKind::Down : InputKind::Up;
            in.button = button;
            pushInput(in);
            break;
        }
        case EnterNotify:
            if (w && w->hosted && e.xcrossing.mode == NotifyNormal)
                s.pointerHosted = w;
            break;
        case LeaveNotify:
            if (w && w == s.pointerHosted && e.xcrossing.mode == NotifyNormal && e.xcrossing.detail != NotifyInferior)
                s.pointerHosted = nullptr;
            break;
        case FocusOut:
            // Activation that goes to another program reaches our active window too.
            if (w && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior && alive(s.active) &&
                !s.active->hosted && focusLeftUs())
                activate(nullptr, false);
            else if (w && w == s.active && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior)
                keepFocusFromDisabled(w);
            break;
        case FocusIn:
            // The window manager gives the keyboard back to a window of ours
            // (a dialog that a passing focus elsewhere left inactive): it is
            // the active one again, or its keys would find no window. Only
            // while it still has the focus: taken back from the window that
            // has it since, ours would go up over that one.
            if (w && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior && !alive(s.active)) {
                WindowObject* top = topOf(w);
                if (!top->hosted && shown(top) && !(top->style & WS_DISABLED) && focusNowIn(top))
                    activate(top, false);
            }
            break;
        case KeyPress:
        case KeyRelease:
            if (w)
                keyEvent(e.xkey, topOf(w)->hosted);
            break;
        case MappingNotify:
            // A new layout or a remapped key: later lookups read the new map.
            if (e.xmapping.request != MappingPointer)
                XRefreshKeyboardMapping(&e.xmapping);
            break;
        default:
            break;
        }
    }
    readKnown = true;
    readSerial = NextRequest(dpy);
    socketWatch.rearm();
}

namespace {

unsigned int fontShapeOf(int32_t id)
{
    switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_APPSTARTING: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_UPARROW: return XC_sb_up_arrow;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_NO: return XC_pirate;
    case IDC_HAND: return XC_hand2;
    case IDC_HELP: return XC_question_arrow;
    default: return XC_left_ptr;
    }
}

// Made on the connection that is open; forgotten when it closes.
Cursor blank = 0;

Cursor blankCursor(Window w)
{
    if (!blank) {
        static const char none[1] = {0};
        Pixmap empty = XCreateBitmapFromData(dpy, w, none, 1, 1);
        XColor black{};
        blank = XCreatePixmapCursor(dpy, empty, empty, &black, &black, 0, 0);
        XFreePixmap(dpy, empty);
    }
    return blank;
}

Cursor nativeOf(CursorHandle c, Window w)
{
    if (!c)
        return blankCursor(w);
    if (c->native)
        return Cursor(c->native);
    if (c->systemId) {
        c->native = XCreateFontCursor(dpy, fontShapeOf(c->systemId));
        return Cursor(c->native);
    }
    XcursorImage* image = XcursorImageCreate(c->image.width(), c->image.height());
    if (!image)
        return blankCursor(w);
    image->xhot = unsigned(std::clamp(c->hotSpot.x, 0, c->image.width() - 1));
    image->yhot = unsigned(std::clamp(c->hotSpot.y, 0, c->image.height() - 1));
    // Xcursor takes premultiplied pixels.
    Bitmap premultiplied = c->image;
    premultiplied.premultiply();
    std::copy(premultiplied.data(), premultiplied.data() + size_t(c->image.width()) * size_t(c->image.height()),
              image->pixels);
    c->native = XcursorImageLoadCursor(dpy, image);
    XcursorImageDestroy(image);
    return Cursor(c->native);
}

} // namespace

void xb::applyCursor(WindowObject* w)
{
    if (!dpy || !w->xwin)
        return;
    if (sys().cursorDisplayCount < 0) {
        XDefineCursor(dpy, w->xwin, blankCursor(w->xwin));
        return;
    }
    XDefineCursor(dpy, w->xwin, nativeOf(sys().shownCursor, w->xwin));
}

void xb::releaseCursor(CursorHandle c)
{
    System& s = sys();
    if (s.shownCursor == c)
        setCursor(loadSystemCursor(IDC_ARROW));
    if (c->native && dpy && !c->systemId)
        XFreeCursor(dpy, Cursor(c->native));
    c->native = 0;
}

bool xb::readRoot(Bitmap& into)
{
    if (!display())
        return false;
    const int screen = DefaultScreen(dpy);
    const int width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
    XSync(dpy, False);
    XImage* image = XGetImage(dpy, RootWindow(dpy, screen), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    if (into.width() != width || into.height() != height)
        into.create(width, height);
    for (int y = 0; y < height; ++y) {
        Pixel* row = into.row(y);
        for (int x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return true;
}

void xb::writeRoot(const Bitmap& from, IRect area)
{
    area = intersect(area, from.bounds());
    if (!dpy || area.empty())
        return;
    const int screen = DefaultScreen(dpy);
    Window root = RootWindow(dpy, screen);
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<Pixel*>(from.data())), from.width(),
                                 from.height(), 32, from.strideBytes());
    if (!image)
        return;
    // Over the windows as well: the drawing belongs to the whole screen.
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(dpy, root, GCSubwindowMode, &values);
    XPutImage(dpy, root, gc, image, area.left, area.top, area.left, area.top, unsigned(area.right - area.left),
              unsigned(area.bottom - area.top));
    XFreeGC(dpy, gc);
    image->data = nullptr;
    XDestroyImage(image);
    XSync(dpy, False);
}

bool xb::connect() { return display() != nullptr; }
void* xb::nativeDisplay() { return dpy; }
bool xb::connected() { return dpy != nullptr; }

// Only when no window of ours has an X window (message-only ones never do):
// a module that closes its connection before it is unloaded, so no handler
// or event of it outlives its code.
void xb::disconnect()
{
    if (!dpy || displayHolders.load() > 0)
        return;
    for (const WindowObject* w : sys().live)
        if (w->xwin)
            return;
    for (auto& [x, ic] : inputContexts)
        if (ic)
            XDestroyIC(ic);
    inputContexts.clear();
    if (inputMethod)
        XCloseIM(inputMethod);
    inputMethod = nullptr;
    inputMethodTried = false;
    socketWatch.stop();
    // The errors of requests still on their way come while our handler is
    // in, and are dropped: the host may have destroyed its window, and our
    // root with it, before our own destroy of the root reached the server.
    XSync(dpy, False);
    XCloseDisplay(dpy);
    dpy = nullptr;
    takeErrorHandlerOut();
    displayTried = false;
    readKnown = false;
    quietKnown = false;
    // The server freed what this connection made.
    blank = 0;
    forgetNativeCursors();
}

// A module unloaded with its display open (its host may still destroy our
// windows through its own connection) leaves no handler of its code in Xlib.
void xb::releaseErrorHandler()
{
    if (dpy)
        takeErrorHandlerOut();
}

bool xb::windowExists(uintptr_t x)
{
    XWindowAttributes attributes{};
    return display() && XGetWindowAttributes(dpy, Window(x), &attributes) != 0;
}
int xb::connectionFd() { return dpy ? ConnectionNumber(dpy) : -1; }
bool xb::pending() { return dpy && XPending(dpy); }

namespace {

// Windows of other clients transient for ours: top-level ones, or the
// clients inside a window manager's frames.
void collectForeignDialogs(Window at, int depth, std::vector<Window>& found)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, at, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const Window child = children[i];
        if (fromNative(child))
            continue;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, child, &a) || a.map_state != IsViewable || a.c_class != InputOutput)
            continue;
        Window owner = None;
        if (XGetTransientForHint(dpy, child, &owner) && owner != None && fromNative(owner))
            found.push_back(child);
        else if (depth > 0)
            collectForeignDialogs(child, depth - 1, found);
    }
    if (children)
        XFree(children);
}

} // namespace

void xb::closeForeignDialogs()
{
    if (!dpy)
        return;
    std::vector<Window> dialogs;
    collectForeignDialogs(DefaultRootWindow(dpy), 2, dialogs);
    for (Window dialog : dialogs) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = dialog;
        e.xclient.message_type = atomProtocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(atomDelete);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, dialog, False, NoEventMask, &e);
    }
    XFlush(dpy);
}

void xb::tellModalEnded(uintptr_t foreignOwner)
{
    if (!dpy || !foreignOwner)
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(foreignOwner);
    e.xclient.message_type = atomModalEnded;
    e.xclient.format = 32;
    // An empty mask sends it to the client that made the window.
    XSendEvent(dpy, Window(foreignOwner), False, NoEventMask, &e);
    XFlush(dpy);
}

void xb::sync()
{
    if (dpy)
        XSync(dpy, False);
}

namespace {

bool viewable(Window x)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, x, &a) && a.map_state == IsViewable;
}

// A hosted root going away or hidden with X's focus would leave it to the host's
// window it sits in, which may read no keys, and then to nobody once that
// goes too: the focus goes back where the click took it from (the pointer's
// window, the host's window), else to the host's top-level window.
void giveFocusBack(WindowObject* w)
{
    if (!std::exchange(w->xFocusTaken, false))
        return;
    Window now = None;
    int revert = 0;
    XGetInputFocus(dpy, &now, &revert);
    if (now != Window(w->xwin))
        return;
    Window to = Window(w->xFocusBefore);
    if (to != PointerRoot && (to == None || !viewable(to))) {
        to = hostTopLevel(w->xwin);
        if (to == None || !viewable(to))
            to = PointerRoot;
    }
    XSetInputFocus(dpy, to, RevertToPointerRoot, CurrentTime);
}

} // namespace

void xb::destroyNative(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    dropInputContext(w->xwin);
    if (w->hosted)
        giveFocusBack(w);
    XDestroyWindow(dpy, w->xwin);
    XFlush(dpy);
    w->xwin = 0;
}

void xb::setTitle(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    setNames(w);
    XFlush(dpy);
}

void xb::map(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    // A window of ours maps once it has painted: a user never sees it
    // unpainted or half drawn. A hosted root or a menu bar strip maps at once,
    // inside a window already shown.
    if (!w->hosted && !w->insideOwner) {
        // The owner it stays above may have changed since it was made.
        setTransient(w);
        w->xMapPending = true;
        ++sys().paintChanges;
        if (!findPaint(w, nullptr))
            mapPainted(w);
        return;
    }
    XMapWindow(dpy, w->xwin);
    XFlush(dpy);
}

void xb::mapPainted(WindowObject* w)
{
    if (!w->xMapPending || !w->xwin || !dpy)
        return;
    w->xMapPending = false;
    if (!shown(w) || w->minimized)
        return;
    showFirstPicture(w);
    XMapWindow(dpy, w->xwin);
    // Unmanaged, the window is viewable once the server has the map.
    if (std::exchange(w->xFocusOnMap, false) && sys().active == w)
        XSetInputFocus(dpy, w->xwin, RevertToPointerRoot, CurrentTime);
    XFlush(dpy);
}

void xb::unmap(WindowObject* w)
{
    w->xMapPending = false;
    if (!w->xwin || !dpy)
        return;
    if (w->hosted)
        giveFocusBack(w);
    XUnmapWindow(dpy, w->xwin);
    XFlush(dpy);
}

void xb::setGeometry(WindowObject* w, IRect rect)
{
    if (!w->xwin || !dpy)
        return;
    const IRect g = nativeGeometry(w, rect);
    // X answers a request only when it changes something.
    if (g == w->xGeometry)
        return;
    // Answers that never come (a window manager that refuses) must not pile up.
    if (w->geometriesAsked.size() >= 16)
        w->geometriesAsked.erase(w->geometriesAsked.begin());
    w->geometriesAsked.push_back(g);
    const bool moves = g.left != w->xGeometry.left || g.top != w->xGeometry.top;
    w->xGeometry = g;
    if (!w->hosted && !w->insideOwner)
        setSizeHints(w, g);
    w->geometrySerial = NextRequest(dpy);
    // A hosted root keeps the place the host gave it in its window.
    if (w->hosted && !moves)
        XResizeWindow(dpy, w->xwin, unsigned(g.right), unsigned(g.bottom));
    else
        XMoveResizeWindow(dpy, w->xwin, g.left, g.top, unsigned(g.right), unsigned(g.bottom));
    // A new frame moves the client within the outline.
    if (w->shaped)
        applyShape(w);
    XFlush(dpy);
}

void xb::placeInOwner(WindowObject* w)
{
    w->insideOwner = true;
    if (!dpy || !w->xwin || !w->owner || !w->owner->xwin)
        return;
    const IRect g = nativeGeometry(w, w->rect);
    XReparentWindow(dpy, w->xwin, w->owner->xwin, g.left, g.top);
    w->xGeometry = g;
    XFlush(dpy);
}

void xb::raise(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    XRaiseWindow(dpy, w->xwin);
    XFlush(dpy);
}

void xb::setFullScreen(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    // A window manager places a full-screen window itself; without one the
    // window bypasses management and covers the screen by its own geometry.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = windowManagerRuns() ? False : True;
    XChangeWindowAttributes(dpy, w->xwin, CWOverrideRedirect, &attributes);
    if (!attributes.override_redirect)
        setAtomList(w->xwin, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
    XFlush(dpy);
}

bool xb::isFullScreenHinted(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, w->xwin, &attributes))
        return false;
    if (attributes.override_redirect)
        return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool hinted = false;
    if (XGetWindowProperty(dpy, w->xwin, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success && data) {
        const Atom full = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
        for (unsigned long i = 0; i < count; ++i)
            hinted = hinted || reinterpret_cast<Atom*>(data)[i] == full;
    }
    if (data)
        XFree(data);
    return hinted;
}

void xb::takeFocus(WindowObject* w)
{
    if (!w->xwin || !dpy)
        return;
    Window before = None;
    int revert = 0;
    XGetInputFocus(dpy, &before, &revert);
    if (before != Window(w->xwin)) {
        w->xFocusTaken = true;
        w->xFocusBefore = before;
    }
    // Should the host hide us, the keyboard follows the pointer again (or
    // the window manager's choice): reverted to the host's windows, the focus
    // could stay with one that reads no keys and then, once that goes, with
    // nobody.
    XSetInputFocus(dpy, w->xwin, RevertToPointerRoot, CurrentTime);
}

void xb::focusActivated(WindowObject* w)
{
    w->xFocusOnMap = false;
    if (!w->xwin || !dpy || testMode || w->hosted || w->insideOwner || windowManagerRuns())
        return;
    if (w->xMapPending || !viewable(Window(w->xwin))) {
        w->xFocusOnMap = true;
        return;
    }
    XSetInputFocus(dpy, w->xwin, RevertToPointerRoot, CurrentTime);
    XFlush(dpy);
}

void xb::warpPointer(IPoint screen)
{
    if (!dpy)
        return;
    XWarpPointer(dpy, None, DefaultRootWindow(dpy), 0, 0, 0, 0, screen.x, screen.y);
    XFlush(dpy);
}

namespace {
// The polled Shift, Ctrl and Alt as a pointer event's state has them; a key
// whose state agrees is left alone (its toggle bit too).
void syncModifiers(unsigned state)
{
    struct Modifier
    {
        unsigned mask;
        int32_t vk;
    };
    static constexpr Modifier modifiers[] = {{ShiftMask, VK_SHIFT}, {ControlMask, VK_CONTROL}, {Mod1Mask, VK_MENU}};
    for (const Modifier& m : modifiers) {
        const bool down = (state & m.mask) != 0;
        if (down != ((sys().asyncKeyState[m.vk] & 0x80) != 0))
            setKey(sys().asyncKeyState, m.vk, down);
    }
}
} // namespace

bool xb::pointerButtons(uint32_t& buttons)
{
    if (!dpy)
        return false;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    buttons = ((mask & Button1Mask) ? 1u : 0u) | ((mask & Button2Mask) ? 2u : 0u) | ((mask & Button3Mask) ? 4u : 0u);
    return true;
}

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
    static constexpr int32_t ids[8] = {IDC_ARROW, IDC_WAIT,    IDC_IBEAM,  IDC_CROSS,
                                       IDC_HAND,  IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS};
    System& s = sys();
    s.cursorShape = identifier >= 0 && identifier < 8 ? identifier : 0;
    setCursor(loadSystemCursor(ids[s.cursorShape]));
}

int32_t getCursorShape() { return sys().cursorShape; }

CursorHandle setCursor(CursorHandle cursor)
{
    static const bool hooked = (setCursorDestroyHook(&xb::releaseCursor), true);
    (void)hooked;
    System& s = sys();
    CursorHandle previous = s.shownCursor;
    if (cursor == previous)
        return previous;
    s.shownCursor = cursor;
    for (WindowObject* w : s.topLevels)
        xb::applyCursor(w);
    if (dpy)
        XFlush(dpy);
    return previous;
}

CursorHandle getCursor() { return sys().shownCursor; }

int32_t showCursor(bool show)
{
    System& s = sys();
    const bool wasShown = s.cursorDisplayCount >= 0;
    s.cursorDisplayCount += show ? 1 : -1;
    if (wasShown != (s.cursorDisplayCount >= 0)) {
        for (WindowObject* w : s.topLevels)
            xb::applyCursor(w);
        if (dpy)
            XFlush(dpy);
    }
    return s.cursorDisplayCount;
}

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

bool setWindowColorKey(WindowHandle w, const ColorRef* key)
{
    if (!alive(w) || w->parent)
        return false;
    w->keyed = key != nullptr;
    w->colorKey = key ? (*key & 0xFFFFFF) : 0;
    if (!dpy || !w->xwin)
        return true;
    applyShape(w);
    XFlush(dpy);
    return true;
}

bool setWindowRegion(WindowHandle w, const Region* region, bool redraw)
{
    if (!alive(w))
        return false;
    w->shaped = region != nullptr;
    w->shape = region ? *region : Region();
    if (w->parent) {
        if (redraw)
            detail::invalidateInParent(w, w->rect);
        followNativeChildren(topOf(w));
        return true;
    }
    if (dpy && w->xwin) {
        applyShape(w);
        XFlush(dpy);
    }
    return true;
}

bool getWindowRegion(WindowHandle w, Region& region)
{
    if (!alive(w) || !w->shaped)
        return false;
    region = w->shape;
    return true;
}

bool getWindowColorKey(WindowHandle w, ColorRef& key)
{
    if (!alive(w) || !w->keyed)
        return false;
    key = w->colorKey;
    return true;
}

// ---- display, monitors, hosted mode, instances ---------------------------------------------

bool hasDisplay() { return display() != nullptr; }

void holdDisplay() { displayHolders.fetch_add(1); }

void releaseDisplay()
{
    int32_t held = displayHolders.load();
    while (held > 0 && !displayHolders.compare_exchange_weak(held, held - 1)) {
    }
    if (held == 1)
        xb::disconnect();
}

void setApplicationName(const std::string& name)
{
    if (!name.empty())
        applicationName() = name;
}

std::string getApplicationName() { return applicationName(); }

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

IRect slideOntoWorkArea(const IRect& r)
{
    const std::vector<Monitor> monitors = getMonitors();
    if (monitors.empty())
        return r;
    IRect area = monitors.front().workArea;
    for (const Monitor& m : monitors)
        if (m.primary)
            area = m.workArea;
    const IPoint middle{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    for (const Monitor& m : monitors)
        if (m.rect.left <= middle.x && middle.x < m.rect.right && m.rect.top <= middle.y && middle.y < m.rect.bottom)
            area = m.workArea;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // Larger than the area, its top and left stay in it: the caption can be taken.
    const int32_t x = std::max(area.left, std::min(r.left, area.right - w));
    const int32_t y = std::max(area.top, std::min(r.top, area.bottom - h));
    return {x, y, x + w, y + h};
}

uintptr_t nativeWindow(WindowHandle w)
{
    if (!alive(w))
        return 0;
    // The id goes to another client (a plug-in's editor, a reader of the
    // screen), which may use it at once: the server must know the window by then.
    if (w->xwin && dpy)
        XSync(dpy, False);
    return uintptr_t(w->xwin);
}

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
    // An empty text is no atom: the receiver reads atom 0 as "".
    e.xclient.data.l[1] = text.empty() ? 0 : long(globalAddAtom(text));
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
    if (atom == 0)
        return {};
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

} // namespace platform
