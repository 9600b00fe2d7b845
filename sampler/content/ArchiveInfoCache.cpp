/*
 * Keeps one process-wide list of known content archives, loads it from the object file on first
 * use and writes it back when the last reference goes. Loading cleans the list: files that are
 * gone are reported to the user, entries sharing a path or a guid are thinned out, and paths from
 * the registry are then added. The file system asks this list for a description by path or token
 * and puts newly read ones in. Lookups hand out plain pointers, so a caller adds a reference to
 * keep one.
 */
#include "sampler/content/ArchiveInfoCache.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "framework/persistence/FXmlArchive.h"
#include "sampler/content/ArchiveInfo.h"

namespace {

// Guards only the pointer to the instance. The lists inside have the object's own lock.
std::mutex instanceLock;
std::condition_variable instanceGone;
ArchiveInfoCache* theInstance = nullptr;
std::atomic<ArchiveInfoCache::LocateFunction> locateFunction{nullptr};

bool pathExists(FPath* path)
{
    return path && nativeFileSystem()->exists(path);
}

// Two null paths do not count as equal, so entries without a path are not taken for duplicates of
// each other.
bool samePath(const FPath* a, const FPath* b)
{
    return a && b && a->isEqual(b);
}

} // namespace

void ArchiveInfoCache::setLocateFunction(LocateFunction function)
{
    locateFunction.store(function);
}

ArchiveInfoCache::ArchiveInfoCache()
{
    cached.setOwnership(CmContainer::kOwned);
    missing.setOwnership(CmContainer::kOwned);
}

// The copy gets a fresh mutex and does not become the instance, so destroying it writes no file.
ArchiveInfoCache::ArchiveInfoCache(const ArchiveInfoCache& other) : CmObject(other), cached(other.cached),
                                                                     missing(other.missing)
{
}

ArchiveInfoCache::~ArchiveInfoCache()
{
    bool wasInstance = false;
    {
        std::lock_guard<std::mutex> hold(instanceLock);
        wasInstance = theInstance == this;
    }
    if (!wasInstance)
        return;
    // Saved while theInstance is still set, because a concurrent instance() call then waits
    // instead of loading a file that is half written. Clearing the pointer afterwards releases
    // that waiter.
    save();
    {
        std::lock_guard<std::mutex> hold(instanceLock);
        theInstance = nullptr;
    }
    instanceGone.notify_all();
}

ArchiveInfoCache* ArchiveInfoCache::instance()
{
    std::unique_lock<std::mutex> hold(instanceLock);
    if (theInstance) {
        // A new count of 1 means the count had already fallen to zero and the destructor is
        // running, so this object can't be handed out any more.
        if (theInstance->addReference() > 1)
            return theInstance;
        // Its last reference went on another thread and it is saving itself:
        // the next one must load what it writes.
        instanceGone.wait(hold, [] { return theInstance == nullptr; });
    }
    auto* cache = new (std::nothrow) ArchiveInfoCache();
    if (!cache)
        return nullptr;
    theInstance = cache;
    // Still under instanceLock, so no other caller gets the cache before its list is complete.
    cache->load();
    return cache;
}

bool ArchiveInfoCache::save()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    return saveObjectToFile(kFileName, kDocumentName, cached, false);
}

// Runs in three passes: the walk drops or repairs single entries and notes duplicates, then each
// duplicated path gets one fresh description, then the older holders of a repeated guid go.
// Registry paths come last, so they are checked against the thinned list. The mutex is recursive
// because find() and addOrReplace() take it again from here.
void ArchiveInfoCache::load()
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (loadObjectFromFile(kFileName, kDocumentName, cached)) {
        cached.setOwnership(CmContainer::kOwned);
        // Drop whatever the file held that is no description.
        for (int32_t i = cached.count() - 1; i >= 0; --i)
            if (!cmCast<ArchiveInfo>(cached.at(i)))
                cached.removeAt(i);

        std::vector<FPath*> seenPaths;       // not held: their descriptions stay in the list
        std::vector<FPath*> duplicatePaths;  // held
        std::vector<FUID> seenIds;
        std::vector<ArchiveInfo*> duplicateIds;
        bool dontAskAgain = false;

        // The walk uses its own array because entries are removed from the list on the way, which
        // would shift the indexes.
        std::vector<ArchiveInfo*> walk;
        for (int32_t i = 0; i < cached.count(); ++i)
            walk.push_back(static_cast<ArchiveInfo*>(cached.at(i)));
        for (ArchiveInfo* info : walk) {
            FPath* path = info->getPath();
            if (!path)
                continue;
            if (!pathExists(path)) {
                bool found = false;
                bool removeAsked = false;
                if (!dontAskAgain) {
                    FString full;
                    path->getFullPath(full);
                    std::string message = "The following located content file could not be found!\n\"";
                    message += full.text();
                    message += "\"";
                    // The answer is the button's position: 1 retry, 2 locate, 3 remove. Once
                    // dontAskAgain is set, later missing entries get no question and simply stay
                    // listed as missing.
                    const int32_t answer =
                        showQuestionAlert(message.c_str(), "Retry", "Locate content", "Remove path", &dontAskAgain);
                    if (answer == 1) {
                        found = pathExists(path);
                    } else if (answer == 2) {
                        if (LocateFunction locate = locateFunction.load()) {
                            std::string title = std::string("Locate \"") + path->getName().text() + "\"";
                            if (FPath* chosen = locate(title.c_str())) {
                                info->setPath(chosen);
                                chosen->removeReference();
                                // Read again, since the duplicate checks below must compare the
                                // newly chosen place.
                                path = info->getPath();
                                found = true;
                            }
                        }
                    } else if (answer == 3) {
                        removeAsked = true;
                    }
                }
                if (!found) {
                    // The owning list takes over a reference on append, so one is added here. It
                    // also keeps the description alive when it leaves the other list.
                    info->addReference();
                    missing.append(info);
                    // Only the user's "Remove path" forgets an archive: a
                    // drive that is not there today must not lose the entry.
                    if (removeAsked) {
                        cached.remove(info);
                        continue;
                    }
                }
            }
            if (std::any_of(seenPaths.begin(), seenPaths.end(), [&](FPath* p) { return samePath(p, path); })) {
                if (std::none_of(duplicatePaths.begin(), duplicatePaths.end(),
                                 [&](FPath* p) { return samePath(p, path); })) {
                    // Removing the description may release the path it holds, and the path is
                    // needed after the walk.
                    path->addReference();
                    duplicatePaths.push_back(path);
                }
                cached.remove(info);
                continue;
            }
            seenPaths.push_back(path);
            // Descriptions never read from their archive all share the null
            // id; they are different archives and all stay.
            if (!info->getGuid().isValid())
                continue;
            if (std::find(seenIds.begin(), seenIds.end(), info->getGuid()) != seenIds.end()) {
                // The later entry wins. With entries 1, 2 and 3 sharing a guid, entry 2 marks 1
                // and entry 3 marks 2, so only 3 remains.
                for (int32_t i = 0; i < cached.count(); ++i) {
                    auto* earlier = static_cast<ArchiveInfo*>(cached.at(i));
                    if (earlier != info && earlier->getPath() && earlier->getGuid() == info->getGuid() &&
                        std::find(duplicateIds.begin(), duplicateIds.end(), earlier) == duplicateIds.end()) {
                        duplicateIds.push_back(earlier);
                        break;
                    }
                }
            } else {
                seenIds.push_back(info->getGuid());
            }
        }
        for (FPath* path : duplicatePaths) {
            for (int32_t i = 0; i < cached.count(); ++i) {
                auto* info = static_cast<ArchiveInfo*>(cached.at(i));
                if (samePath(info->getPath(), path)) {
                    // addOrReplace() below removes this description, so it must leave duplicateIds
                    // first or the last loop would use a dead pointer.
                    std::erase(duplicateIds, info);
                    break;
                }
            }
            FPath* fresh = static_cast<FPath*>(path->clone());
            // Carries nothing but the path. It can't be told which duplicate was right, so the
            // details are read from the archive when it is mounted.
            auto* replacement = new ArchiveInfo(fresh);
            if (fresh)
                fresh->removeReference();
            addOrReplace(replacement);
            replacement->removeReference();
            path->removeReference();
        }
        for (ArchiveInfo* info : duplicateIds)
            cached.remove(info);
    } else {
        // Nothing usable was loaded, so the registry alone fills the list.
        cached.removeAll();
        cached.setOwnership(CmContainer::kOwned);
    }
    scanRegistry();
}

void ArchiveInfoCache::scanRegistry()
{
    FNPath key(kRegistryKey, kPathFolder);
    FNPath entry;
    for (uint32_t i = 0; FRegistry::enumRegistryKey(entry, 0, &key, i, true); ++i) {
        char text[4096] = {};
        // One byte less than the buffer, which is zero-filled, so the text stays terminated.
        const uint32_t got = FRegistry::readRegistryValue(0, &entry, text, sizeof text - 1, kRegistryString);
        if (got == 0 || text[0] == 0)
            continue;
        auto* path = new FNPath(text, kPathFile);
        if (find(path)) {
            path->removeReference();
            continue;
        }
        // The description holds the path itself. The local reference is dropped at the end of the
        // loop.
        auto* info = new ArchiveInfo(path);
        if (pathExists(path)) {
            addOrReplace(info);
            info->removeReference();
        } else {
            // Hands over the reference from new. The entry is not added to the saved list, so the
            // registry path is tested again on the next load.
            missing.append(info);
        }
        path->removeReference();
    }
}

ArchiveInfo* ArchiveInfoCache::find(const FPath* path)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    for (int32_t i = 0; i < cached.count(); ++i) {
        auto* info = static_cast<ArchiveInfo*>(cached.at(i));
        if (samePath(info->getPath(), path))
            return info;
    }
    return nullptr;
}

ArchiveInfo* ArchiveInfoCache::findByToken(const char* token)
{
    if (isEmptyText(token))
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock);
    FString text;
    for (int32_t i = 0; i < cached.count(); ++i) {
        auto* info = static_cast<ArchiveInfo*>(cached.at(i));
        info->getGuidText(text, false);
        if (text.compare(token) == 0)
            return info;
    }
    return nullptr;
}

// A replaced description loses its position: the new one goes to the end. Passing the object
// already listed for its path changes nothing.
void ArchiveInfoCache::addOrReplace(ArchiveInfo* info)
{
    if (!info || !info->getPath())
        return;
    std::lock_guard<std::recursive_mutex> hold(lock);
    for (int32_t i = 0; i < cached.count(); ++i) {
        auto* old = static_cast<ArchiveInfo*>(cached.at(i));
        if (samePath(old->getPath(), info->getPath())) {
            if (old == info)
                return;
            cached.removeAt(i);
            break;
        }
    }
    info->addReference();
    cached.append(info);
}

bool ArchiveInfoCache::removeByPath(const FPath* path)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    for (int32_t i = 0; i < cached.count(); ++i)
        if (samePath(static_cast<ArchiveInfo*>(cached.at(i))->getPath(), path))
            return cached.removeAt(i);
    return false;
}

void ArchiveInfoCache::copyDescriptions(CmContainer& list)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    list.addAllFrom(cached);
}

int32_t ArchiveInfoCache::collectPaths(CmContainer& list)
{
    std::lock_guard<std::recursive_mutex> hold(lock);
    for (int32_t i = 0; i < cached.count(); ++i)
        if (FPath* path = static_cast<ArchiveInfo*>(cached.at(i))->getPath())
            list.add(path);
    // Counts the whole list, including what the caller had in it before.
    return list.count();
}
