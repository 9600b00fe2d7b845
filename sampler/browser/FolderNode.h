#pragma once
// Folders and drives in the browser. A folder lists its sub-folders as
// folder nodes and each file as the node of its file kind; hidden entries
// (a leading dot) stay out, and a link lists as what it leads to. Files and
// folders dragged onto a folder with Shift held are moved there (within one
// volume) or copied (from another one), never over an existing name. A
// drive is the folder of a volume's mount point, named by the volume's kind
// or label.

#include "sampler/browser/FileNode.h"

class FolderNode : public FileNode
{
    CM_DECLARE_CLASS(FolderNode, FileNode)

public:
    // Take over the caller's reference to the path; the icon is the path's.
    FolderNode(BrowserNode* parent, FPath* path);
    FolderNode(const FolderNode& other) = default;

    void getSubNodes(CmContainer& list) override;
    // Looks into the folder (once for each change of it): a folder without
    // sub-folders shows no expand box in the tree, and one that gets a
    // sub-folder shows it again.
    bool hasSubNodes(bool foldersOnly) const override;
    bool isExpandable() const override { return true; }
    const char* getTypeName() const override { return "Folder"; }
    bool canDrop(CmObject* dragged) override;
    bool dropItems(CmContainer& items) override;
    void onFocused(bool inFolderViewer) override {}

    // Whether the path is the top folder of a volume (only "/" is a root by its text).
    static bool isVolumeRoot(const FPath& path);

protected:
    // A volume's folder is named "<folder> (<kind>)" or "<folder> (<label>)".
    void applyRootName(bool driveTypeAllowed);

private:
    // The user was told that the folder cannot be read.
    bool unreadableTold = false;
    // What the last look into the folder found, and the folder's change time then.
    mutable int64_t lookedAt = -1;
    mutable bool holdsEntries = true, holdsFolders = true;
};

class DriveNode : public FolderNode
{
    CM_DECLARE_CLASS(DriveNode, FolderNode)

public:
    DriveNode(BrowserNode* parent, FPath* path);
    DriveNode(const DriveNode& other) = default;

    // Once opened, the drive shows its label instead of its kind.
    void getSubNodes(CmContainer& list) override;
    const char* getTypeName() const override { return "Drive"; }
};
