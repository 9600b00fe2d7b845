/*
 * Keeps key and data pairs in hash chains that readers walk without a lock, while changes to the
 * chains are made under the table lock. Readers report a use by pushing the entry on a touch
 * stack; a later drain turns these reports into places in a recency list, which is evicted from
 * its tail. An evicted or removed entry is first unlinked, then stamped with the read epoch and
 * retired; outside the destructor it is reused or freed once that epoch's readers have left and no
 * reader pin is held. Where both locks are needed, the table lock comes first.
 */
#include "sampler/files/CacheRS.h"

#include <new>

#include "sampler/files/CacheReadEpoch.h"

using synthcommon::IData;
using synthcommon::IKey;

// A chain ends in its bucket's own end link, the one whose next is null. That link's owner tells a
// reader whether it finished in the chain it started in.
struct CacheRS::Link
{
    std::atomic<Link*> next{nullptr};
    // The bucket head slot the link belongs to; null once unlinked.
    std::atomic<const void*> owner{nullptr};
};

struct CacheRS::CacheEntry
{
    Link link; // first: a chain link is its entry
    IKey* key = nullptr;
    IData* data = nullptr;
    int32_t pinCount = 0; // under the list lock, like the list links
    // Set to 1 by the reader that puts the entry on the touch stack and cleared by the drain. It
    // keeps the entry from being pushed twice, which would overwrite touchNext and break the
    // stack.
    std::atomic<int32_t> touched{0};
    std::atomic<bool> left{false}; // a reader is done with it: evict it first
    std::atomic<int32_t> readers{0}; // reader pins held on the entry
    std::atomic<CacheEntry*> freeNext{nullptr};
    std::atomic<CacheEntry*> touchNext{nullptr};
    CacheEntry* prev = nullptr;
    CacheEntry* next = nullptr;
    std::atomic<State> state{State::Private};
    CacheEntry* retiredNext = nullptr;
    // The epoch at which the entry was retired, after it had left its chain.
    uint32_t retiredAt = 0;
    // True when the entry goes back to the free stack after its readers are gone; freeCount then
    // counts it already while it waits.
    bool retiredToFree = false;
};

namespace {
// Valid only for links inside an entry. End links and the detached link have no entry around them,
// so callers test for a null next first.
inline CacheRS::CacheEntry* entryOf(CacheRS::Link* link)
{
    return reinterpret_cast<CacheRS::CacheEntry*>(link);
}
// Readers wait for retired entries at most this long before an insert makes
// a fresh entry instead.
constexpr int32_t kReclaimWaitMs = 20;
// Held entries an eviction passes over before it takes one anyway.
constexpr int kHeldSkips = 64;
} // namespace

CacheRS::CacheRS(uint32_t entryCount, uint32_t limit)
    : pinLimit(limit), heads(new std::atomic<Link*>[kBucketCount]), ends(new Link[kBucketCount]), detached(new Link)
{
    for (uint32_t i = 0; i < kBucketCount; ++i) {
        // The address of the head slot serves as the identity of the bucket; the slot itself is
        // never empty, as it starts out pointing to the end link.
        ends[i].owner.store(&heads[i]);
        heads[i].store(&ends[i]);
    }
    for (uint32_t i = 0; i < entryCount; ++i) {
        CacheEntry* entry = nullptr;
        for (;;) {
            entry = new (std::nothrow) CacheEntry;
            // A true answer from the overload handler means try again; otherwise the cache starts
            // with fewer entries than asked for.
            if (entry || !raiseResourceOverload(synthcommon::kOverloadMemory))
                break;
        }
        if (!entry)
            continue;
        pushFree(entry);
        freeCount.fetch_add(1);
    }
}

CacheRS::~CacheRS()
{
    // The owner retires the cache through the read epoch, so no reader is left.
    drainTouched();
    for (uint32_t i = 0; i < kBucketCount; ++i) {
        Link* link = heads[i].load();
        // The next link is read before the entry is destroyed, and the loop stops at the end link,
        // which belongs to the ends array.
        while (Link* next = link->next.load()) {
            destroyEntry(entryOf(link));
            link = next;
        }
    }
    while (CacheEntry* entry = popFree())
        destroyEntry(entry);
    while (CacheEntry* entry = retiredHead) {
        retiredHead = entry->retiredNext;
        destroyEntry(entry);
    }
    delete[] heads;
    delete[] ends;
    delete detached;
}

// ---------------------------------------------------------------------------
// Chains

CacheRS::CacheEntry* CacheRS::find(IKey* key, uint32_t bucket)
{
    const void* owner = &heads[bucket];
restart:
    Link* link = heads[bucket].load(std::memory_order_acquire);
    for (;;) {
        Link* next = link->next.load(std::memory_order_acquire);
        if (!next) {
            if (link->owner.load(std::memory_order_acquire) == owner)
                return nullptr;
            goto restart;
        }
        CacheEntry* entry = entryOf(link);
        if (key->compare(entry->key) == 0) {
            if (link->owner.load(std::memory_order_acquire) == owner)
                return entry;
            goto restart;
        }
        link = next;
    }
}

// The entry needs its key and data before this call, because the release exchange on the head
// makes it visible to readers at once.
void CacheRS::linkEntry(CacheEntry* entry, uint32_t bucket)
{
    entry->link.owner.store(&heads[bucket], std::memory_order_relaxed);
    Link* head = heads[bucket].load(std::memory_order_relaxed);
    do {
        entry->link.next.store(head, std::memory_order_relaxed);
    } while (!heads[bucket].compare_exchange_weak(head, &entry->link, std::memory_order_release,
                                                  std::memory_order_relaxed));
}

// Needs the table lock, which keeps other writers from changing the chain during the walk.
void CacheRS::unlinkEntry(CacheEntry* entry, uint32_t bucket)
{
    std::atomic<Link*>* slot = &heads[bucket];
    for (;;) {
        Link* link = slot->load();
        if (link == &entry->link)
            break;
        if (!link->next.load())
            return; // not in this chain
        slot = &link->next;
    }
    // The chain is closed around the entry first, so new readers miss it. A reader still standing
    // on it is led to the detached link, whose null owner makes find start again.
    slot->store(entry->link.next.load());
    entry->link.owner.store(nullptr);
    entry->link.next.store(detached);
}

// ---------------------------------------------------------------------------
// Stacks and the recency list

void CacheRS::pushFree(CacheEntry* entry)
{
    entry->state = State::Free;
    CacheEntry* top = freeStack.load(std::memory_order_relaxed);
    do {
        entry->freeNext.store(top, std::memory_order_relaxed);
    } while (!freeStack.compare_exchange_weak(top, entry, std::memory_order_release, std::memory_order_relaxed));
}

CacheRS::CacheEntry* CacheRS::popFree()
{
    // Every change of the free stack happens under the table lock (or in the
    // constructor and destructor), so a popped top cannot come back between
    // the load and the exchange.
    CacheEntry* top = freeStack.load(std::memory_order_acquire);
    while (top && !freeStack.compare_exchange_weak(top, top->freeNext.load(std::memory_order_relaxed),
                                                   std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
    if (top)
        top->state = State::Private;
    return top;
}

void CacheRS::touch(CacheEntry* entry, bool done)
{
    // Set before the test of the touched flag, so the mark also counts for an entry that is
    // already waiting on the stack.
    if (done)
        entry->left.store(true, std::memory_order_release);
    int32_t expected = 0;
    if (!entry->touched.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
        return;
    CacheEntry* top = touchStack.load(std::memory_order_relaxed);
    do {
        entry->touchNext.store(top, std::memory_order_relaxed);
    } while (!touchStack.compare_exchange_weak(top, entry, std::memory_order_release, std::memory_order_relaxed));
}

// Applies the collected reader reports to the recency list: entries marked as left go to the tail,
// to be evicted next, the others to the head.
void CacheRS::drainTouched()
{
    FScopedLock list(listLock);
    // Readers only push; taking the whole stack at once cannot meet a block
    // that was popped and pushed back.
    CacheEntry* entry = touchStack.exchange(nullptr, std::memory_order_acq_rel);
    while (entry) {
        // Read before the flag is cleared, since from then on a reader may push the entry again
        // and overwrite touchNext.
        CacheEntry* next = entry->touchNext.load(std::memory_order_relaxed);
        entry->touched.store(0, std::memory_order_release);
        const bool done = entry->left.exchange(false, std::memory_order_acq_rel);
        // Pinned, retired, private and free entries are not in the list and must not be moved into
        // it.
        if (entry->state == State::Used && entry->pinCount == 0) {
            if (done && recencyTail != entry) {
                listRemove(entry);
                listPushTail(entry);
            } else if (!done && recencyHead != entry) {
                listRemove(entry);
                listPushHead(entry);
            }
        }
        entry = next;
    }
}

void CacheRS::listPushHead(CacheEntry* entry)
{
    entry->prev = nullptr;
    entry->next = recencyHead;
    if (recencyHead)
        recencyHead->prev = entry;
    recencyHead = entry;
    if (!recencyTail)
        recencyTail = entry;
}

void CacheRS::listPushTail(CacheEntry* entry)
{
    entry->next = nullptr;
    entry->prev = recencyTail;
    if (recencyTail)
        recencyTail->next = entry;
    recencyTail = entry;
    if (!recencyHead)
        recencyHead = entry;
}

// The entry must be in the list. One outside it has null links, would pass for head and tail at
// once, and would leave the list looking empty.
void CacheRS::listRemove(CacheEntry* entry)
{
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        recencyHead = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        recencyTail = entry->prev;
    entry->prev = entry->next = nullptr;
}

// Takes an entry from the tail of the recency list and from its chain, and hands it over as
// private; null when the list is empty. The caller holds the table lock, which unlinkEntry needs,
// and has to retire the entry, because readers may still be looking at it.
CacheRS::CacheEntry* CacheRS::takeOldest()
{
    listLock.lock();
    for (int tries = 0;; ++tries) {
        CacheEntry* entry = recencyTail;
        if (!entry) {
            listLock.unlock();
            return nullptr;
        }
        // A touched tail is brought forward first; a reader that has set the
        // flag but not pushed the entry yet is not waited for long.
        if (entry->touched.load(std::memory_order_acquire) && tries < 3) {
            listLock.unlock();
            drainTouched();
            listLock.lock();
            continue;
        }
        // A page a voice plays now is needed again soon (by its other
        // voices, its loop): an older one goes first, if there is one.
        if (entry->readers.load(std::memory_order_acquire) > 0 && tries < kHeldSkips && entry != recencyHead) {
            listRemove(entry);
            listPushHead(entry);
            continue;
        }
        listRemove(entry);
        // No longer Used, so a drain that finds the entry on the touch stack leaves it out of the
        // list.
        entry->state = State::Private;
        usedCount.fetch_sub(1);
        listLock.unlock();
        // The key is still held here; without it the bucket could not be found.
        unlinkEntry(entry, bucketOf(entry->key));
        return entry;
    }
}

// ---------------------------------------------------------------------------
// Entries

bool CacheRS::isReclaimable(const CacheEntry* entry)
{
    // The epoch first: a pin is taken inside a read section, so once the
    // sections of the retiring epoch are over, every pin taken is counted.
    return CacheReadEpoch::isReclaimable(entry->retiredAt) && entry->readers.load() == 0;
}

CacheRS::CacheEntry* CacheRS::newEntry()
{
    for (;;) {
        if (CacheEntry* entry = new (std::nothrow) CacheEntry)
            return entry;
        if (!raiseResourceOverload(synthcommon::kOverloadMemory))
            return nullptr;
    }
}

// Drops the references to key and data, then frees the entry. No reader may be able to reach it
// any more.
void CacheRS::destroyEntry(CacheEntry* entry)
{
    if (entry->data)
        entry->data->release();
    if (entry->key)
        entry->key->release();
    delete entry;
}

// Call it only after the entry has left its chain: the epoch taken here must cover each reader
// that could still have found it. The retired list is guarded by the table lock.
void CacheRS::retireEntry(CacheEntry* entry, bool toFree)
{
    entry->state = State::Retired;
    // Readers that enter a section later cannot find the entry, so only those already inside have
    // to be waited for.
    entry->retiredAt = CacheReadEpoch::current();
    entry->retiredToFree = toFree;
    entry->retiredNext = retiredHead;
    retiredHead = entry;
    retiredCount.fetch_add(1);
    if (toFree)
        freeCount.fetch_add(1);
}

// Frees or recycles the retired entries that no reader can hold any more; the rest stay for a
// later call. Waiting is bounded by kReclaimWaitMs. Callers such as insert hold the table lock
// already, so that lock must allow the same thread to take it again.
void CacheRS::collectRetired(bool wait)
{
    FScopedLock table(tableLock);
    if (!retiredHead)
        return;
    if (wait)
        CacheReadEpoch::synchronize(kReclaimWaitMs);
    else
        CacheReadEpoch::tryAdvance();
    // Decide first, then drain: an entry out of every reader's reach can no
    // longer be pushed on the touch stack, so after the drain it is off it.
    CacheEntry* ready = nullptr;
    CacheEntry** slot = &retiredHead;
    while (CacheEntry* entry = *slot) {
        if (isReclaimable(entry)) {
            *slot = entry->retiredNext;
            entry->retiredNext = ready;
            ready = entry;
        } else {
            slot = &entry->retiredNext;
        }
    }
    if (!ready)
        return;
    drainTouched();
    while (CacheEntry* entry = ready) {
        ready = entry->retiredNext;
        entry->retiredNext = nullptr;
        retiredCount.fetch_sub(1);
        if (!entry->retiredToFree) {
            destroyEntry(entry);
            continue;
        }
        // The references are dropped only now, because a reader could use key and data until this
        // point.
        if (entry->data)
            entry->data->release();
        if (entry->key)
            entry->key->release();
        entry->data = nullptr;
        entry->key = nullptr;
        entry->pinCount = 0;
        pushFree(entry); // already counted as free
    }
}

// Gets an entry for an evictable insert, the cheapest way first: from the free stack, from retired
// entries that are ready, then by evicting the oldest one. The result is no longer in freeCount;
// insert adds it to usedCount.
CacheRS::CacheEntry* CacheRS::obtainEntry()
{
    CacheEntry* entry = popFree();
    if (!entry && retiredHead) {
        collectRetired(false);
        entry = popFree();
    }
    if (!entry) {
        CacheEntry* oldest = takeOldest();
        if (!oldest)
            return nullptr;
        retireEntry(oldest, true);
        collectRetired(true);
        entry = popFree();
        if (!entry) {
            // A reader is still inside a section: leave the old entry to be
            // destroyed later and make a fresh one now.
            oldest->retiredToFree = false;
            freeCount.fetch_sub(1);
            entry = newEntry();
            if (entry)
                freeCount.fetch_add(1);
        }
    }
    if (entry)
        freeCount.fetch_sub(1);
    return entry;
}

// Counts nested pins; the first one moves the entry out of reach of eviction and puts a new entry
// on the free stack in its place. With 10 used and 0 free this gives 9 used, 1 free and 1 pinned,
// so used plus free stays at 10. Returns the pin count, 0 when the pin was refused.
int32_t CacheRS::pinEntry(CacheEntry* entry)
{
    FScopedLock list(listLock);
    if (++entry->pinCount > 1)
        return entry->pinCount;
    while (pinnedCount.load() >= pinLimit.load()) {
        synthcommon::ResourceOverloadHandler* handler = overloadHandler.load();
        if (!handler || !raiseResourceOverload(handler, synthcommon::kOverloadPinLimit))
            break;
        // The handler agreed to go past the limit, which grows by just the one place needed: with
        // 4 of 4 pinned it becomes 5.
        setMaxPinned(pinnedCount.load() + 1);
    }
    CacheEntry* replacement = pinnedCount.load() < pinLimit.load() ? newEntry() : nullptr;
    if (!replacement) {
        // Refused: the pin limit holds, or no entry can replace the pinned one.
        --entry->pinCount;
        return entry->pinCount;
    }
    if (entry->state == State::Used) {
        listRemove(entry);
        usedCount.fetch_sub(1);
    }
    entry->state = State::Pinned;
    pinnedCount.fetch_add(1);
    pushFree(replacement);
    freeCount.fetch_add(1);
    return entry->pinCount;
}

// Reverses pinEntry when the last pin goes: one spare entry is given up for the one that comes
// back, so 9 used and 1 free become 10 used and 0 free.
int32_t CacheRS::unpinEntry(CacheEntry* entry)
{
    FScopedLock list(listLock);
    if (entry->pinCount <= 0)
        return 0; // nothing to remove
    if (--entry->pinCount != 0)
        return entry->pinCount;
    pinnedCount.fetch_sub(1);
    if (CacheEntry* spare = popFree()) {
        freeCount.fetch_sub(1);
        destroyEntry(spare);
    } else if (CacheEntry* oldest = takeOldest()) {
        retireEntry(oldest, false);
    }
    entry->state = State::Used;
    listPushHead(entry);
    usedCount.fetch_add(1);
    return 0;
}

// ---------------------------------------------------------------------------
// ICache

bool CacheRS::insert(IKey* key, IData* data, bool evictable)
{
    if (!key || !data)
        return false;
    // Brings the recency list up to date before anything is evicted by it.
    drainTouched();
    // From here on the pointers returned by retain() are used; each way out either stores them in
    // an entry or releases them.
    IKey* heldKey = key->retain();
    IData* heldData = data->retain();
    const uint32_t bucket = bucketOf(heldKey);

    FScopedLock table(tableLock);
    if (retiredHead)
        collectRetired(false);
    if (CacheEntry* found = find(heldKey, bucket)) {
        if (evictable)
            touch(found);
        else
            pinEntry(found);
        heldKey->release();
        heldData->release();
        return true;
    }

    CacheEntry* entry = nullptr;
    if (evictable) {
        entry = obtainEntry();
    } else {
        bool allowed = true;
        while (pinnedCount.load() >= pinLimit.load()) {
            synthcommon::ResourceOverloadHandler* handler = overloadHandler.load();
            if (!handler || !raiseResourceOverload(handler, synthcommon::kOverloadPinLimit)) {
                allowed = false;
                break;
            }
            setMaxPinned(pinnedCount.load() + 1);
        }
        if (allowed)
            entry = newEntry();
    }
    if (!entry) {
        heldKey->release();
        heldData->release();
        return false;
    }
    if (entry->data)
        entry->data->release();
    if (entry->key)
        entry->key->release();
    entry->key = heldKey;
    entry->data = heldData;
    entry->pinCount = 0;
    // A mark left by readers of the entry's earlier content would send the new one straight to the
    // tail.
    entry->left.store(false, std::memory_order_relaxed);
    {
        FScopedLock list(listLock);
        entry->state = State::Used;
        listPushHead(entry);
        usedCount.fetch_add(1);
    }
    if (!evictable)
        pinEntry(entry);
    // Linked last, when key, data and state are complete, because readers can find the entry from
    // this moment.
    linkEntry(entry, bucket);
    return true;
}

bool CacheRS::read(IKey* key, IData* destination)
{
    if (!key || !destination)
        return false;
    // The section lasts until the return, so the entry cannot be reclaimed while fill() reads its
    // data.
    CacheReadEpoch::Section section;
    CacheEntry* entry = find(key, bucketOf(key));
    if (!entry)
        return false;
    touch(entry);
    destination->fill(entry->data);
    return true;
}

// Hands out the data without copying it. The pin keeps it from being released after the read
// section ends, even if the entry is evicted or removed, until unpinReader is called.
bool CacheRS::pinReader(IKey* key, ReaderPin& pin)
{
    // This forgets an earlier pin without counting it down, so a pin still held must go through
    // unpinReader first.
    pin = ReaderPin{};
    if (!key)
        return false;
    CacheReadEpoch::Section section;
    CacheEntry* entry = find(key, bucketOf(key));
    if (!entry || !entry->data)
        return false;
    // Counted inside the section: a count raised after it could come too late for isReclaimable to
    // see.
    entry->readers.fetch_add(1);
    readerPins.fetch_add(1);
    touch(entry);
    pin.entry = entry;
    pin.data = entry->data;
    return true;
}

void CacheRS::unpinReader(ReaderPin& pin)
{
    if (!pin.entry)
        return;
    pin.entry->readers.fetch_sub(1);
    readerPins.fetch_sub(1);
    // Emptied, so a second call with the same pin does nothing.
    pin = ReaderPin{};
}

// Marks an entry as done with, so the next drain moves it to the tail of the recency list; it can
// be found until it is evicted.
bool CacheRS::leave(IKey* key)
{
    if (!key)
        return false;
    CacheReadEpoch::Section section;
    CacheEntry* entry = find(key, bucketOf(key));
    if (!entry)
        return false;
    touch(entry, true);
    return true;
}

bool CacheRS::contains(IKey* key)
{
    if (!key)
        return false;
    CacheReadEpoch::Section section;
    CacheEntry* entry = find(key, bucketOf(key));
    if (!entry)
        return false;
    // Asking counts as a use and moves the entry forward at the next drain.
    touch(entry);
    return true;
}

bool CacheRS::remove(IKey* key)
{
    if (!key)
        return false;
    drainTouched();
    FScopedLock table(tableLock);
    const uint32_t bucket = bucketOf(key);
    CacheEntry* entry = find(key, bucket);
    if (!entry)
        return false;
    unlinkEntry(entry, bucket);
    listLock.lock();
    if (entry->state == State::Pinned) {
        pinnedCount.fetch_sub(1);
        listLock.unlock();
        // pinEntry has already put a replacement on the free stack, so this entry is destroyed and
        // not recycled; an unpinned one goes back to the free stack to keep used plus free
        // unchanged.
        retireEntry(entry, false);
    } else {
        listRemove(entry);
        // Out of the list: a drain must not move it back in.
        entry->state = State::Private;
        usedCount.fetch_sub(1);
        listLock.unlock();
        retireEntry(entry, true);
    }
    return true;
}

bool CacheRS::setPin(IKey* key, bool unpin)
{
    if (!key)
        return false;
    drainTouched();
    FScopedLock table(tableLock);
    CacheEntry* entry = find(key, bucketOf(key));
    if (!entry)
        return false;
    if (unpin)
        unpinEntry(entry);
    else
        pinEntry(entry);
    return true;
}

// Brings used plus free entries to count; pinned ones are not included. Shrinking gives up free
// entries first, then retired ones that were to be recycled, and evicts cached data last. From 9
// used and 3 free, one of these still retired, down to 8: two are destroyed, one loses its
// promised place and one is evicted.
bool CacheRS::resize(uint32_t count)
{
    drainTouched();
    FScopedLock table(tableLock);
    if (retiredHead)
        collectRetired(false);
    while (usedCount.load() + freeCount.load() < count) {
        CacheEntry* entry = newEntry();
        if (!entry)
            return false; // memory stays short: stop growing
        pushFree(entry);
        freeCount.fetch_add(1);
    }
    while (usedCount.load() + freeCount.load() > count) {
        if (CacheEntry* entry = popFree()) {
            freeCount.fetch_sub(1);
            destroyEntry(entry);
            continue;
        }
        CacheEntry* pending = retiredHead;
        while (pending && !pending->retiredToFree)
            pending = pending->retiredNext;
        if (pending) {
            // It may still have readers, so it stays in the retired list and is destroyed later,
            // but no longer counts as free.
            pending->retiredToFree = false;
            freeCount.fetch_sub(1);
            continue;
        }
        if (CacheEntry* oldest = takeOldest()) {
            retireEntry(oldest, false);
            continue;
        }
        return false;
    }
    return true;
}

bool CacheRS::setMaxPinned(uint32_t limit)
{
    // The limit cannot fall below the pins already held, as no pin is taken back to meet it.
    if (limit < pinnedCount.load())
        return false;
    pinLimit.store(limit);
    return true;
}
