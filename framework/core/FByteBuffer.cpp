#include "framework/core/FByteBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/core/FString.h"

namespace {

// Answered by byteAt past the capacity; zeroed on each such call.
thread_local uint8_t scratchByte = 0;

// Capacity + extra, or 0 when it would pass the 32-bit range.
uint32_t grownCapacity(uint64_t capacity, uint64_t extra)
{
    uint64_t n = capacity + extra;
    return n > UINT32_MAX ? 0 : uint32_t(n);
}

} // namespace

FByteBuffer::FByteBuffer(uint32_t size)
{
    setCapacity(size);
}

FByteBuffer::FByteBuffer(uint32_t size, uint8_t fillValue)
{
    setCapacity(size);
    fill(fillValue);
}

FByteBuffer::FByteBuffer(const void* source, uint32_t size)
{
    setCapacity(size);
    if (data && source)
        std::memcpy(data, source, size);
}

FByteBuffer::FByteBuffer(const FByteBuffer& other) : growthStep(other.growthStep)
{
    setCapacity(other.capacity);
    if (data && other.data)
        std::memcpy(data, other.data, capacity);
    length = std::min(other.length, capacity);
}

FByteBuffer::~FByteBuffer()
{
    std::free(data);
    data = nullptr;
}

void FByteBuffer::setCapacity(uint32_t n)
{
    if (n == capacity && (data || n == 0))
        return;
    if (n == 0) {
        std::free(data);
        data = nullptr;
    } else if (!data) {
        data = static_cast<uint8_t*>(std::malloc(n));
    } else if (auto* moved = static_cast<uint8_t*>(std::realloc(data, n))) {
        data = moved;
    } else {
        // realloc failed: try a fresh block and copy what fits.
        auto* fresh = static_cast<uint8_t*>(std::malloc(n));
        if (fresh)
            std::memcpy(fresh, data, std::min(capacity, n));
        std::free(data);
        data = fresh;
    }
    capacity = data ? n : 0;
    length = std::min(length, capacity);
}

void FByteBuffer::setCapacity(uint32_t n, uint8_t fillValue, bool fillAll)
{
    uint32_t old = capacity;
    setCapacity(n);
    if (!data)
        return;
    if (fillAll)
        std::memset(data, fillValue, capacity);
    else if (capacity > old)
        std::memset(data + old, fillValue, capacity - old);
}

void FByteBuffer::reserve(uint32_t n)
{
    if (n > capacity)
        setCapacity(n);
}

bool FByteBuffer::setLength(uint32_t n)
{
    if (n > capacity)
        return false;
    length = n;
    return true;
}

void FByteBuffer::fill(uint8_t value)
{
    if (data)
        std::memset(data, value, capacity);
}

void FByteBuffer::fillUnused(uint8_t value)
{
    if (data && capacity > length)
        std::memset(data + length, value, capacity - length);
}

uint8_t* FByteBuffer::byteAt(uint32_t index)
{
    if (data && index < capacity)
        return data + index;
    scratchByte = 0;
    return &scratchByte;
}

bool FByteBuffer::operator==(const FByteBuffer& other) const
{
    if (this == &other)
        return true;
    if (capacity != other.capacity)
        return false;
    return capacity == 0 || std::memcmp(data, other.data, capacity) == 0;
}

void FByteBuffer::assign(const FByteBuffer& other)
{
    if (this == &other)
        return;
    setCapacity(other.capacity);
    if (data && other.data)
        std::memcpy(data, other.data, capacity);
    length = std::min(other.length, capacity);
    growthStep = other.growthStep;
}

void FByteBuffer::take(FByteBuffer& other)
{
    if (this == &other)
        return;
    std::free(data);
    data = other.data;
    capacity = other.capacity;
    length = other.length;
    other.data = nullptr;
    other.capacity = 0;
    other.length = 0;
}

uint8_t* FByteBuffer::detach()
{
    uint8_t* block = data;
    data = nullptr;
    capacity = 0;
    length = 0;
    return block;
}

bool FByteBuffer::appendByte(uint8_t c)
{
    if (length == capacity && growthStep > 0)
        setCapacity(grownCapacity(capacity, uint32_t(growthStep)));
    if (data && length < capacity)
        data[length++] = c;
    return true;
}

bool FByteBuffer::append(const void* bytes, uint32_t n)
{
    if (!bytes)
        return false;
    uint64_t needed = uint64_t(length) + n;
    if (needed > UINT32_MAX)
        return false;
    if (needed > capacity) {
        uint64_t stepped = uint64_t(capacity) + uint32_t(std::max(growthStep, 0)) + n;
        uint64_t target = std::max(stepped, needed);
        setCapacity(target > UINT32_MAX ? uint32_t(needed) : uint32_t(target));
        if (capacity < needed)
            return false;
    }
    if (!data)
        return n == 0;
    if (n)
        std::memmove(data + length, bytes, n);
    length += n;
    return true;
}

bool FByteBuffer::appendCString(const char* text)
{
    if (!text)
        return false;
    return append(text, uint32_t(std::strlen(text)));
}

bool FByteBuffer::appendString(const FString& text)
{
    return append(text.text(), uint32_t(text.length()) + 1) && data;
}

bool FByteBuffer::openFront(uint32_t n)
{
    uint32_t grown = grownCapacity(capacity, n);
    if (n == 0)
        return true;
    if (grown == 0)
        return false;
    uint32_t used = length;
    setCapacity(grown);
    if (capacity != grown)
        return false;
    std::memmove(data + n, data, used);
    length = used + n;
    return true;
}

bool FByteBuffer::prependByte(uint8_t c)
{
    if (!openFront(1))
        return false;
    data[0] = c;
    return true;
}

bool FByteBuffer::prependString(const char* text)
{
    if (!text || !*text)
        return false;
    uint32_t n = uint32_t(std::strlen(text));
    if (!openFront(n))
        return false;
    std::memcpy(data, text, n);
    return true;
}

void FByteBuffer::insertSpace(uint32_t n, bool zero)
{
    if (n == 0 || !openFront(n))
        return;
    if (zero)
        std::memset(data, 0, n);
}

bool FByteBuffer::copyWithin(uint32_t from, uint32_t to, uint32_t n)
{
    if (n == 0 || uint64_t(from) + n > capacity)
        return false;
    uint64_t end = uint64_t(to) + n;
    if (end > UINT32_MAX)
        return false;
    if (end > capacity) {
        setCapacity(uint32_t(end));
        if (capacity != end)
            return false;
    }
    // memmove copes with overlapping ranges in either direction.
    std::memmove(data + to, data + from, n);
    return true;
}
