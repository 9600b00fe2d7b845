#pragma once
// The archive manager lets whole file systems appear in the native path
// space: a file system mounted under a scheme and a name is reached through
// paths whose text reads scheme://name/rest. Lookups go by the name alone
// (upper-cased); the scheme is only part of the text.
//
// Native paths use '/' as separator, so an archive path is split at the
// slashes of "://" too; the tests below therefore read the path's whole
// text, not its folder part.

#include <cstdint>
#include <shared_mutex>

#include "framework/core/CmEntryPairTable.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FFileSystem.h"

class CmContainer;
class FString;

// What describes a mounted file system. The slots after the three reference
// operations are fixed: getMountInfo, then detach.
class IArchiveProvider : public FUnknown
{
public:
    // Fills the file system (not referenced by the manager), the scheme and
    // the name; true when it did.
    virtual bool getMountInfo(FFileSystem** fileSystem, FString& scheme, FString& name) = 0;
    // An entry made from this provider is going away.
    virtual void detach() = 0;

protected:
    ~IArchiveProvider() = default;
};

class FileSystemEntry : public CmObject
{
    CM_DECLARE_CLASS(FileSystemEntry, CmObject)

public:
    explicit FileSystemEntry(IArchiveProvider* provider = nullptr) : provider(provider) {}
    FileSystemEntry(const FileSystemEntry& other) = default;
    // Tells the provider.
    ~FileSystemEntry() override;

    const FString& getScheme() const { return scheme; }
    const FString& getName() const { return name; }
    FFileSystem* getFileSystem() const { return fileSystem; }
    IArchiveProvider* getProvider() const { return provider; }
    // Asks the provider; false when it has nothing to give.
    bool fill();
    // scheme + "://" + name.
    FString getPrefix() const;

private:
    FString scheme;
    FString name;
    FFileSystem* fileSystem = nullptr;  // not referenced
    IArchiveProvider* provider = nullptr; // not referenced
};

class FArchiveManager : public CmObject
{
    CM_DECLARE_CLASS(FArchiveManager, CmObject)

public:
    FArchiveManager();
    // Holds the same entries, each with a reference of its own.
    FArchiveManager(const FArchiveManager& other);
    ~FArchiveManager() override;

    // The module's manager, made on first use (safe when threads race to it).
    static FArchiveManager* instance();
    // Releases the manager; the next instance() makes a new one.
    static void releaseInstance();

    bool registerEntry(IArchiveProvider* provider);
    bool unregisterEntry(IArchiveProvider* provider);
    // By the name as given, then upper-cased, then lower-cased.
    FileSystemEntry* findEntry(const char* name) const;
    bool containsName(const char* name) const;
    bool isArchivePath(FPath* path) const;
    bool isArchivePathText(const char* text) const;
    static bool isArchiveRootText(const char* text);
    static bool isArchiveRoot(FPath* path);
    FFileSystem* getFileSystem(FPath* path) const;
    // New path in the mounted file system's form (the caller releases it).
    FPath* toArchivePath(FPath* path) const;
    // New iterator (the caller deletes it) or null.
    FFileIterator* createIterator(FPath* folder) const;
    // New folder path scheme://name, or null.
    FNPath* getRootPath(const char* name) const;
    // Adds the root path of every entry; the container owns them.
    void collectRoots(CmContainer& container) const;

    static bool getScheme(FPath* path, FString& out);
    static bool getArchiveName(FPath* path, FString& out);
    static bool getArchiveNameOfText(const char* text, FString& out);
    static bool getArchivePrefix(FPath* path, FString& out);

    // For the native file system: the mounted file system that holds the
    // path and the path in that system's form (new; the caller releases
    // it). Null, with *innerPath null, for a path in no mounted system.
    FFileSystem* resolve(FPath* path, FPath** innerPath) const;

    int32_t count() const;

private:
    FileSystemEntry* findEntryLocked(const char* name) const;

    CmEntryPairTable table{10};
    mutable std::shared_mutex lock; // mounting is exclusive, lookups shared
};

// The forwarding step of the native file system's operations on archive
// paths: when the path lies in a mounted file system, `system` is that file
// system and `inner` the converted path (released with this object).
//     if (FArchiveForward archive{path}) return archive.system->exists(archive.inner);
class FArchiveForward
{
public:
    explicit FArchiveForward(FPath* path);
    ~FArchiveForward();
    FArchiveForward(const FArchiveForward&) = delete;
    FArchiveForward& operator=(const FArchiveForward&) = delete;

    explicit operator bool() const { return system != nullptr; }

    FFileSystem* system = nullptr;
    FPath* inner = nullptr;
};

// Lists a folder of a mounted file system; the entries read as native-looking
// paths scheme://name/inner path.
class FFileIteratorUrlWrapper : public FFileIterator
{
    CM_DECLARE_REGISTERED_CLASS(FFileIteratorUrlWrapper, FFileIterator)

public:
    FFileIteratorUrlWrapper() = default;
    // Holds a reference on the inner path; lists it through the entry's file system.
    FFileIteratorUrlWrapper(FPath* innerPath, FileSystemEntry* entry);
    // Shares inner path and inner iterator, each with a reference of its own.
    FFileIteratorUrlWrapper(const FFileIteratorUrlWrapper& other);
    FFileIteratorUrlWrapper& operator=(const FFileIteratorUrlWrapper&) = delete;
    ~FFileIteratorUrlWrapper() override;

    // The wrapper's own path, rewritten by every call.
    FPath* current() override;
    FPath* next() override;

private:
    FPath* wrap(FPath* innerResult);

    FNPath result{kPathFile};
    FString prefix;
    FFileIterator* innerIterator = nullptr;
};
