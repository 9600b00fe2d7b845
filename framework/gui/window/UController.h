#pragma once
// The GUI controller's system helpers that need no window: the system
// version, user and computer names, shell folders, the standard folders and
// names of the process, and the texts of modifier keys.

#include "framework/core/FString.h"

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/window/UKeyCode.h"
#include "platform/gui/Window.h"

class FNPath;
class UView;
class UWindow;
class UDesktop;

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
    uintptr_t nativeId = 0;

private:
    CmObject* target;
    int32_t tag;
    int32_t interval;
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

class UController
{
public:
    // Modes: 0 frame, 1 separate windows, 3 hosted (the host runs the loop).
    explicit UController(int32_t mode = 1);
    ~UController();
    UController(const UController&) = delete;
    UController& operator=(const UController&) = delete;
    static UController* getInstance();
    int32_t getMode() const { return mode; }

    // The loop. A crash inside a handler is not caught: the crash handler logs and ends the process.
    bool run(CmObject* mainObject);
    bool processMessage();
    bool processPendingMessage();
    void requestQuit() { quit = true; }
    bool isQuitting() const { return quit; }
    bool onIdle(bool throttle);
    bool yield();
    bool runModal(UWindow* window);
    void stopModal(UWindow* window);
    bool isModal() const { return modalLoop; }

    // Keys.
    static bool translateKey(platform::LParam data, int32_t virtualKey, uint8_t& character, uint8_t& code);
    bool onKeyDown(const UKeyCode& key);
    bool onKeyUp(const UKeyCode& key);
    bool handleKeyMessage(const platform::Message& message);
    bool handleFocusKeys(const UKeyCode& key);
    int32_t updateModifiers();
    int32_t getModifiers() const { return modifiers; }
    void setKeyHook(IKeyHook* hook) { keyHook = hook; }

    // Focus, capture, windows.
    UView* setFocusView(UView* view);
    UView* getFocusView() const { return focusView; }
    void setCaptureView(UView* view) { captureView = view; }
    UView* getCaptureView() const { return captureView; }
    void releaseCaptureView() { captureView = nullptr; }
    void viewRemoved(UView* view);
    void activateWindow(UWindow* window);
    void setActiveWindow(UWindow* window, bool state);
    UWindow* getActiveWindow() const { return activeWindow; }
    void windowDestroyed(UWindow* window);
    static int32_t getLastMouseButtons();
    static void setLastMouseButtons(int32_t buttons);
    int32_t getMouseButtonsNow() const;

    // Start-up: window classes, the instance check, the frame window and its
    // 10 ms idle timer. False when another instance of a stand-alone program
    // runs (it was handed the command line) or the classes cannot be made.
    bool startup(const char* commandLine = "");
    bool shutdown();
    bool showFrameWindow();
    platform::WindowHandle getFrameWindowHandle() const { return frameWindow; }
    static constexpr uint32_t kHandOverMessage = platform::WM_USER + 42;
    static constexpr const char* kWindowClassNames[5] = {"QuillmarkDocWindowClass", "QuillmarkFullScreenWindowClass",
                                                         "QuillmarkPanelWindowClass", "QuillmarkPopupWindowClass",
                                                         "QuillmarkModalWindowClass"};
    static platform::LResult frameWindowProc(platform::WindowHandle hwnd, uint32_t message, platform::WParam wParam,
                                             platform::LParam lParam);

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

    // Timers and idle.
    UTimer* startTimer(CmObject* target, int32_t tag, int32_t interval);
    void stopTimer(UTimer* timer);
    void onTimer(UTimer* timer);
    void addIdleView(UView* view);
    void removeIdleView(UView* view);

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
    // Fills the standard folders and names of the process.
    static void initSystemFolders();

    // "Shift+Ctrl+Alt+Meta" for the bits set, in that order; the text lives
    // in one process-wide string that the next call replaces.
    static const char* getModifierText(int32_t modifiers);
    // Substring tests: "Shift"; "Alt" or "Option"; "Ctrl" or "Command";
    // "Meta" or "Control".
    static int32_t parseModifiers(const char* text);
    // The calling thread's last system error, titled "Error". Without a
    // display, or in non-interactive runs, it is written to stderr.
    static void showLastError();

private:
    static void timerProc(platform::WindowHandle, uint32_t, uintptr_t id, uint32_t);

    int32_t mode = 1;
    bool quit = false;
    bool modalLoop = false;
    bool idleBusy = false;
    int32_t modifiers = 0;
    UView* focusView = nullptr;
    UView* captureView = nullptr;
    UWindow* activeWindow = nullptr;
    CmObject* mainObject = nullptr;
    IKeyHook* keyHook = nullptr;
    std::vector<UTimer*> timers;
    std::vector<UView*> idleViews;
    UDesktop* desktop = nullptr;
    platform::WindowHandle frameWindow = nullptr;
    std::string frameClass;
    bool startFailed = false;
    bool frameMaximized = false;
    bool readFramePlacement(platform::IRect& rect, bool& maximized);
};
