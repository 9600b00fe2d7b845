#pragma once
// The window system: top-level X windows with one backing store each, our own
// child windows living inside them, window classes and procedures, a message
// queue per GUI thread, paint and invalidation, timers, input and its state,
// capture, focus and activation in the order the framework expects.
//
// Everything here runs on the thread that made the windows (the GUI thread),
// except wakeUp() and postMessage(), which any thread may call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/Bitmap.h"
#include "platform/draw/Cursor.h"
#include "platform/draw/DeviceContext.h"
#include "platform/draw/Region.h"

namespace platform {

struct WindowObject;
using WindowHandle = WindowObject*;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(WindowHandle, uint32_t message, WParam, LParam);

// Message codes, named and numbered as the framework knows them.
inline constexpr uint32_t WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                          WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                          WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
                          WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_SETCURSOR = 0x0020,
                          WM_MOUSEACTIVATE = 0x0021, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
                          WM_NCACTIVATE = 0x0086, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                          WM_DEADCHAR = 0x0103, WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
                          WM_KEYFIRST = 0x0100, WM_KEYLAST = 0x0109, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200,
                          WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
                          WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
                          WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
                          WM_MOUSEWHEEL = 0x020A, WM_MOUSEFIRST = 0x0200, WM_MOUSELAST = 0x020A,
                          WM_CAPTURECHANGED = 0x0215, WM_PARENTNOTIFY = 0x0210, WM_SIZING = 0x0214, WM_ENTERSIZEMOVE = 0x0231,
                          WM_EXITSIZEMOVE = 0x0232, WM_SYSCOMMAND = 0x0112, WM_USER = 0x0400;
// Non-client area: a child window with a border or sizing frame has one too.
// WM_NCCALCSIZE: lParam points to the outer rectangle (parent client coordinates),
// which the procedure turns into the client rectangle.
inline constexpr uint32_t WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
                          WM_NCLBUTTONDOWN = 0x00A1, WM_CHILDACTIVATE = 0x0022;
// Hit-test codes (WM_NCHITTEST; WM_NCLBUTTONDOWN's wParam).
inline constexpr int32_t HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3, HTMINBUTTON = 8,
                         HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14,
                         HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;
// System commands (WM_SYSCOMMAND); the default processing carries them out.
inline constexpr uint32_t SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;

// Activation states (WM_ACTIVATE), mouse activation answers, wParam key flags.
inline constexpr int32_t WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
inline constexpr int32_t MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;
inline constexpr uint32_t MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                          WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                          WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80;
// Class styles. CS_NATIVECHILD: the class's child windows are real X windows
// inside their top-level's X window, for another client (a plug-in's own view)
// to draw in. They follow their place, size and visibility, our painting
// leaves them alone, a press that reaches us over one comes to it as
// WM_PARENTNOTIFY first, and a size the other client gives it comes as WM_SIZE.
inline constexpr uint32_t CS_DBLCLKS = 0x8, CS_NATIVECHILD = 0x40000000;
// Show commands.
inline constexpr int32_t SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
                         SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8, SW_RESTORE = 9;
// WM_SIZE kinds.
inline constexpr int32_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// Scrolling flags.
inline constexpr uint32_t SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4;
// Message removal.
inline constexpr uint32_t PM_NOREMOVE = 0, PM_REMOVE = 1;

inline int32_t loWord(LParam v) { return int16_t(v & 0xFFFF); }
inline int32_t hiWord(LParam v) { return int16_t((v >> 16) & 0xFFFF); }
inline LParam makeLParam(int32_t lo, int32_t hi) { return LParam(uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16); }
// Right and bottom edges excluded, as everywhere in the window system.
inline bool inside(IRect r, IPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

struct Message
{
    WindowHandle window = nullptr;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
    IPoint point;        // cursor in screen coordinates when the message was made
    uint64_t serial = 0; // timers: which timer made it; keys: the translated character
    uint32_t character = 0;
};

struct WindowClass
{
    std::string name;
    WindowProc proc = nullptr;
    uint32_t style = 0;
    ColorRef background = 0xFFFFFFFF; // 0xFFFFFFFF: no background erase
};

// ---- clock -------------------------------------------------------------

// Milliseconds since an arbitrary start; in test mode a virtual clock.
uint32_t tickCount();
void sleepMilliseconds(uint32_t ms);
uint32_t doubleClickTime();
void setDoubleClickTime(uint32_t ms);

// ---- window classes and windows ------------------------------------------

bool registerClass(const WindowClass& windowClass);
bool unregisterClass(const std::string& name);
bool isClassRegistered(const std::string& name);

// rect: outer rectangle, in the parent's client coordinates (screen for top-level windows).
// createParam reaches WM_CREATE as lParam.
WindowHandle createWindow(const std::string& className, const std::string& title, uint32_t style, uint32_t exStyle,
                          const IRect& rect, WindowHandle parent, void* createParam = nullptr);
// As the parent of createWindow: a top-level window that only takes
// messages and timers and is never on the screen (no X window is made).
extern const WindowHandle kMessageOnly;
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);

WindowProc getWindowProc(WindowHandle window);
WindowProc setWindowProc(WindowHandle window, WindowProc proc); // returns the previous one
void* getUserData(WindowHandle window);
void setUserData(WindowHandle window, void* data);
std::string getClassName(WindowHandle window);
uint32_t getStyle(WindowHandle window);
void setStyle(WindowHandle window, uint32_t style);
uint32_t getExStyle(WindowHandle window);
std::string getWindowText(WindowHandle window);
void setWindowText(WindowHandle window, const std::string& text);

WindowHandle getParent(WindowHandle window);
WindowHandle getTopLevel(WindowHandle window);
// The owner of a top-level window (its parent argument at creation). X is told
// the owned window is transient for its owner's X window; for an owner that is
// a hosted root, for the host's top-level window.
WindowHandle getOwner(WindowHandle window);
// Gives a top-level window another owner (null: none), whose top-level window
// it then stays above; X is told at once.
void setOwner(WindowHandle window, WindowHandle owner);
// Marks a top-level window modal for the window manager (_NET_WM_STATE_MODAL).
void setModalHint(WindowHandle window, bool modal);
// Children front to back.
std::vector<WindowHandle> getChildren(WindowHandle window);
// Top-level windows front to back.
std::vector<WindowHandle> getTopLevelWindows();

bool showWindow(WindowHandle window, int32_t command);
bool isVisible(WindowHandle window); // itself and all its parents shown
bool enableWindow(WindowHandle window, bool enable);
bool isEnabled(WindowHandle window);
bool isMinimized(WindowHandle window);
bool isMaximized(WindowHandle window);

// Outer rectangle in screen coordinates.
IRect getWindowRect(WindowHandle window);
// Client rectangle (origin 0, 0).
IRect getClientRect(WindowHandle window);
// The outer rectangle the window has when neither minimized nor maximized (parent client coordinates).
IRect getRestoredRect(WindowHandle window);
// Moves and sizes (outer rectangle in parent client coordinates).
bool moveWindow(WindowHandle window, const IRect& rect, bool repaint = true);
bool bringToTop(WindowHandle window);
// Above every window that is not top-most; the window manager is asked to
// keep it above the others.
void setTopmost(WindowHandle window, bool topmost);
// A window of ours other than this one (or those it owns) shown and kept on top.
bool otherTopmostShown(WindowHandle window);
// A dialog opened while one of ours is kept on top (a floating panel) is
// kept on top too: it would open behind that window, and stay there.
void keepAboveOurTopmost(WindowHandle dialog);
IPoint clientToScreen(WindowHandle window, IPoint point);
IPoint screenToClient(WindowHandle window, IPoint point);
// The deepest visible, enabled-or-not window under a screen point.
WindowHandle windowFromPoint(IPoint screen);
// The non-client frame a top-level window of these styles adds around its client area.
IRect adjustWindowRect(const IRect& client, uint32_t style, bool hasMenu);
// A top-level window's opacity, 0 to 1 (1: opaque); the compositor blends it when one runs.
bool setWindowOpacity(WindowHandle window, float opacity);
float getWindowOpacity(WindowHandle window);
// Pixels of the key colour are left out of a top-level window's shape; null takes the key away.
bool setWindowColorKey(WindowHandle window, const ColorRef* key);
// The key colour; false when the window has none.
bool getWindowColorKey(WindowHandle window, ColorRef& key);
// The window's outline, in coordinates from its outer rectangle's top left;
// null gives back the whole rectangle. A top-level (or hosted) window's X
// bounding and input shapes follow it; a child window draws and is hit only
// inside it. `redraw` repaints what changed at once.
bool setWindowRegion(WindowHandle window, const Region* region, bool redraw);
// False when the window has no outline of its own.
bool getWindowRegion(WindowHandle window, Region& region);

// ---- messages --------------------------------------------------------------

LResult sendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Any thread; a post from another thread wakes the GUI thread.
bool postMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
void postQuitMessage(int32_t exitCode);
// Filters: window (null: all), message range (0, 0: all).
bool peekMessage(Message& message, WindowHandle window, uint32_t first, uint32_t last, uint32_t remove);
// False on WM_QUIT. Waits for X events, posted messages, wake-ups and timers.
bool getMessage(Message& message, WindowHandle window, uint32_t first, uint32_t last);
// Waits until input or a message arrives or the time passes; false on time-out.
bool waitMessage(uint32_t timeoutMs);
// Key downs make a character message (WM_CHAR, WM_SYSCHAR) posted behind them.
bool translateMessage(const Message& message);
LResult dispatchMessage(const Message& message);
// How many messages were dispatched so far (GUI thread): a reader that saw
// the same count twice knows no window message ran in between.
uint64_t dispatchedMessages();
LResult defWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
LResult callWindowProc(WindowProc proc, WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// The last message retrieved by get/peek: time and cursor point.
const Message& currentMessage();
// Any thread: wakes a waiting getMessage.
void wakeUp();
// True when no message, input or paint is queued and no timer runs (test mode:
// waiting would never end).
bool nothingPending();
// Called while getMessage waits (a host's idle in hosted mode, so the host repaints).
void setWaitHook(std::function<void()> hook);
// Runs the wait hook once, as a waiting getMessage would (a mouse loop of our
// own in a host); nothing while it already runs.
void runWaitHook();

// ---- painting --------------------------------------------------------------

struct PaintStruct
{
    DeviceContext* dc = nullptr;
    IRect paint;
    bool erase = false;
};
bool invalidateRect(WindowHandle window, const IRect* rect, bool erase);
bool invalidateRegion(WindowHandle window, const Region& region, bool erase);
bool validateRect(WindowHandle window, const IRect* rect);
bool getUpdateRect(WindowHandle window, IRect& rect);
// Paints every pending update of the window (and its children) now.
bool updateWindow(WindowHandle window);
DeviceContext* beginPaint(WindowHandle window, PaintStruct& paint);
bool endPaint(WindowHandle window, const PaintStruct& paint);
// Drawing outside paint: shows at once when released. A null window gives
// the whole screen (screen coordinates), over every window: it starts from
// what the screen shows and puts back what was drawn when released, so
// inverting drawing done twice restores the screen. Without a display the
// screen is a picture of its own that readScreenPixels answers.
DeviceContext* getDC(WindowHandle window);
void releaseDC(WindowHandle window, DeviceContext* dc);
// Drawing over the whole window, frame included (origin: the outer top left);
// released with releaseDC.
DeviceContext* getWindowDC(WindowHandle window);
Bitmap readScreenPixels();
// Moves client pixels and invalidates the uncovered part.
bool scrollWindow(WindowHandle window, int32_t dx, int32_t dy, const IRect* scrollRect, const IRect* clipRect,
                  Region* update, uint32_t flags);
// A copy of the client pixels as shown (test read-back).
Bitmap readPixels(WindowHandle window);

// ---- timers ----------------------------------------------------------------

using TimerProc = void (*)(WindowHandle, uint32_t message, uintptr_t id, uint32_t time);
// With a window: the id given (a running timer of that id is replaced).
// Without: a new id, never one whose message may still be queued.
uintptr_t setTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs, TimerProc proc = nullptr);
// A window's timer for the loops of our own only: the host's pass (pumpPending)
// passes it by, as one that runs the timer's work itself right after.
uintptr_t setOwnLoopsTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs);
bool killTimer(WindowHandle window, uintptr_t id);

// ---- input state, capture, focus, activation ------------------------------------

WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle getCapture();
WindowHandle setFocus(WindowHandle window);
WindowHandle getFocus();
WindowHandle setActiveWindow(WindowHandle window);
WindowHandle getActiveWindow();
// A top-level window covering the primary screen: marked full screen for the
// window manager when one runs, else placed outside its management.
void setFullScreen(WindowHandle w);
// What X was told of it (tests).
bool isFullScreenHinted(WindowHandle w);
// High bit set while down, low bit toggled (as of the last message retrieved).
int16_t getKeyState(int32_t virtualKey);
// As of now: the high bit while down, the low bit when pressed since the last question.
int16_t getAsyncKeyState(int32_t virtualKey);
// Tracking loops ask before each step: a button the server no longer holds is
// taken as released, though its release went to another client (a grab) or
// has not been read yet. Never presses a button. Nothing in test mode.
void releaseButtonsUpOnServer();
IPoint getCursorPos();
// Moves the cursor (test mode: the position the next input starts from).
void setCursorPos(IPoint screen);

// The pointer held by one of our top-level windows (pop-up menus): presses
// anywhere on the screen come to the process. Nothing in test mode.
bool grabPointer(WindowHandle window);
void releasePointerGrab();

// The mouse cursor shown over every window of the process, by the framework's
// cursor identifier (0 arrow, 1 wait, 2 text beam, 3 cross, 4 hand, 5 move,
// 6 horizontal size, 7 vertical size); unknown identifiers show the arrow.
// It shows the standard cursor of the identifier.
void setCursorShape(int32_t identifier);
int32_t getCursorShape();
// Shows the cursor over every window of the process (null: none at all);
// answers the one shown before. Test mode records it just the same.
CursorHandle setCursor(CursorHandle cursor);
CursorHandle getCursor();
// The cursor display counter: up (true) or down; the cursor shows while it is
// 0 or more. Answers the new count.
int32_t showCursor(bool show);

// ---- test mode --------------------------------------------------------------

// Test mode: the clock is virtual and starts at 0, X input is ignored, and
// input comes only from the inject calls (which behave as the X server's events would).
void setTestMode(bool on);
bool isTestMode();
void advanceClock(uint32_t ms);
// Mouse button codes: 1 left, 2 middle, 3 right; wheel: notches (+ away from the user).
void injectMouseMove(IPoint screen);
void injectButton(int32_t button, bool down, IPoint screen);
void injectWheel(int32_t notches, IPoint screen);
// A key by virtual-key code (character from the US layout and the shift state).
void injectKey(int32_t virtualKey, bool down);
// State as the tracking loops poll it, without making messages.
void injectKeyState(int32_t virtualKey, bool down);

// ---- display, monitors, hosted mode, instances ---------------------------------

// False without a display (then windows still work, drawn only into their backing store).
bool hasDisplay();
// The X connection's users (a program's own windows, a plug-in's editors)
// each hold a share of it while they may show windows. The connection closes
// when the last share is given back, unless a window of ours is still on the
// screen, and the next use opens it again.
void holdDisplay();
void releaseDisplay();
// The program's name, as top-level windows tell the window manager (WM_CLASS):
// the program file's name until the application gives its own.
void setApplicationName(const std::string& name);
std::string getApplicationName();
struct Monitor
{
    IRect rect;
    IRect workArea;
    bool primary = false;
    std::string name;
};
std::vector<Monitor> getMonitors();
// A window's rectangle moved, not resized, onto the work area of the screen
// that holds its middle (else the primary one's); one larger than the area
// keeps its top left corner in it. Every dialog opens so, wherever its
// caller placed it.
IRect slideOntoWorkArea(const IRect& r);
// Makes a root window that is a child of a foreign X window (a host's editor
// window), of that window's depth and visual; null for 0 or an id that names
// no window.
WindowHandle createHostedWindow(const std::string& className, uintptr_t foreignParent, const IRect& rect,
                                void* createParam = nullptr);
// Runs everything pending without waiting: X events, posted messages, paints,
// due timers. While the wait hook runs (the host's idle, called while a modal
// loop of ours waits) it does nothing: the host's idle calls back into us, and
// the waiting loop is the one pass.
void pumpPending();
// A key the host forwards to the editor that X already gave a hosted root
// (the same key and direction within 250 ms): true, once. The caller drops it.
bool keyCameFromX(int32_t virtualKey, bool down);
// A key X gave a hosted root that it left and passed to the host, when the
// host offers it back (as keyCameFromX): true, once. The caller leaves it too.
bool keyGivenToHost(int32_t virtualKey, bool down);
// Paints what is due and runs due timers, and drops the input that came
// meanwhile: the pass a foreign modal loop (a driver's dialog) calls so our
// windows keep drawing while, like windows a modal dialog disabled, they take
// no input, neither then nor after the loop. Only on the GUI thread; bounded,
// so it always returns.
void pumpPaintsAndTimers();
// Called once the foreign call that may have run such a loop returned: when
// the pump ran, the input the server sent up to now is dropped as well.
// Nothing otherwise, or off the GUI thread.
void endForeignModal();
// Asks the dialogs of other programs (a driver's) that stand over our
// windows to close, as their window's close box would: a quit that cannot
// wait for an answer ends the loop the dialog runs inside our call.
void closeForeignDialogs();
// The X window of a top-level (or hosted) window or of a native child; 0 for
// other child windows.
uintptr_t nativeWindow(WindowHandle window);
// Registers this process as the first instance of the class name; false with the
// first instance's receiving window id in `other` when one runs already.
bool claimInstance(const std::string& className, WindowHandle receiver, uintptr_t& other);
// Sends message (WM_USER range) with a text to another instance's receiver;
// the text arrives as a global atom in wParam.
bool sendToInstance(uintptr_t other, uint32_t message, const std::string& text);
// Global atoms: strings shared across processes.
uint32_t globalAddAtom(const std::string& text);
std::string globalGetAtomName(uint32_t atom);

// The screen saver of the display: on (its own timeout) or off. False without a display.
bool setScreenSaverActive(bool active);
bool isScreenSaverActive();

// Frees every window, class and timer of this thread (tests, shutdown).
void resetWindowSystem();

} // namespace platform
