#pragma once
// A growable set of bits addressed by index: sets of small ids and flags.
//
// Bit i lives in word i / 32 at bit i % 32. Bits of the last word beyond the
// size are not always clear (setAll sets them, shrinking keeps them): the
// queries mask them out, the comparison operators compare whole words.

#include <cstdint>

#include "framework/core/CmObject.h"

class CmBitSet : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmBitSet, CmObject)

public:
    CmBitSet() = default;
    // n bits, all clear.
    explicit CmBitSet(int32_t n);
    CmBitSet(const CmBitSet& other);
    CmBitSet& operator=(const CmBitSet& other);
    ~CmBitSet() override;

    // Keeps the bits below the new size; a negative size is ignored.
    void setSize(int32_t n);
    int32_t getSize() const { return size; }
    int32_t getWordCount() const { return wordCount; }
    // Word i as stored, bits beyond the size included; 0 outside the words.
    uint32_t getWord(int32_t i) const { return words && i >= 0 && i < wordCount ? words[i] : 0; }

    // False outside the size.
    bool getBit(int32_t i) const;
    // A negative index is ignored; one at or beyond the size grows the set
    // to include it.
    void setBit(int32_t i);
    void clearBit(int32_t i);
    void toggleBit(int32_t i);
    void clearAll();
    // Every word all ones, bits beyond the size included.
    void setAll();

    // The queries see only bits within the size.
    bool isEmpty() const;
    // Set bits among 0 .. n - 1 (n = -1: the whole set; n < 1 otherwise: 0).
    int32_t countSet(int32_t n = -1) const;
    // -2 when no bit is set.
    int32_t findFirstSet() const;
    int32_t findLastSet() const;
    // -1 when every bit is set, -2 for a set of size 0.
    int32_t findFirstClear() const;

    // Same size and the same words, bits beyond the size included.
    bool operator==(const CmBitSet& other) const;
    bool operator!=(const CmBitSet& other) const { return !(*this == other); }

    // The words as word count x 4 bytes, each word lowest byte first: the
    // byte form of the attribute lists.
    void getBytes(uint8_t* bytes) const;
    // Fills as many whole words as both the bytes and the set hold.
    void setBytes(const uint8_t* bytes, uint32_t length);

    // int32 size in the stream's byte order, then (size > 0) the words as
    // uint32, always little-endian.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "Bitsize" and the byte form as the binary "Bits"; nothing for size 0.
    bool storeAttributes(FAttributes& attributes) override;
    // Refuses a "Bitsize" that the "Bits" bytes cannot hold.
    bool restoreAttributes(FAttributes& attributes) override;

private:
    static int32_t wordsFor(int32_t n) { return n / 32 + (n % 32 != 0 ? 1 : 0); }
    // The valid bits of word i.
    uint32_t maskOf(int32_t i) const;
    // Makes room for bit i; false when the index cannot be held.
    bool include(int32_t i);
    void freeWords();

    int32_t size = 0;
    int32_t wordCount = 0;
    uint32_t* words = nullptr;
};
