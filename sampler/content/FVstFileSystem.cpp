#include "sampler/content/FVstFileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "framework/core/CmContainer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileSystem.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FResourceArchive.h"
#include "framework/persistence/UProgressHook.h"
#include "platform/Text.h"
#include "sampler/content/ArchiveInfo.h"
#include "sampler/content/ArchiveInfoCache.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"

namespace {

std::atomic<FVstFileSystem*> fileSystemInstance{nullptr};
// Backs the pointer given by getLastArchiveBuildReport(), which therefore holds only until the
// next report. Empty before the first one.
std::string lastReport;

std::string fullText(const FPath* path)
{
    FString text;
    if (path)
        path->getFullPath(text);
    return text.text();
}

// Logs the entries whose source file went missing while an archive is built.
class ArchiveBuildLog : public FResourceArchiveFilter
{
public:
    // Borrows the path, so the archive must outlive this object.
    explicit ArchiveBuildLog(FPath* archivePath) : archivePath(archivePath) {}
    ~ArchiveBuildLog() override
    {
        if (log)
            nativeFileSystem()->closeStream(log);
    }
    bool acceptSource(FPath*) override { return true; }
    void beforeWrite(FResourceArchive*, FResourceEntry*, UProgressHook*) override {}
    void onDataMissing(FResourceArchive*, FResourceEntry* entry, bool* stop) override
    {
        // The build goes on with the remaining entries, so one run lists all missing files it
        // meets.
        if (stop)
            *stop = false;
        ++missingCount;
        // The log file is created at the first missing entry, so a complete build leaves none. It
        // is tried once: after a failure the entries are still counted but not written. An archive
        // "Drums.kvb" logs to "Drums.kvb.log".
        if (!log && !logTried) {
            logTried = true;
            // The stream keeps a reference on its path.
            releaseObjectPointer logPath(new (std::nothrow) FNPath((fullText(archivePath) + ".log").c_str(), kPathFile));
            if (logPath.get())
                log = nativeFileSystem()->createStream(static_cast<FNPath*>(logPath.get()), kOpenWrite, nullptr);
        }
        if (!log || !entry)
            return;
        std::string line = "File missing: ";
        if (FPath* inside = entry->makeArchivePath()) {
            line += fullText(inside);
            inside->removeReference();
        }
        line += "\r\n- should be at ";
        if (FNPath* source = entry->getCachePath())
            line += fullText(source);
        line += "\r\n";
        log->write(line.data(), int64_t(line.size()));
    }
    bool hasLog() const { return log != nullptr; }
    int32_t getMissingCount() const { return missingCount; }

private:
    FPath* archivePath;
    FStream* log = nullptr;
    bool logTried = false;
    int32_t missingCount = 0;
};

void report(const char* text)
{
    lastReport = text;
    showQuestionAlert(text, "OK", nullptr);
}

} // namespace

const char* getLastArchiveBuildReport()
{
    return lastReport.c_str();
}

// ---- ArchiveEntry ----

ArchiveEntry::ArchiveEntry(FResourceArchive* archive, const char* name, bool created, ArchiveInfo* info)
    : archive(archive), name(name), created(created), info(info)
{
    // Takes over the caller's reference on the archive but adds its own on the description, so
    // mountArchive() releases only the latter.
    if (info)
        info->addReference();
}

ArchiveEntry::~ArchiveEntry()
{
    if (archive) {
        // Closed here even if someone still holds the archive from findArchive(); that holder is
        // left with a closed one.
        archive->close();
        archive->removeReference();
    }
    if (info)
        info->removeReference();
}

// ---- VstArchiveStream ----

VstArchiveStream::VstArchiveStream(VstFileStream* owner, FStream* stream, ArchiveEntry* entry)
    : owner(owner), stream(stream), entry(entry)
{
    // The reference keeps the archive open until this stream is gone, even after an unmount. The
    // count makes buildArchive() refuse and isIdle() answer false meanwhile.
    entry->addReference();
    entry->streamOpened();
}

VstArchiveStream::~VstArchiveStream()
{
    {
        // The mutex belongs to the entry, so the inner block must unlock it before the reference
        // is dropped, which may destroy the entry.
        std::lock_guard<std::mutex> hold(entry->getStreamLock());
        entry->getArchive()->closeStream(stream);
    }
    entry->streamClosed();
    entry->removeReference();
}

int64_t VstArchiveStream::getSize()
{
    const int64_t position = stream->tell();
    // Measures by seeking to the end (mode 2), then returns to the old position (mode 0). At
    // position 10 of a 100-byte stream it answers 100 and leaves the position at 10.
    const int64_t size = stream->seek(0, 2);
    stream->seek(position, 0);
    return size;
}

int64_t VstArchiveStream::tell()
{
    return stream->tell();
}

void VstArchiveStream::rewind()
{
    stream->rewind();
}

int64_t VstArchiveStream::seek(int64_t offset, int32_t mode)
{
    return stream->seek(offset, mode);
}

int64_t VstArchiveStream::write(const void* data, int64_t count)
{
    return stream->write(data, count);
}

int64_t VstArchiveStream::read(void* data, int64_t count)
{
    return stream->read(data, count);
}

bool VstArchiveStream::copyFrom(VstFileStream& source, UProgressHook* progress)
{
    // A source that is not open yet is opened for reading and stays open afterwards.
    if (!owner || (!source.isOpen() && !source.open(kVstStreamRead)))
        return false;
    char block[IVstFileSystem::kCopyBlock];
    uint32_t total = 0;
    for (;;) {
        const int64_t got = source.read(block, IVstFileSystem::kCopyBlock);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        const int64_t put = stream->write(block, got);
        total += uint32_t(put > 0 ? put : 0);
        if (progress) {
            // Progress is the number of bytes written so far, not a percentage. A cancel is
            // noticed after the block is written, so the target keeps the part copied up to then.
            progress->setProgress(int32_t(total));
            if (progress->isCanceled())
                return false;
        }
        // Covers a full target as well as a negative result from a failed write.
        if (put < got)
            return false;
    }
}

// ---- FVstFileSystem ----

FVstFileSystem::FVstFileSystem() = default;

FVstFileSystem::~FVstFileSystem()
{
    // Listeners still find the file system to remove themselves from.
    FMessage killed(kKilledMessage);
    // Sent before the lock is taken: a listener that answers with removeListener() locks the same
    // mutex, which is not recursive.
    sendToListeners(killed);
    FVstFileSystem* self = this;
    // Clears the global pointer only if it still names this object, so a successor set in the
    // meantime stays in place.
    fileSystemInstance.compare_exchange_strong(self, nullptr);
    std::vector<ArchiveEntry*> ended;
    {
        std::lock_guard<std::mutex> hold(lock);
        // The entries are moved out and released after unlocking, because their destructors may
        // close archives.
        ended.swap(mounts);
        listeners.clear();
        for (FPath* path : failed)
            path->removeReference();
        failed.clear();
    }
    for (ArchiveEntry* entry : ended)
        entry->removeReference();
}

FVstFileSystem* FVstFileSystem::instance()
{
    return fileSystemInstance.load();
}

void FVstFileSystem::setInstance(FVstFileSystem* fileSystem)
{
    fileSystemInstance.store(fileSystem);
}

void FVstFileSystem::addListener(CmObject* listener)
{
    std::lock_guard<std::mutex> hold(lock);
    // Listeners are not referenced, so each must remove itself before it goes. Adding one twice
    // still delivers a message once.
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void FVstFileSystem::removeListener(CmObject* listener)
{
    std::lock_guard<std::mutex> hold(lock);
    std::erase(listeners, listener);
}

void FVstFileSystem::sendToListeners(FMessage& message)
{
    // Works on a copy so that receivers may add or remove listeners while being notified. One
    // added during the round does not get the current message.
    std::vector<CmObject*> receivers;
    {
        std::lock_guard<std::mutex> hold(lock);
        receivers = listeners;
    }
    for (CmObject* listener : receivers) {
        // A listener may have removed itself during an earlier delivery.
        {
            std::lock_guard<std::mutex> hold(lock);
            if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
                continue;
        }
        listener->notify(message);
    }
}

void FVstFileSystem::announce(const char* token, ArchiveInfo* info, bool mounted, bool created)
{
    FMessage message(kChangedMessage);
    message.setStringAttribute("token", token);
    // May be null: an archive mounted without a description and every unmount by buildArchive()
    // send none.
    message.setObjectAttribute("info", info, false);
    message.setIntAttribute("mounted", mounted ? 1 : 0);
    message.setIntAttribute("created", created ? 1 : 0);
    if (!mounted && !created)
        message.setIntAttribute("mount failed", 1);
    sendToListeners(message);
}

// Only a path the cache knows with a valid guid is announced, since the message names the archive
// by its token. Other failures show only in the result of mountArchive().
void FVstFileSystem::announceMountFailure(FPath* path)
{
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    if (!cache)
        return;
    ArchiveInfo* info = cache->find(path);
    if (info && info->getGuid().isValid()) {
        // find() adds no reference, and a listener may change the cache during the announcement.
        info->addReference();
        FString token;
        info->getGuidText(token, false);
        announce(token.text(), info, false, false);
        info->removeReference();
    }
    cache->removeReference();
}

// The name is written only when the path is mounted, so a caller's text survives a miss.
bool FVstFileSystem::isMountedPath(FPath* path, FString* name)
{
    std::lock_guard<std::mutex> hold(lock);
    for (ArchiveEntry* entry : mounts) {
        FPath* mountedPath = entry->getArchive()->getPath();
        if (mountedPath && path && mountedPath->isEqual(path)) {
            if (name)
                name->assignString(entry->getName());
            return true;
        }
    }
    return false;
}

// The caller must hold the lock, since the mounts are read here without taking it. If "drums" is
// taken the result is "drums(1)", then "drums(2)"; an empty wish gives "arch1". The search ends
// because the mounts are finite.
void FVstFileSystem::makeUniqueName(FString& name)
{
    auto taken = [this](const std::string& candidate) {
        return std::any_of(mounts.begin(), mounts.end(),
                           [&](ArchiveEntry* entry) { return entry->getName().compare(candidate.c_str()) == 0; });
    };
    const std::string wished = name.text();
    if (!wished.empty() && !taken(wished))
        return;
    for (int32_t n = 1;; ++n) {
        const std::string candidate =
            wished.empty() ? "arch" + std::to_string(n) : wished + "(" + std::to_string(n) + ")";
        if (!taken(candidate)) {
            name.assign(candidate.c_str());
            return;
        }
    }
}

// The name goes in as a wish, used only for a new archive, and comes out as the name the archive
// was mounted under. It is left alone on failure.
bool FVstFileSystem::mountArchive(FPath* path, FString& name, bool create)
{
    if (!path)
        return false;
    FString mountedName;
    // Mounting the same file again just answers its current name. Creating over a mounted archive
    // is refused.
    if (isMountedPath(path, &mountedName)) {
        if (create)
            return false;
        name.assignString(mountedName);
        return true;
    }
    {
        // Paths whose description could not be read are not tried again while this file system
        // lives. An archive that failed to open is not in this list and may be tried later.
        std::lock_guard<std::mutex> hold(lock);
        if (std::any_of(failed.begin(), failed.end(), [&](FPath* p) { return p->isEqual(path); }))
            return false;
    }

    auto* archive = new (std::nothrow) FResourceArchive(path);
    if (!archive)
        return false;
    bool opened;
    if (create) {
        opened = archive->create(0, nullptr);
    } else {
        archive->setFlags(kArchiveSharedCache | kArchiveOwnHandles);
        opened = archive->open();
    }
    if (!opened) {
        archive->removeReference();
        announceMountFailure(path);
        return false;
    }
    if (!create)
        archive->mountOverlayFolder(true);

    ArchiveInfo* info = nullptr;
    if (!create && (flags & kReadDescriptions) != 0) {
        ArchiveInfoCache* cache = ArchiveInfoCache::instance();
        if (ArchiveInfo* known = cache ? cache->find(path) : nullptr) {
            CmTime fileTime;
            nativeFileSystem()->getFileTime(path, &fileTime, nullptr);
            // The cached description serves only if it is complete and not older than the file.
            // Read at second 1000, it is reused for a file time of 1000 and read anew for 1001.
            if (known->isValid() &&
                uint32_t(known->getModifiedTime().getSeconds()) >= uint32_t(fileTime.getSeconds())) {
                info = known;
                info->addReference();
            }
        }
        if (!info)
            info = readArchiveDescription(*archive);
        if (!info) {
            {
                std::lock_guard<std::mutex> hold(lock);
                // A clone, because the caller's path may go away while the list stays.
                if (CmObject* copy = path->clone())
                    failed.push_back(static_cast<FPath*>(copy));
            }
            archive->close();
            archive->removeReference();
            announceMountFailure(path);
            if (cache)
                cache->removeReference();
            return false;
        }
        // A copy: the caller's path object may not outlive the mount.
        if (auto* copy = static_cast<FPath*>(path->clone())) {
            info->setPath(copy);
            copy->removeReference();
        }
        FString braced;
        // The braced guid names the archive's own cache folder under the user data, so archives
        // with different guids do not share one.
        info->getGuidText(braced, true);
        auto* images = new FNPath(braced.text(), kFolderUserData, kPathFolder, "Images", true);
        archive->setCacheFolder(images);
        images->removeReference();
        if (cache) {
            // Must follow setPath(): the cache ignores a description without a path and replaces
            // older ones by path.
            cache->addOrReplace(info);
            cache->removeReference();
        }
    }

    FString wished;
    if (info)
        info->getGuidText(wished, false);
    else if (create && !name.isEmpty())
        wished.assignString(name);
    else
        path->getNameWithoutExtension(wished);

    {
        // The name is chosen and the entry added under one lock, so no other thread can take the
        // name in between.
        std::lock_guard<std::mutex> hold(lock);
        makeUniqueName(wished);
        mounts.push_back(new ArchiveEntry(archive, wished.text(), create, info));
    }
    name.assignString(wished);
    // After unlocking, so that a listener can already look the mount up.
    announce(wished.text(), info, true, create);
    if (info)
        info->removeReference();
    return true;
}

// Ends a mount. An archive mounted for creation is written first; one that was opened for reading
// is only unmounted.
bool FVstFileSystem::buildArchive(const char* name, bool reportResult, bool progress)
{
    ArchiveEntry* entry = findEntry(name);
    if (!entry)
        return false;
    // An open stream still works on the archive, so the caller has to close it and call again.
    if (entry->getOpenStreams() != 0) {
        entry->removeReference();
        return false;
    }
    bool built = true;
    if (entry->isCreated()) {
        FResourceArchive* archive = entry->getArchive();
        ArchiveBuildLog log(archive->getPath());
        // The filter is an object on this stack frame, so it must be taken off again before the
        // block ends.
        archive->setFilter(&log);
        // Headless there is no progress dialog; the hook still lets a cancel through.
        UProgressHook monitor;
        monitor.setText("Building Archive...");
        built = archive->rebuild(0, nullptr, progress ? &monitor : nullptr);
        archive->setFilter(nullptr);
        if (reportResult) {
            if (monitor.isCanceled()) {
                report("Archive Export canceled on user request!");
            } else if (built && log.getMissingCount() < 1) {
                // Missing source files do not fail the build by themselves. If rebuild() succeeds
                // with two files missing, the report says incomplete, yet the archive is unmounted
                // and the result is true.
                report("Archive Export successfully!");
            } else {
                std::string text = "Archive Export incomplete!";
                if (log.hasLog())
                    text += " A LOG File was created.";
                report(text.c_str());
            }
        }
    }
    // After a failed or cancelled build the archive stays mounted, so the export can be tried
    // again.
    if (!built) {
        entry->removeReference();
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        // Searched again because another thread may have unmounted the entry during the build. The
        // list's reference goes here; the one from findEntry() still keeps the entry alive.
        auto found = std::find(mounts.begin(), mounts.end(), entry);
        if (found != mounts.end()) {
            mounts.erase(found);
            entry->removeReference();
        }
    }
    // Copied out first, since the next release may destroy the entry and close the archive.
    const bool created = entry->isCreated();
    const std::string token = entry->getName().text();
    entry->removeReference();
    announce(token.c_str(), nullptr, false, created);
    return true;
}

void FVstFileSystem::mountAll()
{
    if (allMounted)
        return;
    ArchiveInfoCache* cache = ArchiveInfoCache::instance();
    if (!cache)
        return;
    // The paths are collected first because mountArchive() replaces descriptions in the cache,
    // which would disturb a walk over the cache itself.
    CmLinkedList paths;
    paths.setOwnership(CmContainer::kShared);
    cache->collectPaths(paths);
    for (int32_t i = 0; i < paths.count(); ++i) {
        FString scratch;
        // Results are ignored, so one bad archive does not keep the others from being mounted.
        mountArchive(static_cast<FPath*>(paths.at(i)), scratch, false);
    }
    // Set once for good: a later call does nothing, even if the cache has learnt more archives.
    // Without a cache the flag stays clear and the next call tries again.
    allMounted = true;
    cache->removeReference();
}

// The reference added under the lock keeps the entry alive if it is unmounted right after. Every
// caller must release it.
ArchiveEntry* FVstFileSystem::findEntry(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    for (ArchiveEntry* entry : mounts)
        if (entry->getName().compare(name) == 0) {
            entry->addReference();
            return entry;
        }
    return nullptr;
}

FResourceArchive* FVstFileSystem::findArchive(const char* name)
{
    ArchiveEntry* entry = findEntry(name);
    if (!entry)
        return nullptr;
    FResourceArchive* archive = entry->getArchive();
    // Added before the entry is released, because the entry may hold the last reference.
    archive->addReference();
    entry->removeReference();
    return archive;
}

ArchiveInfo* FVstFileSystem::findArchiveInfo(const char* name)
{
    ArchiveEntry* entry = findEntry(name);
    if (!entry)
        return nullptr;
    ArchiveInfo* info = entry->getInfo();
    if (info)
        info->addReference();
    entry->removeReference();
    return info;
}

// Compares the object itself, not its path.
bool FVstFileSystem::getMountName(const FResourceArchive* archive, FString& out)
{
    std::lock_guard<std::mutex> hold(lock);
    for (ArchiveEntry* entry : mounts)
        if (entry->getArchive() == archive) {
            out.assignString(entry->getName());
            return true;
        }
    return false;
}

bool FVstFileSystem::isIdle(const char* name)
{
    ArchiveEntry* entry = findEntry(name);
    // A name that is not mounted counts as idle, since nothing can be open in it.
    if (!entry)
        return true;
    const bool idle = entry->getOpenStreams() == 0;
    entry->removeReference();
    return idle;
}

int32_t FVstFileSystem::collectArchiveInfos(CmContainer& list)
{
    std::lock_guard<std::mutex> hold(lock);
    // Mounts without a description are left out, so the number may be smaller than countMounts().
    for (ArchiveEntry* entry : mounts)
        if (ArchiveInfo* info = entry->getInfo())
            list.add(info);
    return list.count();
}

int32_t FVstFileSystem::countMounts()
{
    std::lock_guard<std::mutex> hold(lock);
    return int32_t(mounts.size());
}

// The inner path gets one leading slash and loses a trailing one: "Kits/Rock/" becomes
// "/Kits/Rock". An empty path becomes "/", which is kept as the root. Both outputs are untouched
// when the path is no archive address.
bool FVstFileSystem::splitArchiveUrl(const VstPath& path, FString& token, FString& inner)
{
    char scheme[VstPath::kTextSize];
    if (!path.isUrl() || !path.getScheme(scheme) || std::strcmp(scheme, "archive") != 0)
        return false;
    char text[VstPath::kTextSize];
    path.getHost(text);
    token.assign(text);
    path.getUrlPath(text);
    std::string innerText = std::string("/") + text;
    if (innerText.size() > 1 && innerText.back() == '/')
        innerText.pop_back();
    inner.assign(innerText.c_str());
    return true;
}

bool FVstFileSystem::exists(const VstPath& path)
{
    FString token, inner;
    if (!splitArchiveUrl(path, token, inner))
        return IVstFileSystem::exists(path);
    ArchiveEntry* entry = findEntry(token.text());
    if (!entry)
        return false;
    FPath innerPath(inner.text(), kPathFile);
    bool found;
    {
        // Uses of the archive's directory are serialised per entry, so work on one archive does
        // not block another.
        std::lock_guard<std::mutex> hold(entry->getStreamLock());
        found = entry->getArchive()->exists(&innerPath);
    }
    entry->removeReference();
    return found;
}

bool FVstFileSystem::createFolder(const VstPath& path)
{
    FString token, inner;
    if (!splitArchiveUrl(path, token, inner))
        return IVstFileSystem::createFolder(path);
    // Folders of an archive come into being with the entries written into them.
    ArchiveEntry* entry = findEntry(token.text());
    if (!entry)
        return false;
    entry->removeReference();
    return true;
}

void FVstFileSystem::getPathText(char* buffer, const VstPath& path)
{
    if (!buffer)
        return;
    FString token, inner;
    if (!splitArchiveUrl(path, token, inner)) {
        IVstFileSystem::getPathText(buffer, path);
        return;
    }
    std::string shortName;
    if (ArchiveInfo* info = findArchiveInfo(token.text())) {
        shortName = info->getShortName().text();
        info->removeReference();
    } else if (ArchiveInfoCache* cache = ArchiveInfoCache::instance()) {
        if (ArchiveInfo* known = cache->findByToken(token.text()))
            shortName = known->getShortName().text();
        cache->removeReference();
    }
    if (shortName.empty())
        shortName = "???";
    // The inner path already starts with the separator.
    const std::string text = shortName + inner.text();
    platform::copyUtf8Field(buffer, size_t(VstPath::kTextSize), text);
}

bool FVstFileSystem::copyFile(const VstPath& source, const VstPath& target, int32_t copyFlags,
                              UProgressHook* progress)
{
    if (!source.isUrl() && !target.isUrl())
        return IVstFileSystem::copyFile(source, target, copyFlags, progress);
    FString token, inner;
    // With bit 0 set, a native file is registered as the entry's source instead of being copied
    // now. It must still be there when buildArchive() runs, or it ends up in the log as missing.
    // If the archive is not mounted, the code falls through to the stream copy.
    if ((copyFlags & 1) != 0 && !source.isUrl() && splitArchiveUrl(target, token, inner)) {
        if (ArchiveEntry* entry = findEntry(token.text())) {
            FPath innerPath(inner.text(), kPathFile);
            // The entry keeps the source path for as long as the archive lives.
            releaseObjectPointer sourcePath(new (std::nothrow) FNPath(source.getTextPointer(), kPathFile));
            bool taken = false;
            if (sourcePath.get()) {
                std::lock_guard<std::mutex> hold(entry->getStreamLock());
                taken = entry->getArchive()->setCacheFile(&innerPath, static_cast<FNPath*>(sourcePath.get()));
            }
            entry->removeReference();
            return taken;
        }
    }
    // Copies go into archives, not out of them: the source's stream would
    // have to copy itself, and neither archive nor native streams do.
    if (source.isUrl()) {
        VstFileStream in(&source);
        VstFileStream out(&target);
        return in.copyToStream(out, progress);
    }
    VstFileStream in(&source);
    VstFileStream out(&target);
    return out.copyFromStream(in, progress);
}

// The result is null when the archive is not mounted or the entry can be neither opened nor
// created.
IVstFileStream* FVstFileSystem::openStream(VstFileStream& stream, int32_t mode)
{
    FString token, inner;
    if (!splitArchiveUrl(stream.getPath(), token, inner))
        return IVstFileSystem::openStream(stream, mode);
    ArchiveEntry* entry = findEntry(token.text());
    if (!entry)
        return nullptr;
    FPath innerPath(inner.text(), kPathFile);
    FStream* opened;
    {
        std::lock_guard<std::mutex> hold(entry->getStreamLock());
        FResourceArchive* archive = entry->getArchive();
        // Any mode with the write bit opens for reading and writing.
        const int32_t archiveMode = (mode & kVstStreamWrite) != 0 ? kOpenReadWriteShared : kOpenReadShared;
        opened = archive->openStream(&innerPath, archiveMode, nullptr);
        // Only a mode whose low two bits are exactly the write mode creates an entry that does not
        // exist. With another bit set there, a missing entry stays an error.
        if (!opened && (mode & 0x03) == kVstStreamWrite)
            opened = archive->createStream(&innerPath, kOpenReadWriteShared, nullptr);
    }
    IVstFileStream* result = nullptr;
    if (opened)
        result = new VstArchiveStream(&stream, opened, entry);
    entry->removeReference();
    return result;
}

// Collects paths relative to the root without a leading slash, such as "Kits/a.fxp". A folder's
// files come before those of its subfolders, and the subfolder found last is walked first.
void FVstFileSystem::listFiles(FResourceArchive& archive, std::vector<std::string>& files)
{
    // Walked with a list of its own, not by recursion: an archive's folder
    // depth is whatever its directory says.
    std::vector<std::pair<FFileArchiveNode*, std::string>> pending;
    if (FFileArchiveNode* root = archive.getRoot())
        pending.emplace_back(root, "");
    while (!pending.empty()) {
        // Copied, not referenced, because pop_back() destroys the element.
        auto [node, prefix] = pending.back();
        pending.pop_back();
        for (FFileArchiveNode* child : node->getChildren()) {
            // A removed folder is skipped together with everything below it.
            if (!child || child->isRemoved())
                continue;
            FString name;
            child->getName(name);
            std::string path = prefix.empty() ? name.text() : prefix + "/" + name.text();
            if (child->isFolder())
                pending.emplace_back(child, path);
            else
                files.push_back(path);
        }
    }
}

bool FVstFileSystem::isProgramFile(const std::string& path)
{
    // Tests the text from the last dot on, ignoring case: "a.FXP" matches, while "a.fxp.bak" and a
    // bare "fxp" do not.
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && strcasecmp(path.c_str() + dot, ".fxp") == 0;
}

// Adds the category of each readable program file to the description. An archive that is not
// mounted adds nothing.
void FVstFileSystem::collectProgramCategories(const char* token, ArchiveInfo& info)
{
    ArchiveEntry* entry = findEntry(token);
    if (!entry)
        return;
    std::vector<std::string> files;
    {
        // Held only while the names are listed. Opening a program through openStream() takes this
        // lock again, and it is not recursive.
        std::lock_guard<std::mutex> hold(entry->getStreamLock());
        listFiles(*entry->getArchive(), files);
    }
    entry->removeReference();
    for (const std::string& file : files) {
        if (!isProgramFile(file))
            continue;
        const std::string url = std::string("archive://") + token + "/" + file;
        // An address that would fill the whole path buffer leaves no room for the terminator, so
        // the file is skipped rather than read under a cut-off name.
        if (url.size() >= size_t(VstPath::kTextSize))
            continue;
        VstUrl program(url.c_str());
        VsPatchCategory category;
        if (readProgramCategory(program, category))
            info.addCategory(category);
    }
}
