#pragma once
// Runs services: components of the component registry whose instances
// answer IServiceComponent. Services are grouped by category; each category
// has a context object that its services receive when they start (the host
// service object unless another is given). One manager exists at most
// (createServiceManager).

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmContainer;
class FComponentDescription;

// The face a service component answers. Slot order is fixed and there is no
// virtual destructor, so its table matches across modules. 0 for success.
class IServiceComponent : public FUnknown
{
public:
    static constexpr FUID kIID{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

protected:
    ~IServiceComponent() = default;
};

class FServiceCategory : public CmObject
{
    CM_DECLARE_CLASS(FServiceCategory, CmObject)

public:
    // The context is not referenced; it outlives the category.
    FServiceCategory(const char* name = nullptr, FUnknown* context = nullptr) : name(name), context(context) {}
    FServiceCategory(const FServiceCategory& other) = default;

    const FString& getName() const { return name; }
    FUnknown* getContext() const { return context; }
    void setContext(FUnknown* value) { context = value; }

private:
    FString name;
    FUnknown* context;
};

// One running service.
class FServiceEntry : public CmObject
{
public:
    // Takes over one reference to each of service and instance.
    FServiceEntry(IServiceComponent* service, FUnknown* instance, const FUID& classId)
        : service(service), instance(instance), classId(classId)
    {
    }
    // Shares the service and the instance with references of its own; only
    // the entry that started the service terminates it.
    FServiceEntry(const FServiceEntry& other);
    FServiceEntry& operator=(const FServiceEntry&) = delete;
    // Terminates (when it started it) and releases a service still set, then
    // releases the instance.
    ~FServiceEntry() override;

    CmObject* clone() const override { return cmCloneObject<FServiceEntry>(this); }

    // True when there is no service or its terminate gave 0 (the service is
    // then released and cleared); false when terminate failed.
    bool stop();

    IServiceComponent* getService() const { return service; }
    FUnknown* getInstance() const { return instance; }
    const FUID& getClassId() const { return classId; }

private:
    IServiceComponent* service;
    FUnknown* instance;
    FUID classId;
    bool starter = true;
};

class FServiceManager : public CmObject
{
    CM_DECLARE_CLASS(FServiceManager, CmObject)

public:
    // Name of the category every manager starts with.
    static constexpr const char* kServiceCategory = "Service";

    // Knows the category "Service" with the default context.
    FServiceManager();
    // Copies of both lists.
    FServiceManager(const FServiceManager& other);
    FServiceManager& operator=(const FServiceManager&) = delete;
    // Terminates every service still running.
    ~FServiceManager() override;

    // The context of categories added without one: the host service object.
    static FUnknown* getDefaultContext();

    // A known category gets the context when one is given; an unknown one is
    // added with the context or the default one.
    void addCategory(const char* name, FUnknown* context = nullptr);
    // Creates the component and initializes its service with the context;
    // true when it runs.
    bool startService(FComponentDescription* description, FUnknown* context);
    // Starts every available component of every category (a second call
    // starts second instances); a component that fails becomes unavailable.
    // The number started.
    int32_t startServices();
    // Adds the descriptions of all service categories to the container.
    void collectServiceComponents(CmContainer& container);
    // False when it runs already, is unknown, or is of no known category.
    bool startServiceById(const FUID& classId);
    // False when it does not run or its terminate failed (it then stays running).
    bool stopServiceById(const FUID& classId);
    // No reference added; null when it does not run.
    IServiceComponent* getServiceById(const FUID& classId) const;
    void saveAvailability();
    bool stopAllServices();

    const CmLinkedList& getCategories() const { return categories; }
    const CmLinkedList& getRunningServices() const { return running; }

private:
    FServiceEntry* findRunning(const FUID& classId) const;

    CmLinkedList categories;
    CmLinkedList running;
};

// Makes the library's one manager on the first call; later calls do nothing.
void createServiceManager();
// Null until createServiceManager.
FServiceManager* getServiceManager();
