#pragma once
// The preset a device node shows: the global index of the current preset
// over a preset bank and its sub-banks. Its text is that preset's name. The
// node is its target and applies the preset the user picks.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/value/UValue.h"

class PDeviceNode;
class PPresetBank;

class PPresetChoiceValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(PPresetChoiceValue, UValue)
public:
    PPresetChoiceValue() : PPresetChoiceValue(nullptr, nullptr, 0) {}
    // The index is bounded into the bank's presets.
    PPresetChoiceValue(PDeviceNode* node, PPresetBank* bank, int32_t index);
    // The copy shows the same preset but is not the bank's dependent.
    PPresetChoiceValue(const PPresetChoiceValue& other);
    PPresetChoiceValue& operator=(const PPresetChoiceValue&) = delete;
    ~PPresetChoiceValue() override;

    // False without a bank or without a node.
    bool attachBank(PPresetBank* newBank, int32_t newIndex);
    PPresetBank* getBank() const { return bank; }
    PDeviceNode* getNode() const { return node; }

    void update(CmObject* sender, int32_t code) override;
    int32_t getValue() const override { return index; }
    // The last preset; 0 for an empty bank (never below the minimum).
    int32_t getMax() const override;
    void setValue(int32_t value) override;
    void toString(FString& out) const override;
    void setText(const char* text) override;
    // The user's choice: remembered as the one to return from when the
    // node cannot apply it.
    int32_t updateValue(int32_t value) override;
    // Back to the index shown before the user's last choice, without
    // applying anything.
    void revert();

private:
    void dropBank();

    int32_t index = 0;
    PDeviceNode* node = nullptr;
    PPresetBank* bank = nullptr;
    FString text;
    int32_t previous = 0;
    bool dependent = false;
};
