#include "sampler/browser/AutoBrowseController.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <new>
#include <unordered_map>

#include "framework/core/FFileType.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FUrl.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/FolderStack.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/plugin/VstSampler.h"


namespace {

// The starting folder has depth 1: folders down to 15 levels below it are walked.
constexpr int32_t kMaxDepth = 15;

std::mutex gSpecialLock;
std::string gProgramFiles = "/opt";
std::string gSystemFolder = "/usr";

// One scan at a time in the process: scans share the database's connection and batch.
std::mutex gScanning;

// Progress reaches the GUI thread at most this often.
constexpr int64_t kProgressPeriodMs = 50;

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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
    explicit FolderReader(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !(dir = ::fdopendir(fd)))
            ::close(fd);
    }
    ~FolderReader()
    {
        if (dir)
            ::closedir(dir);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    DIR* dir = nullptr;
};

} // namespace

AutoBrowseController::AutoBrowseController(AutoBrowseDB* database, VstSampler* sampler)
    : database(database ? database : AutoBrowseDB::getInstance()), sampler(sampler)
{
    FileNode::collectFileTypes(fileTypes);
    folderValue = new (std::nothrow) UStringValue();
    fileValue = new (std::nothrow) UStringValue();
}

AutoBrowseController::~AutoBrowseController()
{
    // Never destroyed under its worker: stop it, wait for it, drop what it posted.
    cancel();
    waitForScan();
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    if (folderValue)
        folderValue->release();
    if (fileValue)
        fileValue->release();
}

bool AutoBrowseController::startScan()
{
    if (isRunning())
        return false;
    if (worker.joinable())
        worker.join();
    canceled.store(false, std::memory_order_relaxed);
    running.store(true, std::memory_order_release);
    try {
        worker = std::thread([this] {
            FMessage entry("threadEntry");
            notify(entry);
            FMessenger* messenger = FMessenger::getInstance();
            FMessage* finished = messenger ? new (std::nothrow) FMessage("threadFinished") : nullptr;
            if (finished)
                messenger->postMessage(this, finished, false);
            else
                running.store(false, std::memory_order_release);
        });
    } catch (...) {
        running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void AutoBrowseController::waitForScan()
{
    if (worker.joinable())
        worker.join();
}

int32_t AutoBrowseController::notify(FMessage& message)
{
    if (message.isNamed("threadEntry")) {
        if (!gScanning.try_lock()) {
            setFolderInfo("Waiting for another scan to end ...");
            postProgress();
            // Polled rather than a timed lock, so a cancel is seen while waiting.
            while (!gScanning.try_lock()) {
                if (isCanceled())
                    return 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        scan();
        gScanning.unlock();
        return 1;
    }
    if (message.isNamed("scanProgress")) {
        showProgress();
        return 1;
    }
    if (message.isNamed("threadFinished")) {
        waitForScan();
        showProgress();
        running.store(false, std::memory_order_release);
        return 1;
    }
    return CmObject::notify(message);
}

void AutoBrowseController::postProgress()
{
    const int64_t now = nowMs();
    int64_t last = lastPostMs.load(std::memory_order_relaxed);
    if (now - last < kProgressPeriodMs || !lastPostMs.compare_exchange_strong(last, now))
        return;
    if (FMessenger* messenger = FMessenger::getInstance())
        if (FMessage* progress = new (std::nothrow) FMessage("scanProgress"))
            messenger->postMessage(this, progress, true);
}

void AutoBrowseController::showProgress()
{
    std::string folder, file;
    getProgressTexts(folder, file);
    if (folderValue)
        folderValue->setText(folder.c_str());
    if (fileValue)
        fileValue->setText(file.c_str());
}

void AutoBrowseController::addScanFolder(const char* folder, bool stayOnVolume)
{
    if (!folder || !*folder)
        return;
    std::string text(folder);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    scanList.push_back({std::move(text), stayOnVolume});
}

void AutoBrowseController::addAllDrives()
{
    std::vector<platform::MountEntry> table;
    if (!platform::readMountTable(table))
        return;
    for (const platform::MountEntry& mount : platform::visibleMounts(table)) {
        const platform::VolumeKind kind = platform::volumeKindOf(mount);
        if (kind == platform::VolumeKind::Fixed || kind == platform::VolumeKind::CdRom)
            addScanFolder(mount.mountPoint.c_str(), true);
    }
}

void AutoBrowseController::setSpecialFolders(const char* programFiles, const char* system)
{
    std::lock_guard<std::mutex> guard(gSpecialLock);
    gProgramFiles = programFiles ? programFiles : "";
    gSystemFolder = system ? system : "";
}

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
    if (purged.exchange(true))
        return;
    AutoBrowseDB* database = AutoBrowseDB::getInstance();
    ArchiveInfoCache* cache = database ? ArchiveInfoCache::instance() : nullptr;
    if (!cache)
        return;
    purgeStaleArchives(*database, *cache);
    cache->removeReference();
}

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

void AutoBrowseController::setFolderInfo(const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(textLock);
        folderInfo = text;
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

bool AutoBrowseController::kindCodeOfName(const char* name, const std::string& full, int32_t& code, int32_t& kind)
{
    // A registered extension decides the type without the file's content:
    // matched once per extension a scan meets. Others are looked at whole.
    const char* dot = std::strrchr(name, '.');
    if (!dot || !dot[1] || !findFileType(dot + 1))
        return false;
    const std::string extension = dot + 1;
    auto known = kindsByExtension.find(extension);
    if (known == kindsByExtension.end()) {
        FNPath path(full.c_str(), kPathFile);
        int32_t pathKind = -1;
        const int32_t pathCode = kindCodeOf(path, pathKind);
        known = kindsByExtension.emplace(extension, std::make_pair(pathCode, pathKind)).first;
    }
    code = known->second.first;
    kind = known->second.second;
    return true;
}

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

void AutoBrowseController::scan()
{
    filesRead.store(0, std::memory_order_relaxed);
    filesFound.store(0, std::memory_order_relaxed);
    walked.clear();
    kindsByExtension.clear();
    if (!database)
        return;
    setFolderInfo("Updating Tessel database ...");
    database->beginBatch();
    for (const ScanFolder& entry : scanList) {
        if (isCanceled())
            break;
        const platform::PathStamp start = platform::statPath(entry.path.c_str(), true);
        if (start.kind != platform::PathKind::Folder)
            continue;
        FNPath folder(entry.path.c_str(), kPathFolder);
        FolderStack stack(folder);
        int32_t bits = 0;
        const bool whole = scanFolder(entry.path, stack, bits, 1, entry.stayOnVolume ? start.device : 0);
        if (bits != 0) {
            // The folders above hold what this one holds, beside their other sub-folders.
            for (int32_t i = stack.count() - 2; i >= 1; --i)
                if (stack.at(i).path)
                    database->mergeFileTypes(*stack.at(i).path, bits);
        } else if (whole && !isCanceled()) {
            forget(AutoBrowseDB::pathText(folder), true);
        }
    }
    database->endBatch();
    setFolderInfo("");
    setFileInfo("");
}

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
    if (!reader.dir)
        return false; // unreadable: what is known of it stays
    setFolderInfo("Current folder: " + folder);

    FNPath folderPath(folder.c_str(), kPathFolder);
    std::unordered_map<std::string, AutoBrowseDB::ScanRow> rows;
    database->getScanRows(folderPath, rows);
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
        platform::PathStamp stamp = platform::statAt(fd, name, false);
        if (stamp.kind == platform::PathKind::Link)
            stamp = platform::statAt(fd, name, true);
        // Vanished since listed, or a link to nothing.
        if (stamp.kind == platform::PathKind::Missing)
            continue;
        const std::string full = childText(folder, name);
        if (stamp.kind == platform::PathKind::File) {
            int32_t kind = -1;
            int32_t code = 0;
            const bool byName = kindCodeOfName(name, full, code, kind);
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
            auto known = rows.find(AutoBrowseDB::pathText(path));
            if (known != rows.end() && known->second.folder) {
                // A folder of that name was here: its rows go before the file's row is made.
                forget(known->first, true);
                rows.erase(known);
                known = rows.end();
            }
            const bool hasRow = known != rows.end();
            if (hasRow && known->second.stamped && known->second.size == stamp.size &&
                known->second.mtimeNs == stamp.mtimeNs) {
                bits |= code;
                filesFound.fetch_add(1, std::memory_order_relaxed);
                rows.erase(known);
                continue;
            }
            filesRead.fetch_add(1, std::memory_order_relaxed);
            if (!FileNode::checkContent(path))
                continue; // a changed file that no longer passes loses its row below
            setFileInfo(std::string("Found: ") + name);
            const int32_t categ = kind == FileNode::kEffectProgram ? readCategory(full) : -1;
            bits |= code;
            filesFound.fetch_add(1, std::memory_order_relaxed);
            database->putScannedFile(path, hasRow ? known->second.id : 0, categ, stamp.size, stamp.mtimeNs, stack);
            if (known != rows.end())
                rows.erase(known);
        } else if (stamp.kind == platform::PathKind::Folder && depth <= kMaxDepth) {
            if (volume != 0 && stamp.device != volume)
                continue;
            FNPath sub(full.c_str(), kPathFolder);
            const std::string subText = AutoBrowseDB::pathText(sub);
            if (auto known = rows.find(subText); known != rows.end() && !known->second.folder) {
                // A file of that name was here: its row must not become the folder's.
                forget(known->first, false);
                rows.erase(known);
            }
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
    complete = complete && !isCanceled();
    if (complete) {
        for (const auto& [text, row] : rows)
            forget(text, row.folder);
        if (bits != 0)
            database->setFileTypes(folderPath, bits);
    } else if (bits != 0) {
        database->mergeFileTypes(folderPath, bits);
    }
    return complete;
}
