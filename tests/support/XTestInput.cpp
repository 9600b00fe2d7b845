#include "tests/support/XTestInput.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Characters whose keysym is not their code point (the Latin-1 ones are, the
// rest are 0x1000000 plus the code point unless an older keysym names them).
KeySym legacyKeysym(char32_t c)
{
    switch (c) {
    case U'\u20AC': return XK_EuroSign;
    case U'\n': return XK_Return;
    case U'\t': return XK_Tab;
    case U'\b': return XK_BackSpace;
    default: return NoSymbol;
    }
}

std::vector<KeySym> keysymsOf(char32_t c)
{
    std::vector<KeySym> out;
    if (const KeySym legacy = legacyKeysym(c))
        out.push_back(legacy);
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        out.push_back(KeySym(c));
    out.push_back(KeySym(0x1000000 | c));
    return out;
}

// Decodes one UTF-8 character; false on a malformed sequence.
bool nextChar(const std::string& s, size_t& i, char32_t& c)
{
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + size_t(extra) >= s.size())
        return false;
    c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto n = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((n & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (n & 0x3F);
    }
    i += size_t(extra) + 1;
    return true;
}

} // namespace

XTestInput::XTestInput()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        XCloseDisplay(d);
        return;
    }
    // Our strokes must not wait behind a grab another client holds.
    XTestGrabControl(d, True);
    display_ = d;
}

XTestInput::~XTestInput()
{
    if (!display_)
        return;
    // Spare keycodes get their empty mapping back only now: a client looks a
    // stroke up in the map it fetches after the change notice, so taking a
    // mapping away right after the stroke could change what it reads.
    for (KeyCode code : remapped_) {
        KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(display_, code, 2, none, 1);
    }
    XSync(display_, False);
    XCloseDisplay(display_);
}

void XTestInput::sync()
{
    if (display_)
        XSync(display_, False);
}

void XTestInput::moveTo(int x, int y)
{
    if (!display_)
        return;
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    sync();
}

void XTestInput::buttonDown(unsigned button)
{
    if (!display_)
        return;
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    buttonsHeld_ |= 1u << (button - 1);
    sync();
}

void XTestInput::buttonUp(unsigned button)
{
    if (!display_)
        return;
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    buttonsHeld_ &= ~(1u << (button - 1));
    sync();
}

void XTestInput::click(unsigned button)
{
    buttonDown(button);
    buttonUp(button);
}

void XTestInput::waitPointerFree()
{
    if (!display_)
        return;
    // Our own grab succeeds once nobody else's (the manager's, or the
    // client's own from a press) is active; released at once. Bounded: the
    // caller goes on anyway after ten seconds. While this hand holds a
    // button the grab is its press's own, until the release: nothing to wait for.
    if (buttonsHeld_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (XGrabPointer(display_, DefaultRootWindow(display_), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                         CurrentTime)
            == GrabSuccess) {
            XUngrabPointer(display_, CurrentTime);
            sync();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void XTestInput::doubleClick(unsigned button)
{
    click(button);
    waitPointerFree();
    click(button);
}

KeyCode XTestInput::codeOf(KeySym sym)
{
    Stroke stroke;
    return find(sym, stroke) ? stroke.code : KeyCode(0);
}

void XTestInput::key(KeyCode code, bool down)
{
    if (display_ && code)
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

void XTestInput::modifierKeys(unsigned modifiers, bool down)
{
    const std::pair<unsigned, KeySym> keys[] = {
        {ControlMask, XK_Control_L}, {Mod1Mask, XK_Alt_L}, {ShiftMask, XK_Shift_L}};
    for (const auto& [mask, sym] : keys)
        if (modifiers & mask)
            key(XKeysymToKeycode(display_, sym), down);
}

void XTestInput::keyDown(KeySym sym)
{
    key(codeOf(sym), true);
    sync();
}

void XTestInput::keyUp(KeySym sym)
{
    key(codeOf(sym), false);
    sync();
}

void XTestInput::tapKey(KeySym sym, unsigned modifiers)
{
    if (!display_)
        return;
    Stroke stroke;
    if (!find(sym, stroke) && !mapSpare(sym, stroke))
        return;
    modifierKeys(modifiers, true);
    key(stroke.code, true);
    key(stroke.code, false);
    modifierKeys(modifiers, false);
    sync();
}

// The keycode and level that give sym in the keyboard's current group.
bool XTestInput::find(KeySym sym, Stroke& stroke)
{
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    for (int level = 0; level < 4; ++level)
        for (int code = minCode; code <= maxCode; ++code)
            if (XkbKeycodeToKeysym(display_, KeyCode(code), state.group, level) == sym) {
                stroke.code = KeyCode(code);
                stroke.shift = level & 1;
                stroke.level3 = level & 2;
                // The third level needs the layout's AltGr key.
                return !stroke.level3 || XKeysymToKeycode(display_, XK_ISO_Level3_Shift) != 0;
            }
    return false;
}

bool XTestInput::mapSpare(KeySym sym, Stroke& stroke)
{
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display_, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, KeyCode(minCode), maxCode - minCode + 1, &perCode);
    if (!map)
        return false;
    KeyCode spare = 0;
    for (int code = maxCode; code >= minCode && !spare; --code) {
        bool empty = true;
        for (int k = 0; k < perCode; ++k)
            empty = empty && map[(code - minCode) * perCode + k] == NoSymbol;
        if (empty && std::find(remapped_.begin(), remapped_.end(), KeyCode(code)) == remapped_.end())
            spare = KeyCode(code);
    }
    XFree(map);
    if (!spare)
        return false;
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(display_, spare, 2, both, 1);
    XSync(display_, False);
    remapped_.push_back(spare);
    stroke = Stroke{spare, false, false};
    return true;
}

bool XTestInput::typeText(const std::string& utf8)
{
    if (!display_)
        return false;
    const KeyCode shift = XKeysymToKeycode(display_, XK_Shift_L);
    const KeyCode level3 = XKeysymToKeycode(display_, XK_ISO_Level3_Shift);
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        if (!nextChar(utf8, i, c))
            return false;
        Stroke stroke;
        bool found = false;
        for (KeySym sym : keysymsOf(c))
            if (find(sym, stroke)) {
                found = true;
                break;
            }
        if (!found && !mapSpare(keysymsOf(c).front(), stroke))
            return false;
        if (stroke.shift)
            key(shift, true);
        if (stroke.level3)
            key(level3, true);
        key(stroke.code, true);
        key(stroke.code, false);
        if (stroke.level3)
            key(level3, false);
        if (stroke.shift)
            key(shift, false);
        sync();
    }
    return true;
}

bool XTestInput::setLayout(const std::string& layout, const std::string& variant)
{
    if (!display_)
        return false;
    const std::string name = DisplayString(display_);
    std::vector<std::string> args = {"setxkbmap", "-display", name, "-layout", layout};
    if (!variant.empty()) {
        args.push_back("-variant");
        args.push_back(variant);
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "setxkbmap", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    sync();
    return true;
}

std::pair<int, int> XTestInput::rootOrigin(Window window)
{
    int x = 0, y = 0;
    Window child = 0;
    if (display_)
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

std::pair<int, int> XTestInput::topLevelOrigin(Window window)
{
    XWindowAttributes a{};
    if (!display_ || !XGetWindowAttributes(display_, frameOf(display_, window), &a))
        return {0, 0};
    return {a.x, a.y};
}

Window frameOf(Display* d, Window w)
{
    for (Window at = w;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, at, &root, &parent, &children, &count))
            return w;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            return at;
        at = parent;
    }
}

bool stackedAbove(Display* d, Window upper, Window lower)
{
    const Window u = frameOf(d, upper), l = frameOf(d, lower);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    int at[2] = {-1, -1};
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) // from the bottom up
            for (int k = 0; k < 2; ++k)
                if (children[i] == (k ? l : u))
                    at[k] = int(i);
        XFree(children);
    }
    return u && l && at[0] > at[1] && at[1] >= 0;
}

std::string windowManagerName()
{
    const char* name = std::getenv("TESSEL_TEST_WM");
    return name ? name : "";
}

bool pumpUntil(const std::function<bool()>& done, const std::function<void()>& pump,
               std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (pump)
            pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

bool hasProperty(Display* d, Window w, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 16, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data) == Success &&
                       type != None;
    if (data)
        XFree(data);
    return found;
}

// The window's parent; None at the root or when the window is gone.
Window parentOf(Display* d, Window w)
{
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent == root ? None : parent;
}

} // namespace

bool shownOnX(Display* display, Window window)
{
    if (!display || !window)
        return false;
    // The window, or a frame above it, may go while it is asked about.
    VanishedWindowsIgnored ignored;
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return false;
    if (windowManagerName().empty() || a.override_redirect)
        return true;
    // The manager sets the frame extents on its client (the window, or the
    // top-level holding a hosted root) once it has framed and placed it.
    for (Window at = window; at != None; at = parentOf(display, at))
        if (hasProperty(display, at, "_NET_FRAME_EXTENTS"))
            return parentOf(display, at) != None;
    return false;
}

bool hasFocusOnX(Display* display, Window window)
{
    if (!display || !window)
        return false;
    VanishedWindowsIgnored ignored;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == PointerRoot)
        return false;
    for (Window at = focus; at != None; at = parentOf(display, at))
        if (at == window)
            return true;
    return false;
}

} // namespace testsupport
