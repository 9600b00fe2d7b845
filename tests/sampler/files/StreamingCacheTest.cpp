#include <gtest/gtest.h>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif
#endif

#include "sampler/files/CacheRS.h"
#include "sampler/files/CacheReadEpoch.h"
#include "sampler/files/IKeyImpl.h"
#include "sampler/files/static_mem_pool.h"

using synthcommon::IData;
using synthcommon::IKey;

namespace {

// Data that remembers a value; a destination takes the source's value.
class ValueData final : public FUnknownImplementation<IData>
{
public:
    explicit ValueData(int32_t v) : value(v) {}
    IData* retain() override
    {
        addRef();
        return this;
    }
    bool fill(IData* source) override
    {
        value = static_cast<ValueData*>(source)->value;
        return true;
    }
    int32_t value;
};

struct Held
{
    IKey* key;
    explicit Held(int32_t file, int32_t page) : key(PageKey::make({file, page})) {}
    ~Held() { key->release(); }
};

bool insertPage(CacheRS& cache, int32_t page, bool evictable, int32_t value = -1)
{
    Held key(1, page);
    auto* data = new ValueData(value < 0 ? page : value);
    const bool result = cache.insert(key.key, data, evictable);
    data->release();
    return result;
}

int32_t readPage(CacheRS& cache, int32_t page, int32_t otherwise = -1)
{
    Held key(1, page);
    ValueData out(otherwise);
    cache.read(key.key, &out);
    return out.value;
}

bool pin(CacheRS& cache, int32_t page, bool unpin)
{
    Held key(1, page);
    return cache.setPin(key.key, unpin);
}

struct Counting : synthcommon::ResourceOverloadHandler
{
    bool answer = true;
    int32_t calls = 0;
    bool handleOverload(int32_t) override
    {
        ++calls;
        return answer;
    }
};

} // namespace

TEST(StreamingKeys, CompareHashAndAssign)
{
    IKey* a = PageKey::make({3, 5});
    IKey* b = PageKey::make({3, 7});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->compare(b), 1);
    EXPECT_EQ(b->compare(a), -1);
    EXPECT_EQ(a->compare(a), 0);
    EXPECT_EQ(a->hash(), 416u);
    EXPECT_EQ(b->hash(), 418u);

    IKey* j0 = JobKey::make({3, 5, 0});
    IKey* j1 = JobKey::make({3, 5, 1});
    EXPECT_EQ(j0->compare(j1), 1); // (3, 5, 1) sorts after (3, 5, 0)
    EXPECT_EQ(j1->hash(), 417u);

    // A job key is not a page key: the page key stays as it was.
    EXPECT_FALSE(static_cast<PageKey*>(a)->assign(j1));
    EXPECT_EQ(static_cast<PageKey*>(a)->getRecord().page, 5);
    EXPECT_TRUE(static_cast<PageKey*>(a)->assign(b));
    EXPECT_EQ(static_cast<PageKey*>(a)->getRecord().page, 7);

    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(a->queryInterface(synthcommon::IData::iid, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(a->addRef(), 2u); // the refused query added nothing
    a->release();
    for (IKey* key : {a, b, j0, j1})
        EXPECT_EQ(key->release(), 0u);
}

TEST(StreamingKeys, PoolReusesItsBlocks)
{
    struct Block
    {
        char bytes[40];
    };
    static_mem_pool<Block>* pool = static_mem_pool<Block>::instance();
    pool->reserve(10000);
    const int32_t before = pool->getFreeCount();
    std::vector<void*> taken;
    for (int32_t i = 0; i < before; ++i)
        taken.push_back(pool->allocate());
    EXPECT_EQ(pool->getFreeCount(), 0);
    taken.push_back(pool->allocate()); // from the heap
    ASSERT_NE(taken.back(), nullptr);
    for (void* block : taken)
        pool->deallocate(block);
    EXPECT_EQ(pool->getFreeCount(), before + 1);
}

#if defined(__SANITIZE_ADDRESS__)
#define TESSEL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSEL_LEAK_CHECK 1
#endif
#endif

#ifdef TESSEL_LEAK_CHECK
TEST(StreamingKeys, FreeBlocksStayVisibleToTheLeakChecker)
{
    // The free list's head is a tagged word: without a plain chain beside it
    // every block on the list counts as leaked (a fuzz run stopped on it).
    if (__lsan_do_recoverable_leak_check() != 0)
        GTEST_SKIP() << "the process leaked before this test";
    struct Block
    {
        char bytes[24];
    };
    static_mem_pool<Block>* pool = static_mem_pool<Block>::instance();
    std::vector<void*> taken;
    for (int32_t i = 0; i < 100; ++i)
        taken.push_back(pool->allocate());
    for (void* block : taken)
        pool->deallocate(block);
    pool->reserve(10);
    taken.clear();
    taken.shrink_to_fit();
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

TEST(PageCache, MissLeavesDestinationAndInsertKeepsFirstData)
{
    CacheRS cache(4, 4);
    EXPECT_EQ(readPage(cache, 9, 77), 77);
    EXPECT_TRUE(insertPage(cache, 9, true, 1));
    EXPECT_TRUE(insertPage(cache, 9, true, 2)); // not replaced
    EXPECT_EQ(readPage(cache, 9), 1);
    Held key(1, 9);
    EXPECT_TRUE(cache.contains(key.key));
    EXPECT_TRUE(cache.remove(key.key));
    EXPECT_FALSE(cache.contains(key.key));
    EXPECT_FALSE(cache.remove(key.key));
}

TEST(PageCache, PinsKeepThePoolSize)
{
    CacheRS cache(4, 8);
    ASSERT_TRUE(insertPage(cache, 1, true));
    const uint32_t pool = cache.getPoolSize();
    EXPECT_TRUE(pin(cache, 1, false));
    EXPECT_TRUE(pin(cache, 1, false));
    EXPECT_EQ(cache.getPinnedCount(), 1u);
    // The pinned entry left the evictable pool and a fresh free entry took its place.
    EXPECT_EQ(cache.getPoolSize(), pool);
    EXPECT_EQ(cache.getUsedCount(), 0u);
    EXPECT_TRUE(pin(cache, 1, true));
    EXPECT_EQ(cache.getPinnedCount(), 1u); // still pinned once
    EXPECT_TRUE(pin(cache, 1, true));
    EXPECT_EQ(cache.getPinnedCount(), 0u);
    EXPECT_EQ(cache.getPoolSize(), pool);
    EXPECT_FALSE(pin(cache, 2, false)); // absent

    // A pinned insert of a new key grows the pool by one entry.
    ASSERT_TRUE(insertPage(cache, 5, false));
    EXPECT_EQ(cache.getPinnedCount(), 1u);
    EXPECT_EQ(cache.getPoolSize(), pool + 1);
    // Removing a pinned entry destroys it; its free companion stays.
    Held key(1, 5);
    EXPECT_TRUE(cache.remove(key.key));
    EXPECT_EQ(cache.getPinnedCount(), 0u);
    EXPECT_EQ(cache.getPoolSize(), pool + 1);
}

TEST(PageCache, EvictsLeastRecentlyUsedAndPinnedSurvive)
{
    CacheRS cache(3, 4);
    for (int32_t page = 0; page < 3; ++page)
        ASSERT_TRUE(insertPage(cache, page, true));
    EXPECT_EQ(readPage(cache, 0), 0); // 0 is now the most recent
    ASSERT_TRUE(insertPage(cache, 3, true)); // evicts 1
    EXPECT_EQ(readPage(cache, 1), -1);
    EXPECT_EQ(readPage(cache, 0), 0);
    EXPECT_EQ(readPage(cache, 3), 3);
    ASSERT_TRUE(pin(cache, 2, false));
    for (int32_t page = 10; page < 20; ++page)
        ASSERT_TRUE(insertPage(cache, page, true));
    EXPECT_EQ(readPage(cache, 2), 2);
    EXPECT_EQ(cache.getPoolSize(), 3u);
}

// A page that a stream has played and left goes before a page read ahead
// that nobody has played yet, however recently it was read.
TEST(PageCache, APageLeftBehindIsEvictedBeforeOneReadAhead)
{
    CacheRS cache(3, 4);
    for (int32_t page = 0; page < 3; ++page)
        ASSERT_TRUE(insertPage(cache, page, true));
    EXPECT_EQ(readPage(cache, 2), 2); // played last, and left
    Held played(1, 2);
    EXPECT_TRUE(cache.leave(played.key));
    ASSERT_TRUE(insertPage(cache, 3, true)); // evicts 2, not 0 or 1
    EXPECT_EQ(readPage(cache, 2), -1);
    EXPECT_EQ(readPage(cache, 0), 0);
    EXPECT_EQ(readPage(cache, 1), 1);
    Held missing(1, 42);
    EXPECT_FALSE(cache.leave(missing.key));
}

TEST(PageCache, LimitsAndResize)
{
    Counting handler;
    handler.answer = false;
    CacheRS cache(4, 1);
    cache.setOverloadHandler(&handler);
    ASSERT_TRUE(insertPage(cache, 1, false));
    EXPECT_FALSE(insertPage(cache, 2, false)); // pin limit, the handler declines
    EXPECT_EQ(handler.calls, 1);
    ASSERT_TRUE(insertPage(cache, 2, true));
    EXPECT_TRUE(pin(cache, 2, false)); // found, but the pin is refused
    EXPECT_EQ(cache.getPinnedCount(), 1u);
    handler.answer = true; // the manager's answer: the limit grows
    EXPECT_TRUE(insertPage(cache, 3, false));
    EXPECT_EQ(cache.getPinnedCount(), 2u);
    EXPECT_EQ(cache.getPinLimit(), 2u);
    EXPECT_FALSE(cache.setMaxPinned(1));
    EXPECT_EQ(cache.getPinLimit(), 2u);

    const uint32_t used = cache.getUsedCount();
    EXPECT_TRUE(cache.resize(used)); // free entries go first
    EXPECT_EQ(cache.getPoolSize(), used);
    EXPECT_EQ(readPage(cache, 2), 2);
    EXPECT_TRUE(cache.resize(0)); // then the least recently used
    EXPECT_EQ(readPage(cache, 2), -1);
    EXPECT_EQ(readPage(cache, 1), 1); // pinned pages stay
    EXPECT_FALSE(insertPage(cache, 7, true)); // nothing to reuse
    EXPECT_TRUE(cache.resize(5));
    EXPECT_EQ(cache.getPoolSize(), 5u);
    cache.setOverloadHandler(nullptr);
}

TEST(PageCache, RetiredEntriesComeBackAfterReaders)
{
    CacheRS cache(1, 1);
    ASSERT_TRUE(insertPage(cache, 1, true));
    {
        // A reader inside a section holds the evicted entry: it is not reused
        // until the section ends, and the insert does not wait for it forever.
        CacheReadEpoch::Section reader;
        ASSERT_TRUE(insertPage(cache, 2, true));
        EXPECT_EQ(cache.getRetiredCount(), 1u);
    }
    cache.collectRetired(true);
    EXPECT_EQ(cache.getRetiredCount(), 0u);
    EXPECT_EQ(cache.getPoolSize(), 1u);
    EXPECT_EQ(readPage(cache, 2), 2);
}

// A reader pin keeps the page's data as it is across eviction and removal;
// eviction takes another page while one is held, and the entry comes back
// only once the pin is let go.
TEST(PageCache, AHeldPageOutlivesEvictionAndRemoval)
{
    CacheRS cache(2, 4);
    ASSERT_TRUE(insertPage(cache, 1, true));
    ASSERT_TRUE(insertPage(cache, 2, true));
    Held one(1, 1);
    CacheRS::ReaderPin pin;
    ASSERT_TRUE(cache.pinReader(one.key, pin));
    EXPECT_EQ(cache.getReaderPinCount(), 1u);
    EXPECT_TRUE(cache.leave(one.key)); // now the first to go, were it not held
    ASSERT_TRUE(insertPage(cache, 3, true));
    EXPECT_EQ(readPage(cache, 1), 1);
    EXPECT_EQ(readPage(cache, 2), -1);

    EXPECT_TRUE(cache.remove(one.key));
    EXPECT_EQ(readPage(cache, 1), -1);
    cache.collectRetired(true);
    EXPECT_EQ(cache.getRetiredCount(), 1u);
    EXPECT_EQ(static_cast<ValueData*>(pin.data)->value, 1);
    cache.unpinReader(pin);
    EXPECT_EQ(pin.data, nullptr);
    EXPECT_EQ(cache.getReaderPinCount(), 0u);
    cache.collectRetired(true);
    EXPECT_EQ(cache.getRetiredCount(), 0u);
    EXPECT_EQ(cache.getPoolSize(), 2u);

    Held missing(1, 9);
    EXPECT_FALSE(cache.pinReader(missing.key, pin));
    EXPECT_EQ(pin.data, nullptr);
    cache.unpinReader(pin); // an empty pin lets nothing go
    EXPECT_EQ(cache.getReaderPinCount(), 0u);
}
