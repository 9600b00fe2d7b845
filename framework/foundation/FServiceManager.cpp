#include "framework/foundation/FServiceManager.h"

#include "framework/core/CmContainer.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FHostService.h"

namespace {

FServiceManager* serviceManager = nullptr;

struct ServiceManagerHolder
{
    ~ServiceManagerHolder()
    {
        if (serviceManager) {
            serviceManager->removeReference();
            serviceManager = nullptr;
        }
    }
};

ServiceManagerHolder& holder()
{
    static ServiceManagerHolder instance;
    return instance;
}

template <class Function>
void forEachService(const CmLinkedList& list, Function function)
{
    CmIterator* it = list.newIterator();
    for (CmObject* element = it ? it->next() : nullptr; element; element = it->next())
        if (!function(element))
            break;
    delete it;
}

} // namespace

// ---- FServiceEntry ----

FServiceEntry::FServiceEntry(const FServiceEntry& other)
    : CmObject(other), service(other.service), instance(other.instance), classId(other.classId), starter(false)
{
    if (service)
        service->addRef();
    if (instance)
        instance->addRef();
}

FServiceEntry::~FServiceEntry()
{
    if (service) {
        if (starter)
            service->terminate();
        service->release();
    }
    if (instance)
        instance->release();
}

bool FServiceEntry::stop()
{
    if (!service)
        return true;
    if (service->terminate() != kResultOk)
        return false;
    service->release();
    service = nullptr;
    return true;
}

// ---- FServiceManager ----

FServiceManager::FServiceManager()
{
    categories.setOwnership(CmContainer::kOwned);
    running.setOwnership(CmContainer::kOwned);
    addCategory(kServiceCategory, nullptr);
}

FServiceManager::FServiceManager(const FServiceManager& other)
    : CmObject(other), categories(other.categories), running(other.running)
{
}

FServiceManager::~FServiceManager()
{
    running.removeAll();
    categories.removeAll();
}

FUnknown* FServiceManager::getDefaultContext()
{
    return FHostService::instance().getUnknown();
}

void FServiceManager::addCategory(const char* name, FUnknown* context)
{
    FServiceCategory* known = nullptr;
    forEachService(categories, [&](CmObject* element) {
        auto* category = static_cast<FServiceCategory*>(element);
        if (category->getName().compare(name) == 0) {
            known = category;
            return false;
        }
        return true;
    });
    if (known) {
        if (context)
            known->setContext(context);
        return;
    }
    categories.add(new FServiceCategory(name, context ? context : getDefaultContext()));
}

bool FServiceManager::startService(FComponentDescription* description, FUnknown* context)
{
    if (!description)
        return false;
    CmObject* instance = description->createInstance(nullptr);
    if (!instance)
        return false;
    void* answer = nullptr;
    if (instance->queryInterface(IServiceComponent::kIID, &answer) != kResultOk || !answer) {
        instance->removeReference();
        return false;
    }
    auto* service = static_cast<IServiceComponent*>(answer);
    setHostStatusText(description->getName());
    if (service->initialize(context) == kResultOk) {
        running.add(new FServiceEntry(service, instance, description->getClassId()));
        return true;
    }
    service->terminate();
    service->release();
    instance->removeReference();
    return false;
}

int32_t FServiceManager::startServices()
{
    FComponentRegistry* registry = getComponentRegistry();
    int32_t started = 0;
    forEachService(categories, [&](CmObject* element) {
        auto* category = static_cast<FServiceCategory*>(element);
        const char* name = category->getName().text();
        int32_t count = registry->countComponentsInCategory(name);
        for (int32_t index = 0; index < count; ++index) {
            FComponentDescription* description = registry->findComponentInCategory(name, index);
            if (!description || !description->isAvailable())
                continue;
            if (startService(description, category->getContext()))
                ++started;
            else
                description->setAvailable(false);
        }
        return true;
    });
    return started;
}

void FServiceManager::collectServiceComponents(CmContainer& container)
{
    FComponentRegistry* registry = getComponentRegistry();
    forEachService(categories, [&](CmObject* element) {
        const char* name = static_cast<FServiceCategory*>(element)->getName().text();
        int32_t count = registry->countComponentsInCategory(name);
        for (int32_t index = 0; index < count; ++index)
            if (FComponentDescription* description = registry->findComponentInCategory(name, index))
                container.add(description);
        return true;
    });
}

FServiceEntry* FServiceManager::findRunning(const FUID& classId) const
{
    FServiceEntry* found = nullptr;
    forEachService(running, [&](CmObject* element) {
        auto* entry = static_cast<FServiceEntry*>(element);
        if (entry->getClassId() == classId) {
            found = entry;
            return false;
        }
        return true;
    });
    return found;
}

bool FServiceManager::startServiceById(const FUID& classId)
{
    if (findRunning(classId))
        return false;
    FComponentDescription* description = getComponentRegistry()->findById(classId);
    if (!description)
        return false;
    bool started = false;
    forEachService(categories, [&](CmObject* element) {
        auto* category = static_cast<FServiceCategory*>(element);
        if (category->getName().compare(description->getCategory()) == 0 &&
            startService(description, category->getContext())) {
            started = true;
            return false;
        }
        return true;
    });
    return started;
}

bool FServiceManager::stopServiceById(const FUID& classId)
{
    FServiceEntry* entry = findRunning(classId);
    if (!entry || !entry->stop())
        return false;
    running.remove(entry);
    return true;
}

IServiceComponent* FServiceManager::getServiceById(const FUID& classId) const
{
    FServiceEntry* entry = findRunning(classId);
    return entry ? entry->getService() : nullptr;
}

void FServiceManager::saveAvailability()
{
    FComponentRegistry* registry = getComponentRegistry();
    forEachService(categories, [&](CmObject* element) {
        registry->saveAvailability(static_cast<FServiceCategory*>(element)->getName().text());
        return true;
    });
}

bool FServiceManager::stopAllServices()
{
    running.removeAll();
    return true;
}

void createServiceManager()
{
    holder();
    if (!serviceManager)
        serviceManager = new FServiceManager();
}

FServiceManager* getServiceManager()
{
    return serviceManager;
}
