#pragma once
// NHostInfo: a component that reports the local host name and its IPv4
// addresses to whoever creates it by class id through the host classes.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class IHostInfo : public FUnknown
{
public:
    // The class id of NHostInfo is also the id of this interface.
    static constexpr FUID kIID{0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F};
    // The most addresses listed; the caller's array holds this many plus the null.
    static constexpr int32_t kMaxAddresses = 32;

    // Fills the array with the dotted addresses in the host database's order
    // and a null after them, and sets the host name. The texts stay valid
    // until the next call or the component's end. 0 on success, 1 on failure
    // (the first entry and the name then null).
    virtual int32_t getAddresses(const char** addresses, const char** hostName) = 0;

protected:
    ~IHostInfo() = default;
};

class NHostInfo : public CmObject, public IHostInfo
{
    CM_DECLARE_CLASS(NHostInfo, CmObject)

public:
    static constexpr FUID kClassId = IHostInfo::kIID;

    NHostInfo();
    NHostInfo(const NHostInfo&) = delete;
    NHostInfo& operator=(const NHostInfo&) = delete;
    ~NHostInfo() override;

    // The interface id answers the interface face (a reference added).
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t getAddresses(const char** addresses, const char** hostName) override;

    // The face handed out by the host classes.
    IHostInfo* getInterface() { return this; }
    static FUnknown* createHostInstance();

private:
    bool networkStarted = false;
    CmLinkedList addresses;
    FString hostName;
};
