#pragma once
// Loadable optimisation modules. A module exports "Check<class>" (no
// arguments; answers its interface version) and "Create<class>" (the default
// object and an argument; answers an object with the same slot table, or
// null to keep the default). Modules are only ever loaded by full path from
// the plug-in's own folder: a name left to the system's library search could
// pick up any file of that name.

#include <cstdint>

class BaseModule;
class IntFloatConverter;

class OptFactory
{
public:
    using CheckFunction = int32_t (*)();
    using CreateFunction = BaseModule* (*)(BaseModule* defaultObject, int32_t argument);

    OptFactory() = default;
    OptFactory(const OptFactory&) = delete;
    OptFactory& operator=(const OptFactory&) = delete;
    virtual ~OptFactory() { unload(); }

    // Nothing at this level.
    virtual bool load(const char* folder) { return false; }
    virtual void unload();
    // The module's object, or the default one when there is no module or it declined.
    virtual BaseModule* create(BaseModule* defaultObject, int32_t argument);
    // Modules of this platform carry no string tables: null.
    virtual char* loadString(int32_t id, char* buffer, int32_t size) { return nullptr; }
    virtual bool isLoaded() const { return module != nullptr && createFunction != nullptr; }

protected:
    // Loads <folder>/<fileName> when it exports Check<className> answering
    // `version`, and remembers its Create<className>. No folder, no load.
    bool loadModule(const char* folder, const char* fileName, const char* className, int32_t version);

    void* module = nullptr;
    CreateFunction createFunction = nullptr;
};

// The sample-conversion module "convif.opt".
class OptIntFloatConvFactory : public OptFactory
{
public:
    static constexpr const char* kFileName = "convif.opt";
    static constexpr const char* kClassName = "IntFloatConverter";
    static constexpr int32_t kVersion = 3;

    bool load(const char* folder) override { return loadModule(folder, kFileName, kClassName, kVersion); }
};

// The process's one converter: the first user loads the module from the
// plug-in's folder (its absence is normal: the built-in kernels serve) and
// makes the converter; the last user destroys it.
IntFloatConverter* acquireIntFloatConverter();
void releaseIntFloatConverter();
bool isIntFloatConverterReady();
// The converter acquired, or null.
IntFloatConverter* getIntFloatConverter();
// The folder searched for the module instead of the plug-in's own (tests); null restores it.
void setIntFloatConverterFolder(const char* folder);
