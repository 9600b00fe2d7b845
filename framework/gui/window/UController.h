#pragma once
// The GUI controller's system helpers that need no window: the system
// version, user and computer names, shell folders, the standard folders and
// names of the process, and the texts of modifier keys.

#include "framework/core/FString.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FThread.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/IGuiServices.h"
#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"

class FMessage;
class FStringIDAttribute;
class FNPath;
class UColor;
class UCursor;
class UView;
class UWindow;
class UDesktop;
class UMenuBar;
class IWindowTracker;

// A controller timer: its target gets the message "Timer" with "Timer" = the timer.
class UTimer : public CmObject
{
    CM_DECLARE_CLASS(UTimer, CmObject)
public:
    UTimer(CmObject* target, int32_t tag, int32_t interval) : target(target), tag(tag), interval(interval) {}
    UTimer(const UTimer& other) : CmObject(other), target(other.target), tag(other.tag), interval(other.interval) {}
    CmObject* getTarget() const { return target; }
    int32_t getTag() const { return tag; }
    int32_t getInterval() const { return interval; }
    // Runs while a native timer was granted.
    bool isRunning() const { return nativeId != 0; }
    // Hands the timer back to the controller; the caller's pointer is dead after it.
    static void stop(UTimer* timer);
    // Stops the timer an object holds, if any; the holder's pointer is cleared
    // first, so that nothing told while it stops sees a dead timer.
    static void stopHeld(UTimer*& held);
    uintptr_t nativeId = 0;

private:
    CmObject* target;
    int32_t tag;
    int32_t interval;
};

// Called in every idle step.
class IIdleHandler
{
public:
    virtual void onIdle() = 0;

protected:
    ~IIdleHandler() = default;
};

// Asked first with every key event; answers true when it consumed the key.
class IKeyHook
{
public:
    virtual bool onKeyDown(UKeyCode key) = 0;
    virtual bool onKeyUp(UKeyCode key) = 0;

protected:
    ~IKeyHook() = default;
};

// Modifier bits of keys and mouse events.
inline constexpr int32_t kModifierShift = 1;
inline constexpr int32_t kModifierAlt = 2;
inline constexpr int32_t kModifierCtrl = 4;
inline constexpr int32_t kModifierMeta = 8;

class UController : public IGuiServices2
{
public:
    // Modes: 0 frame, 1 separate windows, 3 hosted (the host runs the loop).
    enum Mode : int32_t { kFrameMode = 0, kWindowMode = 1, kHostedMode = 3 };
    // The double-click state: not yet decided, single, double.
    enum : int32_t { kClickUndecided = -1, kSingleClick = 1, kDoubleClick = 2 };

    explicit UController(int32_t mode = 1);
    virtual ~UController();
    UController(const UController&) = delete;
    UController& operator=(const UController&) = delete;
    static UController* getInstance();
    // The services: both identifiers answer this interface; references count nothing.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    IGuiServices2* getServices() { return this; }
    int32_t getMode() const { return mode; }
    // The start-up failed (another instance runs, or the window classes could not be made).
    static bool didStartFail();
    // The start-up found the program running and handed it our command line.
    static bool didHandOver();

    // The loop. An exception out of a handler abandons its message with an
    // alert (headless: on stderr) and the loop goes on.
    bool run(CmObject* mainObject);
    bool processMessage();
    bool processPendingMessage();
    void flushMessages();
    void dispatchPaintMessages();
    void setFlushSuppressed(bool state) { flushSuppressed = state; }
    bool hasPendingInput();
    void requestQuit() { quit = true; }
    bool isQuitting() const override { return quit; }
    bool isEnding() const { return ending; }
    CmObject* getMainObject() const { return mainObject; }
    void setMainObject(CmObject* object) { mainObject = object; }
    bool onIdle(bool throttle);
    // A host's editor idle: the idle pass when its time has come (from 5 ms
    // before it, every pass scheduled 10 ms after the previous one); false
    // when it was not due.
    bool onHostIdle();
    bool yield() override;
    // Milliseconds of the last message that was not a timer message.
    uint32_t getCachedTicks();
    // How many window messages ran so far, the idle timer's own apart: a
    // reader that saw the same count twice knows no input, command or other
    // timer ran in between.
    uint64_t getMessagesRun() const;

    // Modal loops nest on one flag; the non-blocking modal state holds one window.
    bool runModal(UWindow* window);
    void stopModal(UWindow* window);
    // Every running modal loop ends, innermost first (a host closing the
    // window they belong to); loops opened before the outermost one has
    // ended end at once.
    void stopAllModalLoops();
    bool isModal() const override { return modalLoop || modalWindow; }
    tresult beginProgress(const char* text) override;
    // The controls layer makes the progress dialogs: a shown-to-be window
    // with a reference for the caller, cancelled through the byte.
    using ProgressDialogMaker = UWindow* (*)(const char* title, uint8_t* cancelFlag);
    static void setProgressDialogMaker(ProgressDialogMaker maker);
    UWindow* getProgressWindow() const { return progressWindow; }
    tresult beginModalWindow(FUnknown* window) override;
    tresult endModalWindow() override;
    bool isInModalLoop() const { return modalLoop; }
    void beginModal(UWindow* window);
    void endModal(UWindow* window);
    UWindow* getModalWindow() const { return modalWindow; }
    // Calls handed over from other threads are taken only while the GUI
    // thread runs a loop that delivers posted messages: the program's loop, a
    // modal loop, or a host pumping an open editor (which brackets that time
    // with these calls). When the last such loop ends, and when the
    // controller goes, the stop hook answers whatever still waits.
    void beginDelivering();
    void endDelivering();
    static bool isDelivering();
    static void setDeliveryStopHook(void (*hook)());
    // Open modal states (an owner a modal window disabled): while one is open
    // inside a host, switching applications leaves the floating panels as they are.
    static void countModalState(int32_t delta);
    static int32_t getModalStateCount();
    bool isFrameDisabled() const { return frameDisabled; }

    // Keys.
    static bool translateKey(platform::LParam data, int32_t virtualKey, uint8_t& character, uint8_t& code);
    // The virtual key that gives the key event (its code first, else its character); 0 for none.
    static int32_t virtualKeyOf(const UKeyCode& key);
    bool onKeyDown(const UKeyCode& key);
    bool onKeyUp(const UKeyCode& key);
    bool handleKeyMessage(const platform::Message& message);
    bool handleFocusKeys(const UKeyCode& key);
    bool moveFocus(bool forward, bool controlsOnly);
    // The modifiers held now (tracking loops, drags).
    int32_t updateModifiers();
    // The modifiers as they were when the message being handled was made (a
    // press, a key): what is held now may have changed since.
    int32_t takeMessageModifiers();
    int32_t getModifiers() const override { return modifiers; }
    bool isEscapePressed() override;
    void setModifiers(int32_t m) { modifiers = m; }
    void setModifier(int32_t bits, bool state) { modifiers = state ? (modifiers | bits) : (modifiers & ~bits); }
    void setKeyHook(IKeyHook* hook) { keyHook = hook; }
    IKeyHook* getKeyHook() const { return keyHook; }
    // The application framework's key commands: asked with a key press in the
    // main object's turn, after the main object's own shortcuts, so focus
    // views and menus see their keys first.
    static void setKeyCommandHook(IKeyHook* hook);
    // Waits while the event's key is held, swallowing its auto-repeats; false when no held key gives it.
    bool waitKeyRelease(const UKeyCode& key);

    // Focus, capture, windows.
    UView* setFocusView(UView* view);
    UView* getFocusView() const { return focusView; }
    void releaseFocus();
    void restoreFocus();
    void setCaptureView(UView* view);
    UView* getCaptureView() const { return captureView; }
    void releaseCaptureView(UWindow* window = nullptr);
    void viewRemoved(UView* view);
    void activateWindow(UWindow* window);
    void setActiveWindow(UWindow* window, bool state);
    UWindow* getActiveWindow() const { return activeWindow; }
    void windowDestroyed(UWindow* window);
    void setApplicationActive(bool state);
    bool isApplicationActive() const override { return applicationActive; }

    // Windows and planes.
    UDesktop* getDesktop() const { return desktop; }
    void addDocWindow(UWindow* window);
    void addDialog(UWindow* window) { addDocWindow(window); }
    void addPanel(UWindow* window);
    void addFullScreenWindow(UWindow* window);
    void addPopupWindow(UWindow* window);
    void removeWindow(UWindow* window);
    void bringWindowToFront(UWindow* window);
    bool isWindowInFront(UWindow* window) const;
    // Released in the next idle step; any thread.
    void releaseLater(CmObject* object);

    // Mouse.
    static int32_t getLastMouseButtons();
    static void setLastMouseButtons(int32_t buttons);
    static UPoint getLastClickPosition();
    static void setLastClickPosition(const UPoint& screen);
    // Forgets the press judged last: the next press is a first click.
    static void resetDoubleClick();
    // Judges the press being dispatched against the one before it, at once:
    // the second of two presses of the same button in the same window,
    // within the double-click time and 3 pixels, is a double click (a third
    // starts anew). The first click acts without waiting for a second.
    static void judgePress();
    int32_t getMouseButtonsNow() const;
    int32_t getMouseButtons() const { return getMouseButtonsNow(); }
    void getMousePosition(UPoint& screen) const;
    void getLastMousePosition(UPoint& out) const { out = lastCursorPosition; }
    void setCursorPos(const UPoint& screen);
    bool updateMouseOver(const UPoint& screen);
    // Answers the former state; switching it off evaluates the view under the cursor again.
    bool suspendMouseOver(bool state);
    // While set, the mouse wheel reaches only this window (a popup's own loop).
    void setWheelWindow(UWindow* window) { wheelWindow = window; }
    UWindow* getWheelWindow() const { return wheelWindow; }
    bool isTracking() const { return tracking; }
    // Set by a pop-up menu for as long as it runs.
    void setMenuTracking(bool state) { menuTracking = state; }
    bool isMenuTracking() const { return menuTracking; }
    UView* getMouseOverView() const { return mouseOverView; }
    bool isDoubleClick() override;
    bool waitForDrag() override;
    // The process-wide window tracker (not counted: its maker sets it, its destructor clears it).
    void setWindowTracker(IWindowTracker* tracker) { windowTracker = tracker; }
    IWindowTracker* getWindowTracker() const { return windowTracker; }
    void setDragDelay(uint32_t ms) { dragDelay = ms; }
    uint32_t getDragDelay() const { return dragDelay; }
    bool dispatchMouseDownAt(const UPoint& screen);
    bool dispatchMouseUpAt(const UPoint& screen);
    // The first change remembers the state found, which the controller gives back when it goes.
    void setScreenSaverActive(bool state);
    bool areTooltipsEnabled() const { return tooltipsEnabled; }
    void setTooltipsEnabled(bool state) { tooltipsEnabled = state; }

    // Cursors by identifier (0 the arrow); kReshowCursor shows the recorded one again.
    // While the desktop owns the cursor, others with an owner are refused.
    static constexpr int32_t kReshowCursor = -1;
    bool setCursor(int32_t cursor, const void* owner = nullptr);
    // Takes over one reference on the cursor and shows its handle (a cursor
    // without handle leaves the screen as it is; no cursor shows the arrow).
    bool setCursor(UCursor* cursor, const void* owner);
    UCursor* getCursorObject() const { return cursorObject; }
    int32_t getCursor() const { return cursor; }
    void setWaitCursor(bool state) override;
    bool isWaitCursor() const override { return waitCursor; }
    void showCursor(bool state) override;

    // Start-up: window classes, the instance check, the frame window and its
    // 10 ms idle timer. False when another instance of a stand-alone program
    // runs (it was handed the command line) or the classes cannot be made.
    bool startup(const char* commandLine = "");
    bool shutdown();
    bool showFrameWindow();
    platform::WindowHandle getFrameWindowHandle() const { return frameWindow; }
    // The main menu bar, taking over the caller's reference: shown on the frame
    // window while the loop runs, offered the keys no window took, told of the
    // frame's menu commands. A bar replaced is detached and handed back to the
    // caller; the one left at the end is released with the controller.
    void setMenuBar(UMenuBar* bar);
    UMenuBar* getMenuBar() const { return menuBar; }
    // The bar (null: the main bar) is tidied once after the current message.
    void queueMenuTidy(UMenuBar* bar = nullptr);
    static constexpr uint32_t kHandOverMessage = platform::WM_USER + 42;
    static constexpr const char* kWindowClassNames[5] = {"QuillmarkDocWindowClass", "QuillmarkFullScreenWindowClass",
                                                         "QuillmarkPanelWindowClass", "QuillmarkPopupWindowClass",
                                                         "QuillmarkModalWindowClass"};
    static platform::LResult frameWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam);
    // Frame mode: the multiple-document client area that holds the document windows.
    platform::WindowHandle getClientWindowHandle() const { return clientWindow; }
    static platform::LResult clientWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                              platform::LParam lParam);
    // Frame mode only (false otherwise): the client area's background colour instead of the system's.
    bool setClientBackground(const UColor& color);
    void clearClientBackground();
    // The procedure of the document-window class, installed at start-up by the
    // controls that define document windows; the plain window procedure until then.
    static void setDocWindowProc(platform::WindowProc proc);
    static platform::WindowProc getDocWindowProc();
    // The program's command line as its entry received it (null in the plug-in).
    static void setCommandLine(const char* text);
    static const char* getCommandLine();

    // Timers and idle.
    UTimer* startTimer(CmObject* target, int32_t tag, int32_t interval);
    void stopTimer(UTimer* timer);
    void onTimer(UTimer* timer);
    void addIdleView(UView* view);
    void removeIdleView(UView* view);
    // Set while the idle receivers and handlers are being called.
    bool isInIdleDispatch() const { return inIdleDispatch; }
    // Any thread.
    void addIdleReceiver(CmObject* object);
    void removeIdleReceiver(CmObject* object);
    int32_t addIdleHandler(IIdleHandler* handler) override;
    int32_t removeIdleHandler(IIdleHandler* handler) override;
    // Answers the former idle-busy state.
    bool setInProgress(bool state);

    // Messages: "Notification" with "Text" shows an alert; "triggerMouseMove" evaluates mouse-over again.
    int32_t notify(FMessage& message);
    static void postNotification(CmObject* receiver, const char* text);

    // Version codes; this platform answers the code of every newer system.
    static constexpr int32_t kSystemVersionNewest = 8;

    static int32_t getSystemVersion();
    // False when the system cannot tell.
    static bool getUserName(FString& out);
    static bool getComputerName(FString& out);
    // The current user's "Shell Folders" registry value of that name as a new
    // path (the caller owns it); null when missing or empty.
    static FNPath* getShellFolder(const char* valueName);

    // Process-wide values, filled at start-up (or on first use).
    static const FString& getModulePath();
    static const FString& getModuleName();
    static const FString& getSystemFolder();
    static const FString& getTempFolder();
    static const FString& getApplicationDataFolder();
    static const FString& getCompanyName();
    static const FString& getApplicationName();
    // 1 the module, 2 the system folder, 3 the temporary folder, 4 the
    // application-data folder, as a new path the caller owns; null otherwise.
    static FNPath* newFolderPath(int32_t type);
    // Folders already derived at start-up keep their value.
    static void setCompanyName(const char* name);
    static void setApplicationName(const char* name);
    // Fills the standard folders and names of the process; the application
    // data go to the per-user folder, in a folder named after the display name.
    static void initSystemFolders(const char* displayName = nullptr);

    // "Shift+Ctrl+Alt+Meta" for the bits set, in that order; the text lives
    // in one process-wide string that the next call replaces.
    static const char* getModifierText(int32_t modifiers);
    // Substring tests: "Shift"; "Alt" or "Option"; "Ctrl" or "Command";
    // "Meta" or "Control".
    static int32_t parseModifiers(const char* text);
    // The calling thread's last system error, titled "Error". Without a
    // display, or in non-interactive runs, it is written to stderr.
    static void showLastError();
    static void delay(uint32_t ms);
    void sleep(uint32_t ms) override { platform::sleepMilliseconds(ms); }
    uint32_t getTickCount() override { return platform::tickCount(); }
    static void sleepUntil(uint32_t tick);
    bool isGuiThread() const override;

private:
    static void timerProc(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t);
    void deliverPosted();
    void tidyQueuedMenus();
    // With asIs the text is shown alone, else after a line saying the action stopped.
    void abandonMessage(const char* what, bool asIs = false);
    void activateAfterRemoval();
    void dropMouseOverView(bool restoreCursor);
    void showCursorNow();

    int32_t mode = 1;
    // Made by an application: its end is the application's shut-down.
    bool ofApplication = false;
    bool quit = false;
    bool modalLoop = false;
    bool unwindingModal = false;
    bool applicationActive = true;
    bool tracking = false;
    bool menuTracking = false;
    bool idleBusy = false;
    bool inIdleDispatch = false;
    bool ending = false;
    bool keyOffered = false;
    bool frameDisabled = false;
    bool flushSuppressed = false;
    bool waitCursor = false;
    bool tooltipsEnabled = true;
    bool activateNext = false;
    int32_t removedPlane = -1;
    int32_t modifiers = 0;
    UView* focusView = nullptr;
    UView* previousFocusView = nullptr;
    UView* captureView = nullptr;
    UView* mouseOverView = nullptr;
    IWindowTracker* windowTracker = nullptr;
    const void* edgeCursorWindow = nullptr; // the window whose edge shows the tracker's resize cursor
    UWindow* activeWindow = nullptr;
    UWindow* modalWindow = nullptr;
    UWindow* servicesModalWindow = nullptr; // the window beginModalWindow opened
    UWindow* progressWindow = nullptr;      // the dialog beginProgress opened (also the services' modal window)
    uint8_t progressCanceled = 0;
    bool inProgressStep = false;
    int32_t cursorShowCount = 0;
    CmObject* mainObject = nullptr;
    IKeyHook* keyHook = nullptr;
    std::vector<UTimer*> timers;
    UWindow* wheelWindow = nullptr;
    std::vector<UView*> idleViews;
    FRecursiveLock idleLock{"FRecursiveLock"};
    std::vector<CmObject*> idleReceivers;
    FMessage* idleMessage = nullptr; // the "Idle" of every pass
    FStringIDAttribute* idleTicks = nullptr; // its "CurrentTicks" (one reference)
    std::vector<IIdleHandler*> idleHandlers;
    // Counts the changes of the two lists: a pass in which none came needs no
    // second look at them before each call.
    std::atomic<uint64_t> idleListChanges{0};
    // The copies the outermost pass calls from, kept for the next pass, and
    // the list changes they show.
    std::vector<CmObject*> idleReceiversCopy;
    std::vector<IIdleHandler*> idleHandlersCopy;
    uint64_t idleCopiesOf = ~uint64_t(0);
    FRecursiveLock releaseLock{"FRecursiveLock"};
    std::vector<CmObject*> releaseList;
    std::atomic<bool> releasePending{false}; // set with each entry: an empty list costs no lock
    UPoint lastCursorPosition{-100000, -100000};
    int32_t cursor = 0;
    UCursor* cursorObject = nullptr; // one reference; shown instead of `cursor` when set
    const void* cursorOwner = nullptr;
    uint32_t cachedTicks = 0;
    uint64_t idleTimerMessages = 0;
    uint32_t nextIdleTime = 0;
    uint32_t dragDelay = 0;
    uint32_t guiThread = 0;
    std::vector<UWindow*> modalLoopWindows;
    platform::WindowHandle savedCapture = nullptr;
    UDesktop* desktop = nullptr;
    platform::WindowHandle frameWindow = nullptr;
    UMenuBar* menuBar = nullptr;
    std::vector<UMenuBar*> tidyQueue; // one reference each
    std::string frameClass;
    platform::WindowHandle clientWindow = nullptr;
    platform::WindowProc clientFormerProc = nullptr;
    bool hasClientBackground = false;
    uint32_t clientBackground = 0;
    bool startFailed = false;
    bool frameMaximized = false;
    int32_t screenSaverFound = -1; // -1: never changed; else 0 off, 1 on
    bool readFramePlacement(platform::IRect& rect, bool& maximized);
};
