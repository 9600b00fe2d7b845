#pragma once
// Framework threads and locks. FThread is the base of every framework
// thread: a derived class supplies run(), the base starts it with one of six
// priority levels and can bind it to a processor or give it real-time
// scheduling for audio work. A fault in a thread body ends the process with a
// crash report; the body is never run again, since whatever it was doing may
// have left shared state broken.

#include "platform/Sync.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class FThread
{
public:
    FThread();
    // Neither stops nor waits for the thread: owners end it first
    // (waitForEnd, or kill). The handle is closed.
    virtual ~FThread();
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;

    // Stores the level (0 idle ... 2 normal ... 5 time critical) and applies it
    // when the thread exists. Before start: true, applied by start. Outside
    // 0..5: false, the thread keeps its priority.
    virtual bool setPriority(int32_t level);
    // Extension point without a use so far.
    virtual void reserved() {}
    // The thread body; its result is the thread's exit code.
    virtual uint32_t run() { return 0; }
    // The name given to start; "" before.
    virtual const char* getName() const { return name.c_str(); }

    // Creates the thread suspended, applies the priority level through
    // setPriority and lets it run. option is not used. Failure is not
    // reported: the handle stays null and waitForEnd answers true at once.
    void start(int32_t option, const char* threadName);

    // Binds the thread to one processor (index modulo 64), or with -1 to all
    // processors of the process. Stored in any case; false before start, for
    // other negative values and for processors the process may not use.
    bool setAffinity(int32_t processor);

    // Real-time scheduling for the calling thread (a body calls it for
    // itself). Any earlier registration of this object is undone first. With
    // enable false: true when there was one to undo. With enable true: true
    // when the system granted it; a refusal leaves normal scheduling.
    bool setProAudio(bool enable, bool critical);

    // True when the thread was never started, has no handle, or ended within
    // the time (negative: no limit).
    bool waitForEnd(int32_t milliseconds);

    // Ends the thread at its next wait or sleep and closes the handle.
    void kill();

    platform::Thread* getHandle() const { return handle.get(); }
    uint32_t getThreadId() const { return threadId; }
    int32_t getPriority() const { return priorityLevel.load(); }
    int32_t getProcessor() const { return processor.load(); }
    // Set by start and never cleared.
    bool isRunning() const { return running.load(); }

    // Priority class of the process: high or normal. Always true.
    static bool setProcessPriority(bool high);
    // The system has no dynamic priority boost to switch: false.
    static bool setPriorityBoost(bool enabled);
    static void sleep(uint32_t milliseconds);

private:
    static uint32_t threadEntry(void* self);

    std::atomic<int32_t> priorityLevel{2};
    std::atomic<int32_t> processor{-1};
    std::atomic<bool> running{false};
    std::string name;
    std::unique_ptr<platform::Thread> handle;
    uint32_t threadId = 0;
    std::unique_ptr<platform::RealtimeScheduling> schedulerTask;
};

// A critical section: re-entrant for the thread that holds it; every lock
// needs its unlock.
class FLock
{
public:
    // The name is not kept.
    explicit FLock(const char* name = "FLock");
    FLock(const FLock&) = delete;
    FLock& operator=(const FLock&) = delete;

    void lock() { section.enter(); }
    void unlock() { section.leave(); }
    // True when entered without waiting.
    bool tryLock() { return section.tryEnter(); }

private:
    platform::CriticalSection section;
};

class FRecursiveLock : public FLock
{
public:
    explicit FRecursiveLock(const char* name = "FRecursiveLock") : FLock(name) {}
};

// Holds a lock for the span of a scope.
class FScopedLock
{
public:
    explicit FScopedLock(FLock& lock) : held(lock) { held.lock(); }
    ~FScopedLock() { held.unlock(); }
    FScopedLock(const FScopedLock&) = delete;
    FScopedLock& operator=(const FScopedLock&) = delete;

private:
    FLock& held;
};

// Many readers or one writer, without preference for writers. The writer may
// take further read and write locks inside its write lock; a reader must not
// ask for the write lock.
class FRwLock
{
public:
    // The name is not used.
    explicit FRwLock(const char* name = "FRwLock");
    FRwLock(const FRwLock&) = delete;
    FRwLock& operator=(const FRwLock&) = delete;

    void beginRead() { rw.beginRead(); }
    void endRead() { rw.endRead(); }
    void beginWrite() { rw.beginWrite(); }
    void endWrite() { rw.endWrite(); }
    bool isValid() const { return true; }

private:
    platform::RwLock rw;
};

// An auto-reset event, unsignalled at creation.
class FEvent
{
public:
    // The name is not used: events are private to the process.
    explicit FEvent(const char* name = nullptr);
    FEvent(const FEvent&) = delete;
    FEvent& operator=(const FEvent&) = delete;

    void signal() { event.set(); }
    void reset() { event.reset(); }
    void pulse() { event.pulse(); }
    void wait() { event.wait(platform::kInfinite); }
    // False when the time ran out; a negative time waits without limit.
    bool waitFor(int32_t milliseconds) { return event.wait(milliseconds); }

private:
    platform::Event event;
};

class FSemaphore
{
public:
    explicit FSemaphore(int32_t initialCount = 0);
    FSemaphore(const FSemaphore&) = delete;
    FSemaphore& operator=(const FSemaphore&) = delete;

    // True when a unit was obtained; a negative time waits without limit.
    bool wait(int32_t milliseconds) { return semaphore.wait(milliseconds); }
    // False (nothing released) when the count would pass 0x7fffffff.
    bool release(int32_t count = 1) { return semaphore.release(count); }
    bool isValid() const { return true; }

private:
    platform::Semaphore semaphore;
};

// Lets a fixed number of threads wait for each other. One cycle at a time: a
// thread that passed must not enter sync again before every thread of its
// cycle has left it.
class FBarrier
{
public:
    explicit FBarrier(int32_t parties);
    FBarrier(const FBarrier&) = delete;
    FBarrier& operator=(const FBarrier&) = delete;

    void sync();

private:
    int32_t parties;
    std::atomic<int32_t> inside{0};
    platform::Event released{platform::Event::Reset::Manual};
};

// The threads of this process, to find the ones that an outside component
// started (its service thread) between two snapshots.
struct FThreadList
{
    static constexpr int32_t kMaxRecorded = 256;
    static constexpr int32_t kMaxNew = 32;

    int32_t recordedIds[kMaxRecorded] = {};
    int32_t recordedCount = 0; // -1 after a failed snapshot
    int32_t newIds[kMaxNew] = {};
    int32_t newCount = 0;

    void clear();
    // Records the current threads; true when the snapshot could be made.
    bool collectProcessThreads();
    // Appends the threads that are not among the recorded ones, when the
    // process has more threads now than then (at most 32 in all).
    void findNewThreads();
    // A handle on the new thread at an index, to set its priority; null when
    // the index is out of range or the thread is gone. Closing: destroy it.
    std::unique_ptr<platform::Thread> openThread(int32_t index) const;

    // Ids of the threads of this process into an array of 256; the count, or
    // -1 when they cannot be listed.
    static int32_t listProcessThreads(int32_t* ids);
};
