#pragma once
// A snapshot of the machine's physical memory and of the process's address
// space, consulted before large amounts of sample memory are committed.

#include <cstdint>

struct MemoryStatus
{
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    // The process's user address space and its unused part.
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
    // The system's load as a whole percentage / 100.
    float memoryLoad = 0.0f;
    // (totalVirtual - availableVirtual) / totalVirtual.
    float virtualUsed = 0.0f;

    // Fills every field from the system; true.
    bool update();

    // The fields from raw figures (bytes); the load percentage is whole, as
    // systems report it.
    void fill(uint64_t physicalTotal, uint64_t physicalAvailable, uint64_t virtualTotal, uint64_t virtualAvailable);
};
