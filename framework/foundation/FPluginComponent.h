#pragma once
// Components offered by module files: one description per class of a
// module's factory, made from the factory's class record (or from the
// module's cached description). Instances are made by the module's factory
// and handed out in delegating wrappers that keep the module loaded.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/core/IModuleFactory.h"
#include "framework/foundation/FComponentRegistry.h"

class FDefaults;
class FModule;
class FNPath;

class FPluginComponent : public FComponentDescription
{
    CM_DECLARE_CLASS(FPluginComponent, FComponentDescription)

public:
    // Holds a reference to the module, so a description never outlives it.
    // Copies the record's texts (each cut at its field's end). A cardinality
    // other than 1 means any number. A non-empty path text becomes the
    // description's own module path.
    FPluginComponent(FModule* module, const ModuleClassInfoEx& info, const char* modulePath = nullptr);
    // Shares the module and the own module path (with a reference of its own).
    FPluginComponent(const FPluginComponent& other);
    FPluginComponent& operator=(const FPluginComponent&) = delete;
    ~FPluginComponent() override;

    // The class vendor, else the module's vendor.
    const char* getVendor() const override;
    // "" when the class names its own vendor, else the module's texts.
    const char* getUrl() const override;
    const char* getEmail() const override;
    FString getModuleName() const override;
    // The own module path, else the module's.
    const FNPath* getModulePath() const override;
    // The module's object in a wrapper that keeps the module in use, passed
    // through the plug-in wrappers that apply. Null when the module or its
    // factory is missing or creation fails.
    CmObject* createInstance(CmObject* outer) override;
    // The raw object, or with `wrap` the object in a delegating wrapper. A
    // raw object is not tracked, so its module stays loaded from then on.
    FUnknown* createPluginObject(bool wrap) override;

    FModule* getModule() const { return module; }
    const FString& getClassVendor() const { return classVendor; }

private:
    // A new reference to the module's raw object, or null.
    FUnknown* createRawObject();

    FModule* module = nullptr;
    FNPath* ownModulePath = nullptr;
    FString classVendor;
};

// Told about each class the component folder takes up from the cache
// (restored) or from a loaded module (registered).
class IClassInfoListener
{
public:
    virtual void classInfoRestored(FModule* module, const ModuleClassInfoEx& info, int32_t index,
                                   FDefaults* group) = 0;
    virtual void classInfoRegistered(FModule* module, const ModuleClassInfoEx& info, int32_t index,
                                     FDefaults* group) = 0;

protected:
    ~IClassInfoListener() = default;
};

// Listeners are kept as plain pointers in order of adding; removing takes
// out the first entry that is the listener.
void addClassInfoListener(IClassInfoListener* listener);
void removeClassInfoListener(IClassInfoListener* listener);
// Calls classInfoRestored (or classInfoRegistered) on every listener in order.
void notifyClassInfoListeners(bool restored, FModule* module, const ModuleClassInfoEx& info, int32_t index,
                              FDefaults* group);
