#pragma once
// Lets other threads learn when the audio thread has moved past state they
// have just replaced. The audio thread brackets each block with enter and
// leave (two atomic increments, never a wait); a writer publishes the new
// state with one pointer swap and then calls synchronize before it reuses or
// frees the old state.

#include <atomic>
#include <cstdint>

class AudioEpoch
{
public:
    void enter() { sequence.fetch_add(1, std::memory_order_seq_cst); }
    void leave() { sequence.fetch_add(1, std::memory_order_seq_cst); }

    // Returns once no block that may have seen the old state is running.
    // Writers only; the audio thread never calls it.
    void synchronize() const;

    // Without waiting: a writer takes a mark right after unpublishing state,
    // and may free that state once passed(mark) is true. Writers only.
    uint64_t mark() const
    {
        // The unpublishing store comes before the read of the sequence.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return sequence.load(std::memory_order_seq_cst);
    }
    // No block that may have seen the state is running any more: none ran
    // when the mark was taken, or the one that ran has left since.
    bool passed(uint64_t taken) const
    {
        return (taken & 1) == 0 || sequence.load(std::memory_order_seq_cst) != taken;
    }

private:
    std::atomic<uint64_t> sequence{0};
};
