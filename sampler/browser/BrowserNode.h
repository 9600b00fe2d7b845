#pragma once
// The element of the browser's tree: every drive, folder, file, archive,
// program and sample the browser shows is a node. A node knows its parent, its
// display name and what is known about its children; everything else the
// browser asks through the virtual operations below. Nodes live on the GUI
// thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class BrowserNodeFilter;
class CmContainer;
class FPath;
class UBitmap;
class UContextMenu;
struct UMouseEvent;

// What is known about a node's children; the numbers are only ever compared.
enum BrowserChildState : int32_t
{
    kChildrenUnlisted = 2,   // not listed yet; may have several
    kChildrenOne = 1,        // may have children, not several
    kChildrenEmpty = 0,      // listed and found empty; may still be expanded
    kChildrenNone = -1,      // may be expanded, has no children
    kChildrenLeaf = -2,      // has no children and cannot be expanded
};

class BrowserNode : public CmObject
{
    CM_DECLARE_CLASS(BrowserNode, CmObject)

public:
    BrowserNode(BrowserNode* parent, const char* name);
    BrowserNode(const BrowserNode& other);
    BrowserNode& operator=(const BrowserNode&) = delete;
    ~BrowserNode() override;

    // The FUnknown side has a count of its own: interface users (IImportItem,
    // IProgramItem, ISampleNode...) add and release in pairs on top of its
    // starting 1, so the CmObject count governs the node's life.
    uint32_t addRef() override { return uint32_t(++ownCount); }
    uint32_t release() override;
    int32_t getOwnCount() const { return ownCount; }

    // Folders first, then names without regard to case.
    int32_t compare(const CmObject* other) const override;

    virtual void getSubNodes(CmContainer& list);
    virtual bool hasSubNodes(bool several) const;
    virtual bool isExpandable() const;
    // Not referenced for the caller.
    virtual FPath* getPath() const { return nullptr; }
    virtual BrowserNode* getRoot();
    virtual UBitmap* getIcon() { return nullptr; }
    virtual const char* getTypeName() const { return nullptr; }
    virtual bool getInfoText(FString& text) { return false; }
    virtual void appendContextMenu(UContextMenu* menu) {}
    virtual bool appendInfoMenu(UContextMenu* menu) { return false; }
    // Deletes the nodes of the list that this kind can delete: each deleted
    // one goes to `deleted`, each one it cannot handle to `rest`.
    virtual void deleteFromDisk(CmContainer& nodes, CmContainer& deleted, CmContainer& rest);
    virtual bool accept(BrowserNodeFilter* filter);
    virtual bool canDrop(CmObject* dragged) { return false; }
    virtual bool dropItems(CmContainer& items) { return false; }
    virtual bool onDoubleClick(const UMouseEvent* event, int32_t column, bool flag) { return false; }
    virtual bool refresh() { return false; }
    virtual void reservedHook() {}
    virtual void onFocused(bool inFolderViewer) {}
    // Whether the browser's "Refresh" keeps the node's children.
    virtual bool keepsChildrenOnRefresh() const { return false; }

    BrowserNode* getParent() const { return parent; }
    // The browser sets it again when it inserts a node under a parent.
    virtual void setParent(BrowserNode* node) { parent = node; }
    const FString& getName() const { return name; }
    void setName(const char* text) { name = text ? text : ""; }
    int32_t getChildState() const { return childState; }
    void setChildState(int32_t state) { childState = state; }
    // Folder paths only (path kind 1).
    bool isFolderNode() const;

    // Icons are bitmaps of the skin found by name when a node first asks for
    // one: the browser's named bitmaps, unless a lookup is installed in their
    // place. A null name asks the lookup for the icon the system shows for
    // the path (none without a lookup).
    using IconLookup = UBitmap* (*)(const char* name, const FPath* path);
    static void setIconLookup(IconLookup lookup);
    static UBitmap* lookupIcon(const char* name, const FPath* path = nullptr);

    // Appends a node made for the list: an owning list takes over the
    // creator's reference, a sharing one adds its own (the creator's goes);
    // with a list that holds none the caller keeps the creator's.
    static void appendNew(CmContainer& list, BrowserNode* node);

private:
    int32_t ownCount = 1;
    BrowserNode* parent;
    FString name;
    int32_t childState = kChildrenUnlisted;
};

// Why a file or folder could not be listed. Opened by itself, each is told at
// once; a walk over many (Expand) holds a BrowserOpenFailures while it runs,
// which gathers them and tells them in one list at the walk's end: one alert
// per file would stop the walk at every file the machine cannot open.
class BrowserOpenFailures
{
public:
    BrowserOpenFailures();
    ~BrowserOpenFailures();
    BrowserOpenFailures(const BrowserOpenFailures&) = delete;
    BrowserOpenFailures& operator=(const BrowserOpenFailures&) = delete;

    // `name` (as the browser lists it) cannot be listed because of `why`
    // (a line or a few): told now, or kept for the end of the walk, once
    // for each `node` (null: each report counts).
    static void report(const char* name, const char* why, const BrowserNode* node = nullptr);
    // A walk gathers the failures now: a node told this way is told again
    // when the user opens it by itself.
    static bool isGathering();
    // One alert of how many, which and why; nothing when none failed.
    void tell();
    int32_t count() const { return int32_t(failures.size()); }
    // The nodes gathered, for the walk to list them again when the user
    // opens one; compared, never used: the walk may have let them go.
    const std::vector<const BrowserNode*>& failedNodes() const { return reported; }

private:
    BrowserOpenFailures* outer;
    std::vector<std::pair<std::string, std::string>> failures;
    std::vector<const BrowserNode*> reported;
};
