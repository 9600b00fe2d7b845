#pragma once
// The base of the sampler's own objects. Heap objects of these classes come
// from the aligned block layout of the sample allocator (64-byte boundary,
// header in front), are counted while they live, and a refused allocation
// raises an out-of-memory flag and gives null without running the constructor.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "framework/core/CmObject.h"

class VstPlugObject : public CmObject
{
    CM_DECLARE_CLASS(VstPlugObject, CmObject)

public:
    VstPlugObject() = default;
    VstPlugObject(const VstPlugObject&) = default;
    VstPlugObject& operator=(const VstPlugObject&) = default;
    ~VstPlugObject() override = default;

    // Non-throwing: a null answer makes the new-expression null.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, const std::nothrow_t&) noexcept { operator delete(object); }
    static void operator delete(void*, void*) noexcept {}

    // Heap objects of these classes alive now.
    static int32_t getLiveObjectCount();
    // Whether an allocation was refused since the last call; clears the flag.
    static bool takeOutOfMemoryFlag();
};
