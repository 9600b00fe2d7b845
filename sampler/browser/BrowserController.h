#pragma once
// The controller of a browser page: a tree view of folders beside a folder
// view of the focused folder's children, the values the page's skin binds
// ("folderTitle", "treeTitle", "filter", "up", "refresh", "expandAll",
// "collapseAll"), one on/off value per file kind (the sub-controller
// "fileTypes") feeding the node filter, the "Browser" commands, the nodes'
// context menus, and the split position between the views. Whatever the
// nodes change on disk reaches the tree through addNodeEntry, removeNode and
// refreshNode.
//
// NodeFilterBatch gathers the filter changes of a scope into one announced
// change.

#include <cstdint>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/value/UValueContainer.h"

class BrowserInformer;
class BrowserNode;
class BrowserNodeFilter;
class FFileType;
class GFolderView;
class GFolderViewer;
class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UContextMenu;
class USeparatorView;

class BrowserController : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(BrowserController, CmObject)

public:
    enum Tags : int32_t
    {
        kFilter = 10000,
        kUp = 10001,
        kRefresh = 10002,
        kExpandAll = 10003,
        kCollapseAll = 10004,
        kFirstFileType = 10005,
    };

    // The filter is referenced; the name is the page's settings group.
    BrowserController(BrowserNodeFilter* filter, const char* name);
    BrowserController(const BrowserController&) = delete;
    BrowserController& operator=(const BrowserController&) = delete;
    ~BrowserController() override;

    // The controller that built the last context menu, fired the last
    // command or was made last; null once it is gone.
    static BrowserController* getActive();
    // The controller of the page whose tree holds the node (through its root).
    static BrowserController* of(BrowserNode* node);
    void setActive();

    BrowserInformer* getInformer();
    GTree* getTree() const;
    GTreeViewer* getTreeViewer() const { return treeViewer; }
    GFolderViewer* getFolderViewer() const { return folderViewer; }
    GTreeView* getTreeView() const { return treeView; }
    GFolderView* getFolderView() const { return folderView; }
    // The viewer that has the focus (tree first), else null.
    CmObject* getFocusViewer() const;
    BrowserNodeFilter* getNodeFilter() const { return nodeFilter; }
    const FString& getName() const { return name; }

    // Referenced; the node becomes the page's root (a RootNode learns its controller).
    void setRootNode(BrowserNode* node);
    BrowserNode* getRootNode() const { return rootNode; }

    // A list of file kinds that one value switches together.
    void addFileTypeGroup(const std::vector<FFileType*>& kinds);
    void setFileTypeEnabled(FFileType* kind, bool on);
    void setFileTypesEnabled(const std::vector<FFileType*>& kinds, bool on);
    int32_t countFileKinds() const { return fileKinds.count(); }
    UValueContainer& getFileTypeValues() { return fileTypeValues; }

    bool hasListedChildren(BrowserNode* node);
    void addNodeEntry(BrowserNode* parent, BrowserNode* node, bool sorted);
    void removeNode(BrowserNode* node, bool deleteFromDisk);
    void refreshNode(BrowserNode* node);
    void goUp();
    void rebuildTree(bool all);
    // The page's "Refresh": the focused folder lists again unless it refreshes itself.
    void refreshFocused();
    void expandAll(bool expand);
    void showProperties();

    // The hooks of the derived page.
    virtual void selectionChanged(BrowserNode* node, CmObject* viewer, bool inFolderViewer) {}
    virtual void treeViewCreated(int32_t a, int32_t rowHeight) {}
    // The page itself changed what it lists (addNodeEntry, removeNode, refreshNode).
    virtual void listingChanged() {}
    virtual void appendContextMenu(UContextMenu* menu, CmObject* viewer, CmObject* selection, BrowserNode* node);
    // Whether the last context menu was the folder view's: its rows stand in
    // the folder it lists, which is where a new folder goes.
    bool contextMenuFromList() const { return menuFromList; }

    // CmObject
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;

    // IController
    CmObject* getObject() override { return this; }
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIViewElement* element) override;
    void viewsCreated(UView* view, UIViewElement* element) override;

private:
    void forgetViews(CmObject* sender);
    void storeSplitPosition(USeparatorView* separator);
    // The kind's group, or null.
    const std::vector<FFileType*>* groupOf(const FFileType* kind) const;
    void switchKind(int32_t index, bool on);
    int32_t indexOfKind(const FFileType* kind) const;
    bool interpret(const char* category, const char* command, bool execute, FMessage& message);

    BrowserInformer* informer = nullptr;
    BrowserNode* rootNode = nullptr;
    GTreeView* treeView = nullptr;
    GTreeViewer* treeViewer = nullptr;
    GFolderView* folderView = nullptr;
    GFolderViewer* folderViewer = nullptr;
    bool menuFromList = false;
    // The page's split, told of its moves (it moves after the panes it resizes).
    USeparatorView* separatorView = nullptr;
    // The page's file-type buttons are built over these values; their
    // template's end reaches the controller.
    class FileTypeValues : public UValueContainer
    {
    public:
        explicit FileTypeValues(BrowserController& owner) : owner(owner) {}
        void viewsCreated(UView* view, UIViewElement* element) override { owner.viewsCreated(view, element); }

    private:
        BrowserController& owner;
    };
    FileTypeValues fileTypeValues{*this};
    CmArray fileKinds{0, 10};
    std::vector<std::vector<FFileType*>> fileTypeGroups;
    BrowserNodeFilter* nodeFilter;
    FString name;
};

// Changes of the filter inside the scope reach its dependents as one change,
// at the end of the scope. The counter then stands above where it stood
// before: a node that remembered an answer under the old count asks again.
class NodeFilterBatch
{
public:
    explicit NodeFilterBatch(BrowserNodeFilter* filter);
    ~NodeFilterBatch();
    NodeFilterBatch(const NodeFilterBatch&) = delete;
    NodeFilterBatch& operator=(const NodeFilterBatch&) = delete;

private:
    BrowserNodeFilter* filter;
    bool suspended = false;
    int32_t count = 0;
};
