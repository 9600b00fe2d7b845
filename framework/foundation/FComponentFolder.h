#pragma once
// The plug-in side of the component registry: the "Components" module folder.
// Each module's class list is cached in the defaults pool, one group per
// module file, so that an unchanged module is not loaded only to list its
// classes:
//   "Vendor", "Url", "Email" (texts), "Flags", "NumClasses" (integers) and per
//   class "Class %02i - CID", "Cardinality", "Category", "Name", "ClassFlags",
//   "SubCategories", "Vendor", "Version", "SdkVersion".
// A cache entry that is damaged or incomplete is never used: the module is
// loaded and its entry written anew.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/IModuleFactory.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FModuleFolder.h"

class FComponentFolder : public FModuleFolder, public FComponentModules
{
public:
    // The folder installed in the component registry.
    static FComponentFolder* getInstance();

    explicit FComponentFolder(const char* name = FComponentRegistry::kFolderName,
                              FComponentRegistry* registry = nullptr);
    ~FComponentFolder() override;

    // ---- FModuleFolder ----
    // A new FModule for the file.
    FModuleBase* createModule(FPath* path) override;
    // Registers the module's classes from its cache group; false (nothing
    // registered) when a required value is missing or damaged, when the group
    // has no class or when the module's class list must not be cached.
    bool restoreModule(FDefaults* group, FModuleBase* module) override;
    // Loads the module, registers the classes that are new and writes the
    // description into the group; true when at least one class was new. A
    // module that gave nothing is not tried again while the library runs.
    bool registerModule(FDefaults* group, FModuleBase* module) override;

    // ---- FComponentModules ----
    int32_t load() override { return scan(); }
    // The classes of a factory that one of the folder's modules holds, with
    // locations from the provider when it answers IClassLocationProvider.
    // Nothing is cached. kInvalidArgument for a factory of no listed module.
    tresult registerFactoryClasses(IModuleFactory* factory, FUnknown* provider) override;

    // Scans the machine's shared components folder, named by the registry
    // value "Software\Quillmark\Shared Components\Path" of the machine root;
    // the number of modules taken up.
    int32_t scanSharedComponents();

    FComponentRegistry* getRegistry() const { return registry; }

private:
    FComponentRegistry* registry;
    CmLinkedList failedPaths;
};

// Cache-group key of a class value: "Class %02i - %s".
void makeClassCacheKey(int32_t index, const char* field, FString& out);
