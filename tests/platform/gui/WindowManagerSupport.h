#pragma once
// What tests under a window manager (and without one) need to see and do as
// the window manager or another client does, over the test's own XTest
// connection: whether openbox has framed a window yet, where the frame is,
// moves asked of the window manager, and window properties read back.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/gui/StateDeadline.h"
#include "tests/support/XTestInput.h"

namespace wmtest {

using testsupport::frameOf;

// The raw bytes of a window property (32-bit items as longs), and its type.
inline std::string property(Display* d, Window w, const char* name, Atom* type = nullptr)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &actual, &format,
                           &count, &after, &data) == Success && data) {
        out.assign(reinterpret_cast<char*>(data), count * (format == 32 ? sizeof(long) : format / 8));
        XFree(data);
    }
    if (type)
        *type = actual;
    return out;
}

// openbox frames a window, maps it and says how thick its frame is last; a
// click before that may go to openbox alone. Nothing to wait for without it.
inline void waitManaged(testsupport::XTestInput& x, Window w, const std::function<void()>& pump)
{
    if (testsupport::windowManagerName().empty())
        return;
    // A pop-up (override-redirect) is never framed: only its being shown counts.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x.display(), w, &attributes) && attributes.override_redirect) {
        statedeadline::pumpUntil(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(x.display(), w, &a) && a.map_state == IsViewable;
            },
            pump);
        return;
    }
    statedeadline::pumpUntil(
        [&] {
            XWindowAttributes a{};
            return frameOf(x.display(), w) != w && XGetWindowAttributes(x.display(), w, &a) &&
                   a.map_state == IsViewable && !property(x.display(), w, "_NET_FRAME_EXTENTS").empty();
        },
        pump);
}

// A move as the user makes it: asked of the window manager (as its pager or
// a title bar drag would), without one straight from X. True once X has the
// window at its new place.
inline bool moveByUser(testsupport::XTestInput& x, Window client, int dx, int dy, const std::function<void()>& pump)
{
    Display* d = x.display();
    const std::pair<int, int> from = x.rootOrigin(client), to{from.first + dx, from.second + dy};
    if (testsupport::windowManagerName().empty()) {
        XMoveWindow(d, client, to.first, to.second);
    } else {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = client;
        e.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
        e.xclient.format = 32;
        // Static gravity: the position is the client's own; x and y given; from the user (source 2).
        e.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (2 << 12);
        e.xclient.data.l[1] = to.first;
        e.xclient.data.l[2] = to.second;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    x.sync();
    return statedeadline::pumpUntil([&] { return x.rootOrigin(client) == to; }, pump);
}

// What a window manager's close button asks of a window.
inline void askToClose(Display* d, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

} // namespace wmtest
