#pragma once
// The small reference-counted interfaces the disk-streaming parts talk
// through: keys (what the page cache and the job scheduler look things up by),
// data (what the cache holds and copies out) and jobs (what the scheduler
// runs), with the generic reference counting they share.

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"

namespace synthcommon {

class IKey : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A21, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D01};

    // The key itself with one more reference.
    virtual IKey* retain() = 0;
    // -1 when the other key sorts before this one, 0 when equal, 1 when after.
    // Keys are compared only with keys of the same record type.
    virtual int32_t compare(IKey* other) = 0;
    virtual uint32_t hash() = 0;
    virtual ~IKey() = default;
};

class IData : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A22, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D02};

    virtual IData* retain() = 0;
    // Fills this object from a source data object.
    virtual bool fill(IData* source) = 0;
    virtual ~IData() = default;
};

class IJob : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A23, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D03};

    // The context is the first priority word of the executer that runs it.
    virtual void execute(uint32_t context) = 0;
    // Folds a job with an equal key into this queued one.
    virtual void merge(IJob* other) = 0;
    virtual IJob* retain() = 0;
    // The job's key with a reference for the caller.
    virtual IKey* getKey() = 0;
    virtual ~IJob() = default;
};

} // namespace synthcommon

// Reference counting of an interface: the count starts at 1 for the creator;
// the last release deletes the object.
template <class Interface>
class FUnknownImplementation : public Interface
{
public:
    FUnknownImplementation() = default;
    FUnknownImplementation(const FUnknownImplementation&) = delete;
    FUnknownImplementation& operator=(const FUnknownImplementation&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (!object)
            return kInvalidArgument;
        if (iid == Interface::iid || iid == kFUnknownIID) {
            addRef();
            *object = static_cast<Interface*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() override
    {
        const uint32_t left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    // Acquire: a holder that finds itself the last one (a file closing its
    // streaming at its last release) sees what the others did before theirs.
    uint32_t getRefCount() const { return refCount.load(std::memory_order_acquire); }

protected:
    std::atomic<uint32_t> refCount{1};
};
