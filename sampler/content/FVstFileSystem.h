#pragma once
// The sampler's file system: native paths as before, plus mounted content
// archives addressed as "archive://" + mount name + "/" + path inside. It
// also creates new content archives, fills them through the same URLs and
// builds them, and tells its listeners of mounts, unmounts and failures.
//
// Mounting runs on the GUI thread, but the browser's scan thread and the
// disk-streaming code look archives up too: the mount list is guarded by a
// lock, lookups hand out references, and listeners are told outside the lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/IVstFileSystem.h"

class ArchiveInfo;
class CmContainer;
class FPath;
class FResourceArchive;
class FStream;

class ArchiveEntry : public CmObject
{
    CM_DECLARE_CLASS(ArchiveEntry, CmObject)

public:
    // Takes over the reference on the archive; holds one on the description.
    ArchiveEntry(FResourceArchive* archive, const char* name, bool created, ArchiveInfo* info);
    ArchiveEntry(const ArchiveEntry&) = delete;
    ArchiveEntry& operator=(const ArchiveEntry&) = delete;
    ~ArchiveEntry() override;

    FResourceArchive* getArchive() const { return archive; }
    const FString& getName() const { return name; }
    bool isCreated() const { return created; }
    ArchiveInfo* getInfo() const { return info; }
    int32_t getOpenStreams() const { return openStreams.load(); }
    void streamOpened() { openStreams.fetch_add(1); }
    void streamClosed() { openStreams.fetch_sub(1); }
    // Streams are opened and closed one at a time per archive: the archive's
    // own bookkeeping is not made for concurrent callers.
    std::mutex& getStreamLock() { return streamLock; }

private:
    FResourceArchive* archive;
    FString name;
    bool created;
    std::atomic<int32_t> openStreams{0};
    ArchiveInfo* info;
    std::mutex streamLock;
};

// The native stream of a VstFileStream whose path is an archive URL.
class VstArchiveStream : public IVstFileStream
{
public:
    VstArchiveStream(VstFileStream* owner, FStream* stream, ArchiveEntry* entry);
    VstArchiveStream(const VstArchiveStream&) = delete;
    VstArchiveStream& operator=(const VstArchiveStream&) = delete;
    ~VstArchiveStream() override;

    bool isNativeFile() const override { return false; }
    bool setSize(int64_t) override { return false; }
    int64_t getSize() override;
    int64_t tell() override;
    void rewind() override;
    int64_t seek(int64_t offset, int32_t mode) override;
    void flush() override {}
    int64_t write(const void* data, int64_t count) override;
    int64_t read(void* data, int64_t count) override;
    bool copyFrom(VstFileStream& source, UProgressHook* progress) override;
    bool copyTo(VstFileStream&, UProgressHook*) override { return false; }

private:
    VstFileStream* owner;
    FStream* stream;
    ArchiveEntry* entry;
};

class FVstFileSystem : public IVstFileSystem
{
public:
    // Flag bit 1: mounting reads (or reuses) the archive's description.
    static constexpr int32_t kReadDescriptions = 0x02;
    static constexpr const char* kChangedMessage = "Vst File System Changed";
    static constexpr const char* kKilledMessage = "Vst File System Killed";

    FVstFileSystem();
    ~FVstFileSystem() override;

    // The process-wide instance (not owned here), or null.
    static FVstFileSystem* instance();
    static void setInstance(FVstFileSystem* fileSystem);

    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }

    // An existing archive (create false) or a new one to be filled; the name
    // string receives the mount name.
    bool mountArchive(FPath* path, FString& name, bool create);
    // Writes a created archive and ends the mount (of any archive).
    bool buildArchive(const char* name, bool report, bool progress);
    // Mounts every archive the description cache knows; once.
    void mountAll();

    // With a reference for the caller, or null.
    FResourceArchive* findArchive(const char* name);
    ArchiveInfo* findArchiveInfo(const char* name);
    ArchiveEntry* findEntry(const char* name);
    bool getMountName(const FResourceArchive* archive, FString& out);
    bool isIdle(const char* name);
    // Appends (with a reference each) the description of every mount that has one.
    int32_t collectArchiveInfos(CmContainer& list);
    int32_t countMounts();

    // Listeners get the change messages through notify (no reference held).
    void addListener(CmObject* listener);
    void removeListener(CmObject* listener);

    // Fills the description's category list from the programs of the archive mounted under the token.
    void collectProgramCategories(const char* token, ArchiveInfo& info);

    bool exists(const VstPath& path) override;
    bool createFolder(const VstPath& path) override;
    void getPathText(char* buffer, const VstPath& path) override;
    bool copyFile(const VstPath& source, const VstPath& target, int32_t flags, UProgressHook* progress) override;
    IVstFileStream* openStream(VstFileStream& stream, int32_t mode) override;

    // The paths of the archive's files ("Folder/name.ext"), folders walked without recursion.
    static void listFiles(FResourceArchive& archive, std::vector<std::string>& files);
    // Program files carry the extension "fxp".
    static bool isProgramFile(const std::string& path);

    // "archive" URL of a mount: the mount name and the inner path ("/a/b.wav").
    static bool splitArchiveUrl(const VstPath& path, FString& token, FString& inner);

private:
    bool isMountedPath(FPath* path, FString* name);
    void makeUniqueName(FString& name);
    void announce(const char* token, ArchiveInfo* info, bool mounted, bool created);
    void announceMountFailure(FPath* path);
    void sendToListeners(FMessage& message);

    std::mutex lock;
    std::vector<ArchiveEntry*> mounts;
    std::vector<CmObject*> listeners;
    std::vector<FPath*> failed;
    int32_t flags = 0;
    bool allMounted = false;
};

// The messages' text of a build report, for tests and callers without dialogs.
const char* getLastArchiveBuildReport();
