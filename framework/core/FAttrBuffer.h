#pragma once
// A binary value of an attribute set that points at bytes its storer keeps
// alive; it never frees them, and a copy points at the same bytes.

#include <cstdint>

#include "framework/core/CmObject.h"

class FAttrBuffer : public CmObject
{
    CM_DECLARE_CLASS(FAttrBuffer, CmObject)

public:
    FAttrBuffer(const void* data = nullptr, int32_t size = 0) : data(data), size(size) {}
    FAttrBuffer(const FAttrBuffer& other) = default;

    const void* getData() const { return data; }
    int32_t getSize() const { return size; }

private:
    const void* data;
    int32_t size;
};
