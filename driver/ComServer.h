#pragma once
// The in-process server around the driver object: the class table, the
// class factory and the COM base classes that let the object be aggregated.

#include <atomic>
#include <cstdint>

#include "platform/Com.h"

// The driver's class id; also the id of its IASIO interface.
// {A7E4B1C2-5D3F-4E8A-9B61-2C0F7D9E3A15}
inline constexpr platform::Guid kDriverClassId{0xA7E4B1C2, 0x5D3F, 0x4E8A,
                                               {0x9B, 0x61, 0x2C, 0x0F, 0x7D, 0x9E, 0x3A, 0x15}};

// The unknown of an object that is not passed on to an outer object.
class INonDelegatingUnknown
{
public:
    virtual platform::HResult NonDelegatingQueryInterface(const platform::Guid& iid, void** object) = 0;
    virtual std::uint32_t NonDelegatingAddRef() = 0;
    virtual std::uint32_t NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// Counts the living objects of the module.
class CBaseObject
{
public:
    explicit CBaseObject(const char* name);
    ~CBaseObject();
    static std::int32_t liveObjects();
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject
{
public:
    CUnknown(const char* name, platform::IUnknown* outer);
    virtual ~CUnknown() = default;
    platform::HResult NonDelegatingQueryInterface(const platform::Guid& iid, void** object) override;
    std::uint32_t NonDelegatingAddRef() override;
    std::uint32_t NonDelegatingRelease() override;
    platform::IUnknown* GetOwner() const { return owner; }
    // The non-delegating unknown as an IUnknown that callers can hold.
    platform::IUnknown* nonDelegatingUnknown() { return &inner; }

private:
    struct Inner final : platform::IUnknown
    {
        explicit Inner(CUnknown* self) : self(self) {}
        platform::HResult queryInterface(const platform::Guid& iid, void** object) override
        {
            return self->NonDelegatingQueryInterface(iid, object);
        }
        std::uint32_t addRef() override { return self->NonDelegatingAddRef(); }
        std::uint32_t release() override { return self->NonDelegatingRelease(); }
        CUnknown* self;
    };
    Inner inner{this};
    platform::IUnknown* owner;
    std::atomic<std::int32_t> refCount{0};
};

using CreateFunction = CUnknown* (*)(platform::IUnknown* outer, platform::HResult* result);

struct ClassTemplate
{
    const char16_t* name;
    const platform::Guid* classId;
    CreateFunction create;
    void (*init)(int loading, const platform::Guid* classId);
};

class CClassFactory final : public platform::IClassFactory
{
public:
    explicit CClassFactory(const ClassTemplate* entry) : entry(entry) {}
    platform::HResult queryInterface(const platform::Guid& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;
    platform::HResult createInstance(platform::IUnknown* outer, const platform::Guid& iid, void** object) override;
    platform::HResult lockServer(std::int32_t lock) override;
    static std::int32_t serverLocks();

private:
    std::int32_t refCount = 0;
    const ClassTemplate* entry;
};

// The module's exports, called by the entry points of Pellow.so.
platform::HResult driverGetClassObject(const platform::Guid& clsid, const platform::Guid& iid, void** object);
platform::HResult driverCanUnloadNow();
