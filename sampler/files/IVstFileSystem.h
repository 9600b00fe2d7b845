#pragma once
// The sampler's door to files: existence, folders, copies, modification
// times and native streams. One object serves the process; the content
// archive file system takes its place once it exists, answers archive URLs
// itself and hands every other path to these native operations.

#include <cstdint>

class IVstFileStream;
class UProgressHook;
class VstFileStream;
class VstPath;

class IVstFileSystem
{
public:
    static constexpr int64_t kCopyBlock = 16384;
    // Seconds from 1 January 1601 to 1 January 1970.
    static constexpr int64_t kEpochOffset1601 = 11644473600LL;

    IVstFileSystem() = default;
    IVstFileSystem(const IVstFileSystem&) = delete;
    IVstFileSystem& operator=(const IVstFileSystem&) = delete;
    virtual ~IVstFileSystem() = default;

    // A name directly in a volume's root folder also matches another case.
    virtual bool exists(const VstPath& path);
    // The one folder named (no parents made); true when it exists afterwards.
    virtual bool createFolder(const VstPath& path);
    // The path's text into a buffer of VstPath::kTextSize bytes.
    virtual void getPathText(char* buffer, const VstPath& path);
    // Without progress: a copy that never replaces an existing target. With
    // progress: 16384-byte blocks through the typed streams, each block
    // reported, stopped by a cancel. The flags serve archive file systems.
    virtual bool copyFile(const VstPath& source, const VstPath& target, int32_t flags, UProgressHook* progress);
    // Last write in seconds since 1601; 0 when unknown.
    virtual int64_t getModificationTime(const VstPath& path);
    // A new native stream on the typed stream's path, or null.
    virtual IVstFileStream* openStream(VstFileStream& stream, int32_t mode);
};

// The process-wide file system: the installed one, else the native one.
IVstFileSystem* getVstFileSystem();
// Installs a file system (not owned); null goes back to the native one.
void setVstFileSystem(IVstFileSystem* fileSystem);
