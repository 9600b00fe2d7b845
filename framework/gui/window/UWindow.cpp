#include "framework/gui/window/UWindow.h"

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"

#include <algorithm>

namespace {

constexpr const char* kNativeClass = "UWindow";

uint32_t nativeStyle(int32_t style)
{
    uint32_t s = platform::WS_CLIPCHILDREN;
    if (style & UWindow::kTitle)
        s |= platform::WS_CAPTION;
    else
        s |= platform::WS_POPUP;
    if (style & UWindow::kSizable)
        s |= platform::WS_THICKFRAME;
    return s;
}

} // namespace

UWindow::UWindow(const URect& r, int32_t s, const FString& n) : UView(r, n), style(s)
{
    flags &= ~kVisible;
}

UWindow::~UWindow()
{
    if (UController* c = UController::getInstance())
        c->windowDestroyed(this);
    if (handle) {
        platform::setUserData(handle, nullptr);
        platform::destroyWindow(handle);
        handle = nullptr;
    }
}

UWindow* UWindow::fromHandle(platform::WindowHandle h) { return static_cast<UWindow*>(platform::getUserData(h)); }

bool UWindow::createNativeWindow()
{
    if (handle)
        return true;
    if (!platform::isClassRegistered(kNativeClass))
        platform::registerClass({kNativeClass, &UWindow::windowProc, platform::CS_DBLCLKS, 0xFFFFFFFF});
    uint32_t ns = nativeStyle(style);
    platform::IRect outer = platform::adjustWindowRect(
        {size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()}, ns, false);
    handle = platform::createWindow(kNativeClass, name.text(), ns, 0, outer, nullptr, this);
    if (!handle)
        return false;
    readNativeSize();
    return true;
}

void UWindow::readNativeSize()
{
    if (!handle)
        return;
    platform::IRect outer = platform::getWindowRect(handle);
    platform::IRect c = platform::getClientRect(handle);
    platform::IPoint origin = platform::clientToScreen(handle, {0, 0});
    size = URect(outer.left, outer.top, outer.right, outer.bottom);
    client = URect(origin.x - outer.left, origin.y - outer.top, origin.x - outer.left + c.right,
                   origin.y - outer.top + c.bottom);
}

bool UWindow::show()
{
    if (!handle && !createNativeWindow())
        return false;
    if (!(windowFlags & kStateApplied)) {
        windowFlags |= kStateApplied; // later shows keep where the user put the window
        FDefaultPool* pool = getDefaultPool();
        const char* group = getSettingsName().text();
        if (pool && (style & kRememberSize))
            if (auto* p = dynamic_cast<UPoint*>(pool->getObject(group, "Size", "UPoint", getSettingsVersion())))
                setWindowSize(*p);
        if (pool && (style & kRememberPos))
            if (auto* p = dynamic_cast<UPoint*>(pool->getObject(group, "Location", "UPoint", getSettingsVersion())))
                setFrame(*p);
    }
    flags |= kVisible;
    platform::showWindow(handle, platform::SW_SHOW);
    return true;
}

bool UWindow::hide()
{
    flags &= ~kVisible;
    windowFlags |= kOffscreenDrawn;
    windowFlags &= ~kPainted;
    if (handle)
        platform::showWindow(handle, platform::SW_HIDE);
    return true;
}

bool UWindow::close()
{
    if (!canClose())
        return false;
    if (handle)
        saveWindowState();
    if (handle) {
        platform::WindowHandle h = handle;
        handle = nullptr;
        platform::setUserData(h, nullptr);
        platform::destroyWindow(h);
    }
    flags &= ~kVisible;
    if (UController* c = UController::getInstance())
        c->windowDestroyed(this);
    return true;
}

bool UWindow::invalidateRect(const URect& r)
{
    if (!handle)
        return false;
    platform::IRect ir{r.left, r.top, r.right, r.bottom};
    return platform::invalidateRect(handle, &ir, false);
}

bool UWindow::validateRect(const URect& r)
{
    if (!handle)
        return false;
    platform::IRect ir{r.left, r.top, r.right, r.bottom};
    return platform::validateRect(handle, &ir);
}

UDrawDevice* UWindow::getPort(UPoint&)
{
    if (ownDevice) {
        ownDevice->addRef();
        return ownDevice;
    }
    if (!handle)
        return nullptr;
    return new UScreen(this); // the caller's reference; it gives the device context back when released
}

const UBrush& UWindow::getBackground()
{
    return (windowFlags & kOwnBackground) ? background : UView::getBackground();
}

void UWindow::setBackgroundColor(const UBrush& brush)
{
    background = brush;
    windowFlags |= kOwnBackground;
}

void UWindow::setName(const FString& text)
{
    UView::setName(text);
    if (handle)
        platform::setWindowText(handle, text.text());
}

bool UWindow::onKeyDown(const UKeyCode& key)
{
    if (subViews.size() == 1 && subViews.front()->onKeyDown(key))
        return true;
    return UView::onKeyDown(key);
}

bool UWindow::paint(const URect& update)
{
    windowFlags &= ~kOffscreenDrawn;
    windowFlags |= kPainted;
    if (!(style & kNoOffscreen) && UOffscreen::getSharedBitmap()) {
        URect u = update;
        UDrawPort port(this, new UOffscreen(this, update), &u, 0);
        if (!(style & kNoErase))
            port.eraseRect(update);
        draw(update);
        return true;
    }
    UDrawPort port(this);
    if (!(style & kNoErase))
        port.eraseRect(update);
    draw(update);
    return true;
}

bool UWindow::redraw(bool throughOffscreen)
{
    if ((windowFlags & kOffscreenDrawn) || !handle)
        return false;
    int32_t saved = style;
    if (!throughOffscreen)
        style |= kNoOffscreen;
    paint(URect(0, 0, getWidth(), getHeight()));
    style = saved;
    return true;
}

bool UWindow::activate()
{
    onActivate(true);
    if (UController* c = UController::getInstance())
        c->activateWindow(this);
    return true;
}

bool UWindow::deactivate()
{
    onActivate(false);
    return true;
}

UView* UWindow::getFocusView()
{
    if (focus && focus != this && !containsView(focus))
        focus = nullptr; // it left the window
    return focus;
}

platform::DeviceContext* UWindow::getDeviceContext() { return handle ? platform::getDC(handle) : nullptr; }

void UWindow::releaseDeviceContext(platform::DeviceContext* dc) { platform::releaseDC(handle, dc); }

void UWindow::invalidateAndRedraw(const platform::Region& region)
{
    if (handle) {
        platform::invalidateRegion(handle, region, false);
        platform::updateWindow(handle);
    }
}

platform::LResult UWindow::windowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                      platform::LParam lParam)
{
    using namespace platform;
    if (message == WM_NCCREATE) {
        setUserData(hwnd, reinterpret_cast<void*>(lParam));
        return 1;
    }
    UWindow* w = fromHandle(hwnd);
    UController* controller = UController::getInstance();
    if (!w)
        return defWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (controller) {
            Message m = currentMessage();
            m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
            if (controller->handleKeyMessage(m))
                return 0;
        }
        break;
    case WM_PAINT: {
        PaintStruct ps;
        beginPaint(hwnd, ps);
        URect update(ps.paint.left, ps.paint.top, ps.paint.right, ps.paint.bottom);
        endPaint(hwnd, ps);
        if (!update.isEmpty()) {
            w->addRef(); // a handler may close the window
            w->paint(update);
            w->release();
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        int32_t buttons = message == WM_RBUTTONDOWN ? 4 : message == WM_MBUTTONDOWN ? 2 : 1;
        UController::setLastMouseButtons(buttons);
        w->addRef();
        w->onMouseDown(UPoint(loWord(lParam), hiWord(lParam)));
        w->release();
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        w->onMouseUp(UPoint(loWord(lParam), hiWord(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        w->onMouseMove(UPoint(loWord(lParam), hiWord(lParam)));
        return 0;
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) == WA_INACTIVE)
            w->deactivate();
        else
            w->activate();
        break;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            URect oldClient = w->client;
            w->readNativeSize();
            if (oldClient != w->client)
                w->resizeSubViews(oldClient);
        }
        break;
    case WM_CLOSE:
        w->close();
        return 0;
    case WM_DESTROY:
        w->handle = nullptr;
        break;
    default:
        break;
    }
    return defWindowProc(hwnd, message, wParam, lParam);
}

void UWindow::setWindowSize(const UPoint& clientSize)
{
    if (!handle)
        return;
    int32_t w = std::max(std::min(clientSize.x, sizeLimits.right), sizeLimits.left);
    int32_t h = std::max(std::min(clientSize.y, sizeLimits.bottom), sizeLimits.top);
    if (w == getWidth() && h == getHeight())
        return;
    platform::IRect outer = platform::getWindowRect(handle);
    platform::IRect frame = platform::adjustWindowRect({0, 0, w, h}, platform::getStyle(handle), false);
    platform::moveWindow(handle, {outer.left, outer.top, outer.left + frame.right - frame.left,
                                  outer.top + frame.bottom - frame.top});
    readNativeSize();
}

void UWindow::setFrame(const UPoint& position)
{
    URect r = size;
    r.offset(position.x - size.left, position.y - size.top);
    if (UDesktop* desktop = UDesktop::getInstance()) {
        URect target = desktop->getScreenRect();
        target.inset(50);
        bool near = r.left <= target.right && r.right >= target.left && r.top <= target.bottom && r.bottom >= target.top;
        if (!near) {
            // Grown by the window's own size: moved the least distance into it, it ends touching the target.
            URect grown(target.left - r.getWidth(), target.top - r.getHeight(), target.right + r.getWidth(),
                        target.bottom + r.getHeight());
            int32_t w = r.getWidth(), h = r.getHeight();
            int32_t left = std::max(grown.left, std::min(r.left, grown.right - w));
            int32_t top = std::max(grown.top, std::min(r.top, grown.bottom - h));
            r = URect(left, top, left + w, top + h);
        }
    }
    if (!handle) {
        size = r;
        return;
    }
    platform::moveWindow(handle, {r.left, r.top, r.right, r.bottom});
    readNativeSize();
}

void UWindow::getRestoredPosition(UPoint& out) { out = UPoint(size.left, size.top); }
void UWindow::getRestoredSize(UPoint& out) { out = UPoint(getWidth(), getHeight()); }

void UWindow::setSizeLimits(const URect& limits)
{
    if (limits.left > 0)
        sizeLimits.left = limits.left;
    if (limits.top > 0)
        sizeLimits.top = limits.top;
    if (limits.right > 0)
        sizeLimits.right = limits.right;
    if (limits.bottom > 0)
        sizeLimits.bottom = limits.bottom;
    UPoint current;
    getRestoredSize(current);
    setWindowSize(current);
}

const FString& UWindow::getSettingsName()
{
    if (settingsName.isEmpty())
        settingsName = FString(getClassName());
    return settingsName;
}

void UWindow::saveWindowState()
{
    FDefaultPool* pool = getDefaultPool();
    if (!pool)
        return;
    const char* group = getSettingsName().text();
    if (style & kRememberSize) {
        UPoint s;
        getRestoredSize(s);
        pool->setObject(group, "Size", new UPoint(s), getSettingsVersion());
    }
    if (style & kRememberPos) {
        UPoint p;
        getRestoredPosition(p);
        pool->setObject(group, "Location", new UPoint(p), getSettingsVersion());
    }
}

bool UWindow::storeAttributes(FAttributes& a)
{
    UPoint p;
    getRestoredPosition(p);
    a.setObject("Position", new UPoint(p), true);
    if (style & kSizable) {
        UPoint s;
        getRestoredSize(s);
        a.setObject("Size", new UPoint(s), true);
    }
    if (windowFlags & kMinimized)
        a.setInt("Minimized", 1);
    if (windowFlags & kMaximized)
        a.setInt("Maximized", 1);
    return true;
}

bool UWindow::restoreAttributes(FAttributes& a)
{
    // getObject hands out a reference of the caller's own.
    if (CmObject* o = a.getObject("Position", "UPoint")) {
        setFrame(*static_cast<UPoint*>(o));
        o->release();
    }
    if (style & kSizable)
        if (CmObject* o = a.getObject("Size", "UPoint")) {
            setWindowSize(*static_cast<UPoint*>(o));
            o->release();
        }
    return true;
}

bool UChildWindow::createNativeWindow()
{
    if (handle)
        return true;
    if (!platform::isClassRegistered("UWindow"))
        platform::registerClass({"UWindow", &UWindow::windowProc, platform::CS_DBLCLKS, 0xFFFFFFFF});
    handle = platform::createHostedWindow("UWindow", host,
                                          {size.left, size.top, size.left + size.getWidth(), size.top + size.getHeight()},
                                          this);
    if (!handle)
        return false;
    platform::IRect c = platform::getClientRect(handle);
    client = URect(0, 0, c.right, c.bottom);
    return true;
}

void UChildWindow::idle()
{
    platform::pumpPending();
    if (UController* c = UController::getInstance())
        c->onIdle(false);
}
