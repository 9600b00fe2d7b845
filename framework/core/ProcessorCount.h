#pragma once
// How many processors the machine has and how many of them this process may
// run on, measured once at construction.

#include <cstdint>

struct ProcessorCount
{
    // Processors the system has online.
    int32_t processors = 0;
    // Processors in the affinity set; 0 when the set cannot be read.
    int32_t usable = 0;

    ProcessorCount();

    // False for a negative index, one not below processors, or when the set cannot be read;
    // otherwise whether processor (index mod 64) is in the set.
    bool isUsable(int32_t index) const;

private:
    uint64_t mask = 0;
    bool maskKnown = false;
};
