#pragma once
// The one disk-streaming manager of the process, shared by every plug-in
// instance: it owns the page cache and the streaming scheduler, sizes them
// from the "DiskStreaming" settings, keeps the registry of open streaming
// files (one file id per path, one volume index per physical disk), answers
// failed allocations as the process's overload handler, and provides the
// instance lock that program loads hold to pause page reads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/core/FThread.h"
#include "sampler/files/ResourceOverloadHandler.h"
#include "sampler/files/SampleAudioFileNewDs.h"

class SampleAudioFileNewDs::Manager : public synthcommon::ResourceOverloadHandler
{
public:
    static constexpr const char* kSettingsGroup = "DiskStreaming";
    static constexpr const char* kMaxCacheKey = "MaxCacheSizeInMb";
    static constexpr const char* kMaxTotalKey = "MaxTotalMemoryInMb";
    static constexpr const char* kPageSizeKey = "PageSizeInByte";
    static constexpr const char* kPreloadKey = "PreloadIntoRamMs";
    static constexpr int32_t kDefaultPreloadMs = 700;
    static constexpr int32_t kPageSizeSlots = 5;
    static constexpr uint32_t kReserveBytes = 1048576;
    static constexpr int32_t kReservedPageKeys = 10000;

    struct PageSizeSlot
    {
        uint32_t size;
        char name[12];
    };

    // Made on first use; destroyed at process exit.
    static Manager& instance();

    void configure(int32_t totalMb, int32_t cacheMb, int32_t pageSizeIndex);
    void shutdown() { shutdown(true); }
    // The last instance has closed: the threads end, the cache goes and the
    // mount table closes, the settings as they were; the next pool's
    // configure starts them again.
    void stop();
    bool setPageSizeIndex(int32_t index);
    int32_t setMemoryLimits(int32_t totalMb, int32_t cacheMb);
    SampleAudioFileNewDs* openFile(const VstPath& path, IStreamingZone* zone);
    void releaseFile(SampleAudioFileNewDs*& file);
    int32_t getVolumeIndex(const VstPath& path);
    std::string getFileName(const VstPath& path);
    bool isReady();
    StreamingScheduler* getScheduler() { return scheduler.load(std::memory_order_acquire); }
    // The cache for a reader on any thread; valid inside a read section
    // (CacheReadEpoch): a replaced cache is released only after it.
    synthcommon::Cache::ICache* getCache() { return cache.load(std::memory_order_acquire); }
    uint32_t getPageSize();
    int32_t getPageSizeIndex() const { return pageSizeIndex.load(); }
    int32_t getPageSizeCount() const { return kPageSizeSlots; }
    // An entry of the page-size table; entries without a size are unused.
    static const PageSizeSlot& getPageSizeSlot(int32_t index)
    {
        return kPageSizes[index < 0 || index >= kPageSizeSlots ? 0 : index];
    }
    int32_t getPhysicalMemoryMb();
    int32_t getCacheSizeMb();
    int32_t getTotalMemoryMb();
    int32_t getPinnedMemoryMb();
    int32_t getQueueLoad(int32_t* scale, uint32_t* counts, int32_t countSlots);
    void addUser();
    void removeUser();
    bool isPrefetchAllowed() const { return prefetchAllowed.load(); }
    void addPrefetchedPages(int32_t pages);
    void countPageRead() { pagesRead.fetch_add(1, std::memory_order_relaxed); }
    bool takePagesRead();
    bool signalPageMiss(uint8_t value);
    uint8_t takeOverload();

    // The instance lock of program and bank loads (a token per holder).
    struct InstanceLock;
    InstanceLock* acquireInstanceLock();
    void releaseInstanceLock(InstanceLock* token);

    // Overload handler: reason 2 (memory) frees the reserve once and answers
    // true; once memory is back (reason 0) the reserve is made again, so the
    // next shortage is recoverable too. Other reasons answer true.
    bool handleOverload(int32_t reason) override;

    static int32_t getMaxTotalMemoryMb() { return 4096; }
    static int32_t getMinTotalMemoryMb() { return 100; }
    static int32_t getMinCacheMb() { return 10; }
    // The preload time of the settings ("PreloadIntoRamMs"), in seconds.
    static double getPreloadSeconds();

    int32_t getOverloadCount() const { return overloadCount.load(); }
    // The options page has seen the reports.
    void clearOverloadCount() { overloadCount.store(0); }
    // Streaming files open (each path counted once).
    int32_t getOpenFileCount();
    bool holdsReserve() const { return reserve.load() != nullptr; }
    bool isLoading() const { return loadFlag.load() != 0; }
    int64_t getOpenCalls() const { return openCalls; }
    // Files of a path id (tests and the options page).
    int32_t getUseCount(int32_t fileId);
    // Tests: forget the load state's start time (as if it began long ago).
    void setLoadStartForTest(double nanoseconds) { loadStart.store(nanoseconds); }

    ~Manager() override;

private:
    Manager();
    // At process exit the settings pool may already be gone: nothing is stored then.
    void shutdown(bool storeSettings);

    uint32_t pagesFor(int64_t megabytes) const;
    int32_t megabytesOf(uint64_t pages) const;
    void retireCache(synthcommon::Cache::ICache* old);
    // The disk key of a path: one stat per folder and one look into /sys per
    // device; both are forgotten when a volume mounts or unmounts.
    bool diskKeyOf(const char* path, std::string& key);
    void forgetDisksIfMountsChanged();

    struct FileEntry
    {
        int32_t useCount = 0;
        std::string path;
        std::vector<SampleAudioFileNewDs*> files;
    };

    std::atomic<int32_t> loadFlag{0};
    std::atomic<double> loadStart{0.0};
    std::map<std::string, int32_t> names;
    std::map<std::string, int32_t> volumes;
    std::map<std::string, uint64_t> folderDevices;
    std::map<uint64_t, std::string> deviceDisks;
    int mountTable = -1; // the kernel's mount table, polled for changes
    bool mountPolled = false;
    std::chrono::steady_clock::time_point lastMountPoll;
    std::map<int32_t, FileEntry> files;
    std::atomic<StreamingScheduler*> scheduler{nullptr}; // made once, read by any thread
    std::atomic<synthcommon::Cache::ICache*> cache{nullptr};
    FLock lock;
    int64_t openCalls = 0;
    std::atomic<int32_t> pageSizeIndex{2};
    std::atomic<int32_t> pagesRead{0};
    std::atomic<uint8_t> overloadValue{0};
    std::atomic<uint8_t> reconfiguring{0};
    std::atomic<int32_t> overloadCount{0};
    std::atomic<int32_t> users{0};
    int32_t prefetchedPages = 0;
    FRwLock prefetchLock;
    std::atomic<bool> prefetchAllowed{true};
    std::atomic<void*> reserve{nullptr};
    int32_t nextFileId = 1;
    uint16_t volumeCounter = 0;
    static const PageSizeSlot kPageSizes[kPageSizeSlots];
};

struct SampleAudioFileNewDs::Manager::InstanceLock
{
};
