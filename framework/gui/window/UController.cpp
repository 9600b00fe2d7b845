/*
 * Runs the GUI: it pumps window messages, turns keys and mouse positions into calls on views, and
 * keeps the state the windows share, such as focus, capture, cursor and modal nesting. In the main
 * loop a key is offered to the views before its message is dispatched, and posted work and menu
 * tidying follow; idle passes come from a timer on the frame window or from a host. View pointers
 * such as the focus view hold no reference, so views and windows must be reported when they go.
 * Start-up creates the frame at its stored placement, and shut-down stores it again.
 */
#include "framework/gui/window/UController.h"

#include "framework/core/FAttributeValue.h"
#include "framework/core/FException.h"
#include "platform/IdlePath.h"

#include "framework/gui/window/UMenuBar.h"
#include "framework/gui/draw/UColor.h"
#include "platform/gui/Mdi.h"
#include "framework/gui/window/UScheme.h"
#include "platform/gui/Menu.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/draw/UScreen.h"
#include "framework/gui/draw/UCursor.h"
#include "platform/gui/SystemMetrics.h"
#include "framework/gui/window/UToolTipCollection.h"

#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FRegistry.h"
#include "platform/Crash.h"
#include "platform/GuiLock.h"
#include "platform/Module.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Keys.h"
#include "framework/core/FDependencies.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/IWindowTracker.h"
#include "framework/gui/window/UDesktop.h"
#include "framework/gui/window/UView.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace ucontroller {

// The modifiers as they were when the key message was made. Keys typed fast,
// or while this thread was busy, are taken from the queue after their
// modifier went up again: Ctrl+S read with the state of now would be S.
int32_t modifiersOfMessage()
{
    int32_t bits = 0;
    // The high bit of a key state means down; the mask keeps out the low bit, which tells the
    // toggle state.
    if (platform::getKeyState(platform::VK_SHIFT) & 0x8000)
        bits |= kModifierShift;
    if (platform::getKeyState(platform::VK_MENU) & 0x8000)
        bits |= kModifierAlt;
    if (platform::getKeyState(platform::VK_CONTROL) & 0x8000)
        bits |= kModifierCtrl;
    return bits;
}

} // namespace ucontroller

using ucontroller::modifiersOfMessage;

namespace {

// Keys whose press a handler took: their release is not offered to the
// window procedures either, whose default (F10's or Alt's release) would
// enter the menu bar on a key the program already acted on.
std::bitset<256> keysTakenDown;

// The filled flag covers the paths only. The two names have defaults of their own, can be read at
// once and may be set before the paths are looked up.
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
    // Built at the first call, so it can be used from static initializers of other files whatever
    // their order.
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
    // "/usr/lib/x.so" gives "/usr/lib" and "/x" gives "/"; a name without a slash gives an empty
    // string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

// The buffer behind getModifierText: the returned pointer is good only until the next call.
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
    // getpwuid_r answers 0 with a null result when the user has no entry, so both are tested. The
    // name found points into the local buffer and has to be copied before the return, cut at 255
    // bytes.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_name)
        return false;
    out.assign(found->pw_name, int32_t(strnlen(found->pw_name, 255)));
    return true;
}

bool UController::getComputerName(FString& out)
{
    // Zeroed and passed one byte short, because gethostname need not terminate a name it had to
    // cut.
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    out.assign(buffer);
    return true;
}

// The caller owns the returned path. Null stands for an empty name, a value that cannot be read
// and an empty text alike.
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

// May run more than once: a getter called early fills the folders, and startup fills them again
// with the application's display name. The strings are assigned in place, so references handed out
// before show the new paths.
void UController::initSystemFolders(const char* displayName)
{
    SystemFolders& f = folders();
    const std::string module = platform::ownModulePath();
    f.modulePath.assign(module.c_str());
    const size_t slash = module.rfind('/');
    f.moduleName.assign(slash == std::string::npos ? module.c_str() : module.c_str() + slash + 1);
    // The system folder is the one holding the C library, found through the address of one of its
    // functions: "/usr/lib/libc.so.6" gives "/usr/lib". The fixed path serves when the module
    // cannot be told.
    std::string system = parentOf(platform::modulePathOf(reinterpret_cast<const void*>(&std::strlen)));
    f.systemFolder.assign(system.empty() ? "/usr/lib" : system.c_str());
    f.tempFolder.assign(platform::tempFolder().c_str());
    // Application data live in the per-user folder, never beside the program
    // (which may be read-only or shared between users).
    std::string data = isEmptyText(displayName) ? std::string() : platform::settingsFolder(displayName);
    f.applicationDataFolder.assign((data.empty() ? platform::userFolder() : data).c_str());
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

// The caller owns the result. Type 1 is the path of the module file itself, not of its folder; an
// unlisted type gives null.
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
    // Top-level windows tell the window manager this name (WM_CLASS).
    platform::setApplicationName(name ? name : "");
}

// The names come in a fixed order whatever the bits' values: Alt with Shift reads "Shift+Alt", and
// no known bit gives an empty text. The text lives in one shared buffer, so a caller copies it
// before asking again.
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

// Looks for the names anywhere in the text, case-sensitively and without regard to separators, so
// it reads back what getModifierText writes. "Ctrl" and "Command" set the Ctrl bit, while
// "Control" sets the Meta bit.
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


void UController::showLastError()
{
    // Read before anything else, since any library call may change errno.
    int error = errno;
    // The message box needs the dialogs; until a window can show it the text goes to stderr, as in headless runs.
    std::fprintf(stderr, "Error: %s\n", std::strerror(error));
}

void UController::delay(uint32_t ms) { platform::sleepMilliseconds(ms); }

void UController::sleepUntil(uint32_t tick)
{
    const uint32_t now = platform::tickCount();
    // The signed difference keeps this right when the tick counter wraps: tick 5 seen from
    // 0xFFFFFFFB is 10 ms ahead. A tick already past returns at once.
    if (int32_t(tick - now) > 0)
        platform::sleepMilliseconds(tick - now);
}

// ---- the GUI controller -------------------------------------------------------------

namespace {

UController* instance = nullptr;
IKeyHook* keyCommandHook = nullptr;
std::atomic<int32_t> deliveringLoops{0};
std::atomic<void (*)()> deliveryStopHook{nullptr};

void runDeliveryStopHook()
{
    // Loaded once into a local, so the pointer that is tested is also the one called when another
    // thread replaces the hook meanwhile.
    if (void (*hook)() = deliveryStopHook.load())
        hook();
}
bool startFailedFlag = false;
bool handedOverFlag = false;
int32_t lastMouseButtons = 0;
UPoint lastClickPosition;
int32_t doubleClickState = UController::kClickUndecided;
// The press judged last, the one the next press may be the second of.
struct JudgedPress
{
    // False until a press was judged and again after resetDoubleClick, so the next press counts as
    // a single click.
    bool valid = false;
    // Keeps three quick presses from making two double clicks: the third starts anew as a single
    // one.
    bool wasDouble = false;
    uint32_t message = 0;
    uint32_t time = 0;
    platform::IPoint point;
    platform::WindowHandle window = nullptr;
};
JudgedPress lastPress;
std::string commandLine;
bool hasCommandLine = false;

// Pairs a virtual key with the framework's own key code. There are two tables because the extended
// bit of a key message tells apart keys that share a virtual key: VK_LEFT is 28 without the bit
// and 11 with it.
struct KeyEntry
{
    int32_t vk;
    uint8_t code;
};
// The order counts for lookups by code, which take the first match: code 38 leads back to
// VK_DECIMAL, not to VK_DELETE.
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

bool isKeyMessage(uint32_t m)
{
    return m == platform::WM_KEYDOWN || m == platform::WM_KEYUP || m == platform::WM_SYSKEYDOWN ||
           m == platform::WM_SYSKEYUP;
}

bool isMouseMessage(uint32_t m) { return m >= platform::WM_MOUSEFIRST && m <= platform::WM_MOUSELAST; }

// The button messages are numbered in one run, so the range holds the presses, releases and double
// clicks of three buttons but neither moves nor the wheel.
bool isButtonMessage(uint32_t m) { return m >= platform::WM_LBUTTONDOWN && m <= platform::WM_MBUTTONDBLCLK; }

// Windows of the framework: ours take keys translated; a native control's window takes them as they are.
bool isNativeControl(platform::WindowHandle w)
{
    const std::string name = platform::getClassName(w).substr(0, 64);
    auto equalsIgnoringCase = [&name](const char* text) {
        return name.size() == std::strlen(text) &&
               std::equal(name.begin(), name.end(), text, [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    };
    // Any class name with "Edit" in it counts, so variants of the edit control match too. The
    // other names must match as a whole, in any case of letters.
    return name.find("Edit") != std::string::npos || equalsIgnoringCase("Button") ||
           equalsIgnoringCase("Scrollbar") || equalsIgnoringCase("Combobox");
}

bool isFrameworkWindow(platform::WindowHandle w, platform::WindowHandle frame)
{
    // Walks outward, so a native child inside one of our windows counts as ours as well.
    for (; w; w = platform::getParent(w))
        if (w == frame || UWindow::fromHandle(w))
            return true;
    return false;
}

// The point in the view's own coordinates, from window coordinates.
UPoint windowPointToView(UView* view, UPoint p)
{
    view->windowToLocal(p);
    return p;
}

} // namespace

UController::UController(int32_t m) : mode(m)
{
    // Set before anything else, because creating the frame in startup already sends messages to
    // frameWindowProc, which finds the controller here.
    instance = this;
    // A press judged under an earlier controller says nothing about this one's.
    resetDoubleClick();
    startFailedFlag = false;
    handedOverFlag = false;
    guiThread = platform::currentThreadId();
    desktop = new UDesktop();
    cachedTicks = platform::tickCount();
    // The views reach the focus and the mouse only through these functions. Those that need a
    // controller look up the current one at each call and answer null or 0 when there is none.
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
    // With an application object the GUI starts at once; a failure ends the program before its loop.
    ofApplication = UApplication::getInstance() != nullptr;
    if (ofApplication && !startup(getCommandLine())) {
        // A constructor can return no failure, so the program asks didStartFail afterwards;
        // didHandOver then tells whether a running instance took the command line.
        quit = true;
        startFailedFlag = true;
        FPreInitializer::deleteList();
        FInitializer::deleteList();
        FPostInitializer::deleteList();
        FTerminator::deleteList();
    }
}

UController::~UController()
{
    // Given back apart from the message, because onIdle takes a reference of its own on this
    // attribute.
    if (idleTicks)
        idleTicks->removeReference();
    if (idleMessage)
        idleMessage->release();
    if (waitCursor)
        platform::setCursorShape(0);
    if (cursorObject) {
        cursorObject->release();
        cursorObject = nullptr;
    }
    // Negative means that setScreenSaverActive never changed anything, so there is nothing to put
    // back.
    if (screenSaverFound >= 0)
        platform::setScreenSaverActive(screenSaverFound != 0);
    // Only the application's shut-down ends the start-up hooks: a GUI made
    // without one (a test, a tool) leaves them for the application's end.
    if (ofApplication)
        FTerminator::runAll();
    // Bars still queued are not tidied any more; only the reference taken by queueMenuTidy is
    // given back.
    for (UMenuBar* bar : tidyQueue)
        bar->release();
    tidyQueue.clear();
    if (menuBar) {
        menuBar->detachNative();
        menuBar->release();
        menuBar = nullptr;
    }
    // The instance pointer and the desktop are still in place here, so the messages sent while the
    // frame is destroyed find a working controller.
    shutdown();
    // The count is forced to zero and the stop hook runs, so delivery counts as ended even if a
    // loop never reached its endDelivering.
    deliveringLoops.store(0);
    runDeliveryStopHook();
    // Goes over a copy, because stopTimer takes each timer out of the list.
    for (UTimer* t : std::vector<UTimer*>(timers))
        stopTimer(t);
    // Taken away before the desktop is deleted, so that views destroyed with it no longer call
    // into a half-destroyed controller.
    UView::hooks = UView::ControllerHooks();
    delete desktop;
    desktop = nullptr;
    keyHook = nullptr;
    // Objects whose turn in an idle pass never came.
    for (CmObject* o : releaseList)
        o->release();
    releaseList.clear();
    // Views post to the controller (a mouse-over check after a scroll); none
    // may reach it once it is gone.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // A controller made later may have taken the place already; its pointer must stay.
    if (instance == this)
        instance = nullptr;
}

TESSEL_IDLE_PATH UController* UController::getInstance() { return instance; }
void UController::setKeyCommandHook(IKeyHook* hook) { keyCommandHook = hook; }
bool UController::didStartFail() { return startFailedFlag; }
bool UController::didHandOver() { return handedOverFlag; }
// Our own idle timer's pass stands in for the host's thread while it holds the GUI lock.
bool UController::isGuiThread() const { return platform::currentThreadId() == guiThread || platform::isGuiStandIn(); }

void UController::beginDelivering() { deliveringLoops.fetch_add(1); }

void UController::endDelivering()
{
    // fetch_sub answers the count before the subtraction, so 1 means the outermost loop ended.
    // With a modal loop inside the main loop the count goes from 2 to 1 and the hook stays quiet.
    if (deliveringLoops.fetch_sub(1) == 1)
        runDeliveryStopHook();
}

bool UController::isDelivering() { return deliveringLoops.load() > 0; }
void UController::setDeliveryStopHook(void (*hook)()) { deliveryStopHook.store(hook); }

void UController::setCommandLine(const char* text)
{
    // Keeps "no command line" apart from an empty one: getCommandLine answers null for the first
    // and "" for the second.
    hasCommandLine = text != nullptr;
    commandLine = text ? text : "";
}

const char* UController::getCommandLine() { return hasCommandLine ? commandLine.c_str() : nullptr; }

// ---- the loop -------------------------------------------------------------------------

bool UController::run(CmObject* main)
{
    mainObject = main;
    UApplication* application = main && main->isTypeOf("UApplication") ? static_cast<UApplication*>(main) : nullptr;
    if (application)
        application->waitForSkin();
    // A bar the start-up already showed (on the frame, or moved onto a window) stays where it is.
    if (menuBar && !(menuBar->getFlags() & UMenuBar::kAttached))
        menuBar->attach(nullptr);
    if (application && frameWindow)
        platform::setWindowText(frameWindow, application->getApplicationName().text());
    beginDelivering();
    for (;;) {
        // Handles messages until one of them sets quit; the code below then decides whether the
        // program really ends.
        while (processMessage())
            ;
        if (!quit || ending)
            break;
        if (application && !application->canQuit()) {
            // The application refused, so the request is dropped and the loop goes on as if nobody
            // had asked.
            quit = false;
            continue;
        }
        // Every window is asked; one that refuses keeps the program running.
        ending = true;
        // While the ending flag is set, removeWindow does not schedule the activation of the next
        // window, which is about to be closed as well. The answer of closeAll becomes quit, so one
        // refusal leads back to the message loop.
        quit = desktop->closeAll();
        ending = false;
        if (quit)
            break;
    }
    endDelivering();
    {
        FScopedLock lock(releaseLock);
        for (CmObject* o : releaseList)
            o->release();
        releaseList.clear();
    }
    // The idle timer ends with the loop, while the frame itself lives on until shutdown.
    if (frameWindow)
        platform::killTimer(frameWindow, 1);
    if (menuBar)
        menuBar->detachNative();
    return true;
}

TESSEL_IDLE_PATH void UController::deliverPosted()
{
    // Deferred changes are flushed on both sides of the messages: before, so that receivers find
    // dependents up to date, and after, for the changes that the receivers made.
    if (FDependencies* d = FDependencies::getInstance())
        d->flushDeferred();
    if (FMessenger* m = FMessenger::getInstance())
        m->deliverMessages();
    if (FDependencies* d = FDependencies::getInstance())
        d->flushDeferred();
}

// Waits for one message and handles it completely. The answer is false once the program is to
// quit, whether by the quit message or by a handler that set the flag.
bool UController::processMessage()
{
    platform::Message m;
    if (!platform::getMessage(m, nullptr, 0, 0)) {
        quit = true;
        return false;
    }
    // Timer messages leave the cached time alone, so getCachedTicks tells when the last other
    // message was made.
    if (m.message != platform::WM_TIMER)
        cachedTicks = m.time;
    // An exception out of a handler abandons that message only: the user is
    // told, and the loop goes on. A crash (a signal) still ends the process
    // through the crash handler.
    try {
        bool dispatch = true;
        if (m.message == platform::WM_KEYDOWN || m.message == platform::WM_KEYUP ||
            m.message == platform::WM_SYSKEYUP) {
            modifiers = modifiersOfMessage();
            keyOffered = false;
            // A visible native control, or a window that is not ours, gets its keys by dispatch
            // alone; the framework's key handlers are not asked first.
            const bool native = platform::isVisible(m.window) &&
                                (isNativeControl(m.window) || !isFrameworkWindow(m.window, frameWindow));
            if (!native) {
                UKeyCode key;
                if (translateKey(m.lParam, int32_t(m.wParam), key.character, key.code)) {
                    key.modifiers = uint8_t(modifiers);
                    const bool up = m.message != platform::WM_KEYDOWN;
                    // Alt releases arrive as WM_SYSKEYUP and count as releases here; the system
                    // key press has its own branch below.
                    if (up ? onKeyUp(key) : onKeyDown(key))
                        dispatch = false;
                }
                const size_t slot = size_t(m.wParam) & 0xFF;
                if (m.message == platform::WM_KEYDOWN) {
                    keysTakenDown[slot] = !dispatch;
                } else if (keysTakenDown[slot]) {
                    // The release was still offered to onKeyUp above. Only its way to the window
                    // procedure is closed, and the mark is cleared for the next press of that key.
                    keysTakenDown[slot] = false;
                    dispatch = false;
                }
                if (dispatch)
                    keyOffered = true; // the window procedures' filter does not offer it again
            }
            // While mouse-over is suspended, a key that no handler took is dropped, the keys of
            // native controls included.
            if (dispatch && tracking)
                dispatch = false;
        } else if (m.message == platform::WM_SYSKEYDOWN) {
            modifiers = modifiersOfMessage();
            keyOffered = false;
            UKeyCode key;
            // Unlike plain keys, these are offered without the test for native controls, so an Alt
            // shortcut also works from inside an edit field.
            if (translateKey(m.lParam, int32_t(m.wParam), key.character, key.code)) {
                key.modifiers = uint8_t(modifiers);
                if (onKeyDown(key))
                    dispatch = false;
            }
            keysTakenDown[size_t(m.wParam) & 0xFF] = !dispatch;
            if (dispatch && tracking)
                dispatch = false;
        } else if (isMouseMessage(m.message)) {
            if (isButtonMessage(m.message))
                modifiers = modifiersOfMessage();
            // A non-blocking modal window lets no mouse input reach the windows behind it.
            if (modalWindow && !frameDisabled) {
                bool inside = false;
                // Looks through the parents, so that children of the modal window, native ones
                // too, keep getting the mouse.
                for (platform::WindowHandle w = m.window; w && !inside; w = platform::getParent(w))
                    inside = w == modalWindow->getHandle();
                if (!inside)
                    dispatch = false;
            }
        }
        if (dispatch) {
            // A key that was taken skips the translation as well, and so no character message
            // follows it.
            platform::translateMessage(m);
            platform::dispatchMessage(m);
        }
        // The flag only spans this message's own dispatch: keys a host pumps later are offered again.
        keyOffered = false;
        // Posted work runs after each message, dispatched or not, so its delay is at most one
        // message long.
        deliverPosted();
        tidyQueuedMenus();
    } catch (const FException& e) {
        // The framework's own error says what went wrong in its own words.
        abandonMessage(e.getMessage(), true);
    } catch (const std::exception& e) {
        abandonMessage(e.what());
    } catch (...) {
        abandonMessage(nullptr);
    }
    return !quit;
}

void UController::abandonMessage(const char* what, bool asIs)
{
    // The exception jumped over the places that reset these flags. Left set, they would keep later
    // keys from being offered or dispatched and mouse-over from working.
    keyOffered = false;
    tracking = false;
    if (asIs) {
        showQuestionAlert(what ? what : "", "OK", nullptr);
        return;
    }
    // An exception saying "bad data" shows as "An error stopped the last action: bad data";
    // without a text the sentence stands alone.
    std::string text = "An error stopped the last action";
    if (what && *what)
        text += std::string(": ") + what;
    showQuestionAlert(text.c_str(), "OK", nullptr);
}

bool UController::processPendingMessage()
{
    platform::Message m;
    // The message is only looked at here and left in the queue, so processMessage finds it and
    // does not block.
    if (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
        return processMessage();
    // Posted work is delivered even when no message waits, so polling this method keeps it moving.
    deliverPosted();
    return true;
}

bool UController::hasPendingInput()
{
    platform::Message m;
    return platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE);
}

void UController::flushMessages()
{
    if (flushSuppressed)
        return;
    platform::Message m;
    // Empties the queue through the full message handling and stops early when a message ends the
    // program.
    while (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
        if (!processMessage())
            break;
    deliverPosted();
}

void UController::dispatchPaintMessages()
{
    platform::Message m;
    // Paint messages go straight to their windows, past processMessage: no input is handled and no
    // posted work is delivered, so no handler of those can run in the middle of the caller's work.
    while (platform::peekMessage(m, nullptr, platform::WM_PAINT, platform::WM_PAINT, platform::PM_REMOVE))
        platform::dispatchMessage(m);
}

uint32_t UController::getCachedTicks() { return cachedTicks; }

// The ticks of the idle timer are taken off, so a program that merely idles shows no growing
// count.
TESSEL_IDLE_PATH uint64_t UController::getMessagesRun() const { return platform::dispatchedMessages() - idleTimerMessages; }

// One idle pass: mouse-over, idle views, receivers and handlers, late releases, posted work and
// one message for an open progress dialog. With throttle set it waits when called too early, which
// suits our own timer but not a host.
TESSEL_IDLE_PATH bool UController::onIdle(bool throttle)
{
    if (!tracking && !modalWindow && !waitCursor) {
        platform::IPoint p = platform::getCursorPos();
        // The pointer is polled, so views learn of a move even when no mouse message came. Other
        // methods store -100000 as the last position to force this check.
        if (p.x != lastCursorPosition.x || p.y != lastCursorPosition.y) {
            lastCursorPosition = UPoint(p.x, p.y);
            updateMouseOver(lastCursorPosition);
        }
    }
    // Keeps a pass from starting inside another one. setInProgress sets the same flag, so long
    // work can hold the idle step back; the mouse-over check above still runs then.
    if (idleBusy)
        return true;
    if (activateNext)
        activateAfterRemoval();
    uint32_t now = platform::tickCount();
    if (throttle) {
        // When the next pass is due in 8 ms, this sleeps 5 and counts them in, and the pass after
        // that is due 10 ms later. The signed difference survives a wrap of the tick counter.
        if (int32_t(nextIdleTime - now) > 5) {
            platform::sleepMilliseconds(5);
            now += 5;
        }
        nextIdleTime = now + 10;
    }
    idleBusy = true;
    // Works on a copy and looks each view up again before its call, because a view's idle step may
    // add or remove views, and a removed one may be gone.
    if (!idleViews.empty())
        for (UView* v : std::vector<UView*>(idleViews))
            if (std::find(idleViews.begin(), idleViews.end(), v) != idleViews.end())
                v->onIdle(now);
    {
        // Called outside the lock: a receiver's modal loop gives the GUI lock
        // up while it waits, and a host call that comes in meanwhile may add
        // or remove receivers. Those removed meanwhile are not called.
        // The outermost pass calls from the copies it keeps, made again only
        // after a list changed (most passes take neither the lock nor a
        // copy); a pass inside it (a receiver may give the idle up
        // meanwhile) makes copies of its own.
        const bool nested = inIdleDispatch;
        std::vector<CmObject*> ownReceivers;
        std::vector<IIdleHandler*> ownHandlers;
        std::vector<CmObject*>& receivers = nested ? ownReceivers : idleReceiversCopy;
        std::vector<IIdleHandler*>& handlers = nested ? ownHandlers : idleHandlersCopy;
        uint64_t listsAsCopied = idleCopiesOf;
        if (nested || idleListChanges.load(std::memory_order_acquire) != idleCopiesOf) {
            FScopedLock lock(idleLock);
            receivers.assign(idleReceivers.begin(), idleReceivers.end());
            handlers.assign(idleHandlers.begin(), idleHandlers.end());
            // A relaxed read is enough here: the counter only changes under this same lock.
            listsAsCopied = idleListChanges.load(std::memory_order_relaxed);
            if (!nested)
                idleCopiesOf = listsAsCopied;
        }
        // While the counter equals the one the copies were made from, no entry can have left the
        // list and the lock is spared. After any change the live list is searched under the lock.
        const auto stillThere = [this, listsAsCopied](const auto& list, const auto* item) {
            if (idleListChanges.load(std::memory_order_acquire) == listsAsCopied)
                return true;
            FScopedLock lock(idleLock);
            return std::find(list.begin(), list.end(), item) != list.end();
        };
        inIdleDispatch = true;
        if (!receivers.empty()) {
            // One message for every pass (they never nest): a pass that
            // changes nothing allocates nothing.
            if (!idleMessage)
                idleMessage = new FMessage("Idle");
            FMessage& idle = *idleMessage;
            // The attribute is set in place, unless a receiver took it out
            // or added others (a search by name touches much more).
            const FAttributeList& attributes = idle.getAttributes();
            // Comparing pointers shows that the attribute in the message is still the one
            // remembered from an earlier pass.
            if (idleTicks && attributes.count() == 1 && attributes.at(0) == idleTicks) {
                idleTicks->setInt(now);
            } else {
                idle.setIntAttribute("CurrentTicks", now);
                if (idleTicks)
                    idleTicks->removeReference();
                idleTicks = attributes.findAttributeValue("CurrentTicks");
                // The extra reference keeps the attribute alive even if a receiver takes it out,
                // so the comparison above cannot match a new object that got the same address.
                if (idleTicks)
                    idleTicks->addReference();
            }
            for (CmObject* receiver : receivers)
                if (stillThere(idleReceivers, receiver))
                    receiver->notify(idle);
        }
        for (IIdleHandler* handler : handlers)
            if (stillThere(idleHandlers, handler))
                handler->onIdle();
        // Restores the outer state instead of clearing it: after a nested pass the outer one is
        // still going over the shared copies.
        inIdleDispatch = nested;
    }
    // The list is swapped out under the lock and released outside it, so a destructor that calls
    // releaseLater or takes long does not hold up other threads. The flag spares the lock when
    // nothing waits.
    auto emptyReleaseList = [this] {
        std::vector<CmObject*> list;
        {
            if (!releasePending.load(std::memory_order_acquire))
                return;
            FScopedLock lock(releaseLock);
            releasePending.store(false, std::memory_order_relaxed);
            list.swap(releaseList);
        }
        for (CmObject* o : list)
            o->release();
    };
    emptyReleaseList();
    // Cleared before posted work is delivered, because a receiver may open a modal loop that needs
    // idle passes of its own.
    idleBusy = false;
    deliverPosted();
    // Once more for the objects handed in during that delivery, which would otherwise wait for the
    // next pass.
    emptyReleaseList();
    // An open progress dialog gets one more message, so it answers the user
    // while the work goes on; only one that waits (never blocking here), and
    // not again from inside it.
    if (progressWindow && !inProgressStep) {
        inProgressStep = true;
        platform::Message m;
        if (platform::peekMessage(m, nullptr, 0, 0, platform::PM_NOREMOVE))
            processMessage();
        inProgressStep = false;
        // The window is tested again, since the message just handled may have ended the progress
        // already. The cancel flag is written by the dialog, which got its address in
        // beginProgress.
        if (progressWindow && progressCanceled)
            endModalWindow();
    }
    return true;
}

TESSEL_IDLE_PATH bool UController::onHostIdle()
{
    const uint32_t now = platform::tickCount();
    // Answers false without waiting when the last pass is under 5 ms old: after a pass at time 100
    // the next is due at 110, so a call at 104 is skipped and one at 105 runs.
    if (int32_t(nextIdleTime - now) > 5)
        return false;
    nextIdleTime = now + 10;
    return onIdle(false);
}

// Lets the program breathe during long work: an idle pass, then at most one paint and one timer
// message. Mouse and key messages stay queued, so the user's input cannot start a second action
// inside the first.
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

bool UController::setInProgress(bool state)
{
    // The former state is returned so that nested callers can put it back.
    const bool was = idleBusy;
    idleBusy = state;
    return was;
}

// Takes over a reference of the caller and gives it back in a later idle pass. The lock lets other
// threads call this, for objects whose last release belongs on the GUI side.
void UController::releaseLater(CmObject* object)
{
    if (!object)
        return;
    FScopedLock lock(releaseLock);
    releaseList.push_back(object);
    // Set after the object is in the list, so an idle pass that sees the flag also finds the
    // object.
    releasePending.store(true, std::memory_order_release);
}

void UController::addIdleReceiver(CmObject* object)
{
    FScopedLock lock(idleLock);
    // A receiver is entered once, however often it is added, and one removal takes it out for
    // good.
    if (object && std::find(idleReceivers.begin(), idleReceivers.end(), object) == idleReceivers.end()) {
        idleReceivers.push_back(object);
        idleListChanges.fetch_add(1, std::memory_order_release);
    }
}

void UController::removeIdleReceiver(CmObject* object)
{
    FScopedLock lock(idleLock);
    idleReceivers.erase(std::remove(idleReceivers.begin(), idleReceivers.end(), object), idleReceivers.end());
    // Counted even when nothing was found; that costs the next idle pass no more than a fresh
    // copy.
    idleListChanges.fetch_add(1, std::memory_order_release);
}

int32_t UController::addIdleHandler(IIdleHandler* handler)
{
    FScopedLock lock(idleLock);
    if (handler) {
        // Handlers, unlike receivers, may be entered twice; they are then called twice a pass, and
        // each removal takes out one entry.
        idleHandlers.push_back(handler);
        idleListChanges.fetch_add(1, std::memory_order_release);
    }
    return 0;
}

int32_t UController::removeIdleHandler(IIdleHandler* handler)
{
    FScopedLock lock(idleLock);
    auto it = std::find(idleHandlers.begin(), idleHandlers.end(), handler);
    if (it == idleHandlers.end())
        return kInvalidArgument;
    idleHandlers.erase(it);
    idleListChanges.fetch_add(1, std::memory_order_release);
    return 0;
}

int32_t UController::notify(FMessage& message)
{
    if (message.isNamed("Notification")) {
        // The receiving end of postNotification when the controller itself was named as the
        // receiver.
        showQuestionAlert(message.getStringAttribute("Text") ? message.getStringAttribute("Text") : "", "OK",
                          nullptr);
        return 1;
    }
    if (message.isNamed("triggerMouseMove")) {
        // The impossible position makes the next idle pass check the mouse again too, even if the
        // pointer rests.
        lastCursorPosition = UPoint(-100000, -100000);
        platform::IPoint p = platform::getCursorPos();
        updateMouseOver(UPoint(p.x, p.y));
        return 1;
    }
    return 0;
}

void UController::postNotification(CmObject* receiver, const char* text)
{
    // Without a messenger there is nobody to deliver it, and the notification is dropped.
    if (!receiver || !FMessenger::getInstance())
        return;
    auto* message = new FMessage("Notification");
    message->setStringAttribute("Text", text ? text : "");
    FMessenger::getInstance()->postMessage(receiver, message);
}

// ---- modal loops ---------------------------------------------------------------------------

bool UController::runModal(UWindow* window)
{
    // Runs a loop of its own until the window is done, so the caller is held here. Tips, focus,
    // activation and capture of the windows behind are put away first and restored at the end in
    // the same terms.
    UToolTipCollection::instance().hideTip();
    if (tracking)
        suspendMouseOver(false);
    if (UWindow* front = desktop->getFrontDocWindow()) {
        front->setActiveState(false);
        front->focusOut();
    }
    if (!waitCursor)
        setCursor(0);
    if (UWindow* panel = desktop->getFrontPanel())
        panel->setActiveState(false);
    // Only the outermost modal loop disables the frame and saves the capture. A nested one would
    // save the disabled state and enable the frame while the outer dialog is still open.
    const bool outermost = !modalLoop;
    if (outermost && frameWindow) {
        savedCapture = platform::getCapture();
        platform::releaseCapture();
        frameDisabled = true;
        platform::enableWindow(frameWindow, false);
    }
    const bool old = modalLoop;
    if (window) {
        // Held until the loop has ended, because closing the window from inside may drop the last
        // other reference.
        window->addRef();
        modalLoopWindows.push_back(window);
        desktop->getPlane(UDesktop::kModalPlane)->addView(window);
        window->show();
        if (window->getHandle()) {
            platform::setActiveWindow(window->getHandle());
            platform::bringToTop(window->getHandle());
        }
    }
    modalLoop = true;
    if (window && window->getController()) {
        // Tells the window's controller that the modal state begins, before the first message of
        // the loop is handled.
        FMessage begin("Window beginModal");
        begin.setObjectAttribute("UWindow", window, false);
        window->getController()->notify(begin);
    }
    beginDelivering();
    // Three ways out: stopModal clears the flag, stopAllModalLoops unwinds every level, or the
    // program quits and processMessage answers false.
    while (modalLoop && !unwindingModal)
        if (!processMessage())
            break;
    endDelivering();
    // Cleared by the outermost loop alone, so that each loop on the way out still sees it.
    if (outermost)
        unwindingModal = false;
    if (window) {
        window->focusOut();
        desktop->getPlane(UDesktop::kModalPlane)->removeView(window);
        modalLoopWindows.erase(std::remove(modalLoopWindows.begin(), modalLoopWindows.end(), window),
                               modalLoopWindows.end());
        window->release();
    }
    modalLoop = old; // nested loops share the flag: the outer one goes on
    if (outermost && frameWindow) {
        platform::enableWindow(frameWindow, true);
        frameDisabled = false;
        // The window that had the mouse may have been hidden meanwhile; then the capture is not
        // given back.
        if (savedCapture && platform::isVisible(savedCapture))
            platform::setCapture(savedCapture);
        savedCapture = nullptr;
    }
    if (UWindow* front = desktop->getFrontDocWindow()) {
        front->setActiveState(true);
        // Popup and full-screen windows can be in front but are never recorded as the active
        // window, as in setActiveWindow.
        if (!front->isTypeOf("UPopupWindow") && !front->isTypeOf("UFullScreenWindow"))
            activeWindow = front;
    }
    if (UWindow* panel = desktop->getFrontPanel())
        panel->setActiveState(true);
    return true;
}

void UController::stopAllModalLoops()
{
    // Outside a modal loop the request must not be kept, or it would end the next one as soon as
    // it starts.
    if (!modalLoop)
        return;
    // This only leaves a mark. The loops end one after the other, innermost first, as control
    // returns to each of them.
    unwindingModal = true;
    // The innermost loop may be waiting for input: this wakes it.
    platform::postMessage(nullptr, platform::WM_NULL, 0, 0);
}

void UController::stopModal(UWindow* window)
{
    // Ends the innermost loop whichever window is given; the argument only serves to clear the
    // active window. The loop then restores the flag it found, so an outer loop goes on.
    modalLoop = false;
    if (window && window == activeWindow)
        activeWindow = nullptr;
    // The loop may be waiting for input that does not come (in a host, no
    // timer of ours need run): this wakes it to see that it ended.
    platform::postMessage(nullptr, platform::WM_NULL, 0, 0);
}

// Makes a window modal without a loop of its own and returns at once: the running loop goes on,
// and processMessage, the key handlers and updateMouseOver hold input back from the other windows.
// endModal is its counterpart.
void UController::beginModal(UWindow* window)
{
    if (!window)
        return;
    UToolTipCollection::instance().hideTip();
    desktop->getPlane(UDesktop::kModalPlane)->addView(window);
    modalWindow = window;
    tracking = false;
    lastCursorPosition = UPoint(-100000, -100000);
    if (!waitCursor)
        setCursor(0);
    platform::releaseCapture();
    // Inside runModal the frame is disabled already, and that loop enables it again.
    if (!modalLoop && frameWindow)
        platform::enableWindow(frameWindow, false);
    if (window->getHandle()) {
        platform::setActiveWindow(window->getHandle());
        platform::bringToTop(window->getHandle());
    }
}

void UController::endModal(UWindow* window)
{
    if (window != modalWindow)
        return;
    // Cleared first, because updateMouseOver at the end does nothing as long as a modal window is
    // set.
    modalWindow = nullptr;
    if (window)
        window->focusOut();
    if (!modalLoop && frameWindow)
        platform::enableWindow(frameWindow, true);
    if (UWindow* front = desktop->getFrontDocWindow()) {
        front->setActiveState(true);
        if (!front->isTypeOf("UPopupWindow") && !front->isTypeOf("UFullScreenWindow"))
            activeWindow = front;
    }
    if (window)
        desktop->getPlane(UDesktop::kModalPlane)->removeView(window);
    platform::IPoint p = platform::getCursorPos();
    updateMouseOver(UPoint(p.x, p.y));
}

// ---- services -----------------------------------------------------------------------------

tresult UController::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    // The three ids lead to the same interface pointer, so a caller that knows only the older
    // services works with the newer ones.
    if (iid == kGuiServicesClassID || iid == kGuiServices2ClassID || iid == kFUnknownIID) {
        *object = static_cast<IGuiServices2*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

namespace {
UController::ProgressDialogMaker progressDialogMaker = nullptr;
} // namespace

void UController::setProgressDialogMaker(ProgressDialogMaker maker) { progressDialogMaker = maker; }

tresult UController::beginProgress(const char* text)
{
    // Windows belong to the GUI thread: a worker must not make one.
    if (!isGuiThread() || servicesModalWindow || modalWindow || !progressDialogMaker)
        return kResultFailed;
    // The dialog gets the address of this flag and sets it when the user cancels; onIdle reads it
    // after each message it lets through.
    progressCanceled = 0;
    UWindow* window = progressDialogMaker(text, &progressCanceled);
    if (!window)
        return kResultFailed;
    progressWindow = servicesModalWindow = window;
    window->show();
    // Showing the window may have made it modal already; doing it twice would add it to the plane
    // again.
    if (modalWindow != window)
        beginModal(window);
    return kResultOk;
}

tresult UController::beginModalWindow(FUnknown* object)
{
    // One window of this kind at a time, whether it came from here, from beginProgress or from
    // beginModal itself.
    if (servicesModalWindow || modalWindow)
        return kResultFailed;
    CmObject* o = object ? cmObjectOf(object) : nullptr;
    if (!o || !o->isTypeOf("UWindow"))
        return kInvalidArgument;
    auto* window = static_cast<UWindow*>(o);
    window->addReference(); // until endModalWindow: a window closed meanwhile stays valid here
    servicesModalWindow = window;
    window->show();
    beginModal(window);
    return kResultOk;
}

tresult UController::endModalWindow()
{
    // The member is cleared before anything else happens, so a second call made while the window
    // closes finds nothing and fails instead of ending it twice.
    UWindow* window = std::exchange(servicesModalWindow, nullptr);
    if (!window)
        return kResultFailed;
    if (window == progressWindow) {
        // Ours: closing ends its modal state and takes its window away.
        progressWindow = nullptr;
        window->destroy();
        // destroy may have ended the modal state through windowDestroyed; only what is left is
        // ended here.
        if (modalWindow == window)
            endModal(window);
    } else {
        endModal(window);
    }
    // Gives back the reference of beginModalWindow, or for a progress window the one that came
    // with its making.
    window->removeReference();
    return kResultOk;
}

void UController::showCursor(bool state) { platform::showCursor(state); }

bool UController::isEscapePressed() { return platform::getAsyncKeyState(platform::VK_ESCAPE) != 0; }

namespace {

FUnknown* createGuiServices()
{
    // Asked for at each request, so hosts get null before a controller exists and after it is
    // gone.
    UController* c = UController::getInstance();
    return c ? c->getServices() : nullptr;
}

void registerGuiServices()
{
    registerHostClass(kGuiServicesClassID, &createGuiServices);
    registerHostClass(kGuiServices2ClassID, &createGuiServices);
}

[[maybe_unused]] const char* const guiServicesInit = registerInitFunction("UController", &registerGuiServices);

} // namespace

// ---- keys ------------------------------------------------------------------------------------

bool UController::translateKey(platform::LParam data, int32_t vk, uint8_t& character, uint8_t& code)
{
    character = 0;
    code = 0;
    // Caps Lock only changes the characters of other keys and is never reported as a key itself.
    if (vk == platform::VK_CAPITAL)
        return false;
    // Bit 24 of the key data marks an extended key, such as an arrow key outside the number pad.
    bool extended = data & (1 << 24);
    // Letters and digits get their virtual key plus an offset, F1 to F12 the codes 40 to 51 (F5
    // gives 44) and the number pad's digits 24 to 33. The number pad keeps its codes without Num
    // Lock: its 1 gives 25 both as VK_NUMPAD1 and as a plain VK_END.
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
    // Only tab, line feed, return and codes from 32 to 255 count as characters. Escape (27)
    // therefore has the key code 6 but no character.
    if (c == 9 || c == 10 || c == 13 || (c >= 32 && c < 256))
        character = uint8_t(c);
    // A key with neither a character nor a code is unknown here, and callers leave it to the
    // window procedure.
    return character || code;
}

// Reads the keys as they are now, unlike modifiersOfMessage, which reads them as of the message.
// Neither sets the Meta bit.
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

int32_t UController::takeMessageModifiers() { return modifiers = modifiersOfMessage(); }

bool UController::handleKeyMessage(const platform::Message& m)
{
    // In our own loop the key was offered before the dispatch, and the flag keeps the window
    // procedure from offering it twice. When a host pumps the messages the flag is clear, and this
    // is the only way a key reaches the views.
    if (keyOffered || !isKeyMessage(m.message))
        return false;
    // The host's loop does not read the modifiers for us.
    modifiers = modifiersOfMessage();
    UKeyCode key;
    if (!translateKey(m.lParam, int32_t(m.wParam), key.character, key.code))
        return false;
    key.modifiers = uint8_t(modifiers);
    bool up = m.message == platform::WM_KEYUP || m.message == platform::WM_SYSKEYUP;
    return up ? onKeyUp(key) : onKeyDown(key);
}

namespace {

bool offerToApplication(CmObject* main, const UKeyCode& key)
{
    // The last stop of a key. Without a main object the key command hook is not asked either.
    if (!main)
        return false;
    if (main->isTypeOf("UApplication") && static_cast<UApplication*>(main)->handleKey(key))
        return true;
    return keyCommandHook && keyCommandHook->onKeyDown(key);
}

} // namespace

bool UController::onKeyDown(const UKeyCode& key)
{
    // The first taker wins, in this order: key hook, views under the cursor for a bare modifier,
    // focus view, focus movement, modal window, front window and its menu, full-screen window,
    // menu bar, application. A new receiver's place in this order decides whose shortcuts it can
    // hide.
    if (keyHook && keyHook->onKeyDown(key))
        return true;
    UWindow* front = desktop->getFrontDocWindow();
    // A modifier goes first to the views under the cursor, which may change their look or cursor with it.
    if (!key.character && (key.code == 54 || key.code == 55 || key.code == 56) && front && front->getHandle()) {
        // Codes 54, 55 and 56 are Shift, Ctrl and Alt in the key tables.
        platform::IPoint c = platform::screenToClient(front->getHandle(), platform::getCursorPos());
        UView* v = front->getViewAt(UPoint(c.x, c.y), true);
        // Climbs from the innermost view up to and including the front window, then stops.
        for (; v; v = v == front ? nullptr : v->getParent())
            if (v->onKeyDown(key))
                return true;
    }
    if (focusView && focusView->onKeyDown(key))
        return true;
    if (handleFocusKeys(key))
        return true;
    if (UWindow* modal = desktop->getModalWindow())
        if (modal->onKeyDown(key))
            return true;
    // A window made modal by beginModal swallows what is left, so no shortcut reaches the windows
    // behind it.
    if (modalWindow)
        return true;
    // In a modal loop the front window and the menus are passed over, but the application may
    // still act on the key.
    if (modalLoop)
        return offerToApplication(mainObject, key);
    if (front && front->onKeyDown(key))
        return true;
    if (front && front->getMenu() && front->getMenu()->matchKey(key))
        return true;
    if (UWindow* full = desktop->getFullScreenWindow())
        if (full->onKeyDown(key))
            return true;
    if (menuBar && menuBar->matchKey(key))
        return true;
    return offerToApplication(mainObject, key);
}

bool UController::onKeyUp(const UKeyCode& key)
{
    // A release takes the same way as a press but stops at the front window: focus movement, menus
    // and the application act on presses alone.
    if (keyHook && keyHook->onKeyUp(key))
        return true;
    UWindow* front = desktop->getFrontDocWindow();
    if (!key.character && (key.code == 54 || key.code == 55 || key.code == 56) && front && front->getHandle()) {
        platform::IPoint c = platform::screenToClient(front->getHandle(), platform::getCursorPos());
        UView* v = front->getViewAt(UPoint(c.x, c.y), true);
        for (; v; v = v == front ? nullptr : v->getParent())
            if (v->onKeyUp(key))
                return true;
    }
    if (focusView && focusView->onKeyUp(key))
        return true;
    if (UWindow* modal = desktop->getModalWindow())
        if (modal->onKeyUp(key))
            return true;
    return front && front->onKeyUp(key);
}

bool UController::handleFocusKeys(const UKeyCode& key)
{
    // With Alt, Ctrl or Meta these keys are shortcuts and must not move the focus.
    if (key.modifiers & (kModifierAlt | kModifierCtrl | kModifierMeta))
        return false;
    // A view that holds both the focus and the capture leaves Tab, Up, Down and the page keys to
    // its parent first.
    if (focusView && focusView == captureView &&
        (key.code == 2 || key.code == 12 || key.code == 14 || key.code == 15 || key.code == 16))
        if (UView* parent = focusView->getParent(); parent && parent->onKeyDown(key))
            return true;
    // Tab goes forward and Shift+Tab backward, through views of any kind.
    if (key.code == 2)
        return moveFocus(!(key.modifiers & kModifierShift), false);
    // Left and Right (11 and 13) move only between the controls of one container, and only when a
    // control has the focus.
    if ((key.code == 11 || key.code == 13) && focusView && focusView->isTypeOf("UControl"))
        return moveFocus(key.code == 13, true);
    return false;
}

bool UController::moveFocus(bool forward, bool controlsOnly)
{
    if (!focusView) {
        if (controlsOnly)
            return false;
        // With no focus yet, Tab starts at the first focusable view of the modal window, or else
        // of the front one. The key counts as used even if there is no such view.
        UWindow* w = desktop->getModalWindow() ? desktop->getModalWindow() : desktop->getFrontDocWindow();
        if (!w)
            return false;
        if (UView* first = w->getFirstFocusable())
            setFocusView(first);
        return true;
    }
    if (controlsOnly && !focusView->isTypeOf("UControl"))
        return false;
    // The next focusable view after the focus view, container by container outward.
    UView* current = focusView;
    for (UView* container = current->getParent(); container; container = container->getParent()) {
        // Searches the container for the view that follows the current one. When there is none,
        // the container becomes the current view, so the search goes on behind it one level
        // further out.
        UView* found = forward ? container->findNextDescendant(UView::canFocusNow, nullptr, current)
                               : container->findPreviousDescendant(UView::canFocusNow, nullptr, current);
        if (found) {
            if (found == focusView)
                return false;
            setFocusView(found);
            return true;
        }
        // The arrow keys never leave the container they started in.
        if (controlsOnly)
            break;
        current = container;
    }
    // Past the last one the focus wraps around.
    UView* container = controlsOnly ? focusView->getParent() : focusView->getWindow();
    // A single focusable view would wrap to itself; that counts as no movement, and the key stays
    // free for others.
    UView* wrap = !container ? nullptr : forward ? container->getFirstFocusable() : container->getLastFocusable();
    if (!wrap || wrap == focusView)
        return false;
    setFocusView(wrap);
    return true;
}

// The way back from translateKey, which is not unique: codes 24 to 33 always give the number pad's
// digits, so 28 gives VK_NUMPAD4 and not VK_LEFT. A key known only by its character is searched
// with and without Shift; 0 means that no key fits.
int32_t UController::virtualKeyOf(const UKeyCode& key)
{
    if (key.code >= 128)
        return key.code - UKeyCode::kCharacterCodeOffset;
    if (key.code >= 40 && key.code <= 51)
        return platform::VK_F1 + key.code - 40;
    if (key.code >= 24 && key.code <= 33)
        return platform::VK_NUMPAD0 + key.code - 24;
    for (const KeyEntry& e : kExtendedKeys)
        if (e.code == key.code && key.code)
            return e.vk;
    for (const KeyEntry& e : kNormalKeys)
        if (e.code == key.code && key.code)
            return e.vk;
    if (key.character)
        for (int32_t k = 1; k < 256; ++k)
            if (platform::characterFromVirtualKey(k, false) == key.character ||
                platform::characterFromVirtualKey(k, true) == key.character)
                return k;
    return 0;
}

// Holds the caller until the key goes up. The pauses go through yield, so painting and timers
// continue meanwhile.
bool UController::waitKeyRelease(const UKeyCode& key)
{
    auto down = [](int32_t vk) { return (platform::getAsyncKeyState(vk) & 0x8000) != 0; };
    int32_t vk = 0;
    if (key.character) {
        // Several keys may give the same character, so the one that is down right now is taken.
        for (int32_t k = 1; k < 256 && !vk; ++k)
            if (down(k) && (platform::characterFromVirtualKey(k, false) == key.character ||
                            platform::characterFromVirtualKey(k, true) == key.character))
                vk = k;
    } else if (key.code >= 128)
        vk = key.code - UKeyCode::kCharacterCodeOffset;
    else {
        for (const KeyEntry& e : kNormalKeys)
            if (e.code == key.code && down(e.vk)) {
                vk = e.vk;
                break;
            }
        for (const KeyEntry& e : kExtendedKeys)
            if (!vk && e.code == key.code && down(e.vk))
                vk = e.vk;
        if (!vk && key.code >= 40 && key.code <= 51)
            vk = platform::VK_F1 + key.code - 40;
        if (!vk && key.code >= 24 && key.code <= 33 && down(platform::VK_NUMPAD0 + key.code - 24))
            vk = platform::VK_NUMPAD0 + key.code - 24;
    }
    if (!vk)
        return false;
    while (down(vk)) {
        if (!yield())
            break;
        platform::Message m;
        // The range also holds releases and character messages, so the kind of the message is
        // tested again. It is only looked at, since another key must stay in the queue for the
        // main loop.
        if (platform::peekMessage(m, nullptr, platform::WM_KEYDOWN, platform::WM_SYSKEYDOWN, platform::PM_NOREMOVE) &&
            (m.message == platform::WM_KEYDOWN || m.message == platform::WM_SYSKEYDOWN)) {
            UKeyCode repeat;
            if (!translateKey(m.lParam, int32_t(m.wParam), repeat.character, repeat.code) ||
                repeat.character != key.character || repeat.code != key.code)
                break; // another key ends the wait
            // Auto-repeat messages of the held key are taken out, or they would act as new presses
            // after the wait.
            platform::peekMessage(m, nullptr, m.message, m.message, platform::PM_REMOVE);
            continue;
        }
        platform::sleepMilliseconds(5);
    }
    return true;
}

// ---- focus, capture, activation ------------------------------------------------------------------

UView* UController::setFocusView(UView* view)
{
    // The pointer value -1 is a request to drop the focus; the view that had it is returned. A
    // null view, by contrast, changes nothing.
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
    // The window must know its focus view first, because activateWindow takes the new focus from
    // there.
    window->setFocusView(view);
    activateWindow(window);
    return focusView;
}

void UController::activateWindow(UWindow* window)
{
    if (!window || UWindow::isLayoutRestoring())
        return;
    window->focusIn();
    UView* next = window->getFocusView();
    // Without this test a repeated activation would send the view a focus loss and gain for
    // nothing.
    if (next == focusView)
        return;
    UView* old = focusView;
    // Switched before the views are told, so a handler that asks for the focus view already gets
    // the new one.
    focusView = next;
    if (old && old->getWindow()) {
        // Windows drawn offscreen are left out, here and below: the focus mark is drawn only where
        // drawing goes straight to the window.
        if (!old->getWindow()->isOffscreenDrawn())
            old->showFocus(false);
        old->focusOut();
    }
    if (next) {
        next->focusIn();
        if (!window->isOffscreenDrawn())
            next->showFocus(true);
    }
}

void UController::releaseFocus()
{
    if (!focusView)
        return;
    // Remembered for restoreFocus, which setApplicationActive calls when the program becomes
    // active again.
    previousFocusView = focusView;
    UView* old = focusView;
    focusView = nullptr;
    if (UWindow* w = old->getWindow())
        w->setFocusView(nullptr);
    old->showFocus(false);
    old->focusOut();
    platform::WindowHandle capture = platform::getCapture();
    // Only a capture held inside one of our own windows is worth taking back later.
    if (capture && UWindow::fromHandle(platform::getTopLevel(capture)))
        savedCapture = capture;
}

void UController::restoreFocus()
{
    // The view may have been hidden or taken out of its window meanwhile; then the focus stays
    // empty. What was remembered is forgotten either way.
    if (previousFocusView && previousFocusView->isVisible() && previousFocusView->getWindow()) {
        focusView = previousFocusView;
        focusView->focusIn();
        focusView->getWindow()->setFocusView(focusView);
        focusView->showFocus(true);
    }
    previousFocusView = nullptr;
    if (savedCapture && !modalLoop && platform::isWindow(savedCapture))
        platform::setCapture(savedCapture);
    savedCapture = nullptr;
}

void UController::setCaptureView(UView* view)
{
    if (view) {
        captureView = view;
        return;
    }
    // Giving up the capture also forgets the view as the present and the former focus, without a
    // focusOut call; releaseCaptureView is the way that tells the view.
    if (focusView == captureView)
        focusView = nullptr;
    if (previousFocusView == captureView)
        previousFocusView = nullptr;
    captureView = nullptr;
}

void UController::releaseCaptureView(UWindow* window)
{
    if (!captureView)
        return;
    // With a window given, only a capture inside that window ends; null ends any.
    if (window && !(captureView == window || captureView->isDescendantOf(window)))
        return;
    UView* v = captureView;
    // Cleared before the call, so that focusOut does not find the view still holding the capture.
    captureView = nullptr;
    v->focusOut();
}

void UController::setActiveWindow(UWindow* window, bool state)
{
    if (window && (window->isTypeOf("UPopupWindow") || window->isTypeOf("UFullScreenWindow")))
        return;
    // Going inactive counts only for the window that is recorded. When two windows swap, the late
    // report of the old one therefore does not wipe out the new one.
    if (state)
        activeWindow = window;
    else if (activeWindow == window)
        activeWindow = nullptr;
}

namespace {
int32_t controllerOpenModalStates = 0;
}

void UController::countModalState(int32_t delta) { controllerOpenModalStates += delta; }

int32_t UController::getModalStateCount() { return controllerOpenModalStates; }

void UController::setApplicationActive(bool state)
{
    // Before run has set the main object there is nothing to switch, and a repeated report of the
    // same state is ignored.
    if (!mainObject || state == applicationActive)
        return;
    // The mouse-over view is told that the mouse left and, with one type excepted, that the button
    // went up, because the program may not see either while inactive.
    if (mouseOverView) {
        mouseOverView->onMouseExit();
        if (!mouseOverView->isTypeOf("UBmpTextButton"))
            mouseOverView->onMouseUp(UPoint());
    }
    applicationActive = state;
    // In a host, panels stay as they are while a modal state is counted, since the activation
    // change may come from that very dialog.
    if (!(mode == kHostedMode && controllerOpenModalStates > 0))
        desktop->showPanels(state);
    state ? restoreFocus() : releaseFocus();
}

// Reached through the view hooks. Every pointer that may name the view is dropped here; a new
// member that keeps a view needs its line too, or it will point to a dead object.
void UController::viewRemoved(UView* view)
{
    if (mouseOverView == view) {
        mouseOverView = nullptr;
        if (cursorOwner == view && !waitCursor)
            setCursor(0);
    }
    if (cursorOwner == view)
        cursorOwner = nullptr;
    if (focusView == view)
        focusView = nullptr;
    if (previousFocusView == view)
        previousFocusView = nullptr;
    if (captureView == view)
        captureView = nullptr;
    removeIdleView(view);
}

void UController::windowDestroyed(UWindow* window)
{
    // A window destroyed without being removed first still sits in a plane and is taken out now.
    // The desktop itself comes through here as well and is left alone.
    if (desktop && window != desktop && desktop->findPlaneOf(window) >= 0)
        removeWindow(window);
    // Views inside the window go with it, so their pointers are compared by descent and not just
    // by identity.
    auto inside = [window](UView* v) { return v && (v == window || v->isDescendantOf(window)); };
    if (wheelWindow == window)
        wheelWindow = nullptr;
    if (edgeCursorWindow == window)
        edgeCursorWindow = nullptr;
    if (activeWindow == window)
        activeWindow = nullptr;
    if (inside(focusView))
        focusView = nullptr;
    if (inside(previousFocusView))
        previousFocusView = nullptr;
    if (inside(captureView))
        captureView = nullptr;
    if (inside(mouseOverView))
        mouseOverView = nullptr;
    if (modalWindow == window)
        modalWindow = nullptr;
    // Closing the window of the innermost modal loop ends that loop; the outer ones go on.
    if (!modalLoopWindows.empty() && modalLoopWindows.back() == window)
        stopModal(window);
}

// ---- windows and planes ------------------------------------------------------------------------

void UController::addDocWindow(UWindow* window)
{
    // The former front window gives up its active state and focus before the new one joins the
    // plane, while it can still be found as the front one.
    if (UWindow* front = desktop->getFrontDocWindow(); front && front != window) {
        front->setActiveState(false);
        front->focusOut();
    }
    desktop->getPlane(UDesktop::kDocPlane)->addView(window);
    window->setActiveState(true);
}

// Panels and popups leave the front document window active, so typing continues there.
void UController::addPanel(UWindow* window) { desktop->getPlane(UDesktop::kPanelPlane)->addView(window); }

void UController::addFullScreenWindow(UWindow* window)
{
    if (UWindow* front = desktop->getFrontDocWindow()) {
        front->setActiveState(false);
        front->focusOut();
    }
    desktop->getPlane(UDesktop::kFullScreenPlane)->addView(window);
    window->setActiveState(true);
}

void UController::addPopupWindow(UWindow* window) { desktop->getPlane(UDesktop::kPopupPlane)->addView(window); }

void UController::removeWindow(UWindow* window)
{
    // A window of a known type is looked for in that type's plane alone; for other types the
    // planes are searched in a fixed order until one had it.
    int32_t plane = -1;
    if (window->isTypeOf("UDocWindow") || window->isTypeOf("UDialog"))
        plane = UDesktop::kDocPlane;
    else if (window->isTypeOf("UPanel"))
        plane = UDesktop::kPanelPlane;
    else if (window->isTypeOf("UFullScreenWindow"))
        plane = UDesktop::kFullScreenPlane;
    else if (window->isTypeOf("UPopupWindow"))
        plane = UDesktop::kPopupPlane;
    window->focusOut();
    int32_t removedFrom = -1;
    if (plane >= 0) {
        if (desktop->getPlane(plane)->removeView(window))
            removedFrom = plane;
    } else
        for (int32_t p : {2, 4, 1, 0, 3})
            if (desktop->getPlane(p)->removeView(window)) {
                removedFrom = p;
                break;
            }
    // Nothing is scheduled when the window was in no plane, nor while the whole program is
    // closing.
    if (!ending && removedFrom >= 0) {
        // The window now in front of that plane becomes active in the next idle step.
        removedPlane = plane >= 0 ? plane : -1;
        activateNext = true;
    }
    if (activeWindow == window)
        activeWindow = nullptr;
    if (focusView && (focusView == window || focusView->isDescendantOf(window)))
        focusView = nullptr;
    if (mouseOverView && (mouseOverView == window || mouseOverView->isDescendantOf(window)))
        mouseOverView = nullptr;
}

void UController::activateAfterRemoval()
{
    // This runs in the idle step, so several windows closed by one message lead to one activation,
    // of the window that is left in front.
    activateNext = false;
    UWindow* front = nullptr;
    if (removedPlane >= 0)
        front = desktop->getPlane(removedPlane)->getFront();
    else
        for (int32_t p : {2, 4, 1, 0, 3})
            if ((front = desktop->getPlane(p)->getFront()))
                break;
    removedPlane = -1;
    if (!front)
        return;
    front->setActiveState(true);
    // Setting the active state may have recorded the window already; then it need not be activated
    // again.
    if (activeWindow != front)
        front->activate();
}

void UController::bringWindowToFront(UWindow* window)
{
    if (!window || window->isTypeOf("UModalDialog"))
        return;
    // A minimized window is restored first, or it would come to the front unseen.
    if (window->isMinimized())
        window->setMinimized(false);
    int32_t plane = desktop->findPlaneOf(window);
    if (plane >= 0)
        desktop->getPlane(plane)->bringViewToFront(window);
    if (window->getHandle()) {
        // A document window in the frame is activated by its client area.
        if (mode == kFrameMode && clientWindow && window->isTypeOf("UDocWindow") &&
            platform::getParent(window->getHandle()) == clientWindow)
            platform::sendMessage(clientWindow, platform::WM_MDIACTIVATE, platform::WParam(window->getHandle()), 0);
        else
            platform::setActiveWindow(window->getHandle());
    }
    // A window with this style is raised but leaves the keyboard focus where it is.
    if (!(window->getStyle() & UWindow::kNoFocusOnFront))
        activateWindow(window);
}

bool UController::isWindowInFront(UWindow* window) const
{
    // In a modal loop each window passes as the front one, so a click does not reorder the windows
    // behind the dialog.
    if (modalLoop)
        return true;
    if (window->isTypeOf("UPanel"))
        return desktop->getFrontPanel() == window;
    if (window->isTypeOf("UFullScreenWindow"))
        return desktop->getFullScreenWindow() == window;
    return desktop->getFrontDocWindow() == window;
}

// ---- the mouse ----------------------------------------------------------------------------------

int32_t UController::getLastMouseButtons() { return lastMouseButtons; }
void UController::setLastMouseButtons(int32_t b) { lastMouseButtons = b; }
UPoint UController::getLastClickPosition() { return lastClickPosition; }
void UController::setLastClickPosition(const UPoint& p) { lastClickPosition = p; }
void UController::resetDoubleClick()
{
    // The next press starts from nothing: it cannot become the second half of a double click.
    doubleClickState = kClickUndecided;
    lastPress = {};
}

void UController::judgePress()
{
    const platform::Message& m = platform::currentMessage();
    // A class that asks for double clicks gets the second press as its own kind.
    const uint32_t kind = m.message == platform::WM_LBUTTONDBLCLK   ? platform::WM_LBUTTONDOWN
                          : m.message == platform::WM_RBUTTONDBLCLK ? platform::WM_RBUTTONDOWN
                          : m.message == platform::WM_MBUTTONDBLCLK ? platform::WM_MBUTTONDOWN
                                                                    : m.message;
    // Only left presses pair up, in the same window, within the double-click time and at most 3
    // pixels apart each way: a second press 3 right and 2 up still counts, one 4 right does not.
    // The unsigned time difference stays right when the clock wraps.
    const bool twice = lastPress.valid && !lastPress.wasDouble && kind == platform::WM_LBUTTONDOWN &&
                       lastPress.message == kind && lastPress.window == m.window &&
                       m.time - lastPress.time <= platform::doubleClickTime() &&
                       std::abs(m.point.x - lastPress.point.x) <= 3 && std::abs(m.point.y - lastPress.point.y) <= 3;
    doubleClickState = twice ? kDoubleClick : kSingleClick;
    lastPress = {true, twice, kind, m.time, m.point, m.window};
}

int32_t UController::getMouseButtonsNow() const
{
    // Left is 1, middle 2 and right 4; held together they add up, so left and right give 5.
    int32_t b = 0;
    if (platform::getAsyncKeyState(platform::VK_LBUTTON) & 0x8000)
        b |= 1;
    if (platform::getAsyncKeyState(platform::VK_MBUTTON) & 0x8000)
        b |= 2;
    if (platform::getAsyncKeyState(platform::VK_RBUTTON) & 0x8000)
        b |= 4;
    return b;
}

void UController::getMousePosition(UPoint& screen) const
{
    platform::IPoint p = platform::getCursorPos();
    screen = UPoint(p.x, p.y);
}

void UController::setCursorPos(const UPoint& screen) { platform::setCursorPos({screen.x, screen.y}); }

bool UController::suspendMouseOver(bool state)
{
    // The former state is returned for the caller to put back. Leaving the suspended state checks
    // the mouse at once, since the pointer may be over another view by now.
    const bool was = tracking;
    tracking = state;
    if (was && !state) {
        platform::IPoint p = platform::getCursorPos();
        updateMouseOver(UPoint(p.x, p.y));
    }
    return was;
}

// Only forgets the view; telling it that the mouse left is up to the caller.
void UController::dropMouseOverView(bool restoreCursor)
{
    UView* v = mouseOverView;
    mouseOverView = nullptr;
    // A cursor set by someone else stays.
    if (restoreCursor && cursorOwner == v && !waitCursor)
        setCursor(0);
}

// Finds who has the mouse and keeps that view until the pointer leaves it. The order is fixed:
// resize edges, the view that already has the mouse, the window itself, then the views inside from
// the front inward. The answer is true when one of them took it.
bool UController::updateMouseOver(const UPoint& screen)
{
    if (tracking || modalWindow || waitCursor)
        return false;
    UWindow* window = desktop->findWindowAtPoint(screen);
    // A window without a native handle gets the screen point unchanged.
    auto toWindow = [&screen](UWindow* w) {
        platform::IPoint c = w && w->getHandle() ? platform::screenToClient(w->getHandle(), {screen.x, screen.y})
                                                 : platform::IPoint{screen.x, screen.y};
        return UPoint(c.x, c.y);
    };
    // The tip follows the mouse over the window in front; elsewhere it goes.
    if (window && tooltipsEnabled && !(window->getFlags() & UView::kDisabled) && isWindowInFront(window))
        UToolTipCollection::instance().updateTip(window, toWindow(window));
    else
        UToolTipCollection::instance().hideTip();
    // The edges of a frameless window show the resize cursor before any view under them.
    if (windowTracker && window && !(window->getFlags() & UView::kDisabled) &&
        windowTracker->adjustCursor(window, toWindow(window))) {
        if (mouseOverView && mouseOverView != window) {
            // Forgotten before the call, so code run from onMouseExit does not find a view that is
            // being left.
            UView* leaving = mouseOverView;
            mouseOverView = nullptr;
            leaving->onMouseExit();
        }
        edgeCursorWindow = window;
        return true;
    }
    if (edgeCursorWindow) {
        // The pointer has left the edge, so the resize cursor goes, provided it is still the one
        // that window set.
        if (cursorOwner == edgeCursorWindow && !waitCursor)
            setCursor(0);
        edgeCursorWindow = nullptr;
    }
    if (mouseOverView && mouseOverView->isVisible()) {
        UWindow* owner = mouseOverView->getWindow();
        const UPoint local = owner ? windowPointToView(mouseOverView, toWindow(owner)) : UPoint();
        // As long as the pointer stays inside, the view only gets moves, and no search is made for
        // views that it contains.
        if (owner == window && mouseOverView->hitTest(local)) {
            mouseOverView->onMouseMove(local);
            return true;
        }
        UView* leaving = mouseOverView;
        // A view may object to the exit and still use the move; this pass then ends with it, and
        // the next one looks for the new view.
        if (!leaving->onMouseExit() && leaving->onMouseMove(local)) {
            dropMouseOverView(true);
            return true;
        }
        dropMouseOverView(true);
    } else if (mouseOverView)
        dropMouseOverView(true);
    if (!window || (window->getFlags() & UView::kDisabled))
        return false;
    const UPoint inWindow = toWindow(window);
    // The window is asked before its children; if it takes the mouse, none of them is entered.
    if (window->onMouseEnter(inWindow)) {
        mouseOverView = window;
        return true;
    }
    UView* level = window;
    UPoint local = inWindow;
    for (bool found = true; found;) {
        found = false;
        const auto& subs = level->getSubViews();
        // From the last subview to the first, since later ones lie in front.
        for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
            UView* s = *it;
            if (!s->isVisible() || (s->getFlags() & UView::kDisabled))
                continue;
            // Into the child's client coordinates: at x 50, a child with left 20 and a client area
            // starting at 2 gets 28.
            UPoint p(local.x - s->getSize().left - s->getClientRect().left,
                     local.y - s->getSize().top - s->getClientRect().top);
            if (!s->hitTest(p))
                continue;
            if (s->onMouseEnter(p)) {
                mouseOverView = s;
                return true;
            }
            // The view did not want the mouse itself, but one inside it may; the search goes on
            // one level down.
            if (!s->getSubViews().empty()) {
                level = s;
                local = p;
                found = true;
            }
            // Only the frontmost view under the pointer counts. What it covers is not entered,
            // even when it declines.
            break;
        }
    }
    // Over a spot that no view claims, the cursor goes back to the plain shape.
    if (inWindow.x >= 0 && inWindow.y >= 0 && inWindow.x < window->getWidth() - 1 &&
        inWindow.y < window->getHeight() - 1 && cursor)
        setCursor(0);
    return false;
}

bool UController::isDoubleClick()
{
    // Judged when the press came (judgePress): nothing waits here, so the
    // first click shows at once and the host's call returns.
    return doubleClickState == kDoubleClick;
}

bool UController::waitForDrag()
{
    const uint32_t start = platform::tickCount();
    // No drag: the click goes on with the modifiers of its press, not those the yields read.
    const int32_t atPress = modifiers;
    // More than 2 pixels in either direction from the press makes a drag; a shaky click of 2 does
    // not.
    auto away = [](const platform::IPoint& p) {
        return std::abs(p.x - lastClickPosition.x) > 2 || std::abs(p.y - lastClickPosition.y) > 2;
    };
    for (;;) {
        // What is queued goes first, in its order: a busy thread finds the
        // whole gesture queued, and a move before the release is a drag
        // though the button is up by now.
        platform::Message m;
        bool released = false;
        while (platform::peekMessage(m, nullptr, platform::WM_MOUSEFIRST, platform::WM_MOUSELAST, platform::PM_NOREMOVE)) {
            if (m.message != platform::WM_MOUSEMOVE) {
                released = true; // a release or another press: the click is over
                break;
            }
            // The message was only looked at so far; now it is taken out and dispatched, so views
            // that follow the mouse stay up to date during the wait.
            platform::peekMessage(m, nullptr, platform::WM_MOUSEMOVE, platform::WM_MOUSEMOVE, platform::PM_REMOVE);
            platform::dispatchMessage(m);
            // With a drag delay set, the distance must be reached and the time must have passed; 0
            // leaves the distance alone to decide.
            if (away(m.point) && (dragDelay == 0 || platform::tickCount() - start >= dragDelay))
                return true;
        }
        // The released message stays in the queue, so the normal handling still gets it after this
        // method says no.
        if (released || !getMouseButtonsNow() || !yield()) {
            modifiers = atPress;
            return false;
        }
        // The pointer may also have moved without a move message in the queue.
        if (away(platform::getCursorPos()) && (dragDelay == 0 || platform::tickCount() - start >= dragDelay))
            return true;
        platform::sleepMilliseconds(5);
    }
}

bool UController::dispatchMouseDownAt(const UPoint& screen)
{
    // Kept even when the press goes nowhere; waitForDrag measures from this point.
    lastClickPosition = screen;
    if (tracking)
        return true;
    UToolTipCollection::instance().hideTip();
    UWindow* window = desktop->findWindowAtPoint(screen);
    if (!window)
        return true;
    // The window is raised before it gets the press, so its handlers already see it in front.
    if (!isWindowInFront(window))
        window->toFront();
    platform::IPoint c = platform::screenToClient(window->getHandle(), {screen.x, screen.y});
    return window->onMouseDown(UPoint(c.x, c.y));
}

bool UController::dispatchMouseUpAt(const UPoint& screen)
{
    if (tracking)
        return true;
    UWindow* window = desktop->findWindowAtPoint(screen);
    // A release over another window than the modal one is swallowed, as its press was.
    if (!window || (modalWindow && window != modalWindow))
        return true;
    platform::IPoint c = platform::screenToClient(window->getHandle(), {screen.x, screen.y});
    return window->onMouseUp(UPoint(c.x, c.y));
}

void UController::setScreenSaverActive(bool state)
{
    const bool was = platform::isScreenSaverActive();
    if (was == state)
        return;
    // Only the first change notes the state that was found; later ones must not overwrite it,
    // because the destructor puts it back.
    if (screenSaverFound < 0)
        screenSaverFound = was ? 1 : 0;
    platform::setScreenSaverActive(state);
}

// ---- cursors ----------------------------------------------------------------------------------

void UController::showCursorNow()
{
    // The wait cursor (shape 1) covers everything else without replacing it, so the stored cursor
    // shows again when the wait ends.
    if (waitCursor || !cursorObject) {
        platform::setCursorShape(waitCursor ? 1 : cursor);
        return;
    }
    if (platform::CursorHandle handle = cursorObject->getHandle())
        platform::setCursor(handle);
}

// Takes over one reference of the caller in every case: the cursor is kept, or released at once
// when the desktop holds the cursor or nothing changes. A null cursor means shape 0.
bool UController::setCursor(UCursor* c, const void* owner)
{
    if (!c) {
        setCursor(int32_t(0), owner);
        return true;
    }
    if (cursorOwner == desktop && owner && owner != desktop) {
        c->release(); // the desktop holds the cursor
        return true;
    }
    if (c == cursorObject && owner == cursorOwner) {
        c->release();
        return true;
    }
    // Released last, after the new cursor is shown, so the system never displays a cursor that was
    // destroyed.
    UCursor* previous = cursorObject;
    cursorObject = c;
    cursor = 0;
    cursorOwner = owner;
    // During the wait the object is only stored; setWaitCursor shows it afterwards.
    if (!waitCursor)
        showCursorNow();
    if (previous)
        previous->release();
    return true;
}

bool UController::setCursor(int32_t id, const void* owner)
{
    if (cursorOwner == desktop && owner && owner != desktop && id != kReshowCursor)
        return true; // the desktop holds the cursor
    // A shape asked for during the wait is not remembered, unlike a cursor object; only the
    // request to show the cursor again has an effect.
    if (waitCursor) {
        if (id == kReshowCursor)
            showCursorNow();
        return true;
    }
    // Shows the current cursor once more, for a time when something else has changed it on the
    // screen, and touches neither shape nor owner.
    if (id == kReshowCursor) {
        showCursorNow();
        return true;
    }
    if (id == cursor && owner == cursorOwner && !cursorObject)
        return true;
    if (cursorObject) {
        cursorObject->release();
        cursorObject = nullptr;
    }
    cursor = id;
    // The plain shape belongs to nobody, so viewRemoved and the mouse-over code have nothing to
    // reset for it.
    cursorOwner = id ? owner : nullptr;
    showCursorNow();
    return true;
}

void UController::setWaitCursor(bool state)
{
    if (state == waitCursor)
        return;
    waitCursor = state;
    showCursorNow();
}

// ---- timers and idle views ---------------------------------------------------------------------

void UController::timerProc(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t)
{
    if (!instance)
        return;
    // Timer ids are never reused while a message for them may wait, so a stale message finds no timer.
    for (UTimer* t : instance->timers)
        if (t->nativeId == id) {
            // Leaves right after the call, because the target may have started or stopped timers
            // and the loop over the list could not go on.
            instance->onTimer(t);
            return;
        }
}

UTimer* UController::startTimer(CmObject* target, int32_t tag, int32_t interval)
{
    auto* t = new UTimer(target, tag, interval);
    // An interval of zero or less becomes 1 ms.
    t->nativeId = platform::setTimer(nullptr, 0, uint32_t(std::max(interval, 1)), &UController::timerProc);
    // The controller keeps the timer's reference; stopTimer gives it back, so the caller's pointer
    // is not to be used after that.
    timers.push_back(t);
    return t;
}

void UController::stopTimer(UTimer* timer)
{
    // The pointer is only compared, never followed, so null and a timer stopped before are
    // ignored.
    auto it = std::find(timers.begin(), timers.end(), timer);
    if (!timer || it == timers.end())
        return;
    timers.erase(it);
    if (timer->nativeId)
        platform::killTimer(nullptr, timer->nativeId);
    timer->release();
}

void UTimer::stop(UTimer* timer)
{
    if (UController* controller = UController::getInstance())
        controller->stopTimer(timer);
}

void UTimer::stopHeld(UTimer*& held)
{
    if (!held)
        return;
    UTimer* running = held;
    // The holder is cleared before the timer stops, so code that runs during the stop finds no
    // timer there and does not stop it again.
    held = nullptr;
    stop(running);
}

void UController::onTimer(UTimer* timer)
{
    // The timer may have been stopped between the message and this call.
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
// ---- start-up and the frame window ---------------------------------------------------

namespace {

std::string placementKey()
{
    // Built from both names at each call. They must be set before startup and stay the same until
    // shutdown, or the placement is written under another key than it is read from.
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
    // Five 32-bit numbers make 20 bytes; a value of another size is refused and not read in part.
    if (platform::Registry::queryValue(key, "Framewindow", &type, data, &bytes) != 0 || bytes != 20)
        return false;
    int32_t v[5];
    // Put together byte by byte, lowest first, so the stored form does not depend on the machine's
    // byte order.
    for (int i = 0; i < 5; ++i)
        v[i] = int32_t(uint32_t(data[i * 4]) | uint32_t(data[i * 4 + 1]) << 8 | uint32_t(data[i * 4 + 2]) << 16 |
                       uint32_t(data[i * 4 + 3]) << 24);
    maximized = v[0] != 0;
    // Stored are position and size, wanted are edges: 100, 50, 800, 600 becomes {100, 50, 900,
    // 650}.
    rect = {v[1], v[2], v[1] + v[3], v[2] + v[4]};
    return true;
}

// The steps build on each other: folders and class names first, then the window classes, the
// frame, the claim to be the only instance, and the timer. Any failure sets startFailed, so that
// shutdown stores no placement.
bool UController::startup(const char* commandLine)
{
    UApplication* application = UApplication::getInstance();
    initSystemFolders(application ? application->getDisplayName().text() : nullptr);
    frameClass = std::string(getApplicationName().text()) + "FrameWindowClass";
    bool registered = platform::registerClass({frameClass, &UController::frameWindowProc, 0, 0xFFFFFFFF});
    if (registered) {
        // Classes that exist already are left as they are. Only the first name in the list gets
        // the document window procedure.
        for (const char* name : kWindowClassNames)
            if (!platform::isClassRegistered(name) &&
                !platform::registerClass({name, name == kWindowClassNames[0] ? getDocWindowProc() : &UWindow::windowProc,
                                          0, 0xFFFFFFFF})) {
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
            // The screen is inset so that a frame with no more than a sliver in view counts as
            // lost. It then keeps its size but moves to the corner: {2000, 100, 2800, 700} becomes
            // {0, 0, 800, 600}.
            screen.inset(50);
            URect r = FTypes::fromNative(stored);
            rect = r.intersects(screen) ? stored
                                        : platform::IRect{0, 0, stored.right - stored.left, stored.bottom - stored.top};
        }
    }
    // A plug-in's GUI shows no frame of its own: its frame only carries the timer.
    frameWindow = platform::createWindow(frameClass, getApplicationName().text(),
                                         platform::WS_CLIPCHILDREN | platform::WS_CAPTION | platform::WS_THICKFRAME,
                                         0, rect, mode == 3 ? platform::kMessageOnly : nullptr, this);
    if (!frameWindow) {
        startFailed = true;
        return false;
    }
    if (mode != 3) {
        // One stand-alone program per user session: a running one takes our command line.
        uintptr_t other = 0;
        if (!platform::claimInstance(frameClass, frameWindow, other)) {
            // True only when the running program really got the command line, which lets the
            // caller tell a hand-over from a plain failure.
            handedOverFlag = platform::sendToInstance(other, kHandOverMessage, commandLine ? commandLine : "");
            platform::destroyWindow(frameWindow);
            // The frame was needed just to make the claim; without it shutdown has nothing left to
            // destroy.
            frameWindow = nullptr;
            startFailed = true;
            return false;
        }
    }
    // A plug-in's host pass runs the idle step itself right after its pump:
    // the timer drives the loops of ours that wait for messages.
    if (mode == kHostedMode)
        platform::setOwnLoopsTimer(frameWindow, 1, 10);
    else
        platform::setTimer(frameWindow, 1, 10);
    // A program with a frame of its own shows it now, unless it waits for its skin.
    if (mode == kFrameMode && !(application && application->getShowFrame())) {
        // The placement was read before the frame was created, so the maximized state can be
        // applied with the first showing.
        platform::showWindow(frameWindow, frameMaximized ? platform::SW_SHOWMAXIMIZED : platform::SW_SHOWNORMAL);
        platform::updateWindow(frameWindow);
    }
    // Files dropped on the frame go to the desktop.
    if (mode == kFrameMode && desktop)
        desktop->registerDropTarget(frameWindow);
    return true;
}

// For a program whose frame waited for its skin. Only the maximized state is read again, since the
// frame was created at its stored place already; with nothing stored it opens maximized.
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
    // A start that failed, a second instance for one, must not overwrite the placement of the
    // program that is running.
    if (!startFailed && mode != 3 && frameWindow) {
        // A maximized or minimized frame stores the rectangle it would be restored to, so the
        // normal size is not lost.
        bool maximized = platform::isMaximized(frameWindow);
        platform::IRect r = maximized || platform::isMinimized(frameWindow) ? platform::getRestoredRect(frameWindow)
                                                                             : platform::getWindowRect(frameWindow);
        int32_t v[5] = {maximized ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top};
        uint8_t data[20];
        // Writes the byte order that readFramePlacement expects: the number 258 is stored as 2, 1,
        // 0, 0.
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
        // Cleared before the call, so what runs while the window is destroyed does not use it any
        // more.
        frameWindow = nullptr;
        platform::destroyWindow(f);
    }
    // In mode 3 the classes stay registered, since other GUIs in the same process may have windows
    // of them.
    if (!frameClass.empty() && mode != 3) {
        platform::unregisterClass(frameClass);
        for (const char* name : kWindowClassNames)
            platform::unregisterClass(name);
    }
    return true;
}

namespace {

// The owner-drawn entries of native menus are measured and drawn by the menu
// scheme (the default scheme when there is none); the entry carries its menu item.
platform::LResult ownerDrawnMenuItem(uint32_t message, platform::LParam lParam)
{
    UScheme* scheme = UScheme::getMenu() ? UScheme::getMenu() : UScheme::getDefault();
    // 0 tells the window system that the entry was not handled.
    if (!scheme || !lParam)
        return 0;
    if (message == platform::WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<platform::MeasureItem*>(lParam);
        auto* item = reinterpret_cast<UMenuItem*>(measure->data);
        if (!item)
            return 0;
        UPoint size;
        scheme->measureMenuItem(*item, size);
        measure->width = size.x;
        measure->height = size.y;
        return 1;
    }
    auto* draw = reinterpret_cast<platform::DrawItem*>(lParam);
    auto* item = reinterpret_cast<UMenuItem*>(draw->data);
    // An entry without an item or a device has nothing to draw with.
    if (!item || !draw->dc)
        return 0;
    // The scheme has state bits of its own, so the native ones are translated one by one and may
    // be combined.
    int32_t state = 0;
    if (draw->state & platform::ODS_CHECKED)
        state |= UScheme::kMenuChecked;
    if (draw->state & platform::ODS_DEFAULT)
        state |= UScheme::kMenuDefault;
    if (draw->state & platform::ODS_DISABLED)
        state |= UScheme::kMenuDisabled;
    if (draw->state & platform::ODS_GRAYED)
        state |= UScheme::kMenuGrayed;
    if (draw->state & platform::ODS_SELECTED)
        state |= UScheme::kMenuSelected;
    auto* screen = new UScreen(nullptr, draw->dc);
    {
        // The inner block ends the drawing port before the screen it draws on is released.
        const URect r(draw->rect.left, draw->rect.top, draw->rect.right, draw->rect.bottom);
        UDrawPort port(screen, r);
        scheme->drawMenuItem(*item, port, r, state);
    }
    screen->release();
    return 1;
}

} // namespace

void UController::setMenuBar(UMenuBar* bar)
{
    if (menuBar == bar)
        return;
    // A new bar takes the old one's place at once; the first waits for the loop's start.
    const bool replacing = menuBar != nullptr;
    // The former bar leaves the native menus before the new one is attached, so the frame never
    // carries both.
    if (menuBar)
        menuBar->detachNative();
    menuBar = bar;
    if (menuBar && replacing && frameWindow)
        menuBar->attach(nullptr);
}

void UController::queueMenuTidy(UMenuBar* bar)
{
    if (!bar)
        bar = menuBar;
    // The pending flag keeps a bar from being queued twice, however many changes one message
    // makes.
    if (!bar || (bar->getFlags() & UMenuBar::kTidyPending))
        return;
    bar->setFlag(UMenuBar::kTidyPending, true);
    // Held while it waits in the queue; tidyQueuedMenus or the destructor gives the reference
    // back.
    bar->addRef();
    tidyQueue.push_back(bar);
}

void UController::tidyQueuedMenus()
{
    while (!tidyQueue.empty()) {
        UMenuBar* bar = tidyQueue.front();
        // Taken out before it is tidied, so a bar queued during the call does not disturb the one
        // at hand; the loop then reaches that one too.
        tidyQueue.erase(tidyQueue.begin());
        bar->tidy();
        bar->release();
    }
}

TESSEL_IDLE_PATH platform::LResult UController::frameWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                               platform::LParam lParam)
{
    using namespace platform;
    // May be null, since messages also come before a controller exists and after it is gone; each
    // use below tests it.
    UController* c = instance;
    if (c && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)) {
        // Starts from the current message for its time and position and then takes this call's own
        // window and parameters, which differ when a message is sent directly.
        Message m = currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        if (c->handleKeyMessage(m))
            return 0;
    }
    switch (message) {
    case WM_CREATE:
        if (c && c->mode == kFrameMode && !c->clientWindow) {
            ClientCreateStruct create; // no window menu, first child identifier 0
            // Only a program with a frame of its own gets the client window that holds its
            // document windows. Its procedure is replaced so that keys and the background come to
            // us first.
            c->clientWindow = createWindow("MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                           getClientRect(hwnd), hwnd, &create);
            if (c->clientWindow)
                c->clientFormerProc = setWindowProc(c->clientWindow, &UController::clientWindowProc);
        }
        break;
    case WM_TIMER:
        if (c && wParam == 1) {
            // Counted so that getMessagesRun can leave these ticks out.
            ++c->idleTimerMessages;
            // A plug-in's timer fires inside a host's call (its idle's pump,
            // or a loop of ours it waits for): a step that ran a moment ago
            // skips this one, where the throttle would hold the host waiting.
            if (c->mode == kHostedMode)
                c->onHostIdle();
            else
                c->onIdle(true);
        }
        return 0;
    case WM_MOUSEACTIVATE:
        // A click on the frame during a modal loop brings the dialog back up and is itself
        // swallowed. A non-blocking modal window is left out, as processMessage filters the mouse
        // for it.
        if (c && c->desktop->getModalWindow() && !c->modalWindow) {
            if (UWindow* modal = c->desktop->getModalWindow(); modal->getHandle())
                platform::setActiveWindow(modal->getHandle());
            return MA_NOACTIVATEANDEAT;
        }
        break;
    case WM_SIZE:
        // The application's activation follows its frame.
        if (c && wParam == SIZE_MINIMIZED && c->applicationActive)
            c->setApplicationActive(false);
        else if (c && wParam != SIZE_MINIMIZED && !c->applicationActive)
            c->setApplicationActive(true);
        break;
    case WM_CLOSE:
        // Just a request: run still asks the application and every window before the program ends.
        if (c && c->mode != 3)
            c->quit = true; // the frame is not destroyed here
        return 1;
    case WM_SYSCOLORCHANGE:
        UScheme::systemColorsChanged();
        break;
    case platform::WM_MEASUREITEM:
    case platform::WM_DRAWITEM:
        return ownerDrawnMenuItem(message, lParam);
    case platform::WM_COMMAND:
        // A command that the menu bar does not know falls through to the default procedure.
        if (c && c->menuBar && c->menuBar->onCommand(intptr_t(lParam), int32_t(wParam & 0xFFFF)))
            return 0;
        break;
    case platform::WM_MENUSELECT:
        // A highlighted title brings its menu's entries up to date before it opens.
        if (c && c->menuBar && lParam && ((wParam >> 16) & platform::MF_POPUP)) {
            // The low word is the position of the highlighted title in its menu; only an entry
            // that has a submenu is passed on.
            platform::MenuItemInfo info;
            auto* menu = reinterpret_cast<platform::MenuHandle>(lParam);
            if (platform::getMenuItemInfo(menu, int32_t(wParam & 0xFFFF), info) && info.subMenu)
                c->menuBar->onMenuSelect(menu, info.subMenu);
        }
        return 0;
    case WM_DESTROY:
        // Undoes the drop registration made in startup.
        platform::revokeDragDrop(hwnd);
        if (c && c->mode != 3)
            postQuitMessage(0);
        break;
    case kHandOverMessage: {
        // The command line travels as a global atom whose number is in wParam; more than 512 bytes
        // are cut off.
        std::string line = globalGetAtomName(uint32_t(wParam));
        if (line.size() > 512)
            line.resize(512);
        // The application object hears of the second start; without one the main object does.
        CmObject* receiver = UApplication::getInstance() ? UApplication::getInstance() : (c ? c->mainObject : nullptr);
        // An empty command line opens nothing, but the running program still
        // hears of the second start: it comes to the front.
        if (receiver) {
            FMessage handOver("AppStartedTwice");
            handOver.setStringAttribute("CommandLine", line.c_str());
            receiver->notify(handOver);
        }
        return 0;
    }
    default:
        break;
    }
    // The frame's default procedure needs the client window, which may be gone already during
    // destruction.
    return defFrameProc(hwnd, c && isWindow(c->clientWindow) ? c->clientWindow : nullptr, message, wParam, lParam);
}

platform::LResult UController::clientWindowProc(platform::WindowHandle hwnd, uint32_t message,
                                                platform::WParam wParam, platform::LParam lParam)
{
    using namespace platform;
    UController* c = instance;
    if (c && (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP)) {
        Message m = currentMessage();
        m.window = hwnd, m.message = message, m.wParam = wParam, m.lParam = lParam;
        if (c->handleKeyMessage(m))
            return 0;
    }
    // Fetched before the members are cleared below, so the last message of the window still
    // reaches its former procedure.
    WindowProc former = c && c->clientWindow == hwnd && c->clientFormerProc ? c->clientFormerProc : nullptr;
    if (c && message == WM_ERASEBKGND && c->hasClientBackground && wParam) {
        // The chosen colour stands in for the workspace colour.
        auto* dc = reinterpret_cast<DeviceContext*>(wParam);
        dc->fillRect(getClientRect(hwnd), Brush{BrushStyle::Solid, c->clientBackground});
        // 1 says that the background is done, so the former procedure does not paint its own
        // colour over it.
        return 1;
    }
    if (message == WM_NCDESTROY && c && c->clientWindow == hwnd) {
        // The handle is dead after this message; with the member cleared, a later repaint request
        // is not sent to it.
        c->clientWindow = nullptr;
        c->clientFormerProc = nullptr;
    }
    return former ? callWindowProc(former, hwnd, message, wParam, lParam) : defWindowProc(hwnd, message, wParam, lParam);
}

bool UController::setClientBackground(const UColor& color)
{
    if (mode != kFrameMode)
        return false;
    // Only the 24 colour bits are kept. A separate flag says that a colour is set, since 0 (black)
    // is a valid choice.
    clientBackground = color.getColorRef() & 0xFFFFFF;
    hasClientBackground = true;
    if (clientWindow)
        platform::invalidateRect(clientWindow, nullptr, true);
    return true;
}

void UController::clearClientBackground()
{
    // The erase message goes to the former procedure again, which paints the workspace colour.
    hasClientBackground = false;
    if (clientWindow)
        platform::invalidateRect(clientWindow, nullptr, true);
}

namespace {
platform::WindowProc docWindowProc = nullptr;
}

// Has to be called before startup, which registers the document window class with the procedure
// known at that moment.
void UController::setDocWindowProc(platform::WindowProc proc) { docWindowProc = proc; }

platform::WindowProc UController::getDocWindowProc() { return docWindowProc ? docWindowProc : &UWindow::windowProc; }

