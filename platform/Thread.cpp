#include "platform/Thread.h"

#include "platform/Sync.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace platform {

namespace {
// Each thread asks the kernel once: locks ask on every entry, and a system
// call costs the idle path more than all else it does. A forked child's
// thread asks again.
thread_local ThreadId ownId = 0;
} // namespace

ThreadId currentThreadId()
{
    if (ownId == 0) {
        static const bool forgetsAtFork = pthread_atfork(nullptr, nullptr, [] { ownId = 0; }) == 0;
        (void)forgetsAtFork;
        ownId = static_cast<ThreadId>(gettid());
    }
    return ownId;
}

void sleepMs(uint32_t milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------
// Priorities

namespace {
std::atomic<int> gPriorityClass{static_cast<int>(PriorityClass::Normal)};
}

void setProcessPriorityClass(PriorityClass priorityClass) { gPriorityClass.store(static_cast<int>(priorityClass)); }

PriorityClass processPriorityClass() { return static_cast<PriorityClass>(gPriorityClass.load()); }

int niceValueFor(ThreadPriority priority, PriorityClass priorityClass)
{
    // Idle and time-critical ignore the class, as they do in the level table;
    // the others are steps of 5 around the class's base.
    if (priority == ThreadPriority::Idle)
        return 19;
    if (priority == ThreadPriority::TimeCritical)
        return -20;
    const int base = priorityClass == PriorityClass::High ? -10 : 0;
    int offset = 0;
    switch (priority) {
    case ThreadPriority::Lowest: offset = 10; break;
    case ThreadPriority::BelowNormal: offset = 5; break;
    case ThreadPriority::AboveNormal: offset = -5; break;
    case ThreadPriority::Highest: offset = -10; break;
    default: offset = 0; break;
    }
    return std::clamp(base + offset, -20, 19);
}

// ---------------------------------------------------------------------------
// Names

std::string osThreadName(const char* name)
{
    if (!name)
        return {};
    size_t length = std::strlen(name);
    if (length <= 15)
        return std::string(name, length);
    length = 15;
    // Step back over continuation bytes so that no character is cut.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    return std::string(name, length);
}

void setCurrentThreadName(const char* name)
{
    const std::string shortName = osThreadName(name);
    pthread_setname_np(pthread_self(), shortName.c_str());
}

// ---------------------------------------------------------------------------
// Process-wide queries

int listProcessThreads(ThreadId* ids, int capacity)
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        if (count >= capacity)
            break;
        ids[count++] = static_cast<ThreadId>(std::strtoul(entry->d_name, nullptr, 10));
    }
    closedir(dir);
    return count;
}

namespace {

bool threadExists(ThreadId id)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u", id);
    return access(path, F_OK) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Thread

struct Thread::State
{
    Entry entry = nullptr;
    void* argument = nullptr;
    std::string name;
    bool owned = false; // created by us: may be waited for, joined, cancelled

    std::atomic<ThreadId> id{0};
    std::atomic<uint32_t> exitCode{0};
    pthread_t handle{};

    Event started{Event::Reset::Manual};
    Event go;
    Event ended{Event::Reset::Manual};

    std::mutex joinMutex;
    bool released = false; // joined or detached: the pthread_t is no longer ours

    explicit State(bool suspended) : go(Event::Reset::Manual, !suspended) {}

    void release()
    {
        std::lock_guard<std::mutex> lock(joinMutex);
        if (!owned || released)
            return;
        released = true;
        if (pthread_equal(handle, pthread_self()))
            pthread_detach(handle); // a thread closing its own handle
        else if (ended.wait(0))
            pthread_join(handle, nullptr);
        else
            pthread_detach(handle);
    }
};

namespace {

// Signals the end also when the thread is cancelled and unwinds.
struct EndMark
{
    Event& ended;
    ~EndMark() { ended.set(); }
};

// A stack for the crash handler, so that a stack overflow is still reported.
struct AltStack
{
    void* memory = nullptr;
    AltStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return; // somebody (a sanitizer) provided one already
        const size_t size = 64 * 1024;
        memory = std::malloc(size);
        if (!memory)
            return;
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            memory = nullptr;
        }
    }
    ~AltStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};

void* threadMain(void* parameter)
{
    std::shared_ptr<Thread::State>* holder = static_cast<std::shared_ptr<Thread::State>*>(parameter);
    const std::shared_ptr<Thread::State> state = std::move(*holder);
    delete holder;

    state->id.store(currentThreadId());
    setCurrentThreadName(state->name.c_str());
    AltStack altStack;
    EndMark endMark{state->ended};
    state->started.set();
    state->go.wait();

    // No catch here: an exception that escapes the body ends the process
    // through std::terminate before the stack is unwound, so the crash report
    // shows where it was thrown. Cancellation unwinds through this frame.
    state->exitCode.store(state->entry(state->argument));
    return nullptr;
}

} // namespace

Thread::Thread(std::shared_ptr<State> s) : state(std::move(s)) {}

Thread::~Thread() { state->release(); }

std::unique_ptr<Thread> Thread::create(Entry entry, void* argument, const char* name, bool suspended)
{
    if (!entry)
        return nullptr;
    auto state = std::make_shared<State>(suspended);
    state->entry = entry;
    state->argument = argument;
    state->name = name ? name : "";
    state->owned = true;

    auto* holder = new std::shared_ptr<State>(state);
    if (pthread_create(&state->handle, nullptr, threadMain, holder) != 0) {
        delete holder;
        return nullptr;
    }
    // The id is known only to the thread itself; wait until it has told it.
    state->started.wait();
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

std::unique_ptr<Thread> Thread::open(ThreadId id)
{
    if (id == 0 || !threadExists(id))
        return nullptr;
    auto state = std::make_shared<State>(false);
    state->id.store(id);
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

void Thread::resume() { state->go.set(); }

ThreadId Thread::id() const { return state->id.load(); }

bool Thread::wait(int32_t timeoutMs)
{
    if (!state->owned)
        return false;
    if (!state->ended.wait(timeoutMs))
        return false;
    std::lock_guard<std::mutex> lock(state->joinMutex);
    if (!state->released && !pthread_equal(state->handle, pthread_self())) {
        pthread_join(state->handle, nullptr);
        state->released = true;
    }
    return true;
}

bool Thread::hasEnded() const
{
    if (state->owned)
        return state->ended.wait(0);
    return !threadExists(state->id.load());
}

uint32_t Thread::exitCode() const { return state->exitCode.load(); }

bool Thread::setPriority(ThreadPriority priority, PriorityClass priorityClass)
{
    // An id of a thread that has ended may already name another one.
    if (hasEnded())
        return false;
    const int nice = niceValueFor(priority, priorityClass);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(state->id.load()), nice) == 0)
        return true;
    return errno == EACCES || errno == EPERM;
}

bool Thread::niceValue(int& value) const
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(state->id.load()));
    if (nice == -1 && errno != 0)
        return false;
    value = nice;
    return true;
}

bool Thread::setAffinity(uint64_t mask)
{
    if (mask == 0 || hasEnded())
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (mask & (uint64_t{1} << cpu))
            CPU_SET(cpu, &set);
    }
    return sched_setaffinity(static_cast<pid_t>(state->id.load()), sizeof set, &set) == 0;
}

uint64_t Thread::affinity() const
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(static_cast<pid_t>(state->id.load()), sizeof set, &set) != 0)
        return 0;
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            mask |= uint64_t{1} << cpu;
    }
    return mask;
}

void Thread::terminate()
{
    std::lock_guard<std::mutex> lock(state->joinMutex);
    if (!state->owned || state->released)
        return;
    // Until it is joined or detached the pthread_t stays valid, even for a
    // thread that has just ended, so cancelling it here is safe.
    if (!state->ended.wait(0))
        pthread_cancel(state->handle);
    state->go.set(); // a suspended thread ends at once
    pthread_detach(state->handle);
    state->released = true;
}

// ---------------------------------------------------------------------------
// Real-time scheduling

std::unique_ptr<RealtimeScheduling> RealtimeScheduling::enter(bool critical)
{
    std::unique_ptr<RealtimeScheduling> scheduling(new RealtimeScheduling);
    scheduling->threadId = currentThreadId();
    sched_param old{};
    const int oldPolicy = sched_getscheduler(0);
    if (oldPolicy < 0 || sched_getparam(0, &old) != 0)
        return nullptr;
    scheduling->oldPolicy = oldPolicy & ~SCHED_RESET_ON_FORK;
    scheduling->oldPriority = old.sched_priority;

    const int maximum = sched_get_priority_max(SCHED_FIFO);
    sched_param wanted{};
    wanted.sched_priority = std::min(critical ? 80 : 70, maximum);
    // Children started from an audio thread must not inherit real-time.
    if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &wanted) != 0)
        return nullptr;
    scheduling->active = true;
    return scheduling;
}

bool RealtimeScheduling::leave()
{
    if (!active)
        return false;
    sched_param old{};
    old.sched_priority = oldPriority;
    if (sched_setscheduler(static_cast<pid_t>(threadId), oldPolicy, &old) != 0)
        return false;
    active = false;
    return true;
}

} // namespace platform
