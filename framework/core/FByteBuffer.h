#pragma once
// A plain growable byte block (no object, no reference count): the storage of
// the memory-buffer objects and the tool for assembling texts and binary
// blocks byte by byte. The block comes from the C heap (malloc family), so
// detach() can hand it to code that frees it with free().

#include <cstdint>

class FString;

class FByteBuffer
{
public:
    static constexpr int32_t kDefaultGrowthStep = 4096;

    FByteBuffer() = default;
    // A block of that many bytes, contents undefined; capacity 0 when allocation fails.
    explicit FByteBuffer(uint32_t capacity);
    FByteBuffer(uint32_t capacity, uint8_t fill);
    // A copy of the bytes with capacity = size and length 0 (the caller sets the length).
    FByteBuffer(const void* data, uint32_t size);
    // All capacity bytes, the length and the growth step.
    FByteBuffer(const FByteBuffer& other);
    FByteBuffer& operator=(const FByteBuffer& other)
    {
        assign(other);
        return *this;
    }
    ~FByteBuffer();

    uint8_t* getData() const { return data; }
    uint32_t getCapacity() const { return capacity; }
    uint32_t getSize() const { return capacity; }
    uint32_t getLength() const { return length; }
    int32_t getGrowthStep() const { return growthStep; }
    // 0: appends never grow the block by the step.
    void setGrowthStep(int32_t step) { growthStep = step; }

    // Exactly n bytes (0 frees the block); the length is cut to the new capacity.
    void setCapacity(uint32_t n);
    // Then fills the whole block, or only the bytes beyond the old capacity.
    void setCapacity(uint32_t n, uint8_t fill, bool fillAll);
    // Grows to n when n is larger; never shrinks.
    void reserve(uint32_t n);
    // False, nothing changed, when n passes the capacity.
    bool setLength(uint32_t n);
    void clear() { length = 0; }
    void fill(uint8_t value);
    void fillUnused(uint8_t value);
    // The byte at index; past the capacity a shared scratch byte, zeroed on each
    // such call, so writes through it are lost.
    uint8_t* byteAt(uint32_t index);

    // Same buffer, or equal capacities with equal bytes (the length is not compared).
    bool operator==(const FByteBuffer& other) const;
    bool operator!=(const FByteBuffer& other) const { return !(*this == other); }

    void assign(const FByteBuffer& other);
    // Takes over the other's block, capacity and length; the other ends empty.
    void take(FByteBuffer& other);
    // Hands the block to the caller (free() it) and leaves the buffer empty.
    uint8_t* detach();

    bool appendByte(uint8_t c);
    bool append(const void* bytes, uint32_t n);
    // The characters without the terminator.
    bool appendCString(const char* text);
    // The characters and the terminator (one 0 byte for an empty string).
    bool appendString(const FString& text);
    bool prependByte(uint8_t c);
    bool prependString(const char* text);
    void insertSpace(uint32_t n, bool zero);
    bool copyWithin(uint32_t from, uint32_t to, uint32_t n);

private:
    // Grows the capacity by n bytes and moves the used bytes up by n.
    bool openFront(uint32_t n);

    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;
    int32_t growthStep = kDefaultGrowthStep;
};
