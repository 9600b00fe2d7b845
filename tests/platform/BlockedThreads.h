#pragma once
// Whether another thread of this process has got as far as blocking, read
// from what the kernel says it is doing: a test acts on a thread that waits,
// not on one that may still be on its way, however slowly the machine runs it.

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Thread.h"
#include "tests/platform/StateDeadline.h"

namespace blockedthreads {


// The system call the thread is in and its first argument; -1 when it runs.
inline long systemCall(platform::ThreadId thread, uintptr_t* first = nullptr)
{
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    std::string word;
    if (!(in >> number >> word))
        return -1;
    if (first)
        *first = uintptr_t(std::strtoull(word.c_str(), nullptr, 16));
    return number;
}

// The futex word the thread sleeps on, 0 when it is in no futex wait.
inline uintptr_t futexWord(platform::ThreadId thread)
{
    uintptr_t word = 0;
    return systemCall(thread, &word) == 202 ? word : 0; // futex
}

// Whether every thread of the process but this one is in a system call (a
// wait, a pause): none of them is on its way somewhere.
inline bool othersWait()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const auto thread = platform::ThreadId(std::strtoul(entry.path().filename().c_str(), nullptr, 10));
        if (thread != platform::currentThreadId() && systemCall(thread) < 0)
            return false;
    }
    return !error;
}

// In a timed pause (nanosleep, clock_nanosleep): a retry loop between tries.
inline bool pauses(platform::ThreadId thread)
{
    const long number = systemCall(thread);
    return number == 35 || number == 230;
}

// In a futex wait on a word inside the `size` bytes at `object` (a lock's or
// an event's condition variable); any futex wait when object is null.
inline bool sleepsOn(platform::ThreadId thread, const void* object = nullptr, size_t size = 0)
{
    const uintptr_t word = futexWord(thread);
    if (!object)
        return word != 0;
    const auto begin = reinterpret_cast<uintptr_t>(object);
    return word >= begin && word < begin + size;
}

// The condition variable of one of our synchronisation objects (an event, a
// semaphore, a reader-writer lock): each keeps its mutex first and its
// condition right after it. A thread asleep there has been counted as a
// waiter; one asleep on the mutex has not.
struct Condition
{
    const void* at;
    size_t size = sizeof(pthread_cond_t);
};

template <class Object>
Condition conditionOf(const Object& object)
{
    return {reinterpret_cast<const char*>(&object) + sizeof(pthread_mutex_t)};
}

using statedeadline::await;

// Until every thread named (an id of 0 is one not started yet) is asleep on
// the condition; false after statedeadline::kLimit.
template <class Ids>
bool awaitAsleep(const Ids& threads, Condition condition)
{
    return await([&] {
        for (const auto& thread : threads)
            if (thread == 0 || !sleepsOn(thread, condition.at, condition.size))
                return false;
        return true;
    });
}

// Until the thread is asleep in any futex wait (a lock, an event).
inline bool awaitAsleep(const std::atomic<platform::ThreadId>& thread)
{
    return await([&] { return thread != 0 && sleepsOn(thread); });
}

} // namespace blockedthreads
