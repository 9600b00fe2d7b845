#pragma once
// Type-ahead selection in lists and trees: letters typed move the selection to
// the next item whose text begins with them; the letters are forgotten one
// second after the last one.

#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/gui/window/UKeyCode.h"

// The list a key selector searches, implemented by the list that owns it.
class IKeySelectorSource
{
public:
    // The item the search starts at (the first selected, else item 0); null for an empty list.
    virtual const char* first(int32_t& index, void*& context) = 0;
    // The following item, wrapping from the last to the first.
    virtual const char* next(int32_t& index, void* context) = 0;
    // Selects the item; -1 keeps the selection as it is.
    virtual void select(int32_t index, void* context) = 0;

protected:
    ~IKeySelectorSource() = default;
};

class UKeySelector : public CmObject
{
    CM_DECLARE_CLASS(UKeySelector, CmObject)

public:
    static constexpr int32_t kForgetAfter = 1000; // ms

    explicit UKeySelector(IKeySelectorSource* source = nullptr) : source(source) {}
    UKeySelector(const UKeySelector& other);
    ~UKeySelector() override;

    // True when the key moved the selection.
    bool onKeyDown(const UKeyCode& key);
    // "Idle": forgets the letters once their second is over.
    int32_t notify(FMessage& message) override;

    const std::string& getPrefix() const { return prefix; }
    bool isActive() const { return lastKeyTime != -1; }

private:
    void forget();

    IKeySelectorSource* source = nullptr;
    std::string prefix; // lower case
    int32_t lastKeyTime = -1;
};
