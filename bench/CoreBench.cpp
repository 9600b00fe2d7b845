// Costs of the object root's reference count, the framework lock and the
// framework event, each beside the standard library's counterpart.

#include "framework/core/CmObject.h"
#include "framework/core/FThread.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void BM_CmObjectReferencePair(benchmark::State& state)
{
    // Each add is matched by a remove, so the count always returns to where it began and this
    // object on the stack is never released by its count.
    CmObject object;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.addReference());
        benchmark::DoNotOptimize(object.removeReference());
    }
}
BENCHMARK(BM_CmObjectReferencePair);

void BM_StdAtomicIncrementDecrement(benchmark::State& state)
{
    std::atomic<int> count{1};
    for (auto _ : state) {
        // fetch_add returns the old value, so the 1 is added again to get the new count; the
        // decrement below does the same with -1.
        benchmark::DoNotOptimize(count.fetch_add(1, std::memory_order_relaxed) + 1);
        benchmark::DoNotOptimize(count.fetch_sub(1, std::memory_order_acq_rel) - 1);
    }
}
BENCHMARK(BM_StdAtomicIncrementDecrement);

void BM_FLockUncontended(benchmark::State& state)
{
    FLock lock;
    for (auto _ : state) {
        lock.lock();
        // A barrier for the compiler only: it adds no instruction, and the mutex version has the
        // same one.
        benchmark::ClobberMemory();
        lock.unlock();
    }
}
BENCHMARK(BM_FLockUncontended);

void BM_StdMutexUncontended(benchmark::State& state)
{
    std::mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_StdMutexUncontended);

// One round trip: this thread wakes the partner, the partner wakes it back.
void BM_FEventPingPong(benchmark::State& state)
{
    FEvent ping;
    FEvent pong;
    std::atomic<bool> stop{false};
    // The partner looks at stop only after it wakes, so stop must be set before the last ping.
    // Without that ping it would wait forever and join() would not return.
    std::thread partner([&] {
        for (;;) {
            ping.wait();
            if (stop.load())
                return;
            pong.signal();
        }
    });
    for (auto _ : state) {
        ping.signal();
        pong.wait();
    }
    stop = true;
    ping.signal();
    partner.join();
}
// This thread sleeps for part of each trip, which its CPU time would leave out, so wall time is
// used.
BENCHMARK(BM_FEventPingPong)->UseRealTime();

void BM_StdConditionVariablePingPong(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable wake;
    int turn = 0; // 0: nobody, 1: partner's turn, 2: this thread's turn, 3: stop
    std::thread partner([&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // Testing turn under the mutex covers both a spurious wake-up and a turn set before
            // the partner began to wait.
            wake.wait(lock, [&] { return turn == 1 || turn == 3; });
            if (turn == 3)
                return;
            turn = 2;
            wake.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        turn = 1;
        wake.notify_all();
        wake.wait(lock, [&] { return turn == 2; });
    }
    {
        // The lock ends with this block: the partner needs the mutex to return from its wait, so
        // holding it through join() would block both threads.
        std::lock_guard<std::mutex> lock(mutex);
        turn = 3;
    }
    wake.notify_all();
    partner.join();
}
BENCHMARK(BM_StdConditionVariablePingPong)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
