#pragma once
// The process-wide resource-overload state of disk streaming: reasons raised
// by the page cache, the page reads and the zones, and the handler (the
// streaming manager) that answers whether a failed allocation may be tried
// again.

#include <cstdint>

namespace synthcommon {

class ResourceOverloadHandler
{
public:
    // True: the caller tries again.
    virtual bool handleOverload(int32_t reason) = 0;
    virtual ~ResourceOverloadHandler() = default;
};

// Overload reasons (bits).
inline constexpr int32_t kOverloadPinLimit = 1;
inline constexpr int32_t kOverloadMemory = 2;
inline constexpr int32_t kOverloadZoneWhileShort = 6;

} // namespace synthcommon

// Adds the reason's bits to the process-wide state and answers the handler;
// false without one.
bool raiseResourceOverload(synthcommon::ResourceOverloadHandler* handler, int32_t reason);
// The same through the default handler (the streaming manager, once made).
bool raiseResourceOverload(int32_t reason);
void setDefaultOverloadHandler(synthcommon::ResourceOverloadHandler* handler);

// The reason bits raised so far. The memory bit (2) is cleared again once
// memory is found available, so a passing shortage does not fail every later
// load of the process.
int32_t getResourceOverloadBits();
// Clears the bits of the mask (for the options page's acknowledgement and tests).
void clearResourceOverloadBits(int32_t mask);

// True when `bytes` plus 40 MB can be had. A shortage raises nothing here;
// when memory is found available while the memory bit is set, the bit is
// cleared and the default handler is told (so it can rebuild its reserve).
bool isMemoryAvailable(uint64_t bytes);

// The available memory in bytes as isMemoryAvailable sees it; tests replace
// the probe to act out a shortage. Null restores the system's figure.
using MemoryProbe = uint64_t (*)();
void setMemoryProbe(MemoryProbe probe);
