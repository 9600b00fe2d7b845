/*
 * Creates the native window behind a document window, registers it with the controller and the
 * menu bar, and answers its messages. The constructor makes the native window first and then
 * enters the object in the lists; the destructor works back from the menu bar through the subviews
 * to the native handle. Style bits and the controller's mode decide between a child of the
 * multiple-document client area, a popup and a top-level window. Messages reach docWindowProc,
 * which handles child activation itself, moves the size grip on a size change and passes the rest
 * to the view procedure and then to the system default.
 */
#include "framework/gui/controls/UDocWindow.h"

#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/SizeGrip.h"
#include "platform/gui/SystemMetrics.h"

namespace {

// Extended styles that only say how a window manager should list the window.
constexpr uint32_t kExAppWindow = 0x40000, kExWindowEdge = 0x100;
// In a framed window this bit brings the caption and the system menu, just as kMenu does; see
// createNativeWindow().
constexpr int32_t kStyle10 = 0x10;

void installProc() { UController::setDocWindowProc(&UDocWindow::docWindowProc); }
// The controller registers the document-window class with this procedure at start-up.
struct InstallDocWindowProc
{
    InstallDocWindowProc() { installProc(); }
} installDocWindowProc;

// The parent for child frames. Null without a controller or outside frame mode, and
// createNativeWindow() then falls back to a window without a parent.
platform::WindowHandle mdiClient()
{
    UController* c = UController::getInstance();
    return c && c->getMode() == UController::kFrameMode ? c->getClientWindowHandle() : nullptr;
}

} // namespace

// One side of zero or less replaces the whole rectangle: a request 300 wide and 0 high loses its
// width and position too. This happens before the base class gets the rectangle, because
// createNativeWindow() derives the outer frame from size.
UDocWindow::UDocWindow(const URect& r, int32_t s, const FString& title)
    : UWindow(r.getWidth() <= 0 || r.getHeight() <= 0 ? URect(50, 50, 500, 400) : r, s, title)
{
    createNativeWindow();
    readNativeSize();
    UScheme::setCurrent(UScheme::getDefault());
    if (UController* c = UController::getInstance())
        c->addDocWindow(this);
    if (UMenuBar* bar = listingBar())
        bar->addWindow(this);
}

UMenuBar* UDocWindow::listingBar()
{
    UController* c = UController::getInstance();
    return c && c->getMode() != UController::kWindowMode ? c->getMenuBar() : nullptr;
}

// Takes the window off the menu's list before the base class tears it down. The destructor removes
// it again, for an object deleted without passing through here.
bool UDocWindow::destroy()
{
    if (UMenuBar* bar = listingBar())
        bar->removeWindow(this);
    return UWindow::destroy();
}

UDocWindow::~UDocWindow()
{
    if (UMenuBar* bar = listingBar())
        bar->removeWindow(this);
    if (menuBar) {
        menuBar->detachNative();
        menuBar->release();
        menuBar = nullptr;
    }
    // Walks a copy of the list, since removed() may change the subviews and would then upset the
    // iteration.
    for (UView* v : std::vector<UView*>(getSubViews()))
        v->removed(this);
    if (platform::WindowHandle h = handle) {
        // Asked first, because isMdiChild() answers false once handle is null.
        const bool child = isMdiChild();
        // The link from the native window to this object is cut before the window is destroyed:
        // destruction sends messages to the window procedure while this object is already partly
        // gone.
        platform::setUserData(h, nullptr);
        handle = nullptr;
        // The grip is a child window and is destroyed by the system along with its parent, so
        // dropping the pointer is enough.
        sizeGrip = nullptr;
        // A child frame has to be closed through its client window, which keeps track of its
        // children and of the active one.
        if (child)
            platform::sendMessage(platform::getParent(h), platform::WM_MDIDESTROY, platform::WParam(h), 0);
        else
            platform::destroyWindow(h);
    }
    // With the last document window gone the keys go to the frame.
    UController* c = UController::getInstance();
    if (!platform::getFocus() && c && platform::isWindow(c->getFrameWindowHandle()))
        platform::setFocus(c->getFrameWindowHandle());
}

// Reads the live window, not the controller's mode: createNativeWindow() drops the child style
// when there is no client window, and such a window must be destroyed as a top-level one.
bool UDocWindow::isMdiChild() const
{
    return handle && (platform::getExStyle(handle) & platform::WS_EX_MDICHILD) && platform::getParent(handle);
}

bool UDocWindow::activate()
{
    UController* c = UController::getInstance();
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    // Raising comes before activateWindow(), so a call that leads back here can find the window in
    // front and skip this block. The base class is activated either way.
    if (desktop && desktop->getFrontDocWindow() != this) {
        desktop->getPlane(UDesktop::kDocPlane)->bringViewToFront(this);
        c->activateWindow(this);
    }
    UWindow::activate();
    return true;
}

bool UDocWindow::deactivate()
{
    UWindow::deactivate();
    return true;
}

bool UDocWindow::onMinimized(bool state) { return UWindow::onMinimized(state); }

bool UDocWindow::createNativeWindow()
{
    using namespace platform;
    if (handle)
        return true;
    UController* c = UController::getInstance();
    const int32_t kind = c ? c->getMode() : UController::kWindowMode;
    uint32_t ns = 0, ex = 0;
    // A frameless window is a popup in any mode, not a child frame. Outside window mode the
    // tool-window style keeps it off the task bar.
    if (style & kNoFrame) {
        ns = WS_POPUP | WS_CLIPCHILDREN | ((style & kMenu) ? WS_SYSMENU : 0);
        ex = kind == UController::kWindowMode ? kExAppWindow : WS_EX_TOOLWINDOW;
    } else {
        ns = WS_CLIPCHILDREN;
        if (style & kTitle)
            ns |= WS_CAPTION;
        // The system menu sits in the caption, so asking for the menu brings the caption even
        // without kTitle.
        if (style & (kMenu | kStyle10))
            ns |= WS_CAPTION | WS_SYSMENU;
        if (style & kSizable)
            ns |= WS_THICKFRAME;
        ex = kind == UController::kFrameMode ? WS_EX_MDICHILD : kExAppWindow | kExWindowEdge;
    }
    if (style & kMaximize)
        ns |= WS_MAXIMIZEBOX;
    if (style & kMinimize)
        ns |= WS_MINIMIZEBOX;
    // size describes the client area; the frame and caption are added around it. The styles that
    // shape the frame must therefore be settled before this call.
    const IRect outer =
        adjustWindowRect({size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()}, ns, false);
    WindowHandle parent = (ex & WS_EX_MDICHILD) ? mdiClient() : nullptr;
    if (!parent)
        ex &= ~WS_EX_MDICHILD;
    if (parent)
        ns |= WS_CHILD | WS_CLIPSIBLINGS;
    const char* className = UController::kWindowClassNames[0];
    if (!isClassRegistered(className))
        registerClass({className, &UDocWindow::docWindowProc, 0, 0xFFFFFFFF});
    handle = createWindow(className, name.text(), ns, ex, outer, parent, this);
    if (!handle)
        return false;
    if (getWindowProc(handle) != &UDocWindow::docWindowProc)
        setWindowProc(handle, &UDocWindow::docWindowProc); // the class was made before this procedure was known
    registerDropTarget();
    toolTipControl = createToolTip(handle);
    activateToolTip(toolTipControl, toolTipsActive);
    // Both bits are needed; kSizeGrip alone gives no grip. The grip is a square in the lower right
    // corner of the client area: with a side of 17 and a client of 400 by 300 it covers 383, 283
    // to 400, 300.
    if ((style & (kSizable | kSizeGrip)) == (kSizable | kSizeGrip)) {
        const int32_t side = getSystemMetrics(SM_CYHSCROLL);
        IRect cr = platform::getClientRect(handle);
        sizeGrip = createWindow("SCROLLBAR", "", SBS_SIZEGRIP | SBS_SIZEBOX | WS_CHILD | WS_VISIBLE, 0,
                                {cr.right - side, cr.bottom - side, cr.right, cr.bottom}, handle);
    }
    addOpacityMenu();
    updateClientRect();
    return true;
}

bool UDocWindow::getFrameInsets(URect& insets)
{
    using namespace platform;
    insets.left = insets.right = getSystemMetrics(SM_CXFRAME);
    insets.top = getSystemMetrics(SM_CYFRAME) + getSystemMetrics(SM_CYCAPTION);
    insets.bottom = getSystemMetrics(SM_CYFRAME);
    return true;
}

platform::LResult UDocWindow::docWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                            platform::LParam lParam)
{
    using namespace platform;
    // Read before the message is passed on, as a handler may destroy the window and the default
    // procedure still has to be chosen by its style.
    const bool mdi = (getExStyle(hwnd) & WS_EX_MDICHILD) != 0;
    if (message == WM_MDIACTIVATE) {
        UWindow* self = fromHandle(hwnd); // any window of the document class (dialogs too)
        UController* c = UController::getInstance();
        // Both windows of a change receive this message. The one named in lParam, which gains the
        // activation, does the work for both, so a change is handled once; nothing happens if the
        // controller already counts it as active.
        if (reinterpret_cast<WindowHandle>(lParam) == hwnd && self && !(c && c->getActiveWindow() == self)) {
            FMessenger* messenger = FMessenger::getInstance();
            // The former state is put back afterwards instead of plain false, so a block set
            // further out survives the switch.
            const bool wasBlocked = messenger ? messenger->setBlocked(true) : false;
            UWindow* leaving = wParam ? fromHandle(reinterpret_cast<WindowHandle>(wParam)) : nullptr;
            UDesktop* desktop = c ? c->getDesktop() : nullptr;
            if (leaving && desktop && desktop->findPlaneOf(leaving) >= 0)
                leaving->deactivate();
            self->activate();
            if (messenger)
                messenger->setBlocked(wasBlocked);
        }
        return 0;
    }
    if (message == WM_SIZE)
        if (UWindow* window = fromHandle(hwnd); window && window->isTypeOf("UDocWindow"))
            if (auto* self = static_cast<UDocWindow*>(window); isWindow(self->sizeGrip)) {
                // The grip keeps to the corner, and goes while the window is maximized.
                if (wParam == SIZE_MAXIMIZED)
                    showWindow(self->sizeGrip, SW_HIDE);
                else if (wParam != SIZE_MINIMIZED) {
                    const int32_t side = getSystemMetrics(SM_CYHSCROLL);
                    IRect cr = platform::getClientRect(hwnd);
                    moveWindow(self->sizeGrip, {cr.right - side, cr.bottom - side, cr.right, cr.bottom}, true);
                    showWindow(self->sizeGrip, SW_SHOW);
                    platform::invalidateRect(self->sizeGrip, nullptr, true);
                }
            }
    // A result of -1 means the view procedure left the message alone and the system default has to
    // run. Size messages come through here too, after the grip has moved.
    const LResult result = viewWindowProc(hwnd, message, wParam, lParam);
    if (result != -1)
        return result;
    return mdi ? defMdiChildProc(hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
}
