/*
 * Answers questions about processors and physical memory from sysconf, the scheduler's affinity
 * set, /proc/meminfo and sysinfo. Both affinity functions go through one helper that finds a large
 * enough set and frees it by scope. Nothing is cached, so each call reflects the moment it is
 * made.
 */
#include "platform/System.h"

#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Sets from CPU_ALLOC must be given back with CPU_FREE, so the default deleter will not do.
struct CpuSetDeleter
{
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
};
using CpuSet = std::unique_ptr<cpu_set_t, CpuSetDeleter>;

// The affinity set of this process, sized for however many processors the
// kernel knows about (more than CPU_SETSIZE on large machines).
CpuSet readAffinity(std::size_t& setSize)
{
    // The kernel answers EINVAL when the set is smaller than its own mask. The size then doubles
    // from 1024 up to 1048576 processors; other errors end the search at once.
    for (int cpus = 1024; cpus <= (1 << 20); cpus *= 2) {
        CpuSet set(CPU_ALLOC(cpus));
        if (!set)
            return nullptr;
        // The size in bytes goes back to the caller, because the CPU_*_S macros need it: 1024
        // processors take 128 bytes.
        setSize = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(setSize, set.get());
        if (sched_getaffinity(0, setSize, set.get()) == 0)
            return set;
        if (errno != EINVAL)
            return nullptr;
    }
    return nullptr;
}

} // namespace

int processorCount()
{
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

int usableProcessorCount()
{
    std::size_t size = 0;
    const CpuSet set = readAffinity(size);
    return set ? CPU_COUNT_S(size, set.get()) : 0;
}

bool processAffinityMask(std::uint64_t& mask)
{
    std::size_t size = 0;
    const CpuSet set = readAffinity(size);
    if (!set)
        return false;
    mask = 0;
    // Processors from 64 up do not fit the mask and are left out. Processors 0 and 2 alone give 5.
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET_S(std::size_t(cpu), size, set.get()))
            mask |= std::uint64_t(1) << cpu;
    return true;
}

bool memoryStatus(MemoryStatus& status)
{
    // /proc/meminfo knows what is available (free plus reclaimable caches);
    // sysinfo only knows free memory and buffers.
    if (FILE* file = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long total = 0, available = 0;
        bool haveTotal = false, haveAvailable = false;
        while (std::fgets(line, sizeof line, file)) {
            unsigned long long kb = 0;
            // The blank in the format matches the whole run of spaces before the number.
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1) {
                total = kb;
                haveTotal = true;
            } else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                available = kb;
                haveAvailable = true;
            }
        }
        std::fclose(file);
        // Both lines are required; kernels without MemAvailable fall through to sysinfo.
        if (haveTotal && haveAvailable) {
            status.totalPhysical = total * 1024;
            status.availablePhysical = available * 1024;
            return true;
        }
    }
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return false;
    // sysinfo counts in units of mem_unit bytes. Widening before the multiplication keeps the
    // product from overflowing where long has 32 bits.
    status.totalPhysical = std::uint64_t(info.totalram) * info.mem_unit;
    status.availablePhysical = (std::uint64_t(info.freeram) + info.bufferram) * info.mem_unit;
    return true;
}

} // namespace platform
