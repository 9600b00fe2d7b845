#pragma once
// The library-wide catalogue of components: creatable classes known by a
// category, a name and a 16-byte class id, made on request. Built-in
// components register a factory of the library itself at start-up; plug-in
// components come from the module files of the "Components" folder, which
// the module layer scans for the registry (FComponentModules). Modules reach
// the registry through its host face IComponentRegistry.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmLinkedList;
class FComponentDescription;
class FNPath;
class IModuleFactory;

// Makes a new instance (one reference) for the description; null when it cannot.
using FComponentFactory = CmObject* (*)(CmObject* outer, FComponentDescription* description);
// Adapts an object made by a module factory. The object is borrowed: a wrap
// function that keeps it adds a reference of its own. Null when it does not apply.
using FPluginWrapFunction = CmObject* (*)(CmObject* object, FComponentDescription* description);
// A view made for an object; null when none.
using FViewFunction = CmObject* (*)(CmObject* object, void* argument);

// Cardinality that built-in registrations pass: any number of instances.
inline constexpr int32_t kUnlimitedCardinality = 0x7FFFFFFF;

// Format of the defaults group that keeps a category's availability flags.
inline constexpr const char* kComponentAvailabilityGroup = "Components\\Category %s\\Available";

class FComponentDescription : public CmObject
{
    CM_DECLARE_CLASS(FComponentDescription, CmObject)

public:
    // A null class id leaves the id empty.
    FComponentDescription(const char* category = nullptr, const char* name = nullptr, int32_t cardinality = 0,
                          FComponentFactory factory = nullptr, const FUID* classId = nullptr);
    // Every member, serial number and available flag included.
    FComponentDescription(const FComponentDescription& other) = default;
    ~FComponentDescription() override;

    // By category, then by name, both in the default comparison mode; -1, 0 or 1.
    int32_t compare(const CmObject* other) const override;

    virtual const char* getName() const;
    virtual void setName(const char* text);
    virtual const char* getCategory() const;
    virtual const FUID& getClassId() const;
    virtual int32_t getCardinality() const;
    // Built-in components name the system's maker.
    virtual const char* getVendor() const;
    virtual const char* getUrl() const;
    virtual const char* getEmail() const;
    // Built-in components: the file name of the library's own module.
    virtual FString getModuleName() const;
    // Built-in components: the library's own module file. One shared path
    // object that each call of the built-in form rewrites.
    virtual const FNPath* getModulePath() const;
    // Calls the factory with (outer, this); a new instance makes the
    // description available again. One reference, or null.
    virtual CmObject* createInstance(CmObject* outer);
    // Plug-in components only (the raw module object, or with `wrap` the
    // object in a delegating wrapper); null for every other description.
    virtual FUnknown* createPluginObject(bool wrap);

    // 1, 2, ... across all descriptions in the order they are first asked.
    int32_t getSerialNumber();
    // -1 until the number was given.
    int32_t peekSerialNumber() const { return serialNumber; }

    bool isAvailable() const { return available; }
    void setAvailable(bool state) { available = state; }

    int32_t getClassFlags() const { return classFlags; }
    const FString& getSubCategories() const { return subCategories; }
    const FString& getVersion() const { return version; }
    const FString& getSdkVersion() const { return sdkVersion; }
    const FString& getRelativeLocation() const { return relativeLocation; }
    FComponentFactory getFactory() const { return factory; }

    void setClassFlags(int32_t flags) { classFlags = flags; }
    void setSubCategories(const char* text) { subCategories.assign(text); }
    void setVersion(const char* text) { version.assign(text); }
    void setSdkVersion(const char* text) { sdkVersion.assign(text); }
    void setRelativeLocation(const char* text) { relativeLocation.assign(text); }
    void setCategory(const char* text) { category.assign(text); }
    void setClassId(const FUID& id) { classId = id; }
    void setCardinality(int32_t value) { cardinality = value; }

private:
    int32_t classFlags = 0;
    FString subCategories;
    FString version;
    FString sdkVersion;
    FString relativeLocation;
    FComponentFactory factory = nullptr;
    int32_t cardinality = 0;
    FString name;
    FString category;
    FUID classId;
    int32_t serialNumber = -1;
    bool available = true;
};

// An adapter applied to objects made by module factories (by category name
// or by an interface the object answers).
class FPluginWrapper : public CmObject
{
    CM_DECLARE_CLASS(FPluginWrapper, CmObject)

public:
    FPluginWrapper(const char* name = nullptr, const FUID& interfaceId = FUID(), FPluginWrapFunction wrap = nullptr);
    FPluginWrapper(const FPluginWrapper& other) = default;

    const FString& getName() const { return name; }
    const FUID& getInterfaceId() const { return interfaceId; }
    FPluginWrapFunction getWrapFunction() const { return wrap; }

private:
    FString name;
    FUID interfaceId;
    FPluginWrapFunction wrap;
};

// A named view factory for objects of one class and one view kind.
class FViewComponent : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FViewComponent, CmObject)

public:
    FViewComponent() = default;
    FViewComponent(const char* className, const char* viewKind, const char* title, FViewFunction function);
    FViewComponent(const FViewComponent& other) = default;

    const FString& getTitle() const { return title; }
    const FString& getViewClassName() const { return className; }
    const FString& getViewKind() const { return viewKind; }
    FViewFunction getViewFunction() const { return function; }

private:
    FString title;
    FString className;
    FString viewKind;
    FViewFunction function = nullptr;
};

// The registry's host face. Slot order is fixed and there is no virtual
// destructor, so its table matches across modules. The face lives as long as
// the library: addRef and release count nothing.
class IComponentRegistry : public FUnknown
{
public:
    static constexpr FUID kIID{0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185};

    virtual int32_t countComponents(const char* category) = 0;
    virtual const char* getComponentName(const char* category, int32_t index) = 0;
    // The module's raw object (one reference) of a plug-in component; null otherwise.
    virtual FUnknown* createPluginObjectByKeys(const char* category, const char* name) = 0;
    virtual uint32_t releaseObject(FUnknown* object) = 0;
    // Adds the classes of a factory that one of the scanned modules holds;
    // `provider` may answer the class location interface. 0 or kInvalidArgument.
    virtual tresult registerFactoryClasses(IModuleFactory* factory, FUnknown* provider) = 0;

protected:
    ~IComponentRegistry() = default;
};

// The plug-in side of the registry: the "Components" folder of module files.
// The module layer installs it at load time; without it the registry holds
// the built-in components only.
class FComponentModules
{
public:
    // Scans the folder the first time (later calls do nothing); the number of
    // modules taken up.
    virtual int32_t load() = 0;
    // IComponentRegistry::registerFactoryClasses.
    virtual tresult registerFactoryClasses(IModuleFactory* factory, FUnknown* provider) = 0;

protected:
    ~FComponentModules() = default;
};

class FComponentRegistry final : public IComponentRegistry
{
public:
    // The one registry, made on first use and kept until the library unloads.
    static FComponentRegistry* getInstance();

    FComponentRegistry(const FComponentRegistry&) = delete;
    FComponentRegistry& operator=(const FComponentRegistry&) = delete;

    // The folder name of the plug-in side.
    static constexpr const char* kFolderName = "Components";

    // Installs the plug-in side (null removes it); the module layer calls it
    // from a static registration.
    void setModules(FComponentModules* modules);
    FComponentModules* getModules() const { return modules; }
    // The plug-in side's scan, once; 0 without a plug-in side.
    int32_t scanModules();

    // ---- IComponentRegistry ----
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    int32_t countComponents(const char* category) override;
    const char* getComponentName(const char* category, int32_t index) override;
    FUnknown* createPluginObjectByKeys(const char* category, const char* name) override;
    uint32_t releaseObject(FUnknown* object) override;
    tresult registerFactoryClasses(IModuleFactory* factory, FUnknown* provider) override;

    // ---- Registration ----
    // Makes a description and registers it; the result of the sorted insertion.
    bool registerComponent(const char* category, const char* name, int32_t cardinality, FComponentFactory factory,
                           const FUID* classId = nullptr);
    // Sets the available flag from the category's availability defaults and
    // inserts the description in sorted order; the list takes the caller's reference.
    bool registerDescription(FComponentDescription* description);

    // ---- Lookups (no reference added) ----
    // Scans the module folder first (once).
    int32_t countComponentsInCategory(const char* category);
    FComponentDescription* findComponentInCategory(const char* category, int32_t index) const;
    // The name compared without case.
    FComponentDescription* findByKeys(const char* category, const char* name) const;
    FComponentDescription* findById(const FUID& classId) const;
    FComponentDescription* findInCategoryBySerial(const char* category, int32_t serialNumber) const;
    bool isAvailableById(const FUID& classId) const;
    const char* getNameInCategory(const char* category, int32_t index) const;
    const char* getNameById(const FUID& classId) const;
    // 1 when there is no such description.
    int32_t getCardinalityInCategory(const char* category, int32_t index) const;

    // ---- Creation (one reference, or null) ----
    CmObject* createComponentInCategory(CmObject* outer, const char* category, int32_t index);
    CmObject* createComponentByKeys(CmObject* outer, const char* category, const char* name);
    CmObject* createComponentById(CmObject* outer, const FUID& classId);
    // The index-th (from 0) component of that name in any category, in list order.
    CmObject* createComponentByName(CmObject* outer, const char* name, int32_t index);
    FUnknown* createPluginObjectById(const FUID& classId, bool wrap);
    // The instance when it is of the named class; otherwise it is released and the answer is null.
    CmObject* createComponentInCategoryOfType(const char* className, CmObject* outer, const char* category,
                                              int32_t index);
    CmObject* createComponentByKeysOfType(const char* className, CmObject* outer, const char* category,
                                          const char* name);
    CmObject* createComponentByIdOfType(const char* className, CmObject* outer, const FUID& classId);

    // The description of the category named after the object's own class,
    // else the first named after a class the object is a type of.
    FComponentDescription* findForObject(CmObject* object, const char* category) const;
    CmObject* createForObject(CmObject* object, const char* category);

    // Writes the available flag of every description of the category into its
    // availability group (scans the module folder first, once).
    void saveAvailability(const char* category);

    // ---- Menus (made by the GUI layer, which installs the hook) ----
    struct MenuHook
    {
        // A new menu with one item per description of the category; null when empty.
        CmObject* (*buildMenu)(FComponentRegistry& registry, const char* category, CmObject* target);
        // A new list value of the category's names; null when empty.
        CmObject* (*buildNameList)(FComponentRegistry& registry, const char* category);
    };
    static void setMenuHook(const MenuHook* hook);
    // Null without the GUI layer.
    CmObject* buildCategoryMenu(const char* category, CmObject* target);
    CmObject* buildCategoryNameList(const char* category);

    // ---- View components ----
    bool registerViewComponent(const char* className, const char* viewKind, const char* title,
                               FViewFunction function);
    CmObject* callClassHandler(CmObject* object, void* argument, const char* viewKind, int32_t index) const;
    int32_t countClassHandlers(CmObject* object, const char* viewKind) const;
    const char* getClassHandlerTitle(CmObject* object, const char* viewKind, int32_t index) const;

    // Every description in list order (category, then name).
    const CmLinkedList& getComponents() const { return *components; }
    const CmLinkedList& getViewComponents() const { return *viewComponents; }

private:
    friend struct ComponentRegistryHolder;
    FComponentRegistry();
    ~FComponentRegistry();

    CmLinkedList* components;
    CmLinkedList* viewComponents;
    FComponentModules* modules = nullptr;
};

// Shorthand for FComponentRegistry::getInstance().
FComponentRegistry* getComponentRegistry();

// ---- Plug-in wrappers (one global list that owns its entries) ----
bool registerPluginWrapper(const char* name, FPluginWrapFunction wrap);
bool registerPluginWrapperById(const FUID& interfaceId, FPluginWrapFunction wrap);
const CmLinkedList& getPluginWrappers();
// The result of the first wrapper with a valid interface id that the object
// answers, called with a temporary delegating wrapper around the object and
// no description; null when no wrapper applies.
CmObject* wrapForeignObject(FUnknown* object);
