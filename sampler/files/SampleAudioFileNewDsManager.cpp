/*
 * Builds and tears down the page cache and its scheduler, and hands out streaming files placed by
 * the disk they lie on. configure, which openFile runs on demand, turns megabytes into page
 * limits, starts the scheduler and preloads the files already open. shutdown undoes this but
 * leaves the files and their ids registered, so a later configure can take them up again. One lock
 * guards the registry and the disk maps; readers of the cache do not take it, so the cache pointer
 * is atomic and an old cache is retired through CacheReadEpoch. Load state, prefetch budget and
 * overload reports are kept apart from that lock.
 */
#include "sampler/files/SampleAudioFileNewDsManager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/MemoryStatus.h"
#include "sampler/files/OptFactory.h"
#include "sampler/files/StreamingFileHandles.h"
#include "sampler/files/StreamingScheduler.h"
#include "sampler/files/VstPlatformHelpers.h"

using Manager = SampleAudioFileNewDs::Manager;

// configure picks a slot with a size or falls back to slot 0, and pagesFor divides by the size of
// the slot picked, so slot 0 must keep a size above 0.
const Manager::PageSizeSlot Manager::kPageSizes[kPageSizeSlots] = {
    {16384, "16kB"}, {0, ""}, {0, ""}, {0, ""}, {0, ""}};

namespace {

// Holders of the instance lock. Page reads pause on the step from 0 to 1 and resume on the step
// from 1 to 0, so overlapping loads share one pause.
std::atomic<int32_t> instanceTokens{0};

void releaseRetiredCache(void* cache)
{
    // A stream that holds a page of the old cache lets it go at its next
    // read; until then the cache waits for a later collection.
    if (static_cast<CacheRS*>(static_cast<synthcommon::Cache::ICache*>(cache))->getReaderPinCount() > 0) {
        CacheReadEpoch::retire(cache, releaseRetiredCache);
        return;
    }
    static_cast<synthcommon::Cache::ICache*>(cache)->release();
}

// The whole disk that holds a device (its partitions share one key), as
// "major:minor"; the device itself when the system does not tell.
std::string physicalDeviceKey(dev_t device)
{
    char name[64];
    std::snprintf(name, sizeof name, "%u:%u", major(device), minor(device));
    char sysPath[128];
    std::snprintf(sysPath, sizeof sysPath, "/sys/dev/block/%s", name);
    char resolved[PATH_MAX];
    if (!realpath(sysPath, resolved))
        return name;
    std::string folder(resolved);
    // In /sys a partition's folder holds a file named "partition" and lies inside the folder of
    // its disk. For 8:1 the link may resolve to a path ending in sda/sda1; the dev file one level
    // up then gives 8:0, the same key as for 8:2.
    if (access((folder + "/partition").c_str(), F_OK) == 0) {
        std::ifstream parent(folder.substr(0, folder.rfind('/')) + "/dev");
        std::string disk;
        if (parent >> disk)
            return disk;
    }
    return name;
}

} // namespace

Manager& Manager::instance()
{
    static Manager manager;
    return manager;
}

Manager::Manager()
{
    // Held only to be given back: handleOverload frees it when memory runs short.
    reserve.store(std::malloc(kReserveBytes));
    if (PageKey::Pool* pool = PageKey::Pool::instance())
        pool->reserve(kReservedPageKeys);
    // Made before the manager, the key pools are destroyed after it.
    JobKey::Pool::instance();
    setDefaultOverloadHandler(this);
}

// The order matters: the scheduler is stopped before the last collection of retired caches, and
// the overload handler is taken away before the reserve it draws on is freed.
Manager::~Manager()
{
    shutdown(false);
    if (mountTable >= 0)
        ::close(mountTable);
    if (scheduler.load() && scheduler.load()->stop())
        delete scheduler.load(); // a thread that did not end keeps its object
    scheduler.store(nullptr);
    CacheReadEpoch::collect(true);
    setDefaultOverloadHandler(nullptr);
    std::free(reserve.exchange(nullptr));
}

uint32_t Manager::getPageSize()
{
    // The index starts at 2, a slot without a size, so a call before the first configure gets the
    // 16384 of slot 0.
    const uint32_t size = kPageSizes[std::clamp(pageSizeIndex.load(), 0, kPageSizeSlots - 1)].size;
    return size ? size : kPageSizes[0].size;
}

uint32_t Manager::pagesFor(int64_t megabytes) const
{
    // Rounds down to whole pages; a negative amount gives 0 and a huge one is capped at 32 bits.
    // With pages of 16384 bytes, 100 MB are 6400 pages.
    const int64_t pages = std::max<int64_t>(0, megabytes) * 1048576 /
                          kPageSizes[std::clamp(pageSizeIndex.load(), 0, kPageSizeSlots - 1)].size;
    return static_cast<uint32_t>(std::min<int64_t>(pages, UINT32_MAX));
}

int32_t Manager::megabytesOf(uint64_t pages) const
{
    const uint64_t size = const_cast<Manager*>(this)->getPageSize();
    // Adding half a megabyte rounds to the nearest one: with pages of 16384 bytes, 31 pages give 0
    // and 32 give 1.
    return static_cast<int32_t>((pages * size + 524288) / 1048576);
}

int32_t Manager::getPhysicalMemoryMb()
{
    static const int32_t megabytes = [] {
        MemoryStatus status;
        status.update();
        return static_cast<int32_t>(std::min<uint64_t>(status.totalPhysical >> 20, INT32_MAX));
    }();
    return megabytes;
}

double Manager::getPreloadSeconds()
{
    int32_t ms = kDefaultPreloadMs;
    VstSettingsGroup(kSettingsGroup).findInt(kPreloadKey, ms);
    return ms / 1000.0;
}

void Manager::retireCache(synthcommon::Cache::ICache* old)
{
    // The caller must have replaced the cache pointer before this, or a new reader could still
    // pick up the cache that is about to go.
    if (!old)
        return;
    // Voices may be inside a read of the old cache on the audio thread.
    CacheReadEpoch::retire(old, releaseRetiredCache);
    CacheReadEpoch::collect(false);
}

void Manager::configure(int32_t totalMb, int32_t cacheMb, int32_t index)
{
    // Stores the sizes of a running cache in the settings, which are read back below, so the
    // arguments count only where the settings hold no value.
    shutdown();
    FScopedLock guard(lock);
    VstSettingsGroup settings(kSettingsGroup);
    settings.findInt(kMaxCacheKey, cacheMb);
    settings.findInt(kMaxTotalKey, totalMb);
    // The unsigned cast sends a negative total to the upper limit: -1 turns into 4294967295 and so
    // into 4096, while 50 is raised to 100.
    if (static_cast<uint32_t>(totalMb) > 4096)
        totalMb = 4096;
    if (static_cast<uint32_t>(totalMb) < 100)
        totalMb = 100;
    cacheMb = std::min(cacheMb, getPhysicalMemoryMb());
    cacheMb = std::max(cacheMb, getMinCacheMb());
    // Applied last, so that a tenth of the total is left for pinned pages whatever the other
    // limits gave: a total of 100 with a cache of 500 ends at 90.
    cacheMb = std::min(cacheMb, static_cast<int32_t>(totalMb * 0.9));

    int32_t pageBytes = static_cast<int32_t>(kPageSizes[std::clamp(index, 0, kPageSizeSlots - 1)].size);
    settings.findInt(kPageSizeKey, pageBytes);
    // The first defined slot that holds the stored size; a size no slot holds
    // takes the first slot rather than an empty one.
    int32_t chosen = 0;
    // An empty slot passed as index makes pageBytes 0 when the settings name no size; slot 0 then
    // matches at once, as 16384 is not below 0.
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (kPageSizes[slot].size && kPageSizes[slot].size >= static_cast<uint32_t>(pageBytes)) {
            chosen = slot;
            break;
        }
    }
    pageSizeIndex.store(chosen);

    acquireIntFloatConverter();
    // The cache's own pages come first, then the pinned pages that the rest of the total pays for:
    // 4096 MB with a cache of 100 MB gives 6400 and 255744 pages.
    auto* made = new CacheRS(pagesFor(cacheMb), pagesFor(static_cast<int64_t>(totalMb) - cacheMb));
    made->setOverloadHandler(this);
    cache.store(made, std::memory_order_release);
    if (!scheduler.load())
        scheduler.store(new StreamingScheduler);
    scheduler.load()->start();

    // With the map empty, disks are numbered from 0 again. Each open file gets its new index
    // before its preload is asked for again, since shutdown dropped its pins and the new cache
    // starts without its pages.
    volumes.clear();
    for (auto& entry : files) {
        if (entry.second.files.empty())
            continue;
        const int32_t volume = getVolumeIndex(entry.second.files.front()->getPath());
        for (SampleAudioFileNewDs* file : entry.second.files) {
            file->setVolumeIndex(volume);
            file->updatePreload(false);
        }
    }
}

void Manager::shutdown(bool storeSettings)
{
    FScopedLock guard(lock);
    synthcommon::Cache::ICache* current = cache.load();
    // Never configured or already shut down: nothing is done, and the stored settings stay as they
    // are.
    if (!scheduler.load() || !current)
        return;
    if (storeSettings) {
        VstSettingsGroup settings(kSettingsGroup);
        settings.setInt(kMaxCacheKey, megabytesOf(current->getPoolSize()));
        settings.setInt(kMaxTotalKey, megabytesOf(current->getTotalCapacity()));
        settings.setInt(kPageSizeKey, static_cast<int32_t>(getPageSize()));
    }
    // Pins are dropped while the cache pointer is still set and the scheduler has not been
    // stopped; both change just below.
    for (auto& entry : files) {
        for (SampleAudioFileNewDs* file : entry.second.files)
            file->unpinAllPages();
    }
    scheduler.load()->stop();
    current->setOverloadHandler(nullptr);
    // Readers must find null here before the old cache is retired. The scheduler object stays,
    // stopped, for the next configure to start.
    cache.store(nullptr, std::memory_order_release);
    retireCache(current);
    if (isIntFloatConverterReady())
        releaseIntFloatConverter();
}

void Manager::stop()
{
    shutdown(false);
    FScopedLock guard(lock);
    if (mountTable >= 0)
        ::close(mountTable);
    // With -1 the next disk lookup opens the table again and empties both disk maps, so a mount
    // change in between cannot leave old entries behind.
    mountTable = -1;
}

bool Manager::setPageSizeIndex(int32_t index)
{
    if (index < 0 || index >= kPageSizeSlots)
        return false;
    reconfiguring.store(1);
    int32_t total = 4096;
    int32_t cacheMb = 100;
    if (synthcommon::Cache::ICache* current = cache.load()) {
        total = megabytesOf(current->getTotalCapacity());
        cacheMb = megabytesOf(current->getPoolSize());
    }
    // Must come before the new size is stored, because it writes the old one. The shutdown inside
    // configure then finds no cache and writes nothing, so configure reads the new size.
    shutdown();
    pageSizeIndex.store(index);
    VstSettingsGroup(kSettingsGroup).setInt(kPageSizeKey, static_cast<int32_t>(kPageSizes[index].size));
    configure(total, cacheMb, index);
    reconfiguring.store(0);
    return false;
}

int32_t Manager::setMemoryLimits(int32_t totalMb, int32_t cacheMb)
{
    totalMb = std::clamp(totalMb, getMinTotalMemoryMb(), getMaxTotalMemoryMb());
    cacheMb = std::max(getMinCacheMb(), std::min(cacheMb, getPhysicalMemoryMb()));
    FScopedLock guard(lock);
    synthcommon::Cache::ICache* current = cache.load();
    if (!current)
        return static_cast<int32_t>(pagesFor(cacheMb));
    reconfiguring.store(1);
    // Resized before the pin limit is set, because that limit is the total less the size the pool
    // really has. A total of 1000 with a cache of 2000 asks for 900 MB, which leaves 100 MB for
    // pins.
    current->resize(pagesFor(std::min(cacheMb, static_cast<int32_t>(0.9 * totalMb))));
    const bool result =
        current->setMaxPinned(pagesFor(static_cast<int64_t>(totalMb) - megabytesOf(current->getPoolSize())));
    reconfiguring.store(0);
    return result ? 1 : 0;
}

std::string Manager::getFileName(const VstPath& path)
{
    const char* text = path.getTextPointer();
    return text ? text : "";
}

bool Manager::isReady()
{
    return cache.load() && scheduler.load() && reconfiguring.load() == 0;
}

SampleAudioFileNewDs* Manager::openFile(const VstPath& path, IStreamingZone* zone)
{
    // configure and getVolumeIndex take this lock again on the same thread, so it has to be
    // recursive.
    FScopedLock guard(lock);
    // Also after the pool shut the manager down with files still open: a file
    // opened without a cache would never get a page.
    if (!cache.load() || !scheduler.load() || (openCalls == 0 && reconfiguring.load()))
        configure(4096, 100, 2);
    ++openCalls;
    const std::string name = getFileName(path);
    auto named = names.find(name);
    int32_t id;
    if (named == names.end()) {
        id = nextFileId++;
        names.emplace(name, id);
    } else {
        id = named->second;
    }
    FileEntry& entry = files[id];
    // The zones of a load that name one file probe, parse and place it once.
    const SampleAudioFileNewDs* sameFile = entry.files.empty() ? nullptr : entry.files.front();
    const int32_t volume = sameFile ? sameFile->getVolumeIndex() : getVolumeIndex(path);
    if (entry.path.empty())
        entry.path = name;
    ++entry.useCount;
    SampleAudioFileNewDs* file = SampleAudioFileNewDs::create(path, id, volume, zone, sameFile);
    if (file)
        entry.files.push_back(file);
    CacheReadEpoch::collect(false);
    return file;
}

void Manager::releaseFile(SampleAudioFileNewDs*& file)
{
    FScopedLock guard(lock);
    if (!file)
        return;
    auto found = files.find(file->getFileId());
    if (found != files.end()) {
        FileEntry& entry = found->second;
        entry.files.erase(std::remove(entry.files.begin(), entry.files.end(), file), entry.files.end());
        if (--entry.useCount <= 0) {
            // A later open of the path gets a new id: pages of the old one are
            // never found again and age out of the cache.
            names.erase(entry.path);
            // Both the path and the id used here live in the map entry, so it is erased after
            // them. The file is marked before its release below, since the last reference acts on
            // that mark.
            StreamingFileHandles::instance().forget(found->first);
            files.erase(found);
            file->markPathClosed();
        }
    }
    file->release();
    file = nullptr;
    --openCalls;
    CacheReadEpoch::collect(false);
}

int32_t Manager::getUseCount(int32_t fileId)
{
    FScopedLock guard(lock);
    auto found = files.find(fileId);
    return found == files.end() ? 0 : found->second.useCount;
}

void Manager::forgetDisksIfMountsChanged()
{
    // If the table cannot be opened, the handle stays -1 and each later call comes here again,
    // with the maps kept empty.
    if (mountTable < 0) {
        // Opened once: the kernel marks the open table when a mount changes
        // after it, so the caches start out valid.
        mountTable = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        folderDevices.clear();
        deviceDisks.clear();
        return;
    }
    // Asked at most every 100 ms: a load of thousands of files asks once,
    // not once a file (a mount that changes within the interval only
    // places a file's reads on another disk's thread).
    const auto now = std::chrono::steady_clock::now();
    if (mountPolled && now - lastMountPoll < std::chrono::milliseconds(100))
        return;
    mountPolled = true;
    lastMountPoll = now;
    // The timeout of 0 makes this a plain question that never blocks; the kernel reports a mount
    // change as POLLPRI with POLLERR.
    pollfd wait = {mountTable, POLLPRI, 0};
    if (::poll(&wait, 1, 0) > 0 && (wait.revents & (POLLPRI | POLLERR)) != 0) {
        folderDevices.clear();
        deviceDisks.clear();
    }
}

bool Manager::diskKeyOf(const char* path, std::string& key)
{
    forgetDisksIfMountsChanged();
    const char* slash = std::strrchr(path, '/');
    const std::string folder(path, slash ? static_cast<size_t>(slash - path) : 0);
    uint64_t device;
    // One stat answers for a whole folder: later files in it take the device found for the first.
    auto known = folderDevices.find(folder);
    if (known != folderDevices.end()) {
        device = known->second;
    } else {
        struct stat info;
        // The key is left untouched on failure; getVolumeIndex counts on that for its fallback.
        if (stat(path, &info) != 0)
            return false;
        device = info.st_dev;
        // Without the kernel's table no change could be seen: nothing is kept then.
        if (mountTable >= 0)
            folderDevices.emplace(folder, device);
    }
    auto disk = deviceDisks.find(device);
    if (disk != deviceDisks.end()) {
        key = disk->second;
        return true;
    }
    key = physicalDeviceKey(static_cast<dev_t>(device));
    if (mountTable >= 0)
        deviceDisks.emplace(device, key);
    return true;
}

int32_t Manager::getVolumeIndex(const VstPath& path)
{
    FScopedLock guard(lock);
    std::string key = "###not defined id###";
    bool known = false;
    // A URL, or a file whose disk cannot be told, shares the first known disk in key order. With
    // no disk known yet it gets 0 and nothing is registered.
    if (!volumes.empty()) {
        key = volumes.begin()->first;
        known = true;
    }
    if (!path.isUrl()) {
        const char* text = path.getTextPointer();
        if (text && diskKeyOf(text, key))
            known = true;
    }
    if (!known)
        return 0;
    if (volumes.empty())
        volumeCounter = 0;
    auto found = volumes.find(key);
    if (found != volumes.end())
        return found->second;
    const int32_t index = volumeCounter++;
    volumes.emplace(key, index);
    // Index 0 gets no executer from here. If 8:0 comes first and 8:16 second, they get 0 and 1,
    // and only the second adds an executer.
    if (index > 0 && scheduler.load())
        scheduler.load()->getJobScheduler()->addExecuter(static_cast<uint16_t>(index));
    return index;
}

int32_t Manager::getCacheSizeMb()
{
    synthcommon::Cache::ICache* current = cache.load();
    return current ? megabytesOf(current->getPoolSize()) : 0;
}

int32_t Manager::getTotalMemoryMb()
{
    synthcommon::Cache::ICache* current = cache.load();
    return current ? megabytesOf(current->getTotalCapacity()) : 0;
}

int32_t Manager::getOpenFileCount()
{
    FScopedLock guard(lock);
    int32_t count = 0;
    // An id counts once however many zones have its file open.
    for (const auto& entry : files)
        count += entry.second.files.empty() ? 0 : 1;
    return count;
}

int32_t Manager::getPinnedMemoryMb()
{
    synthcommon::Cache::ICache* current = cache.load();
    return current ? megabytesOf(current->getPinnedCount()) : 0;
}

int32_t Manager::getQueueLoad(int32_t* scale, uint32_t* counts, int32_t countSlots)
{
    if (!scheduler.load())
        return 0;
    const uint32_t total = scheduler.load()->getStatistics(scale, counts, countSlots);
    // The load state ends here and not in releaseInstanceLock: it needs a total below 10 and more
    // than 2 seconds since the load began. A total of 9 after 2.1 seconds ends it, 10 does not.
    // Until something polls this, page misses stay unreported.
    if (loadFlag.load() == 1 && total < 10 && getTimeNanoseconds() - loadStart.load() > 2e9) {
        int32_t expected = 1;
        loadFlag.compare_exchange_strong(expected, 0);
    }
    CacheReadEpoch::collect(false);
    return static_cast<int32_t>(total);
}

void Manager::addUser()
{
    // Only the first user starts a new prefetch budget; further users share what is left of it.
    if (users.fetch_add(1) == 0) {
        prefetchLock.beginWrite();
        prefetchedPages = 0;
        prefetchLock.endWrite();
        prefetchAllowed.store(true);
    }
}

void Manager::removeUser()
{
    users.fetch_sub(1);
}

void Manager::addPrefetchedPages(int32_t pages)
{
    if (!prefetchAllowed.load())
        return;
    prefetchLock.beginWrite();
    prefetchedPages += pages;
    prefetchLock.endWrite();
    prefetchLock.beginRead();
    synthcommon::Cache::ICache* current = cache.load();
    // Prefetching stops once the running sum exceeds the pool: with 6400 pages in it, a sum of
    // 6400 still passes and 6401 does not. It stays off until the user count has dropped to 0 and
    // a new user arrives.
    if (current && current->getPoolSize() < static_cast<uint32_t>(prefetchedPages))
        prefetchAllowed.store(false);
    prefetchLock.endRead();
}

bool Manager::takePagesRead()
{
    // Reading also resets the count, so each page read is reported to one caller only.
    return pagesRead.exchange(0) != 0;
}

bool Manager::signalPageMiss(uint8_t value)
{
    // Misses are expected while a load holds page reads back, so they are refused then. Otherwise
    // the newest value replaces one not yet taken.
    if (loadFlag.load(std::memory_order_acquire) != 0)
        return false;
    overloadValue.store(value, std::memory_order_relaxed);
    return true;
}

uint8_t Manager::takeOverload()
{
    if (loadFlag.load() != 0)
        return 0;
    return overloadValue.exchange(0);
}

Manager::InstanceLock* Manager::acquireInstanceLock()
{
    if (instanceTokens.fetch_add(1) == 0)
        pauseJobExecution();
    int32_t expected = 0;
    // Only the load that sets the flag stamps the time; one that begins while the flag is still
    // set does not restart the 2 seconds.
    if (loadFlag.compare_exchange_strong(expected, 1))
        loadStart.store(getTimeNanoseconds());
    return new InstanceLock;
}

void Manager::releaseInstanceLock(InstanceLock* token)
{
    if (!token)
        return;
    // Each token must come back exactly once, as the count alone decides when jobs resume.
    if (instanceTokens.fetch_sub(1) == 1)
        resumeJobExecution();
    delete token;
}

bool Manager::handleOverload(int32_t reason)
{
    if (reason == 0) {
        // Memory is back: hold a reserve again for the next shortage.
        if (!reserve.load()) {
            void* block = std::malloc(kReserveBytes);
            void* none = nullptr;
            // Two threads may both have found the reserve missing; the one that loses the exchange
            // frees its own block.
            if (block && !reserve.compare_exchange_strong(none, block))
                std::free(block);
        }
        return true;
    }
    overloadCount.fetch_add(1);
    if (reason & synthcommon::kOverloadMemory) {
        // The exchange lets one thread alone take the block, so it is freed once; a second
        // shortage before it is made again answers false.
        if (void* block = reserve.exchange(nullptr)) {
            std::free(block);
            return true;
        }
        return false;
    }
    return true;
}
