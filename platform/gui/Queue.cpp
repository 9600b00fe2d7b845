// The message queue of the GUI thread: posted messages, input, paints and timers in order, and the wait for them.
#include "platform/gui/WindowSystem.h"

#include "platform/GuiLock.h"
#include "platform/IdlePath.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace platform {
using namespace detail;

namespace detail {

namespace {

// Made by whichever thread comes first, and changed only when the window
// system's connection closes with nothing of it left (closeWakeDescriptor):
// waiting and waking never race on it. A wake-up stays counted until the
// waiting thread reads it, so one that comes before the wait is not lost.
std::mutex wakeLock;
std::atomic<int> wakeFd{-1};

int wakeDescriptor()
{
    const int fd = wakeFd.load(std::memory_order_acquire);
    if (fd >= 0)
        return fd;
    std::lock_guard<std::mutex> hold(wakeLock);
    if (wakeFd.load(std::memory_order_relaxed) < 0)
        wakeFd.store(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), std::memory_order_release);
    return wakeFd.load(std::memory_order_relaxed);
}

// Messages other threads posted, taken into the queue by the GUI thread.
std::mutex inboxLock;
std::deque<Message> inbox;
// Set under the lock with each message: the GUI thread looks at the lock only then.
std::atomic<bool> inboxFilled{false};

TESSEL_IDLE_PATH void takeInbox()
{
    if (!inboxFilled.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> hold(inboxLock);
    inboxFilled.store(false, std::memory_order_relaxed);
    System& s = sys();
    s.posted.insert(s.posted.end(), inbox.begin(), inbox.end());
    inbox.clear();
}

void drainWake()
{
    uint64_t v;
    while (read(wakeDescriptor(), &v, sizeof v) == sizeof v) {
    }
}

} // namespace

void closeWakeDescriptor()
{
    std::lock_guard<std::mutex> hold(wakeLock);
    const int fd = wakeFd.exchange(-1, std::memory_order_acq_rel);
    if (fd >= 0)
        close(fd);
}

std::atomic<std::thread::id> guiThread{};

void noteGuiThread()
{
    std::thread::id none{};
    guiThread.compare_exchange_strong(none, std::this_thread::get_id());
}

void forgetGuiThread()
{
    guiThread = std::thread::id{};
    std::lock_guard<std::mutex> hold(inboxLock);
    inbox.clear();
}

void removeMessagesFor(WindowObject* w)
{
    auto& q = sys().posted;
    q.erase(std::remove_if(q.begin(), q.end(), [w](const Message& m) { return m.window == w; }), q.end());
    std::lock_guard<std::mutex> hold(inboxLock);
    inbox.erase(std::remove_if(inbox.begin(), inbox.end(), [w](const Message& m) { return m.window == w; }),
                inbox.end());
}

bool matches(const Message& m, WindowObject* w, uint32_t first, uint32_t last)
{
    if (w && m.window != w)
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

TESSEL_IDLE_PATH TESSEL_ONE_COPY bool fetch(Message& out, WindowObject* w, uint32_t first, uint32_t last, uint32_t remove)
{
    System& s = sys();
    takeInbox();
    xb::pump();
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it)
        if (matches(*it, w, first, last)) {
            out = *it;
            if (remove & PM_REMOVE)
                s.posted.erase(it);
            return true;
        }
    for (auto it = s.input.begin(); it != s.input.end();) {
        Message m;
        RawInput in = *it;
        if (!cook(in, m, false)) {
            // A key of a hosted root that no window of ours takes is the host's.
            if (in.kind == InputKind::Key && in.hostedKey)
                giveKeyToHost(in.hostedKey, in.key.virtualKey, in.down);
            followInputState(in);
            it = s.input.erase(it);
            continue;
        }
        if (!matches(m, w, first, last)) {
            ++it;
            continue;
        }
        if (!(remove & PM_REMOVE)) {
            out = m;
            return true;
        }
        it = s.input.erase(it);
        // A key moves its state while it is cooked (its message tells whether it was down before).
        if (in.kind != InputKind::Key)
            followInputState(in);
        if (cook(in, m, true)) {
            out = m;
            return true;
        }
        it = s.input.begin(); // activation may have changed the queue
    }
    if (s.quitPending && (first == 0 && last == 0)) {
        out = Message{};
        out.message = WM_QUIT;
        out.wParam = WParam(s.quitCode);
        if (remove & PM_REMOVE)
            s.quitPending = false;
        return true;
    }
    // Most passes nothing was made, shown or invalidated since a look found
    // nothing: the look over every window is what such a pass would touch most.
    if (s.paintChanges != s.paintsLookedAt) {
        const uint64_t lookedAt = s.paintChanges;
        // A shown window that painted without an end of a paint of its own.
        for (WindowObject* t : s.topLevels)
            if (t->xMapPending && !findPaint(t, nullptr))
                xb::mapPainted(t);
        if ((first == 0 && last == 0) || (first <= WM_PAINT && last >= WM_PAINT))
            for (WindowObject* t : s.topLevels)
                if (WindowObject* p = findPaint(t, w)) {
                    out = Message{};
                    out.window = p;
                    out.message = WM_PAINT;
                    out.time = tickCount();
                    return true;
                }
        if (!w && first == 0 && last == 0)
            s.paintsLookedAt = lookedAt;
    }
    if ((first == 0 && last == 0) || (first <= WM_TIMER && last >= WM_TIMER)) {
        uint32_t now = tickCount();
        for (Timer& t : s.timers)
            if (int32_t(now - t.due) >= 0 && (!w || t.window == w) && !(t.ownLoopsOnly && (remove & kHostPassFetch))) {
                out = Message{};
                out.window = t.window;
                out.message = WM_TIMER;
                out.wParam = t.id;
                out.lParam = LParam(t.proc);
                out.time = now;
                out.serial = t.serial;
                if (remove & PM_REMOVE)
                    t.due = now + t.elapse;
                return true;
            }
    }
    return false;
}

// Blocks until X or a wake-up reports something, or the time passes.
void block(int timeoutMs)
{
    pollfd fds[2];
    int n = 0;
    fds[n++] = {wakeDescriptor(), POLLIN, 0};
    if (xb::connected()) {
        if (xb::pending())
            return;
        fds[n++] = {xb::connectionFd(), POLLIN, 0};
    }
    poll(fds, nfds_t(n), timeoutMs);
    drainWake();
}

} // namespace detail

// ---- messages ----------------------------------------------------------------

LResult sendMessage(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    if (!alive(w))
        return 0;
    return w->proc(w, message, wParam, lParam);
}

bool postMessage(WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    Message m;
    m.window = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = tickCount();
    const std::thread::id gui = guiThread;
    if (gui != std::thread::id{} && gui != std::this_thread::get_id() && !isGuiStandIn()) {
        // From another thread: the windows are the GUI thread's to look at, so a
        // message for a window gone by then is dropped when it is dispatched.
        {
            std::lock_guard<std::mutex> hold(inboxLock);
            inbox.push_back(m);
            inboxFilled.store(true, std::memory_order_release);
        }
        wakeUp();
        return true;
    }
    if (w && !alive(w))
        return false;
    m.point = sys().cursor;
    sys().posted.push_back(m);
    // A loop of another thread waiting with the GUI lock given up sees it now.
    if (guiLoopWaiting())
        wakeUp();
    return true;
}

void postQuitMessage(int32_t exitCode)
{
    sys().quitPending = true;
    sys().quitCode = exitCode;
}

TESSEL_IDLE_PATH bool peekMessage(Message& message, WindowHandle w, uint32_t first, uint32_t last, uint32_t remove)
{
    if (!fetch(message, w, first, last, remove))
        return false;
    if (remove & PM_REMOVE)
        sys().current = message;
    return true;
}

bool getMessage(Message& message, WindowHandle w, uint32_t first, uint32_t last)
{
    System& s = sys();
    for (;;) {
        if (fetch(message, w, first, last, PM_REMOVE)) {
            s.current = message;
            return message.message != WM_QUIT;
        }
        uint32_t due = 0;
        bool timer = nextTimer(due);
        if (testMode && timer) {
            // The virtual clock runs straight to the next timer.
            uint32_t now = tickCount();
            if (int32_t(due - now) > 0)
                virtualClock = due;
            continue;
        }
        int timeout = -1;
        if (timer)
            timeout = std::max<int32_t>(0, int32_t(due - tickCount()));
        // A stand-in's loop leaves the host's thread free: its idle is not ours to call.
        if (s.waitHook && !isGuiStandIn()) {
            ++s.inWaitHook;
            s.waitHook();
            --s.inWaitHook;
            timeout = timeout < 0 ? 10 : std::min(timeout, 10);
            if (fetch(message, w, first, last, PM_NOREMOVE))
                continue;
        }
        // The host's calls and our own idle timer get in while the loop waits.
        GuiLoopWait waiting;
        block(timeout);
    }
}

bool nothingPending()
{
    Message m;
    return sys().timers.empty() && !fetch(m, nullptr, 0, 0, PM_NOREMOVE);
}

bool waitMessage(uint32_t timeoutMs)
{
    Message m;
    if (fetch(m, nullptr, 0, 0, PM_NOREMOVE))
        return true;
    if (testMode) {
        virtualClock += timeoutMs;
        return fetch(m, nullptr, 0, 0, PM_NOREMOVE);
    }
    block(int(timeoutMs));
    return fetch(m, nullptr, 0, 0, PM_NOREMOVE);
}

TESSEL_IDLE_PATH bool translateMessage(const Message& m)
{
    if ((m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) || !m.character)
        return false;
    Message c = m;
    c.message = m.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    c.wParam = m.character;
    c.character = 0;
    sys().posted.push_front(c); // the character comes right after its key
    return true;
}

namespace {
// The GUI thread's, or a stand-in's under the GUI lock.
std::atomic<uint64_t> dispatchedMessageCount{0};
} // namespace

TESSEL_IDLE_PATH uint64_t dispatchedMessages() { return dispatchedMessageCount.load(std::memory_order_relaxed); }

TESSEL_IDLE_PATH LResult dispatchMessage(const Message& m)
{
    System& s = sys();
    dispatchedMessageCount.fetch_add(1, std::memory_order_relaxed);
    if (m.message == WM_TIMER) {
        // A message of a timer killed or set again since is dropped.
        auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.serial == m.serial; });
        if (it == s.timers.end())
            return 0;
        if (it->proc) {
            it->proc(m.window, WM_TIMER, m.wParam, m.time);
            return 0;
        }
    }
    if (!alive(m.window))
        return 0;
    LResult r = m.window->proc(m.window, m.message, m.wParam, m.lParam);
    if (m.message == WM_PAINT && alive(m.window) && !m.window->update.empty()) {
        // A handler that did not paint still validates, or the queue would never empty.
        PaintStruct ps;
        beginPaint(m.window, ps);
        endPaint(m.window, ps);
    }
    return r;
}

LResult callWindowProc(WindowProc proc, WindowHandle w, uint32_t message, WParam wParam, LParam lParam)
{
    return proc ? proc(w, message, wParam, lParam) : 0;
}

const Message& currentMessage() { return sys().current; }

void wakeUp()
{
    uint64_t one = 1;
    if (wakeDescriptor() >= 0)
        (void)!write(wakeDescriptor(), &one, sizeof one);
}

void setWaitHook(std::function<void()> hook) { sys().waitHook = std::move(hook); }

void runWaitHook()
{
    System& s = sys();
    if (!s.waitHook || s.inWaitHook)
        return;
    ++s.inWaitHook;
    s.waitHook();
    --s.inWaitHook;
}

} // namespace platform
