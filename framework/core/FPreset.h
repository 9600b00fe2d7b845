#pragma once
// Presets: a named, stored setting (any object that stores itself) with two
// flags, kept in named lists that nest. The preset pool keeps the lists on
// disk; the lists that keep themselves in files of their own derive from
// FPresetList and answer another storage kind.
//
// Old archives name these classes "PPreset" and "PPresetList"; both names
// make the new classes.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/FString.h"

class CmContainer;

// Whether the target can be reached from the object through what presets,
// lists, pointers and multi-presets hold (the object itself included). An
// archive can name an object that is still being read, and a preset that held
// its own holder would never be freed: readers refuse what reaches back.
bool presetGraphReaches(const CmObject* from, const CmObject* target);

class FPreset : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPreset, CmObject)

public:
    // A user preset: may be renamed and removed, and is stored.
    static constexpr uint32_t kModifiable = 0x1;
    // The name was changed through the list.
    static constexpr uint32_t kRenamed = 0x2;

    FPreset() = default;
    // Takes over the caller's reference on the object (which may be null).
    FPreset(const char* name, CmObject* object, uint32_t flags);
    // Shares the object: one more reference on it.
    FPreset(const FPreset& other);
    FPreset& operator=(const FPreset&) = delete;
    ~FPreset() override;

    // By name, default string comparison.
    int32_t compare(const CmObject* other) const override;

    // Name (length-prefixed), object, flags (uint32).
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "Name", "Object" (borrowed), "No Modify" 1 for a fixed preset, "Unrenamed" 1 unless renamed.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    const FString& getName() const { return name; }
    CmObject* getObject() const { return object; }
    // Only a modifiable preset takes a new name, and is then marked renamed.
    void setName(const char* text);
    void setModifiable(bool state) { setFlag(kModifiable, state); }
    bool isModifiable() const { return (flags & kModifiable) != 0; }
    void setRenamed(bool state) { setFlag(kRenamed, state); }
    bool isRenamed() const { return (flags & kRenamed) != 0; }
    uint32_t getFlags() const { return flags; }

private:
    void setFlag(uint32_t bit, bool state) { flags = state ? (flags | bit) : (flags & ~bit); }

    FString name;
    CmObject* object = nullptr;
    uint32_t flags = 0;
};

class FPresetList : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPresetList, CmObject)

public:
    // Storage kinds.
    static constexpr int32_t kInPool = 0;
    static constexpr int32_t kOwnFile = 1;
    static constexpr int32_t kFolder = 2;

    explicit FPresetList(const char* name = nullptr);
    // The name and copies of both arrays: presets share their objects,
    // sub-lists are copied in depth.
    FPresetList(const FPresetList& other);
    FPresetList& operator=(const FPresetList&) = delete;
    ~FPresetList() override;

    // ---- The list's operations (the variants override them) ----
    virtual int32_t getPresetCount();
    // Null when there is no preset at the index.
    virtual const char* getPresetName(int32_t index);
    // No reference added; null when there is no preset.
    virtual CmObject* getPresetObject(int32_t index);
    virtual bool renamePreset(int32_t index, const char* newName);
    virtual bool canModifyPreset(int32_t index);
    virtual bool isPresetRenamed(int32_t index);
    virtual void clearPresetRenamed(int32_t index);
    // Takes over the caller's reference on the object; index -1 appends.
    // The index of the new preset, -1 when it could not be added.
    virtual int32_t addPreset(CmObject* object, const char* presetName, bool modifiable, int32_t index);
    virtual bool removePreset(int32_t index);
    virtual bool removeFixedPresets();
    virtual bool collectPresetObjects(CmContainer& container);
    virtual void retainList();
    virtual void releaseList();
    virtual int32_t getSubListCount();
    virtual FPresetList* getSubList(int32_t index);
    virtual FPresetList* findSubList(const char* listName);
    virtual FPresetList* addSubList(const char* listName);
    virtual int32_t getStorageKind() const { return kInPool; }

    const FString& getName() const { return name; }
    FPreset* getPreset(int32_t index) const;
    // What the list holds now, without reading anything.
    const CmArray& heldPresets() const { return presets; }
    const CmArray& heldSubLists() const { return subLists; }
    void removeAll();
    // Moves the other's presets here (appended, in order) and its sub-lists,
    // merging sub-lists of the same name; the other list ends up empty.
    void mergeFrom(FPresetList& other);
    // The other's name, presets and sub-lists in place of its own; the other
    // list ends up empty.
    void takeOver(FPresetList& other);

    // "ID", the sub-list "Presets" (modifiable presets with an object) and
    // the sub-list "SubLists". False when there was nothing to keep, so the
    // parent leaves the list out.
    bool storeAttributes(FAttributes& attributes) override;
    // False without an "ID".
    bool restoreAttributes(FAttributes& attributes) override;
    // The name, then the modifiable presets as a container; sub-lists are not written.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;

protected:
    FString name;
    CmArray presets{0, 10};
    CmArray subLists{0, 10};
};
