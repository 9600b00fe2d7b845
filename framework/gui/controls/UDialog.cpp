#include "framework/gui/controls/UDialog.h"

#include "framework/foundation/FMessage.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Mdi.h"
#include "platform/gui/Menu.h"

#include <utility>

namespace {

// Extended styles that only say how a window manager should list the window.
constexpr uint32_t kDialogExAppWindow = 0x40000, kDialogExOverlapped = 0x300;
constexpr int32_t kDialogStyle10 = 0x10;

} // namespace

UDialog::UDialog(const URect& r, int32_t s, const FString& n) : UWindow(r, s | kAddedStyle, n)
{
    createNativeWindow();
    if (UController* c = UController::getInstance(); c && c->getDesktop())
        c->addDocWindow(this);
    readNativeSize();
    UScheme::setCurrent(UScheme::getDialog());
}

UDialog::~UDialog()
{
    for (UView* v : std::vector<UView*>(getSubViews()))
        v->removed(this);
    if (platform::WindowHandle h = std::exchange(handle, nullptr)) {
        platform::setUserData(h, nullptr);
        if (platform::getExStyle(h) & platform::WS_EX_MDICHILD)
            platform::sendMessage(platform::getParent(h), platform::WM_MDIDESTROY, platform::WParam(h), 0);
        else
            platform::destroyWindow(h);
    }
    // With the dialog gone the keys go to the frame.
    UController* c = UController::getInstance();
    if (!platform::getFocus() && c && platform::isWindow(c->getFrameWindowHandle()))
        platform::setFocus(c->getFrameWindowHandle());
}

int32_t UDialog::notify(FMessage& message)
{
    if (int32_t answer = UWindow::notify(message))
        return answer;
    if (message.isNamed("ContextMenu"))
        return 0;
    UView* owner = getParent();
    if (!owner || owner->isTypeOf("UDesktop") || owner->isTypeOf("UWindowPlane"))
        return 0;
    return owner->notify(message);
}

UScheme* UDialog::getScheme() { return UScheme::getDialog(); }

bool UDialog::activate()
{
    UController* c = UController::getInstance();
    UDesktop* desktop = c ? c->getDesktop() : nullptr;
    if (desktop && desktop->getFrontDocWindow() != this) {
        desktop->getPlane(UDesktop::kDocPlane)->bringViewToFront(this);
        c->activateWindow(this);
    }
    onActivate(true);
    return true;
}

bool UDialog::deactivate()
{
    onActivate(false);
    return true;
}

bool UDialog::createNativeWindow()
{
    using namespace platform;
    if (handle)
        return true;
    UController* c = UController::getInstance();
    const int32_t mode = c ? c->getMode() : UController::kWindowMode;
    uint32_t ns = 0, ex = 0;
    if (style & kNoFrame) {
        ns = WS_POPUP | ((style & kMenu) ? WS_SYSMENU : 0);
        ex = (style & kMenu) ? kDialogExAppWindow : WS_EX_TOOLWINDOW;
    } else {
        ns = WS_CLIPCHILDREN;
        if (style & kMenu)
            ns |= WS_CAPTION | WS_SYSMENU;
        else if (style & kTitle)
            ns |= WS_CAPTION;
        if (style & kSizable)
            ns |= WS_THICKFRAME;
        if (style & kDialogStyle10)
            ns |= WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
        ex = mode == UController::kFrameMode ? WS_EX_MDICHILD : kDialogExAppWindow | kDialogExOverlapped;
    }
    if (style & kMaximize)
        ns |= WS_MAXIMIZEBOX;
    if (style & kMinimize)
        ns |= WS_MINIMIZEBOX;
    const IRect outer = adjustWindowRect({size.left, size.top, size.right, size.bottom}, ns, false);
    WindowHandle parent = c ? c->getClientWindowHandle() : nullptr;
    if (ex & WS_EX_MDICHILD) {
        if (parent)
            ns |= WS_CHILD | WS_CLIPSIBLINGS;
        else
            ex &= ~WS_EX_MDICHILD;
    }
    const char* className = UController::kWindowClassNames[0];
    if (!isClassRegistered(className))
        registerClass({className, UController::getDocWindowProc(), 0, 0xFFFFFFFF});
    handle = createWindow(className, name.text(), ns, ex, outer, parent, this);
    if (!handle)
        return false;
    setUserData(handle, this);
    registerDropTarget();
    toolTipControl = createToolTip(handle);
    activateToolTip(toolTipControl, toolTipsActive);
    bringToTop(handle);
    sendMessage(handle, WM_NCACTIVATE, 1, 0);
    readNativeSize();
    return true;
}
