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
//
// It is also the controller of the scan's two dialogs: "autoBrowseUser",
// where the user picks all drives, one drive or a start folder, and
// "autoBrowseScan", which starts at once. Both show the folder and file being
// looked at with a running bar, and Cancel; the dialog refuses to close while
// the scan runs and closes itself when it ends.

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
#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/value/UValueContainer.h"
#include "framework/gui/value/UValueLinker.h"
#include "platform/PathStamp.h"

class ArchiveInfoCache;
class AutoBrowseDB;
class FMessage;
class FolderStack;
class FPath;
class FUrl;
class FVstFileSystem;
class GTree;
class UPathController;
class UProgressBar;
class UStringListValue;
class UStringValue;
class VstSampler;

class AutoBrowseController : public UDialogController
{
    CM_DECLARE_CLASS(AutoBrowseController, UDialogController)

public:
    static constexpr int32_t kStartTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kDialogStyle = 8447;
    static constexpr const char* kUserDialog = "autoBrowseUser";
    static constexpr const char* kScanDialog = "autoBrowseScan";
    static constexpr const char* kAllDrives = "All Drives";
    static constexpr const char* kWaitingText = "Waiting for another scan to end ...";

    // The sampler reads program categories (none: programs are stored
    // without one). With a tree, the scanned folders show in it.
    explicit AutoBrowseController(AutoBrowseDB* database = nullptr, VstSampler* sampler = nullptr,
                                  GTree* tree = nullptr);
    AutoBrowseController(const AutoBrowseController&) = delete;
    AutoBrowseController& operator=(const AutoBrowseController&) = delete;
    ~AutoBrowseController() override;

    // A native folder or an archive URL ("archive://" + mount name) to scan
    // (a copy is kept). A folder's walk keeps to the folder's own file system
    // (a link or a mount into another is passed over) and never enters the
    // kernel's folders /proc, /sys and /dev.
    void addScanFolder(const char* folder);
    // "All Drives": every mounted volume of kind fixed or CD, in the mount
    // table's order, each walked without crossing into another mount (system
    // file systems, removable, remote and RAM volumes are not offered).
    void addAllDrives();
    int32_t getScanFolderCount() const { return int32_t(scanList.size()); }
    std::string getScanFolder(int32_t index) const
    {
        return index >= 0 && index < getScanFolderCount() ? scanList[size_t(index)].path : std::string();
    }

    // Runs the dialog modally: "autoBrowseUser" with an empty scan list,
    // else "autoBrowseScan", whose scan starts at once. False when cancelled.
    bool runScanDialog();
    // Fills an empty scan list from the start folder ("All Drives", a line of
    // "drives" or a folder); alerts when the folder does not exist.
    void collectScanFolders();
    // Lists the tree's top-level auto-browse folders again from the database.
    bool refreshRoots();
    // Posts "closeWindow" to the running dialog.
    void closeDialog() override;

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
    // GUI thread: every scan of the process stops and its worker ends (the
    // last instance closes the media database next).
    static void endScans();
    // "threadEntry" (worker); "scanProgress", "threadFinished", "restore",
    // "scanFolder" and "MsgCloseRequest" (-1 while running) on the GUI thread.
    int32_t notify(FMessage& message) override;
    // "start" and "cancel".
    void update(CmObject* sender, int32_t code) override;
    UValue* getParameter(const char* name) override { return values.getValue(name); }
    // "startFolder": the start folder's path controller.
    IController* getController(const char* name) override;
    // Views named "progress" that are progress bars run while a scan does.
    UView* verifyView(UView* view, UIViewElement* element) override;
    UValueContainer& getValues() { return values; }
    UPathController* getStartFolder() const { return startFolder; }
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

    // Scans the installed content archives that the media database does not
    // know yet (through the scan dialog on the GUI thread); the media
    // search's preparation.
    static void scanAll();
    // The same against the given database and cache; answers how many
    // archives were scanned.
    static int32_t scanAll(AutoBrowseDB& database, ArchiveInfoCache& cache, bool withDialog);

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
        bool archive = false;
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
    bool kindCodeOfName(const char* name, const std::string& full, int32_t& code, int32_t& kind, bool& checked);
    int32_t readCategory(const std::string& file) const;
    // Records every file of a mounted archive the scan list names.
    void scanArchive(const std::string& url);
    void setFolderInfo(const std::string& folder);
    void setFileInfo(const std::string& name);
    void setTitleInfo(const std::string& title);
    void postProgress();
    void showProgress();
    void makeValues();
    void fillDrives();
    void storeStartFolder();
    void restoreStartFolder();
    void finishScan();
    void runProgressBars(bool on);
    // After a scan, on the GUI thread: what became of the media database
    // (made anew, not to be updated) and what the scan could not record.
    void tellScanTroubles();
    // Adds the folders the scan could not read to what it tells at its end.
    void tellUnreadFolders();

    AutoBrowseDB* database;
    // Written by the scan's thread, read once it has ended.
    std::string scanTrouble;
    VstSampler* sampler;
    GTree* tree = nullptr;
    std::vector<ScanFolder> scanList;
    std::vector<std::string> drives; // the mount points "drives" lists after "All Drives"
    UValueContainer values;
    UPathController* startFolder = nullptr;
    UValueActivator activator;
    std::vector<UProgressBar*> progressBars; // the running dialog's, not held
    UValue* startValue = nullptr;
    UValue* cancelValue = nullptr;
    UValue* progressValue = nullptr;
    UStringValue* titleValue = nullptr;
    UStringListValue* drivesValue = nullptr;
    CmArray fileTypes{0, 10};
    std::set<std::pair<uint64_t, uint64_t>> walked; // (device, inode) of this scan's folders
    // Folders the scan could not open, with the error: the user hears of them at its end.
    std::vector<std::pair<std::string, int>> unreadFolders;
    // Links to folders, walked after every real folder of the scan: a folder
    // reached as itself and by a link is recorded under its own path.
    struct LinkedFolder
    {
        std::string parent, name;
        int32_t depth = 0;
        uint64_t volume = 0;
    };
    std::vector<LinkedFolder> linkedFolders;
    void scanLinkedFolders();
    struct ExtensionKind
    {
        int32_t code = 0;
        int32_t kind = -1;
        bool checked = true; // its files' content is looked at
    };
    std::unordered_map<std::string, ExtensionKind> kindsByExtension;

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
    std::string titleInfo;
    bool titleChanged = false;
};
