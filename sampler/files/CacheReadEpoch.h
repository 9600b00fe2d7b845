#pragma once
// Safe reclamation for what the audio thread reads without a lock: page-cache
// entries, their keys and data, loops and whole caches. Readers mark a short
// read section (two atomic additions, no wait, no allocation); writers retire
// what they unlink and free it only after every section that could still see
// it has ended.
//
// Two counters, chosen by the parity of a global epoch. A reader counts
// itself under the current epoch and checks that the epoch did not move
// meanwhile (else it tries again). The epoch advances from E to E + 1 only
// when no reader of E - 1 is left, so while it is E every reader is of E or
// E - 1; what was retired at epoch R is out of every reader's reach once the
// epoch has reached R + 2.

#include <atomic>
#include <cstdint>

class CacheReadEpoch
{
public:
    // Enters a read section; the answer goes to leave.
    static uint32_t enter() noexcept;
    static void leave(uint32_t ticket) noexcept;

    class Section
    {
    public:
        Section() noexcept : ticket(enter()) {}
        ~Section() { leave(ticket); }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        uint32_t ticket;
    };

    static uint32_t current() noexcept;
    // Advances by one when no reader of the previous epoch is left; true when it moved.
    static bool tryAdvance() noexcept;
    // True when what was retired at that epoch can no longer be reached by a reader.
    static bool isReclaimable(uint32_t retiredAt) noexcept;
    // Advances until what is retired now is reclaimable, waiting for readers
    // (their sections are short) at most the given time; true when it got there.
    static bool synchronize(int32_t maxMilliseconds);

    // Deferred release of any object: the function runs with the object once
    // no reader can reach it, on a thread that calls collect (or in synchronize
    // callers). Never called from the audio thread.
    using Reclaimer = void (*)(void* object);
    static void retire(void* object, Reclaimer reclaimer);
    // Runs the reclaimers whose objects are out of reach; with force, waits
    // (bounded) for the readers first. Answers how many are still pending.
    static int32_t collect(bool force = false);
};
