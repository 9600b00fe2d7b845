// Input: raw input turned into messages, key and button state, capture, focus and activation.
#include "platform/gui/WindowSystem.h"

#include <algorithm>
#include <bitset>
#include <utility>
#include <cstdlib>

#include "platform/IdlePath.h"
#include "platform/gui/Edit.h"

namespace platform {
using namespace detail;

namespace detail {

uint32_t keyFlagsOf(const uint8_t* table)
{
    uint32_t f = 0;
    if (table[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
    if (table[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
    if (table[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
    if (table[VK_SHIFT] & 0x80) f |= MK_SHIFT;
    if (table[VK_CONTROL] & 0x80) f |= MK_CONTROL;
    return f;
}

uint32_t keyFlags() { return keyFlagsOf(sys().asyncKeyState); }

void setKey(uint8_t* table, int32_t vk, bool down)
{
    if (vk <= 0 || vk > 255)
        return;
    if (down && table == sys().asyncKeyState)
        sys().pressedSinceAsked[vk] = 1;
    if (down && !(table[vk] & 0x80))
        table[vk] ^= 1; // toggle on each press
    table[vk] = uint8_t((table[vk] & 1) | (down ? 0x80 : 0));
}

WindowObject* keyTarget()
{
    System& s = sys();
    return alive(s.focus) ? s.focus : alive(s.active) ? s.active : nullptr;
}

WindowObject* hitChild(WindowObject* w, IPoint clientPoint)
{
    for (WindowObject* c : w->children)
        if ((c->style & WS_VISIBLE) && inside(c->rect, clientPoint) &&
            (!c->shaped || c->shape.contains(clientPoint.x - c->rect.left, clientPoint.y - c->rect.top)))
            return hitChild(c, {clientPoint.x - c->rect.left - c->inset.left, clientPoint.y - c->rect.top - c->inset.top});
    return w;
}

WindowObject* enabledPopupOf(WindowObject* top)
{
    System& s = sys();
    auto ownedBy = [top](WindowObject* w) {
        for (WindowObject* o = w->owner; o; o = o->owner)
            if (o == top)
                return true;
        return false;
    };
    WindowObject* p = top->lastActivePopup;
    if (alive(p) && shown(p) && !(p->style & WS_DISABLED) && ownedBy(p))
        return p;
    for (WindowObject* w : s.topLevels)
        if (w != top && shown(w) && !(w->style & WS_DISABLED) && ownedBy(w))
            return w;
    return nullptr;
}

// Turns one raw input into a message. False when it is swallowed (or has no
// target); `apply` false only looks at what it would be.
bool cook(const RawInput& in, Message& m, bool apply)
{
    System& s = sys();
    m = Message{};
    m.time = in.time;
    m.point = in.screen;
    if (in.kind == InputKind::Key) {
        WindowObject* target = keyTarget();
        if (!target)
            return false;
        // A window a modal one disabled takes no keys, even while it is still the active one;
        // the key state follows all the same (followInputState).
        if (topOf(target)->style & WS_DISABLED)
            return false;
        bool sys_ = in.alt || in.key.virtualKey == VK_F1 + 9;
        m.window = target;
        m.message = in.down ? (sys_ ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys_ ? WM_SYSKEYUP : WM_KEYUP);
        m.wParam = WParam(in.key.virtualKey);
        bool wasDown = s.keyState[in.key.virtualKey & 0xFF] & 0x80;
        m.lParam = LParam(1 | (in.key.scanCode & 0xFF) << 16 | (in.key.extended ? 1u << 24 : 0) |
                          (in.alt ? 1u << 29 : 0) | ((wasDown || !in.down) ? 1u << 30 : 0) |
                          (in.down ? 0 : 1u << 31));
        m.character = in.character;
        if (apply) {
            setKey(s.keyState, in.key.virtualKey, in.down);
            s.hostedKey = in.hostedKey;
            s.hostedKeyMessage = m.message;
            s.hostedKeyCode = m.wParam;
        }
        return true;
    }
    if (in.kind == InputKind::Wheel) {
        WindowObject* target = keyTarget();
        if (!target || (topOf(target)->style & WS_DISABLED))
            return false;
        m.window = target;
        m.message = WM_MOUSEWHEEL;
        m.wParam = WParam(uint32_t(uint16_t(int16_t(in.button))) << 16 | in.flags);
        m.lParam = makeLParam(in.screen.x, in.screen.y);
        return true;
    }
    WindowObject* target = nullptr;
    if (alive(s.capture))
        target = s.capture;
    else if (alive(in.hostedTarget))
        target = hitChild(in.hostedTarget, {in.screen.x - clientOriginOnScreen(in.hostedTarget).x,
                                            in.screen.y - clientOriginOnScreen(in.hostedTarget).y});
    else
        target = windowFromPoint(in.screen);
    if (!target)
        return false;
    IPoint origin = clientOriginOnScreen(target);
    m.window = target;
    m.lParam = makeLParam(in.screen.x - origin.x, in.screen.y - origin.y);
    m.wParam = in.flags;
    // Disabled windows get no mouse input (a press is handled below: it activates the enabled pop-up).
    if (!alive(s.capture) && in.kind != InputKind::Down &&
        ((topOf(target)->style & WS_DISABLED) || (target->style & WS_DISABLED)))
        return false;
    static constexpr uint32_t downCodes[4] = {0, WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
    static constexpr uint32_t upCodes[4] = {0, WM_LBUTTONUP, WM_MBUTTONUP, WM_RBUTTONUP};
    if (in.kind == InputKind::Move) {
        m.message = WM_MOUSEMOVE;
        // X input moved the cursor when it arrived; a move handed out later
        // must not take it back to where the pointer was then.
        if (apply && testMode)
            s.cursor = in.screen;
        return true;
    }
    int32_t b = std::clamp(in.button, 1, 3);
    if (in.kind == InputKind::Up) {
        m.message = upCodes[b];
        return true;
    }
    m.message = downCodes[b];
    bool dbl = (target->windowClass->style & CS_DBLCLKS) && !s.lastWasDouble && s.lastDownButton == b &&
               s.lastDownWindow == target && in.time - s.lastDownTime <= doubleClickTime() &&
               std::abs(in.screen.x - s.lastDownPoint.x) <= 2 && std::abs(in.screen.y - s.lastDownPoint.y) <= 2;
    if (dbl)
        m.message += 2;
    if (!apply)
        return true;
    s.lastWasDouble = dbl;
    s.lastDownTime = in.time;
    s.lastDownButton = b;
    s.lastDownPoint = in.screen;
    s.lastDownWindow = target;
    if (alive(s.capture))
        return true;
    // Activation comes with the press, before the press itself.
    WindowObject* top = topOf(target);
    if ((top->style & WS_DISABLED) || (target->style & WS_DISABLED)) {
        if (WindowObject* popup = enabledPopupOf(top))
            activate(popup, true);
        return false;
    }
    if (top != s.active && !top->hosted) {
        LResult r = sendMessage(target, WM_MOUSEACTIVATE, WParam(top), makeLParam(1, int32_t(m.message)));
        if (!alive(target))
            return false;
        if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
            activate(top, true);
        if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
            return false;
    } else if (top->hosted && !isTestMode()) {
        // Inside a host, keys come to us only once we take the focus on a click,
        // and then they go to the root unless the focus is inside it already.
        xb::takeFocus(top);
        if (!alive(s.focus) || topOf(s.focus) != top) {
            WindowObject* old = alive(s.focus) ? s.focus : nullptr;
            s.focus = top;
            if (old)
                sendMessage(old, WM_KILLFOCUS, WParam(top), 0);
            if (alive(top) && s.focus == top)
                sendMessage(top, WM_SETFOCUS, WParam(old), 0);
        }
        if (!alive(target))
            return false;
    }
    if (alive(target) && s.active == top)
        activateMdiChildAt(target);
    // A press that reaches us over a native child stands for one in the other
    // client's window inside it.
    if (alive(target) && target->native)
        sendMessage(target, WM_PARENTNOTIFY, WParam(downCodes[b]), m.lParam);
    // A press on a child's own frame is a non-client press: the frame's buttons and caption.
    if (alive(target) && target->parent && target->inset != IRect{} && b == 1 &&
        !inside(IRect{0, 0, clientWidth(target), clientHeight(target)}, {loWord(m.lParam), hiWord(m.lParam)})) {
        m.message = WM_NCLBUTTONDOWN;
        m.lParam = makeLParam(in.screen.x, in.screen.y);
        m.wParam = WParam(sendMessage(target, WM_NCHITTEST, 0, m.lParam));
    }
    return alive(target);
}

void activate(WindowObject* w, bool click)
{
    System& s = sys();
    w = topOf(w);
    if (w == s.active)
        return;
    // An activation that a handler of its own messages asks for again (one
    // that passed the activation on and takes the focus back) is already
    // under way: starting it anew would never end.
    static std::vector<WindowObject*> underWay;
    if (std::find(underWay.begin(), underWay.end(), w) != underWay.end())
        return;
    underWay.push_back(w);
    struct Done
    {
        std::vector<WindowObject*>& list;
        ~Done() { list.pop_back(); }
    } done{underWay};
    WindowObject* old = alive(s.active) ? s.active : nullptr;
    if (old) {
        sendMessage(old, WM_NCACTIVATE, 0, LParam(w));
        sendMessage(old, WM_ACTIVATE, WA_INACTIVE, LParam(w));
    }
    s.active = w;
    if (w)
        w->activatedFrom = old;
    if (!w) {
        if (s.focus && alive(s.focus))
            setFocus(nullptr);
        return;
    }
    bringToTop(w);
    if (w->owner)
        w->owner->lastActivePopup = w;
    xb::focusActivated(w);
    sendMessage(w, WM_NCACTIVATE, 1, LParam(old));
    sendMessage(w, WM_ACTIVATE, click ? WA_CLICKACTIVE : WA_ACTIVE, LParam(old));
}

void activateNext(WindowObject* leaving)
{
    System& s = sys();
    if (s.active != leaving)
        return;
    s.active = nullptr;
    WindowObject* next = nullptr;
    if (alive(leaving->owner) && shown(leaving->owner) && !(leaving->owner->style & WS_DISABLED))
        next = leaving->owner;
    // Without an owner the window it took the activation from has it back: a
    // popup closed over a floating panel leaves the keys with the panel, not
    // with the document window behind it.
    if (WindowObject* from = leaving->activatedFrom;
        !next && from != leaving && alive(from) && shown(from) && !(from->style & WS_DISABLED))
        next = from;
    for (WindowObject* t : s.topLevels)
        if (!next && t != leaving && shown(t) && !(t->style & WS_DISABLED) && !(t->exStyle & WS_EX_TOOLWINDOW))
            next = t;
    if (alive(s.focus) && topOf(s.focus) == leaving) {
        WindowObject* f = s.focus;
        s.focus = nullptr;
        sendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    if (next)
        activate(next, false);
}

RawInput rawInput(InputKind kind)
{
    RawInput in;
    in.kind = kind;
    return in;
}

void pushInput(RawInput in)
{
    System& s = sys();
    if (!in.stateKnown) {
        in.flags = keyFlags();
        if (in.kind != InputKind::Key)
            in.alt = (s.asyncKeyState[VK_MENU] & 0x80) != 0;
    }
    if (in.kind == InputKind::Move && !s.input.empty() && s.input.back().kind == InputKind::Move)
        s.input.back() = in; // moves are coalesced
    else
        s.input.push_back(in);
}

namespace {

// Down or up as held, toggling only on a press it did not know of.
void holdKey(uint8_t* table, int32_t vk, bool held)
{
    if (bool(table[vk] & 0x80) != held)
        setKey(table, vk, held);
}

} // namespace

void followInputState(const RawInput& in)
{
    System& s = sys();
    if (in.kind == InputKind::Key) {
        setKey(s.keyState, in.key.virtualKey, in.down);
        return;
    }
    s.messagePos = in.screen;
    holdKey(s.keyState, VK_SHIFT, in.flags & MK_SHIFT);
    holdKey(s.keyState, VK_CONTROL, in.flags & MK_CONTROL);
    holdKey(s.keyState, VK_MENU, in.alt);
    holdKey(s.keyState, VK_LBUTTON, in.flags & MK_LBUTTON);
    holdKey(s.keyState, VK_MBUTTON, in.flags & MK_MBUTTON);
    holdKey(s.keyState, VK_RBUTTON, in.flags & MK_RBUTTON);
}

void passHostedKey(WindowObject* w, uint32_t message, WParam code)
{
    System& s = sys();
    if (!s.hostedKey || s.hostedKeyMessage != message || s.hostedKeyCode != code || !topOf(w)->hosted)
        return;
    // A text field takes its keys (those it types with come as characters):
    // the host acting on them too would run its shortcuts on the user's text.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && w->windowClass->name == kEditClass) {
        s.hostedKey = 0;
        return;
    }
    giveKeyToHost(s.hostedKey, int32_t(code), message == WM_KEYDOWN || message == WM_SYSKEYDOWN);
    s.hostedKey = 0;
}

void giveKeyToHost(uint32_t kept, int32_t virtualKey, bool down)
{
    // The release of a key the editor took stays ours too: the host would
    // act on a key it never saw go down (F10's release enters its menu bar).
    static std::bitset<256> givenDown;
    const size_t slot = size_t(virtualKey) & 0xFF;
    if (!down && !givenDown[slot])
        return;
    givenDown[slot] = down;
    xb::forwardHostedKey(kept);
    // The host offering it back to the editor offers a key the editor has
    // had already and left: it is not used a second time.
    markKeyGivenToHost(virtualKey, down);
}

// Alt alone makes system keys (its release too, unless another key came meanwhile).
void pushKey(KeyInfo key, bool down, uint32_t character, uint32_t hostedKey)
{
    System& s = sys();
    bool wasAltDown = s.asyncKeyState[VK_MENU] & 0x80;
    setKey(s.asyncKeyState, key.virtualKey, down);
    RawInput in = rawInput(InputKind::Key);
    in.key = key;
    in.down = down;
    in.time = tickCount();
    in.character = character;
    in.hostedKey = hostedKey;
    if (key.virtualKey == VK_MENU) {
        if (down && !wasAltDown)
            s.altAlone = true;
        in.alt = down || s.altAlone;
    } else {
        s.altAlone = false;
        in.alt = wasAltDown;
    }
    pushInput(in);
}

} // namespace detail

// ---- capture, focus, activation, state ----------------------------------------------

WindowHandle setCapture(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.capture) ? s.capture : nullptr;
    if (!alive(w) || old == w)
        return old;
    s.capture = w;
    if (old)
        sendMessage(old, WM_CAPTURECHANGED, 0, LParam(w));
    return old;
}

bool releaseCapture()
{
    System& s = sys();
    WindowObject* old = alive(s.capture) ? s.capture : nullptr;
    s.capture = nullptr;
    if (old)
        sendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle getCapture() { return alive(sys().capture) ? sys().capture : nullptr; }

WindowHandle setFocus(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.focus) ? s.focus : nullptr;
    if (w && !alive(w))
        return nullptr;
    if (w == old)
        return old;
    if (w && (w->style & WS_DISABLED))
        return nullptr;
    if (w && topOf(w) != s.active) {
        activate(topOf(w), false); // which may already move the focus into the window
        old = alive(s.focus) ? s.focus : nullptr;
        if (old == w || !alive(w))
            return old;
        // The activation went elsewhere (a modal window took it back): the
        // focus stays where it is.
        if (topOf(w) != s.active)
            return nullptr;
    }
    s.focus = w;
    if (old)
        sendMessage(old, WM_KILLFOCUS, WParam(w), 0);
    if (w && alive(w) && s.focus == w)
        sendMessage(w, WM_SETFOCUS, WParam(old), 0);
    return old;
}

WindowHandle getFocus() { return alive(sys().focus) ? sys().focus : nullptr; }

WindowHandle setActiveWindow(WindowHandle w)
{
    System& s = sys();
    WindowObject* old = alive(s.active) ? s.active : nullptr;
    if (w && !alive(w))
        return nullptr;
    activate(w, false);
    return old;
}

WindowHandle getActiveWindow() { return alive(sys().active) ? sys().active : nullptr; }

int16_t getKeyState(int32_t vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    uint8_t v = sys().keyState[vk];
    return int16_t((v & 0x80 ? 0x8000 : 0) | (v & 1));
}

int16_t getAsyncKeyState(int32_t vk)
{
    if (vk <= 0 || vk > 255)
        return 0;
    const bool pressed = std::exchange(sys().pressedSinceAsked[vk], uint8_t(0)) != 0;
    return int16_t(((sys().asyncKeyState[vk] & 0x80) ? 0x8000 : 0) | (pressed ? 1 : 0));
}

void releaseButtonsUpOnServer()
{
    uint32_t held = 0;
    if (testMode || !xb::connected() || !xb::pointerButtons(held))
        return;
    static constexpr int32_t vks[3] = {VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
    for (int32_t i = 0; i < 3; ++i)
        if (!(held & (1u << i)) && (sys().asyncKeyState[vks[i]] & 0x80))
            setKey(sys().asyncKeyState, vks[i], false);
}

TESSEL_IDLE_PATH IPoint getCursorPos() { return sys().cursor; }

void setCursorPos(IPoint screen)
{
    sys().cursor = screen;
    if (!testMode)
        xb::warpPointer(screen);
}

void setFullScreen(WindowHandle w)
{
    if (alive(w) && !w->parent)
        xb::setFullScreen(w);
}

bool isFullScreenHinted(WindowHandle w) { return alive(w) && xb::isFullScreenHinted(w); }

} // namespace platform
