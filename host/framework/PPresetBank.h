#pragma once
// A tree of preset banks: every bank has presets of its own and any number
// of sub-banks (its children of type "PPresetBank"); all presets of a bank
// and its sub-banks are numbered in one sequence, the bank's own first, then
// each sub-bank's in child order, depth first.

#include <cstdint>

#include "host/framework/FNode.h"

class CmContainer;
class FAttributes;
class PDeviceNode;

class PPresetBank : public FNode
{
    CM_DECLARE_REGISTERED_CLASS(PPresetBank, FNode)
public:
    PPresetBank() = default;
    PPresetBank(const char* name, FNode* parent) : FNode(name, parent) {}
    PPresetBank(const PPresetBank& other) : FNode(other) {}
    // Tells the dependents (preset choices) to forget the bank.
    ~PPresetBank() override;

    virtual int32_t getBankKind() = 0;
    virtual const char* getBankID() { return nullptr; }
    virtual bool canRenameBank() { return false; }
    virtual bool renameBank(const char* text);
    virtual void setBankName(const char* text) { setName(text); }
    virtual const char* getBankName() { return getName().text(); }
    virtual int32_t countPresets() = 0;
    virtual const char* getPresetName(int32_t index) = 0;
    virtual const char* getPresetNameOf(CmObject* preset) { return nullptr; }
    virtual bool canRenamePreset() { return false; }
    virtual bool renamePreset(const char* text, int32_t index) { return false; }
    virtual bool applyPresetData(CmObject* data, PDeviceNode* node) { return false; }
    // Shows the preset in the node's preset choice; a negative index does nothing.
    virtual bool applyPreset(int32_t index, PDeviceNode* node);
    virtual bool beginApply(int32_t index, PDeviceNode* node, FAttributes* data);
    virtual bool endApply(int32_t index, PDeviceNode* node, FAttributes* data);
    virtual int32_t getCurrentIndex(FNode* node) = 0;
    virtual bool storePreset(CmObject* target, const char* title) { return false; }
    virtual bool replacePreset(int32_t index, CmObject* target, const char* title) { return false; }
    virtual bool removePreset(int32_t index) { return false; }
    // Every attribute set of the container that equals a stored preset is removed.
    virtual bool removePresets(CmContainer& container);
    // With a reference for the caller; null for no preset or one that is no attribute set.
    virtual CmObject* getPresetData(int32_t index) { return nullptr; }
    virtual int32_t indexOfPreset(CmObject* data) { return -1; }
    virtual int32_t countSubBanks() { return countChildren(); }
    virtual FNode* getSubBank(int32_t index) { return getChild(index); }
    virtual PPresetBank* addSubBank(const char* name) { return nullptr; }

    // Sub-banks come from user files: deeper trees are not walked.
    static constexpr int32_t kMaxDepth = 32;

    static int32_t countAllPresets(PPresetBank* bank);
    // The bank (this one or a descendant) that holds the preset with the
    // global index, and its index there; null for a negative index or one
    // beyond the last preset.
    static PPresetBank* findPreset(PPresetBank* bank, int32_t globalIndex, int32_t& localIndex);
    static int32_t getIndexOffset(PPresetBank* bank);
    static int32_t toGlobalIndex(PPresetBank* bank, int32_t localIndex);

private:
    static int32_t countAllPresets(PPresetBank* bank, int32_t depth);
};
