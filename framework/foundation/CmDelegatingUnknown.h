#pragma once
// Lets an interface that is no framework object take a framework object's
// place (containers, attribute sets, stream proxies): the wrapper forwards
// every interface request to the wrapped interface, and it stores the wrapped
// component by class id together with the state the component gives through
// IAttributePersistence, so that restoring creates the component again.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmDelegatingUnknown;
class IAttributes;

// How a component gives and takes its state. Slot order is fixed and there is
// no virtual destructor, so its table matches across modules.
class IAttributePersistence : public FUnknown
{
public:
    static constexpr FUID kIID{0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829};

    // 0 on success for each.
    virtual tresult getClassId(FUID* classId) = 0;
    virtual tresult saveState(IAttributes* attributes) = 0;
    virtual tresult loadState(IAttributes* attributes) = 0;

protected:
    ~IAttributePersistence() = default;
};

// An object told when a wrapper that names it as owner is made and destroyed
// (a module that stays locked while its objects live).
class CmDelegateOwner
{
public:
    virtual void attach(CmDelegatingUnknown* wrapper) = 0;
    virtual void detach(CmDelegatingUnknown* wrapper) = 0;

protected:
    ~CmDelegateOwner() = default;
};

class CmDelegatingUnknown : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmDelegatingUnknown, CmObject)

public:
    // Takes over the caller's reference on `inner` (a caller that goes on
    // using the interface adds one for itself); tells the owner, if any.
    explicit CmDelegatingUnknown(FUnknown* inner = nullptr, CmDelegateOwner* owner = nullptr);
    // The same inner with a reference of its own; no owner.
    CmDelegatingUnknown(const CmDelegatingUnknown& other);
    CmDelegatingUnknown& operator=(const CmDelegatingUnknown&) = delete;
    // Releases the inner, then tells the owner.
    ~CmDelegatingUnknown() override;

    // Every request, the null id and FUnknown's included, goes to the inner
    // interface; without one the answer is kNoInterface.
    tresult queryInterface(const FUID& iid, void** object) override;

    // Another wrapper of the same inner interface, or the same object.
    bool isEqual(const CmObject* other) const override;

    // The class id as a byte-order string, then the state in the binary
    // attribute form.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "GUID": the class id in the plain form; "ObjData": a nested set with the state.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // No reference added.
    FUnknown* getInner() const { return inner; }
    CmDelegateOwner* getOwner() const { return owner; }

private:
    // Releases the inner and makes the component of the class id the new one
    // (none when no component has that id).
    void recreateInner(const FUID& classId);

    FUnknown* inner = nullptr;
    CmDelegateOwner* owner = nullptr;
};

// Holds an interface's IAttributePersistence for a scope; null for a null
// interface or one that does not offer it.
class queryPersistence
{
public:
    explicit queryPersistence(FUnknown* unknown);
    ~queryPersistence();
    queryPersistence(const queryPersistence&) = delete;
    queryPersistence& operator=(const queryPersistence&) = delete;

    IAttributePersistence* get() const { return persistence; }
    IAttributePersistence* operator->() const { return persistence; }
    explicit operator bool() const { return persistence != nullptr; }

private:
    IAttributePersistence* persistence = nullptr;
};
