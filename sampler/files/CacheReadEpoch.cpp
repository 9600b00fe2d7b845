/*
 * Decides when memory that writers have unlinked may be freed while readers run without a lock.
 * Readers raise and lower one of two counters around a read, retire stamps an object with the
 * current epoch, and collect tries to move the epoch on, then runs the reclaimers of objects at
 * least two epochs old. An object must be unlinked before it is retired, or a later reader could
 * still find it.
 */
#include "sampler/files/CacheReadEpoch.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<uint32_t> epoch{2};
std::atomic<int64_t> readers[2];

struct Retired
{
    void* object;
    CacheReadEpoch::Reclaimer reclaimer;
    uint32_t at;
};

struct RetiredList
{
    std::mutex lock;
    std::vector<Retired> items;
};

RetiredList& retiredList()
{
    static RetiredList* list = new RetiredList; // outlives static destruction
    return *list;
}

} // namespace

uint32_t CacheReadEpoch::enter() noexcept
{
    for (;;) {
        const uint32_t e = epoch.load(std::memory_order_seq_cst);
        readers[e & 1].fetch_add(1, std::memory_order_seq_cst);
        // The epoch may move between the load and the addition, and tryAdvance may already have
        // passed this counter. With e = 4 and a second load of 5, the count in slot 0 is taken
        // back and the reader tries again under 5.
        if (epoch.load(std::memory_order_seq_cst) == e)
            return e;
        readers[e & 1].fetch_sub(1, std::memory_order_seq_cst);
    }
}

void CacheReadEpoch::leave(uint32_t ticket) noexcept
{
    readers[ticket & 1].fetch_sub(1, std::memory_order_seq_cst);
}

uint32_t CacheReadEpoch::current() noexcept
{
    return epoch.load(std::memory_order_seq_cst);
}

bool CacheReadEpoch::tryAdvance() noexcept
{
    uint32_t e = epoch.load(std::memory_order_seq_cst);
    if (readers[(e - 1) & 1].load(std::memory_order_seq_cst) != 0)
        return false;
    return epoch.compare_exchange_strong(e, e + 1, std::memory_order_seq_cst);
}

bool CacheReadEpoch::isReclaimable(uint32_t retiredAt) noexcept
{
    // The signed difference survives wrap-around: retired at 0xFFFFFFFF and now at 1 gives 2,
    // which is enough.
    return static_cast<int32_t>(current() - retiredAt) >= 2;
}

// A caller inside its own read section blocks the second step, so it waits out the time and gets
// false.
bool CacheReadEpoch::synchronize(int32_t maxMilliseconds)
{
    const uint32_t target = current() + 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
    int spins = 0;
    while (static_cast<int32_t>(current() - target) < 0) {
        if (tryAdvance())
            continue;
        if (++spins < 64) {
            std::this_thread::yield();
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void CacheReadEpoch::retire(void* object, Reclaimer reclaimer)
{
    if (!object || !reclaimer)
        return;
    RetiredList& list = retiredList();
    std::lock_guard<std::mutex> guard(list.lock);
    list.items.push_back({object, reclaimer, current()});
}

int32_t CacheReadEpoch::collect(bool force)
{
    if (force)
        synchronize(1000);
    else
        tryAdvance();
    std::vector<Retired> ready;
    int32_t pending = 0;
    {
        RetiredList& list = retiredList();
        std::lock_guard<std::mutex> guard(list.lock);
        auto keep = list.items.begin();
        for (auto it = list.items.begin(); it != list.items.end(); ++it) {
            if (isReclaimable(it->at))
                ready.push_back(*it);
            else
                *keep++ = *it;
        }
        list.items.erase(keep, list.items.end());
        // Counted before the reclaimers run, so what they retire is not in the answer.
        pending = static_cast<int32_t>(list.items.size());
    }
    // Outside the lock: a reclaimer may retire further objects.
    for (const Retired& item : ready)
        item.reclaimer(item.object);
    return pending;
}
