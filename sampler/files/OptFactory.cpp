/*
 * Loads an optional module that can replace a default object, and shares one IntFloatConverter
 * built that way across the process. The first acquire loads the module and creates the converter,
 * later ones only count users, and the last release lets it go. One mutex guards the converter,
 * its user count and the folder setting.
 */
#include "sampler/files/OptFactory.h"

#include <mutex>
#include <string>

#include "platform/Module.h"
#include "sampler/files/IntFloatConverterGeneric.h"
#include "sampler/files/VstPath.h"

void OptFactory::unload()
{
    if (module)
        platform::unloadModule(module);
    module = nullptr;
    createFunction = nullptr;
}

// Falls back to defaultObject when no module is loaded or its function returns null, so a non-null
// default never yields null.
BaseModule* OptFactory::create(BaseModule* defaultObject, int32_t argument)
{
    if (!createFunction)
        return defaultObject;
    BaseModule* made = createFunction(defaultObject, argument);
    return made ? made : defaultObject;
}

bool OptFactory::loadModule(const char* folder, const char* fileName, const char* className, int32_t version)
{
    unload();
    // Must precede path.back(), which is undefined on an empty string.
    if (!folder || !folder[0] || !fileName || !fileName[0])
        return false;
    std::string path(folder);
    if (path.back() != '/')
        path += '/';
    path += fileName;
    void* library = platform::loadModule(path);
    if (!library)
        return false;
    const std::string checkName = std::string("Check") + className;
    const std::string createName = std::string("Create") + className;
    auto check = reinterpret_cast<CheckFunction>(platform::findSymbol(library, checkName.c_str()));
    auto make = reinterpret_cast<CreateFunction>(platform::findSymbol(library, createName.c_str()));
    // The version has to match exactly, and both symbols must be present. The members are set only
    // after this test, so a rejected library leaves the factory unloaded.
    if (!check || check() != version || !make) {
        platform::unloadModule(library);
        return false;
    }
    module = library;
    createFunction = make;
    return true;
}

namespace {

struct ConverterState
{
    std::mutex lock;
    OptIntFloatConvFactory factory;
    IntFloatConverter* converter = nullptr;
    int32_t users = 0;
    std::string folder;
    bool folderSet = false;
};

ConverterState& state()
{
    static ConverterState instance;
    return instance;
}

std::string pluginFolder()
{
    const std::string modulePath = platform::ownModulePath();
    VstPath* folder = fromPlugInDirectory(modulePath.c_str());
    // The text is copied before the release below, which may free the buffer it points into.
    std::string text = folder && folder->getTextPointer() ? folder->getTextPointer() : "";
    if (folder)
        folder->release();
    return text;
}

} // namespace

IntFloatConverter* acquireIntFloatConverter()
{
    ConverterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.converter) {
        // folderSet tells a folder set to an empty string from none set at all.
        const std::string folder = s.folderSet ? s.folder : pluginFolder();
        s.factory.load(folder.c_str());
        auto* generic = new (std::nothrow) IntFloatConverterGeneric();
        // Returns before users is raised, so a failed acquire must not be paired with a release.
        if (!generic)
            return nullptr;
        BaseModule* made = s.factory.create(generic, 0);
        s.converter = static_cast<IntFloatConverter*>(made);
    }
    ++s.users;
    return s.converter;
}

void releaseIntFloatConverter()
{
    ConverterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.users <= 0)
        return;
    if (--s.users > 0)
        return;
    if (s.converter) {
        // An exception from the converter is swallowed so that the pointer is still cleared and
        // the next acquire builds a new one.
        try {
            s.converter->release();
        } catch (...) {
        }
    }
    s.converter = nullptr;
}

bool isIntFloatConverterReady()
{
    ConverterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.users > 0 && s.converter != nullptr;
}

IntFloatConverter* getIntFloatConverter()
{
    ConverterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The pointer is borrowed: no user is counted, so it is valid only while some acquire is
    // outstanding.
    return s.users > 0 ? s.converter : nullptr;
}

void setIntFloatConverterFolder(const char* folder)
{
    ConverterState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Null goes back to the plug-in's own folder. A change takes effect when the next converter is
    // created, not on one in use.
    s.folderSet = folder != nullptr;
    s.folder = folder ? folder : "";
}
