#pragma once
// Kestrel's windows as X shows them to a test that drives it by real input.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "platform/draw/Bitmap.h"
#include "tests/support/XTestInput.h"

namespace e2e {

// Kestrel's windows come and go while a test looks at them (menus, the
// splash): a window gone between listing and asking is no error of the test,
// where Xlib's own handler would end the process.
inline int ignoreVanishedWindows(Display*, XErrorEvent* error)
{
    if (error->error_code != BadWindow && error->error_code != BadDrawable)
        std::fprintf(stderr, "X error %d (request %d)\n", error->error_code, error->request_code);
    return 0;
}

// The root's mapped children (under a window manager, its frames).
inline std::set<Window> shownTopLevels(Display* display)
{
    XSetErrorHandler(ignoreVanishedWindows);
    std::set<Window> shown;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width > 1)
                shown.insert(children[i]);
        }
        XFree(children);
    }
    return shown;
}

// The window or the first of its descendants that carries WM_STATE; 0 if none does.
inline Window markedWindow(Display* display, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, w, XInternAtom(display, "WM_STATE", False), 0, 0, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success) {
        if (data)
            XFree(data);
        if (type != None)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = markedWindow(display, children[i]);
        if (children)
            XFree(children);
    }
    return found;
}

// The program's own window in a top-level one: under a window manager the
// client the manager marked with WM_STATE inside its frame (the frame's top
// is the title bar, whose corner opens the manager's window menu); without
// one the window itself.
inline Window clientOf(Display* display, Window top)
{
    const Window client = markedWindow(display, top);
    return client ? client : top;
}

// The first top-level window shown that was not there before; 0 after five seconds.
inline Window awaitNewWindow(Display* display, const std::set<Window>& before)
{
    for (int i = 0; i < 250; ++i) {
        for (Window w : shownTopLevels(display))
            if (!before.count(w))
                return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The largest top-level window shown: Kestrel's own, whose menu bar is the
// strip along its top; 0 if none.
inline Window largestTopLevel(Display* display)
{
    Window largest = 0;
    long area = 0;
    for (Window w : shownTopLevels(display)) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(display, w, &a) && long(a.width) * a.height > area) {
            area = long(a.width) * a.height;
            largest = w;
        }
    }
    return largest;
}

inline std::string windowName(Display* display, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
            XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data)
            == Success
        && data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// The shown top-level window (the client within a frame) with that title; 0 if
// none.
inline Window findTitled(Display* display, const std::string& title)
{
    for (Window top : e2e::shownTopLevels(display)) {
        const Window client = e2e::clientOf(display, top);
        if (windowName(display, client) == title)
            return client;
    }
    return 0;
}

inline Window awaitTitled(Display* display, const std::string& title, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        if (const Window w = findTitled(display, title))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return 0;
}

// What X shows of the window, as 0xRRGGBB pixels.
inline platform::Bitmap grab(Display* display, Window w)
{
    platform::Bitmap out;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, w, &a) || a.width < 1 || a.height < 1)
        return out;
    XImage* image = XGetImage(display, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.create(a.width, a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out.at(x, y) = uint32_t(XGetPixel(image, x, y) & 0xFFFFFF) | 0xFF000000u;
    XDestroyImage(image);
    return out;
}

// Where the menu bar's titles are, from the left of the program's window.
inline constexpr int kFileTitle = 14, kHelpTitle = 50;

// A click on the menu bar's title `x` pixels into the program's window (the
// largest one shown; the bar is the strip along its top): the menu that
// opens, 0 when none does within five seconds.
inline Window openMenu(testsupport::XTestInput& input, int x)
{
    Display* display = input.display();
    const std::set<Window> before = shownTopLevels(display);
    const auto [wx, wy] = input.rootOrigin(clientOf(display, largestTopLevel(display)));
    input.moveTo(wx + x, wy + 9);
    input.click();
    input.sync();
    return awaitNewWindow(display, before);
}

// The part of a picture from (x, y), `width` by `height` pixels, opaque.
inline platform::Bitmap cropped(const platform::Bitmap& picture, int x, int y, int width, int height)
{
    platform::Bitmap out(width, height);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            out.at(column, row) = 0xFF000000 | picture.at(x + column, y + row);
    return out;
}

inline constexpr uint32_t kGray20 = 0xDEDEDE, kGray5 = 0xF0F0F0;

// The runs of the speaker colours down one column of pixels, in order
// (other colours between them, the grid's lines, are passed over).
inline std::string speakerBands(const platform::Bitmap& picture, int x)
{
    std::string bands;
    for (int y = 0; y < picture.height(); ++y) {
        const uint32_t c = picture.at(x, y) & 0xFFFFFF;
        const char band = c == kGray20 ? 'L' : c == kGray5 ? 'R' : 0;
        if (band && (bands.empty() || bands.back() != band))
            bands += band;
    }
    return bands;
}

// SIGTERM asks whether to quit; Return answers "Quit". Whether the program
// then exited cleanly.
inline bool quitAnswering(testsupport::XTestInput& input, pid_t pid)
{
    const std::set<Window> before = shownTopLevels(input.display());
    kill(pid, SIGTERM);
    if (const Window question = awaitNewWindow(input.display(), before)) {
        const Window client = clientOf(input.display(), question);
        const auto [x, y] = input.rootOrigin(client);
        input.moveTo(x + 10, y + 4);
        input.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        input.tapKey(XK_Return);
        input.sync();
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace e2e
