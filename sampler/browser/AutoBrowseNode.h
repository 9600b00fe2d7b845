#pragma once
// The folders the media scan recorded, in the browser: they list their
// children from the media database rather than from the disk, answer the
// page's node filter from the folder bits and categories stored there, offer
// "Remove Autobrowse folder" (which forgets the folder and every parent row
// it leaves empty, nothing on disk) and rescan their folder on Refresh.
// findNodeForPath finds or makes a scanned folder's tree entry, each level
// at its sorted place.

#include <cstdint>

#include "sampler/browser/FolderNode.h"

class AutoBrowseDB;
class GTree;
class GTreeEntry;

class AutoBrowseNode : public FolderNode
{
    CM_DECLARE_CLASS(AutoBrowseNode, FolderNode)

public:
    // The menu entry's number.
    static constexpr int32_t kRemoveFolder = 100;

    // Takes over the caller's reference to the path.
    AutoBrowseNode(BrowserNode* parent, FPath* path);
    AutoBrowseNode(const AutoBrowseNode& other) = default;

    // Folders before files, native paths before archive URLs, then names without case.
    int32_t compare(const CmObject* other) const override;
    int32_t notify(FMessage& message) override;
    void getSubNodes(CmContainer& list) override;
    bool isExpandable() const override { return true; }
    void appendContextMenu(UContextMenu* menu) override;
    void deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest) override;
    // Asks the database once per filter change: the stamp remembers the
    // filter's counter of the last answer (one above it for a rejection).
    bool accept(BrowserNodeFilter* filter) override;
    bool refresh() override;
    // A name filter shows the folder when the database holds, below it, a
    // folder or a file the node filter lets through whose name holds the text.
    bool leadsToName(const FString& text, BrowserNodeFilter* filter);

    int32_t getFilterStamp() const { return filterStamp; }

    // The rows below the path from the media database (the top-level rows
    // for no path; nothing for a path without a row), as nodes under the parent.
    static void listFromDatabase(BrowserNode* parent, const FPath* path, CmContainer& list);
    static void listFromDatabase(AutoBrowseDB& database, BrowserNode* parent, const FPath* path, CmContainer& list);
    // The tree entry of a folder or file, made with the entries of its
    // parents when create is set; null when not found (or not made).
    static GTreeEntry* findNodeForPath(GTree* tree, const FPath& path, bool create);

private:
    int32_t filterStamp = -1;
};

// A folder inside a content archive: listed from the database like any
// auto-browse folder, but it can neither be removed nor rescanned.
class AutoBrowseArchiveFolder : public AutoBrowseNode
{
    CM_DECLARE_CLASS(AutoBrowseArchiveFolder, AutoBrowseNode)

public:
    AutoBrowseArchiveFolder(BrowserNode* parent, FPath* path) : AutoBrowseNode(parent, path) {}
    AutoBrowseArchiveFolder(const AutoBrowseArchiveFolder& other) = default;

    void appendContextMenu(UContextMenu* menu) override {}
    void deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest) override {}
    bool refresh() override { return false; }
};
