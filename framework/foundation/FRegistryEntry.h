#pragma once
// A registry setting that the application may change and later undo: an
// FRegistryEntry names one string value and the text it should hold; an
// FRegistryBackup keeps the value that was there before in a sibling value of
// the same key, so the change can be reverted exactly, including the case
// that the value did not exist (the backup then holds kRegistryNoValue).
//
// Backup values: for a key's default value (a folder path) the value named
// by the backup name; for a named value the backup name, "." and its name.

#include <cstdint>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class FPath;

// The application object gives its name while it exists; backups made
// without a name of their own are called after it (name + ".bak").
void setRegistryBackupApplicationName(const char* name);

class FRegistryBackup : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FRegistryBackup, CmObject)

public:
    // A null or empty name: the application name followed by ".bak".
    explicit FRegistryBackup(const char* name = nullptr);
    FRegistryBackup(const FRegistryBackup& other) = default;
    FRegistryBackup& operator=(const FRegistryBackup&) = delete;

    const FString& getName() const { return name; }

    // A new path (the caller's reference) naming the backup value of `path`;
    // null for a null path.
    FPath* backupPathFor(const FPath* path) const;
    // Saves the current state of the value, then writes the new text (null:
    // empty). True when the text was written or was already there. Nothing
    // is written when the old state cannot be saved first.
    bool apply(int32_t root, const FPath* path, const char* text) const;
    // Puts the saved state back and drops the backup; false (nothing
    // changed) when there is no backup or it cannot be written back.
    bool restore(int32_t root, const FPath* path) const;

private:
    FString name;
};

class FRegistryEntry : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FRegistryEntry, CmObject)

public:
    // An empty entry: every operation fails without touching the registry.
    FRegistryEntry() = default;
    // Takes over the caller's reference to the path.
    FRegistryEntry(int32_t root, FPath* path, const char* value);
    // Shares the other's path (with a reference of its own).
    FRegistryEntry(const FRegistryEntry& other);
    FRegistryEntry& operator=(const FRegistryEntry&) = delete;
    ~FRegistryEntry() override;

    // With a backup the old state is saved first; without one the text is
    // just written.
    virtual bool apply(FRegistryBackup* backup);
    virtual bool revert(FRegistryBackup* backup);
    // True when the value exists and holds exactly the entry's text.
    virtual bool isApplied() const;

    int32_t getRoot() const { return root; }
    FPath* getPath() const { return path; }
    const FString& getValue() const { return value; }

private:
    int32_t root = 0;
    FPath* path = nullptr;
    FString value;
};
