// The clock and timers.
#include "platform/gui/WindowSystem.h"

#include "platform/IdlePath.h"
#include "platform/System.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {
using namespace detail;

namespace detail {

std::atomic<bool> testMode{false};
std::atomic<uint32_t> virtualClock{0};

// Compares by signed difference, so the order survives the wrap of the 32-bit clock: 0x10 minus
// 0xFFFFFFF0 is 0x20, thus later. Without timers the answer is false and due stays untouched.
bool nextTimer(uint32_t& due)
{
    bool any = false;
    for (const Timer& t : sys().timers)
        if (!any || int32_t(t.due - due) < 0) {
            due = t.due;
            any = true;
        }
    return any;
}

} // namespace detail

namespace {
std::atomic<uint32_t> dblClickTime{500};
} // namespace

// ---- clock -----------------------------------------------------------------

TESSEL_IDLE_PATH uint32_t tickCount()
{
    if (testMode)
        return virtualClock;
    return uint32_t(monotonicMilliseconds());
}

void sleepMilliseconds(uint32_t ms)
{
    // A sleep in test mode takes no real time but moves the clock by the full amount, so timers
    // fall due as after a real one.
    if (testMode)
        virtualClock += ms;
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t doubleClickTime() { return dblClickTime; }
void setDoubleClickTime(uint32_t ms) { dblClickTime = ms; }

// ---- timers ----------------------------------------------------------------------

uintptr_t setTimer(WindowHandle w, uintptr_t id, uint32_t elapse, TimerProc proc)
{
    System& s = sys();
    if (w && !alive(w))
        return 0;
    if (!w) {
        // Ids of window-less timers only grow, so no old message can reach a new timer.
        id = s.nextTimerId++;
    } else
        killTimer(w, id);
    Timer t{w, id, std::max<uint32_t>(elapse, 1), tickCount() + std::max<uint32_t>(elapse, 1), proc,
            s.nextTimerSerial++};
    s.timers.push_back(t);
    // A window's timer may have id 0; it is stored so but answered as 1, because 0 means failure.
    return w ? (id ? id : 1) : id;
}

uintptr_t setOwnLoopsTimer(WindowHandle w, uintptr_t id, uint32_t elapse)
{
    const uintptr_t set = w ? setTimer(w, id, elapse) : 0;
    // Relies on setTimer appending the timer it makes: the last entry is the one just set.
    if (set)
        sys().timers.back().ownLoopsOnly = true;
    return set;
}

bool killTimer(WindowHandle w, uintptr_t id)
{
    System& s = sys();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == s.timers.end())
        return false;
    // Taken before the erase, which ends the iterator's validity. Queued WM_TIMER messages are
    // matched by serial instead of id, so setting a timer again under the same id does not deliver
    // a tick of the old one.
    uint64_t serial = it->serial;
    s.timers.erase(it);
    auto& q = s.posted;
    q.erase(std::remove_if(q.begin(), q.end(), [&](const Message& m) { return m.message == WM_TIMER && m.serial == serial; }),
            q.end());
    return true;
}

} // namespace platform
