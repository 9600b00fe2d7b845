#include "sampler/files/MemoryStatus.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/System.h"

namespace {

// x86-64 processes have 47 bits of user address space, unless a limit is set.
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;

uint64_t addressSpaceLimit()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kUserAddressSpace)
        return uint64_t(limit.rlim_cur);
    return kUserAddressSpace;
}

// Bytes of address space the process has mapped; 0 when it cannot be read.
uint64_t mappedBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file)
        return 0;
    unsigned long long pages = 0;
    const bool read = std::fscanf(file, "%llu", &pages) == 1;
    std::fclose(file);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return read && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

} // namespace

void MemoryStatus::fill(uint64_t physicalTotal, uint64_t physicalAvailable, uint64_t virtualTotal,
                        uint64_t virtualAvailable)
{
    totalPhysical = physicalTotal;
    availablePhysical = physicalAvailable;
    totalVirtual = virtualTotal;
    availableVirtual = virtualAvailable;
    uint32_t loadPercent = 0;
    if (physicalTotal > 0 && physicalAvailable <= physicalTotal)
        loadPercent = uint32_t((physicalTotal - physicalAvailable) * 100 / physicalTotal);
    memoryLoad = float(double(loadPercent) / 100.0);
    virtualUsed = virtualTotal > 0 ? float(double(virtualTotal - virtualAvailable) / double(virtualTotal)) : 0.0f;
}

bool MemoryStatus::update()
{
    // The platform reads /proc/meminfo and falls back to sysinfo itself.
    platform::MemoryStatus physical;
    platform::memoryStatus(physical);
    const uint64_t total = addressSpaceLimit();
    const uint64_t mapped = mappedBytes();
    fill(physical.totalPhysical, physical.availablePhysical, total, mapped < total ? total - mapped : 0);
    return true;
}
