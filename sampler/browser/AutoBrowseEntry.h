#pragma once
// What the auto-browse lists hold, in a form archives recreate by class
// name: an entry names a path (a native path or an archive URL); a folder
// entry names a folder.

#include "framework/core/CmObject.h"

class FPath;

class AutoBrowseEntry : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(AutoBrowseEntry, CmObject)

public:
    AutoBrowseEntry() = default;
    // Holds a reference on the path.
    explicit AutoBrowseEntry(FPath* path);
    // Shares the path.
    AutoBrowseEntry(const AutoBrowseEntry& other);
    AutoBrowseEntry& operator=(const AutoBrowseEntry&) = delete;
    ~AutoBrowseEntry() override;

    FPath* getPath() const { return path; }
    void setPath(FPath* value);

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FPath* path = nullptr;
};

class AutoBrowseFolderEntry : public AutoBrowseEntry
{
    CM_DECLARE_REGISTERED_CLASS(AutoBrowseFolderEntry, AutoBrowseEntry)

public:
    AutoBrowseFolderEntry() = default;
    explicit AutoBrowseFolderEntry(FPath* path) : AutoBrowseEntry(path) {}
    AutoBrowseFolderEntry(const AutoBrowseFolderEntry& other) = default;
    AutoBrowseFolderEntry& operator=(const AutoBrowseFolderEntry&) = delete;
};
