#pragma once
// The host's preset bank: its presets live in the preset pool, in the folder
// list named by the bank id, and each sub-list of it is a sub-bank. A preset
// is the snapshot of a device node taken into an FAttribPreset.

#include <cstdint>

#include "framework/core/FString.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "host/framework/PPresetBank.h"

class FPresetList;

class PHostPresets : public PPresetBank, public IPresetListOwner, public IPresetNameProvider
{
    CM_DECLARE_REGISTERED_CLASS(PHostPresets, PPresetBank)
public:
    static constexpr int32_t kRecordVersion = 0;
    static constexpr int32_t kMaxRecordVersion = 100;

    PHostPresets() = default;
    // A sub-bank over a sub-list of its parent's list; it is not entered in
    // the parent's children.
    PHostPresets(FPresetList* list, PHostPresets* parent);
    PHostPresets(const PHostPresets& other);
    PHostPresets& operator=(const PHostPresets&) = delete;
    ~PHostPresets() override;

    int32_t getBankKind() override { return 2; }
    const char* getBankID() override { return bankID.text(); }
    int32_t countPresets() override;
    const char* getPresetNameOf(CmObject* preset) override;
    const char* getPresetName(int32_t index) override;
    bool applyPresetData(CmObject* data, PDeviceNode* node) override;
    bool applyPreset(int32_t index, PDeviceNode* node) override;
    int32_t getCurrentIndex(FNode* node) override { return 0; }
    bool storePreset(CmObject* target, const char* title) override;
    bool replacePreset(int32_t index, CmObject* target, const char* title) override;
    bool removePreset(int32_t index) override;
    CmObject* getPresetData(int32_t index) override;
    int32_t indexOfPreset(CmObject* data) override;
    PPresetBank* addSubBank(const char* name) override;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;

    // A snapshot of a device node in a new FAttribPreset, an attribute set as
    // it is (with a reference for the caller), else null.
    CmObject* makePresetData(CmObject* object);

    // ---- IPresetListOwner ----
    CmObject* createPresetData(CmObject* context) override { return makePresetData(context); }
    void applyPresetData(CmObject* context, CmObject* data) override {}
    // ---- IPresetNameProvider: the title of the preset being stored ----
    bool getPresetName(CmObject* target, FString& name) override;

    int32_t getStorageType() const { return storageType; }
    void setStorageType(int32_t type) { storageType = type; }
    void setBankID(const char* id);
    // The top bank's list is fetched from the pool on first use.
    FPresetList* getPresetList();

private:
    void dropList();
    // Tells the top bank's dependents that its presets changed.
    void announceChange();
    void buildSubBanks(int32_t depth);
    bool inRange(int32_t index);

    int32_t storageType = 0;
    FString bankID;
    FPresetList* presetList = nullptr;
    bool ownsList = false; // fetched from the pool: given back at the end
    const char* pendingTitle = nullptr;
};
