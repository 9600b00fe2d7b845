#pragma once
// The page cache of disk streaming: pages read from disk, each under its page
// key, in a fixed table of 16384 buckets. Readers on the audio thread look
// pages up and copy them out without a lock; writers (the job executers and
// the manager) are serialised by the table lock. A page is either evictable
// (on the recency list, reused when the pool runs short) or pinned (the heads
// of playable samples); the first pin adds a fresh free entry to the pool and
// the last unpin removes one, so pins do not shrink the evictable pool.
//
// An entry that leaves the table is not reused or freed at once: it is
// retired and comes back to the free stack only when no reader section that
// could still stand on it is left (CacheReadEpoch). Readers therefore never
// see an entry change its key or data under them.

#include <atomic>
#include <cstdint>

#include "framework/core/FThread.h"
#include "sampler/files/IKey.h"
#include "sampler/files/ResourceOverloadHandler.h"

namespace synthcommon {
namespace Cache {

class ICache : public FUnknown
{
public:
    static constexpr FUID iid{0x6B1D0A41, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D21};

    virtual bool insert(IKey* key, IData* data, bool evictable) = 0;
    // Copies the page into the destination; false (destination untouched) on a miss.
    virtual bool read(IKey* key, IData* destination) = 0;
    virtual bool contains(IKey* key) = 0;
    virtual bool remove(IKey* key) = 0;
    virtual uint32_t countPinnedAndUsed() = 0;
    virtual bool setPin(IKey* key, bool unpin) = 0;
    virtual uint32_t getPoolSize() = 0;
    virtual bool resize(uint32_t poolSize) = 0;
    virtual uint32_t getPinnedCount() = 0;
    virtual bool setMaxPinned(uint32_t limit) = 0;
    virtual uint32_t getTotalCapacity() = 0;
    virtual void setOverloadHandler(ResourceOverloadHandler* handler) = 0;
    virtual ~ICache() = default;
};

} // namespace Cache
} // namespace synthcommon

class CacheRS final : public FUnknownImplementation<synthcommon::Cache::ICache>
{
public:
    static constexpr uint32_t kBucketCount = 16384;

    CacheRS(uint32_t entryCount, uint32_t pinLimit);
    ~CacheRS() override;

    bool insert(synthcommon::IKey* key, synthcommon::IData* data, bool evictable) override;
    bool read(synthcommon::IKey* key, synthcommon::IData* destination) override;
    bool contains(synthcommon::IKey* key) override;
    // A reader has played the page and moved on (any thread, no lock, like
    // read): it becomes the first to be evicted, ahead of pages read ahead
    // for voices that have not reached them yet. False when it is not cached.
    bool leave(synthcommon::IKey* key);
    bool remove(synthcommon::IKey* key) override;
    uint32_t countPinnedAndUsed() override { return pinnedCount.load() + usedCount.load(); }
    bool setPin(synthcommon::IKey* key, bool unpin) override;
    uint32_t getPoolSize() override { return usedCount.load() + freeCount.load(); }
    bool resize(uint32_t poolSize) override;
    uint32_t getPinnedCount() override { return pinnedCount.load(); }
    bool setMaxPinned(uint32_t limit) override;
    uint32_t getTotalCapacity() override { return usedCount.load() + freeCount.load() + pinLimit.load(); }
    void setOverloadHandler(synthcommon::ResourceOverloadHandler* handler) override { overloadHandler.store(handler); }

    uint32_t getUsedCount() const { return usedCount.load(); }
    uint32_t getFreeCount() const { return freeCount.load(); }
    uint32_t getPinLimit() const { return pinLimit.load(); }
    // Entries retired and not yet back on the free stack (or destroyed).
    uint32_t getRetiredCount() const { return retiredCount.load(); }
    // Brings retired entries back whose readers have all left; with wait, waits
    // (bounded) for the readers first.
    void collectRetired(bool wait);

    struct Link;
    struct CacheEntry;

    struct ReaderPin
    {
        synthcommon::IData* data = nullptr; // the page's data while held
        CacheEntry* entry = nullptr;
    };
    // Holds the cached page of the key (any thread, no lock, no wait, like
    // read); false on a miss, the pin left empty.
    bool pinReader(synthcommon::IKey* key, ReaderPin& pin);
    // Lets a held page go (any thread, no lock); the pin is empty after it.
    void unpinReader(ReaderPin& pin);
    // Reader pins held now; a cache is destroyed only at none.
    uint32_t getReaderPinCount() const { return readerPins.load(); }

private:
    enum class State : int32_t { Free, Used, Pinned, Retired, Private };

    CacheEntry* find(synthcommon::IKey* key, uint32_t bucket); // lock-free
    // Out of every reader's reach: no read section and no reader pin left.
    static bool isReclaimable(const CacheEntry* entry);
    // Queues the entry to move to the head of the recency list, or to its
    // tail when a reader is done with it.
    void touch(CacheEntry* entry, bool done = false);
    void drainTouched();
    CacheEntry* takeOldest();
    int32_t pinEntry(CacheEntry* entry);
    int32_t unpinEntry(CacheEntry* entry);
    CacheEntry* newEntry();
    void destroyEntry(CacheEntry* entry);
    void linkEntry(CacheEntry* entry, uint32_t bucket);
    void unlinkEntry(CacheEntry* entry, uint32_t bucket);
    void pushFree(CacheEntry* entry);
    CacheEntry* popFree();
    // Takes an entry out of the readers' reach for later reuse (toFree) or destruction.
    void retireEntry(CacheEntry* entry, bool toFree);
    // A free entry for an insert: the free stack, else retired entries once
    // their readers left, else the least recently used one.
    CacheEntry* obtainEntry();
    // Recency list (under the list lock).
    void listPushHead(CacheEntry* entry);
    void listPushTail(CacheEntry* entry);
    void listRemove(CacheEntry* entry);
    uint32_t bucketOf(synthcommon::IKey* key) const { return key->hash() % kBucketCount; }

    std::atomic<uint32_t> pinLimit;
    std::atomic<uint32_t> freeCount{0};
    std::atomic<uint32_t> usedCount{0};
    std::atomic<uint32_t> pinnedCount{0};
    std::atomic<uint32_t> retiredCount{0};
    std::atomic<uint32_t> readerPins{0};
    CacheEntry* recencyHead = nullptr;
    CacheEntry* recencyTail = nullptr;
    std::atomic<CacheEntry*> freeStack{nullptr};
    std::atomic<CacheEntry*> touchStack{nullptr};
    CacheEntry* retiredHead = nullptr; // under the table lock
    std::atomic<Link*>* heads;
    Link* ends;
    Link* detached;
    FLock tableLock;
    FLock listLock;
    std::atomic<synthcommon::ResourceOverloadHandler*> overloadHandler{nullptr};
};
