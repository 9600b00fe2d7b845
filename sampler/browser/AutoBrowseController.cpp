/*
 * Scans folders and mounted archives for files the browser knows and records them in the media
 * database, with a dialog that picks the start folder and shows progress. startScan fills the scan
 * list on the GUI thread and starts a worker; the worker runs scan and reports back through posted
 * messages, and finishScan then updates the tree and closes the dialog. Worker and GUI share the
 * progress texts under textLock and the atomic flags for running and cancelling. Only one scan at
 * a time works on the database in the process, and all its writes lie between beginBatch and
 * endBatch. A controller must join its worker before it goes, which waitForScan does.
 */
#include "sampler/browser/AutoBrowseController.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <set>
#include <unordered_map>

#include "framework/app/GTree.h"
#include "framework/app/GTreeViewer.h"
#include "framework/core/FFileType.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/UPathController.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/core/FInitializer.h"
#include "framework/gui/window/UController.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "platform/Text.h"
#include "platform/gui/CommonDialogs.h"
#include "platform/Volumes.h"
#include "sampler/browser/ArchiveNodes.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/AutoBrowseNode.h"
#include "sampler/browser/BrowserController.h"
#include "sampler/browser/BrowserInformer.h"
#include "sampler/browser/BrowserNodeFilter.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/browser/RootNode.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/content/FVstFileSystem.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/editor/VSTPluginApplication.h"
#include "sampler/files/VstPath.h"
#include "sampler/plugin/VstSampler.h"


namespace {

// The starting folder has depth 1: folders down to 15 levels below it are walked.
constexpr int32_t kMaxDepth = 15;

// Guards the two folder names below: setSpecialFolders may change them while a worker is walking,
// so scanFolder copies them under this lock.
std::mutex gSpecialLock;
std::string gProgramFiles = "/opt";
std::string gSystemFolder = "/usr";

// One scan at a time in the process: scans share the database's connection and batch.
std::mutex gScanning;
// The controller whose worker is inside its batch; its destructor may
// interrupt the connection's statement then, and no other scan's.
std::mutex gScanActiveLock;
// Set only by the scan that holds gScanning, and read or changed only under gScanActiveLock.
const AutoBrowseController* gScanActive = nullptr;
// The controllers whose worker has started and has not been joined yet.
std::mutex gWorkersLock;
// Lets endScans reach running workers without knowing who owns their controllers.
std::vector<AutoBrowseController*> gWorkers;

constexpr const char* kArchivePrefix = "archive://";

// The browser page whose tree holds the node.
BrowserController* pageOf(BrowserNode* node)
{
    auto* root = node ? cmCast<RootNode>(node->getRoot()) : nullptr;
    return root ? root->getController() : nullptr;
}

bool isArchiveText(const std::string& text)
{
    return text.size() >= 10 && strncasecmp(text.c_str(), kArchivePrefix, 10) == 0;
}

// Progress reaches the GUI thread at most this often.
constexpr int64_t kProgressPeriodMs = 50;

// The steady clock never jumps when the system time is set, so the progress throttle cannot stall
// or flood because of it.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The root is the one folder whose text already ends in a slash: "/" and "opt" give "/opt", while
// "/opt" and "x" give "/opt/x".
std::string childText(const std::string& folder, const char* name)
{
    return folder == "/" ? "/" + std::string(name) : folder + "/" + name;
}

const char* nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1;
}

// Closes the folder however its walk ends.
struct FolderReader
{
    // Opens with O_CLOEXEC so that a child process does not inherit the descriptor. After a
    // successful fdopendir the descriptor belongs to dir and closedir closes it; otherwise dir
    // stays null and error holds the reason.
    explicit FolderReader(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !(dir = ::fdopendir(fd))) {
            // Saved before close, which may overwrite errno.
            error = errno;
            ::close(fd);
        } else if (fd < 0) {
            error = errno;
        }
    }
    ~FolderReader()
    {
        if (dir)
            ::closedir(dir);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    DIR* dir = nullptr;
    int error = 0;
};

} // namespace

// A null database stands for the shared instance. makeValues has to come first, because filling
// the drives and restoring the folder use the values it creates.
AutoBrowseController::AutoBrowseController(AutoBrowseDB* database, VstSampler* sampler, GTree* tree)
    : database(database ? database : AutoBrowseDB::getInstance()), sampler(sampler), tree(tree)
{
    makeValues();
    fillDrives();
    restoreStartFolder();
    FileNode::collectFileTypes(fileTypes);
}

AutoBrowseController::~AutoBrowseController()
{
    // Never destroyed under its worker: stop it, break off the statement it
    // runs, wait for it, drop what it posted.
    cancel();
    {
        std::lock_guard<std::mutex> guard(gScanActiveLock);
        if (gScanActive == this && database)
            database->interrupt();
    }
    waitForScan();
    // Comes after the join, since the worker can post messages up to its very end.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(static_cast<CmObject*>(this));
    storeStartFolder();
    values.removeAll();
    if (startFolder)
        startFolder->release();
}

void AutoBrowseController::makeValues()
{
    startFolder = new UPathController(1);
    drivesValue = static_cast<UStringListValue*>(values.addStringListValue(nullptr, 0, "drives"));
    startValue = values.addValue(this, kStartTag, "start");
    cancelValue = values.addValue(this, kCancelTag, "cancel");
    titleValue = static_cast<UStringValue*>(values.addStringValue(nullptr, 0, "titleString"));
    folderValue = static_cast<UStringValue*>(values.addStringValue(nullptr, 0, "folderInfo"));
    fileValue = static_cast<UStringValue*>(values.addStringValue(nullptr, 0, "fileInfo"));
    progressValue = values.addIntValue(nullptr, 0, "progress", 0, 100);
    progressValue->setEnabled(false);
    if (UStringValue* path = startFolder->getPathStringValue()) {
        // The path value is held by startFolder and by this container, so the container gets a
        // reference of its own.
        path->addReference();
        values.addExistingValue(startFolder, UPathController::kPathStringTag, "pathString", path);
    }
    // These values are switched off during a scan and restored by finishScan. The cancel value is
    // left out on purpose of the set, so it stays usable while the scan runs.
    activator.addValue(drivesValue);
    activator.addValue(startValue);
    activator.addValues(*startFolder);
}

void AutoBrowseController::fillDrives()
{
    drivesValue->getIStringList()->append(translateText(kAllDrives));
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return;
    for (const platform::MountEntry& mount : platform::visibleMounts(table)) {
        const platform::VolumeKind kind = platform::volumeKindOf(mount);
        if (kind != platform::VolumeKind::Fixed && kind != platform::VolumeKind::CdRom)
            continue;
        std::string line = mount.mountPoint;
        if (kind == platform::VolumeKind::CdRom) {
            if (const char* name = nativeFileSystem()->getDriveTypeName(kDriveCdRom))
                line += std::string(" (") + name + ")";
        } else if (const std::string label = platform::volumeLabel(mount); !label.empty()) {
            line += " (" + label + ")";
        }
        drives.push_back(mount.mountPoint);
        drivesValue->getIStringList()->append(line.c_str());
    }
}

// A missing or empty setting selects all drives.
void AutoBrowseController::restoreStartFolder()
{
    FDefaults* group = getDefaults("autobrowse");
    const char* text = group ? group->getString("pathString") : nullptr;
    if (UStringValue* path = startFolder->getPathStringValue())
        path->setText(text && *text ? text : kAllDrives);
}

void AutoBrowseController::storeStartFolder()
{
    UStringValue* path = startFolder ? startFolder->getPathStringValue() : nullptr;
    FDefaults* group = path ? getDefaults("autobrowse") : nullptr;
    if (group)
        group->setString("pathString", path->getString().text());
}

IController* AutoBrowseController::getController(const char* name)
{
    return name && std::strcmp(name, "startFolder") == 0 ? startFolder : nullptr;
}

// Collects the progress bars as the dialog's views are made. The pointers are not owned and are
// valid only while the dialog lives, which is why runScanDialog clears the list afterwards. A bar
// made during a scan starts out animated.
UView* AutoBrowseController::verifyView(UView* view, UIViewElement* element)
{
    if (view && element && element->getName().compare("progress", kCompareExact) == 0 &&
        view->isTypeOf(UProgressBar::kClassName)) {
        auto* bar = static_cast<UProgressBar*>(view);
        progressBars.push_back(bar);
        if (isRunning())
            bar->addModeBits(UProgressBar::kAnimated);
    }
    return view;
}

void AutoBrowseController::runProgressBars(bool on)
{
    for (UProgressBar* bar : progressBars) {
        if (on)
            bar->addModeBits(UProgressBar::kAnimated);
        else
            bar->clearModeBits(UProgressBar::kAnimated);
    }
}

// Turns the start folder's text into scan list entries on the GUI thread. A list already filled
// through addScanFolder is left as it is. The text may stand for all drives, be a line of the
// drive list or be a plain path; one that names no folder brings an alert and leaves the list
// empty.
void AutoBrowseController::collectScanFolders()
{
    if (!scanList.empty() || !startFolder || !startFolder->getPathStringValue())
        return;
    const std::string text = startFolder->getPathStringValue()->getString().text();
    if (text.empty())
        return;
    auto isFolder = [](const std::string& path) {
        return platform::statPath(path.c_str(), true).kind == platform::PathKind::Folder;
    };
    if (text == kAllDrives || text == translateText(kAllDrives)) {
        for (const std::string& drive : drives)
            if (isFolder(drive))
                addScanFolder(drive.c_str());
        return;
    }
    // A chosen drive line carries its label, so "/media/disk (Samples)" has to be mapped back to
    // the mount point "/media/disk" before it is a path.
    std::string folder = text;
    for (int32_t i = 1; i < drivesValue->getCount(); ++i)
        if (const char* line = drivesValue->getString(i); line && text == line && size_t(i - 1) < drives.size()) {
            folder = drives[size_t(i - 1)];
            break;
        }
    if (isFolder(folder)) {
        addScanFolder(folder.c_str());
        return;
    }
    char message[2300];
    std::snprintf(message, sizeof message, translateText("The folder %s\n does not exist."), text.c_str());
    showAlert(message);
}

// Runs the scan and returns whether it was not cancelled. With a filled scan list it starts by
// itself inside the dialog; with an empty one the user picks the folder first. Where no dialog can
// run, the call blocks while scan works on the calling thread.
bool AutoBrowseController::runScanDialog()
{
    dialogName = scanList.empty() ? kUserDialog : kScanDialog;
    if (scanList.size() == 1 && !scanList.front().archive)
        titleValue->setText((std::string(translateText("Scanning folder: ")) + scanList.front().path).c_str());
    UController* gui = UController::getInstance();
    if (!gui || !gui->isGuiThread() || !platform::commonDialogsInteractive()) {
        // No dialog can run here (another thread, a headless run): the scan
        // list is scanned in place.
        if (!scanList.empty()) {
            canceled.store(false, std::memory_order_relaxed);
            scan();
            tellScanTroubles();
        }
        storeStartFolder();
        return !isCanceled();
    }
    // Posted before the dialog opens, so the scan starts from the dialog's own message loop, once
    // its views exist to show it.
    if (!scanList.empty())
        if (FMessenger* messenger = FMessenger::getInstance())
            if (FMessage* message = new (std::nothrow) FMessage("scanFolder"))
                messenger->postMessage(static_cast<CmObject*>(this), message, false);
    addReference(); // what runs in the dialog's loop may let go of the controller
    runDialog(kDialogStyle, translateText("Auto Browse"));
    progressBars.clear();
    // A dialog ended another way (its owner went) leaves no scan behind.
    if (isRunning()) {
        // The same order as in the destructor: ask the worker to stop, join it, drop its queued
        // messages. Its "threadFinished" may be among those, so finishScan is called directly.
        cancel();
        waitForScan();
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->cancelMessages(static_cast<CmObject*>(this));
        finishScan();
    }
    storeStartFolder();
    const bool completed = !isCanceled();
    if (!scanList.empty())
        tellScanTroubles();
    release();
    return completed;
}

void AutoBrowseController::tellScanTroubles()
{
    // When no batch could begin, scan may have copied the database's notice into scanTrouble. The
    // comparison keeps the same text from being shown twice.
    std::string told = database ? database->takeNotice() : std::string();
    if (!scanTrouble.empty() && scanTrouble != told)
        told += (told.empty() ? "" : "\n") + scanTrouble;
    scanTrouble.clear();
    if (!told.empty())
        showQuestionAlert(told.c_str(), translateText("OK"), nullptr);
}

// The dialog is asked by message rather than closed here, so the caller can finish its own
// clean-up first.
void AutoBrowseController::closeDialog()
{
    if (UModalDialog* shown = getDialog())
        if (FMessenger* messenger = FMessenger::getInstance())
            if (FMessage* message = new (std::nothrow) FMessage("closeWindow"))
                messenger->postMessage(shown, message, false);
}

// Adds the database's root nodes under the tree's root, leaving out the paths already shown there.
// A missing tree or root also gives true, as there is nothing to refresh.
bool AutoBrowseController::refreshRoots()
{
    GTreeEntry* top = tree ? tree->getRoot() : nullptr;
    if (!top)
        return true;
    CmLinkedList listed; // the new nodes' references go to the tree
    listed.setOwnership(CmContainer::kNotOwned);
    AutoBrowseNode::listFromDatabase(*database, BrowserInformer::nodeOfEntry(top), nullptr, listed);
    // The page may list them already.
    std::set<std::string> shown;
    for (GTreeEntry* child = top->getFirstChild(); child; child = child->getNextSibling())
        if (BrowserNode* node = BrowserInformer::nodeOfEntry(child); node && node->getPath())
            shown.insert(FileNodeOps::pathTextOf(*node->getPath()));
    for (int32_t i = 0; i < listed.count(); ++i) {
        auto* node = static_cast<BrowserNode*>(listed.at(i));
        // The list does not own its nodes, so a node that is already shown or that the tree
        // refuses must be released here.
        if ((node->getPath() && shown.count(FileNodeOps::pathTextOf(*node->getPath()))) ||
            !tree->addObjectEntry(top, node))
            node->removeReference();
    }
    tree->setExpanded(top, true);
    tree->deferChanged(1);
    return true;
}

// Both values work as push buttons: each is set back to 0 before its action, ready for the next
// press. Cancel during a scan only asks the worker to stop, and the dialog then closes through
// "threadFinished"; without a scan it closes the dialog at once.
void AutoBrowseController::update(CmObject* sender, int32_t code)
{
    if (sender == cancelValue && cancelValue->getValue() != 0) {
        cancelValue->setValueNotify(0, false);
        if (isRunning())
            cancel();
        else
            closeDialog();
        return;
    }
    if (sender == startValue && startValue->getValue() != 0) {
        startValue->setValueNotify(0, false);
        startScan();
        return;
    }
    UDialogController::update(sender, code);
}

bool AutoBrowseController::startScan()
{
    if (isRunning())
        return false;
    // A worker that could not get a "threadFinished" message has ended without being joined.
    // Assigning to a joinable std::thread would terminate the process.
    if (worker.joinable())
        worker.join();
    collectScanFolders();
    if (scanList.empty())
        return false;
    // A database file removed while this process held it open would take the scan with it.
    if (database) {
        // The files are reopened only while no scan is active, and the lock keeps one from
        // becoming active meanwhile; otherwise the connection would change under a running batch.
        std::lock_guard<std::mutex> guard(gScanActiveLock);
        if (!gScanActive)
            database->reopenIfGone();
    }
    progressValue->setEnabled(true);
    runProgressBars(true);
    canceled.store(false, std::memory_order_relaxed);
    activator.setActive(false);
    // The selection moves to the root first, so that no entry removed below is the current one.
    if (tree && tree->getRoot())
        if (BrowserController* page = pageOf(BrowserInformer::nodeOfEntry(tree->getRoot())))
            if (GTreeViewer* viewer = page->getTreeViewer())
                viewer->setCurrentEntry(tree->getRoot(), false, true);
    if (tree) {
        // The scanned folders' entries are made again once their rows are.
        for (const ScanFolder& entry : scanList)
            if (FPath* path = AutoBrowseDB::pathFromText(entry.path, true)) {
                if (GTreeEntry* shown = AutoBrowseNode::findNodeForPath(tree, *path, false))
                    tree->removeEntry(shown);
                path->removeReference();
            }
        tree->deferChanged(1);
    }
    // Set before the thread exists, so a second start or a close request sees the scan from its
    // first moment.
    running.store(true, std::memory_order_release);
    try {
        worker = std::thread([this] {
            // notify is called directly, not posted, so scan runs on this worker thread.
            FMessage entry("threadEntry");
            notify(entry);
            FMessenger* messenger = FMessenger::getInstance();
            FMessage* finished = messenger ? new (std::nothrow) FMessage("threadFinished") : nullptr;
            if (finished)
                messenger->postMessage(static_cast<CmObject*>(this), finished, false);
            else
                running.store(false, std::memory_order_release);
        });
    } catch (...) {
        // std::thread throws when the system gives no thread. Left set, the flag would make every
        // later start return at once.
        running.store(false, std::memory_order_release);
        return false;
    }
    std::lock_guard<std::mutex> guard(gWorkersLock);
    gWorkers.push_back(this);
    return true;
}

// Joins the worker and takes the controller off gWorkers. It does nothing when there is no worker,
// so it can be called from several clean-up paths. It blocks until scan returns, so cancel first
// if that must be soon.
void AutoBrowseController::waitForScan()
{
    if (!worker.joinable())
        return;
    worker.join();
    std::lock_guard<std::mutex> guard(gWorkersLock);
    gWorkers.erase(std::remove(gWorkers.begin(), gWorkers.end(), this), gWorkers.end());
}

// Stops the workers of all controllers and waits for them. Everyone is cancelled before anyone is
// interrupted or joined; otherwise a scan waiting for gScanning could begin its batch as soon as
// the active one ended.
void AutoBrowseController::endScans()
{
    std::vector<AutoBrowseController*> scans;
    {
        std::lock_guard<std::mutex> guard(gWorkersLock);
        // A copy, because waitForScan takes the same lock and erases from the list.
        scans = gWorkers;
    }
    for (AutoBrowseController* scan : scans)
        scan->cancel();
    {
        std::lock_guard<std::mutex> guard(gScanActiveLock);
        if (gScanActive && gScanActive->database)
            gScanActive->database->interrupt();
    }
    // Their "threadFinished" stays queued: the dialog, if any, ends as after a cancel.
    for (AutoBrowseController* scan : scans)
        scan->waitForScan();
}

// "threadEntry" arrives on the worker thread, by direct call from startScan; the progress and
// finish messages are posted by the worker. A close request is answered with -1 while a scan runs
// and with 1 otherwise.
int32_t AutoBrowseController::notify(FMessage& message)
{
    if (message.isNamed("threadEntry")) {
        scan();
        return 1;
    }
    if (message.isNamed("scanProgress")) {
        showProgress();
        return 1;
    }
    if (message.isNamed("threadFinished")) {
        // The message is posted from the worker's last steps, so this join is short. The texts are
        // shown once more afterwards, because the throttle may have held back the last ones.
        waitForScan();
        showProgress();
        finishScan();
        return 1;
    }
    if (message.isNamed("restore") || message.isNamed("scanFolder")) {
        startScan();
        return 1;
    }
    if (message.isNamed("MsgCloseRequest"))
        return isRunning() ? -1 : 1;
    return UDialogController::notify(message);
}

// Brings the first scanned folder back into the tree, which startScan had taken out, then selects
// it and frees the controls. The later entries of the scan list are not selected.
void AutoBrowseController::finishScan()
{
    if (tree && !scanList.empty())
        if (FPath* path = AutoBrowseDB::pathFromText(scanList.front().path, true)) {
            if (GTreeEntry* entry = AutoBrowseNode::findNodeForPath(tree, *path, true)) {
                // The page filters its tree again, the new folder included.
                BrowserController* page = pageOf(BrowserInformer::nodeOfEntry(entry));
                if (BrowserNodeFilter* filter = page ? page->getNodeFilter() : nullptr)
                    filter->changed(1);
                tree->setExpanded(entry, true);
                if (GTreeViewer* viewer = page ? page->getTreeViewer() : nullptr)
                    viewer->setCurrentEntry(entry, false, true);
                tree->deferChanged(1);
            }
            path->removeReference();
        }
    activator.restore();
    folderValue->setText("");
    fileValue->setText("");
    closeDialog();
    running.store(false, std::memory_order_release);
    runProgressBars(false);
    progressValue->setEnabled(false);
}

// Called for every folder and file, but posts only when 50 ms have passed: after a post at 1000, a
// call at 1049 is dropped and one at 1050 passes. A dropped call loses no text, since the latest
// stays stored for the next showProgress. Of threads arriving together, the exchange lets one
// post.
void AutoBrowseController::postProgress()
{
    const int64_t now = nowMs();
    int64_t last = lastPostMs.load(std::memory_order_relaxed);
    if (now - last < kProgressPeriodMs || !lastPostMs.compare_exchange_strong(last, now))
        return;
    if (FMessenger* messenger = FMessenger::getInstance())
        if (FMessage* progress = new (std::nothrow) FMessage("scanProgress"))
            messenger->postMessage(static_cast<CmObject*>(this), progress, true);
}

void AutoBrowseController::showProgress()
{
    std::string folder, file, title;
    bool newTitle = false;
    {
        std::lock_guard<std::mutex> guard(textLock);
        folder = folderInfo;
        file = fileInfo;
        // Reading and clearing the flag in one step under the lock means a title set just
        // afterwards is picked up by the next call.
        newTitle = std::exchange(titleChanged, false);
        title = titleInfo;
    }
    // The values are set from local copies, outside the lock, so the worker never waits for the
    // GUI to update.
    folderValue->setText(folder.c_str());
    fileValue->setText(file.c_str());
    if (newTitle)
        titleValue->setText(title.c_str());
}

void AutoBrowseController::addScanFolder(const char* folder)
{
    if (!folder || !*folder)
        return;
    std::string text(folder);
    const bool archive = isArchiveText(text);
    while (text.size() > (archive ? 10u : 1u) && text.back() == '/')
        text.pop_back();
    scanList.push_back({std::move(text), archive});
}

void AutoBrowseController::addAllDrives()
{
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return;
    for (const platform::MountEntry& mount : platform::visibleMounts(table)) {
        const platform::VolumeKind kind = platform::volumeKindOf(mount);
        if (kind == platform::VolumeKind::Fixed || kind == platform::VolumeKind::CdRom)
            addScanFolder(mount.mountPoint.c_str());
    }
}

// A null or empty name switches the special treatment of that folder off, since scanFolder
// compares only with names that are not empty.
void AutoBrowseController::setSpecialFolders(const char* programFiles, const char* system)
{
    std::lock_guard<std::mutex> guard(gSpecialLock);
    gProgramFiles = programFiles ? programFiles : "";
    gSystemFolder = system ? system : "";
}

// Archive paths may come with backslashes: "\Strings\a.fxp" becomes "Strings/a.fxp" under the
// mount name. The caller owns the returned URL, which is null when memory runs out.
FUrl* AutoBrowseController::makeArchiveUrl(const char* pathInArchive, const char* mountName)
{
    std::string path(pathInArchive ? pathInArchive : "");
    if (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return new (std::nothrow) FUrl("archive", mountName ? mountName : "", path.c_str());
}

void AutoBrowseController::purgeStaleArchives()
{
    static std::atomic<bool> purged{false};
    // The exchange lets just the first caller in the process through, even when two threads arrive
    // together.
    if (purged.exchange(true))
        return;
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    ArchiveInfoCache* cache = database ? ArchiveInfoCache::instance() : nullptr;
    if (!cache)
        return;
    purgeStaleArchives(*database, *cache);
    cache->removeReference();
}

// Removes the rows of archives whose file cannot be found any more and returns how many were
// removed. A name stays only when the cache knows it and its file exists; a name the cache does
// not know counts as stale.
int32_t AutoBrowseController::purgeStaleArchives(AutoBrowseDB& database, ArchiveInfoCache& cache)
{
    // A copy: each removal takes its name off the database's list.
    const std::vector<std::string> names = database.getArchiveNames();
    int32_t forgotten = 0;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        ArchiveInfo* info = cache.findByToken(name.c_str());
        FPath* file = info ? info->getPath() : nullptr;
        if (file && nativeFileSystem()->exists(file))
            continue;
        if (database.removePath(FUrl("archive", name.c_str(), "")))
            ++forgotten;
    }
    return forgotten;
}

void AutoBrowseController::getProgressTexts(std::string& folder, std::string& file) const
{
    std::lock_guard<std::mutex> guard(textLock);
    folder = folderInfo;
    file = fileInfo;
}

// Stores the text for the GUI thread and asks for an update. The lock is released before posting,
// as showProgress takes it too.
void AutoBrowseController::setFolderInfo(const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(textLock);
        folderInfo = text;
    }
    postProgress();
}

void AutoBrowseController::setTitleInfo(const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(textLock);
        titleInfo = text;
        titleChanged = true;
    }
    postProgress();
}

void AutoBrowseController::setFileInfo(const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(textLock);
        fileInfo = text;
    }
    postProgress();
}

// Returns the database's code bit for the path's file type and sets kind to its place in the kind
// list. The first kind whose type matches decides; if that type is not among fileTypes the answer
// is 0, which the walks take as "do not record", and kind is left alone.
int32_t AutoBrowseController::kindCodeOf(FPath& path, int32_t& kind) const
{
    const FFileType& type = path.getFileType();
    for (int32_t k = 0; k < FileNode::getFileKindCount(); ++k) {
        const FFileType* kindType = FileNode::getFileKind(k)->fileType;
        if (!kindType || !kindType->matches(type))
            continue;
        for (int32_t i = 0; i < fileTypes.count(); ++i)
            if (fileTypes.at(i) == kindType) {
                kind = k;
                return database->getCodeForFileType(*kindType);
            }
        return 0;
    }
    return 0;
}

// Returns false when the extension cannot decide, and the outputs are then unchanged. A result of
// true with code 0 means that the type is known but not recorded; that answer is kept too, so such
// files stay cheap to skip. The keys are case-sensitive, so "wav" and "WAV" take one entry each.
bool AutoBrowseController::kindCodeOfName(const char* name, const std::string& full, int32_t& code, int32_t& kind,
                                          bool& checked)
{
    // A registered extension decides the type without the file's content:
    // matched once per extension a scan meets. Others are looked at whole.
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1])
        return false;
    const std::string extension = dot + 1;
    auto known = kindsByExtension.find(extension);
    if (known == kindsByExtension.end()) {
        if (!findFileType(dot + 1))
            return false;
        FNPath path(full.c_str(), kPathFile);
        ExtensionKind found;
        found.code = kindCodeOf(path, found.kind);
        found.checked = FileNode::hasContentCheck(path);
        known = kindsByExtension.emplace(extension, found).first;
    }
    code = known->second.code;
    kind = known->second.kind;
    checked = known->second.checked;
    return true;
}

// Gives -1 without a sampler or when the program's category cannot be read; the file is then still
// recorded.
int32_t AutoBrowseController::readCategory(const std::string& file) const
{
    int16_t category = 0, subCategory = 0;
    if (!sampler || !sampler->readWriteProgramCategory(file.c_str(), category, subCategory, false))
        return -1;
    return AutoBrowseDB::makeCategoryCode(category, subCategory);
}

void AutoBrowseController::forget(const std::string& text, bool folder)
{
    // The rows below a folder, then the folder's own row, or it would come
    // back as an empty folder.
    if (folder)
        if (FPath* below = AutoBrowseDB::pathFromText(text, true)) {
            database->removePath(*below);
            below->removeReference();
        }
    if (FPath* row = AutoBrowseDB::pathFromText(text, false)) {
        database->removePath(*row);
        row->removeReference();
    }
}

// The worker's whole job, also called directly where no dialog runs. It walks the scan list inside
// one database batch, then the links found on the way, and leaves any complaint in scanTrouble for
// the GUI side to show. Everything kept from an earlier scan is cleared first, since walked would
// otherwise make known folders look finished.
void AutoBrowseController::scan()
{
    filesRead.store(0, std::memory_order_relaxed);
    filesFound.store(0, std::memory_order_relaxed);
    scanTrouble.clear();
    unreadFolders.clear();
    walked.clear();
    linkedFolders.clear();
    kindsByExtension.clear();
    if (!database)
        return;
    if (!gScanning.try_lock()) {
        setFolderInfo(translateText(kWaitingText));
        // Polled rather than a timed lock, so a cancel is seen while waiting.
        while (!gScanning.try_lock()) {
            if (isCanceled())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::lock_guard<std::mutex> scanning(gScanning, std::adopt_lock);
    // Another process's batch is waited for until this scan is cancelled.
    Sqlite::ScopedWaitLimit wait({-1, &canceled});
    {
        std::lock_guard<std::mutex> guard(gScanActiveLock);
        gScanActive = this;
    }
    // Declared after the gScanning guard and so destroyed before it: gScanActive is null again
    // before the next scan can enter and set it.
    struct Inactive
    {
        ~Inactive()
        {
            std::lock_guard<std::mutex> guard(gScanActiveLock);
            gScanActive = nullptr;
        }
    } inactive;
    setFolderInfo(translateText("Updating Tessel database ..."));
    if (!database->beginBatch()) {
        // The batch is ended even though it could not begin, so nothing half-opened stays behind
        // for the next scan.
        database->endBatch();
        setFolderInfo("");
        scanTrouble = !database->getNotice().empty()
                          ? database->getNotice()
                          : std::string(translateText(
                                "Tessel: the media database cannot be updated; the scan recorded nothing."));
        return;
    }
    for (const ScanFolder& entry : scanList) {
        if (isCanceled())
            break;
        if (entry.archive) {
            scanArchive(entry.path);
            continue;
        }
        // Checked again here because the folder may have gone since it was listed. Its device also
        // becomes the volume the walk stays on.
        const platform::PathStamp start = platform::statPath(entry.path.c_str(), true);
        if (start.kind != platform::PathKind::Folder || platform::isKernelFolder(entry.path))
            continue;
        FNPath folder(entry.path.c_str(), kPathFolder);
        FolderStack stack(folder);
        int32_t bits = 0;
        const bool whole = scanFolder(entry.path, stack, bits, 1, start.device);
        if (bits != 0) {
            // The folders above hold what this one holds, beside their other sub-folders.
            for (int32_t i = stack.count() - 2; i >= 1; --i)
                if (stack.at(i).path)
                    database->mergeFileTypes(*stack.at(i).path, bits);
        } else if (whole && !isCanceled()) {
            // A folder read to its end without a hit loses its rows. After an unreadable start or
            // a cancel they stay, because nothing was proved about them.
            forget(AutoBrowseDB::pathText(folder), true);
        }
    }
    // Links wait until all real folders are walked, so a folder reachable both ways is recorded
    // under its own path whatever the reading order.
    scanLinkedFolders();
    if (!database->endBatch())
        scanTrouble = translateText("Tessel: the media database could not record the scan (its folder cannot be "
                                    "written to or the disk is full); it lists what it held before.");
    tellUnreadFolders();
    setFolderInfo("");
    setFileInfo("");
}

// Adds the unreadable folders with their reasons to scanTrouble, after any message already there.
// At most ten are named: with 13 folders, ten lines are followed by "and 3 more".
void AutoBrowseController::tellUnreadFolders()
{
    if (unreadFolders.empty())
        return;
    // A whole disk of locked folders would make an alert no screen holds.
    constexpr size_t kNamed = 10;
    std::string text = translateText("Tessel: the scan could not read these folders; the media database holds "
                                     "nothing from them:");
    for (size_t i = 0; i < unreadFolders.size() && i < kNamed; ++i) {
        const auto& [folder, error] = unreadFolders[i];
        text += "\n" + folder + " (";
        text += error == EACCES || error == EPERM ? translateText("no permission to read it") : std::strerror(error);
        text += ")";
    }
    if (unreadFolders.size() > kNamed) {
        FString more;
        more.printf(translateText("\n... and %d more."), int(unreadFolders.size() - kNamed));
        text += more.text();
    }
    unreadFolders.clear();
    scanTrouble += (scanTrouble.empty() ? "" : "\n") + text;
}

void AutoBrowseController::scanLinkedFolders()
{
    // Walking a linked folder may find further links: they join the list.
    for (size_t i = 0; i < linkedFolders.size() && !isCanceled(); ++i) {
        // A copy, because scanFolder may append to linkedFolders and so move its elements while
        // this link is still in use.
        const LinkedFolder link = linkedFolders[i];
        const std::string full = childText(link.parent, link.name.c_str());
        const std::string text = AutoBrowseDB::pathText(FNPath(full.c_str(), kPathFolder));
        const platform::PathStamp target = platform::statPath(full.c_str(), true);
        if (target.kind != platform::PathKind::Folder)
            continue;
        if (walked.count({target.device, target.inode})) {
            // Recorded under its own path: rows an earlier scan made under the link's go.
            forget(text, true);
            continue;
        }
        // Built from the parent plus the link's name, so the rows are filed under the link's path
        // and not under its target's.
        FolderStack stack(FNPath(link.parent.c_str(), kPathFolder));
        stack.push(link.name.c_str());
        int32_t bits = 0;
        const bool whole = scanFolder(full, stack, bits, link.depth, link.volume);
        if (bits != 0) {
            // The folders above hold what this one holds, beside their other sub-folders.
            for (int32_t f = stack.count() - 2; f >= 1; --f)
                if (stack.at(f).path)
                    database->mergeFileTypes(*stack.at(f).path, bits);
        } else if (whole && !isCanceled()) {
            forget(text, true);
        }
    }
    linkedFolders.clear();
}

// Walks one folder and its sub-folders, adding the codes of the recorded files to bits. The result
// is true when the folder was read to its end or skipped on purpose, and false when it could not
// be read or was cancelled. True with no bits tells the caller the folder is empty, so its old
// rows are dropped; false makes the caller keep them. On entry stack must name the same folder as
// the text.
bool AutoBrowseController::scanFolder(const std::string& folder, FolderStack& stack, int32_t& bits, int32_t depth,
                                      uint64_t volume)
{
    std::string programFiles, system;
    {
        std::lock_guard<std::mutex> guard(gSpecialLock);
        programFiles = gProgramFiles;
        system = gSystemFolder;
    }
    if (!system.empty() && folder == system)
        return true;
    // Of this folder only one sub-folder is walked. It keeps the depth of its parent, so the
    // detour does not use up a level.
    if (!programFiles.empty() && folder == programFiles) {
        const std::string only = childText(folder, "Verovu");
        if (platform::statPath(only.c_str(), true).kind != platform::PathKind::Folder)
            return true;
        stack.push("Verovu");
        const bool whole = scanFolder(only, stack, bits, depth, volume);
        stack.pop();
        return whole;
    }
    if (folder != "/" && nameOf(folder)[0] == '.')
        return true;

    const platform::PathStamp self = platform::statPath(folder.c_str(), true);
    // A folder this scan has walked already (through a link): nothing new below it.
    if (self.kind != platform::PathKind::Folder || !walked.insert({self.device, self.inode}).second)
        return true;
    FolderReader reader(folder);
    if (!reader.dir) {
        // Unreadable: what is known of it stays. One gone meanwhile is no trouble.
        if (reader.error != ENOENT && reader.error != ENOTDIR)
            unreadFolders.emplace_back(folder, reader.error);
        return false;
    }
    setFolderInfo("Current folder: " + folder);

    FNPath folderPath(folder.c_str(), kPathFolder);
    // Starts as everything stored for this folder. Each item found again or kept is erased from
    // it, so what is left after a complete pass has disappeared from the disk.
    std::unordered_map<std::string, AutoBrowseDB::ScanRow> rows;
    int32_t storedBits = -1;
    database->getScanRows(folderPath, rows, &storedBits);
    const int fd = ::dirfd(reader.dir);
    bool complete = true;
    while (const dirent* item = ::readdir(reader.dir)) {
        if (isCanceled()) {
            complete = false;
            break;
        }
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // Looked at without following first, since only that shows a link; a link is then looked
        // at again through its target. The names are resolved against the open folder, so no full
        // path is needed for items that are skipped.
        platform::PathStamp stamp = platform::statAt(fd, name, false);
        const bool link = stamp.kind == platform::PathKind::Link;
        if (link)
            stamp = platform::statAt(fd, name, true);
        // Vanished since listed, or a link to nothing.
        if (stamp.kind == platform::PathKind::Missing)
            continue;
        const std::string full = childText(folder, name);
        if (stamp.kind == platform::PathKind::File) {
            int32_t kind = -1;
            int32_t code = 0;
            bool checked = true;
            const bool byName = kindCodeOfName(name, full, code, kind, checked);
            // The item's row, if it has one, stays in rows and is removed at the end.
            if (byName && code == 0)
                continue;
            // An unchanged file keeps its row without a path object made for it.
            if (auto same = rows.find(full); byName && same != rows.end() && !same->second.folder &&
                                              same->second.stamped && same->second.size == stamp.size &&
                                              same->second.mtimeNs == stamp.mtimeNs) {
                bits |= code;
                filesFound.fetch_add(1, std::memory_order_relaxed);
                rows.erase(same);
                continue;
            }
            FNPath path(full.c_str(), kPathFile);
            if (!byName)
                code = kindCodeOf(path, kind);
            if (code == 0)
                continue;
            const std::string text = AutoBrowseDB::pathText(path);
            // The quick lookup above used the native text; this one uses the text the database
            // makes of the path, in which rows are stored.
            auto known = rows.empty() ? rows.end() : rows.find(text);
            if (known != rows.end() && known->second.folder) {
                // A folder of that name was here: its rows go before the file's row is made.
                forget(known->first, true);
                rows.erase(known);
                known = rows.end();
            }
            const bool hasRow = known != rows.end();
            // Size and modification time together decide that a file is unchanged. It then counts
            // as found but not as read, and its content is not opened.
            if (hasRow && known->second.stamped && known->second.size == stamp.size &&
                known->second.mtimeNs == stamp.mtimeNs) {
                bits |= code;
                filesFound.fetch_add(1, std::memory_order_relaxed);
                rows.erase(known);
                continue;
            }
            filesRead.fetch_add(1, std::memory_order_relaxed);
            if (checked && !FileNode::checkContent(path))
                continue; // a changed file that no longer passes loses its row below
            setFileInfo(std::string("Found: ") + name);
            const int32_t categ = kind == FileNode::kEffectProgram ? readCategory(full) : -1;
            bits |= code;
            filesFound.fetch_add(1, std::memory_order_relaxed);
            // A changed file passes its row's id so that this row is updated; 0 stands for a file
            // without one.
            database->putScannedFile(path, text, hasRow ? known->second.id : 0, categ, stamp.size, stamp.mtimeNs,
                                     stack);
            if (known != rows.end())
                rows.erase(known);
        } else if (stamp.kind == platform::PathKind::Folder && depth <= kMaxDepth) {
            // Another device means that something else is mounted here. Such volumes are walked
            // only as scan list entries of their own.
            if (stamp.device != volume)
                continue;
            FNPath sub(full.c_str(), kPathFolder);
            const std::string subText = AutoBrowseDB::pathText(sub);
            if (auto known = rows.find(subText); known != rows.end() && !known->second.folder) {
                // A file of that name was here: its row must not become the folder's.
                forget(known->first, false);
                rows.erase(known);
            }
            if (link) {
                // Its rows are the later walk's to keep or drop.
                linkedFolders.push_back({folder, name, depth + 1, volume});
                rows.erase(subText);
                continue;
            }
            // Push and pop must enclose the call, so that the stack always matches the folder
            // whose files are being recorded.
            stack.push(name);
            int32_t below = 0;
            const bool whole = scanFolder(full, stack, below, depth + 1, volume);
            stack.pop();
            bits |= below;
            // An empty folder's row goes with the rest that is gone.
            if (!whole || below != 0)
                rows.erase(subText);
        }
    }
    // Asked again because the cancel may have come inside the last sub-folder, after which the
    // loop ended normally.
    complete = complete && !isCanceled();
    // Only a complete pass may remove what is left in rows, as after a cancel it also holds items
    // not reached yet. For the same reason a complete pass replaces the stored types and a
    // broken-off one only adds to them: with 5 stored and 1 found, the first leaves 1 and the
    // second 5.
    if (complete) {
        for (const auto& [text, row] : rows)
            forget(text, row.folder);
        if (bits != 0 && bits != storedBits)
            database->setFileTypes(folderPath, bits);
    } else if (bits != 0) {
        database->mergeFileTypes(folderPath, bits);
    }
    return complete;
}

namespace {

// Folders of an archive deeper than a native walk goes are left out.
constexpr size_t kMaxArchiveDepth = size_t(kMaxDepth);

} // namespace

// Records the files of one mounted archive. Unlike scanFolder it compares no stamps: the old rows
// are removed and the whole listing is gone through again. Files whose extension is not registered
// are skipped here, whereas in a native folder they are looked at whole.
void AutoBrowseController::scanArchive(const std::string& url)
{
    const std::string mount = url.substr(std::strlen(kArchivePrefix));
    FVstFileSystem* fileSystem = FVstFileSystem::instance();
    // Only a bare mount name is accepted, so a URL that goes on into a folder of the archive is
    // ignored.
    ArchiveEntry* entry = fileSystem && !mount.empty() && mount.find('/') == std::string::npos
                              ? fileSystem->findEntry(mount.c_str())
                              : nullptr;
    if (!entry)
        return; // no longer mounted
    FString fileName;
    if (FPath* file = entry->getArchive()->getPath())
        fileName = file->getName();
    setTitleInfo(std::string(translateText("Scanning new content file: ")) + fileName.text());
    std::vector<std::string> files;
    {
        // Held only while the listing is read, so other readers of the archive's stream are not
        // kept waiting during the database work.
        std::lock_guard<std::mutex> hold(entry->getStreamLock());
        FVstFileSystem::listFiles(*entry->getArchive(), files);
    }
    entry->removeReference();

    // A new archive: its rows are made afresh.
    FUrl root("archive", mount.c_str(), "");
    database->removePath(root);
    std::sort(files.begin(), files.end());
    std::unordered_map<std::string, int32_t> folderBits; // by stored folder text
    for (const std::string& inside : files) {
        if (isCanceled())
            return;
        // The slashes give the folder depth: "a/b.fxp" has one. Files with 15 are taken, those
        // with 16 are not.
        if (size_t(std::count(inside.begin(), inside.end(), '/')) > kMaxArchiveDepth)
            continue;
        const std::string full = std::string(kArchivePrefix) + mount + "/" + inside;
        // The longest URL taken has kTextSize - 1 characters.
        if (full.size() >= size_t(VstPath::kTextSize))
            continue;
        int32_t code = 0, kind = -1;
        bool checked = true;
        if (!kindCodeOfName(nameOf(inside), full, code, kind, checked) || code == 0)
            continue;
        FUrl* path = makeArchiveUrl(inside.c_str(), mount.c_str());
        if (!path)
            continue;
        filesRead.fetch_add(1, std::memory_order_relaxed);
        if (FileNode::checkContent(*path)) {
            setFileInfo(std::string(translateText("Found: ")) + nameOf(inside));
            int32_t categ = -1;
            VsPatchCategory category;
            if (kind == FileNode::kEffectProgram && readProgramCategory(VstUrl(full.c_str()), category))
                categ = AutoBrowseDB::makeCategoryCode(category.category, category.subCategory);
            // The folders take the form their files' parents have.
            auto* folder = static_cast<FPath*>(path->clone());
            if (folder && folder->ascend()) {
                FolderStack stack(*folder);
                database->addFile(*path, categ, stack);
                filesFound.fetch_add(1, std::memory_order_relaxed);
                // The folder and every folder above it hold the kind.
                for (int32_t i = 1; i < stack.count(); ++i)
                    if (stack.at(i).path)
                        folderBits[AutoBrowseDB::pathText(*stack.at(i).path)] |= code;
            }
            if (folder)
                folder->removeReference();
        }
        path->removeReference();
    }
    for (const auto& [text, bits] : folderBits)
        database->setFileTypes(FUrl(text.c_str()), bits);
}

// Scans the archives the cache describes but the database does not know yet, and returns how many
// were queued, not how many files were found. Descriptions without a valid identifier are passed
// over, and the same archive described twice is queued once. Without a dialog the scan runs on the
// calling thread and blocks it.
int32_t AutoBrowseController::scanAll(AutoBrowseDB& database, ArchiveInfoCache& cache, bool withDialog)
{
    CmLinkedList descriptions;
    descriptions.setOwnership(CmContainer::kShared);
    cache.copyDescriptions(descriptions);
    std::vector<std::string> urls;
    for (int32_t i = 0; i < descriptions.count(); ++i) {
        auto* info = cmCast<ArchiveInfo>(descriptions.at(i));
        if (!info || !info->getGuid().isValid())
            continue;
        FString token;
        info->getGuidText(token, false);
        const std::string url = std::string(kArchivePrefix) + token.text();
        if (!token.isEmpty() && !database.isKnownArchive(token.text()) &&
            std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    }
    if (urls.empty())
        return 0;
    auto* scanner = new (std::nothrow) AutoBrowseController(&database);
    if (!scanner)
        return 0;
    for (const std::string& url : urls)
        scanner->addScanFolder(url.c_str());
    if (withDialog)
        scanner->runScanDialog();
    else
        scanner->scan();
    scanner->release();
    return int32_t(urls.size());
}

void AutoBrowseController::scanAll()
{
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    if (!database)
        return;
    // Stale names go before new ones are looked for, so the check for known archives works on a
    // current list.
    purgeStaleArchives();
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    if (!cache)
        return;
    UController* gui = UController::getInstance();
    // Away from the GUI thread no dialog may be opened, so the scan then runs in place.
    scanAll(*database, *cache, gui && gui->isGuiThread());
    cache->removeReference();
}

namespace {

// The content list brings new archives into the media database after each listing.
bool installArchiveScan()
{
    // scanAll is overloaded; the parameter type of setArchiveScan selects the form without
    // arguments.
    ArchiveListNode::setArchiveScan(&AutoBrowseController::scanAll);
    return true;
}

FInitializer gArchiveScanHook(&installArchiveScan, "AutoBrowseArchiveScan");

// The host closed the last instance: no scan runs on and the media
// database's files close; the next Browser page opens them again.
void closeMediaDatabase()
{
    // The workers must be joined first, since they use the database until scan returns.
    AutoBrowseController::endScans();
    AutoBrowseDB::closeInstance();
}

// The comma expression installs the hook while the module's static objects are initialised; the
// constant itself is merely true and is not read.
[[maybe_unused]] const bool closeHookInstalled = (VSTPluginApplication::setLastInstanceHook(&closeMediaDatabase), true);

} // namespace
