#pragma once
// The streaming audio file of a zone: an audio file that is never read whole.
// Its sample data is cut into pages of the streaming manager's page size; a
// head of pages at the zone's start is pinned in the page cache so a note can
// start at once, the pages behind it are prefetched, and the pages a voice
// reaches later are read by background jobs on the look-ahead requests of its
// stream. The file also owns the zone's two loops.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sampler/files/CacheRS.h"
#include "sampler/files/IKeyImpl.h"
#include "sampler/files/SampleAudioFile.h"
#include "sampler/files/SampleAudioLoop.h"

// What a streaming file reads of its zone (the zone record lives in the
// engine, above this library, and implements this).
class IStreamingZone
{
public:
    virtual double getSampleStart() = 0; // frames
    virtual double getSampleEnd() = 0;
    // The third range value (0 to 32768 frames) kept beside start and end.
    virtual int32_t getRangeValue() = 0;
    virtual int32_t getLowKey() = 0;
    virtual int32_t getHighKey() = 0;
    virtual int32_t getRootKey() = 0;
    // Octave as the zone keeps it (0 to 10, 5 no shift) and coarse tune (-11 to 11).
    virtual int32_t getOctaveTune() = 0;
    virtual int32_t getCoarseTune() = 0;
    virtual bool isFixedPitch() = 0;
    // The samples pool's preload time ("PreloadIntoRamMs" / 1000); 1.6 for a
    // zone without a pool.
    virtual double getPreloadSeconds() = 0;

protected:
    ~IStreamingZone() = default;
};

class SampleAudioFileNewDs : public SampleAudioFile
{
public:
    using KeyData = PageKeyData;
    class SourceData;
    class DestData;
    class Job;
    class Manager;
    class StreamingScheduler;

    // Request and job modes.
    static constexpr int32_t kModeUnpin = 1;
    static constexpr int32_t kModePin = 2;
    static constexpr int32_t kModePrefetch = 4;
    // Takes the pages out of the cache: no open file names them any more.
    static constexpr int32_t kModeForget = 8;
    // Flags.
    static constexpr uint32_t kWholeRange = 0x1;
    static constexpr uint32_t kReverse = 0x2;
    static constexpr int32_t kOpenMode = 193;

    // A priority pair packed with the class word in the high 32 bits.
    static uint64_t makePriority(uint32_t classWord, uint32_t position)
    {
        return static_cast<uint64_t>(classWord) << 32 | position;
    }

    // Made by the streaming manager only; null when memory cannot be had.
    // Another open file of the path lends its header when the file on disk
    // still has the size it had then.
    static SampleAudioFileNewDs* create(const VstPath& path, int32_t fileId, int32_t volumeIndex, IStreamingZone* zone,
                                        const SampleAudioFileNewDs* sameFile = nullptr);

    // The last reference unpins what the file still holds and closes it.
    uint32_t release() override;

    // SampleAudioFile
    synthcommon::Cache::ICache* getCache() override;
    void updateLayout(bool wholeRange, bool force) override;
    bool setLoop(const SampleLoopRecord* record, int32_t index) override;
    void reservedOperation1() override {}
    void reservedOperation2() override {}
    void openStreaming() override;
    void closeStreaming() override;

    int32_t getFileId() const { return fileId; }
    int32_t getVolumeIndex() const { return volumeIndex.load(std::memory_order_relaxed); }
    void setVolumeIndex(int32_t index) { volumeIndex.store(index, std::memory_order_relaxed); }
    bool requestPages(uint64_t priority, int32_t firstPage, int32_t endPage, int32_t mode, bool nearestFirst = false);
    void unpinAllPages();
    // The manager let go of the last open file of this path: a later open
    // gets a new id, so once this file's last reference goes its pages are
    // taken out of the cache rather than left there until they age out.
    void markPathClosed() { pathClosed.store(true, std::memory_order_release); }
    void unpinPagesOutside(int32_t first, int32_t last);
    void preloadPages(int32_t first, int32_t last);
    bool isInCentralKeyRange();
    // Tells the system which pages the jobs will read soon, so it fetches
    // them in the background, many files at once (the streaming thread calls
    // it as it makes jobs).
    void adviseWillNeed(int32_t firstPage, int32_t count);
    // Reads a one-page file's page into the cache on the calling thread.
    void readOnlyPageNow();

    // IAudioFileDataProvider
    synthcommon::IKey* makePageKey(int32_t page) override;
    synthcommon::IData* newSourceData() override;
    synthcommon::IData* newDestData(float* buffer, int32_t sizeInFloats, int32_t pageOffset) override;
    int32_t getPageSize() override;
    int32_t getPageCount() override { return pageCount.load(std::memory_order_relaxed); }
    int32_t getFramesPerPage() override { return framesPerPage.load(std::memory_order_relaxed); }
    synthcommon::IJob* newJob(int32_t firstPage, int32_t mode, int32_t count) override;
    bool requestPage(uint64_t priority, int32_t page, int32_t mode) override;
    int32_t readPage(int32_t page, float* buffer, int32_t sizeInFloats, int32_t pageOffset) override;
    int32_t readPageInto(int32_t page, synthcommon::IData* destination) override;
    // A stream has played the page and moved on (audio thread, no lock).
    void leavePage(int32_t page);
    // Frames of a page's raw bytes from a frame offset on, as interleaved
    // floats (audio thread: no lock, no allocation).
    void convertFrames(const uint8_t* page, int32_t offset, int32_t frames, float* destination);
    void updatePreload(bool onlyIfLookAheadChanged) override;

    // The file object that reads pages for a read context: the file itself for
    // the executers (context low 16 bits 0), else a reader of its own.
    AudioFile* getReader(uint32_t context);

    // Tests make the disk slow: the hook runs on the reading thread before
    // every page read (file id, page).
    using PageReadHook = void (*)(int32_t fileId, int32_t page);
    static void setPageReadHook(PageReadHook hook);

    // What streams read on the audio thread.
    int32_t getZoneStart() const { return zoneStart.load(std::memory_order_relaxed); }
    int32_t getZoneEnd() const { return zoneEnd.load(std::memory_order_relaxed); }
    int32_t getRangeValue() const { return rangeValue.load(std::memory_order_relaxed); }
    int32_t getLookAheadPages() const { return lookAhead.load(std::memory_order_relaxed); }
    int32_t getReadAheadPages() const { return readAhead; }
    uint32_t getFlags() const { return flags.load(std::memory_order_relaxed); }
    bool isReverse() const { return (getFlags() & kReverse) != 0; }
    // The loop of an index (0 sustain, 1 release); valid inside a read
    // section (CacheReadEpoch): a replaced loop is freed only after it.
    SampleAudioLoop* getLoop(int32_t index) const { return loops[index & 1].load(std::memory_order_acquire); }
    int64_t getFrames() const { return frameCount.load(std::memory_order_relaxed); }
    int32_t getChannels() const { return channelCount.load(std::memory_order_relaxed); }
    bool isPagePinned(int32_t page) const;
    // GUI thread: every page the preload pinned has been read into the cache.
    bool arePinnedPagesCached();
    // Whether the page is in that cache now.
    bool isPageCached(synthcommon::Cache::ICache& cache, int32_t page);
    IStreamingZone* getZone() const { return zone; }

protected:
    SampleAudioFileNewDs(const VstPath& path, int32_t fileId, int32_t volumeIndex, IStreamingZone* zone);
    SampleAudioFileNewDs(const VstPath& path, int32_t fileId, int32_t volumeIndex, IStreamingZone* zone,
                         const SampleAudioFileNewDs& sameFile);
    void init();
    ~SampleAudioFileNewDs() override;

private:
    void computeLayout();
    void setPinBitCount();
    static void postUntilTaken(SampleAudioFileNewDs* file, uint64_t priority, int32_t first, int32_t end, int32_t mode,
                               uint32_t retryMs);

    int32_t fileId;
    // References handed to the streaming thread while its ring was full
    // (StreamingScheduler::postRelease); the file is on the thread's list
    // through `nextDeferred` while the count is above 0.
    std::atomic<int32_t> deferredReleases{0};
    SampleAudioFileNewDs* nextDeferred = nullptr;
    std::atomic<bool> pathClosed{false};
    std::atomic<int32_t> volumeIndex;
    std::atomic<int32_t> zoneStart{0};
    std::atomic<int32_t> zoneEnd{0};
    std::atomic<int32_t> rangeValue{0};
    std::atomic<int32_t> lookAhead{1};
    std::atomic<int32_t> pageCount{1};
    std::vector<bool> pinBits; // the GUI thread's
    std::atomic<int32_t> framesPerPage{1};
    std::atomic<uint32_t> flags{0};
    std::atomic<SampleAudioLoop*> loops[2];
    IStreamingZone* zone;
    std::map<int32_t, AudioFile*> readers;
    int32_t readAhead = 8;
    std::atomic<int64_t> frameCount{0};
    std::atomic<int32_t> channelCount{0};
    bool applied = false;
    // The path the streaming handles read pages from; empty when the file
    // reads through its own stream.
    std::string streamedPath;
    int64_t fileBytes = -1; // the size of the file on disk when its header was read
};

// A page buffer: one page of raw bytes as read from the file.
class SampleAudioFileNewDs::SourceData final : public FUnknownImplementation<synthcommon::IData>
{
public:
    explicit SourceData(SampleAudioFileNewDs* file) : file(file) {}
    synthcommon::IData* retain() override
    {
        addRef();
        return this;
    }
    bool fill(synthcommon::IData*) override { return false; }
    // Reads a page through the reader of the context; the frames it holds,
    // or -1 when it could not be read (no buffer is kept then).
    int32_t read(int32_t page, uint32_t context);

    const uint8_t* getBuffer() const { return buffer; }
    int32_t getFrames() const { return frames; }
    // SourceData answers its own id too, so a destination can tell it.
    static constexpr FUID kIid{0x6B1D0A61, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D41};
    tresult queryInterface(const FUID& iid, void** object) override;

private:
    ~SourceData() override;

    SampleAudioFileNewDs* file;
    uint8_t* buffer = nullptr;
    int32_t frames = 0;
};

// A destination in floats that the cache fills from a page.
class SampleAudioFileNewDs::DestData final : public FUnknownImplementation<synthcommon::IData>
{
public:
    DestData() = default;
    void init(SampleAudioFileNewDs* file, float* buffer, int32_t sizeInFloats, int32_t pageOffset);
    synthcommon::IData* retain() override
    {
        addRef();
        return this;
    }
    bool fill(synthcommon::IData* source) override;

    void setWritten(int32_t frames) { written = frames; }
    void setPageOffset(int32_t offset) { pageOffset = offset; }
    int32_t getCopied() const { return copied; }
    int32_t getCapacity() const { return capacity; }

private:
    ~DestData() override = default;

    float* buffer = nullptr;
    SampleAudioFileNewDs* file = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    int32_t pageOffset = 0;
    int32_t written = 0;
    int32_t copied = 0;
};

// A read job: up to 32 pages of one file, read into the cache when missing,
// with the pins its requests asked for.
class SampleAudioFileNewDs::Job final : public FUnknownImplementation<synthcommon::IJob>
{
public:
    Job(SampleAudioFileNewDs* file, int32_t firstPage, int32_t mode, int32_t pageCount);

    void execute(uint32_t context) override;
    void merge(synthcommon::IJob* other) override;
    synthcommon::IJob* retain() override
    {
        addRef();
        return this;
    }
    synthcommon::IKey* getKey() override;
    tresult queryInterface(const FUID& iid, void** object) override;
    static constexpr FUID kIid{0x6B1D0A62, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D42};

    int32_t getFirstPage() const { return firstPage; }
    int32_t getMode() const { return mode; }
    int32_t getPinDelta() const { return pinDelta; }
    int32_t getPageCount() const { return pageCount; }

private:
    ~Job() override;

    SampleAudioFileNewDs* file;
    int32_t firstPage;
    int32_t mode;
    int32_t pinDelta;
    int32_t pageCount;
    int32_t readPages; // pages read when missing, from the first
    int32_t pinPages;  // pages the pin delta applies to, from the first
    // Fixed when the job is queued: a pin job's key carries its own sequence.
    synthcommon::IKey* key = nullptr;
};
