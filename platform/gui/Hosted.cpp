// Hosted mode: a root window inside a foreign X window, pumped from the host's idle calls.
#include "platform/gui/WindowSystem.h"

#include <array>
#include <utility>

#include "platform/GuiLock.h"
#include "platform/IdlePath.h"

namespace platform {
using namespace detail;

namespace {

// Keys X gave a hosted root lately, for telling a host's forwarding of the
// same key apart from a new one.
struct HostedKey
{
    int32_t virtualKey = 0;
    bool down = false;
    uint32_t time = 0;
    bool used = true;
    bool givenToHost = false; // the editor left it, and the host had it from us
};
std::array<HostedKey, 16> hostedKeys;
size_t nextHostedKey = 0;
constexpr uint32_t kForwardWindowMs = 250;

} // namespace

void detail::rememberHostedKey(int32_t virtualKey, bool down)
{
    hostedKeys[nextHostedKey] = {virtualKey, down, tickCount(), false, false};
    nextHostedKey = (nextHostedKey + 1) % hostedKeys.size();
}

namespace {

// The oldest (or newest) recent key X gave us that is not yet matched, of this kind.
HostedKey* pendingKey(int32_t virtualKey, bool down, bool givenToHost, bool newest = false)
{
    const uint32_t now = tickCount();
    HostedKey* found = nullptr;
    for (HostedKey& k : hostedKeys)
        if (!k.used && k.virtualKey == virtualKey && k.down == down && k.givenToHost == givenToHost &&
            now - k.time <= kForwardWindowMs && (!found || (int32_t(k.time - found->time) < 0) != newest))
            found = &k;
    return found;
}

bool takePending(int32_t virtualKey, bool down, bool givenToHost)
{
    HostedKey* k = pendingKey(virtualKey, down, givenToHost);
    if (k)
        k->used = true;
    return k != nullptr;
}

} // namespace

void detail::markKeyGivenToHost(int32_t virtualKey, bool down)
{
    if (HostedKey* k = pendingKey(virtualKey, down, false, true))
        k->givenToHost = true;
}

bool keyCameFromX(int32_t virtualKey, bool down) { return takePending(virtualKey, down, false); }

bool keyGivenToHost(int32_t virtualKey, bool down) { return takePending(virtualKey, down, true); }

WindowHandle createHostedWindow(const std::string& className, uintptr_t foreignParent, const IRect& rect,
                                void* createParam)
{
    if (!foreignParent || !xb::connect() || !xb::windowExists(foreignParent))
        return nullptr;
    return makeWindow(className, std::string(), WS_CLIPCHILDREN, 0, rect, nullptr, foreignParent,
                      createParam);
}

TESSEL_IDLE_PATH void pumpPending()
{
    // A loop that waits (on this thread, or on another with the GUI lock given
    // up) takes what comes itself.
    if (sys().inWaitHook || guiLoopWaiting())
        return;
    const bool outer = xb::beginQuietReads();
    Message m;
    while (peekMessage(m, nullptr, 0, 0, PM_REMOVE | kHostPassFetch)) {
        if (m.message == WM_QUIT) {
            postQuitMessage(int32_t(m.wParam)); // the host's loop, not ours, ends the program
            break;
        }
        xb::setQuietReads(false);
        translateMessage(m);
        dispatchMessage(m);
        xb::setQuietReads(true);
    }
    xb::setQuietReads(outer);
}

namespace {

bool onGuiThread()
{
    const std::thread::id gui = guiThread;
    return gui == std::thread::id{} || gui == std::this_thread::get_id() || isGuiStandIn();
}

// What the user did meanwhile is dropped, as for windows a modal dialog
// disabled: handed out later it would act on what the dialog changed. The
// key state follows the keys all the same.
void dropInput()
{
    System& s = sys();
    for (const RawInput& in : s.input)
        if (in.kind == InputKind::Key)
            setKey(s.keyState, in.key.virtualKey, in.down);
    s.input.clear();
}

} // namespace

void pumpPaintsAndTimers()
{
    if (!onGuiThread())
        return;
    // Windows of other clients in ours (a plug-in's view) are disabled with
    // them: their clicks come to us, to be dropped.
    if (!sys().foreignModalPumped) {
        xb::shieldNativeChildren(true);
        sys().foreignModalOver = false;
    }
    sys().foreignModalPumped = true;
    // Bounded: a window procedure that never validates would otherwise be asked forever.
    Message m;
    for (int i = 0; i < 256 && peekMessage(m, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
        dispatchMessage(m);
    for (int i = 0; i < 256 && peekMessage(m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i)
        dispatchMessage(m);
    if (!sys().foreignModalOver)
        dropInput();
}

void detail::foreignModalEnded()
{
    System& s = sys();
    if (!s.foreignModalPumped || s.foreignModalOver)
        return;
    dropInput();
    s.foreignModalOver = true;
}

void closeForeignDialogs()
{
    if (onGuiThread() && xb::connected())
        xb::closeForeignDialogs();
}

void endForeignModal()
{
    System& s = sys();
    if (!onGuiThread() || !s.foreignModalPumped)
        return;
    // Input the server sent while the dialog showed, still on its way to us,
    // goes too: up to the dialog's word, sent just before its window went.
    // What came after is the user's next action and stays. A dialog that
    // tells nothing takes all until now.
    if (xb::connected()) {
        xb::sync();
        xb::pump();
    }
    if (!std::exchange(s.foreignModalOver, false))
        dropInput();
    s.foreignModalPumped = false;
    xb::shieldNativeChildren(false);
}

} // namespace platform
