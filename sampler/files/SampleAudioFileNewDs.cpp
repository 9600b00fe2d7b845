#include "sampler/files/SampleAudioFileNewDs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/AudioFileHandler.h"
#include "sampler/files/IntFloatConverterGeneric.h"
#include "sampler/files/SampleAudioFileNewDsManager.h"
#include "sampler/files/StreamingFileHandles.h"
#include "sampler/files/StreamingScheduler.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstNativeFileStream.h"

namespace {

constexpr int32_t kReadAheadByPageSizeIndex[5] = {8, 5, 4, 2, 1};
// A refused post of a pin, prefetch or unpin is tried again; a ring that
// stays full this long (its thread is gone) is given up on instead of
// freezing the thread that edits the zone.
constexpr uint32_t kPostGiveUpMs = 10000;

std::atomic<uint32_t> pinSequence{0};
std::atomic<SampleAudioFileNewDs::PageReadHook> pageReadHook{nullptr};

uint8_t nextPinSequence()
{
    uint32_t current = pinSequence.load();
    uint32_t next;
    do {
        next = current % 255 + 1; // 1 ... 255, then 1 again
    } while (!pinSequence.compare_exchange_weak(current, next));
    return static_cast<uint8_t>(next);
}

// Frames (or pages) worked out from a file's rate and a zone's seconds,
// held within int32: NaN gives 0.
int32_t saturatedCount(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

void releaseLoop(void* loop)
{
    static_cast<SampleAudioLoop*>(loop)->release();
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and reference counting

SampleAudioFileNewDs::SampleAudioFileNewDs(const VstPath& path, int32_t id, int32_t volume, IStreamingZone* owner)
    : SampleAudioFile(path, kOpenMode), fileId(id), volumeIndex(volume), zone(owner)
{
    init();
}

SampleAudioFileNewDs::SampleAudioFileNewDs(const VstPath& path, int32_t id, int32_t volume, IStreamingZone* owner,
                                           const SampleAudioFileNewDs& sameFile)
    : SampleAudioFile(path, kOpenMode, sameFile), fileId(id), volumeIndex(volume), zone(owner)
{
    init();
}

void SampleAudioFileNewDs::init()
{
    loops[0].store(new SampleAudioLoop);
    loops[1].store(new SampleAudioLoop);
    readAhead = kReadAheadByPageSizeIndex[std::clamp(Manager::instance().getPageSizeIndex(), 0, 4)];
    computeLayout();
}

SampleAudioFileNewDs::~SampleAudioFileNewDs()
{
    for (auto& loop : loops) {
        if (SampleAudioLoop* held = loop.exchange(nullptr))
            held->release();
    }
    for (auto& reader : readers)
        reader.second->release();
}

SampleAudioFileNewDs* SampleAudioFileNewDs::create(const VstPath& path, int32_t fileId, int32_t volumeIndex,
                                                   IStreamingZone* zone, const SampleAudioFileNewDs* sameFile)
{
    SampleAudioFileNewDs* file = nullptr;
    struct stat info;
    const char* text = path.getTextPointer();
    if (sameFile && (sameFile->fileBytes <= 0 || !text || stat(text, &info) != 0 || info.st_size != sameFile->fileBytes))
        sameFile = nullptr;
    for (;;) {
        file = sameFile ? new SampleAudioFileNewDs(path, fileId, volumeIndex, zone, *sameFile)
                        : new SampleAudioFileNewDs(path, fileId, volumeIndex, zone);
        if (file || !raiseResourceOverload(synthcommon::kOverloadMemory))
            break;
    }
    if (file)
        file->openStreaming();
    return file;
}

uint32_t SampleAudioFileNewDs::release()
{
    // The unpin requests of the last release take references of their own,
    // so the file lives on until they are carried out.
    if (getRefCount() == 1)
        closeStreaming();
    return SampleAudioFile::release();
}

void SampleAudioFileNewDs::computeLayout()
{
    const int32_t frameSize = std::max<int32_t>(1, AudioFile::getFrameSize());
    const int32_t perPage = std::max<int32_t>(1, getPageSize() / frameSize);
    const int64_t frames = AudioFile::getFrameCount();
    framesPerPage.store(perPage, std::memory_order_relaxed);
    pageCount.store(static_cast<int32_t>(frames / perPage + 1), std::memory_order_relaxed);
    frameCount.store(frames, std::memory_order_relaxed);
    channelCount.store(AudioFile::getChannelCount(), std::memory_order_relaxed);
}

void SampleAudioFileNewDs::setPinBitCount()
{
    pinBits.resize(static_cast<size_t>(getPageCount()), false);
}

void SampleAudioFileNewDs::openStreaming()
{
    AudioFile::open(kOpenMode);
    computeLayout();
    setPinBitCount();
    // With the header read, pages are read through the descriptor the
    // streaming handles keep for the path, shared by all its zones and
    // opened only while the file is being read: this file's own becomes
    // that one, so the first pages are read without opening the file again.
    AudioFileHandler* handler = getHandler();
    VstFileStream* stream = handler ? handler->getStream() : nullptr;
    IVstFileStream* native = stream ? stream->getNativeStream() : nullptr;
    if (native && native->isNativeFile()) {
        fileBytes = stream->getSize();
        streamedPath = getPath().getTextPointer() ? getPath().getTextPointer() : "";
        // A short file is one page, the one every zone of it plays: read
        // now, while the descriptor just adopted is open, its preload only
        // pins it and no thread opens the file again to advise or read it
        // (the streaming handles keep a few dozen files open, a load of
        // thousands of short files would open each one three times). Its
        // one read needs no advice against reading ahead.
        const bool onePage = getPageCount() == 1;
        StreamingFileHandles::instance().adopt(fileId, static_cast<VstNativeFileStream*>(native)->takeHandle(),
                                               !onePage);
        if (zone && onePage)
            readOnlyPageNow();
    }
}

void SampleAudioFileNewDs::readOnlyPageNow()
{
    synthcommon::Cache::ICache* cache = nullptr;
    {
        CacheReadEpoch::Section section;
        cache = getCache();
        if (cache)
            cache->addRef();
    }
    if (!cache)
        return;
    if (synthcommon::IKey* key = makePageKey(0)) {
        // A page that cannot be read now is left to the pin's job, which
        // reads it again and tells of a failure as for any page.
        if (!cache->contains(key)) {
            if (auto* data = static_cast<SourceData*>(newSourceData())) {
                if (data->read(0, 0) >= 0)
                    cache->insert(key, data, true);
                data->release();
            }
        }
        key->release();
    }
    cache->release();
}

void SampleAudioFileNewDs::adviseWillNeed(int32_t firstPage, int32_t count)
{
    if (streamedPath.empty() || count <= 0)
        return;
    // Pages in the cache already are read by no job: advice for them costs
    // a system call, and an open where the file's descriptor was closed.
    {
        CacheReadEpoch::Section section;
        if (synthcommon::Cache::ICache* cache = getCache()) {
            const int32_t end = firstPage + count;
            while (firstPage < end && isPageCached(*cache, firstPage))
                ++firstPage;
            count = end - firstPage;
        }
    }
    if (count <= 0)
        return;
    const int64_t pageBytes = static_cast<int64_t>(getFramesPerPage()) * AudioFile::getFrameSize();
    StreamingFileHandles::instance().adviseWillNeed(fileId, streamedPath, AudioFile::getDataOffset() + firstPage * pageBytes,
                                                    count * pageBytes);
}

void SampleAudioFileNewDs::closeStreaming()
{
    unpinAllPages();
    // No voice holds the file any more (each stream keeps a reference). Once:
    // the request's own reference ends in this release again. One try: this
    // may run on the thread that empties the ring, and a refused request
    // only leaves the pages to age out.
    if (pathClosed.exchange(false, std::memory_order_acq_rel))
        requestPages(makePriority(2, 0), 0, getPageCount(), kModeForget);
    AudioFile::close();
}

synthcommon::Cache::ICache* SampleAudioFileNewDs::getCache()
{
    return Manager::instance().getCache();
}

int32_t SampleAudioFileNewDs::getPageSize()
{
    return static_cast<int32_t>(Manager::instance().getPageSize());
}

bool SampleAudioFileNewDs::isPagePinned(int32_t page) const
{
    return page >= 0 && static_cast<size_t>(page) < pinBits.size() && pinBits[static_cast<size_t>(page)];
}

bool SampleAudioFileNewDs::isPageCached(synthcommon::Cache::ICache& cache, int32_t page)
{
    synthcommon::IKey* key = makePageKey(page);
    const bool cached = key && cache.contains(key);
    if (key)
        key->release();
    return cached;
}

bool SampleAudioFileNewDs::arePinnedPagesCached()
{
    synthcommon::Cache::ICache* cache = getCache();
    if (!cache)
        return true; // nothing is streamed, so nothing is awaited
    for (size_t page = 0; page < pinBits.size(); ++page)
        if (pinBits[page] && !isPageCached(*cache, static_cast<int32_t>(page)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Layout and preload

void SampleAudioFileNewDs::updateLayout(bool wholeRange, bool force)
{
    computeLayout();
    if (!zone)
        return;
    const int32_t start = std::max(0, static_cast<int32_t>(zone->getSampleStart()));
    int32_t end = static_cast<int32_t>(zone->getSampleEnd());
    const int32_t range = zone->getRangeValue();
    const bool whole = (getFlags() & kWholeRange) != 0;
    if (!force && applied && start == getZoneStart() && std::min<int64_t>(end, getFrames() - 1) == getZoneEnd() &&
        range == getRangeValue() && whole == wholeRange)
        return;
    if (!isOpen() || end < start)
        return;
    if (wholeRange)
        flags.fetch_or(kWholeRange);
    else
        flags.fetch_and(~kWholeRange);
    if (end >= getFrames())
        end = static_cast<int32_t>(getFrames() - 1);
    zoneStart.store(start, std::memory_order_relaxed);
    zoneEnd.store(end, std::memory_order_relaxed);
    rangeValue.store(range, std::memory_order_relaxed);
    applied = true;
    updatePreload(false);
}

bool SampleAudioFileNewDs::isInCentralKeyRange()
{
    return zone && zone->getLowKey() >= 36 && zone->getHighKey() <= 72;
}

void SampleAudioFileNewDs::updatePreload(bool onlyIfLookAheadChanged)
{
    if (!zone)
        return;
    computeLayout();
    const int32_t F = getFramesPerPage();
    const int32_t N = getPageCount();
    double bound = 1.0;
    if (!zone->isFixedPitch()) {
        bound = std::pow(2.0, (zone->getHighKey() - zone->getRootKey()) / 12.0) *
                std::pow(2.0, (zone->getCoarseTune() + 12 * zone->getOctaveTune() - 60) / 12.0);
        bound = std::min(bound, 16.0);
    }
    const double rate = AudioFile::getSampleRate() * bound;
    const int32_t ahead = saturatedCount(rate / (F + 1) + 1);
    if (onlyIfLookAheadChanged && ahead == getLookAheadPages())
        return;
    lookAhead.store(ahead, std::memory_order_relaxed);

    const int32_t preloadFrames = saturatedCount(rate * zone->getPreloadSeconds());
    const int32_t V = std::max(preloadFrames, getRangeValue());
    const int32_t start = std::max(0, static_cast<int32_t>(zone->getSampleStart()));
    const int32_t end = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(zone->getSampleEnd()), getFrames() - 1));
    int32_t first;
    int32_t last;
    if (getFlags() & kWholeRange) {
        first = std::min(N - 1, start / F);
        last = std::min(N - 1, std::max(0, end) / F);
    } else if (getFlags() & kReverse) {
        first = std::min(N - 1, (V > end ? 0 : end - V) / F);
        last = std::min(N - 1, std::max(0, end) / F);
    } else {
        first = std::min(N - 1, start / F);
        last = std::min(N - 1, static_cast<int32_t>((static_cast<int64_t>(start) + V) / F));
        if (last > 0 && static_cast<int64_t>(start) + V < static_cast<int64_t>(F) * (2 * last + 1) / 2)
            --last;
    }
    unpinPagesOutside(first, last);
    preloadPages(first, last);
}

void SampleAudioFileNewDs::postUntilTaken(SampleAudioFileNewDs* file, uint64_t priority, int32_t first, int32_t end,
                                          int32_t mode, uint32_t retryMs)
{
    uint32_t waited = 0;
    while (!file->requestPages(priority, first, end, mode) && waited < kPostGiveUpMs) {
        FThread::sleep(retryMs);
        waited += retryMs;
    }
}

void SampleAudioFileNewDs::preloadPages(int32_t a, int32_t b)
{
    setPinBitCount();
    const int32_t F = getFramesPerPage();
    const int32_t N = getPageCount();
    const double seconds = zone ? zone->getPreloadSeconds() : 1.6;
    int32_t T = saturatedCount(AudioFile::getSampleRate() * seconds / (F + 1.0) + 1.0);
    if (static_cast<uint32_t>(T) < 2)
        T = 1;
    const int32_t pinEnd = std::min(a + std::min(T, N), N);
    readAhead = kReadAheadByPageSizeIndex[std::clamp(Manager::instance().getPageSizeIndex(), 0, 4)];
    const int32_t prefetchEnd = std::max(b + 1, a + readAhead);
    const bool central = isInCentralKeyRange();

    int32_t s = std::max(0, a);
    while (s < pinEnd) {
        int32_t n = 0;
        while (s + n < pinEnd && !pinBits[static_cast<size_t>(s + n)])
            ++n;
        if (n == 0) {
            ++s;
            continue;
        }
        postUntilTaken(this, makePriority(central ? 0 : 1, 0xFFFFFFFFu - static_cast<uint32_t>(s)), s, s + n,
                       kModePin, 10);
        for (int32_t i = 0; i < n; ++i)
            pinBits[static_cast<size_t>(s + i)] = true;
        s += n;
    }
    const int32_t prefetchStop = std::min(prefetchEnd, N);
    if (s < prefetchStop && Manager::instance().isPrefetchAllowed()) {
        postUntilTaken(this, makePriority(central ? 1 : 2, 0xFFFFFFFFu - static_cast<uint32_t>(s)), s, prefetchStop,
                       kModePrefetch, 10);
        Manager::instance().addPrefetchedPages(prefetchStop - s);
    }
}

namespace {

// An unpin sorts after a pin of its page that is still queued: the scheduler
// takes equal positions last-added first, and an unpin carried out before its
// pin finds no page, so the pin would then hold the page for ever (a zone off
// the central keys loaded and released at once, as each slice of an import).
uint64_t unpinPriority(int32_t page)
{
    return SampleAudioFileNewDs::makePriority(1, 0xFFFFFFFEu - static_cast<uint32_t>(page));
}

} // namespace

void SampleAudioFileNewDs::unpinAllPages()
{
    setPinBitCount();
    for (size_t page = 0; page < pinBits.size(); ++page) {
        if (!pinBits[page])
            continue;
        uint32_t waited = 0;
        while (!requestPage(unpinPriority(static_cast<int32_t>(page)), static_cast<int32_t>(page), kModeUnpin) &&
               waited < kPostGiveUpMs) {
            FThread::sleep(1);
            ++waited;
        }
        pinBits[page] = false;
    }
}

void SampleAudioFileNewDs::unpinPagesOutside(int32_t first, int32_t last)
{
    setPinBitCount();
    for (size_t page = 0; page < pinBits.size(); ++page) {
        const int32_t p = static_cast<int32_t>(page);
        if (!pinBits[page] || (p >= first && p <= last))
            continue;
        uint32_t waited = 0;
        while (!requestPage(unpinPriority(p), p, kModeUnpin) &&
               waited < kPostGiveUpMs) {
            FThread::sleep(1);
            ++waited;
        }
        pinBits[page] = false;
    }
}

bool SampleAudioFileNewDs::setLoop(const SampleLoopRecord* record, int32_t index)
{
    if (index < 0 || index > 1)
        return false;
    SampleAudioLoop* current = loops[index].load();
    if (current && record && current->matches(*record))
        return true;
    auto* loop = new SampleAudioLoop;
    if (!loop)
        return false;
    loop->setup(index, record, getPath());
    if (index == 0) {
        const bool wasReverse = (getFlags() & kReverse) != 0;
        if (loop->isReverse())
            flags.fetch_or(kReverse);
        else
            flags.fetch_and(~kReverse);
        if (wasReverse != loop->isReverse())
            updateLayout((getFlags() & kWholeRange) != 0, true);
    }
    // A stream on the audio thread may be reading the old loop: it goes once
    // every read section that could see it has ended.
    if (SampleAudioLoop* old = loops[index].exchange(loop, std::memory_order_acq_rel))
        CacheReadEpoch::retire(old, releaseLoop);
    CacheReadEpoch::collect(false);
    return true;
}

// ---------------------------------------------------------------------------
// Data provider

synthcommon::IKey* SampleAudioFileNewDs::makePageKey(int32_t page)
{
    return PageKey::make(KeyData{fileId, page});
}

synthcommon::IData* SampleAudioFileNewDs::newSourceData()
{
    return new (std::nothrow) SourceData(this);
}

synthcommon::IData* SampleAudioFileNewDs::newDestData(float* buffer, int32_t sizeInFloats, int32_t pageOffset)
{
    auto* data = new (std::nothrow) DestData;
    if (data)
        data->init(this, buffer, sizeInFloats, pageOffset);
    return data;
}

synthcommon::IJob* SampleAudioFileNewDs::newJob(int32_t firstPage, int32_t mode, int32_t count)
{
    if (firstPage < 0 || firstPage >= getPageCount())
        return nullptr;
    return new (std::nothrow) Job(this, firstPage, mode, count);
}

bool SampleAudioFileNewDs::requestPages(uint64_t priority, int32_t firstPage, int32_t endPage, int32_t mode,
                                        bool nearestFirst)
{
    StreamingScheduler* scheduler = Manager::instance().getScheduler();
    if (!scheduler)
        return true;
    return scheduler->post(priority, this, firstPage, endPage, mode, nearestFirst);
}

bool SampleAudioFileNewDs::requestPage(uint64_t priority, int32_t page, int32_t mode)
{
    return requestPages(priority, page, page + 1, mode);
}

int32_t SampleAudioFileNewDs::readPage(int32_t page, float* buffer, int32_t sizeInFloats, int32_t pageOffset)
{
    DestData* destination = static_cast<DestData*>(newDestData(buffer, sizeInFloats, pageOffset));
    if (!destination)
        return 0;
    const int32_t copied = readPageInto(page, destination) > 0
                               ? std::min(getFramesPerPage(), sizeInFloats / std::max<int32_t>(1, getChannels()))
                               : 0;
    destination->release();
    return copied;
}

int32_t SampleAudioFileNewDs::readPageInto(int32_t page, synthcommon::IData* destination)
{
    CacheReadEpoch::Section section;
    synthcommon::Cache::ICache* cache = getCache();
    if (!cache || !destination)
        return 0;
    // Looked up with a key on the stack: the audio thread allocates nothing.
    PageKey key(KeyData{fileId, page});
    if (!cache->read(&key, destination))
        return 0;
    return static_cast<DestData*>(destination)->getCopied();
}

void SampleAudioFileNewDs::leavePage(int32_t page)
{
    CacheReadEpoch::Section section;
    // The manager's cache is always a CacheRS.
    auto* cache = static_cast<CacheRS*>(getCache());
    if (!cache)
        return;
    PageKey key(KeyData{fileId, page});
    cache->leave(&key);
}

AudioFile* SampleAudioFileNewDs::getReader(uint32_t context)
{
    if ((context & 0xFFFF) == 0)
        return this;
    auto found = readers.find(static_cast<int32_t>(context));
    if (found != readers.end())
        return found->second;
    auto* reader = new AudioFile(getPath(), kOpenMode);
    if (!reader)
        return this;
    readers.emplace(static_cast<int32_t>(context), reader);
    return reader;
}

// ---------------------------------------------------------------------------
// SourceData

SampleAudioFileNewDs::SourceData::~SourceData()
{
    std::free(buffer);
}

tresult SampleAudioFileNewDs::SourceData::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kIid) {
        addRef();
        *object = this;
        return kResultOk;
    }
    return FUnknownImplementation<synthcommon::IData>::queryInterface(iid, object);
}

void SampleAudioFileNewDs::setPageReadHook(PageReadHook hook)
{
    pageReadHook.store(hook);
}

int32_t SampleAudioFileNewDs::SourceData::read(int32_t page, uint32_t context)
{
    if (PageReadHook hook = pageReadHook.load(std::memory_order_relaxed))
        hook(file->getFileId(), page);
    AudioFile* reader = file->getReader(context);
    std::free(buffer);
    buffer = nullptr;
    frames = 0;
    const int32_t perPage = file->getFramesPerPage();
    const int32_t frameSize = std::max<int32_t>(1, file->AudioFile::getFrameSize());
    const int32_t bytes = perPage * frameSize;
    const bool direct = reader == file && !file->streamedPath.empty();
    const int64_t first = static_cast<int64_t>(page) * perPage;
    // Raw frames of the data chunk, as the reader would give them; a file's
    // last page holds only the frames left, so its buffer is no larger (a
    // short sample's one page is mostly that).
    const int64_t wanted = direct ? std::clamp<int64_t>(file->getFrames() - first, 0, perPage) * frameSize : bytes;
    const size_t allocated = static_cast<size_t>(std::max<int64_t>(wanted, 1));
    Manager& manager = Manager::instance();
    // Asked afresh for every page: a shortage that has passed no longer
    // keeps pages from being read.
    if (isMemoryAvailable(static_cast<uint64_t>(bytes))) {
        for (;;) {
            buffer = static_cast<uint8_t*>(std::malloc(allocated));
            if (buffer || !raiseResourceOverload(&manager, synthcommon::kOverloadMemory))
                break;
        }
    } else {
        raiseResourceOverload(nullptr, synthcommon::kOverloadMemory);
    }
    manager.countPageRead();
    if (!buffer)
        return 0;
    int32_t got = -1;
    if (direct) {
        const int64_t read = wanted == 0 ? 0
                                         : StreamingFileHandles::instance().read(
                                               file->fileId, file->streamedPath, buffer, wanted,
                                               file->AudioFile::getDataOffset() + first * frameSize);
        got = read < 0 ? -1 : static_cast<int32_t>(read / frameSize);
    } else {
        reader->seekFrame(static_cast<int64_t>(page) * perPage);
        got = reader->readFrames(bytes, buffer);
    }
    if (got < 0) {
        // Not read (no descriptor, an I/O error): no page rather than an
        // empty one, so a later request reads it again.
        std::free(buffer);
        buffer = nullptr;
        return -1;
    }
    frames = got;
    return frames;
}

// ---------------------------------------------------------------------------
// DestData

void SampleAudioFileNewDs::DestData::init(SampleAudioFileNewDs* owner, float* target, int32_t sizeInFloats,
                                          int32_t offset)
{
    file = owner;
    buffer = target;
    size = sizeInFloats;
    const int32_t channels = owner ? std::max<int32_t>(1, owner->getChannels()) : 1;
    capacity = size / channels;
    pageOffset = offset;
    written = 0;
    copied = 0;
}

bool SampleAudioFileNewDs::DestData::fill(synthcommon::IData* source)
{
    // The cache of streaming files holds only page buffers.
    auto* page = static_cast<SourceData*>(source);
    if (!page || !page->getBuffer() || !file || !buffer) {
        copied = 0;
        return false;
    }
    const int32_t room = capacity + pageOffset - written;
    const int32_t upTo = std::min(room, page->getFrames());
    copied = upTo > pageOffset ? upTo - pageOffset : 0;
    if (copied > 0) {
        const int32_t channels = std::max<int32_t>(1, file->getChannels());
        file->convertFrames(page->getBuffer(), pageOffset, copied, buffer + static_cast<size_t>(written) * channels);
    }
    return true;
}

void SampleAudioFileNewDs::convertFrames(const uint8_t* page, int32_t offset, int32_t frames, float* destination)
{
    const int32_t channels = std::max<int32_t>(1, getChannels());
    const int32_t frameSize = AudioFile::getFrameSize();
    const int32_t bytesPerSample = frameSize / channels;
    if (bytesPerSample < 1 || bytesPerSample > 4 || frames <= 0)
        return;
    IntFloatConverterGeneric::convertToFloat(page + static_cast<size_t>(offset) * frameSize, destination,
                                             frames * channels, bytesPerSample, getSampleFormat() != 0,
                                             getFormatValue3());
}

// ---------------------------------------------------------------------------
// Job

SampleAudioFileNewDs::Job::Job(SampleAudioFileNewDs* owner, int32_t first, int32_t jobMode, int32_t count)
    : file(owner), firstPage(first), mode(jobMode), pinDelta(jobMode == kModePin ? 1 : jobMode == kModeUnpin ? -1 : 0),
      pageCount(count), readPages(jobMode == kModeUnpin ? 0 : count),
      pinPages(jobMode == kModePin || jobMode == kModeUnpin ? count : 0)
{
    file->addRef();
}

SampleAudioFileNewDs::Job::~Job()
{
    if (key)
        key->release();
    file->release();
}

tresult SampleAudioFileNewDs::Job::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kIid) {
        addRef();
        *object = this;
        return kResultOk;
    }
    return FUnknownImplementation<synthcommon::IJob>::queryInterface(iid, object);
}

synthcommon::IKey* SampleAudioFileNewDs::Job::getKey()
{
    if (!key) {
        const uint8_t sequence = mode == kModePin ? nextPinSequence() : 0;
        key = JobKey::make(JobKeyData{file->getFileId(), firstPage, sequence});
        if (!key)
            return nullptr;
    }
    return key->retain();
}

void SampleAudioFileNewDs::Job::merge(synthcommon::IJob* other)
{
    void* same = nullptr;
    if (!other || other->queryInterface(kIid, &same) != kResultOk)
        return;
    auto* job = static_cast<Job*>(same);
    // Forgetting wins: the file is closing, what was asked of it is moot.
    if (job->mode & kModeForget)
        mode = kModeForget;
    if (job->mode & kModePin)
        ++pinDelta;
    else if (job->mode & kModeUnpin)
        --pinDelta;
    // A request merged into a queued one of the same first page still gets
    // all its pages read, and a pin change stays on the pages it was for.
    readPages = std::max(readPages, job->readPages);
    pinPages = std::max(pinPages, job->pinPages);
    pageCount = std::max(readPages, pinPages);
    job->release();
}

void SampleAudioFileNewDs::Job::execute(uint32_t context)
{
    synthcommon::Cache::ICache* cache = nullptr;
    {
        // The manager retires a replaced cache through the read epoch, so a
        // reference taken inside a section is always on a live cache.
        CacheReadEpoch::Section section;
        cache = file->getCache();
        if (cache)
            cache->addRef();
    }
    if (!cache)
        return;
    for (int32_t p = firstPage; p < firstPage + pageCount; ++p) {
        synthcommon::IKey* pageKey = file->makePageKey(p);
        if (!pageKey)
            continue;
        if (mode == kModeForget) {
            cache->remove(pageKey);
            pageKey->release();
            continue;
        }
        // An unpin never reads: a page that is gone needs no pin taken off.
        if (p - firstPage < readPages && !cache->contains(pageKey)) {
            if (auto* data = static_cast<SourceData*>(file->newSourceData())) {
                if (data->read(p, context) >= 0)
                    cache->insert(pageKey, data, true);
                data->release();
            }
        }
        for (int32_t i = 0; p - firstPage < pinPages && i < std::abs(pinDelta); ++i)
            cache->setPin(pageKey, pinDelta < 0);
        pageKey->release();
    }
    cache->release();
}
