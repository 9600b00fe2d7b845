#include "framework/core/FMemoryStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"

CM_REGISTER_CLASS(FMemoryStream);
CM_REGISTER_CLASS(CmBuffer);
CM_REGISTER_CLASS(FBufferStream);

namespace {

constexpr int32_t kBlock = 1024;
// Blocks read from an archive are allocated as they arrive, so a damaged
// size costs no more memory than the data that is really there.
constexpr int64_t kFirstLoadStage = 64 * 1024;

int64_t nextLoadStage(int64_t filled, int64_t total)
{
    return std::min(total, std::max(kFirstLoadStage, filled * 2));
}

} // namespace

struct FMemoryStreamRegistration
{
    static void registerHostClassEntry() { registerHostClass(FMemoryStream::kClassId, &FMemoryStream::createHostInstance); }
};

[[maybe_unused]] static const char* memoryStreamInit =
    registerInitFunction("FMemoryStream", &FMemoryStreamRegistration::registerHostClassEntry);

FUnknown* FMemoryStream::createHostInstance()
{
    auto* stream = new (std::nothrow) FMemoryStream();
    return stream ? &stream->hostFace : nullptr;
}

// ---------------------------------------------------------------------------
// FMemoryStream

FMemoryStream::FMemoryStream() = default;

FMemoryStream::FMemoryStream(void* memory, int32_t memorySize)
    : data(static_cast<uint8_t*>(memory)), owning(false)
{
    if (data && memorySize > 0) {
        capacity = memorySize;
        size = memorySize;
    } else {
        data = nullptr;
        owning = true;
    }
}

FMemoryStream::FMemoryStream(const FMemoryStream& other) : FStream(other)
{
    if (other.data && other.size > 0)
        write(other.data, other.size);
}

FMemoryStream::~FMemoryStream()
{
    freeOwned();
}

tresult FMemoryStream::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == kClassId) {
        addReference();
        *object = static_cast<FUnknown*>(&hostFace);
        return kResultOk;
    }
    return FStream::queryInterface(iid, object);
}

void FMemoryStream::freeOwned()
{
    if (owning)
        std::free(data);
    data = nullptr;
}

void FMemoryStream::makeEmpty()
{
    freeOwned();
    owning = true;
    capacity = 0;
    size = 0;
    position = 0;
}

void FMemoryStream::setSize(int64_t newSize)
{
    if (newSize <= 0) {
        makeEmpty();
        return;
    }
    int64_t wanted = std::max(capacity, newSize);
    if (wanted > INT64_MAX - (kGrowthStep - 1) || uint64_t(wanted) > SIZE_MAX / 2) {
        writeFailed = true;
        if (owning)
            makeEmpty();
        return;
    }
    if (!owning && data) {
        // Caller memory is never reallocated: a size within it is taken as it
        // is, a larger one fails the stream.
        if (newSize <= capacity)
            size = newSize;
        else
            writeFailed = true;
        return;
    }
    // Growing by a fixed step alone would copy the block once per step, so a
    // long write would take quadratic time: grow by half at least.
    if (newSize > capacity && capacity <= INT64_MAX / 3)
        wanted = std::max(wanted, capacity + capacity / 2);
    int64_t newCapacity = (wanted + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    if (newCapacity == capacity && data) {
        size = newSize;
        return;
    }
    uint8_t* block = static_cast<uint8_t*>(std::realloc(data, size_t(newCapacity)));
    if (!block && data) {
        block = static_cast<uint8_t*>(std::malloc(size_t(newCapacity)));
        if (block)
            std::memcpy(block, data, size_t(std::min(capacity, newCapacity)));
        std::free(data);
        data = nullptr;
    }
    if (!block) {
        writeFailed = true;
        makeEmpty();
        return;
    }
    data = block;
    owning = true;
    capacity = newCapacity;
    size = newSize;
}

bool FMemoryStream::compact()
{
    if (!owning)
        return false;
    if (size <= 0) {
        makeEmpty();
        return true;
    }
    if (size == capacity)
        return true;
    if (auto* block = static_cast<uint8_t*>(std::realloc(data, size_t(size)))) {
        data = block;
        capacity = size;
    }
    return true;
}

bool FMemoryStream::truncate()
{
    int64_t end = std::max<int64_t>(position, 0);
    if (!owning) {
        // The size never passes the caller's memory, or reads would leave it.
        size = std::min(end, capacity);
        return false;
    }
    if (end > capacity)
        setSize(end);
    else
        size = end;
    return compact();
}

void FMemoryStream::assign(const FMemoryStream& other)
{
    if (this == &other)
        return;
    makeEmpty();
    setByteOrder(other.getByteOrder());
    if (other.data && other.size > 0)
        write(other.data, other.size);
}

void FMemoryStream::take(FMemoryStream& other)
{
    if (this == &other)
        return;
    freeOwned();
    data = other.data;
    capacity = other.capacity;
    size = other.size;
    position = other.position;
    owning = other.owning;
    setByteOrder(other.getByteOrder());
    other.data = nullptr;
    other.owning = true;
    other.capacity = 0;
    other.size = 0;
    other.position = 0;
}

bool FMemoryStream::readData(FStream& source, uint32_t count)
{
    // Zeroed, so the bytes a short read did not deliver are zeros, never stack contents.
    uint8_t block[kBlock] = {};
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min<int64_t>(left, kBlock);
        source.read(block, n);
        write(block, n);
        left -= n;
    }
    return true;
}

int64_t FMemoryStream::read(void* buffer, int64_t count)
{
    if (!data || !buffer || position < 0 || count <= 0)
        return 0;
    if (position >= size || count > size - position) {
        count = size - position;
        if (count <= 0) {
            position = size;
            return 0;
        }
    }
    std::memcpy(buffer, data + position, size_t(count));
    position += count;
    return count;
}

int64_t FMemoryStream::write(const void* buffer, int64_t count)
{
    if (writeFailed || !buffer || count <= 0 || position < 0 || count > INT64_MAX - position)
        return 0;
    int64_t end = position + count;
    const int64_t oldSize = size;
    if (end > size) {
        if (end > capacity)
            setSize(end);
        else
            size = end;
    }
    if (writeFailed || !data)
        return 0;
    // A write beyond the end after a seek leaves a gap: it reads as zeros,
    // never as whatever the block held before.
    if (position > oldSize)
        std::memset(data + oldSize, 0, size_t(position - oldSize));
    std::memcpy(data + position, buffer, size_t(count));
    position = end;
    return count;
}

int64_t FMemoryStream::seek(int64_t offset, int32_t mode)
{
    int64_t target = position;
    switch (mode) {
    case kSeekSet:
        target = offset;
        break;
    case kSeekCurrent:
        if (__builtin_add_overflow(position, offset, &target))
            return -1;
        break;
    case kSeekEnd:
        target = offset >= 0 ? size : (offset < INT64_MIN + size ? INT64_MIN : size + offset);
        break;
    default:
        break;
    }
    position = target;
    return position;
}

bool FMemoryStream::copyTo(FStream& target)
{
    if (tell() != 0)
        rewind();
    if (!data || size <= 0)
        return true;
    return target.write(data, size) == size;
}

bool FMemoryStream::save(FArchive& archive)
{
    FStream* out = archive.getStream();
    if (!out)
        return false;
    int64_t stored = data ? size : 0;
    if (stored > INT32_MAX)
        return false;
    bool written = out->writeInt32(int32_t(stored));
    if (stored > 0)
        return out->write(data, stored) == stored;
    return written;
}

bool FMemoryStream::storeAttributes(FAttributes& attributes)
{
    int64_t stored = data ? size : 0;
    // The stored forms carry 32-bit sizes.
    if (stored > INT32_MAX)
        return false;
    return attributes.setBinary("Data", data, uint32_t(stored), false);
}

bool FMemoryStream::restoreAttributes(FAttributes& attributes)
{
    return restoreFrom(attributes, "Data");
}

bool FMemoryStream::restoreFrom(FAttributes& attributes, const char* name)
{
    const int32_t n = attributes.getBinarySize(name);
    setSize(n);
    if (n <= 0)
        return true;
    if (size != n)
        return false;
    rewind();
    return attributes.getBinary(name, data, uint32_t(n));
}

bool FMemoryStream::load(FArchive& archive)
{
    FStream* in = archive.getStream();
    if (!in)
        return false;
    int32_t stored = 0;
    if (!in->readInt32(&stored))
        return false;
    if (stored == 0)
        return true;
    if (stored < 0) {
        setSize(stored);
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    // The bytes go straight into the block, which grows in stages as they arrive.
    int64_t filled = 0;
    while (filled < stored) {
        int64_t stage = nextLoadStage(filled, stored);
        setSize(stage);
        if (size != stage)
            return false;
        while (filled < stage) {
            int64_t n = std::min<int64_t>(stage - filled, kBlock);
            if (in->read(data + filled, n) != n) {
                // The stored size promised more than the archive holds.
                setSize(filled);
                position = 0;
                archive.setStatus(FArchive::kReadError);
                return false;
            }
            filled += n;
        }
    }
    position = 0;
    return true;
}

// ---------------------------------------------------------------------------
// CmBuffer

bool CmBuffer::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    auto* buffer = cmCast<CmBuffer>(other);
    return buffer && static_cast<const FByteBuffer&>(*this) == static_cast<const FByteBuffer&>(*buffer);
}

bool CmBuffer::writeTo(FStream& stream)
{
    uint32_t bytes = getCapacity();
    bool ok = stream.writeUInt32(bytes) && stream.writeUInt32(getLength());
    if (bytes > 0)
        ok = stream.write(getData(), bytes) == bytes && ok;
    return ok;
}

bool CmBuffer::readFrom(FStream& stream)
{
    uint32_t bytes = 0;
    uint32_t mark = 0;
    if (!stream.readUInt32(&bytes) || !stream.readUInt32(&mark) || mark > bytes)
        return false;
    // Grown in stages as the bytes arrive, like the memory stream's load.
    int64_t filled = 0;
    setCapacity(0);
    while (filled < bytes) {
        auto stage = uint32_t(nextLoadStage(filled, bytes));
        setCapacity(stage);
        if (getCapacity() != stage)
            return false;
        while (filled < stage) {
            int64_t n = std::min<int64_t>(stage - filled, kBlock);
            if (stream.read(getData() + filled, n) != n) {
                setCapacity(uint32_t(filled));
                return false;
            }
            filled += n;
        }
    }
    setLength(mark);
    return true;
}

bool CmBuffer::save(FArchive& archive)
{
    return archive.getStream() && writeTo(*archive.getStream());
}

bool CmBuffer::load(FArchive& archive)
{
    if (!archive.getStream())
        return false;
    if (readFrom(*archive.getStream()))
        return true;
    archive.setStatus(FArchive::kReadError);
    return false;
}

// ---------------------------------------------------------------------------
// FBufferStream

int64_t FBufferStream::read(void* bytes, int64_t count)
{
    if (!buffer || !bytes || count <= 0)
        return 0;
    int64_t mark = buffer->getLength();
    int64_t end = buffer->getCapacity();
    if (count > end - mark) {
        count = end - mark;
        if (count <= 0) {
            // At the end the mark goes back to the start.
            buffer->setLength(0);
            return 0;
        }
    }
    std::memcpy(bytes, buffer->getData() + mark, size_t(count));
    buffer->setLength(uint32_t(mark + count));
    return count;
}

int64_t FBufferStream::write(const void* bytes, int64_t count)
{
    if (!buffer || count <= 0)
        return 0;
    if (count > UINT32_MAX || !buffer->append(bytes, uint32_t(count)))
        return 0;
    return count;
}

int64_t FBufferStream::seek(int64_t offset, int32_t mode)
{
    if (!buffer)
        return -1;
    auto offset32 = int32_t(offset);
    int64_t target = -1;
    switch (mode) {
    case kSeekSet:
        target = offset32;
        break;
    case kSeekCurrent:
        target = int64_t(buffer->getLength()) + offset32;
        break;
    case kSeekEnd:
        target = int64_t(buffer->getCapacity()) - offset32;
        break;
    default:
        return buffer->getLength();
    }
    if (mode != kSeekEnd && target >= 0 && target <= UINT32_MAX)
        buffer->reserve(uint32_t(target));
    if (target >= 0 && target <= int64_t(buffer->getCapacity()))
        buffer->setLength(uint32_t(target));
    return buffer->getLength();
}

int64_t FBufferStream::tell()
{
    return buffer ? int64_t(buffer->getLength()) : -1;
}

void FBufferStream::rewind()
{
    if (buffer)
        buffer->setLength(0);
}
