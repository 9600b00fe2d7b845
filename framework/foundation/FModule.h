#pragma once
// A shared-library file that holds framework components. FModuleBase wraps
// the file: its path, the loaded library and a use count. FModule adds the
// module's class factory, which "GetPluginFactory" answers after loading and
// which is kept until the module is unloaded.

#include <atomic>
#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/IModuleFactory.h"
#include "framework/foundation/CmDelegatingUnknown.h"

class FPath;
class FString;

class FModuleBase : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FModuleBase, CmObject)

public:
    // Flag bits.
    static constexpr uint32_t kKeepLoaded = 0x1;

    // A module without a path; it cannot load.
    FModuleBase() = default;
    // Keeps a copy of the path.
    explicit FModuleBase(const FPath& path);
    // A copy names the same file but is a module of its own: not loaded,
    // unused, with its own copy of the path.
    FModuleBase(const FModuleBase& other);
    FModuleBase& operator=(const FModuleBase&) = delete;
    // Frees a library that is still loaded.
    ~FModuleBase() override;

    // Another module is equal when the paths are; anything else by identity.
    bool isEqual(const CmObject* other) const override;

    virtual int32_t addUse();
    // At 0, and unless kept loaded, the module is unloaded.
    virtual int32_t releaseUse();
    // The file's name without extension; "" without a path.
    virtual FString& getName(FString& out) const;
    // True when the library is loaded and onLoaded agreed; a module that is
    // loaded already answers true without loading again. On failure the
    // module is left unloaded.
    virtual bool load();
    virtual void unload();
    virtual bool onLoaded() { return true; }
    virtual void onUnload() {}

    const FPath* getPath() const { return path; }
    bool isLoaded() const { return library != nullptr; }
    int32_t getUseCount() const { return useCount.load(); }
    uint32_t getFlags() const { return flags; }
    bool isKeptLoaded() const { return (flags & kKeepLoaded) != 0; }
    void setKeepLoaded(bool keep) { flags = keep ? (flags | kKeepLoaded) : (flags & ~kKeepLoaded); }

protected:
    // Frees the library without calling onUnload (the destructors' part).
    void freeLibrary();

    FPath* path = nullptr;
    void* library = nullptr;
    // Objects of the module are released on any thread.
    std::atomic<int32_t> useCount{0};
    uint32_t flags = 0;
};

// Objects made by the module's factory are handed out in delegating
// wrappers that name the module as their owner: each keeps the module in use
// (and so loaded) while it lives.
class FModule : public FModuleBase, public CmDelegateOwner
{
    CM_DECLARE_REGISTERED_CLASS(FModule, FModuleBase)

public:
    FModule();
    explicit FModule(const FPath& path);
    // The factory information is copied; the factory is not (a copy is not loaded).
    FModule(const FModule& other);
    // Releases the factory, then frees the library.
    ~FModule() override;

    // Looks up and calls "GetPluginFactory"; true when it answered a factory.
    bool onLoaded() override;
    // Releases the factory and forgets it.
    void onUnload() override;

    // The factory, loading the module first when there is none and `load` is set.
    IModuleFactory* getFactory(bool load);
    // Copies the record; flag kModuleFlagKeepLoaded keeps the module loaded.
    void setFactoryInfo(const ModuleFactoryInfo& info);
    const ModuleFactoryInfo& getFactoryInfo() const { return factoryInfo; }

    // CmDelegateOwner: a wrapper of one of the module's objects.
    void attach(CmDelegatingUnknown* wrapper) override { addUse(); }
    void detach(CmDelegatingUnknown* wrapper) override { releaseUse(); }

private:
    ModuleFactoryInfo factoryInfo{};
    IModuleFactory* factory = nullptr;
};
