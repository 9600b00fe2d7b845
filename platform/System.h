#pragma once
// Facts about the machine and the process: processors and physical memory.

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

} // namespace platform
