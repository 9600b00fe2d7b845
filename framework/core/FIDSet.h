#pragma once
// Small integer ids handed out lowest first and reused after release: bit i
// of the set stands for the id base + i. Not synchronised: the users of a
// set serialise their calls.

#include "framework/core/CmBitSet.h"

// No class record of its own: it answers CmBitSet's, so it is never made by
// class name, and it persists as a plain bit set (base and growth step are
// not stored).
class FIDSet : public CmBitSet
{
    CM_DECLARE_CLASS(FIDSet, CmBitSet)

public:
    // growthStep bits, all clear; the set grows by that many when full.
    FIDSet(int32_t base, int32_t growthStep);
    FIDSet(const FIDSet& other) = default;
    FIDSet& operator=(const FIDSet& other) = default;

    int32_t newID();
    // An id below the base is ignored.
    void freeID(int32_t id);

    int32_t getBase() const { return base; }
    int32_t getGrowthStep() const { return growthStep; }

private:
    int32_t base;
    int32_t growthStep;
};

// The numbers of the message receivers: from 1000, grown by 128.
FIDSet& getReceiverIDSet();
// The ids of menu item commands: from 100, grown by 256.
FIDSet& getMenuCommandIDSet();
