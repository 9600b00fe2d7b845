#include "sampler/files/ResourceOverloadHandler.h"

#include <atomic>
#include <chrono>

#include "sampler/files/MemoryStatus.h"

#include <climits>

namespace {

std::atomic<int32_t> overloadBits{0};
std::atomic<synthcommon::ResourceOverloadHandler*> defaultHandler{nullptr};
std::atomic<MemoryProbe> memoryProbe{nullptr};

constexpr uint64_t kMemoryMargin = 41943040; // 40 MB

// Asked for every page read: the figure is read from the system at most
// every 100 ms (reading it costs far more than a page copy).
std::atomic<uint64_t> lastAvailable{0};
std::atomic<int64_t> lastAsked{INT64_MIN};
constexpr int64_t kRecheckNs = 100000000;

uint64_t systemAvailableMemory()
{
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const int64_t asked = lastAsked.load(std::memory_order_acquire);
    if (asked != INT64_MIN && now - asked < kRecheckNs)
        return lastAvailable.load(std::memory_order_relaxed);
    MemoryStatus status;
    status.update();
    // The address space of a 64-bit process is far larger than what can be
    // committed; the physical figure is the one that runs out.
    const uint64_t available =
        status.availablePhysical < status.availableVirtual ? status.availablePhysical : status.availableVirtual;
    lastAvailable.store(available, std::memory_order_relaxed);
    lastAsked.store(now, std::memory_order_release);
    return available;
}

} // namespace

bool raiseResourceOverload(synthcommon::ResourceOverloadHandler* handler, int32_t reason)
{
    overloadBits.fetch_or(reason, std::memory_order_relaxed);
    return handler ? handler->handleOverload(reason) : false;
}

bool raiseResourceOverload(int32_t reason)
{
    return raiseResourceOverload(defaultHandler.load(std::memory_order_acquire), reason);
}

void setDefaultOverloadHandler(synthcommon::ResourceOverloadHandler* handler)
{
    defaultHandler.store(handler, std::memory_order_release);
}

int32_t getResourceOverloadBits()
{
    return overloadBits.load(std::memory_order_relaxed);
}

void clearResourceOverloadBits(int32_t mask)
{
    overloadBits.fetch_and(~mask, std::memory_order_relaxed);
}

bool isMemoryAvailable(uint64_t bytes)
{
    const MemoryProbe probe = memoryProbe.load(std::memory_order_acquire);
    const uint64_t available = probe ? probe() : systemAvailableMemory();
    if (bytes + kMemoryMargin >= available)
        return false;
    if (overloadBits.fetch_and(~synthcommon::kOverloadMemory, std::memory_order_relaxed) & synthcommon::kOverloadMemory) {
        // Reason 0 tells the handler that memory is back.
        if (synthcommon::ResourceOverloadHandler* handler = defaultHandler.load(std::memory_order_acquire))
            handler->handleOverload(0);
    }
    return true;
}

void setMemoryProbe(MemoryProbe probe)
{
    memoryProbe.store(probe, std::memory_order_release);
}
