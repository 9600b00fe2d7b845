/*
 * Loads a library from a path, keeps its handle together with a use count, and gets the plug-in
 * factory from it. load opens the library and lets onLoaded decide whether it is usable; unload
 * runs onUnload before freeing the handle, so the factory is released while its code is still
 * loaded. Dropping the last use unloads the module unless it is kept loaded.
 */
#include "framework/foundation/FModule.h"

#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FString.h"
#include "framework/foundation/FNPath.h"
#include "platform/Module.h"

CM_REGISTER_CLASS(FModuleBase);
CM_REGISTER_CLASS(FModule);

namespace {

FPath* copyPath(const FPath* path)
{
    return path ? static_cast<FPath*>(path->clone()) : nullptr;
}

} // namespace

FModuleBase::FModuleBase(const FPath& path) : path(copyPath(&path)) {}

FModuleBase::FModuleBase(const FModuleBase& other) : CmObject(other), path(copyPath(other.path)), flags(other.flags)
{
}

FModuleBase::~FModuleBase()
{
    // In a base destructor a call to onUnload no longer reaches the derived version, so only the
    // handle is freed here. A derived class that holds something from the library calls unload in
    // its own destructor.
    freeLibrary();
    if (path)
        path->removeReference();
}

bool FModuleBase::isEqual(const CmObject* other) const
{
    const FModuleBase* module = cmCast<FModuleBase>(other);
    if (!module)
        return other == this;
    if (!path || !module->path)
        return other == this;
    return path->isEqual(module->path);
}

int32_t FModuleBase::addUse()
{
    return ++useCount;
}

int32_t FModuleBase::releaseUse()
{
    // From 2 the release answers 1 and stops. From 1 it reaches 0 and goes on to unload; from 0 it
    // gets -1, which the exchange turns back into 0.
    int32_t left = --useCount;
    if (left > 0)
        return left;
    // One release too many leaves 0, not a debt for the next user.
    useCount.compare_exchange_strong(left, 0);
    if (!isKeptLoaded())
        unload();
    return 0;
}

FString& FModuleBase::getName(FString& out) const
{
    out.assign("");
    if (path)
        path->getNameWithoutExtension(out, false);
    return out;
}

bool FModuleBase::load()
{
    // Loading twice would leak the first handle; a loaded module stays as it is.
    if (library)
        return true;
    const FNPath* nativePath = cmCast<FNPath>(static_cast<CmObject*>(path));
    if (nativePath) {
        char text[kMaxPathText];
        nativePath->getPathText(text);
        if (text[0] != 0) {
            library = platform::loadModule(text);
            if (library && onLoaded())
                return true;
        }
    }
    // Also reached when the library opened but onLoaded refused it, as FModule does without a
    // factory; the handle is then closed again.
    unload();
    return false;
}

void FModuleBase::unload()
{
    if (!library)
        return;
    onUnload();
    freeLibrary();
    useCount = 0;
}

void FModuleBase::freeLibrary()
{
    if (library) {
        platform::unloadModule(library);
        library = nullptr;
    }
}

FModule::FModule() = default;

FModule::FModule(const FPath& path) : FModuleBase(path) {}

FModule::FModule(const FModule& other) : FModuleBase(other), factoryInfo(other.factoryInfo) {}

FModule::~FModule()
{
    unload();
}

bool FModule::onLoaded()
{
    auto entry = reinterpret_cast<GetPluginFactoryFunction>(platform::findSymbol(library, kPluginFactoryEntry));
    if (entry)
        factory = entry();
    return factory != nullptr;
}

void FModule::onUnload()
{
    if (factory) {
        // The member is cleared before the release, so code that runs inside release finds no
        // factory here.
        IModuleFactory* held = factory;
        factory = nullptr;
        held->release();
    }
}

IModuleFactory* FModule::getFactory(bool loadNow)
{
    if (!factory && loadNow)
        load();
    return factory;
}

void FModule::setFactoryInfo(const ModuleFactoryInfo& info)
{
    std::memcpy(&factoryInfo, &info, sizeof factoryInfo);
    // The texts are handed out as C texts; a record from a module may lack terminators.
    factoryInfo.vendor[sizeof factoryInfo.vendor - 1] = 0;
    factoryInfo.url[sizeof factoryInfo.url - 1] = 0;
    factoryInfo.email[sizeof factoryInfo.email - 1] = 0;
    // The flag only switches keeping on; a record without it leaves an earlier setting alone.
    if (factoryInfo.flags & kModuleFlagKeepLoaded)
        setKeepLoaded(true);
}
