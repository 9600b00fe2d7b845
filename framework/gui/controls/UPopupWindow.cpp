#include "framework/gui/controls/UPopupWindow.h"
#include "framework/gui/controls/ULabel.h"

#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Menu.h"
#include "platform/gui/SystemMetrics.h"

#include <cstdio>

namespace {

constexpr const char* kPopupClass = "QuillmarkPopupWindowClass";
constexpr const char* kFullScreenClass = "QuillmarkFullScreenWindowClass";
constexpr uint32_t kDialogFrameStyle = 0x00400000;

UPopupWindow* currentPopup = nullptr;

bool ensureClass(const char* name, platform::WindowProc proc)
{
    return platform::isClassRegistered(name) || platform::registerClass({name, proc, 0, 0xFFFFFFFF});
}

// The procedure of views, with the default processing for what they leave.
platform::LResult viewsThenDefault(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                   platform::LParam lParam)
{
    platform::LResult result = UWindow::viewWindowProc(hwnd, message, wParam, lParam);
    if (result == -1)
        result = platform::defWindowProc(hwnd, message, wParam, lParam);
    return result;
}

void reportNoWindow(const char* kind)
{
    std::fprintf(stderr, "The %s window could not be made.\n", kind);
}

} // namespace

// ---- UPopupWindow ----

UPopupWindow::UPopupWindow(const URect& rect, int32_t style, const char* name)
    : UWindow(rect, style, FString(name ? name : ""))
{
    if (rect.getWidth() == 0 || rect.getHeight() == 0)
        size = URect(50, 50, 100, 100);
    if (!createNativeWindow())
        return;
    updateSize();
    updateClientRect();
    if (UController* c = UController::getInstance(); c && c->getDesktop())
        c->addPopupWindow(this);
    if (UScheme* scheme = UScheme::getCurrent())
        setBackgroundColor(scheme->getBrush(UScheme::findColorIndex("panelback")));
}

UPopupWindow::UPopupWindow() = default;

UPopupWindow::UPopupWindow(const UPopupWindow& other)
    : UWindow(other), autoCloseDelay(other.autoCloseDelay), autoCloseStart(other.autoCloseStart)
{
}

UPopupWindow::~UPopupWindow()
{
    if (currentPopup == this)
        currentPopup = nullptr;
    if (UController* c = UController::getInstance()) {
        c->removeIdleView(this);
        if (c->getWheelWindow() == this)
            c->setWheelWindow(nullptr);
    }
}

UPopupWindow* UPopupWindow::getCurrent()
{
    return currentPopup;
}

platform::LResult UPopupWindow::popupProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                          platform::LParam lParam)
{
    return viewsThenDefault(hwnd, message, wParam, lParam);
}

bool UPopupWindow::createNativeWindow()
{
    if (handle)
        return true;
    uint32_t ns = platform::WS_POPUP | platform::WS_CLIPCHILDREN;
    if (style & kDialogFrame)
        ns |= kDialogFrameStyle;
    if (style & kMenu)
        ns |= platform::WS_CAPTION | platform::WS_SYSMENU;
    if (style & kTitle)
        ns |= platform::WS_CAPTION;
    if (style & kSizable)
        ns |= platform::WS_THICKFRAME;
    if (style & kMaximize)
        ns |= platform::WS_MAXIMIZEBOX;
    if (style & kMinimize)
        ns |= platform::WS_MINIMIZEBOX;
    if (style & kSystemMenu)
        ns |= platform::WS_CAPTION | platform::WS_SYSMENU;
    // No task-bar entry, above normal windows.
    const uint32_t ex = platform::WS_EX_TOOLWINDOW | platform::WS_EX_TOPMOST;
    if (!ensureClass(kPopupClass, &UPopupWindow::popupProc)) {
        reportNoWindow("popup");
        return false;
    }
    platform::IRect outer = platform::adjustWindowRect({size.left, size.top, size.right, size.bottom}, ns, false);
    handle = platform::createWindow(kPopupClass, name.text(), ns, ex, outer, nullptr, this);
    if (!handle) {
        reportNoWindow("popup");
        return false;
    }
    platform::setUserData(handle, this);
    updateClientRect();
    return true;
}

void UPopupWindow::onIdle(uint32_t ticks)
{
    if ((windowFlags & kAutoClose) && int32_t(ticks - autoCloseStart) >= autoCloseDelay) {
        destroy();
        return;
    }
    UView::onIdle(ticks);
}

bool UPopupWindow::destroy()
{
    if (currentPopup == this)
        currentPopup = nullptr;
    if (UController* c = UController::getInstance())
        c->removeIdleView(this);
    return UWindow::destroy();
}

bool UPopupWindow::deactivate()
{
    if (windowFlags & kCloseOnDeactivate) {
        // Cleared first: a second deactivation on the way out does nothing.
        windowFlags &= ~kCloseOnDeactivate;
        destroy();
        return true;
    }
    return UWindow::deactivate();
}

UPopupWindow* UPopupWindow::showMessage(const char* text, int32_t milliseconds)
{
    UDesktop* desktop = UDesktop::getInstance();
    if (desktop)
        desktop->closeWindowsOfClass("UPopupWindow");
    auto* label = new ULabel(URect(0, 0, 10, 10), FString(text ? text : ""), 0, ULabel::kSizeToText);
    UScheme* scheme = UScheme::getCurrent();
    if (scheme) {
        UFont font = scheme->getFont(UScheme::findFontIndex("largedata"));
        font.setColor(scheme->getColor(UScheme::findColorIndex("datafieldfore")));
        label->setFont(font);
    }
    URect r = label->getSize();
    r = URect(0, 0, r.getWidth() + 10, r.getHeight());
    label->setSize(r, false);
    if (desktop)
        r = desktop->fitToScreen(r);
    auto* popup = new UPopupWindow(r, kDialogFrame, "");
    if (scheme)
        popup->setBackgroundColor(scheme->getBrush(UScheme::findColorIndex("datafieldback")));
    popup->addView(label);
    popup->show();
    popup->setCloseOnDeactivate(true);
    if (milliseconds > 0)
        popup->setAutoClose(milliseconds);
    return popup;
}

void UPopupWindow::setAutoClose(int32_t milliseconds)
{
    UController* c = UController::getInstance();
    if (milliseconds > 0) {
        if (c)
            c->addIdleView(this);
        windowFlags |= kAutoClose;
        autoCloseDelay = milliseconds;
        autoCloseStart = platform::tickCount();
    } else {
        windowFlags &= ~kAutoClose;
        if (c)
            c->removeIdleView(this);
    }
}

void UPopupWindow::setCloseOnDeactivate(bool on)
{
    windowFlags = on ? (windowFlags | kCloseOnDeactivate) : (windowFlags & ~kCloseOnDeactivate);
}

void UPopupWindow::run()
{
    UController* c = UController::getInstance();
    if (!c)
        return;
    windowFlags |= kCloseOnDeactivate;
    currentPopup = this;
    const bool wasSuspended = c->suspendMouseOver(false);
    c->setWheelWindow(this);
    addReference();
    // A popup whose loop starts inside this one becomes the current one; when
    // it closes nothing is current, and this loop ends as well.
    while (currentPopup && !c->isQuitting())
        if (!c->processMessage())
            break;
    if (c->getWheelWindow() == this || !currentPopup)
        c->setWheelWindow(nullptr);
    if (wasSuspended)
        c->suspendMouseOver(true);
    removeReference();
}

// ---- UFullScreenWindow ----

UFullScreenWindow::UFullScreenWindow(int32_t fullStyle)
    : UWindow(UDesktop::getInstance() ? UDesktop::getInstance()->getScreenRect() : URect(), 0, FString("FullScreen"))
{
    style = int32_t(int16_t(fullStyle));
    if (!createNativeWindow())
        return;
    if (UController* c = UController::getInstance(); c && c->getDesktop())
        c->addFullScreenWindow(this);
}

UFullScreenWindow::~UFullScreenWindow() = default;

platform::LResult UFullScreenWindow::fullScreenProc(platform::WindowHandle hwnd, uint32_t message,
                                                    platform::WParam wParam, platform::LParam lParam)
{
    auto* w = static_cast<UFullScreenWindow*>(platform::getUserData(hwnd));
    const bool hideCursor = w && (w->style & kHideCursor);
    switch (message) {
    case platform::WM_SETCURSOR:
        if (hideCursor) {
            platform::setCursor(nullptr);
            return 1;
        }
        break;
    case platform::WM_MOUSEMOVE: {
        // Moves over the window stand for the cursor question here.
        platform::LResult result = viewsThenDefault(hwnd, message, wParam, lParam);
        if (hideCursor)
            platform::setCursor(nullptr);
        return result;
    }
    default:
        break;
    }
    return viewsThenDefault(hwnd, message, wParam, lParam);
}

bool UFullScreenWindow::createNativeWindow()
{
    if (handle)
        return true;
    if (!ensureClass(kFullScreenClass, &UFullScreenWindow::fullScreenProc)) {
        reportNoWindow("full-screen");
        return false;
    }
    const int32_t width = platform::getSystemMetrics(platform::SM_CXSCREEN);
    const int32_t height = platform::getSystemMetrics(platform::SM_CYSCREEN);
    handle = platform::createWindow(kFullScreenClass, name.text(), platform::WS_POPUP, 0, {0, 0, width, height},
                                    nullptr, this);
    if (!handle) {
        reportNoWindow("full-screen");
        return false;
    }
    platform::setUserData(handle, this);
    // The class may have been registered with the common procedure at start-up.
    platform::setWindowProc(handle, &UFullScreenWindow::fullScreenProc);
    platform::setFullScreen(handle);
    platform::bringToTop(handle);
    platform::sendMessage(handle, platform::WM_NCACTIVATE, 1, 0);
    updateClientRect();
    return true;
}
