#pragma once
// Windows as X shows them, found and read by a test's own connection.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The first window the test's X server shows under `under` (below the
// window manager's frames too) whose name `accepts`; a named window is looked
// into only `intoNamed`. 0 when none does.
inline Window shownWindowWhere(Display* d, Window under, const std::function<bool(const std::string&)>& accepts,
                               bool intoNamed, int depth = 0)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (depth > 2 || !XQueryTree(d, under, &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect)
            continue;
        char* title = nullptr;
        const bool named = XFetchName(d, children[i], &title) && title;
        if (named) {
            if (accepts(title))
                found = children[i];
            XFree(title);
        }
        if (!found && (intoNamed || !named))
            found = shownWindowWhere(d, children[i], accepts, intoNamed, depth + 1);
    }
    if (children)
        XFree(children);
    return found;
}

// A window shown by that name; 0 when none is.
inline Window shownWindowNamed(Display* d, Window under, const std::string& name)
{
    return shownWindowWhere(d, under, [name](const std::string& title) { return title == name; }, true);
}

// A window X shows whose name starts so; 0 when none does. A file dialog's
// name goes on with its folder.
inline Window shownWindowStarting(Display* d, Window under, const std::string& start)
{
    return shownWindowWhere(d, under, [&start](const std::string& title) { return title.rfind(start, 0) == 0; }, true);
}

// What X shows of the window, 0xRRGGBB row by row.
inline std::vector<uint32_t> captureWindow(Display* d, Window w, int32_t& width, int32_t& height)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, w, &a))
        return {};
    XImage* image = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return {};
    width = a.width;
    height = a.height;
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

} // namespace testsupport
