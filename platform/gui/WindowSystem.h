#pragma once
// The window system's own state, shared by its parts: the window model and
// message queue (Window.cpp, Queue.cpp), input (Input.cpp), painting
// (Paint.cpp), timers and the clock (Timers.cpp), test mode (TestMode.cpp),
// hosted mode (Hosted.cpp) and the X backend (XBackend.cpp), which alone
// speaks to the X server.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/gui/Keys.h"
#include "platform/gui/Menu.h"
#include "platform/gui/Window.h"

namespace platform {

struct WindowObject
{
    const WindowClass* windowClass = nullptr;
    WindowProc proc = nullptr;
    std::string title;
    uint32_t style = 0, exStyle = 0;
    IRect rect;           // outer, in the parent's client coordinates (screen for top-level)
    IRect inset;          // non-client thickness: left, top, right, bottom
    WindowObject* parent = nullptr; // child windows only
    WindowObject* owner = nullptr;  // top-level windows only
    std::vector<WindowObject*> children; // front to back
    void* userData = nullptr;
    Region update;        // client coordinates
    bool erasePending = false;
    bool minimized = false, maximized = false;
    IRect restoreRect;
    WindowObject* lastActivePopup = nullptr;
    // Top-level windows: the one that was active before this one took it.
    WindowObject* activatedFrom = nullptr;
    // Child windows with a frame of their own (document windows): its drawing is due, and how.
    bool framePending = false;
    bool frameActive = false;
    // Top-level windows only.
    Bitmap backing;
    uintptr_t xwin = 0; // the X window (native children have one too)
    bool native = false; // a child of a CS_NATIVECHILD class
    bool xMapped = false; // native children: as X was last told
    // Top-level windows shown but not yet mapped: X maps them once they
    // have painted, with that picture as X's background until the first
    // exposure (which X has then filled with it).
    bool xMapPending = false;
    bool xPictureBackground = false;
    Region xClip;         // native children: the part X was last told to show, from their own origin
    bool hosted = false;
    bool messageOnly = false; // never on the screen: messages and timers only
    // Hosted roots that took X's focus on a click: where it was before, given back when the root goes.
    bool xFocusTaken = false;
    uintptr_t xFocusBefore = 0;
    // Activated before it mapped: X's focus goes to it once it maps.
    bool xFocusOnMap = false;
    int xDepth = 0;          // top-level X windows: their depth and visual, a hosted root's the host window's
    void* xVisual = nullptr;
    float opacity = 1.0f;
    bool keyed = false; // pixels of colorKey are cut out of the shape
    ColorRef colorKey = 0;
    int32_t configuresPending = 0; // native children: our own geometry requests X has not answered yet
    IRect xGeometry;               // the X window's geometry as last asked for or told: x, y, width, height
    // Top-level windows: geometries asked of X whose answers may still come
    // (oldest first). An answer of one of them is ours, however late; any
    // other one is the window manager's or the user's.
    std::vector<IRect> geometriesAsked;
    // The request number of the last of them: a notice X made before it
    // handled that request tells a geometry the request then replaced.
    unsigned long geometrySerial = 0;
    bool reparented = false; // a window manager's frame holds the X window
    IPoint hostOrigin;       // hosted roots: where the host's window starts on the screen
    bool insideOwner = false; // a menu bar strip: an X child of its owner's X window
    // Another client's X window it stays above when it has no owner of ours
    // (a driver's dialog over its host's window).
    uintptr_t foreignOwner = 0;
    bool menuBar = false;          // a menu bar strip sits above the client
    // Top-level windows whose procedure computes a frame of its own: the X
    // window covers the whole outer rectangle and the frame is drawn here.
    bool ownFrame = false;
    Bitmap frameBacking; // the outer rectangle; only the frame's pixels count
    // The window's outline, from its outer rectangle's top left: top-level
    // windows hand it to X, child windows clip drawing and hit tests to it.
    bool shaped = false;
    Region shape;
};

// Where a window covers its parent (or its top-level's backing), at the outer
// rectangle `outer`: the rectangle, cut to the window's outline when it has one.
inline Region coveredRegion(const WindowObject* w, const IRect& outer)
{
    Region r(outer);
    if (w->shaped) {
        Region s = w->shape;
        s.offset(outer.left, outer.top);
        r.intersect(s);
    }
    return r;
}

namespace detail {

// A fetch for the host's pass: timers of our own loops only are passed by.
inline constexpr uint32_t kHostPassFetch = 0x100;

struct Timer
{
    WindowObject* window;
    uintptr_t id;
    uint32_t elapse;
    uint32_t due;
    TimerProc proc;
    uint64_t serial;
    bool ownLoopsOnly = false;
};

enum class InputKind { Move, Down, Up, Wheel, Key };

struct RawInput
{
    InputKind kind;
    int32_t button = 0; // 1 left, 2 middle, 3 right; wheel: delta
    IPoint screen;
    uint32_t time = 0;
    KeyInfo key;
    bool down = false;
    bool alt = false;
    uint32_t character = 0;
    uint32_t flags = 0; // buttons and modifiers when it happened
    bool stateKnown = false; // flags and alt came with the event (X's state), not from the key state at the push
    WindowObject* hostedTarget = nullptr;
    uint32_t hostedKey = 0; // a key event X gave a hosted root, kept for the host (xb::forwardHostedKey)
};

struct System
{
    std::map<std::string, std::unique_ptr<WindowClass>> classes;
    std::vector<std::unique_ptr<WindowObject>> storage;
    std::unordered_set<WindowObject*> live;
    std::vector<WindowObject*> topLevels; // front to back
    // Counts what may give the queue a paint or a map that waits for one
    // (an invalidation, a window made or shown, a map held back): while it
    // stays where a look over all windows last found none, none is needed.
    uint64_t paintChanges = 0;
    uint64_t paintsLookedAt = ~uint64_t(0);
    std::deque<Message> posted;
    std::deque<RawInput> input;
    std::vector<Timer> timers;
    uint64_t nextTimerSerial = 1;
    uintptr_t nextTimerId = 1;
    bool quitPending = false;
    int32_t quitCode = 0;
    Message current;
    WindowObject* capture = nullptr;
    WindowObject* focus = nullptr;
    WindowObject* active = nullptr;
    uint8_t keyState[256] = {};
    uint8_t asyncKeyState[256] = {};
    IPoint cursor;
    IPoint messagePos; // where the last pointer input taken from the queue happened
    // The hosted root the pointer is over, as X last told: another program's
    // windows may cover a hosted root, so only X can say the pointer is in it.
    WindowObject* pointerHosted = nullptr;
    // Double clicks.
    uint32_t lastDownTime = 0;
    int32_t lastDownButton = 0;
    IPoint lastDownPoint;
    WindowObject* lastDownWindow = nullptr;
    bool lastWasDouble = false;
    std::function<void()> waitHook;
    int32_t inWaitHook = 0; // the hook runs (pumpPending then does nothing)
    std::map<uint32_t, std::string> localAtoms;
    bool altAlone = false;
    int32_t cursorShape = 0;
    CursorHandle shownCursor = loadSystemCursor(IDC_ARROW); // null: no cursor
    Bitmap screen; // the whole screen while a screen device context is out, or the display-less screen
    int32_t cursorDisplayCount = 0; // hidden below 0
    uint8_t pressedSinceAsked[256] = {};
    int32_t nativeChildren = 0; // live native children: without any, nothing follows them
    // The key message last taken from input, when X gave it to a hosted root:
    // the host gets it should it reach the default procedure.
    uint32_t hostedKey = 0;
    uint32_t hostedKeyMessage = 0;
    WParam hostedKeyCode = 0;
    // A foreign modal loop called pumpPaintsAndTimers since the last endForeignModal.
    bool foreignModalPumped = false;
    // Its dialog told us it went: input after that is the user's for our windows again.
    bool foreignModalOver = false;
};

System& sys();

// Test mode's virtual clock (Timers.cpp).
extern std::atomic<bool> testMode;
extern std::atomic<uint32_t> virtualClock;

IRect intersect(IRect a, IRect b);
IRect offsetRect(IRect r, int32_t dx, int32_t dy);
bool alive(WindowObject* w);
WindowObject* topOf(WindowObject* w);
int32_t clientWidth(const WindowObject* w);
int32_t clientHeight(const WindowObject* w);
// Client origin of a window in its top-level window's client coordinates.
IPoint originInTop(const WindowObject* w);
IPoint clientOriginOnScreen(const WindowObject* w);
// Where a top-level window's client area starts in its X window: a window
// with a menu bar holds the bar's strip at its top, inside the window
// manager's frame.
inline IPoint clientInNative(const WindowObject* top)
{
    if (top->ownFrame)
        return {top->inset.left, top->inset.top};
    return top->menuBar && !top->hosted ? IPoint{0, kMenuBarHeight} : IPoint{};
}
bool shown(const WindowObject* w);
void computeInset(WindowObject* w);
// A child window with a border or sizing frame asks its procedure for its client area (WM_NCCALCSIZE).
void computeChildInset(WindowObject* w);
void resizeBacking(WindowObject* w);
// Invalidates (with erase) every shown child window over the area (client
// coordinates of w; null: all of them), however their parents clip children.
void invalidateDescendants(WindowObject* w, const Region* area);
// foreign: the host's X window of a hosted root, kMessageOnlyForeign for a window never on the screen.
constexpr uintptr_t kMessageOnlyForeign = uintptr_t(-1);
WindowObject* makeWindow(const std::string& className, const std::string& title, uint32_t style, uint32_t exStyle,
                         const IRect& rect, WindowObject* parent, uintptr_t foreign, void* createParam);

// Native children follow their window's place, size, visibility and cover (Window.cpp).
void followNativeChildren(WindowObject* top);

// Painting (Paint.cpp).
// The pixels of the window's whole outer rectangle that drawing may touch, in top-level client coordinates.
Region visibleOuterRegion(const WindowObject* w);
// The pixels of the window's client area that drawing may touch, in top-level client coordinates.
Region visibleRegion(const WindowObject* w);
void invalidateArea(WindowObject* w, const Region& area, bool erase);
void invalidateInParent(WindowObject* w, IRect rectInParent);
// The first shown window with something to paint: parents before children, front windows first.
WindowObject* findPaint(WindowObject* w, WindowObject* filter);

// Queue (Queue.cpp).
// The thread that made the first class or window; posts from any other thread
// go through a locked inbox and wake it.
extern std::atomic<std::thread::id> guiThread;
void noteGuiThread();
void forgetGuiThread();
void removeMessagesFor(WindowObject* w);
bool matches(const Message& m, WindowObject* w, uint32_t first, uint32_t last);
// One pass over every source in order; true with a message when one matched.
bool fetch(Message& out, WindowObject* w, uint32_t first, uint32_t last, uint32_t remove);
// Blocks until X or a wake-up reports something, or the time passes.
void block(int timeoutMs);

// Input (Input.cpp).
// The MK_ flags of a key state table; keyFlags: of the async one.
uint32_t keyFlagsOf(const uint8_t* table);
uint32_t keyFlags();
void setKey(uint8_t* table, int32_t vk, bool down);
WindowObject* keyTarget();
WindowObject* hitChild(WindowObject* w, IPoint clientPoint);
WindowObject* enabledPopupOf(WindowObject* top);
void activate(WindowObject* w, bool click);
void activateNext(WindowObject* leaving);
// Turns one raw input into a message. False when it is swallowed (or has no
// target); `apply` false only looks at what it would be.
bool cook(const RawInput& in, Message& m, bool apply);
RawInput rawInput(InputKind kind);
void pushInput(RawInput in);
// The key state that GetKeyState reads follows the input as it is handed out:
// a taken pointer input sets the modifiers and buttons it was made with, a
// key taken without a message (no window takes it) still moves its key.
void followInputState(const RawInput& in);
// Alt alone makes system keys (its release too, unless another key came meanwhile).
void pushKey(KeyInfo key, bool down, uint32_t character, uint32_t hostedKey = 0);
// A key message that reaches the default procedure of a window in a hosted
// root was not the editor's: the host gets the X event it came from.
void passHostedKey(WindowObject* w, uint32_t message, WParam code);
// Sends a kept key event on to the host (xb::forwardHostedKey).
void giveKeyToHost(uint32_t kept, int32_t virtualKey, bool down);

// Child frames (Mdi.cpp): caption, title and buttons drawn by us.
void drawChildFrame(WindowObject* w);
int32_t hitChildFrame(WindowObject* w, IPoint screen);
void childFrameClick(WindowObject* w, int32_t hit);
// A press in a document window of a multiple-document client activates it there.
void activateMdiChildAt(WindowObject* target);

// Drag and drop (DragDrop.cpp): a window going takes its drop target with it.
void dropTargetGone(WindowObject* w);

// Hosted mode (Hosted.cpp): a key X gave a hosted root, so the host's
// forwarding of the same key is not handled twice.
void rememberHostedKey(int32_t virtualKey, bool down);
void markKeyGivenToHost(int32_t virtualKey, bool down);
// The dialog of a foreign modal loop told us it is going (a message on our
// connection, so it comes in order with the input).
void foreignModalEnded();

// Modal dialogs (CommonDialogs.cpp, DialogBox.cpp).
// The outer rectangle of a dialog of that client size, centred on its owner's
// window (else the primary screen's work area).
IRect centredDialogRect(WindowHandle owner, int32_t width, int32_t height, uint32_t style);
// A dialog by the window manager's types: owned, with a caption, neither minimized nor maximized.
bool dialogLike(const WindowObject* w);
// Runs the messages until `done`; false when the dialog's window went, a quit
// came (posted again for the outer loop) or, in test mode, nothing more can
// come. `take` sees each message first (true: taken); `idle` runs while
// nothing waits.
bool runDialogLoop(WindowHandle dialog, const bool& done, const std::function<bool(const Message&)>& take,
                   const std::function<void()>& idle);

// Closes the descriptor that wakes a waiting getMessage (Queue.cpp), for a
// module unloading with no window, loop or thread of its window system left;
// the next wait makes a new one.
void closeWakeDescriptor();

// Timers (Timers.cpp).
bool nextTimer(uint32_t& due);

// The X backend (XBackend.cpp): everything that reaches the X server. Without
// a display each call does nothing.
namespace xb {
bool connect();   // opens the display on first use; false without one
bool connected(); // a display is open
void disconnect(); // closes the display while no window is left
void releaseErrorHandler(); // gives Xlib's error handler back, the display staying open
int connectionFd();
bool pending();   // X events wait to be read
void pump();      // turns waiting X events into input and messages
// Within a pass of the host's idle, between its messages, the connection
// found empty is read again only after we sent requests: what the user does
// meanwhile is read at the next pass. beginQuietReads starts a pass (the
// first read always reads) and answers whether one was on; setQuietReads
// holds it off while a message is handled (its loops read as always).
bool beginQuietReads();
void setQuietReads(bool on);
void pumpEvents(); // pump, whatever the pass
// Sends a kept key event of a hosted root on to the host's top-level window, once.
void forwardHostedKey(uint32_t kept);
void sync();      // waits until the server has handled every request
void createNative(WindowObject* w, uintptr_t foreignParent);
// The id names a window on our connection (a host's window may be gone already).
bool windowExists(uintptr_t x);
// Makes, places, shows, hides and clips a native child's X window as its
// window stands now.
void placeNativeChild(WindowObject* w);
void destroyNative(WindowObject* w);
// Shows the area of a top-level window's backing store (client coordinates).
void flush(WindowObject* top, IRect area);
// Shows the area of a top-level window's own frame (outer coordinates).
void flushFrame(WindowObject* top, IRect area);
// The window manager keeps its hands off a window that draws its own frame.
void setOwnFrame(WindowObject* w);
void setTitle(WindowObject* w);
// Tells the window manager the window is modal for the window it is transient for.
void setModal(WindowObject* w, bool modal);
// Tells the window manager to keep the window above the others (_NET_WM_STATE_ABOVE).
void setAbove(WindowObject* w, bool above);
// The owner it stays above changed.
void updateTransient(WindowObject* w);
// Tells the other client whose window a dialog of ours is transient for that
// the dialog is going.
void tellModalEnded(uintptr_t foreignOwner);
// While a foreign modal loop runs: another client's windows inside ours (a
// plug-in's view in a hosted root or a native child) take no pointer input,
// which comes to us instead.
void shieldNativeChildren(bool on);
void closeForeignDialogs(); // the other clients' windows transient for ours
void map(WindowObject* w);
void mapPainted(WindowObject* w); // a shown window waiting to map, now that nothing of it waits to paint
void unmap(WindowObject* w);
void setGeometry(WindowObject* w, IRect outer);
// A menu bar strip goes into its owner's X window, inside the window manager's frame.
void placeInOwner(WindowObject* w);
void raise(WindowObject* w);
void takeFocus(WindowObject* w);
// Without a window manager nobody else moves X's keyboard focus: the window
// made active takes it, so keys typed into a dialog never stay with a window
// behind it (a plug-in's editor that took the focus on a click).
void focusActivated(WindowObject* w);
// Full screen through the window manager when one runs, else unmanaged.
void setFullScreen(WindowObject* w);
// The window is marked full screen or bypasses the window manager.
bool isFullScreenHinted(WindowObject* w);
void warpPointer(IPoint screen);
// The buttons the server holds down now (bit 0 left, 1 middle, 2 right); false without a display.
bool pointerButtons(uint32_t& buttons);
void applyCursor(WindowObject* w);
// The root window's pixels into the bitmap (made at the screen's size); false without a display.
bool readRoot(Bitmap& into);
// The area of the bitmap onto the root window, over every window.
void writeRoot(const Bitmap& from, IRect area);
void releaseCursor(CursorHandle cursor);
// The open Display (null without one), for the X parts kept in files of their own.
void* nativeDisplay();
// Announces (or withdraws) the top-level window as an XDND drop target.
void setDropAware(WindowObject* w, bool aware);
} // namespace xb

} // namespace detail
} // namespace platform
