#pragma once
// A list of interface pointers that the host hands to modules (several
// objects at once, such as the paths chosen in a file selector). Each entry
// holds one reference; modules create the list by its class id.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FUID.h"

// Fixed slot order and no virtual destructor: the table matches across modules.
class IHostList : public FUnknown
{
public:
    static constexpr FUID kIID{0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3};

    virtual int32_t count() = 0;
    // No reference added; null outside the list.
    virtual FUnknown* at(int32_t index) = 0;
    // Takes a reference on a non-null pointer and appends it.
    virtual tresult add(FUnknown* object) = 0;
    // Takes the first entry that is the same pointer out and releases it;
    // answers what the release answered (kResultFalse when it is not held).
    virtual tresult remove(FUnknown* object) = 0;

protected:
    ~IHostList() = default;
};

class UHostList : public CmObject, public IHostList
{
    CM_DECLARE_CLASS(UHostList, CmObject)
public:
    static constexpr int32_t kGrowStep = 10;

    UHostList() = default;
    // Holds, in order, a reference of its own to every non-null entry.
    UHostList(const UHostList& other);
    UHostList& operator=(const UHostList&) = delete;
    ~UHostList() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t count() override { return int32_t(entries.size()); }
    FUnknown* at(int32_t index) override;
    tresult add(FUnknown* object) override;
    tresult remove(FUnknown* object) override;

    // A new, empty list's interface, carrying the creation reference.
    static FUnknown* create();

private:
    std::vector<FUnknown*> entries;
};
