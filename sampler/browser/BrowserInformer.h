#pragma once
// How the browser's node tree shows in its tree and folder viewers: titles,
// icons, children listed through the page's node filter and a name filter,
// expansion (Alt-click opens a whole folder tree under "Expanding ..."),
// drops onto folders, deleting from disk, order and focus changes, in the
// skin's browser colours.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/GTreeInformer.h"
#include "framework/core/FString.h"

class BrowserController;
class BrowserNode;
class BrowserOpenFailures;
class GTreeEntry;
class UProgressHook;

class BrowserInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(BrowserInformer, GTreeInformer)

public:
    // Deepest folder tree an Alt-click opens below the clicked folder.
    static constexpr int32_t kMaxExpandDepth = 64;

    BrowserInformer(BrowserNode* root, BrowserController* controller);
    BrowserInformer(const BrowserInformer& other);
    ~BrowserInformer() override;

    const char* getTitle(CmObject* object) override;
    int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap) override;
    // A double click (kind 1) in a folder view goes to the entry's node.
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool isEntryVisible(GTreeEntry* entry) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    int32_t countChildObjects(CmObject* object, bool foldersOnly) override;
    int32_t deleteEntries(CmContainer& entries) override;
    bool moveEntries(CmContainer& entries, GTreeEntry* target) override;
    bool takeDroppedObjects(CmContainer& dropped, CmContainer& out) override;
    int32_t canDrop(CmObject* object, CmObject* target) override;
    bool expandMarkClicked(GTreeEntry* entry) override;
    int32_t compareEntries(GTreeEntry* a, GTreeEntry* b) override;
    void selectionChanged(CmObject* viewer, int32_t code, intptr_t argument) override;
    // Renaming in place renames the node's file or folder on disk.
    bool canRename(CmObject* object) override;
    bool renameEntry(GTreeEntry* entry, const char* text) override;
    // Across a rebuild the folder viewer's focus and selection follow their
    // nodes' paths, not their row numbers.
    CmObject* saveFocus(GTreeEntry* focus) override;
    GTreeEntry* restoreFocus(GTreeEntry* folder, CmObject* saved) override;
    void saveSelection(CmObject* selection, CmContainer& list) override;
    void restoreSelection(GTreeEntry* folder, CmObject* selection, CmContainer& list) override;

    // The node an entry shows, or null.
    static BrowserNode* nodeOfEntry(const GTreeEntry* entry);
    // The colours and text colour from the current scheme's browser colours.
    void applySkinColors() { applySkinColors(*this); }
    // The same for another tree (the favourites').
    static void applySkinColors(GTreeInformer& informer);

    void setNameFilter(const char* text);
    const FString& getNameFilter() const { return nameFilter; }
    bool isNameFilterOn() const { return nameFilterOn; }
    // Counts the name filter's changes: a page listed under another filter lists again.
    int32_t getNameFilterChanges() const { return nameFilterChanges; }
    // Every folder listed below the page's top entries but the focused one
    // (which lists anew whole) lists again through the name filter in place:
    // what it still lets through keeps its entry, expanded or not, and lists
    // its own the same way, as does the way to the focused folder (but
    // among the scanned folders, which show only what leads to a match);
    // what it no longer lets through goes, the focus moving up out of it;
    // what it now lets through comes.
    void relistThroughNameFilter();
    BrowserNode* getRootNode() const { return rootNode; }
    // The node the last canDrop was asked about (held until the next one or the drop).
    BrowserNode* getDropTargetNode() const { return dropNode; }

    // Takes the entry out of the tree; the viewers let go of it (and of
    // their selection below its parent) first and find their rows again after.
    void removeEntry(GTreeEntry* entry);

    // Expands the folder tree below the entry: each folder once (by device
    // and inode: a link to a folder above or to one already opened is
    // passed over, and so are the kernel's folders), at most kMaxExpandDepth
    // levels, until the hook is cancelled. The hook's texts yield, so the
    // host stays responsive. Null hook: no progress shown.
    void expandFolderTree(GTreeEntry* entry, UProgressHook* hook);
    // Expands the entry and every entry below it, with the same bounds.
    void expandTree(GTreeEntry* entry, UProgressHook* hook);
    // After a walk: the entries of the files it could not open are listed
    // anew when the user opens one, which then tells why by itself.
    void relistWhenOpened(const BrowserOpenFailures& failures);

private:
    struct Expansion;
    void expandBelow(GTreeEntry* entry, Expansion& expansion, int32_t depth);
    void setDropNode(BrowserNode* node);
    // Hands the dragged nodes to the remembered drop target.
    bool dropOnTarget(CmContainer& dragged);
    // Whether the name filter lets a node through that its own name does not.
    bool leadsToName(BrowserNode* node);
    void relistInPlace(GTreeEntry* entry, GTreeViewer* treeViewer);

    BrowserNode* rootNode;
    BrowserController* controller;
    FString nameFilter;
    bool nameFilterOn = false;
    int32_t nameFilterChanges = 0;
    BrowserNode* dropNode = nullptr;
    // The nodes whose children are being listed: a paint dispatched while a
    // folder lists must not list it again.
    std::vector<BrowserNode*> listing;
    // What a rebuild of the folder view finds again: the focused and the
    // selected nodes by path (by name without one); nothing after a change
    // of the name filter.
    static std::string keyOf(const BrowserNode* node);
    GTreeEntry* findByKey(GTreeEntry* folder, const std::string& key) const;
    std::string savedFocus;
    std::vector<std::string> savedSelection;
    bool forgetSelection = false;
};
