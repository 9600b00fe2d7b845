#include "framework/gui/window/UController.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "platform/Crash.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/gui/Keys.h"
#include "framework/gui/window/UView.h"
#include "framework/gui/window/UDesktop.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

struct SystemFolders
{
    bool filled = false;
    FString modulePath;
    FString moduleName;
    FString systemFolder;
    FString tempFolder;
    FString applicationDataFolder;
    FString companyName{"Quillmark"};
    FString applicationName{"Uninitialized"};
};

SystemFolders& folders()
{
    static SystemFolders instance;
    return instance;
}

SystemFolders& filledFolders()
{
    SystemFolders& f = folders();
    if (!f.filled)
        UController::initSystemFolders();
    return f;
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

FString modifierText;

} // namespace

int32_t UController::getSystemVersion()
{
    return kSystemVersionNewest;
}

bool UController::getUserName(FString& out)
{
    char buffer[1024];
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return false;
    out.assign(found->pw_name, int32_t(strnlen(found->pw_name, 255)));
    return true;
}

bool UController::getComputerName(FString& out)
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    out.assign(buffer);
    return true;
}

FNPath* UController::getShellFolder(const char* valueName)
{
    if (isEmptyText(valueName))
        return nullptr;
    FPath path(valueName, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", kPathFile);
    FString text;
    if (!FRegistry::readRegistryString(1, &path, text) || text.isEmpty())
        return nullptr;
    return new FNPath(text.text(), kPathFolder);
}

void UController::initSystemFolders()
{
    SystemFolders& f = folders();
    const std::string module = platform::ownModulePath();
    f.modulePath.assign(module.c_str());
    const size_t slash = module.rfind('/');
    f.moduleName.assign(slash == std::string::npos ? module.c_str() : module.c_str() + slash + 1);
    std::string system = parentOf(platform::modulePathOf(reinterpret_cast<const void*>(&std::strlen)));
    f.systemFolder.assign(system.empty() ? "/usr/lib" : system.c_str());
    f.tempFolder.assign(platform::tempFolder().c_str());
    f.applicationDataFolder.assign(platform::userFolder().c_str());
    f.filled = true;
}

const FString& UController::getModulePath()
{
    return filledFolders().modulePath;
}

const FString& UController::getModuleName()
{
    return filledFolders().moduleName;
}

const FString& UController::getSystemFolder()
{
    return filledFolders().systemFolder;
}

const FString& UController::getTempFolder()
{
    return filledFolders().tempFolder;
}

const FString& UController::getApplicationDataFolder()
{
    return filledFolders().applicationDataFolder;
}

const FString& UController::getCompanyName()
{
    return folders().companyName;
}

const FString& UController::getApplicationName()
{
    return folders().applicationName;
}

FNPath* UController::newFolderPath(int32_t type)
{
    switch (type) {
    case 1:
        return new FNPath(getModulePath().text(), kPathFile);
    case 2:
        return new FNPath(getSystemFolder().text(), kPathFolder);
    case 3:
        return new FNPath(getTempFolder().text(), kPathFolder);
    case 4:
        return new FNPath(getApplicationDataFolder().text(), kPathFolder);
    default:
        return nullptr;
    }
}

void UController::setCompanyName(const char* name)
{
    folders().companyName.assign(name ? name : "");
}

void UController::setApplicationName(const char* name)
{
    folders().applicationName.assign(name ? name : "");
}

const char* UController::getModifierText(int32_t modifiers)
{
    static const struct
    {
        int32_t bit;
        const char* name;
    } order[] = {{kModifierShift, "Shift"}, {kModifierCtrl, "Ctrl"}, {kModifierAlt, "Alt"}, {kModifierMeta, "Meta"}};
    modifierText.assign("");
    for (const auto& entry : order)
        if (modifiers & entry.bit) {
            if (!modifierText.isEmpty())
                modifierText.append("+");
            modifierText.append(entry.name);
        }
    return modifierText.text();
}

int32_t UController::parseModifiers(const char* text)
{
    if (!text)
        return 0;
    int32_t modifiers = 0;
    if (std::strstr(text, "Shift"))
        modifiers |= kModifierShift;
    if (std::strstr(text, "Alt") || std::strstr(text, "Option"))
        modifiers |= kModifierAlt;
    if (std::strstr(text, "Ctrl") || std::strstr(text, "Command"))
        modifiers |= kModifierCtrl;
    if (std::strstr(text, "Meta") || std::strstr(text, "Control"))
        modifiers |= kModifierMeta;
    return modifiers;
}

// ---- the GUI controller -------------------------------------------------------------

namespace {

UController* instance = nullptr;
int32_t lastMouseButtons = 0;

struct KeyEntry
{
    int32_t vk;
    uint8_t code;
};
constexpr KeyEntry kNormalKeys[] = {
    {platform::VK_BACK, 1},       {platform::VK_TAB, 2},        {platform::VK_RETURN, 4},
    {platform::VK_PAUSE, 5},      {platform::VK_ESCAPE, 6},     {platform::VK_SPACE, 7},
    {platform::VK_HELP, 23},      {platform::VK_INSERT, 24},    {platform::VK_END, 25},
    {platform::VK_DOWN, 26},      {platform::VK_NEXT, 27},      {platform::VK_LEFT, 28},
    {0x0C, 29},                   {platform::VK_RIGHT, 30},     {platform::VK_HOME, 31},
    {platform::VK_UP, 32},        {platform::VK_PRIOR, 33},     {platform::VK_MULTIPLY, 34},
    {platform::VK_ADD, 35},       {platform::VK_SUBTRACT, 37},  {platform::VK_DECIMAL, 38},
    {platform::VK_DELETE, 38},    {platform::VK_NUMLOCK, 52},   {platform::VK_SCROLL, 53},
    {platform::VK_SHIFT, 54},     {platform::VK_CONTROL, 55},   {platform::VK_MENU, 56},
};
constexpr KeyEntry kExtendedKeys[] = {
    {platform::VK_END, 9},     {platform::VK_HOME, 10},   {platform::VK_LEFT, 11},   {platform::VK_UP, 12},
    {platform::VK_RIGHT, 13},  {platform::VK_DOWN, 14},   {platform::VK_PRIOR, 15},  {platform::VK_NEXT, 16},
    {platform::VK_RETURN, 19}, {platform::VK_INSERT, 21}, {platform::VK_DELETE, 22}, {platform::VK_DIVIDE, 39},
    {platform::VK_NUMLOCK, 52}, {platform::VK_SHIFT, 54}, {platform::VK_CONTROL, 55}, {platform::VK_MENU, 56},
    {platform::VK_APPS, 58},
};

} // namespace

UController::UController(int32_t m) : mode(m)
{
    instance = this;
    desktop = new UDesktop();
    UView::hooks.getFocusView = [] { return instance ? instance->focusView : nullptr; };
    UView::hooks.setFocusView = [](UView* v) {
        if (instance)
            instance->setFocusView(v);
    };
    UView::hooks.getLastMouseButtons = [] { return lastMouseButtons; };
    UView::hooks.getMouseButtons = [] { return instance ? instance->getMouseButtonsNow() : 0; };
    UView::hooks.viewRemoved = [](UView* v) {
        if (instance)
            instance->viewRemoved(v);
    };
}

UController::~UController()
{
    shutdown();
    for (UTimer* t : std::vector<UTimer*>(timers))
        stopTimer(t);
    UView::hooks = UView::ControllerHooks();
    delete desktop;
    desktop = nullptr;
    if (instance == this)
        instance = nullptr;
}

UController* UController::getInstance() { return instance; }

bool UController::run(CmObject* main)
{
    mainObject = main;
    quit = false;
    while (!quit)
        if (!processMessage())
            break;
    mainObject = nullptr;
    return true;
}

bool UController::processMessage()
{
    platform::Message m;
    if (!platform::getMessage(m, nullptr, 0, 0)) {
        quit = true;
        return false;
    }
    // A failure inside a handler may have left any state half-changed: the
    // loop does not go on with it; the crash report is written and the process ends.
    try {
        bool handled = false;
        if (m.message == platform::WM_KEYDOWN || m.message == platform::WM_KEYUP ||
            m.message == platform::WM_SYSKEYDOWN || m.message == platform::WM_SYSKEYUP)
            handled = handleKeyMessage(m);
        if (!handled) {
            platform::translateMessage(m);
            platform::dispatchMessage(m);
        }
    } catch (const std::exception& e) {
        platform::crashOnUnhandledException(e.what());
    } catch (...) {
        platform::crashOnUnhandledException(nullptr);
    }
    return !quit;
}

bool UController::processPendingMessage()
{
    platform::Message m;
    if (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
        return processMessage();
    return true;
}

bool UController::onIdle(bool)
{
    if (idleBusy)
        return true;
    idleBusy = true;
    uint32_t now = platform::tickCount();
    for (UView* v : std::vector<UView*>(idleViews))
        if (std::find(idleViews.begin(), idleViews.end(), v) != idleViews.end())
            v->onIdle(now);
    idleBusy = false;
    return true;
}

bool UController::yield()
{
    onIdle(true);
    updateModifiers();
    platform::Message m;
    if (platform::peekMessage(m, nullptr, platform::WM_PAINT, platform::WM_PAINT, platform::PM_REMOVE))
        platform::dispatchMessage(m);
    if (platform::peekMessage(m, nullptr, platform::WM_TIMER, platform::WM_TIMER, platform::PM_REMOVE))
        platform::dispatchMessage(m);
    return true;
}

bool UController::runModal(UWindow* window)
{
    bool outer = modalLoop;
    if (window) {
        desktop->getPlane(UDesktop::kModalPlane)->addView(window);
        window->show();
    }
    modalLoop = true;
    while (modalLoop && !quit)
        if (!processMessage())
            break;
    modalLoop = outer; // nested loops share the flag: the outer one goes on
    if (window)
        desktop->getPlane(UDesktop::kModalPlane)->removeView(window);
    return true;
}

void UController::stopModal(UWindow* window)
{
    modalLoop = false;
    if (window && window == activeWindow)
        activeWindow = nullptr;
}

bool UController::translateKey(platform::LParam data, int32_t vk, uint8_t& character, uint8_t& code)
{
    character = 0;
    code = 0;
    if (vk == platform::VK_CAPITAL)
        return false;
    bool extended = data & (1 << 24);
    if (vk < 128 && ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')))
        code = uint8_t(vk + UKeyCode::kCharacterCodeOffset);
    else if (vk >= platform::VK_F1 && vk <= platform::VK_F1 + 11)
        code = uint8_t(40 + vk - platform::VK_F1);
    else if (vk >= platform::VK_NUMPAD0 && vk <= platform::VK_NUMPAD0 + 9)
        code = uint8_t(24 + vk - platform::VK_NUMPAD0);
    else if (extended) {
        for (const KeyEntry& e : kExtendedKeys)
            if (e.vk == vk) {
                code = e.code;
                break;
            }
    } else {
        for (const KeyEntry& e : kNormalKeys)
            if (e.vk == vk) {
                code = e.code;
                break;
            }
    }
    bool shift = platform::getAsyncKeyState(platform::VK_SHIFT) & 0x8000;
    uint32_t c = platform::characterFromVirtualKey(vk, shift);
    if (c == 9 || c == 10 || c == 13 || (c >= 32 && c < 256))
        character = uint8_t(c);
    return character || code;
}

int32_t UController::updateModifiers()
{
    modifiers = 0;
    if (platform::getAsyncKeyState(platform::VK_SHIFT) & 0x8000)
        modifiers |= kModifierShift;
    if (platform::getAsyncKeyState(platform::VK_MENU) & 0x8000)
        modifiers |= kModifierAlt;
    if (platform::getAsyncKeyState(platform::VK_CONTROL) & 0x8000)
        modifiers |= kModifierCtrl;
    return modifiers;
}

bool UController::handleKeyMessage(const platform::Message& m)
{
    UKeyCode key;
    updateModifiers();
    if (!translateKey(m.lParam, int32_t(m.wParam), key.character, key.code))
        return false;
    key.modifiers = uint8_t(modifiers);
    bool up = m.message == platform::WM_KEYUP || m.message == platform::WM_SYSKEYUP;
    return up ? onKeyUp(key) : onKeyDown(key);
}

bool UController::onKeyDown(const UKeyCode& key)
{
    if (keyHook && keyHook->onKeyDown(key))
        return true;
    if (focusView && focusView->onKeyDown(key))
        return true;
    if (handleFocusKeys(key))
        return true;
    UWindow* front = activeWindow;
    if (front && front->onKeyDown(key))
        return true;
    return false;
}

bool UController::onKeyUp(const UKeyCode& key)
{
    if (keyHook && keyHook->onKeyUp(key))
        return true;
    if (focusView && focusView->onKeyUp(key))
        return true;
    return activeWindow && activeWindow->onKeyUp(key);
}

bool UController::handleFocusKeys(const UKeyCode& key)
{
    if (key.modifiers & (kModifierAlt | kModifierCtrl | kModifierMeta) || key.code != 2 || !activeWindow)
        return false;
    // Tab walks the focusable views of the window in tree order, Shift+Tab backwards, wrapping around.
    std::vector<UView*> order;
    std::vector<UView*> stack{activeWindow};
    auto walk = [&](auto&& self, UView* v) -> void {
        for (UView* s : v->getSubViews()) {
            if (s->isVisible() && s->canTakeFocus())
                order.push_back(s);
            self(self, s);
        }
    };
    walk(walk, activeWindow);
    if (order.empty())
        return false;
    auto it = std::find(order.begin(), order.end(), focusView);
    bool back = key.modifiers & kModifierShift;
    UView* next;
    if (it == order.end())
        next = back ? order.back() : order.front();
    else if (back)
        next = it == order.begin() ? order.back() : *(it - 1);
    else
        next = (it + 1) == order.end() ? order.front() : *(it + 1);
    if (next == focusView)
        return false;
    setFocusView(next);
    return true;
}

UView* UController::setFocusView(UView* view)
{
    if (view == reinterpret_cast<UView*>(intptr_t(-1))) {
        UView* old = focusView;
        if (captureView == focusView)
            captureView = nullptr;
        if (old)
            old->focusOut();
        focusView = nullptr;
        return old;
    }
    UWindow* window = view ? view->getWindow() : nullptr;
    if (!view || !window)
        return nullptr;
    window->setFocusView(view);
    activateWindow(window);
    return focusView;
}

void UController::activateWindow(UWindow* window)
{
    if (!window)
        return;
    UView* next = window->getFocusView();
    if (activeWindow != window && !(window->getStyle() & 0x100))
        activeWindow = window;
    if (next == focusView)
        return;
    UView* old = focusView;
    focusView = next;
    if (old) {
        old->showFocus(false);
        old->focusOut();
    }
    if (next) {
        next->focusIn();
        next->showFocus(true);
    }
}

void UController::setActiveWindow(UWindow* window, bool state)
{
    if (state)
        activeWindow = window;
    else if (activeWindow == window)
        activeWindow = nullptr;
}

void UController::viewRemoved(UView* view)
{
    if (focusView == view)
        focusView = nullptr;
    if (captureView == view)
        captureView = nullptr;
    removeIdleView(view);
}

void UController::windowDestroyed(UWindow* window)
{
    if (desktop && window != desktop)
        removeWindow(window);
    if (activeWindow == window)
        activeWindow = nullptr;
    if (focusView && (focusView == window || focusView->isDescendantOf(window)))
        focusView = nullptr;
}

int32_t UController::getLastMouseButtons() { return lastMouseButtons; }
void UController::setLastMouseButtons(int32_t b) { lastMouseButtons = b; }

int32_t UController::getMouseButtonsNow() const
{
    int32_t b = 0;
    if (platform::getAsyncKeyState(platform::VK_LBUTTON) & 0x8000)
        b |= 1;
    if (platform::getAsyncKeyState(platform::VK_MBUTTON) & 0x8000)
        b |= 2;
    if (platform::getAsyncKeyState(platform::VK_RBUTTON) & 0x8000)
        b |= 4;
    return b;
}

void UController::timerProc(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (!instance)
        return;
    for (UTimer* t : instance->timers)
        if (t->nativeId == id) {
            instance->onTimer(t);
            return;
        }
}

UTimer* UController::startTimer(CmObject* target, int32_t tag, int32_t interval)
{
    auto* t = new UTimer(target, tag, interval);
    t->nativeId = platform::setTimer(nullptr, 0, uint32_t(std::max(interval, 1)), &UController::timerProc);
    timers.push_back(t);
    return t;
}

void UController::stopTimer(UTimer* timer)
{
    auto it = std::find(timers.begin(), timers.end(), timer);
    if (!timer || it == timers.end())
        return;
    timers.erase(it);
    platform::killTimer(nullptr, timer->nativeId);
    timer->release();
}

void UController::onTimer(UTimer* timer)
{
    if (std::find(timers.begin(), timers.end(), timer) == timers.end() || !timer->getTarget())
        return;
    timer->addRef(); // the target may stop it while it is told
    FMessage message("Timer");
    message.setObjectAttribute("Timer", timer, false);
    timer->getTarget()->notify(message);
    timer->release();
}

void UController::addIdleView(UView* view)
{
    if (view && std::find(idleViews.begin(), idleViews.end(), view) == idleViews.end())
        idleViews.push_back(view);
}

void UController::removeIdleView(UView* view)
{
    idleViews.erase(std::remove(idleViews.begin(), idleViews.end(), view), idleViews.end());
}

void UController::addDocWindow(UWindow* window)
{
    if (UWindow* front = desktop->getFrontDocWindow())
        front->setActiveState(false);
    desktop->getPlane(UDesktop::kDocPlane)->addView(window);
    window->setActiveState(true);
}

void UController::addPanel(UWindow* window) { desktop->getPlane(UDesktop::kPanelPlane)->addView(window); }

void UController::addFullScreenWindow(UWindow* window)
{
    if (UWindow* front = desktop->getFrontDocWindow())
        front->setActiveState(false);
    desktop->getPlane(UDesktop::kFullScreenPlane)->addView(window);
    window->setActiveState(true);
}

void UController::addPopupWindow(UWindow* window) { desktop->getPlane(UDesktop::kPopupPlane)->addView(window); }

void UController::removeWindow(UWindow* window)
{
    for (int32_t plane : {2, 4, 1, 0, 3})
        if (desktop->getPlane(plane)->removeView(window))
            break;
    if (activeWindow == window)
        activeWindow = nullptr;
}

void UController::bringWindowToFront(UWindow* window)
{
    if (!window)
        return;
    int32_t plane = desktop->findPlaneOf(window);
    if (plane >= 0)
        desktop->getPlane(plane)->bringViewToFront(window);
    if (window->getHandle())
        platform::setActiveWindow(window->getHandle());
    if (!(window->getStyle() & 0x100))
        activateWindow(window);
}

bool UController::isWindowInFront(UWindow* window) const
{
    if (modalLoop)
        return true;
    int32_t plane = desktop->findPlaneOf(window);
    return plane >= 0 && desktop->getPlane(plane)->getFront() == window;
}

// ---- start-up and the frame window ---------------------------------------------------

namespace {

std::string placementKey()
{
    return std::string("Software\\") + UController::getCompanyName().text() + "\\" +
           UController::getApplicationName().text();
}

} // namespace

bool UController::readFramePlacement(platform::IRect& rect, bool& maximized)
{
    platform::RegistryKey key;
    if (platform::Registry::openKey(platform::RegistryRoot::CurrentUser, placementKey(), platform::kKeyQueryValue,
                                    key) != 0)
        return false;
    uint8_t data[20];
    uint32_t type = 0, bytes = sizeof data;
    if (platform::Registry::queryValue(key, "Framewindow", &type, data, &bytes) != 0 || bytes != 20)
        return false;
    int32_t v[5];
    for (int i = 0; i < 5; ++i)
        v[i] = int32_t(uint32_t(data[i * 4]) | uint32_t(data[i * 4 + 1]) << 8 | uint32_t(data[i * 4 + 2]) << 16 |
                       uint32_t(data[i * 4 + 3]) << 24);
    maximized = v[0] != 0;
    rect = {v[1], v[2], v[1] + v[3], v[2] + v[4]};
    return true;
}

bool UController::startup(const char* commandLine)
{
    initSystemFolders();
    frameClass = std::string(getApplicationName().text()) + "FrameWindowClass";
    bool registered = platform::registerClass({frameClass, &UController::frameWindowProc, 0, 0xFFFFFFFF});
    if (registered) {
        for (const char* name : kWindowClassNames)
            if (!platform::isClassRegistered(name) &&
                !platform::registerClass({name, &UWindow::windowProc, platform::CS_DBLCLKS, 0xFFFFFFFF})) {
                startFailed = true;
                return false;
            }
    } else if (mode != 3) {
        startFailed = true;
        return false;
    }
    platform::IRect rect{0, 0, 1004, 718};
    if (mode != 3) {
        bool maximized = false;
        platform::IRect stored;
        if (readFramePlacement(stored, maximized)) {
            frameMaximized = maximized;
            URect screen = desktop->getScreenRect();
            screen.inset(50);
            URect r(stored.left, stored.top, stored.right, stored.bottom);
            rect = r.intersects(screen) ? stored
                                        : platform::IRect{0, 0, stored.right - stored.left, stored.bottom - stored.top};
        }
    }
    frameWindow = platform::createWindow(frameClass, getApplicationName().text(),
                                         platform::WS_CLIPCHILDREN | platform::WS_CAPTION | platform::WS_THICKFRAME,
                                         0, rect, nullptr, this);
    if (!frameWindow) {
        startFailed = true;
        return false;
    }
    if (mode != 3) {
        // One stand-alone program per user session: a running one takes our command line.
        uintptr_t other = 0;
        if (!platform::claimInstance(frameClass, frameWindow, other)) {
            platform::sendToInstance(other, kHandOverMessage, commandLine ? commandLine : "");
            platform::destroyWindow(frameWindow);
            frameWindow = nullptr;
            startFailed = true;
            return false;
        }
    }
    platform::setTimer(frameWindow, 1, 10);
    return true;
}

bool UController::showFrameWindow()
{
    if (mode == 3 || !frameWindow)
        return false;
    platform::IRect r;
    bool maximized = true;
    if (!readFramePlacement(r, maximized))
        maximized = true;
    platform::showWindow(frameWindow, maximized ? platform::SW_SHOWMAXIMIZED : platform::SW_SHOWNORMAL);
    platform::updateWindow(frameWindow);
    return true;
}

bool UController::shutdown()
{
    if (!startFailed && mode != 3 && frameWindow) {
        bool maximized = platform::isMaximized(frameWindow);
        platform::IRect r = platform::getWindowRect(frameWindow);
        int32_t v[5] = {maximized ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top};
        uint8_t data[20];
        for (int i = 0; i < 5; ++i)
            for (int b = 0; b < 4; ++b)
                data[i * 4 + b] = uint8_t(uint32_t(v[i]) >> (8 * b));
        platform::RegistryKey key;
        if (platform::Registry::createKey(platform::RegistryRoot::CurrentUser, placementKey(), platform::kKeyAllAccess,
                                          key) == 0)
            platform::Registry::setValue(key, "Framewindow", platform::kRegBinary, data, sizeof data);
    }
    if (frameWindow) {
        platform::WindowHandle f = frameWindow;
        frameWindow = nullptr;
        platform::destroyWindow(f);
    }
    if (!frameClass.empty() && mode != 3) {
        platform::unregisterClass(frameClass);
        for (const char* name : kWindowClassNames)
            platform::unregisterClass(name);
    }
    return true;
}

platform::LResult UController::frameWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam)
{
    using namespace platform;
    UController* c = instance;
    if (c && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)) {
        Message m = currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        if (c->handleKeyMessage(m))
            return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (c && wParam == 1)
            c->onIdle(true);
        return 0;
    case WM_CLOSE:
        if (c && c->mode != 3)
            c->quit = true; // the frame is not destroyed here
        return 1;
    case WM_DESTROY:
        if (c && c->mode != 3)
            postQuitMessage(0);
        break;
    case kHandOverMessage:
        if (c && c->mainObject) {
            FMessage handOver("AppStartedTwice");
            std::string line = globalGetAtomName(uint32_t(wParam));
            handOver.setStringAttribute("CommandLine", line.c_str());
            c->mainObject->notify(handOver);
        }
        return 0;
    default:
        break;
    }
    return defWindowProc(hwnd, message, wParam, lParam);
}

void UController::showLastError()
{
    int error = errno;
    // The message box needs the dialogs; until a window can show it the text goes to stderr, as in headless runs.
    std::fprintf(stderr, "Error: %s\n", std::strerror(error));
}
