#pragma once
// One folder, or one archive file, used as a file system of its own. Paths
// given to it are relative to its root ("a/b.txt" is the file b.txt in the
// folder a of the mounted folder or archive); it turns them into paths of the
// inner file system (the native one for a folder, the one a registered handler
// opens for an archive) and turns the paths it hands out back into relative
// ones. Operations that change anything work only while it is writable.
//
// Relative paths never leave the root: a ".." component makes the path
// unusable, so every operation on it fails.

#include "framework/persistence/FFileSystem.h"

class FFileType;
class FNPath;

// Opens a file of a registered type as a file system; null when it cannot.
using FVfsCreateFunction = FFileSystem* (*)(FPath* path);

class FVfsHandler : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FVfsHandler, CmObject)

public:
    FVfsHandler(const FFileType* fileType = nullptr, FVfsCreateFunction create = nullptr)
        : fileType(fileType), create(create)
    {
    }

    const FFileType* getFileType() const { return fileType; }
    FVfsCreateFunction getCreateFunction() const { return create; }

private:
    const FFileType* fileType; // static, not owned
    FVfsCreateFunction create;
};

// Handlers are tried in registration order; register them at start-up,
// before anything is mounted.
bool registerVfsHandler(const FFileType* fileType, FVfsCreateFunction create);

class FVFileSystem : public FFileSystem
{
    CM_DECLARE_REGISTERED_CLASS(FVFileSystem, FFileSystem)

public:
    static constexpr uint8_t kFlagMounted = 0x01;
    static constexpr uint8_t kFlagWritable = 0x02;

    // Empty: no root, no inner file system, read-only.
    FVFileSystem() = default;
    FVFileSystem(FPath* root, bool readOnly);
    // Shares root, inner file system and mount root, each with a reference.
    FVFileSystem(const FVFileSystem& other);
    ~FVFileSystem() override;

    bool hasInner() const { return inner != nullptr; }
    bool isWritable() const { return (flags & kFlagWritable) != 0; }
    void setWritable(bool on);
    FPath* getRoot() const { return root; }
    FFileSystem* getInner() const { return inner; }

    // New paths for the caller to release; toInnerPath answers null for a
    // path that would leave the root.
    FPath* toInnerPath(FPath* path) const;
    FPath* toOuterPath(FPath* innerPath) const;

    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const char* newName) override;
    bool move(FPath* path, FPath* newPath, bool updateSource) override;
    FPath* copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t* error = nullptr) override;
    bool createFolder(FPath* path) override;
    FPath* selectFolder(const char* title, FPath* start) override;
    FPath* selectExistingFolder(const char* title, FPath* start) override;
    bool setCurrentFolder(FPath* path) override;
    bool getVolumeName(FPath* path, FString& out) override;
    bool removeFolder(FPath* path, bool withContents) override;
    bool getFileTime(FPath* path, CmTime* modified, CmTime* created) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;
    bool makeValidFileName(FString& name, char replacement) override;
    FFileIterator* createIterator(FPath* folder, int32_t mode) override;

private:
    FPath* root = nullptr;
    FFileSystem* inner = nullptr;
    FNPath* mountRoot = nullptr;
    uint8_t flags = kFlagMounted;
};

// Lists a folder of a virtual file system; the entries are relative paths.
class FVFileIterator : public FFileIterator
{
    CM_DECLARE_REGISTERED_CLASS(FVFileIterator, FFileIterator)

public:
    FVFileIterator() = default;
    // Takes over the inner iterator and a reference to the inner folder.
    FVFileIterator(FVFileSystem* fileSystem, FFileIterator* innerIterator, FPath* innerFolder);
    // The inner iterator cannot be shared, so an iterator is not copied.
    FVFileIterator(const FVFileIterator&) = delete;
    FVFileIterator& operator=(const FVFileIterator&) = delete;
    ~FVFileIterator() override;

    FPath* current() override { return currentPath; }
    FPath* next() override;
    void restart() override;

private:
    FVFileSystem* fileSystem = nullptr; // not counted
    FFileIterator* innerIterator = nullptr;
    FPath* currentPath = nullptr;
    FPath* innerFolder = nullptr;
};
