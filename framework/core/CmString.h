#pragma once
// Texts as objects: CmString lives in containers and compares and hashes by
// its text; FStringObject hands a text across an interface.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class CmContainer;

class CmString : public CmObject, public FString
{
    CM_DECLARE_REGISTERED_CLASS(CmString, CmObject)

public:
    CmString() = default;
    explicit CmString(const char* text, int32_t count = -1) : FString(text, count) {}
    CmString(int32_t count, char character) : FString(count, character) {}
    explicit CmString(const FTypes::String& string, int32_t count = -1) : FString(string, count) {}
    explicit CmString(const FStringRange& range) : FString(range) {}
    CmString(const CmString& other) = default;

    using FString::compare;

    // Another CmString compares by its text in mode 0; anything else by identity.
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // h = (h * 64 + byte) mod tableSize over the text's bytes.
    uint32_t hash(uint32_t tableSize) const override;

    // The text in its stored form (int32 length + 1, the text and its 0).
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // The text under "s"; restoring fails when it is absent.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
};

// Cuts the text at each separator (found in mode 0) and adds every non-empty
// piece, trimmed when asked, as a new CmString to the list, which becomes
// owning (mode 1). Answers the list's element count.
int32_t splitStringToList(const char* text, CmContainer& list, char separator, bool trim);

// A counted interface object that holds one text.
class FStringObject : public FUnknown
{
public:
    static constexpr FUID kIID{0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8};

    FStringObject();

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override;
    uint32_t release() override;
    virtual void setText(const char* text);

    const FString& getString() const { return string; }

private:
    virtual ~FStringObject();

    std::atomic<int32_t> count{1};
    FString string;
};
