#pragma once
// The file system of one archive file: an in-memory tree of folder and file
// nodes over the archive's stream. Reading an entry gives a window onto the
// archive's bytes; writing one goes to a cache file on disk, and the node then
// points there. The format itself (how the tree is read and written) belongs
// to subclasses; this class serves paths, windows, the cache, extraction and
// listings. Paths inside an archive are plain paths from the archive's root
// "/" ("/a/b" is the entry b of the top-level folder a).

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/core/FStreamProxy.h"
#include "framework/foundation/CmILinkedList.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/UProgressHook.h"

class FConsole;
class FFileArchive;
class FNPath;
class FPath;

// Node flags.
inline constexpr int32_t kArchiveNodeRemoved = 0x01;
inline constexpr int32_t kArchiveNodeCached = 0x02;
inline constexpr int32_t kArchiveNodeStoreUncompressed = 0x04;

// Archive flags.
inline constexpr int32_t kArchiveSharedCache = 0x01;
inline constexpr int32_t kArchiveOwnHandles = 0x02;

class FFileArchiveNode : public CmILink
{
    CM_DECLARE_CLASS(FFileArchiveNode, CmILink)

public:
    FFileArchiveNode() = default;
    // Clones the children; the copy has no parent.
    FFileArchiveNode(const FFileArchiveNode& other);
    FFileArchiveNode& operator=(const FFileArchiveNode&) = delete;
    // Releases the children and the cache path.
    ~FFileArchiveNode() override;

    virtual bool isFolder() const = 0;
    virtual void getName(FString& out) const = 0;
    virtual void getNameCopy(FString& out) const { getName(out); }
    virtual void setName(const char* name) = 0;
    virtual int64_t getOffset() const = 0;
    // Bytes stored in the archive.
    virtual int64_t getSize() const = 0;
    virtual int64_t getUncompressedSize() const = 0;

    // A node of the same kind with a case-insensitively equal name.
    bool isEqual(const CmObject* other) const override;
    // Folders before files, then names without case.
    int32_t compare(const CmObject* other) const override;

    FFileArchiveNode* getParent() const { return parent; }
    const std::vector<FFileArchiveNode*>& getChildren() const { return children; }
    // Takes over the caller's reference.
    bool addChild(FFileArchiveNode* child);
    // Removes and releases the first child equal to the given one.
    bool removeChild(FFileArchiveNode* child);
    // The first child folder with that name, ignoring case.
    FFileArchiveNode* findChildFolder(const char* name) const;
    FFileArchiveNode* findChild(const char* name) const;

    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    void addFlags(int32_t value) { flags |= value; }
    bool isRemoved() const { return (flags & kArchiveNodeRemoved) != 0; }
    bool isCached() const { return (flags & kArchiveNodeCached) != 0; }

    FNPath* getCachePath() const { return cachePath; }
    // The old path is released, the new one referenced.
    void setCachePath(FNPath* path);

    // The node's path inside the archive (new; the caller releases it).
    FPath* makeArchivePath() const;
    // Counts the children (folders only with countFolders), adding the
    // uncompressed size of each file to the total when given.
    static int32_t countEntries(const FFileArchiveNode* node, bool countFolders, bool recursive, uint64_t* total);

private:
    FFileArchiveNode* parent = nullptr;
    std::vector<FFileArchiveNode*> children;
    int32_t flags = 0;
    FNPath* cachePath = nullptr;
};

class FFileArchive : public FFileSystem
{
    CM_DECLARE_REGISTERED_CLASS(FFileArchive, FFileSystem)

public:
    FFileArchive();
    // The path is copied.
    explicit FFileArchive(FPath* path);
    // The stream is referenced for the archive's life; there is no path.
    explicit FFileArchive(FStream* stream);
    ~FFileArchive() override;

    // ---- FFileSystem ----
    FStream* createStream(FPath* path, int32_t mode, int32_t* error) override;
    FStream* openStream(FPath* path, int32_t mode, int32_t* error) override;
    bool closeStream(FStream* stream) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool rename(FPath* path, const char* newName) override;
    bool getFileTime(FPath* path, CmTime* modified, CmTime* created) override;
    int64_t getStreamSize(FStream* stream) override;
    int64_t getFileSize(FPath* path) override;
    FFileIterator* createIterator(FPath* folder, int32_t mode) override;

    // ---- Archive operations ----
    // Flags 1 recurse, 2 compress, 4 drop folders without files.
    virtual bool createFromFolder(FPath* folder, int16_t flags, UProgressHook* progress, const FUID* engineId);
    virtual bool open();
    virtual bool rebuild(int32_t flags, FPath* target, UProgressHook* progress);
    virtual bool close();
    virtual bool mountOverlayFolder(bool addMissing);
    virtual bool extractFile(FPath* path, FPath* destinationFolder, UProgressHook* progress);
    virtual bool extractFolder(FPath* path, FPath* destinationFolder, UProgressHook* progress);
    virtual bool setCacheFile(FPath* path, FNPath* nativePath);
    // A new node of the subclass's kind; null here.
    virtual FFileArchiveNode* newNode(bool folder);
    // A stream over the node's stored bytes (new; close it through closeStream).
    virtual FStream* openEntryStream(FFileArchiveNode* node);

    FFileArchiveNode* findNode(FPath* path) const;
    // Makes the missing folders and, for a file path, a new file node.
    FFileArchiveNode* makeNodePath(FPath* path);
    // The cache folder, made on first request; null when it cannot be made.
    FNPath* makeCachePath();
    // New native path of the file that caches the node; null when none fits.
    FNPath* getCacheFilePath(FPath* path, FFileArchiveNode* node);
    void setCacheFolder(FNPath* folder);
    bool getName(FString& out) const;
    bool hasPath() const { return path != nullptr; }
    FPath* getPath() const { return path; }
    FStream* getStream() const { return stream; }
    FFileArchiveNode* getRoot() const { return root; }
    bool extractAll(FPath* destinationFolder, UProgressHook* progress);
    // The tree view over the root node, made on first request by the
    // factory the tree model installs; released by close. No reference added.
    CmObject* getTree();
    // Makes a tree with an empty name over the root node (the tree's data).
    static void setTreeFactory(CmObject* (*factory)(CmObject* rootNode));
    void dumpArchive(FConsole* console);

    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    int32_t getOpenStreamCount() const { return openStreams.load(std::memory_order_relaxed); }

    // The native file system's root text of every archive path.
    static bool isRootPath(FPath* path);

protected:
    friend class FFileArchiveSubStream;
    void setRoot(FFileArchiveNode* node);
    void setStream(FStream* value) { stream = value; }
    void closeArchiveStream();
    void releaseTree();
    bool extractChildren(FFileArchiveNode* folder, FNPath& target, UProgressHook* progress);

    FPath* path = nullptr;
    FStream* stream = nullptr;
    FFileArchiveNode* root = nullptr;
    CmObject* treeView = nullptr;
    FNPath* cacheFolder = nullptr;
    int32_t flags = 0;
    std::atomic<int32_t> openStreams{0};
    bool streamGiven = false; // made on a stream: the stream is not ours to close
};

// Lists the children of one folder of an archive.
class FFileArchiveIterator : public FFileIterator
{
    CM_DECLARE_REGISTERED_CLASS(FFileArchiveIterator, FFileIterator)

public:
    FFileArchiveIterator() = default;
    // Holds a reference on the folder path and on the folder node, so the
    // listing stays sound when the archive closes meanwhile.
    FFileArchiveIterator(FFileArchive* archive, FPath* folder);
    FFileArchiveIterator(const FFileArchiveIterator&) = delete;
    FFileArchiveIterator& operator=(const FFileArchiveIterator&) = delete;
    ~FFileArchiveIterator() override;

    FPath* current() override;
    FPath* next() override;
    void restart() override { index = 0; }

private:
    FPath* pathOf(const FFileArchiveNode* node);

    FFileArchiveNode* node = nullptr;
    size_t index = 0;
    FPath* currentPath = nullptr;
};

// A window with a stream of its own: either its own handle on the archive
// file (closed when the window goes, counted by the archive) or the
// archive's shared stream (kept alive by a reference while the window lives).
class FFileArchiveSubStream : public FStreamProxy
{
    CM_DECLARE_CLASS(FFileArchiveSubStream, FStreamProxy)

public:
    // ownHandle: the inner stream was opened for this window alone and the
    // window takes it over; otherwise a reference is added.
    FFileArchiveSubStream(FFileArchive* archive, FStream* inner, int64_t start, int64_t size, bool ownHandle);
    FFileArchiveSubStream(const FFileArchiveSubStream&) = delete;
    FFileArchiveSubStream& operator=(const FFileArchiveSubStream&) = delete;
    ~FFileArchiveSubStream() override;

    FFileArchive* getArchive() const { return archive; }

private:
    FFileArchive* archive; // referenced while the window has its own handle
    bool ownHandle;
};

// Passes every operation to an inner hook (none: nothing happens).
class FProgressForwarder : public UProgressHook
{
public:
    explicit FProgressForwarder(UProgressHook* inner) : inner(inner) {}

    bool isActive() const override { return inner && inner->isActive(); }
    bool isCanceled() const override { return inner && inner->isCanceled(); }
    void begin() override;
    void end() override;
    void setText(const char* value) override;
    void setCancelFlag(bool* flag) override;
    bool* getCancelFlag() const override { return inner ? inner->getCancelFlag() : nullptr; }
    void setMinimum(int32_t value) override;
    void setMaximum(int32_t value) override;
    void setProgress(int32_t value) override;
    int32_t getProgress() const override { return inner ? inner->getProgress() : 0; }
    void setCanceled(bool value) override;
    bool getCanceled() const override { return inner && inner->getCanceled(); }
    int32_t getDivisor() const override { return inner ? inner->getDivisor() : 1; }
    void setBusy(bool state) override
    {
        if (inner)
            inner->setBusy(state);
    }
    bool isBusy() const override { return inner && inner->isBusy(); }

protected:
    UProgressHook* inner;
};

// Adds the inner hook's progress at construction to every progress value;
// texts and limits stay the outer operation's.
class FProgressOffsetForwarder : public FProgressForwarder
{
public:
    explicit FProgressOffsetForwarder(UProgressHook* inner)
        : FProgressForwarder(inner), base(inner ? inner->getProgress() : 0)
    {
    }

    void setText(const char*) override {}
    void setMinimum(int32_t) override {}
    void setMaximum(int32_t) override {}
    void setProgress(int32_t value) override;
    int32_t getProgress() const override;

private:
    int32_t base;
};
