#pragma once
// The progress of a long operation: every change keeps the GUI alive.

#include "framework/gui/value/UIntValue.h"

class UProgressIntValue : public UIntValue
{
    CM_DECLARE_CLASS(UProgressIntValue, UIntValue)

public:
    UProgressIntValue() : UIntValue(0, 1) {}
    UProgressIntValue(const UProgressIntValue& other) = default;

    void setValue(int32_t value) override;
};
