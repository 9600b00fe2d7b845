#pragma once
// Threads over pthreads. Priorities are the framework's seven levels, carried
// out as nice values of the thread; the real-time audio level uses SCHED_FIFO
// where the system permits it. Operating-system thread names are limited to
// 15 bytes, so callers keep the full name themselves.

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

using ThreadId = uint32_t;

// The kernel's id of the calling thread (unique among live threads).
ThreadId currentThreadId();

// Sleeps at least the given milliseconds; 0 only yields the processor.
void sleepMs(uint32_t milliseconds);

// Relative thread priorities, numbered as the framework's level table knows
// them.
enum class ThreadPriority : int
{
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
    TimeCritical = 15,
};

// The process priority class shifts every thread priority: threads of a
// process in the high class run at lower nice values.
enum class PriorityClass { Normal, High };

void setProcessPriorityClass(PriorityClass priorityClass);
PriorityClass processPriorityClass();

// Nice value for a thread priority within a priority class.
int niceValueFor(ThreadPriority priority, PriorityClass priorityClass);

// The name the operating system shows for a thread: at most 15 bytes, cut at
// a character boundary.
std::string osThreadName(const char* name);
void setCurrentThreadName(const char* name);

// Ids of the threads of this process, at most capacity of them; -1 when the
// list cannot be read.
int listProcessThreads(ThreadId* ids, int capacity);

class Thread
{
public:
    using Entry = uint32_t (*)(void* argument);

    // Starts a thread running entry(argument). A suspended thread waits for
    // resume() before it calls entry. Null when the thread cannot be made.
    static std::unique_ptr<Thread> create(Entry entry, void* argument, const char* name, bool suspended);

    // A handle on a thread of this process that something else started; it
    // serves to change its priority. Null when the process has no such thread.
    static std::unique_ptr<Thread> open(ThreadId id);

    // Closing the handle neither stops nor waits for the thread.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void resume();
    ThreadId id() const;

    // True when the thread ended within the time (or had ended before).
    bool wait(int32_t timeoutMs);
    bool hasEnded() const;
    // What entry returned; 0 for a thread that was terminated or not ours.
    uint32_t exitCode() const;

    // True when the nice value was applied. A raise the system refuses for
    // lack of privilege is not an error: the thread keeps its current nice
    // value and the call still answers true.
    bool setPriority(ThreadPriority priority, PriorityClass priorityClass);
    bool setPriority(ThreadPriority priority) { return setPriority(priority, processPriorityClass()); }
    // The thread's nice value; false when it cannot be read.
    bool niceValue(int& value) const;

    // Binds the thread to the processors of the mask; false when the system
    // refuses.
    bool setAffinity(uint64_t mask);
    uint64_t affinity() const;

    // Asks the thread to end at its next wait or sleep; the handle is closed
    // with it. Only for threads this handle created.
    void terminate();

    struct State; // shared by the handle and the running thread

private:
    explicit Thread(std::shared_ptr<State> state);

    std::shared_ptr<State> state;
};

// Real-time scheduling (SCHED_FIFO) for the calling thread, for audio work.
class RealtimeScheduling
{
public:
    // Null when the system refuses (no privilege, or a container that forbids
    // it); the thread then keeps its normal scheduling.
    static std::unique_ptr<RealtimeScheduling> enter(bool critical);
    ~RealtimeScheduling() = default;

    // Puts the thread back to the scheduling it had before; true on success.
    bool leave();

    ThreadId thread() const { return threadId; }

private:
    RealtimeScheduling() = default;
    ThreadId threadId = 0;
    int oldPolicy = 0;
    int oldPriority = 0;
    bool active = false;
};

} // namespace platform
