#pragma once
// What X shows of one of our top-level windows, read with XGetImage. X takes
// our images asynchronously, so the reading waits (pumping the queue) until X
// shows what the window system holds for the window, and fails the test when
// it never does. Works in test mode too: the virtual clock and injected input
// do not keep windows off the display.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#include "platform/gui/Window.h"

namespace xscreenshot {

// One connection for the process; null without a display.
inline Display* display()
{
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}

// Whether X shows the window: a window of ours maps only once it has
// painted, and reading one not yet shown is an error that ends the process.
inline bool viewable(Display* d, Window w)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// One look at the area (client coordinates) as X shows it, 0xRRGGBB, into
// `out`: true when it is what the window system holds for the window, else
// `difference` says where it is not. For callers that cannot pump (a modal
// loop's wait), which look again at their next turn.
inline bool shownNow(platform::WindowHandle window, platform::IRect area, platform::Bitmap& out,
                     std::string* difference = nullptr)
{
    out = platform::Bitmap(area.right - area.left, area.bottom - area.top);
    Display* d = display();
    const Window xwin = Window(platform::nativeWindow(window));
    if (!d || !xwin) {
        if (difference)
            *difference = "no X window to read (run under xvfb-run)";
        return false;
    }
    XSync(d, False);
    const platform::Bitmap stored = platform::readPixels(window);
    // The client need not start at the X window's origin (a menu bar's strip sits above it there).
    int xx = 0, xy = 0;
    Window child = None;
    XTranslateCoordinates(d, xwin, DefaultRootWindow(d), 0, 0, &xx, &xy, &child);
    const platform::IPoint client = platform::clientToScreen(window, {0, 0});
    // A window the window manager is still mapping or placing answers with
    // an error, which is one more look, not the end of the process.
    static bool refused = false;
    refused = false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    XImage* image = XGetImage(d, xwin, area.left + client.x - xx, area.top + client.y - xy, unsigned(out.width()),
                              unsigned(out.height()), AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (refused && image) {
        XDestroyImage(image);
        image = nullptr;
    }
    if (!image) {
        if (difference)
            *difference = "no image";
        return false;
    }
    bool same = true;
    for (int32_t y = 0; y < out.height(); ++y)
        for (int32_t x = 0; x < out.width(); ++x) {
            const uint32_t onScreen = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF;
            out.at(x, y) = onScreen;
            const uint32_t kept = stored.at(area.left + x, area.top + y) & 0xFFFFFF;
            if (onScreen != kept && same) {
                same = false;
                if (difference) {
                    std::ostringstream s;
                    s << "at " << area.left + x << "," << area.top + y << std::hex << " X shows " << onScreen
                      << ", the window holds " << kept;
                    *difference = s.str();
                }
            }
        }
    XDestroyImage(image);
    return same;
}

// The pixels of the area (client coordinates) as X shows them, 0xRRGGBB.
inline platform::Bitmap shown(platform::WindowHandle window, platform::IRect area,
                              const std::function<void()>& pump = {})
{
    platform::Bitmap out(area.right - area.left, area.bottom - area.top);
    if (!display() || !platform::nativeWindow(window)) {
        ADD_FAILURE() << "no X window to read (run under xvfb-run)";
        return out;
    }
    std::string difference;
    // Generous: it only bounds a failure, and a loaded machine may take seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        if (pump)
            pump();
        if (shownNow(window, area, out, &difference))
            return out;
        usleep(5000);
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "X never showed the window: " << difference;
    return out;
}

// The whole client area.
inline platform::Bitmap shown(platform::WindowHandle window, const std::function<void()>& pump = {})
{
    return shown(window, platform::getClientRect(window), pump);
}

// One pixel.
inline uint32_t pixel(platform::WindowHandle window, int32_t x, int32_t y, const std::function<void()>& pump = {})
{
    return shown(window, {x, y, x + 1, y + 1}, pump).at(0, 0);
}

// The pixel (0xRRGGBB) of any X window, a foreign one too, read over the
// given connection once it is the expected one (X takes images and requests
// asynchronously); the last one read when it never becomes it.
inline uint32_t pixelOnceShown(Display* d, Window w, int x, int y, uint32_t expected,
                               const std::function<void()>& pump)
{
    uint32_t pixel = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        XSync(d, False);
        if (XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
            pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
            XDestroyImage(image);
        }
        if (pixel == expected)
            break;
        usleep(5000);
    }
    return pixel;
}

} // namespace xscreenshot
