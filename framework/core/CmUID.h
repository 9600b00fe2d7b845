#pragma once
// A unique id as an object, so that ids can live in containers and be
// stored in archives.

#include "framework/core/CmObject.h"

class FString;

class CmUID : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(CmUID, CmObject)

public:
    // Byte-order form: the 16 bytes in memory order, "%02X" each.
    static constexpr int32_t kByteStringLength = 32;
    // Base-32 form: the 128 bits from the lowest up in 5-bit digits 0-9, A-V.
    static constexpr int32_t kBase32Length = 26;

    CmUID() = default;
    // A copy of a 16-byte id record; null gives the null id.
    explicit CmUID(const uint8_t* record) : uid(FUID::FUIDFromBytes(record)) {}
    CmUID(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) : uid(l1, l2, l3, l4) {}
    explicit CmUID(const FUID& id) : uid(id) {}
    // The other's id; null gives the null id.
    explicit CmUID(const CmUID* other) : uid(other ? other->uid : FUID()) {}
    CmUID(const CmUID& other) = default;

    const FUID& getUID() const { return uid; }
    FUID& getUID() { return uid; }
    void setUID(const FUID& id) { uid = id; }

    // Another CmUID holding the same 16 bytes.
    bool isEqual(const CmObject* other) const override;

    // The byte-order form as a stored string. Loading takes up to its first
    // 32 characters (a non-hex digit counts as 0; bytes past a shorter text
    // stay) and answers true whatever the text holds.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // The plain form under "GUID".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The plain form (32 digits of data1, data2, data3, data4).
    void getString(FString& text) const;
    // Buffer of at least 33 bytes.
    void toByteString(char* buffer) const;
    bool fromByteString(const char* text);
    // Buffer of at least 27 bytes.
    void toBase32(char* buffer) const;
    // Reads 26 characters; false (id unchanged) for a shorter text.
    bool fromBase32(const char* text);

private:
    FUID uid;
};
