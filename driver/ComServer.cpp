#include "driver/ComServer.h"

#include <cstring>
#include <new>

#include "driver/AsioSoundCard.h"

namespace {

std::atomic<std::int32_t> objectCount{0};
std::int32_t serverLockCount = 0;

CUnknown* createSoundCard(platform::IUnknown* outer, platform::HResult* result)
{
    return AsioSoundCard::create(outer, result);
}

const ClassTemplate kTemplates[] = {
    {u"ASIO Ombrel Driver", &kDriverClassId, &createSoundCard, nullptr},
};

} // namespace

CBaseObject::CBaseObject(const char*)
{
    objectCount.fetch_add(1, std::memory_order_acq_rel);
}

CBaseObject::~CBaseObject()
{
    objectCount.fetch_sub(1, std::memory_order_acq_rel);
}

std::int32_t CBaseObject::liveObjects()
{
    return objectCount.load(std::memory_order_acquire);
}

CUnknown::CUnknown(const char* name, platform::IUnknown* outer)
    : CBaseObject(name), owner(outer ? outer : nonDelegatingUnknown())
{
}

platform::HResult CUnknown::NonDelegatingQueryInterface(const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::kEPointer;
    if (iid == platform::kIIDIUnknown) {
        *object = nonDelegatingUnknown();
        NonDelegatingAddRef();
        return platform::kSOk;
    }
    *object = nullptr;
    return platform::kENoInterface;
}

std::uint32_t CUnknown::NonDelegatingAddRef()
{
    const std::int32_t count = refCount.fetch_add(1, std::memory_order_acq_rel) + 1;
    return std::uint32_t(count > 1 ? count : 1);
}

std::uint32_t CUnknown::NonDelegatingRelease()
{
    const std::int32_t count = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) {
        // Raised again so that a release during destruction cannot delete twice.
        refCount.store(1, std::memory_order_release);
        delete this;
        return 0;
    }
    return std::uint32_t(count > 1 ? count : 1);
}

platform::HResult CClassFactory::queryInterface(const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::kEPointer;
    if (iid == platform::kIIDIUnknown || iid == platform::kIIDIClassFactory) {
        *object = static_cast<platform::IClassFactory*>(this);
        addRef();
        return platform::kSOk;
    }
    *object = nullptr;
    return platform::kENoInterface;
}

std::uint32_t CClassFactory::addRef()
{
    return std::uint32_t(++refCount);
}

std::uint32_t CClassFactory::release()
{
    const std::int32_t count = --refCount;
    if (count == 0)
        delete this;
    return std::uint32_t(count);
}

platform::HResult CClassFactory::createInstance(platform::IUnknown* outer, const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::kEPointer;
    *object = nullptr;
    if (outer && iid != platform::kIIDIUnknown)
        return platform::kENoInterface;
    platform::HResult result = platform::kSOk;
    CUnknown* created = entry->create(outer, &result);
    if (!created)
        return platform::kEOutOfMemory;
    if (!platform::succeeded(result)) {
        delete created;
        return result;
    }
    created->NonDelegatingAddRef();
    result = created->NonDelegatingQueryInterface(iid, object);
    created->NonDelegatingRelease();
    return result;
}

platform::HResult CClassFactory::lockServer(std::int32_t lock)
{
    serverLockCount += lock ? 1 : -1;
    return platform::kSOk;
}

std::int32_t CClassFactory::serverLocks()
{
    return serverLockCount;
}

platform::HResult driverGetClassObject(const platform::Guid& clsid, const platform::Guid& iid, void** object)
{
    if (!object)
        return platform::kEPointer;
    *object = nullptr;
    if (iid != platform::kIIDIUnknown && iid != platform::kIIDIClassFactory)
        return platform::kENoInterface;
    for (const ClassTemplate& entry : kTemplates) {
        if (std::memcmp(entry.classId, &clsid, sizeof clsid) != 0)
            continue;
        auto* factory = new (std::nothrow) CClassFactory(&entry);
        if (!factory)
            return platform::kEOutOfMemory;
        factory->addRef();
        *object = static_cast<platform::IClassFactory*>(factory);
        return platform::kSOk;
    }
    return platform::kClassEClassNotAvailable;
}

platform::HResult driverCanUnloadNow()
{
    return serverLockCount > 0 || CBaseObject::liveObjects() > 0 ? platform::kSFalse : platform::kSOk;
}
