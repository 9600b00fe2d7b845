#pragma once
// How the browser's node tree shows in its tree and folder viewers: titles,
// icons, children listed through the page's node filter and a name filter,
// expansion (Alt-click opens a whole folder tree under "Expanding ..."),
// drops onto folders, deleting from disk, order and focus changes, in the
// skin's browser colours.

#include <cstdint>
#include <vector>

#include "framework/app/GTreeInformer.h"
#include "framework/core/FString.h"

class BrowserController;
class BrowserNode;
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

    // The node an entry shows, or null.
    static BrowserNode* nodeOfEntry(const GTreeEntry* entry);

    void setNameFilter(const char* text);
    const FString& getNameFilter() const { return nameFilter; }
    bool isNameFilterOn() const { return nameFilterOn; }
    BrowserNode* getRootNode() const { return rootNode; }
    // The node the last canDrop was asked about (held until the next one or the drop).
    BrowserNode* getDropTargetNode() const { return dropNode; }

    // Takes the entry out of the tree; the viewers let go of it (and of
    // their selection below its parent) first and find their rows again after.
    void removeEntry(GTreeEntry* entry);

    // Expands the folder tree below the entry: each folder once along a
    // chain (a link back to a folder above is skipped), at most
    // kMaxExpandDepth levels, until the hook is cancelled. Null hook: no
    // progress shown.
    void expandFolderTree(GTreeEntry* entry, UProgressHook* hook);
    // Expands the entry and every entry below it, with the same bounds.
    void expandTree(GTreeEntry* entry, UProgressHook* hook);

private:
    struct FolderId
    {
        uint64_t device;
        uint64_t inode;
    };
    void expandBelow(GTreeEntry* entry, UProgressHook* hook, bool foldersOnly, std::vector<FolderId>& chain);
    void setDropNode(BrowserNode* node);
    // Hands the dragged nodes to the remembered drop target.
    bool dropOnTarget(CmContainer& dragged);
    void applySkinColors();

    BrowserNode* rootNode;
    BrowserController* controller;
    FString nameFilter;
    bool nameFilterOn = false;
    BrowserNode* dropNode = nullptr;
    // The nodes whose children are being listed: a paint dispatched while a
    // folder lists must not list it again.
    std::vector<BrowserNode*> listing;
};
