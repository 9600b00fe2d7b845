#pragma once
// XDND from another program: a second X client that drags files and text
// into our windows as a file manager does (enter, positions, drop) and
// serves its selection when asked.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Another program on the display, on a thread and connection of its own:
// a window of its own that can own the XDND selection and send the drag's
// messages to another program's window.
class XDndPeer
{
public:
    XDndPeer(int x, int y, int w, int h)
    {
        d = XOpenDisplay(nullptr);
        if (!d)
            return;
        auto atom = [this](const char* n) { return XInternAtom(d, n, False); };
        aware = atom("XdndAware");
        enter = atom("XdndEnter");
        position = atom("XdndPosition");
        status = atom("XdndStatus");
        leave = atom("XdndLeave");
        drop = atom("XdndDrop");
        finished = atom("XdndFinished");
        selection = atom("XdndSelection");
        copy = atom("XdndActionCopy");
        uriList = atom("text/uri-list");
        utf8 = atom("UTF8_STRING");
        property = atom("PEER_DATA");
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = PropertyChangeMask;
        window = XCreateWindow(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        Atom version = 5;
        XChangeProperty(d, window, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&version),
                        1);
        XMapWindow(d, window);
        XSync(d, False);
    }
    ~XDndPeer()
    {
        stop();
        if (d) {
            XDestroyWindow(d, window);
            XCloseDisplay(d);
        }
    }
    void start(std::function<void(XEvent&)> handler)
    {
        running = true;
        thread = std::thread([this, handler] {
            while (running) {
                while (XPending(d)) {
                    XEvent e;
                    XNextEvent(d, &e);
                    handler(e);
                }
                pollfd fd{ConnectionNumber(d), POLLIN, 0};
                poll(&fd, 1, 10);
            }
        });
    }
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    void send(Window to, Atom type, long l0, long l1, long l2, long l3, long l4)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(d, to, False, NoEventMask, &e);
        XFlush(d);
    }
    // Answers a request for our selection with the bytes for its type.
    void serve(const XSelectionRequestEvent& r, const std::string& uris, const std::string& text)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = None;
        const std::string* bytes = r.target == uriList ? &uris : r.target == utf8 ? &text : nullptr;
        if (bytes) {
            XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes->data()), int(bytes->size()));
            reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }

    Display* d = nullptr;
    Window window = 0;
    Atom aware, enter, position, status, leave, drop, finished, selection, copy, uriList, utf8, property;
    std::atomic<bool> running{false};
    std::thread thread;
};

// The XDND-aware window under the root point: the first one met descending
// from the root through frames and children, as a drag source finds it; 0
// when none.
inline Window xdndAwareWindowAt(Display* d, int x, int y)
{
    const Atom aware = XInternAtom(d, "XdndAware", False);
    Window parent = DefaultRootWindow(d), child = 0, found = 0;
    int px = x, py = y;
    while (XTranslateCoordinates(d, DefaultRootWindow(d), parent, x, y, &px, &py, &child) && child) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, child, aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after, &data) ==
                Success &&
            type == XA_ATOM && items == 1)
            found = child;
        if (data)
            XFree(data);
        if (found)
            break;
        parent = child;
    }
    return found;
}

} // namespace testsupport
