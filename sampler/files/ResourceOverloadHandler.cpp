#include "sampler/files/ResourceOverloadHandler.h"

#include <atomic>

#include "sampler/files/MemoryStatus.h"

namespace {

std::atomic<int32_t> overloadBits{0};
std::atomic<synthcommon::ResourceOverloadHandler*> defaultHandler{nullptr};
std::atomic<MemoryProbe> memoryProbe{nullptr};

constexpr uint64_t kMemoryMargin = 41943040; // 40 MB

uint64_t systemAvailableMemory()
{
    MemoryStatus status;
    status.update();
    // The address space of a 64-bit process is far larger than what can be
    // committed; the physical figure is the one that runs out.
    return status.availablePhysical < status.availableVirtual ? status.availablePhysical : status.availableVirtual;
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
