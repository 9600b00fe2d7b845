#include "framework/core/CmObject.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/FDependencies.h"
#include "platform/IdlePath.h"

#include <cstdint>
#include <cstring>

CmClassRecord CmObject::classRecord("CmObject", nullptr, cmFactoryOf<CmObject>(), cmRecordSize(sizeof(CmObject)), 0);

namespace {
int32_t liveObjectCount = 0;
}

TESSEL_IDLE_PATH bool cmNameEquals(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

static_assert(sizeof(CmObject) == 2 * sizeof(void*), "the flags fill the padding after the count");

CmObject::~CmObject()
{
    // An object that was watched takes its pairs and queued changes along:
    // a later object at this address must not inherit them.
    if (objectFlags.load(std::memory_order_relaxed) & kWatchedFlag) {
        if (FDependencies* manager = FDependencies::getInstance())
            manager->objectDestroyed(this);
    }
}

tresult CmObject::queryInterface(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kNullIID) {
        *object = this;
        return kResultOk;
    }
    if (iid == kFUnknownIID) {
        addReference();
        *object = static_cast<FUnknown*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

const CmClassRecord* CmObject::getClassRecord() const
{
    return &classRecord;
}

bool CmObject::isA(const char* name) const
{
    return cmNameEquals(name, kClassName);
}

const char* CmObject::getClassName() const
{
    return kClassName;
}

bool CmObject::isTypeOf(const char* name) const
{
    return cmNameEquals(name, kClassName);
}

CmObject* CmObject::clone() const
{
    return new (std::nothrow) CmObject;
}

bool CmObject::isEqual(const CmObject* other) const
{
    return other == this;
}

int32_t CmObject::compare(const CmObject* other) const
{
    auto self = reinterpret_cast<uintptr_t>(this);
    auto that = reinterpret_cast<uintptr_t>(other);
    if (self == that)
        return 0;
    return that < self ? 1 : -1;
}

uint32_t CmObject::hash(uint32_t tableSize) const
{
    return uint32_t((reinterpret_cast<uintptr_t>(this) >> 4) % tableSize);
}

void CmObject::addDependent(CmObject* dependent)
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->addDependent(this, dependent);
}

void CmObject::removeDependent(CmObject* dependent)
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->removeDependent(this, dependent);
}

void CmObject::changed(int32_t code)
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->notifyDependents(this, code);
    onChanged();
}

void CmObject::deferChanged(int32_t code)
{
    if (FDependencies* manager = FDependencies::getInstance())
        manager->queueDeferred(this, code);
    else
        onChanged();
}

void CmObject::onChanged() {}

void CmObject::update(CmObject*, int32_t) {}

bool CmObject::load(FArchive&)
{
    return true;
}

bool CmObject::save(FArchive&)
{
    return true;
}

bool CmObject::storeAttributes(FAttributes&)
{
    return false;
}

bool CmObject::restoreAttributes(FAttributes&)
{
    return false;
}

TESSEL_IDLE_PATH int32_t CmObject::notify(FMessage&)
{
    return 0;
}

CmObject* CmObject::newInstance()
{
    return classRecord.createInstance();
}

CmObject* castByClassName(const char* className, CmObject* object)
{
    return object && object->isTypeOf(className) ? object : nullptr;
}

const CmObject* castByClassName(const char* className, const CmObject* object)
{
    return object && object->isTypeOf(className) ? object : nullptr;
}

CmObject* cmObjectOf(FUnknown* unknown)
{
    void* object = nullptr;
    if (!unknown || unknown->queryInterface(kNullIID, &object) != kResultOk)
        return nullptr;
    return static_cast<CmObject*>(object);
}

bool isEmptyText(const char* text)
{
    return !text || !*text;
}

void incrementObjectCount()
{
    ++liveObjectCount;
}

void decrementObjectCount()
{
    --liveObjectCount;
}

int32_t getObjectCount()
{
    return liveObjectCount;
}
