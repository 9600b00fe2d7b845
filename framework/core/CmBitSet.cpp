#include "framework/core/CmBitSet.h"

#include <bit>
#include <climits>
#include <cstring>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"

CM_REGISTER_CLASS(CmBitSet);

CmBitSet::CmBitSet(int32_t n)
{
    setSize(n);
}

CmBitSet::CmBitSet(const CmBitSet& other) : CmObject(other)
{
    setSize(other.size);
    if (words && other.words)
        std::memcpy(words, other.words, size_t(wordCount) * sizeof(uint32_t));
}

CmBitSet& CmBitSet::operator=(const CmBitSet& other)
{
    if (&other == this)
        return *this;
    if (wordCount != other.wordCount)
        freeWords();
    setSize(other.size);
    if (words) {
        if (other.words)
            std::memcpy(words, other.words, size_t(wordCount) * sizeof(uint32_t));
        else
            std::memset(words, 0, size_t(wordCount) * sizeof(uint32_t));
    }
    return *this;
}

CmBitSet::~CmBitSet()
{
    delete[] words;
}

void CmBitSet::freeWords()
{
    delete[] words;
    words = nullptr;
    size = 0;
    wordCount = 0;
}

void CmBitSet::setSize(int32_t n)
{
    if (n < 0)
        return;
    if (n == 0) {
        freeWords();
        return;
    }
    int32_t count = wordsFor(n);
    if (count == wordCount) {
        if (words)
            for (int32_t i = n; i < size; ++i)
                words[i / 32] &= ~(1u << (i % 32));
        size = n;
        return;
    }
    // A failed allocation leaves a set without words: every bit reads as
    // clear and changes are dropped.
    auto* made = new (std::nothrow) uint32_t[size_t(count)]();
    if (made && words)
        std::memcpy(made, words, size_t(count < wordCount ? count : wordCount) * sizeof(uint32_t));
    delete[] words;
    words = made;
    wordCount = count;
    size = n;
}

uint32_t CmBitSet::maskOf(int32_t i) const
{
    if (i < wordCount - 1 || size % 32 == 0)
        return ~0u;
    return (1u << (size % 32)) - 1;
}

bool CmBitSet::include(int32_t i)
{
    if (i < 0)
        return false;
    if (i >= size) {
        if (i == INT32_MAX)
            return false; // a size of 2^31 bits cannot be expressed
        setSize(i + 1);
    }
    return words != nullptr;
}

bool CmBitSet::getBit(int32_t i) const
{
    if (i < 0 || i >= size || !words)
        return false;
    return (words[i / 32] >> (i % 32)) & 1u;
}

void CmBitSet::setBit(int32_t i)
{
    if (include(i))
        words[i / 32] |= 1u << (i % 32);
}

void CmBitSet::clearBit(int32_t i)
{
    if (include(i))
        words[i / 32] &= ~(1u << (i % 32));
}

void CmBitSet::toggleBit(int32_t i)
{
    if (getBit(i))
        clearBit(i);
    else
        setBit(i);
}

void CmBitSet::clearAll()
{
    if (words)
        std::memset(words, 0, size_t(wordCount) * sizeof(uint32_t));
}

void CmBitSet::setAll()
{
    if (words)
        std::memset(words, 0xFF, size_t(wordCount) * sizeof(uint32_t));
}

bool CmBitSet::isEmpty() const
{
    return findFirstSet() < 0;
}

int32_t CmBitSet::countSet(int32_t n) const
{
    if (n == -1 || n > size)
        n = size;
    if (n < 1 || !words)
        return 0;
    int32_t found = 0;
    int32_t full = n / 32;
    for (int32_t i = 0; i < full; ++i)
        if (words[i])
            found += std::popcount(words[i]);
    if (n % 32)
        found += std::popcount(words[full] & ((1u << (n % 32)) - 1));
    return found;
}

int32_t CmBitSet::findFirstSet() const
{
    if (words)
        for (int32_t i = 0; i < wordCount; ++i)
            if (uint32_t word = words[i] & maskOf(i))
                return i * 32 + std::countr_zero(word);
    return -2;
}

int32_t CmBitSet::findLastSet() const
{
    if (words)
        for (int32_t i = wordCount - 1; i >= 0; --i)
            if (uint32_t word = words[i] & maskOf(i))
                return i * 32 + 31 - std::countl_zero(word);
    return -2;
}

int32_t CmBitSet::findFirstClear() const
{
    if (size == 0)
        return -2;
    if (!words)
        return 0;
    for (int32_t i = 0; i < wordCount; ++i) {
        uint32_t mask = maskOf(i);
        if (uint32_t clear = ~words[i] & mask)
            return i * 32 + std::countr_zero(clear);
    }
    return -1;
}

bool CmBitSet::operator==(const CmBitSet& other) const
{
    if (size != other.size || wordCount != other.wordCount)
        return false;
    for (int32_t i = 0; i < wordCount; ++i)
        if (getWord(i) != other.getWord(i))
            return false;
    return true;
}

void CmBitSet::getBytes(uint8_t* bytes) const
{
    for (int32_t i = 0; i < wordCount; ++i) {
        uint32_t word = getWord(i);
        for (int32_t b = 0; b < 4; ++b)
            *bytes++ = uint8_t(word >> (8 * b));
    }
}

void CmBitSet::setBytes(const uint8_t* bytes, uint32_t length)
{
    if (!words || !bytes)
        return;
    uint32_t whole = length / 4;
    for (uint32_t i = 0; i < whole && i < uint32_t(wordCount); ++i, bytes += 4)
        words[i] = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

namespace {

// Words are stored little-endian whatever the stream's byte order.
class LittleEndianScope
{
public:
    explicit LittleEndianScope(FStreamer& streamer) : streamer(streamer), saved(streamer.getByteOrder())
    {
        streamer.setByteOrder(0);
    }
    ~LittleEndianScope() { streamer.setByteOrder(saved); }
    LittleEndianScope(const LittleEndianScope&) = delete;
    LittleEndianScope& operator=(const LittleEndianScope&) = delete;

private:
    FStreamer& streamer;
    int16_t saved;
};

// Words read per step: a stored size is believed only as far as the words
// behind it are really there.
constexpr int32_t kReadChunkWords = 4096;

} // namespace

bool CmBitSet::save(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    bool written = stream->writeInt32(size);
    if (size > 0) {
        LittleEndianScope order(*stream);
        for (int32_t i = 0; i < wordCount && written; ++i)
            written = stream->writeUInt32(getWord(i));
    }
    return written;
}

bool CmBitSet::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    if (!stream)
        return false;
    int32_t n = 0;
    if (!stream->readInt32(&n) || n < 0) {
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    if (n == 0) {
        freeWords();
        return true;
    }
    int32_t count = wordsFor(n);
    uint32_t* read = nullptr;
    int32_t capacity = 0;
    int32_t done = 0;
    {
        LittleEndianScope order(*stream);
        while (done < count) {
            if (done == capacity) {
                int32_t grown = capacity < kReadChunkWords ? kReadChunkWords : capacity * 2;
                if (grown > count || grown < capacity)
                    grown = count;
                auto* bigger = new (std::nothrow) uint32_t[size_t(grown)];
                if (!bigger)
                    break;
                if (read)
                    std::memcpy(bigger, read, size_t(done) * sizeof(uint32_t));
                delete[] read;
                read = bigger;
                capacity = grown;
            }
            int32_t step = capacity - done;
            if (!stream->readUInt32Array(read + done, step))
                break;
            done += step;
        }
    }
    if (done < count) {
        delete[] read;
        archive.setStatus(FArchive::kReadError);
        return false;
    }
    delete[] words;
    words = read;
    wordCount = count;
    size = n;
    return true;
}

bool CmBitSet::storeAttributes(FAttributes& attributes)
{
    if (size <= 0)
        return true;
    const uint32_t length = uint32_t(wordCount) * 4;
    auto* bytes = new (std::nothrow) uint8_t[length];
    if (!bytes)
        return false;
    getBytes(bytes);
    attributes.setInt("Bitsize", size);
    bool stored = attributes.setBinary("Bits", bytes, length, true);
    delete[] bytes;
    return stored;
}

bool CmBitSet::restoreAttributes(FAttributes& attributes)
{
    int32_t n = 0;
    attributes.getInt32("Bitsize", n);
    const int32_t length = attributes.getBinarySize("Bits");
    // The size is believed only as far as the stored bits reach: a set that
    // came from a file cannot make us allocate more than it holds.
    if (n > 0 && int64_t(wordsFor(n)) * 4 > int64_t(length))
        return false;
    setSize(n);
    if (size <= 0 || length <= 0)
        return true;
    auto* bytes = new (std::nothrow) uint8_t[size_t(length)];
    if (!bytes || !attributes.getBinary("Bits", bytes, uint32_t(length))) {
        delete[] bytes;
        return false;
    }
    setBytes(bytes, uint32_t(length));
    delete[] bytes;
    return true;
}
