#pragma once
// Kestrel's windows as X shows them to a test that drives it by real input.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/draw/Bitmap.h"
#include "tests/platform/StateDeadline.h"
#include "tests/platform/gui/WindowManagerSupport.h"
#include "tests/support/XTestInput.h"

namespace e2e {

// How long a test waits for a state of Kestrel's it needs: generous, since it
// only bounds a failure (a loaded machine may take seconds for a window).
inline constexpr auto kStateLimit = statedeadline::kLimit;

// Until `done` holds; false after `limit`.
template <class Done>
bool awaitState(Done&& done, std::chrono::milliseconds limit = kStateLimit)
{
    return statedeadline::await(done, limit, std::chrono::milliseconds(10));
}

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

// The first top-level window shown that was not there before (and that
// `accept` takes, when given); 0 after kStateLimit.
inline Window awaitNewWindow(Display* display, const std::set<Window>& before,
                             const std::function<bool(Window)>& accept = {})
{
    Window found = 0;
    awaitState([&] {
        for (Window w : shownTopLevels(display))
            if (!before.count(w) && (!accept || accept(w)))
                return (found = w) != 0;
        return false;
    });
    return found;
}

// The first new window shown that a window manager frames (a question, a
// dialog), not a pop-up (a tooltip of what the pointer rests on); 0 after
// kStateLimit.
inline Window awaitNewFramedWindow(Display* display, const std::set<Window>& before)
{
    return awaitNewWindow(display, before, [display](Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(display, clientOf(display, w), &a) && !a.override_redirect;
    });
}

// Until the top-level window (a frame or a client) no longer shows; false after kStateLimit.
inline bool awaitGone(Display* display, Window top)
{
    return awaitState([&] {
        for (Window w : shownTopLevels(display))
            if (w == top || clientOf(display, w) == top)
                return false;
        return true;
    });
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

inline Window awaitTitled(Display* display, const std::string& title, std::chrono::milliseconds limit = kStateLimit)
{
    Window found = 0;
    awaitState([&] { return (found = findTitled(display, title)) != 0; }, limit);
    return found;
}

using testsupport::stackedAbove;

// True once `upper` is stacked above `lower`; false after kStateLimit.
inline bool awaitStackedAbove(Display* display, Window upper, Window lower)
{
    return awaitState([&] { return stackedAbove(display, upper, lower); });
}

// Kestrel's own window, the editor within it: the largest shown but `dialog`.
inline Window kestrelWindow(Display* display, Window dialog)
{
    Window largest = 0;
    long area = 0;
    for (Window top : shownTopLevels(display)) {
        const Window client = clientOf(display, top);
        XWindowAttributes a{};
        if (client != dialog && XGetWindowAttributes(display, client, &a) && long(a.width) * a.height > area) {
            area = long(a.width) * a.height;
            largest = client;
        }
    }
    return largest;
}

// Brings a dialog before the plug-in's editor with a click on its empty
// lower left, and waits until it stands there: a click meant for the dialog
// would otherwise reach the editor over it. False when it stays behind.
inline bool toFront(testsupport::XTestInput& input, Window dialog)
{
    XWindowAttributes a{};
    XGetWindowAttributes(input.display(), dialog, &a);
    const auto [x, y] = input.rootOrigin(dialog);
    input.moveTo(x + 6, y + a.height - 70);
    input.click();
    input.sync();
    return awaitStackedAbove(input.display(), dialog, kestrelWindow(input.display(), dialog));
}

// Until the window manager has framed the client window, shown it and told
// its frame's size (a click before that may go to the manager alone, or to a
// place the window then leaves); at once without one. False after kStateLimit.
inline bool awaitManaged(Display* display, Window client)
{
    if (testsupport::windowManagerName().empty())
        return true;
    return awaitState([&] {
        XWindowAttributes a{};
        return wmtest::frameOf(display, client) != client && XGetWindowAttributes(display, client, &a)
               && a.map_state == IsViewable && !wmtest::property(display, client, "_NET_FRAME_EXTENTS").empty();
    });
}

// Whether keys typed now go to the client window. With a window manager,
// once it has focused the window. Without one, the program's windows are the
// only ones and it hands keys to its active window itself: once the focus is
// on one of them (its hosted editor takes it on a click) or, the focus
// following the pointer, the pointer is over one.
inline bool keysGoTo(Display* display, Window client)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (!testsupport::windowManagerName().empty())
        return focus != None && focus != PointerRoot && wmtest::frameOf(display, focus) == wmtest::frameOf(display, client);
    if (focus != PointerRoot)
        return focus != None;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask) && child;
}

inline bool awaitKeysGoTo(Display* display, Window client)
{
    return awaitState([&] { return keysGoTo(display, client); });
}

// Whether the program has ended; its status is kept for the next call.
class Ending
{
public:
    explicit Ending(pid_t pid) : pid_(pid) {}
    bool ended()
    {
        if (!ended_)
            ended_ = waitpid(pid_, &status_, WNOHANG) != 0;
        return ended_;
    }
    bool clean() const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == 0; }

private:
    pid_t pid_;
    int status_ = 0;
    bool ended_ = false;
};

// Until the program ends; whether it exited cleanly. A program still running
// after `limit` is a failure (the test's EndsWithTest ends it).
inline bool awaitExit(Ending& ending, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    awaitState([&] { return ending.ended(); }, limit);
    return ending.clean();
}

inline bool awaitExit(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    Ending ending(pid);
    return awaitExit(ending, limit);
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
// opens, 0 when none does within kStateLimit.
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

// The pointer into the top area of a top-level window (without a window
// manager the keyboard follows it), once it is managed and takes the keys;
// or, given Kestrel's window, once that has them: Kestrel hands the keys of
// any of its windows to the one in front.
inline void pointInto(testsupport::XTestInput& input, Window top, int dy, Window kestrel = 0)
{
    Display* display = input.display();
    const Window window = clientOf(display, top);
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    const auto [x, y] = input.rootOrigin(window);
    input.moveTo(x + a.width / 2, y + dy);
    input.sync();
    awaitManaged(display, window);
    awaitState([&] { return keysGoTo(display, window) || (kestrel && keysGoTo(display, kestrel)); });
}

// File, then a click on its entry `dy` pixels below the menu's top: the
// windows shown while the menu was open (what the entry opens comes after
// them); empty when the menu does not show within kStateLimit.
inline std::set<Window> chooseFromFileMenu(testsupport::XTestInput& input, int dy)
{
    const Window menu = openMenu(input, kFileTitle);
    if (!menu)
        return {};
    std::set<Window> withMenu = shownTopLevels(input.display());
    const auto [mx, my] = input.rootOrigin(menu);
    input.moveTo(mx + 30, my + dy);
    input.sync();
    input.click();
    input.sync();
    return withMenu;
}

// File, then "Save Program...": the file selector it opens, with the pointer
// in it; 0 when the menu or the selector does not show within kStateLimit.
inline Window openSaveProgramSelector(testsupport::XTestInput& input)
{
    // "Save Program...", below "Preferences..." and the separator (entries
    // of 16 to 22 pixels all have it under this point).
    const std::set<Window> withMenu = chooseFromFileMenu(input, 40);
    if (withMenu.empty())
        return 0;
    const Window selector = awaitNewWindow(input.display(), withMenu);
    if (selector)
        pointInto(input, selector, 10);
    return selector;
}

// Pixels whose channels differ by more than `tolerance` between the two
// pictures; all of them and one when their sizes differ.
inline int32_t differing(const platform::Bitmap& a, const platform::Bitmap& b, int32_t tolerance)
{
    if (a.width() != b.width() || a.height() != b.height())
        return a.width() * a.height() + 1;
    int32_t count = 0;
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            for (int32_t s = 0; s < 24; s += 8)
                if (std::abs(int32_t(a.at(x, y) >> s & 0xFF) - int32_t(b.at(x, y) >> s & 0xFF)) > tolerance) {
                    ++count;
                    break;
                }
    return count;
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

// SIGTERM, which quits without a question, as a session's end does: whether
// the program then exited cleanly.
inline bool quitBySigterm(pid_t pid)
{
    kill(pid, SIGTERM);
    Ending ending(pid);
    return awaitExit(ending);
}

} // namespace e2e
