#pragma once
// The attribute set a device node's snapshot is taken into when it becomes a
// preset; holders of it learn of its destruction.

#include "framework/core/FAttributes.h"

class FAttribPreset : public FAttributes
{
    CM_DECLARE_REGISTERED_CLASS(FAttribPreset, FAttributes)
public:
    FAttribPreset() = default;
    FAttribPreset(const FAttribPreset& other) = default;
    ~FAttribPreset() override;
};
