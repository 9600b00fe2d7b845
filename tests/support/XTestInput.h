#pragma once
// Drives the X server as a person does: pointer moves, button presses and key
// strokes go through the XTest extension on a connection of their own, so the
// toolkit meets them exactly as it meets a real mouse and keyboard (through
// its event queue, its polled state, the window manager and the keyboard
// layout), not as injected test-mode state.

#include <X11/Xlib.h>

#include <chrono>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class XTestInput
{
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;

    // False without a display or without the XTest extension.
    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // Root coordinates.
    void moveTo(int x, int y);
    void buttonDown(unsigned button = 1);
    void buttonUp(unsigned button = 1);
    void click(unsigned button = 1);
    // Two clicks, the second once no other client holds the pointer: a window
    // manager grabs a press on a client to focus and raise it, then hands it
    // on, and a second press that comes while it still holds the first one
    // may never reach the client (as a person's slower double click does).
    void doubleClick(unsigned button = 1);
    // Until no other client holds the pointer (at most ten seconds, a
    // bound only for a failure): a click sent before a window manager handed
    // on the last one may be lost.
    void waitPointerFree();

    // Key strokes by keysym, with the layout's own keycode. modifiers is a mask
    // of ShiftMask, ControlMask and Mod1Mask (Alt), pressed as keys around the
    // stroke.
    void keyDown(KeySym sym);
    void keyUp(KeySym sym);
    void tapKey(KeySym sym, unsigned modifiers = 0);

    // Types UTF-8 text through the server's current layout, each character
    // with the Shift or AltGr level it has there. A character the layout does
    // not have is put on a spare keycode first, as a person with a compose key
    // or an on-screen keyboard would reach it; false when that fails too.
    bool typeText(const std::string& utf8);

    // Switches the server's keyboard layout ("us", "de"); false when it can't.
    bool setLayout(const std::string& layout, const std::string& variant = {});

    // Flushes and waits until the server has handled every request.
    void sync();

    // Where the X window's origin is on the root window, as X knows it.
    std::pair<int, int> rootOrigin(Window window);
    // Where the window's top-level stands on the root: the frame a window
    // manager put around it, else the window itself. A move asked of X puts
    // that corner where it was asked; the window inside a frame lies lower.
    std::pair<int, int> topLevelOrigin(Window window);

private:
    struct Stroke
    {
        KeyCode code = 0;
        bool shift = false;
        bool level3 = false;
    };
    bool find(KeySym sym, Stroke& stroke);
    bool mapSpare(KeySym sym, Stroke& stroke);
    KeyCode codeOf(KeySym sym);
    void key(KeyCode code, bool down);
    void modifierKeys(unsigned modifiers, bool down);

    Display* display_ = nullptr;
    std::vector<KeyCode> remapped_;
    // Bit b-1 for button b, pressed here and not released; a hand on its own
    // thread presses while the GUI thread asks.
    std::atomic<unsigned> buttonsHeld_{0};
};

// Windows come and go while a test walks the tree: one gone between the
// listing and the question is no error (Xlib's default handler would end the
// test's process). Set as the process's X error handler.
inline int ignoreVanishedWindows(Display*, XErrorEvent*)
{
    return 0;
}

// The process's X error handler is ignoreVanishedWindows while it lives.
class VanishedWindowsIgnored
{
public:
    VanishedWindowsIgnored() : previous_(XSetErrorHandler(ignoreVanishedWindows)) {}
    ~VanishedWindowsIgnored() { XSetErrorHandler(previous_); }
    VanishedWindowsIgnored(const VanishedWindowsIgnored&) = delete;
    VanishedWindowsIgnored& operator=(const VanishedWindowsIgnored&) = delete;

private:
    XErrorHandler previous_;
};

// The child of the root holding the window: the manager's frame, else itself.
Window frameOf(Display* d, Window w);

// Whether X stacks the top-level window of `upper` above that of `lower`.
bool stackedAbove(Display* d, Window upper, Window lower);

// "openbox" when the test runs under a window manager (own-x-server --wm), else "".
std::string windowManagerName();

// Calls pump until done answers true or the time is up; answers done's last
// answer. The default limit only bounds a failure: a loaded machine may take
// seconds for what an idle one does at once.
bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
               std::chrono::milliseconds limit = std::chrono::seconds(20));

// The window is mapped and viewable on X, and under a window manager framed
// with its frame extents set, the manager's last step in placing it: input
// sent to it from then on reaches it where the test expects it.
bool shownOnX(Display* display, Window window);

// The client owning X's keyboard focus is the window or one of its
// descendants (a hosted editor's root inside a host's window).
bool hasFocusOnX(Display* display, Window window);

} // namespace testsupport
