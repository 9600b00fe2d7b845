#include "platform/GuiLock.h"

#include "platform/IdlePath.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// The lock and who holds it how often. The holder is named by its thread
// pointer: a module's thread-local storage goes through the loader on every
// look, and the idle path takes this lock three or four times nested.
struct GuiMutex
{
    std::mutex lock;
    std::atomic<void*> owner{nullptr};
    int32_t depth = 0; // the owner's holds, touched by the owner alone
};

// Never destroyed: threads may still meet here while the process exits.
GuiMutex& guiMutex()
{
    static auto* lock = new GuiMutex;
    return *lock;
}

inline void* thisThread() { return __builtin_thread_pointer(); }

inline bool ownedHere(const GuiMutex& g) { return g.owner.load(std::memory_order_relaxed) == thisThread(); }

thread_local int32_t standingIn = 0;
// Stand-ins of all threads: none, and no thread needs to look at its own count.
std::atomic<int32_t> standInsAnywhere{0};

struct StandIns
{
    std::mutex lock;
    std::condition_variable ended;
    int32_t active = 0;
    int32_t awaiting = 0;
};
StandIns& standIns()
{
    static auto* s = new StandIns;
    return *s;
}

std::atomic<int32_t> waitingLoops{0};
// Threads blocked in lockGui, and how often a thread has taken the lock from nobody.
std::atomic<int32_t> lockWaiters{0};
std::atomic<uint64_t> lockTakes{0};

// The mutex was just taken from nobody.
TESSEL_IDLE_PATH void takenHere(GuiMutex& g)
{
    g.owner.store(thisThread(), std::memory_order_relaxed);
    g.depth = 1;
    lockTakes.fetch_add(1);
}

constexpr int32_t kMaxEnders = 8;
std::atomic<void (*)()> loopsEnders[kMaxEnders] = {};

void runEnders()
{
    for (auto& ender : loopsEnders)
        if (void (*end)() = ender.load())
            end();
}

} // namespace

// The mutex is taken once, by the outermost hold; nested holds count.
TESSEL_IDLE_PATH void lockGui()
{
    GuiMutex& g = guiMutex();
    if (ownedHere(g)) {
        ++g.depth;
        return;
    }
    if (!g.lock.try_lock()) {
        lockWaiters.fetch_add(1);
        g.lock.lock();
        lockWaiters.fetch_sub(1);
    }
    takenHere(g);
}

bool tryLockGui()
{
    GuiMutex& g = guiMutex();
    if (ownedHere(g)) {
        ++g.depth;
        return true;
    }
    if (!g.lock.try_lock())
        return false;
    takenHere(g);
    return true;
}

TESSEL_IDLE_PATH void unlockGui()
{
    GuiMutex& g = guiMutex();
    if (!ownedHere(g) || --g.depth > 0)
        return;
    g.owner.store(nullptr, std::memory_order_relaxed);
    g.lock.unlock();
}

bool holdsGui() { return ownedHere(guiMutex()); }

GuiRelease::GuiRelease() : depth(holdsGui() ? guiMutex().depth : 0)
{
    for (int32_t i = 0; i < depth; ++i)
        unlockGui();
}

GuiRelease::~GuiRelease()
{
    for (int32_t i = 0; i < depth; ++i)
        lockGui();
}

GuiStandIn::GuiStandIn()
{
    StandIns& s = standIns();
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.awaiting > 0)
        return;
    ++s.active;
    ++standingIn;
    standInsAnywhere.fetch_add(1);
    began = true;
}

GuiStandIn::~GuiStandIn()
{
    if (!began)
        return;
    StandIns& s = standIns();
    std::lock_guard<std::mutex> hold(s.lock);
    --s.active;
    --standingIn;
    standInsAnywhere.fetch_sub(1);
    s.ended.notify_all();
}

bool GuiStandIn::mayBegin()
{
    StandIns& s = standIns();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.awaiting == 0;
}

TESSEL_IDLE_PATH bool isGuiStandIn() { return standInsAnywhere.load(std::memory_order_acquire) > 0 && standingIn > 0; }

void addGuiLoopsEnder(void (*ender)())
{
    for (auto& slot : loopsEnders) {
        void (*empty)() = nullptr;
        if (slot.load() == ender || slot.compare_exchange_strong(empty, ender))
            return;
    }
}

void awaitGuiStandIns()
{
    StandIns& s = standIns();
    const int32_t own = standingIn;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        ++s.awaiting;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.active <= own)
                break;
        }
        // A pass inside a loop that waits for input would wait for the user.
        if (guiLoopWaiting() && holdsGui())
            runEnders();
        // A stand-in waiting for the lock to go on must get it.
        GuiRelease release;
        std::unique_lock<std::mutex> hold(s.lock);
        s.ended.wait_for(hold, std::chrono::milliseconds(20), [&] { return s.active <= own; });
    }
    std::lock_guard<std::mutex> hold(s.lock);
    --s.awaiting;
}

GuiLoopWait::Count::Count() : counted(holdsGui())
{
    if (counted)
        waitingLoops.fetch_add(1);
}

GuiLoopWait::Count::~Count()
{
    if (counted)
        waitingLoops.fetch_sub(1);
}

TESSEL_IDLE_PATH bool guiLoopWaiting() { return waitingLoops.load() > 0; }

void letGuiWaitersIn()
{
    if (!holdsGui() || lockWaiters.load() == 0)
        return;
    const uint64_t taken = lockTakes.load();
    GuiLoopWait waiting;
    // A waiter blocked in the lock takes it now; the lock is back here once its call is done.
    while (lockTakes.load() == taken && lockWaiters.load() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

} // namespace platform
