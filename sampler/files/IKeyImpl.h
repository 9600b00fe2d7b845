#pragma once
// Keys over plain records, allocated from the pool of their type so that
// making and dropping a key allocates nothing once the pool is filled.

#include <cstdint>
#include <new>

#include "sampler/files/IKey.h"
#include "sampler/files/static_mem_pool.h"

// A page of a streaming file.
struct PageKeyData
{
    static constexpr FUID kIid{0x6B1D0A31, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D11};

    int32_t fileId = 0;
    int32_t page = 0;

    uint32_t hash() const { return static_cast<uint32_t>(fileId) * 137u + static_cast<uint32_t>(page); }
    int32_t order(const PageKeyData& other) const
    {
        if (static_cast<uint32_t>(fileId) != static_cast<uint32_t>(other.fileId))
            return static_cast<uint32_t>(fileId) < static_cast<uint32_t>(other.fileId) ? -1 : 1;
        if (static_cast<uint32_t>(page) != static_cast<uint32_t>(other.page))
            return static_cast<uint32_t>(page) < static_cast<uint32_t>(other.page) ? -1 : 1;
        return 0;
    }
};

// A read job of a streaming file: pin jobs carry a sequence number so that
// they almost never merge, while unpin and prefetch jobs of the same pages do.
struct JobKeyData
{
    static constexpr FUID kIid{0x6B1D0A32, 0x47E34C58, 0x9A0F3E11, 0x5C2B7D12};

    int32_t fileId = 0;
    int32_t firstPage = 0;
    uint8_t sequence = 0;

    uint32_t hash() const
    {
        return static_cast<uint32_t>(fileId) * 137u + static_cast<uint32_t>(firstPage) + sequence;
    }
    int32_t order(const JobKeyData& other) const
    {
        if (static_cast<uint32_t>(fileId) != static_cast<uint32_t>(other.fileId))
            return static_cast<uint32_t>(fileId) < static_cast<uint32_t>(other.fileId) ? -1 : 1;
        if (static_cast<uint32_t>(firstPage) != static_cast<uint32_t>(other.firstPage))
            return static_cast<uint32_t>(firstPage) < static_cast<uint32_t>(other.firstPage) ? -1 : 1;
        if (sequence != other.sequence)
            return sequence < other.sequence ? -1 : 1;
        return 0;
    }
};

template <class T>
class IKeyImpl final : public FUnknownImplementation<synthcommon::IKey>
{
public:
    using Pool = static_mem_pool<IKeyImpl<T>>;

    // A key with exactly one reference for the caller; null when no block can be had.
    static synthcommon::IKey* make(const T& record)
    {
        Pool* pool = Pool::instance();
        void* block = pool ? pool->allocate() : nullptr;
        if (!block)
            return nullptr;
        auto* key = new (block) IKeyImpl(record);
        void* face = nullptr;
        key->queryInterface(synthcommon::IKey::iid, &face);
        key->release();
        return static_cast<synthcommon::IKey*>(face);
    }

    synthcommon::IKey* retain() override
    {
        addRef();
        return this;
    }
    // The other key sorts before this one: -1; equal: 0; after: 1.
    int32_t compare(synthcommon::IKey* other) override
    {
        return static_cast<IKeyImpl*>(other)->record.order(record);
    }
    uint32_t hash() override { return record.hash(); }
    ~IKeyImpl() override = default;

    // Besides IKey and FUnknown, the record type's own id answers the key
    // itself; assign uses it to tell keys of its own type.
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (object && iid == T::kIid) {
            addRef();
            *object = this;
            return kResultOk;
        }
        return FUnknownImplementation<synthcommon::IKey>::queryInterface(iid, object);
    }

    // Copies the other's record when it is a key of the same record type.
    bool assign(synthcommon::IKey* other)
    {
        void* same = nullptr;
        if (!other || other->queryInterface(T::kIid, &same) != kResultOk)
            return false;
        record = static_cast<IKeyImpl*>(same)->record;
        static_cast<IKeyImpl*>(same)->release();
        return true;
    }

    const T& getRecord() const { return record; }

    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* block)
    {
        if (Pool* pool = Pool::instance())
            pool->deallocate(block);
    }

    // A key on the stack serves lookups that never keep the key (cache reads
    // on the audio thread): nothing is allocated and it is never released.
    explicit IKeyImpl(const T& value) : record(value) {}

private:
    T record;
};

using PageKey = IKeyImpl<PageKeyData>;
using JobKey = IKeyImpl<JobKeyData>;
