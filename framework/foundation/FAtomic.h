#pragma once
// Atomic operations on plain 32-bit counters, for state that several threads
// touch at once (the audio thread among them): each is one locked
// instruction, never a lock or a wait. The counter must be 4-byte aligned.

#include <atomic>
#include <cstdint>

static_assert(std::atomic_ref<int32_t>::is_always_lock_free, "counters must not fall back to a lock");

// Adds 1; the value before.
inline int32_t atomicIncrement(int32_t* counter)
{
    return std::atomic_ref<int32_t>(*counter).fetch_add(1);
}

// Subtracts 1; the value before.
inline int32_t atomicDecrement(int32_t* counter)
{
    return std::atomic_ref<int32_t>(*counter).fetch_sub(1);
}

// Adds n; the value before.
inline int32_t atomicAdd(int32_t* counter, int32_t n)
{
    return std::atomic_ref<int32_t>(*counter).fetch_add(n);
}

// Stores desired when the target holds expected; true when it did.
inline bool atomicCompareExchange(int32_t* target, int32_t expected, int32_t desired)
{
    return std::atomic_ref<int32_t>(*target).compare_exchange_strong(expected, desired);
}
