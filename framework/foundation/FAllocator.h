#pragma once
// The framework's allocator objects and the process-wide memory-allocator
// interface handed to components.
//
// FAllocator and FSharedAllocator hand out 16-byte aligned blocks (the
// disk-streaming buffers): each block sits in a heap block 32 bytes larger,
// with the raw address stored in the 8 bytes before the aligned one.
// FLockedAllocator provides no memory at all.

#include "framework/core/CmObject.h"

class FAllocator : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FAllocator, CmObject)

public:
    // The global instance, alive from start-up to exit.
    static FAllocator* instance;

    FAllocator() = default;
    FAllocator(const FAllocator&) = default;

    // A 16-byte aligned block; null for a negative size or when the heap
    // has no memory.
    virtual void* allocate(int32_t size);
    // Takes a block from allocate, or null; true.
    virtual bool free(void* block);
};

class FSharedAllocator : public FAllocator
{
    CM_DECLARE_REGISTERED_CLASS(FSharedAllocator, FAllocator)

public:
    static FSharedAllocator* instance;

    FSharedAllocator() = default;
    FSharedAllocator(const FSharedAllocator&) = default;
};

class FLockedAllocator : public FAllocator
{
    CM_DECLARE_REGISTERED_CLASS(FLockedAllocator, FAllocator)

public:
    static FLockedAllocator* instance;

    FLockedAllocator() = default;
    FLockedAllocator(const FLockedAllocator&) = default;

    // Always null.
    void* allocate(int32_t size) override;
    // Always false.
    bool free(void* block) override;
};

// Memory for components that ask for it by interface id. The blocks of one
// allocator come from the runtime heap, so reallocate and free work on
// whatever allocate returned.
class IMemoryAllocator : public FUnknown
{
public:
    virtual void* allocate(uint32_t size) = 0;
    virtual void* reallocate(void* block, uint32_t size) = 0;
    virtual void free(void* block) = 0;

protected:
    ~IMemoryAllocator() = default;
};

inline constexpr FUID kIMemoryAllocatorIID(0x306627A6, 0x94D04879, 0x828E0215, 0x647EA9A3);

// The one static implementation; it lives for the whole process and counts
// no references. The host class registry hands it out under the interface id.
class FDefaultMemoryAllocator final : public IMemoryAllocator
{
public:
    static FDefaultMemoryAllocator* const instance;

    constexpr FDefaultMemoryAllocator() = default;

    // The root id and the allocator id answer the object; anything else
    // answers kNoInterface and null.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    void* allocate(uint32_t size) override;
    void* reallocate(void* block, uint32_t size) override;
    void free(void* block) override;
};
