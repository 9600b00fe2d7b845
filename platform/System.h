#pragma once
// Facts about the machine and the process: processors, physical memory and the clock.

#include <time.h>

#include <cstdint>

namespace platform {

// Number of processors the system has online (at least 1).
int processorCount();
// Number of processors this process may run on (the calling thread's affinity set, inherited from the
// process unless the thread narrowed it); 0 when it cannot be read.
int usableProcessorCount();
// The same affinity set for processors 0 to 63 (bit n = processor n); false when it cannot be read.
bool processAffinityMask(std::uint64_t& mask);

struct MemoryStatus
{
    std::uint64_t totalPhysical = 0;     // bytes of physical memory
    std::uint64_t availablePhysical = 0; // bytes that can be used without swapping
};

// Physical memory of the machine; false when it cannot be read.
bool memoryStatus(MemoryStatus& status);

// Milliseconds of the monotonic clock, as std::chrono::steady_clock counts
// them. Read straight from the C library: an idle pass that reads the time
// touches one library fewer.
inline std::int64_t monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace platform
