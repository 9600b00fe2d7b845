#pragma once
// A key command binds one key to one command, named by category and name.
// Two bindings conflict when their keys pack to the same code: the key is
// normalized first, so a, A and the letter key are one key.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/window/UKeyCode.h"

class GKeyCommand : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GKeyCommand, CmObject)

public:
    // Names longer than this in a file are damage, not names.
    static constexpr int32_t kMaxNameLength = 1024;

    GKeyCommand() = default;
    // The key is kept with an upper-case character lowered; the code is the normalized key's.
    GKeyCommand(const char* category, const char* name, const UKeyCode& key);
    GKeyCommand(const GKeyCommand& other) = default;
    GKeyCommand& operator=(const GKeyCommand&) = delete;

    // The packed code of the normalized key.
    static int32_t keyCodeOf(const UKeyCode& key);

    int32_t getKeyCode() const { return keyCode; }
    const UKeyCode& getKey() const { return key; }
    const FString& getCategory() const { return category; }
    const FString& getName() const { return name; }
    void setName(const char* text) { name.assign(text ? text : ""); }

    // Same category and name; the key plays no part.
    bool isEqual(const CmObject* other) const override;
    // Category first, then name.
    int32_t compare(const CmObject* other) const override;

    // Category and name as length-prefixed strings, then character, key code
    // and modifiers as three bytes. Loading refuses a record the stream does
    // not hold whole and names longer than kMaxNameLength.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;

private:
    void setKey(const UKeyCode& newKey);

    UKeyCode key;
    int32_t keyCode = 0;
    FString category;
    FString name;
};
