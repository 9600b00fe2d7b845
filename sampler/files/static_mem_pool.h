#pragma once
// Fixed-size object pools with a lock-free free list, one per object type and
// process, so that the audio thread and the streaming threads make and drop
// keys without touching the heap once the list is filled. Blocks go back to
// the heap only when the pool itself is destroyed (module unload).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class mem_pool_base
{
public:
    mem_pool_base() = default;
    mem_pool_base(const mem_pool_base&) = delete;
    mem_pool_base& operator=(const mem_pool_base&) = delete;
    virtual ~mem_pool_base();
    // Gives unused memory back to the system.
    virtual void recycle() = 0;

protected:
    // One block of `size` bytes from the heap, under the process-wide pool
    // lock; when the heap refuses, every pool recycles and it is tried once more.
    static void* allocateFromSystem(std::size_t size);
    static void registerPool(mem_pool_base* pool);
    static void unregisterPool(mem_pool_base* pool);
};

// The untyped free list behind every typed pool. Each block carries its link
// words in front of the object, so the object never shares a word with the
// list (a pop that lost a race may still read the link of a block that
// another thread took meanwhile). The head's high 16 bits count changes, so
// a pop that raced with a pop and push of the same block fails its exchange.
// A tagged head is no pointer to a leak checker, so every block made also
// sits on a second, push-only chain of plain pointers that keeps it visibly
// reachable for the pool's life.
class FixedBlockList
{
public:
    explicit FixedBlockList(std::size_t objectSize);
    ~FixedBlockList();
    FixedBlockList(const FixedBlockList&) = delete;
    FixedBlockList& operator=(const FixedBlockList&) = delete;

    void* pop();
    void push(void* object);
    void* allocate(); // the free list, else the heap; null when the heap refuses
    void reserve(int32_t count);
    int32_t getFreeCount() const { return freeCount.load(std::memory_order_relaxed); }
    std::size_t getBlockSize() const { return blockSize; }

private:
    static constexpr uint64_t kAddressMask = (uint64_t{1} << 48) - 1;
    static constexpr std::size_t kLinkBytes = 16; // keeps the object 16-byte aligned
    // The front of a block: the free-list word, then the chain of all blocks.
    struct BlockLinks
    {
        std::atomic<uint64_t> next;
        BlockLinks* made;
    };
    static_assert(sizeof(BlockLinks) <= kLinkBytes);

    void* makeBlock();

    std::atomic<int32_t> freeCount{0};
    std::atomic<uint64_t> head{0};
    std::atomic<BlockLinks*> allBlocks{nullptr};
    std::size_t blockSize;
};

template <class T>
class static_mem_pool : public mem_pool_base
{
public:
    // The pool of the type; null once it was destroyed (module unload).
    static static_mem_pool* instance()
    {
        if (destroyed.load(std::memory_order_acquire))
            return nullptr;
        static static_mem_pool pool;
        return &pool;
    }

    void* allocate() { return blocks.allocate(); }
    void deallocate(void* block) { blocks.push(block); }
    void reserve(int32_t count) { blocks.reserve(count); }
    void recycle() override {}
    int32_t getFreeCount() const { return blocks.getFreeCount(); }

    ~static_mem_pool() override
    {
        destroyed.store(true, std::memory_order_release);
        unregisterPool(this);
    }

private:
    static_mem_pool() : blocks(sizeof(T) < 8 ? 8 : sizeof(T)) { registerPool(this); }

    FixedBlockList blocks;
    static inline std::atomic<bool> destroyed{false};
};
