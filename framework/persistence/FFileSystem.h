#pragma once
// The abstract file system: every place that touches files goes through one,
// the native file system or the file system of an archive. The base answers
// each operation with "not done" and supplies the generic stream copy and the
// recursive file count on top of the other operations.

#include <cstdint>

#include "framework/core/CmObject.h"

class FPath;
class FStream;
class FString;
class CmTime;
class UProgressHook;

// Open modes of file streams.
inline constexpr int32_t kOpenRead = 0x01;
inline constexpr int32_t kOpenWrite = 0x02;
inline constexpr int32_t kOpenShareRead = 0x04;
inline constexpr int32_t kOpenShareWrite = 0x08;
inline constexpr int32_t kOpenClearReadOnly = 0x10;
inline constexpr int32_t kOpenUnbuffered = 0x20;
inline constexpr int32_t kOpenSequential = 0x40;
// The combinations the framework itself uses.
inline constexpr int32_t kOpenReadShared = kOpenRead | kOpenShareRead;                    // 5
inline constexpr int32_t kOpenReadWriteShared = kOpenRead | kOpenWrite | kOpenShareRead; // 7

// Lists one folder. The path that current and next answer belongs to the
// iterator and stays valid until the next call.
class FFileIterator : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FFileIterator, CmObject)

public:
    // The folder is neither referenced nor released here; subclasses manage it.
    explicit FFileIterator(FPath* folder = nullptr) : folder(folder) {}

    virtual FPath* current() { return nullptr; }
    virtual FPath* next() { return nullptr; }
    virtual void restart() {}

    FPath* getFolder() const { return folder; }

protected:
    FPath* folder;
};

class FFileSystem : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FFileSystem, CmObject)

public:
    FFileSystem() = default;
    // A file system is never copied: the class registry cannot make one.
    FFileSystem(const FFileSystem&) = delete;
    FFileSystem& operator=(const FFileSystem&) = delete;

    // Streams handed out go back through closeStream of the same file system.
    virtual FStream* createStream(FPath* path, int32_t mode, int32_t* error);
    virtual FStream* openStream(FPath* path, int32_t mode, int32_t* error);
    virtual bool closeStream(FStream* stream);
    virtual bool removeFile(FPath* path);
    virtual bool exists(FPath* path);
    virtual bool rename(FPath* path, const char* newName);
    virtual bool move(FPath* path, FPath* newPath, bool updateSource);
    // The destination path or null.
    virtual FPath* copy(FPath* source, FPath* destination, UProgressHook* progress, int32_t* error = nullptr);
    virtual bool createFolder(FPath* path);
    virtual FPath* selectFolder(const char* title, FPath* start);
    virtual FPath* selectExistingFolder(const char* title, FPath* start);
    virtual bool setCurrentFolder(FPath* path);
    virtual bool getVolumeName(FPath* path, FString& out);
    virtual bool removeFolder(FPath* path, bool withContents);
    virtual bool getFileTime(FPath* path, CmTime* modified, CmTime* created);
    virtual int64_t getStreamSize(FStream* stream);
    virtual int64_t getFileSize(FPath* path);
    virtual int64_t reserved();
    // True when the name was changed.
    virtual bool makeValidFileName(FString& name, char replacement);
    // The caller deletes the iterator.
    virtual FFileIterator* createIterator(FPath* folder, int32_t mode);
    // The total is only added to; the caller sets it to 0 first.
    virtual int32_t countFiles(FPath* folder, bool countFolders, bool recursive, uint64_t* totalSize);

    // Copies a file between two file systems; the destination path or null.
    static FPath* copyFile(FFileSystem* sourceSystem, FPath* source, FFileSystem* destinationSystem,
                           FPath* destination, UProgressHook* progress, bool overwrite, int32_t* error);

    // Bytes moved per block of a copy.
    static constexpr int32_t kCopyBlockSize = 65536;
};
