#include "platform/gui/SizeGrip.h"

#include <algorithm>

#include "platform/Text.h"
#include "platform/draw/Cursor.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/ScrollBar.h"
#include "platform/gui/SystemMetrics.h"

namespace platform {
namespace {

struct Drag
{
    WindowHandle grip = nullptr;
    IPoint start;     // cursor on the screen when the drag began
    IRect startOuter; // the top-level window's outer rectangle then
};
Drag drag;

// A document window inside a multiple-document client is sized itself; anything else by its top-level window.
WindowHandle sizedWindowOf(WindowHandle grip)
{
    for (WindowHandle w = getParent(grip); w; w = getParent(w))
        if (getExStyle(w) & WS_EX_MDICHILD)
            return w;
    return getTopLevel(grip);
}

// The outer rectangle in the coordinates moveWindow takes.
IRect outerOf(WindowHandle w)
{
    IRect r = getWindowRect(w);
    if (WindowHandle p = getParent(w)) {
        IPoint o = clientToScreen(p, {0, 0});
        r = {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
    }
    return r;
}

bool isGrip(WindowHandle w) { return (getStyle(w) & (SBS_SIZEGRIP | SBS_SIZEBOX)) != 0; }

void paintGrip(WindowHandle w, DeviceContext& dc)
{
    IRect r = getClientRect(w);
    dc.fillRect(r, Brush{BrushStyle::Solid, getSysColor(COLOR_BTNFACE)});
    if (!(getStyle(w) & SBS_SIZEGRIP))
        return; // a plain size box is only the face
    // Three pairs of diagonal ridges, highlight above shadow, towards the corner.
    const int32_t side = std::min(r.right, r.bottom);
    Pen light{PenStyle::Solid, 1, getSysColor(COLOR_BTNHIGHLIGHT)};
    Pen dark{PenStyle::Solid, 1, getSysColor(COLOR_BTNSHADOW)};
    for (int32_t d = side - 1; d >= 3; d -= 4) {
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t o = d - k;
            dc.setPen(k == 0 ? light : dark);
            dc.moveTo(r.right - o, r.bottom);
            dc.lineTo(r.right, r.bottom - o);
        }
    }
}

void endDrag(bool notify)
{
    WindowHandle grip = drag.grip;
    drag.grip = nullptr;
    if (notify && isWindow(grip))
        sendMessage(sizedWindowOf(grip), WM_EXITSIZEMOVE, 0, 0);
}

void follow(WindowHandle w, IPoint screen)
{
    WindowHandle top = sizedWindowOf(w);
    if (!isWindow(top))
        return;
    IRect next = drag.startOuter;
    next.right = std::max(next.left + getSystemMetrics(SM_CXMIN), next.right + screen.x - drag.start.x);
    next.bottom = std::max(next.top + getSystemMetrics(SM_CYMIN), next.bottom + screen.y - drag.start.y);
    // The owner may still change the rectangle, as while sizing at the frame.
    const WParam bottomRightEdge = 8;
    sendMessage(top, WM_SIZING, bottomRightEdge, LParam(&next));
    IRect now = outerOf(top);
    if (now.left != next.left || now.top != next.top || now.right != next.right || now.bottom != next.bottom)
        moveWindow(top, next, true);
}

LResult gripProc(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    // One class: the grip styles make a grip, the others a scroll bar.
    if (!isGrip(w))
        return detail::scrollBarProc(w, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PaintStruct ps;
        if (DeviceContext* dc = beginPaint(w, ps)) {
            paintGrip(w, *dc);
            endPaint(w, ps);
        }
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (isGrip(w)) {
            setCursor(loadSystemCursor(IDC_SIZENWSE));
            return 1;
        }
        break;
    case WM_LBUTTONDOWN: {
        WindowHandle top = sizedWindowOf(w);
        // A maximized window keeps its size; a window without a sizing frame has none to change.
        if (!isGrip(w) || !isWindow(top) || isMaximized(top) || isMinimized(top))
            return 0;
        drag.grip = w;
        drag.start = clientToScreen(w, {loWord(lParam), hiWord(lParam)});
        drag.startOuter = outerOf(top);
        setCapture(w);
        sendMessage(top, WM_ENTERSIZEMOVE, 0, 0);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (drag.grip == w && getCapture() == w)
            follow(w, clientToScreen(w, {loWord(lParam), hiWord(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (drag.grip == w) {
            follow(w, clientToScreen(w, {loWord(lParam), hiWord(lParam)}));
            endDrag(false);
            releaseCapture();
            sendMessage(sizedWindowOf(w), WM_EXITSIZEMOVE, 0, 0);
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (drag.grip == w)
            endDrag(true); // taken away mid-drag: the size reached stays
        return 0;
    case WM_DESTROY:
        if (drag.grip == w)
            drag.grip = nullptr;
        break;
    default:
        break;
    }
    return defWindowProc(w, message, wParam, lParam);
}

} // namespace

bool detail::registerBuiltInClass(const std::string& name, std::string& registered)
{
    if (!equalsNoCase(name, kScrollBarClass))
        return false;
    registered = kScrollBarClass;
    if (!isClassRegistered(registered))
        registerClass({registered, gripProc, 0, 0xFFFFFFFF});
    return true;
}

} // namespace platform
