#pragma once
// One page of the import browser: the entries its root lists (the system's
// volumes, or the nodes the page was given, then the content-archive list),
// and what the page keeps while another page is shown: the tree entries that
// stood under the root, the focused entry as a path of titles, the focused
// folder-view entry and both views' scroll positions, and whether it sorts.
// Pages 1 to 6 keep that state in a settings group of their own.
//
// Browse paths join the entry titles with "\"; a backslash inside a title is
// written "\\". Texts written before titles were escaped read as before.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class BrowserController;
class BrowserNode;
class CmContainer;
class FPath;
class GFolderView;
class GFolderViewer;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;

class BrowseTree : public CmObject
{
    CM_DECLARE_CLASS(BrowseTree, CmObject)

public:
    static constexpr char kSeparator = '\\';

    // The settings group is "<owner> <index>"; a null path leaves the browse path empty.
    BrowseTree(int32_t index, const char* ownerName, const char* path = nullptr);
    // Every field; the kept entries are shared, the root nodes copied.
    BrowseTree(const BrowseTree& other);
    BrowseTree& operator=(const BrowseTree&) = delete;
    ~BrowseTree() override;

    // Appends the root's entries to the list: the volumes (while the page
    // lists drives and was given no nodes) or the given nodes, then the
    // content-archive list node when the page shows archives.
    void listRootNodes(CmContainer& list, BrowserNode* parent);

    // Leaving the page: the root entry's children are kept (shared), so their
    // children and expansion survive while the views are rebuilt.
    void keepEntries(GTreeEntry* rootEntry, GTreeViewer* treeViewer = nullptr, GFolderViewer* folderViewer = nullptr);
    // The focused entries and scroll positions of the views; without a
    // focused tree entry the browse path stays as it was.
    void capture(GTree* tree, GTreeViewer* treeViewer, GFolderViewer* folderViewer);
    // Coming back: the kept entries go back under the tree's root entry.
    void restoreItems(GTreeEntry* rootEntry);
    // Selects the entry of the browse path and the folder entry and scrolls
    // both views back to where they stood.
    void restoreView(GTreeViewer* treeViewer, GTreeView* treeView, GFolderView* folderView);
    // A volume mounted or unmounted while the page is not shown: its drive
    // entry among the kept entries is refreshed, added or removed.
    void volumeChanged(const char* messageName, FPath* volumePath, BrowserController* controller);
    // Empties both lists and the browse path; no drives, no archives, not opened.
    void clear();
    void reset() { clear(); }

    // The page's settings group: written whole; read back with the sorted
    // flag (true when the group has none) as the answer. False without a group.
    bool save();
    bool restore();

    // The browse path of an entry (from below the tree's root entry) and back.
    static bool getEntryPath(GTree* tree, GTreeEntry* entry, FString& path);
    static GTreeEntry* findEntry(GTree* tree, const char* path);

    CmLinkedList& getOpenItems() { return openItems; }
    CmLinkedList& getKeptEntries() { return openItems; }
    CmLinkedList& getRootNodes() { return rootNodes; }
    // Takes over the caller's reference.
    void addRootNode(BrowserNode* node);

    const FString& getBrowsePath() const { return browsePath; }
    void setBrowsePath(const char* text) { browsePath = text ? text : ""; }
    const FString& getFolderEntry() const { return folderEntry; }
    void setFolderEntry(const char* text) { folderEntry = text ? text : ""; }
    int32_t getTreeScrollH() const { return treeScrollH; }
    int32_t getTreeScrollV() const { return treeScrollV; }
    int32_t getFolderScrollH() const { return folderScrollH; }
    int32_t getFolderScrollV() const { return folderScrollV; }
    void setTreeScroll(int32_t h, int32_t v) { treeScrollH = h, treeScrollV = v; }
    void setFolderScroll(int32_t h, int32_t v) { folderScrollH = h, folderScrollV = v; }
    bool listsDrives() const { return listDrives; }
    void setListsDrives(bool on) { listDrives = on; }
    // An auto-browse page: its top level is the media database's top folders.
    bool listsDatabase() const { return fromDatabase; }
    void setListsDatabase(bool on) { fromDatabase = on; }
    bool showsArchives() const { return showArchives; }
    void setShowsArchives(bool on) { showArchives = on; }
    bool isOpened() const { return opened; }
    void setOpened(bool on) { opened = on; }
    bool isSorted() const { return sorted; }
    void setSorted(bool on) { sorted = on; }
    // The name filter's change count the kept entries were listed under.
    int32_t getNameFilterStamp() const { return nameFilterStamp; }
    void setNameFilterStamp(int32_t stamp) { nameFilterStamp = stamp; }
    // The count of files the editor had written when the entries were kept.
    int32_t getWrittenStamp() const { return writtenStamp; }
    void setWrittenStamp(int32_t stamp) { writtenStamp = stamp; }
    const FString& getTitle() const { return title; }
    void setTitle(const char* text) { title = text ? text : ""; }
    int32_t getIndex() const { return index; }
    const FString& getSettingsName() const { return settingsName; }

private:
    CmLinkedList openItems;
    CmLinkedList rootNodes;
    FString browsePath;
    FString folderEntry;
    int32_t treeScrollH = 0;
    int32_t treeScrollV = 0;
    int32_t folderScrollH = 0;
    int32_t folderScrollV = 0;
    bool listDrives = true;
    bool fromDatabase = false;
    bool showArchives = true;
    bool opened = false;
    bool sorted = true;
    int32_t nameFilterStamp = 0;
    int32_t writtenStamp = 0;
    FString title;
    int32_t index;
    FString settingsName;
};
