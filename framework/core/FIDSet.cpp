#include "framework/core/FIDSet.h"

#include <climits>

FIDSet::FIDSet(int32_t base, int32_t growthStep)
    : CmBitSet(growthStep > 0 ? growthStep : 0), base(base), growthStep(growthStep > 0 ? growthStep : 0)
{
}

int32_t FIDSet::newID()
{
    int32_t i = findFirstClear();
    if (i < 0) {
        i = getSize();
        int32_t grown = growthStep <= INT32_MAX - i ? i + growthStep : INT32_MAX;
        setSize(grown);
    }
    setBit(i);
    return i + base;
}

void FIDSet::freeID(int32_t id)
{
    int64_t index = int64_t(id) - base;
    if (index >= 0 && index <= INT32_MAX)
        clearBit(int32_t(index));
}

FIDSet& getReceiverIDSet()
{
    static FIDSet receivers(1000, 128);
    return receivers;
}

FIDSet& getMenuCommandIDSet()
{
    static FIDSet commands(100, 256);
    return commands;
}
