#pragma once
// Pairs of a text key and an untyped pointer in a hash table: the name table
// of the archive manager. Pairs are equal when their keys are (the default
// string comparison); the value takes no part. The table never references or
// frees what the values point at.

#include <cstdint>

#include "framework/core/CmTHashTable.h"
#include "framework/core/FString.h"

struct CmEntryPair
{
    FString key;
    void* value = nullptr;
};

struct CmEntryPairTraits
{
    static bool equal(const CmEntryPair& a, const CmEntryPair& b) { return a.key.compareString(b.key) == 0; }
    static int32_t compare(const CmEntryPair& a, const CmEntryPair& b) { return a.key.compareString(b.key); }
};

// h = (h * 64 + byte) mod bucketCount over the unsigned bytes of the text,
// in unsigned 32-bit arithmetic; 0 for a null text or no buckets.
int32_t cmStringHash(const char* text, int32_t bucketCount);
// The same over a pair's key: the hash function tables of pairs install.
int32_t cmEntryPairHash(const CmEntryPair& pair, int32_t bucketCount);

class CmEntryPairTable : public CmTHashTable<CmEntryPair, CmEntryPairTraits>
{
    using Table = CmTHashTable<CmEntryPair, CmEntryPairTraits>;

public:
    // No hash function until the owner installs one (setHashFunction).
    explicit CmEntryPairTable(int32_t bucketCount = 10) : Table(bucketCount) {}
    CmEntryPairTable(const CmEntryPairTable& other) = default;
    ~CmEntryPairTable() override = default;

    // An empty table of 10 buckets, without hash function.
    CmEntryPairTable* newEmpty() const override { return new (std::nothrow) CmEntryPairTable(10); }

    // Adds the pair unless an equal key is present; true when added.
    bool insert(const char* key, void* value);
    // Removes the first pair with that key; true when one was removed.
    bool removeKey(const char* key);
    // The value slot of the pair with that key; the default pair's (null)
    // slot when there is none.
    void** lookup(const char* key) const;
    bool containsKey(const char* key) const;
};
