/*
 * Wraps a native popup window as a panel and handles its non-client messages. The constructor
 * creates the window, registers the panel with the controller and then refreshes the cached
 * rectangles; the destructor undoes this in reverse, detaching the object before the window goes.
 * panelWindowProc finds the panel from the handle, deals with the side strips, activation and
 * maximizing itself, and leaves the rest to viewWindowProc and then to the system's default. The
 * strip width comes from getTitleBarHeight for both frame calculation and painting, so the two
 * stay in step.
 */
#include "framework/gui/controls/UPanel.h"

#include <algorithm>

#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Menu.h"
#include "platform/gui/NonClient.h"
#include "platform/gui/SystemMetrics.h"

namespace {

// One style bit that asks for the caption and the system menu together.
constexpr int32_t kCaptionAndMenu = 0x10;
constexpr uint32_t kDialogFrame = 0x00400000; // with the border it makes the caption
using namespace schemeslot;

// Null unless the controller runs in frame mode; createNativeWindow then takes (0, 0) as the
// origin, so panel positions count from the screen corner.
platform::WindowHandle mdiClient()
{
    UController* c = UController::getInstance();
    return c && c->getMode() == UController::kFrameMode ? c->getClientWindowHandle() : nullptr;
}

} // namespace

UPanel::UPanel(const URect& r, int32_t s, const FString& n) : UWindow(r, s, n)
{
    if (n.isEmpty())
        setTitle(FString(kDefaultTitle));
    // A virtual call inside a constructor reaches UPanel's own version, so an override in a
    // derived class does not run here.
    createNativeWindow();
    if (UController* c = UController::getInstance())
        c->addPanel(this);
    updateSize();
    updateClientRect();
}

UPanel::~UPanel()
{
    removed(parent);
    if (platform::WindowHandle h = handle) {
        // The handle is detached from the object and the member cleared before the destroy call,
        // because destroyWindow sends messages synchronously and they must not reach a
        // half-destroyed panel.
        platform::setUserData(h, nullptr);
        handle = nullptr;
        platform::destroyWindow(h);
    }
    // The keys go to the frame when no window took them.
    UController* c = UController::getInstance();
    if (!platform::getFocus() && c && platform::isWindow(c->getFrameWindowHandle()))
        platform::setFocus(c->getFrameWindowHandle());
}

UScheme* UPanel::getScheme() { return UScheme::getDefault() ? UScheme::getDefault() : UWindow::getScheme(); }

bool UPanel::activate()
{
    UController* c = UController::getInstance();
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    // A panel already in front skips the reordering, but onActivate still runs below, as it does
    // when there is no desktop.
    if (desktop && desktop->getFrontPanel() != this) {
        desktop->getPlane(UDesktop::kPanelPlane)->bringViewToFront(this);
        c->activateWindow(this);
    }
    onActivate(true);
    return true;
}

bool UPanel::deactivate()
{
    onActivate(false);
    return true;
}

int32_t UPanel::getTitleBarHeight()
{
    using namespace platform;
    // With side strips this is the width of one strip, not a height. A caption of 22, a sizing
    // frame of 4 and a border of 1 give 11 + 4 + 1 = 16.
    if (hasSideStrips())
        return getSystemMetrics(SM_CYCAPTION) / 2 + getSystemMetrics(SM_CYFRAME) + getSystemMetrics(SM_CYBORDER);
    return UWindow::getTitleBarHeight();
}

void UPanel::getWindowPosition(UPoint& out)
{
    // Without a native window the result is (0, 0).
    const platform::IRect r = handle ? platform::getWindowRect(handle) : platform::IRect{};
    out = UPoint(r.left, r.top);
}

bool UPanel::createNativeWindow()
{
    using namespace platform;
    // Calling again is harmless: an existing window is kept and reported as success.
    if (handle)
        return true;
    uint32_t ns = WS_POPUP | WS_CLIPCHILDREN | WS_BORDER;
    if (style & kTitle)
        ns |= kDialogFrame;
    if (style & kMenu)
        ns |= WS_CAPTION | WS_SYSMENU;
    if (style & kSizable)
        ns |= WS_THICKFRAME;
    if (style & kMaximize)
        ns |= WS_MAXIMIZEBOX;
    if (style & kMinimize)
        ns |= WS_MINIMIZEBOX;
    if (style & kCaptionAndMenu)
        ns |= WS_CAPTION | WS_SYSMENU;
    // This test has to stay last. WS_CAPTION (0x00C00000) contains the WS_BORDER bit (0x00800000),
    // so clearing it after the caption was added leaves just 0x00400000.
    if (style & kNoFrame)
        ns &= ~WS_BORDER;
    // The size rectangle describes the client area; the call grows it by the frame that these
    // styles produce.
    const IRect outer =
        adjustWindowRect({size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()}, ns, false);
    const char* className = UController::kWindowClassNames[2];
    // The class is registered once and shared by later panels.
    if (!isClassRegistered(className))
        registerClass({className, &UPanel::panelWindowProc, 0, 0xFFFFFFFF});
    UController* c = UController::getInstance();
    handle = createWindow(className, name.text(), ns, WS_EX_TOOLWINDOW, outer, c ? c->getFrameWindowHandle() : nullptr,
                          this);
    if (!handle)
        return false;
    if (getWindowProc(handle) != &UPanel::panelWindowProc)
        setWindowProc(handle, &UPanel::panelWindowProc); // the class was made with the plain window procedure
    setUserData(handle, this);
    registerDropTarget();
    toolTipControl = createToolTip(handle);
    activateToolTip(toolTipControl, toolTipsActive);
    // The client area is computed again now that the handle leads to this panel, so that
    // WM_NCCALCSIZE can apply the strips.
    if (hasSideStrips())
        frameChanged(handle);
    // The size rectangle counts from the multiple-document client area's origin.
    const IPoint client = clientToScreen(handle, {0, 0});
    const IPoint area = mdiClient() ? clientToScreen(mdiClient(), {0, 0}) : IPoint{};
    const IRect now = getWindowRect(handle);
    // The outer corner goes to where the client corner was, shifted by the area's origin: a client
    // origin at x 100 and an area origin at x 200 put the left edge at 300. Width and height stay
    // the same.
    const IPoint to{client.x + area.x, client.y + area.y};
    moveWindow(handle, {to.x, to.y, to.x + (now.right - now.left), to.y + (now.bottom - now.top)}, false);
    updateSize();
    return true;
}

void UPanel::setWindowSize(const UPoint& wanted)
{
    using namespace platform;
    if (!handle)
        return;
    // A panel is no smaller or larger than its limits, whether the user or a remembered size asks.
    URect limits;
    getSizeLimits(limits);
    // In the limits, left and right hold the smallest and largest width, top and bottom the
    // heights. With limits of 100 to 400 a wish for 500 becomes 400; if the two contradict each
    // other, the minimum wins.
    const int32_t clientWidth = std::max(std::min(wanted.x, limits.right), limits.left);
    const int32_t clientHeight = std::max(std::min(wanted.y, limits.bottom), limits.top);
    const IRect outer = getWindowRect(handle), client = platform::getClientRect(handle);
    // The present difference between outer and client size is the frame's share: 210 outside and
    // 200 inside add 10 to the wanted width.
    int32_t width = clientWidth + (outer.right - outer.left) - (client.right - client.left);
    int32_t height = clientHeight + (outer.bottom - outer.top) - (client.bottom - client.top);
    if (hasSideStrips()) {
        width += 2 * (getSystemMetrics(SM_CYCAPTION) / 2 + getSystemMetrics(SM_CYBORDER));
        height -= 2 * getSystemMetrics(SM_CXBORDER);
    }
    moveWindow(handle, {outer.left, outer.top, outer.left + width, outer.top + height}, true);
}

platform::LResult UPanel::panelWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam)
{
    using namespace platform;
    // Can be null for messages that arrive while the window is not attached to a panel; each use
    // below checks for it.
    auto* panel = static_cast<UPanel*>(fromHandle(hwnd));
    const bool strips = panel && panel->hasSideStrips();
    switch (message) {
    case WM_NCCALCSIZE:
        if (strips && lParam) {
            // For either value of wParam the data at lParam begins with the proposed window
            // rectangle, and what is written there becomes the client area. With a strip of 16 and
            // an edge of 2, a window of 300 by 200 keeps a client area of 268 by 196.
            auto* r = reinterpret_cast<IRect*>(lParam);
            const int32_t side = panel->getTitleBarHeight();
            const int32_t edge = getSystemMetrics(SM_CXFRAME) - 2 * getSystemMetrics(SM_CXBORDER);
            *r = {r->left + side, r->top + edge, r->right - side, r->bottom - edge};
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (strips) {
            // The window device context has its origin at the outer corner, so the strips are
            // drawn from x 0 and from w - side.
            DeviceContext* dc = getWindowDC(hwnd);
            if (!dc)
                return 0;
            const IRect outer = getWindowRect(hwnd);
            const int32_t w = outer.right - outer.left, h = outer.bottom - outer.top;
            const int32_t side = panel->getTitleBarHeight();
            UScheme* scheme = UScheme::getDefault();
            const Brush fill{BrushStyle::Solid,
                             scheme ? scheme->getBrush(kBrushPanelStrip).color.getColorRef() & 0xFFFFFF
                                    : getSysColor(COLOR_BTNFACE)};
            dc->fillRect({0, 0, side, h}, fill);
            dc->fillRect({w - side, 0, w, h}, fill);
            drawEdge(*dc, {0, 0, w, h}, EDGE_RAISED, BF_RECT);
            releaseDC(hwnd, dc);
            return 0;
        }
        break;
    case WM_NCACTIVATE: {
        UController* c = UController::getInstance();
        UDesktop* desktop = c ? c->getDesktop() : nullptr;
        // Just an activation reorders the plane, and the front panel check avoids doing it again.
        if (wParam && panel && desktop && desktop->getFrontPanel() != panel)
            desktop->getPlane(UDesktop::kPanelPlane)->bringViewToFront(panel);
        // The caption always looks active.
        const LResult result = viewWindowProc(hwnd, message, 1, lParam);
        // A result of -1 from viewWindowProc means the message was not handled, and the default
        // procedure takes over. It gets 1 as well, or it would paint the caption inactive.
        return result != -1 ? result : defWindowProc(hwnd, message, 1, lParam);
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off: a
        // double click on the caption sends 0xF032, which must still match 0xF030. Returning here
        // keeps the command from the default procedure.
        if ((wParam & 0xFFF0) == SC_MAXIMIZE)
            return -1;
        break;
    default:
        break;
    }
    const LResult result = viewWindowProc(hwnd, message, wParam, lParam);
    return result != -1 ? result : defWindowProc(hwnd, message, wParam, lParam);
}
