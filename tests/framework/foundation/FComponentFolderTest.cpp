#include "framework/foundation/FComponentFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FModule.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPluginComponent.h"
#include "framework/foundation/FRegistry.h"
#include "tests/framework/foundation/ModuleTestSupport.h"
#include "tests/support/TempHome.h"

using namespace testcomponents;

namespace {

// Records what the folder reports to class-info listeners.
struct RecordingListener : IClassInfoListener
{
    RecordingListener() { addClassInfoListener(this); }
    ~RecordingListener() { removeClassInfoListener(this); }

    void classInfoRestored(FModule*, const ModuleClassInfoEx& info, int32_t index, FDefaults*) override
    {
        restored.push_back(info.name);
    }
    void classInfoRegistered(FModule*, const ModuleClassInfoEx& info, int32_t index, FDefaults*) override
    {
        registered.push_back(info.name);
    }

    std::vector<std::string> restored;
    std::vector<std::string> registered;
};

FComponentRegistry& registry()
{
    return *FComponentRegistry::getInstance();
}

FPluginComponent* pluginComponent(const FUID& classId)
{
    return cmCast<FPluginComponent>(registry().findById(classId));
}

FModule* moduleOf(const FModuleFolder& folder, const std::string& file)
{
    FModule probe(FNPath(file.c_str(), kPathFile));
    return cmCast<FModule>(folder.getModules().find(&probe));
}

FDefaults* cacheGroup(const FModuleFolder& folder, const std::string& file, bool create = false)
{
    FNPath path(file.c_str(), kPathFile);
    FString key;
    folder.makeCacheKey(&path, key);
    return getDefaults(key.text(), FModuleFolder::kCacheVersion, create);
}

std::string classKey(int32_t index, const char* field)
{
    FString key;
    makeClassCacheKey(index, field, key);
    return key.text();
}

std::string idText(const FUID& id)
{
    char text[33];
    id.toString(text);
    return text;
}

// A cache group as an earlier run would have written it for the file.
void writeCache(FDefaults& group, const std::string& file, const std::string& stem, const FUID* ids)
{
    FNPath path(file.c_str(), kPathFile);
    group.setInt(FModuleFolder::kLastModified, moduleFileTime(&path));
    group.setString("Vendor", "Cached Vendor");
    group.setString("Url", kUrl);
    group.setString("Email", kEmail);
    group.setInt("Flags", 0);
    group.setInt("NumClasses", 2);
    for (int32_t index = 0; index < 2; ++index) {
        group.setString(classKey(index, "CID").c_str(), idText(ids[index]).c_str());
        group.setInt(classKey(index, "Cardinality").c_str(), 1);
        group.setString(classKey(index, "Category").c_str(), kComponentCategory);
        group.setString(classKey(index, "Name").c_str(), (stem + (index == 0 ? " One" : " Two")).c_str());
        group.setInt(classKey(index, "ClassFlags").c_str(), 3);
        group.setString(classKey(index, "Version").c_str(), "9.9");
    }
}

int32_t liveObjects(FUnknown* object)
{
    void* answer = nullptr;
    if (!object || object->queryInterface(ITestObject::kIID, &answer) != kResultOk)
        return -1;
    auto* test = static_cast<ITestObject*>(answer);
    int32_t live = test->liveObjects();
    test->release();
    return live;
}

} // namespace

TEST(FComponentFolderTest, RegistersTheClassesOfALoadedModuleAndCachesThem)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(dir.path() + "/sub", stem);
    FComponentFolder folder("ComponentsTest");
    RecordingListener listener;

    FNPath root(dir.path().c_str(), kPathFolder);
    ASSERT_EQ(folder.scanFolder(&root), 1);
    EXPECT_EQ(listener.registered, (std::vector<std::string>{stem + " One", stem + " Two"}));
    EXPECT_TRUE(listener.restored.empty());

    FPluginComponent* first = pluginComponent(moduletest::classId(stem, 0));
    FPluginComponent* second = pluginComponent(moduletest::classId(stem, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->getCategory(), kComponentCategory);
    EXPECT_STREQ(first->getName(), (stem + " One").c_str());
    EXPECT_EQ(first->getCardinality(), 1);
    EXPECT_EQ(second->getCardinality(), kUnlimitedCardinality);
    EXPECT_STREQ(first->getVendor(), kVendor);
    EXPECT_STREQ(first->getUrl(), kUrl);
    EXPECT_STREQ(first->getEmail(), kEmail);
    // A class naming its own vendor has no module web or mail address.
    EXPECT_STREQ(second->getVendor(), kClassVendor);
    EXPECT_STREQ(second->getUrl(), "");
    EXPECT_STREQ(second->getEmail(), "");
    EXPECT_EQ(second->getClassFlags(), 0x11);
    EXPECT_STREQ(second->getVersion().text(), "1.0.1");
    EXPECT_STREQ(second->getSdkVersion().text(), "SDK 2");
    EXPECT_STREQ(second->getSubCategories().text(), "Fx|Test");
    EXPECT_STREQ(first->getRelativeLocation().text(), "sub");
    EXPECT_STREQ(first->getModuleName().text(), (stem + ".so").c_str());
    ASSERT_NE(first->getModulePath(), nullptr);
    EXPECT_STREQ(first->getModulePath()->getFullPathText().text(), file.c_str());

    // Listing the classes does not keep the module loaded.
    FModule* module = moduleOf(folder, file);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->isLoaded());

    FDefaults* group = cacheGroup(folder, file);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getString("Vendor"), kVendor);
    EXPECT_EQ(group->getInt("NumClasses"), 2);
    EXPECT_EQ(group->getString(classKey(1, "CID").c_str()), idText(moduletest::classId(stem, 1)));
    EXPECT_EQ(group->getInt(classKey(1, "Cardinality").c_str()), 5);
    EXPECT_STREQ(group->getString(classKey(1, "Vendor").c_str()), kClassVendor);
    EXPECT_STREQ(group->getString(classKey(0, "SdkVersion").c_str()), "SDK 2");
}

TEST(FComponentFolderTest, InstancesKeepTheirModuleLoaded)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(dir.path(), stem);
    FComponentFolder folder("ComponentsTest");
    FNPath root(dir.path().c_str(), kPathFolder);
    ASSERT_EQ(folder.scanFolder(&root), 1);
    FModule* module = moduleOf(folder, file);
    ASSERT_NE(module, nullptr);

    CmObject* first = registry().createComponentById(nullptr, moduletest::classId(stem, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(cmCast<CmDelegatingUnknown>(first), nullptr);
    void* answer = nullptr;
    ASSERT_EQ(first->queryInterface(ITestObject::kIID, &answer), kResultOk);
    EXPECT_EQ(static_cast<ITestObject*>(answer)->getClassIndex(), 1);
    static_cast<ITestObject*>(answer)->release();
    CmObject* second = registry().createComponentById(nullptr, moduletest::classId(stem, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(liveObjects(second), 2);
    EXPECT_EQ(module->getUseCount(), 2);

    first->removeReference();
    EXPECT_TRUE(module->isLoaded());
    second->removeReference();
    EXPECT_FALSE(module->isLoaded());

    // A wrapped plug-in object holds the module like an instance.
    FPluginComponent* description = pluginComponent(moduletest::classId(stem, 0));
    ASSERT_NE(description, nullptr);
    FUnknown* wrapped = description->createPluginObject(true);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(module->getUseCount(), 1);
    wrapped->release();
    EXPECT_FALSE(module->isLoaded());

    // A raw object is not tracked: its code stays loaded from then on.
    FUnknown* raw = description->createPluginObject(false);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(cmObjectOf(raw), nullptr);
    EXPECT_EQ(liveObjects(raw), 1);
    CmObject* third = registry().createComponentById(nullptr, moduletest::classId(stem, 0));
    ASSERT_NE(third, nullptr);
    third->removeReference();
    EXPECT_TRUE(module->isLoaded());
    raw->release();
}

TEST(FComponentFolderTest, AnUnchangedModuleIsRestoredFromTheCacheWithoutLoading)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(dir.path(), stem);
    FComponentFolder folder("ComponentsTest");
    RecordingListener listener;
    // Ids of an earlier run, not yet registered in this one.
    const FUID cached[2] = {FUID(0x0CAC4ED0, 1, 2, 3), FUID(0x0CAC4ED0, 1, 2, uint32_t(getpid()))};
    ASSERT_EQ(registry().findById(cached[1]), nullptr);
    FDefaults* group = cacheGroup(folder, file, true);
    ASSERT_NE(group, nullptr);
    writeCache(*group, file, stem, cached);

    FNPath root(dir.path().c_str(), kPathFolder);
    ASSERT_EQ(folder.scanFolder(&root), 1);
    EXPECT_EQ(listener.restored, (std::vector<std::string>{stem + " One", stem + " Two"}));
    EXPECT_TRUE(listener.registered.empty());
    FModule* module = moduleOf(folder, file);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getFactory(false), nullptr);

    FPluginComponent* description = pluginComponent(cached[1]);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->getVendor(), "Cached Vendor");
    EXPECT_STREQ(description->getVersion().text(), "9.9");
    EXPECT_EQ(description->getClassFlags(), 3);
    // The module does not make the cached class any more: nothing is made.
    EXPECT_EQ(description->createInstance(nullptr), nullptr);

    // The module registers the classes of its factory through the registry's face.
    IModuleFactory* factory = module->getFactory(true);
    ASSERT_NE(factory, nullptr);
    // A factory of no module of the folder.
    FModule stranger(FNPath(moduletest::installModule(dir.path() + "/other", moduletest::uniqueStem()).c_str(), kPathFile));
    ASSERT_NE(stranger.getFactory(true), nullptr);
    EXPECT_EQ(folder.registerFactoryClasses(stranger.getFactory(false), nullptr), kInvalidArgument);
    EXPECT_EQ(folder.registerFactoryClasses(nullptr, nullptr), kInvalidArgument);
    EXPECT_EQ(folder.registerFactoryClasses(factory, nullptr), kResultOk);
    FPluginComponent* actual = pluginComponent(moduletest::classId(stem, 1));
    ASSERT_NE(actual, nullptr);
    EXPECT_STREQ(actual->getRelativeLocation().text(), "");
    CmObject* instance = actual->createInstance(nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(liveObjects(instance), 1);
    instance->removeReference();
    // Nothing was cached and no listener told.
    EXPECT_TRUE(listener.registered.empty());
    EXPECT_EQ(group->getString(classKey(0, "CID").c_str()), idText(cached[0]));
}

TEST(FComponentFolderTest, ClassLocationsComeFromTheProvider)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(dir.path(), stem);
    FComponentFolder folder("ComponentsTest");
    const FUID cached[2] = {FUID(0x0CAC4ED1, 1, 2, 3), FUID(0x0CAC4ED1, 1, 2, uint32_t(getpid()))};
    FDefaults* group = cacheGroup(folder, file, true);
    ASSERT_NE(group, nullptr);
    writeCache(*group, file, stem, cached);
    FNPath root(dir.path().c_str(), kPathFolder);
    ASSERT_EQ(folder.scanFolder(&root), 1);

    struct Provider final : IClassLocationProvider
    {
        tresult queryInterface(const FUID& iid, void** object) override
        {
            *object = (iid == kIID || iid == kFUnknownIID) ? static_cast<IClassLocationProvider*>(this) : nullptr;
            return *object ? kResultOk : kNoInterface;
        }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult reserved1() override { return kResultOk; }
        tresult reserved2() override { return kResultOk; }
        tresult getModulePath(const ModuleClassInfoEx* info, char* text, int32_t capacity) override
        {
            if (std::strstr(info->name, "One") == nullptr)
                return kResultFalse;
            // Fills the whole buffer without a terminator.
            std::memset(text, 'p', size_t(capacity));
            std::memcpy(text, "/opt/elsewhere/lib.so", 21);
            text[21] = 0;
            return kResultOk;
        }
        tresult getRelativeLocation(const ModuleClassInfoEx* info, char* text, int32_t capacity) override
        {
            std::memset(text, 'r', size_t(capacity));
            return kResultOk;
        }
    } provider;

    IModuleFactory* factory = moduleOf(folder, file)->getFactory(true);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(folder.registerFactoryClasses(factory, &provider), kResultOk);
    FPluginComponent* first = pluginComponent(moduletest::classId(stem, 0));
    FPluginComponent* second = pluginComponent(moduletest::classId(stem, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->getModulePath()->getFullPathText().text(), "/opt/elsewhere/lib.so");
    EXPECT_STREQ(first->getModuleName().text(), "lib.so");
    EXPECT_STREQ(second->getModulePath()->getFullPathText().text(), file.c_str());
    // An unterminated text is cut at the buffer's end.
    EXPECT_EQ(second->getRelativeLocation().length(), kClassLocationTextSize - 1);

    auto* copy = static_cast<FPluginComponent*>(first->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getModulePath(), first->getModulePath());
    EXPECT_EQ(copy->getModule(), first->getModule());
    copy->removeReference();
    EXPECT_STREQ(first->getModulePath()->getFullPathText().text(), "/opt/elsewhere/lib.so");
}

TEST(FComponentFolderTest, ADamagedCacheIsNeverUsedAndIsWrittenAnew)
{
    const struct
    {
        const char* what;
        void (*damage)(FDefaults& group);
    } cases[] = {
        {"missing class id", [](FDefaults& g) { g.removeValue("Class 01 - CID"); }},
        {"class id not hexadecimal", [](FDefaults& g) { g.setString("Class 00 - CID", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"); }},
        {"class id too short", [](FDefaults& g) { g.setString("Class 00 - CID", "0123"); }},
        {"class id not a text", [](FDefaults& g) { g.setInt("Class 00 - CID", 7); }},
        {"missing cardinality", [](FDefaults& g) { g.removeValue("Class 01 - Cardinality"); }},
        {"missing name", [](FDefaults& g) { g.removeValue("Class 00 - Name"); }},
        {"missing category", [](FDefaults& g) { g.removeValue("Class 01 - Category"); }},
        {"no classes", [](FDefaults& g) { g.setInt("NumClasses", 0); }},
        {"negative class count", [](FDefaults& g) { g.setInt("NumClasses", -5); }},
        {"class count beyond the classes", [](FDefaults& g) { g.setInt("NumClasses", 0x7FFFFFFF); }},
        {"class list never cached", [](FDefaults& g) { g.setInt("Flags", kModuleFlagNoCache); }},
        {"over-long texts", [](FDefaults& g) {
             g.setString("Vendor", std::string(5000, 'v').c_str());
             g.setString("Class 00 - Name", std::string(5000, 'n').c_str());
             g.setInt("NumClasses", 3);
         }},
    };
    for (const auto& test : cases) {
        testsupport::TempDir dir;
        const std::string stem = moduletest::uniqueStem();
        const std::string file = moduletest::installModule(dir.path(), stem);
        FComponentFolder folder("ComponentsTest");
        RecordingListener listener;
        const FUID ids[2] = {moduletest::classId(stem, 0), moduletest::classId(stem, 1)};
        FDefaults* group = cacheGroup(folder, file, true);
        ASSERT_NE(group, nullptr);
        writeCache(*group, file, stem, ids);
        test.damage(*group);

        FNPath root(dir.path().c_str(), kPathFolder);
        EXPECT_EQ(folder.scanFolder(&root), 1) << test.what;
        EXPECT_TRUE(listener.restored.empty()) << test.what;
        EXPECT_EQ(listener.registered.size(), 2u) << test.what;
        group = cacheGroup(folder, file);
        ASSERT_NE(group, nullptr) << test.what;
        EXPECT_STREQ(group->getString("Vendor"), kVendor) << test.what;
        EXPECT_EQ(group->getInt("NumClasses"), 2) << test.what;
        EXPECT_EQ(group->getString("Class 00 - CID"), idText(ids[0])) << test.what;
        ASSERT_NE(pluginComponent(ids[1]), nullptr) << test.what;
        EXPECT_STREQ(pluginComponent(ids[1])->getVendor(), kClassVendor) << test.what;
    }
}

TEST(FComponentFolderTest, ModulesThatGiveNothingAreNotTakenUpAndNotTriedAgain)
{
    testsupport::TempDir dir;
    const std::string duplicated = moduletest::uniqueStem();
    moduletest::installModule(dir.path(), duplicated + "_a");
    moduletest::installModule(dir.path(), duplicated + "_b");
    const std::string empty = moduletest::installModule(dir.path(), moduletest::uniqueStem("empty"));
    moduletest::installModule(dir.path(), "nofactory", TESSEL_TEST_COMPONENTS_NO_FACTORY);

    FComponentFolder folder("ComponentsTest");
    RecordingListener listener;
    FNPath root(dir.path().c_str(), kPathFolder);
    // The second module of the pair offers only classes known already.
    EXPECT_EQ(folder.scanFolder(&root), 1);
    EXPECT_EQ(listener.registered.size(), 2u);
    ASSERT_NE(pluginComponent(moduletest::classId(duplicated, 0)), nullptr);
    EXPECT_STREQ(pluginComponent(moduletest::classId(duplicated, 0))->getName(), (duplicated + "_a One").c_str());
    FDefaults* group = cacheGroup(folder, empty);
    ASSERT_NE(group, nullptr);
    int32_t count = 0;
    EXPECT_FALSE(group->findInt("NumClasses", count));

    // Remembered: they are not loaded again while the library runs.
    moduletest::touch(empty, 5);
    EXPECT_EQ(folder.scanFolder(&root), 0);
    EXPECT_EQ(listener.registered.size(), 2u);
}

TEST(FComponentFolderTest, ModuleFlagsDecideCachingAndUnloading)
{
    testsupport::TempDir dir;
    const std::string noCache = moduletest::uniqueStem("nocache");
    const std::string kept = moduletest::uniqueStem("keep");
    const std::string plain = moduletest::uniqueStem("plain");
    const std::string noCacheFile = moduletest::installModule(dir.path(), noCache);
    const std::string keptFile = moduletest::installModule(dir.path(), kept);
    moduletest::installModule(dir.path(), plain);

    FComponentFolder folder("ComponentsTest");
    FNPath root(dir.path().c_str(), kPathFolder);
    EXPECT_EQ(folder.scanFolder(&root), 3);

    FDefaults* group = cacheGroup(folder, noCacheFile);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getInt("NumClasses"), -1);
    EXPECT_EQ(group->getInt("Flags"), kModuleFlagNoCache);
    EXPECT_EQ(group->getString(classKey(0, "CID").c_str()), nullptr);
    ASSERT_NE(pluginComponent(moduletest::classId(noCache, 0)), nullptr);

    EXPECT_TRUE(moduleOf(folder, keptFile)->isLoaded());
    EXPECT_FALSE(moduleOf(folder, noCacheFile)->isLoaded());

    // Without the extended interface the record ends after the name.
    FPluginComponent* basic = pluginComponent(moduletest::classId(plain, 1));
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->getClassFlags(), 0);
    EXPECT_STREQ(basic->getVersion().text(), "");
    EXPECT_STREQ(basic->getVendor(), kVendor);
}

TEST(FComponentFolderTest, PluginWrappersAdaptNewInstances)
{
    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem("wrapped");
    moduletest::installModule(dir.path(), stem);
    FComponentFolder folder("ComponentsTest");
    FNPath root(dir.path().c_str(), kPathFolder);
    ASSERT_EQ(folder.scanFolder(&root), 1);

    static bool answer = false;
    static int calls = 0;
    registerPluginWrapper(kWrappedCategory, [](CmObject* object, FComponentDescription*) -> CmObject* {
        ++calls;
        return answer ? new CmString("wrapped") : nullptr;
    });
    FComponentDescription* description = registry().findById(moduletest::classId(stem, 0));
    ASSERT_NE(description, nullptr);

    // The only wrapper that applies gives nothing: no instance.
    EXPECT_EQ(description->createInstance(nullptr), nullptr);
    EXPECT_EQ(calls, 1);
    answer = true;
    description->setAvailable(false);
    CmObject* instance = description->createInstance(nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(cmCast<CmString>(instance), nullptr);
    EXPECT_TRUE(description->isAvailable());
    instance->removeReference();
    answer = false;
}

TEST(FComponentFolderTest, TheSharedComponentsFolderIsNamedInTheRegistry)
{
    FPath value("Software/Quillmark/Shared Components/Path", kPathFile);
    FRegistry::deleteRegistryValue(0, &value);
    FComponentFolder folder("ComponentsTest");
    // Nothing named: nothing scanned, and the (empty) default is written down.
    EXPECT_EQ(folder.scanSharedComponents(), 0);
    FString text("stale");
    EXPECT_TRUE(FRegistry::readRegistryString(0, &value, text));
    EXPECT_STREQ(text.text(), "");

    testsupport::TempDir dir;
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(dir.path() + "/Vendor", stem);
    ASSERT_TRUE(FRegistry::writeRegistryString(0, &value, dir.path().c_str()));
    EXPECT_EQ(folder.scanSharedComponents(), 1);
    FPluginComponent* description = pluginComponent(moduletest::classId(stem, 0));
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->getRelativeLocation().text(), "Vendor");
    EXPECT_EQ(folder.scanSharedComponents(), 0);
    FRegistry::deleteRegistryValue(0, &value);
}

TEST(FComponentFolderTest, TheRegistryFindsComponentsInTheProgramsComponentsFolder)
{
    FComponentFolder* installed = FComponentFolder::getInstance();
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(registry().getModules(), installed);
    EXPECT_STREQ(installed->getName().text(), FComponentRegistry::kFolderName);

    FString program;
    const bool hadFolders = getStandardFolderText(kFolderProgram, program);
    ASSERT_TRUE(registerStandardFolders("ComponentFolderTest"));
    ASSERT_TRUE(getStandardFolderText(kFolderProgram, program));
    const std::string components = std::string(program.text()) + "/" + FComponentRegistry::kFolderName;
    const bool hadComponents = std::filesystem::exists(components);
    const std::string stem = moduletest::uniqueStem();
    const std::string file = moduletest::installModule(components, stem);

    // The first count scans the folder; here the scan is asked for again.
    installed->rescan();
    EXPECT_GE(registry().countComponentsInCategory(kComponentCategory), 2);
    CmObject* instance = registry().createComponentByKeys(nullptr, kComponentCategory, (stem + " two").c_str());
    ASSERT_NE(instance, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(instance->queryInterface(ITestObject::kIID, &answer), kResultOk);
    EXPECT_EQ(static_cast<ITestObject*>(answer)->getClassIndex(), 1);
    static_cast<ITestObject*>(answer)->release();
    instance->removeReference();

    // Through the host face: the module's raw object.
    FUnknown* raw = registry().createPluginObjectByKeys(kComponentCategory, (stem + " One").c_str());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(liveObjects(raw), 1);
    raw->release();

    std::error_code ignored;
    if (hadComponents)
        std::filesystem::remove(file, ignored);
    else
        std::filesystem::remove_all(components, ignored);
    if (!hadFolders)
        unregisterStandardFolders();
}
