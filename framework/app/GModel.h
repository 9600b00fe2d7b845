#pragma once
// The small base of the application's named model objects (the entries of
// the preferences tree among them): a name that tree informers show, and
// the hooks a document model answers about its unsaved changes.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UIconBitmap;

class GModel : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GModel, CmObject)

public:
    explicit GModel(const char* name = nullptr) : name(name ? name : "") {}
    GModel(const GModel& other) = default;
    ~GModel() override = default;

    // The name as a length-prefixed string; true while the archive is clean.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "Name"; restoring fails (name untouched) without it.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    virtual void hookNotify() {}
    virtual bool isModified() const { return false; }
    virtual void clearModified() {}
    virtual CmObject* hookQuery(int32_t, const char*) { return nullptr; }
    virtual void setName(const char* text) { name = text ? text : ""; }
    virtual const FString& getName() const { return name; }
    virtual UIconBitmap* getIcon() { return nullptr; }

private:
    FString name;
};
