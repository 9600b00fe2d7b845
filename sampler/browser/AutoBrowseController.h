#pragma once
// The media scan: walks the folders of its scan list and records every file
// of the browser's kinds in the media database. A rescan reads only what
// changed: a file whose size and modification time equal the stamp of its
// row keeps that row unopened, new and changed files are checked and read,
// and the rows of a completely walked folder that are gone from the disk are
// deleted. A cancelled scan therefore keeps what it has not walked again.
//
// The walk runs on a worker thread; the GUI thread only sets "cancel" and
// reads the progress texts, which the worker hands over under a lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "platform/PathStamp.h"

class ArchiveInfoCache;
class AutoBrowseDB;
class FMessage;
class FolderStack;
class FPath;
class FUrl;
class FVstFileSystem;
class UStringValue;
class VstSampler;

class AutoBrowseController : public CmObject
{
    CM_DECLARE_CLASS(AutoBrowseController, CmObject)

public:
    // The sampler reads program categories (none: programs are stored without one).
    explicit AutoBrowseController(AutoBrowseDB* database = nullptr, VstSampler* sampler = nullptr);
    AutoBrowseController(const AutoBrowseController&) = delete;
    AutoBrowseController& operator=(const AutoBrowseController&) = delete;
    ~AutoBrowseController() override;

    // A native folder to scan (a copy is kept); `stayOnVolume` keeps the walk
    // on the folder's own file system, as for a drive.
    void addScanFolder(const char* folder, bool stayOnVolume = false);
    // "All Drives": every mounted volume of kind fixed or CD, in the mount
    // table's order, each walked without crossing into another mount (system
    // file systems, removable, remote and RAM volumes are not offered).
    void addAllDrives();
    int32_t getScanFolderCount() const { return int32_t(scanList.size()); }
    std::string getScanFolder(int32_t index) const
    {
        return index >= 0 && index < getScanFolderCount() ? scanList[size_t(index)].path : std::string();
    }

    // The worker's work: the whole scan list in one batch.
    void scan();
    // Starts the scan on a worker thread of its own: "threadEntry" runs it
    // there, "threadFinished" is posted back when it ends. One scan runs in
    // the process at a time; a later one waits for it, saying so. False when
    // this controller's scan is running still.
    bool startScan();
    bool isRunning() const { return running.load(std::memory_order_acquire); }
    // GUI thread: the worker's end (its "threadFinished" may still be queued).
    void waitForScan();
    // "threadEntry" (worker), "scanProgress" and "threadFinished" (GUI thread).
    int32_t notify(FMessage& message) override;
    // The GUI thread's "folderInfo" and "fileInfo", at most 20 updates a second.
    UStringValue* getFolderInfo() const { return folderValue; }
    UStringValue* getFileInfo() const { return fileValue; }
    // Any thread: the worker stops at its next item.
    void cancel() { canceled.store(true, std::memory_order_relaxed); }
    bool isCanceled() const { return canceled.load(std::memory_order_relaxed); }

    // The files the last scan opened (content checks and program categories).
    int64_t getFilesRead() const { return filesRead.load(std::memory_order_relaxed); }
    int64_t getFilesFound() const { return filesFound.load(std::memory_order_relaxed); }
    // The latest texts of "folderInfo" and "fileInfo" (any thread).
    void getProgressTexts(std::string& folderInfo, std::string& fileInfo) const;

    // The program-files folder (only "Verovu" below it is walked) and the
    // system folder (skipped); tests point them elsewhere.
    static void setSpecialFolders(const char* programFiles, const char* system);

    // The archive URL of a path inside a mounted content archive.
    static FUrl* makeArchiveUrl(const char* pathInArchive, const char* mountName);

    // Forgets the rows of every archive the database lists whose description
    // the cache no longer has or whose file is gone; on the process's first
    // call only (GUI thread).
    static void purgeStaleArchives();
    // The same against the given database and cache, on every call; answers
    // how many archives were forgotten.
    static int32_t purgeStaleArchives(AutoBrowseDB& database, ArchiveInfoCache& cache);

private:
    struct ScanFolder
    {
        std::string path;
        bool stayOnVolume = false;
    };

    // Walks one folder; false when its walk was not complete (cancelled,
    // unreadable), so its rows are not pruned.
    bool scanFolder(const std::string& folder, FolderStack& stack, int32_t& bits, int32_t depth,
                    uint64_t volume);
    // Deletes a row that is gone from the disk, for a folder with everything below it.
    void forget(const std::string& text, bool folder);
    int32_t kindCodeOf(FPath& path, int32_t& kind) const;
    // The same by the name's extension when that alone decides the type;
    // false when the file must be looked at.
    bool kindCodeOfName(const char* name, const std::string& full, int32_t& code, int32_t& kind);
    int32_t readCategory(const std::string& file) const;
    void setFolderInfo(const std::string& folder);
    void setFileInfo(const std::string& name);
    void postProgress();
    void showProgress();

    AutoBrowseDB* database;
    VstSampler* sampler;
    std::vector<ScanFolder> scanList;
    CmArray fileTypes{0, 10};
    std::set<std::pair<uint64_t, uint64_t>> walked; // (device, inode) of this scan's folders
    std::unordered_map<std::string, std::pair<int32_t, int32_t>> kindsByExtension; // code, kind

    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> canceled{false};
    std::atomic<int64_t> lastPostMs{0};
    UStringValue* folderValue = nullptr;
    UStringValue* fileValue = nullptr;
    std::atomic<int64_t> filesRead{0};
    std::atomic<int64_t> filesFound{0};
    mutable std::mutex textLock;
    std::string folderInfo;
    std::string fileInfo;
};
