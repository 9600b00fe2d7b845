#pragma once
// Small value objects that let a plain address and a plain integer live in
// the object containers. Neither holds a reference on what it points to.

#include <cstdint>

#include "framework/core/CmObject.h"

class FPointer : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPointer, CmObject)

public:
    FPointer() = default;
    explicit FPointer(const void* address) : address(address) {}
    FPointer(const FPointer& other) : CmObject(other), address(other.address) {}

    const void* getAddress() const { return address; }
    void setAddress(const void* value) { address = value; }

    // By the address held, compared as an unsigned number. The other object
    // must be an FPointer. Equality and hash stay the object's identity, so
    // only ordered containers find an FPointer by its address.
    int32_t compare(const CmObject* other) const override;

private:
    const void* address = nullptr;
};

class FIndex : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FIndex, CmObject)

public:
    FIndex() = default;
    explicit FIndex(int32_t index) : index(index) {}
    FIndex(const FIndex& other) : CmObject(other), index(other.index) {}

    int32_t index = 0;
};
