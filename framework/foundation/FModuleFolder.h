#pragma once
// The base of a registry of component modules: it walks a folder tree, makes
// a module object for every module file and lets the subclass decide, with a
// cache kept in the defaults pool (one group per module, holding the file's
// "LastModified" time), whether the module's description can be taken from
// the cache or the file must be loaded and registered anew.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"

class FDefaults;
class FFileType;
class FModuleBase;
class FPath;

class FModuleFolder
{
public:
    // Version of the defaults groups used as cache entries.
    static constexpr int32_t kCacheVersion = 1;
    static constexpr const char* kLastModified = "LastModified";

    explicit FModuleFolder(const char* name);
    FModuleFolder(const FModuleFolder&) = delete;
    FModuleFolder& operator=(const FModuleFolder&) = delete;
    // Releases every module.
    virtual ~FModuleFolder();

    // "Module" files: type code "shlb", the platform's module extension. One
    // object for the life of the program.
    virtual const FFileType& getModuleFileType();
    // A path of kind 3, or one whose file type matches the module file type.
    virtual bool acceptsPath(FPath* path);
    // The module object for the file; the base makes none.
    virtual FModuleBase* createModule(FPath* path);
    // Fills the module from its cache group; true when the cached
    // description could be used. The group may be null (no pool).
    virtual bool restoreModule(FDefaults* group, FModuleBase* module);
    // Loads and registers the module and writes its description into the
    // group (which may be null); true on success.
    virtual bool registerModule(FDefaults* group, FModuleBase* module);

    // Walks the module folder's own folder (the folder of the name inside the
    // program's folder, made when missing) the first time; later calls answer
    // 0. The number of modules added.
    int32_t scan();
    // Forgets the first scan and scans again; modules listed already are skipped.
    int32_t rescan();
    // Walks another folder: every file the folder accepts or, with a type,
    // every file of that type. 0 for a missing folder.
    int32_t scanFolder(FPath* folder, const FFileType* type = nullptr);
    // Takes one module file up (from the cache or by registering it); true
    // when the module was added.
    bool addModuleFile(FPath* path);

    // While a scan runs: the module's location below the folder being
    // scanned ("" for a module directly inside it) and true; "" and false
    // otherwise.
    bool getRelativePath(const FPath* path, FString& out) const;
    // The name of the module's cache group.
    void makeCacheKey(const FPath* path, FString& out) const;
    // The module folder's own folder: `name` inside the program's folder. Null
    // when the program's folder is not known. The caller releases it.
    FPath* makeOwnFolder(bool create) const;

    const FString& getName() const { return name; }
    int32_t getCacheVersion() const { return cacheVersion; }
    bool isScanned() const { return scanned; }
    const CmLinkedList& getModules() const { return modules; }

private:
    int32_t walk(FPath* folder, const FFileType* type);
    bool addFromCache(FPath* path, FModuleBase* module);
    bool addByRegistering(FPath* path, FModuleBase* module);

    CmLinkedList modules;
    FString name;
    int32_t cacheVersion = kCacheVersion;
    bool scanned = false;
    FPath* scanning = nullptr;
};

// Low 32 bits of the file's modification time in seconds; 0 when it cannot
// be read.
int32_t moduleFileTime(const FPath* path);
