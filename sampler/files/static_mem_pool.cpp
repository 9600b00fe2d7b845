/*
 * Keeps a process-wide set of pools and the lock-free list from which they hand out blocks.
 * allocate first pops a returned block and goes to the heap through makeBlock only when the list
 * is empty; push puts a block back. The heap path takes the shared lock, which also guards the
 * set, while pop and push use atomics without it.
 */
#include "sampler/files/static_mem_pool.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The set of all pools and the lock that serves their heap allocations.
struct PoolSet
{
    // Recursive, so a recycle() run under the lock may take it again on the same thread.
    std::recursive_mutex lock;
    std::vector<mem_pool_base*> pools;
};

PoolSet& poolSet()
{
    // Never destroyed: pools unregister themselves during static destruction.
    static PoolSet* set = new PoolSet;
    return *set;
}

// Made at start-up, before any thread could race to make it.
[[maybe_unused]] const bool kPoolSetMade = (poolSet(), true);

} // namespace

mem_pool_base::~mem_pool_base() = default;

void mem_pool_base::registerPool(mem_pool_base* pool)
{
    PoolSet& set = poolSet();
    std::lock_guard<std::recursive_mutex> guard(set.lock);
    set.pools.push_back(pool);
}

void mem_pool_base::unregisterPool(mem_pool_base* pool)
{
    PoolSet& set = poolSet();
    std::lock_guard<std::recursive_mutex> guard(set.lock);
    set.pools.erase(std::remove(set.pools.begin(), set.pools.end(), pool), set.pools.end());
}

void* mem_pool_base::allocateFromSystem(std::size_t size)
{
    PoolSet& set = poolSet();
    std::lock_guard<std::recursive_mutex> guard(set.lock);
    void* block = std::malloc(size);
    if (!block) {
        // The lock stays held during the walk, so no pool can unregister and die halfway through;
        // a recycle() must not add or remove pools, which would change the vector being walked.
        for (mem_pool_base* pool : set.pools)
            pool->recycle();
        block = std::malloc(size);
    }
    return block;
}

// ---------------------------------------------------------------------------

namespace {
struct SystemAllocator : mem_pool_base
{
    static void* get(std::size_t size) { return allocateFromSystem(size); }
    void recycle() override {}
};
} // namespace

FixedBlockList::FixedBlockList(std::size_t objectSize) : blockSize(objectSize) {}

FixedBlockList::~FixedBlockList()
{
    uint64_t word = head.exchange(0);
    while (uint64_t address = word & kAddressMask) {
        auto* link = reinterpret_cast<std::atomic<uint64_t>*>(address);
        // The next word is read before the block that holds it is freed.
        word = link->load(std::memory_order_relaxed);
        std::free(link);
    }
}

void* FixedBlockList::pop()
{
    uint64_t old = head.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t address = old & kAddressMask;
        if (address == 0)
            return nullptr;
        auto* link = reinterpret_cast<std::atomic<uint64_t>*>(address);
        const uint64_t next = link->load(std::memory_order_relaxed) & kAddressMask;
        // The count goes up with each exchange: 5 with block A on top becomes 6 with A's
        // successor, and the carry past 65535 drops off the top.
        const uint64_t replacement = ((old >> 48) + 1) << 48 | next;
        if (head.compare_exchange_weak(old, replacement, std::memory_order_acq_rel, std::memory_order_acquire)) {
            freeCount.fetch_sub(1, std::memory_order_relaxed);
            return reinterpret_cast<char*>(link) + kLinkBytes;
        }
    }
}

void FixedBlockList::push(void* object)
{
    if (!object)
        return;
    // Steps back over the link words, so the object must be one that this list handed out.
    auto* link = reinterpret_cast<std::atomic<uint64_t>*>(static_cast<char*>(object) - kLinkBytes);
    const uint64_t address = reinterpret_cast<uint64_t>(link);
    uint64_t old = head.load(std::memory_order_relaxed);
    for (;;) {
        // Written anew on each attempt, because a failed exchange reloads old; the release
        // exchange then publishes the link to pop.
        link->store(old & kAddressMask, std::memory_order_relaxed);
        const uint64_t replacement = ((old >> 48) + 1) << 48 | address;
        if (head.compare_exchange_weak(old, replacement, std::memory_order_release, std::memory_order_relaxed)) {
            freeCount.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
}

void* FixedBlockList::makeBlock()
{
    void* raw = SystemAllocator::get(blockSize + kLinkBytes);
    if (!raw)
        return nullptr;
    auto* links = new (raw) BlockLinks{{0}, nullptr};
    // Only ever pushed while the pool lives: no block leaves this chain, so
    // the exchange cannot meet a reused top.
    BlockLinks* top = allBlocks.load(std::memory_order_relaxed);
    do {
        links->made = top;
    } while (!allBlocks.compare_exchange_weak(top, links, std::memory_order_release, std::memory_order_relaxed));
    return static_cast<char*>(raw) + kLinkBytes;
}

void* FixedBlockList::allocate()
{
    if (void* block = pop())
        return block;
    return makeBlock();
}

void FixedBlockList::reserve(int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Calls makeBlock rather than allocate, which on an empty list would pop the block pushed
        // a moment ago and leave the list at one.
        void* block = makeBlock();
        if (!block)
            return;
        push(block);
    }
}
