/*
 * Shows a plug-in's editor in a native window and passes timer ticks, keys and wheel turns on to
 * the plug-in. The window procedure finds its object through the window's user data, so messages
 * reach the object only while that pointer is set. On opening, the window exists and is visible
 * before the plug-in is told to open its editor in it; on closing, the plug-in is told first. A
 * close by the user just hides the window, while closePluginEditor also deletes it.
 */
#include "host/app/PluginEditorWindow.h"

#include "host/app/PluginInstance.h"
#include "host/app/PluginManager.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Keys.h"

using namespace platform;

// Called at the end of destroy, so both for a close by the user and for closePluginEditor. Null
// means nobody is told.
void (*editorQuitHook)() = nullptr;
// Gets the window's title and answers whether it may close; while it is null, closing is always
// allowed.
bool (*editorCloseQuestion)(const std::string& title) = nullptr;

namespace {

constexpr uintptr_t kIdleTimer = 1;
constexpr uint32_t kIdleMs = 20;

bool registerEditorClass()
{
    if (isClassRegistered(PluginEditorWindow::kClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = PluginEditorWindow::kClassName;
    windowClass.proc = nullptr;
    windowClass.background = 0x00F0F0F0; // the face colour of buttons
    return registerClass(windowClass);
}

} // namespace

PluginEditorWindow::PluginEditorWindow(PluginInstance* instance, const IRect& rect, const std::string& title,
                                       bool editor)
    : plugin(instance), hasEditor(editor)
{
    WindowClass windowClass;
    windowClass.name = kClassName;
    windowClass.proc = &PluginEditorWindow::windowProc;
    windowClass.background = 0x00F0F0F0;
    if (!isClassRegistered(kClassName))
        registerClass(windowClass);
    window = createWindow(kClassName, title, WS_CAPTION | WS_CLIPCHILDREN, 0, rect, nullptr, this);
    if (window) {
        // Until this pointer is stored, windowProc leaves messages to the default handling,
        // including those sent during creation.
        setUserData(window, this);
        setTimer(window, kIdleTimer, kIdleMs);
    }
}

PluginEditorWindow::~PluginEditorWindow()
{
    if (window && isWindow(window)) {
        killTimer(window, kIdleTimer);
        // Cleared before the window is destroyed, because destroying sends further messages and
        // they must not reach an object that is going away.
        setUserData(window, nullptr);
        destroyWindow(window);
    }
}

void PluginEditorWindow::onIdle()
{
    // A size the editor asked for, maybe from another thread, is applied here.
    if (const uint32_t size = plugin ? plugin->takeRequestedEditorSize() : 0) {
        IRect r = getWindowRect(window);
        const IRect frame = adjustWindowRect(IRect{0, 0, int32_t(size >> 16), int32_t(size & 0xFFFF)},
                                             getStyle(window), false);
        // The requested size is the client area, so the frame is added around it. The upper left
        // corner stays where the user put the window.
        moveWindow(window, IRect{r.left, r.top, r.left + frame.right - frame.left, r.top + frame.bottom - frame.top});
    }
    if (plugin && hasEditor)
        plugin->dispatch(vst::effEditIdle);
}

bool PluginEditorWindow::onKeyDown(int32_t character, int32_t keyCode, uint32_t modifiers)
{
    if (!plugin)
        return false;
    // Shift 1 -> 1, Alt 2 -> 2, Ctrl 4 -> 8, the fourth key 8 -> 4.
    uint32_t bits = 0;
    if (modifiers & 1)
        bits |= 1;
    if (modifiers & 2)
        bits |= 2;
    if (modifiers & 4)
        bits |= 8;
    if (modifiers & 8)
        bits |= 4;
    try {
        // The modifier bits travel in the float argument: Shift with Ctrl comes in as 5 and goes
        // out as 9. A result above zero means the plug-in used the key.
        return plugin->dispatch(vst::effEditKeyDown, int8_t(character), uint8_t(keyCode), nullptr, float(bits)) > 0;
    } catch (...) {
        // An exception from the plug-in counts as a key not used, so it doesn't leave through the
        // window procedure and the key gets its default handling.
        return false;
    }
}

void PluginEditorWindow::onWheel(int32_t distance)
{
    if (!plugin)
        return;
    try {
        plugin->vendorCall(fourCC("Whee"), float(distance));
    } catch (...) {
    }
}

bool PluginEditorWindow::canClose()
{
    // In hybrid ReWire mode the window only goes out of the way.
    if (PluginManager* manager = getPluginManager(); manager && manager->isHybridRewireMode() && !isMinimized(window)) {
        showWindow(window, SW_MINIMIZE);
        return false;
    }
    const std::string title = getWindowText(window);
    return editorCloseQuestion ? editorCloseQuestion(title) : true;
}

void PluginEditorWindow::destroy()
{
    if (plugin && hasEditor)
        plugin->dispatch(vst::effEditClose);
    // Cleared so that a later destroy, such as the one in closePluginEditor, doesn't send the
    // close a second time, and so that idle calls to the editor stop.
    hasEditor = false;
    if (window && isWindow(window))
        showWindow(window, SW_HIDE);
    if (editorQuitHook)
        editorQuitHook();
}

LResult PluginEditorWindow::windowProc(WindowHandle handle, uint32_t message, WParam wParam, LParam lParam)
{
    auto* self = static_cast<PluginEditorWindow*>(getUserData(handle));
    if (!self)
        return defWindowProc(handle, message, wParam, lParam);
    switch (message) {
    case WM_TIMER:
        if (wParam == kIdleTimer) {
            self->onIdle();
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        uint8_t character = 0, code = 0;
        if (!UController::translateKey(lParam, int32_t(wParam), character, code))
            break;
        uint32_t modifiers = 0;
        // The top bit tells that the key is down at this moment.
        if (getAsyncKeyState(VK_SHIFT) & 0x8000)
            modifiers |= kModifierShift;
        if (getAsyncKeyState(VK_MENU) & 0x8000)
            modifiers |= kModifierAlt;
        if (getAsyncKeyState(VK_CONTROL) & 0x8000)
            modifiers |= kModifierCtrl;
        if (self->onKeyDown(int8_t(character), code, modifiers))
            return 0;
        break;
    }
    case WM_MOUSEWHEEL:
        // The upper half of wParam is a signed distance with 120 to a notch: 240 gives 2 and -120
        // gives -1.
        self->onWheel(int16_t(wParam >> 16) / 120);
        return 0;
    case WM_CLOSE:
        // The window itself goes when the plug-in is unloaded at shut-down.
        if (self->canClose())
            self->destroy();
        return 0;
    default:
        break;
    }
    return defWindowProc(handle, message, wParam, lParam);
}

bool openPluginEditor(PluginManager* manager, PluginInstance* instance)
{
    if (!instance)
        return false;
    // One window per instance: a second request raises the existing one.
    if (instance->editorWindow) {
        bringToTop(instance->editorWindow->getHandle());
        return true;
    }
    registerEditorClass();
    const bool hasEditor = instance->effect && (instance->effect->flags & vst::effFlagsHasEditor);
    int32_t width = 320, height = 120;
    if (hasEditor) {
        vst::ERect* rect = nullptr;
        instance->dispatch(vst::effEditGetRect, 0, 0, &rect);
        // An editor that reports no rectangle can't be sized, so opening fails before a window is
        // created.
        if (!rect)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
    }
    const int32_t p = instance->position;
    std::string title;
    if (manager)
        manager->getModuleName(title, p);
    char product[256] = {};
    // The product name replaces the module's name only if the plug-in answers 1 and the text isn't
    // empty.
    if (instance->dispatch(vst::effGetProductString, 0, 0, product) == 1 && product[0])
        title = product;
    const IRect client{0, 0, width, height};
    const IRect frame = adjustWindowRect(client, WS_CAPTION | WS_CLIPCHILDREN, false);
    // Windows are staggered by the plug-in's position so they don't cover each other: position 2
    // opens at 60, 90.
    const int32_t left = 20 + 20 * p, top = 50 + 20 * p;
    auto* window = new PluginEditorWindow(
        instance, IRect{left, top, left + frame.right - frame.left, top + frame.bottom - frame.top}, title, hasEditor);
    if (!window->getHandle()) {
        delete window;
        return false;
    }
    // Both fields are set before the window is shown and messages are pumped, and effEditOpen
    // needs the native handle as its parent.
    instance->editorWindow = window;
    instance->editorHandle = nativeWindow(window->getHandle());
    showWindow(window->getHandle(), SW_SHOW);
    pumpPending();
    if (hasEditor)
        instance->dispatch(vst::effEditOpen, 0, 0, reinterpret_cast<void*>(instance->editorHandle));
    return true;
}

void closePluginEditor(PluginInstance* instance)
{
    if (!instance || !instance->editorWindow)
        return;
    PluginEditorWindow* window = instance->editorWindow;
    // Must run while the window still exists, since the plug-in closes its editor in here. The
    // instance's fields are cleared before the object is deleted, so they never point to a deleted
    // window.
    window->destroy();
    instance->editorWindow = nullptr;
    instance->editorHandle = 0;
    delete window;
}
