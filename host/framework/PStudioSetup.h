#pragma once
// The studio setup list: (category, name) entries, "Device Class" by
// default, kept as the nested sets of "Devices" and taken from older binary
// archives that held a list of names.

#include "framework/core/CmArray.h"
#include "framework/core/FString.h"

class PStudioSetupItem : public CmObject
{
    CM_DECLARE_CLASS(PStudioSetupItem, CmObject)
public:
    PStudioSetupItem() = default;
    PStudioSetupItem(const char* category, const char* name);
    PStudioSetupItem(const PStudioSetupItem& other) = default;

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    FString category;
    FString name;
};

class PStudioSetup : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(PStudioSetup, CmObject)
public:
    static constexpr const char* kDefaultCategory = "Device Class";

    PStudioSetup();
    PStudioSetup(const PStudioSetup& other);

    bool load(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int32_t countItems() const { return items.count(); }
    PStudioSetupItem* getItem(int32_t index) const;
    // Takes over the caller's reference.
    void addItem(PStudioSetupItem* item) { items.add(item); }

private:
    CmArray items; // owned
};
