#include "framework/foundation/FServiceManager.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FComponentFolder.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FHostService.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"
#include "tests/framework/foundation/ModuleTestSupport.h"
#include "tests/support/TempHome.h"

using namespace testcomponents;

namespace {

// Registers the two service classes of a module named after the tags.
class ServiceModule
{
public:
    explicit ServiceModule(const std::string& tags) : stem(moduletest::uniqueStem("service" + tags))
    {
        moduletest::installModule(dir.path(), stem);
        FNPath root(dir.path().c_str(), kPathFolder);
        registered = folder.scanFolder(&root) == 1;
    }

    FUID id(int32_t index) const { return moduletest::classId(stem, index); }
    FModule* module() const { return cmCast<FModule>(folder.getModules().at(0)); }
    FComponentDescription* description(int32_t index) const
    {
        return FComponentRegistry::getInstance()->findById(id(index));
    }

    testsupport::TempDir dir;
    std::string stem;
    FComponentFolder folder{"ServicesTest"};
    bool registered = false;
};

ITestObject* testObject(IServiceComponent* service)
{
    void* answer = nullptr;
    if (!service || service->queryInterface(ITestObject::kIID, &answer) != kResultOk)
        return nullptr;
    auto* object = static_cast<ITestObject*>(answer);
    object->release(); // the service holds it
    return object;
}

FServiceCategory* category(const FServiceManager& manager, const char* name)
{
    for (int32_t i = 0; i < manager.getCategories().count(); ++i) {
        auto* found = static_cast<FServiceCategory*>(manager.getCategories().at(i));
        if (found->getName().compare(name) == 0)
            return found;
    }
    return nullptr;
}

} // namespace

TEST(FServiceManagerTest, CategoriesKeepTheirContexts)
{
    FServiceManager manager;
    FServiceCategory* service = category(manager, FServiceManager::kServiceCategory);
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->getContext(), FHostService::instance().getUnknown());

    FHostService& other = FHostService::instance();
    FUnknown* status = static_cast<IHostStatus*>(&other);
    manager.addCategory("Extra", status);
    EXPECT_EQ(category(manager, "Extra")->getContext(), status);
    // A known category keeps its context unless a new one is given.
    manager.addCategory("Extra", nullptr);
    EXPECT_EQ(category(manager, "Extra")->getContext(), status);
    manager.addCategory("Extra", service->getContext());
    EXPECT_EQ(category(manager, "Extra")->getContext(), service->getContext());
    EXPECT_EQ(manager.getCategories().count(), 2);

    createServiceManager();
    FServiceManager* first = getServiceManager();
    ASSERT_NE(first, nullptr);
    createServiceManager();
    EXPECT_EQ(getServiceManager(), first);
}

TEST(FServiceManagerTest, StartsStopsAndFindsServices)
{
    ServiceModule module("");
    ASSERT_TRUE(module.registered);
    FServiceManager manager;
    manager.addCategory(kServiceCategory);

    CmLinkedList collected;
    manager.collectServiceComponents(collected);
    EXPECT_TRUE(collected.containsIdentical(module.description(0)));
    EXPECT_TRUE(collected.containsIdentical(module.description(1)));

    // Other modules' services of the category may be available too.
    EXPECT_GE(manager.startServices(), 2);
    IServiceComponent* service = manager.getServiceById(module.id(0));
    ASSERT_NE(service, nullptr);
    ITestObject* object = testObject(service);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->initializeCalls(), 1);
    // Services receive the host services as their context.
    EXPECT_EQ(object->getContext(), FHostService::instance().getUnknown());

    EXPECT_FALSE(manager.startServiceById(module.id(0))); // runs already
    EXPECT_TRUE(manager.stopServiceById(module.id(0)));
    EXPECT_EQ(manager.getServiceById(module.id(0)), nullptr);
    EXPECT_FALSE(manager.stopServiceById(module.id(0)));
    EXPECT_TRUE(manager.startServiceById(module.id(0)));
    EXPECT_NE(manager.getServiceById(module.id(0)), nullptr);

    int32_t live = testObject(manager.getServiceById(module.id(1)))->liveObjects();
    EXPECT_TRUE(manager.stopAllServices());
    EXPECT_EQ(manager.getRunningServices().count(), 0);
    EXPECT_EQ(manager.getServiceById(module.id(1)), nullptr);
    EXPECT_GT(live, 0);
}

TEST(FServiceManagerTest, OnlyManagedCategoriesStart)
{
    ServiceModule module("");
    ASSERT_TRUE(module.registered);
    FServiceManager manager; // knows only "Service"
    EXPECT_FALSE(manager.startServiceById(module.id(0)));
    EXPECT_FALSE(manager.startServiceById(FUID(1, 2, 3, 4)));
    EXPECT_EQ(manager.getRunningServices().count(), 0);
}

TEST(FServiceManagerTest, AServiceThatFailsToStartBecomesUnavailable)
{
    ServiceModule module("failinit");
    ASSERT_TRUE(module.registered);
    FServiceManager manager;
    manager.addCategory(kServiceCategory);
    manager.startServices();
    EXPECT_EQ(manager.getServiceById(module.id(0)), nullptr);
    EXPECT_FALSE(module.description(0)->isAvailable());
    EXPECT_FALSE(module.description(1)->isAvailable());

    manager.saveAvailability();
    FString group;
    group.printf(kComponentAvailabilityGroup, kServiceCategory);
    FDefaults* defaults = getDefaults(group.text(), 0, false);
    ASSERT_NE(defaults, nullptr);
    int32_t value = -1;
    EXPECT_TRUE(defaults->findInt(module.description(0)->getName(), value));
    EXPECT_EQ(value, 0);

    // By id it is tried again.
    EXPECT_FALSE(manager.startServiceById(module.id(0)));
    EXPECT_EQ(manager.getServiceById(module.id(0)), nullptr);
    manager.stopAllServices();
}

TEST(FServiceManagerTest, AServiceWhoseTerminateFailsKeepsRunning)
{
    ServiceModule module("failterm");
    ASSERT_TRUE(module.registered);
    ITestObject* object = nullptr;
    // The object outlives its wrapper below; its code must stay loaded.
    ASSERT_NE(module.module(), nullptr);
    module.module()->addUse();
    {
        FServiceManager manager;
        manager.addCategory(kServiceCategory);
        ASSERT_TRUE(manager.startServiceById(module.id(0)));
        IServiceComponent* service = manager.getServiceById(module.id(0));
        object = testObject(service);
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(manager.stopServiceById(module.id(0)));
        EXPECT_FALSE(manager.stopServiceById(module.id(0)));
        EXPECT_EQ(manager.getServiceById(module.id(0)), service);
        EXPECT_EQ(object->terminateCalls(), 2);

        // A copy of the manager shares the running service but never ends it.
        auto* copy = static_cast<FServiceManager*>(manager.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getServiceById(module.id(0)), service);
        copy->removeReference();
        EXPECT_EQ(object->terminateCalls(), 2);
        // Keep the object alive past the manager, to see its last terminate.
        object->addRef();
    }
    EXPECT_EQ(object->terminateCalls(), 3);
    object->release();
    module.module()->releaseUse();
}
