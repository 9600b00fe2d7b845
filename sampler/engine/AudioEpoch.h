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

private:
    std::atomic<uint64_t> sequence{0};
};
