#pragma once
// The note lengths 1/1, 1/2, 1/4 ... as a string list: entry k stands for
// 1/2^k. It answers as the plain string list it is built on.

#include <cstdint>

#include "framework/gui/value/UStringValue.h"

class VsSyncValue : public UStringListValue
{
public:
    // Entries up to 1/largest (a power of two; 256 gives nine).
    explicit VsSyncValue(int32_t largest = 256);
    // A copy is a plain string list with the same strings.
    CmObject* clone() const override { return new UStringListValue(*this); }

    // 2 to the power of the entry (1 for the first).
    int32_t getDenominator() const;
    // The first entry whose note is at least as short as 1/n.
    void setDenominator(int32_t n);
    static int32_t indexOfDenominator(int32_t n);
};
