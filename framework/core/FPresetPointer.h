#pragma once
// Pointers at presets that follow a preset when it is replaced by another,
// the one registry that knows every such pointer, and multi-presets, which
// bundle several presets into one stored setting.
//
// The registry is a dependent of every preset a registered pointer points
// at, once per preset, and hands the preset's change notices to the owners
// of the pointers. Everything here runs on the GUI thread.

#include <cstdint>

#include "framework/core/CmLinkedList.h"

class FPresetPointer : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FPresetPointer, CmObject)

public:
    FPresetPointer() = default;
    // Takes its own reference on the preset; the owner is not counted.
    FPresetPointer(CmObject* preset, CmObject* owner);
    FPresetPointer(const FPresetPointer& other);
    FPresetPointer& operator=(const FPresetPointer&) = delete;
    ~FPresetPointer() override;

    CmObject* getPreset() const { return preset; }
    CmObject* getOwner() const { return owner; }
    void setPreset(CmObject* newPreset);
    void setOwner(CmObject* newOwner) { owner = newOwner; }
    void setOwnerAndPreset(CmObject* newOwner, CmObject* newPreset);
    // Replaces the preset everywhere it is pointed at; `except` hears nothing of it.
    void replacePreset(CmObject* newPreset, CmObject* except);

    // "Preset" (borrowed).
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    friend class FPresetPointerList;

    CmObject* preset = nullptr;
    CmObject* owner = nullptr;
};

class FPresetPointerList : public CmLinkedList
{
    CM_DECLARE_REGISTERED_CLASS(FPresetPointerList, CmLinkedList)

public:
    FPresetPointerList() = default;
    FPresetPointerList(const FPresetPointerList&) = delete;
    FPresetPointerList& operator=(const FPresetPointerList&) = delete;

    // The registry of the process (it holds no references).
    static FPresetPointerList& getGlobal();

    // A change announced by a preset reaches the owner of every pointer at it.
    void update(CmObject* sender, int32_t code) override;
    // Every pointer at the old preset takes the new one; their owners, except
    // `except`, get update(new preset, 1). A null new preset empties them.
    void replacePreset(CmObject* oldPreset, CmObject* newPreset, CmObject* except);
    void addPointer(FPresetPointer* pointer);
    void removePointer(FPresetPointer* pointer);

    // Whether a registered pointer other than `skip` points at the preset.
    bool isPointedAt(const CmObject* preset, const FPresetPointer* skip) const;
    bool isRegistered(const FPresetPointer* pointer) const;
    // The registered pointers at a preset, in registry order.
    void collectPointersAt(const CmObject* preset, CmLinkedList& found) const;
};

class FMultiPreset : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FMultiPreset, CmObject)

public:
    FMultiPreset();
    // Always a copy that owns its parts: the presets pointed at are cloned.
    FMultiPreset(const FMultiPreset& other);
    FMultiPreset& operator=(const FMultiPreset&) = delete;
    ~FMultiPreset() override;

    // Points a new entry at the preset; takes over the caller's reference.
    void addEntry(CmObject* preset);
    // The preset of the entry (the entry itself in a copy); null out of range.
    CmObject* getEntryPreset(int32_t index) const;
    int32_t getEntryCount() const { return entries.count(); }
    bool isCopy() const { return copy; }
    // Adds the entry presets that changed since the last announcement.
    bool getChangedObjects(CmContainer& container);
    // Takes over the caller's reference on the new preset.
    void replaceEntry(int32_t index, CmObject* newPreset);
    void replaceAll(CmObject* other, CmObject* except);

    bool isEqual(const CmObject* other) const override;
    void update(CmObject* sender, int32_t code) override;
    void onChanged() override;
    // The copy flag (16-bit), the entry count (int32), then each entry's preset.
    bool save(FArchive& archive) override;
    bool load(FArchive& archive) override;
    // "IsCopy" and the borrowing object list "Objects"; false without "IsCopy".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    // The part an entry stands for: the entry itself in a copy, else its pointer's preset.
    CmObject* partOf(CmObject* entry) const;
    // An entry for an object read from an archive; takes over the reference.
    void takeEntry(CmObject* object);

    CmLinkedList entries;
    CmLinkedList changedPresets;
    bool copy = false;
    // Guards the walks that follow entries into other multi-presets, which a
    // damaged archive can make into a ring.
    mutable bool walking = false;
};
