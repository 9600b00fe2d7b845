#include "sampler/engine/AudioEpoch.h"

#include <chrono>
#include <thread>

void AudioEpoch::synchronize() const
{
    const uint64_t seen = sequence.load(std::memory_order_seq_cst);
    if ((seen & 1) == 0)
        return;
    // A block is running; it may hold the old state until it leaves. Blocks
    // are short, so the wait is too, and it never gives up early.
    while (sequence.load(std::memory_order_seq_cst) == seen)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}
