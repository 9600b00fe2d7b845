#include "framework/core/CmEntryPairTable.h"

int32_t cmStringHash(const char* text, int32_t bucketCount)
{
    if (!text || bucketCount <= 0)
        return 0;
    const uint32_t n = uint32_t(bucketCount);
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h * 64u + *p) % n;
    return int32_t(h);
}

int32_t cmEntryPairHash(const CmEntryPair& pair, int32_t bucketCount)
{
    return cmStringHash(pair.key.text(), bucketCount);
}

bool CmEntryPairTable::insert(const char* key, void* value)
{
    CmEntryPair pair{FString(key), value};
    if (contains(pair))
        return false;
    return add(pair);
}

bool CmEntryPairTable::removeKey(const char* key)
{
    return remove(CmEntryPair{FString(key), nullptr});
}

void** CmEntryPairTable::lookup(const char* key) const
{
    return &find(CmEntryPair{FString(key), nullptr})->value;
}

bool CmEntryPairTable::containsKey(const char* key) const
{
    return contains(CmEntryPair{FString(key), nullptr});
}
