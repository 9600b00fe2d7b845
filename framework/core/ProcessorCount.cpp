/*
 * Counts the set bits of the process's affinity mask once at construction, then answers isUsable
 * from that stored mask.
 */
#include "framework/core/ProcessorCount.h"

#include "platform/System.h"

ProcessorCount::ProcessorCount()
{
    processors = int32_t(platform::processorCount());
    maskKnown = platform::processAffinityMask(mask);
    if (!maskKnown)
        return;
    // Mask 0b1011 gives usable = 3.
    for (uint64_t bits = mask; bits != 0; bits >>= 1)
        usable += int32_t(bits & 1);
}

bool ProcessorCount::isUsable(int32_t index) const
{
    if (!maskKnown || index < 0 || index >= processors)
        return false;
    return (mask >> (index % 64)) & 1;
}
